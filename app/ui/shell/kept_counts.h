#pragma once

#include "core/side_by_side.h"
#include "provider/provider.h"

#include <QList>
#include <QObject>
#include <QString>

#include <algorithm>
#include <utility>

namespace tq {

// Whether every one of `lists` holds its records now (not loading, failed or forgotten).
inline bool allInHand(const QList<ProviderBase*>& lists)
{
    return std::all_of(lists.cbegin(), lists.cend(), [](const ProviderBase* list) {
        return list->state() == ProviderBase::State::Data;
    });
}

// What a page worked out over the lists in hand (its figures, its rows), kept once the page goes
// for the next page made on the same lists: counting years of sales again would hold that page
// up for nothing. Any change of one of the lists (a record, a new value, a drop, another shop)
// forgets it, freed on the pool. Kept beside the first list, found there by `name`.
template <typename Value> class KeptCounts final : public QObject {
public:
    KeptCounts(const QString& name, const QList<ProviderBase*>& lists, Value value)
        : QObject(lists.constFirst())
        , m_value(std::move(value))
    {
        setObjectName(name);
        for (ProviderBase* list : lists) {
            connect(list, &ProviderBase::recordsChanged, this, &KeptCounts::forget);
            connect(list, &ProviderBase::changed, this, &KeptCounts::forget);
        }
    }
    ~KeptCounts() override { freeOnPool(std::move(m_value)); }

    // What is kept under `name` beside `first`, the first of its lists; null when nothing is.
    static KeptCounts* find(const ProviderBase& first, const QString& name)
    {
        return static_cast<KeptCounts*>(
            first.findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    }
    // Keeps `value` in place of what was kept, while every one of `lists` holds its records;
    // else frees it on the pool.
    static void keep(const QString& name, const QList<ProviderBase*>& lists, Value value)
    {
        delete find(*lists.constFirst(), name);
        if (allInHand(lists))
            new KeptCounts(name, lists, std::move(value));
        else
            freeOnPool(std::move(value));
    }
    // Hands what is kept over; it is no longer kept.
    Value take()
    {
        Value value = std::move(m_value);
        forget();
        return value;
    }

private:
    void forget()
    {
        // Out of reach at once, whatever else the signal does.
        setParent(nullptr);
        deleteLater();
    }

    Value m_value;
};

} // namespace tq
