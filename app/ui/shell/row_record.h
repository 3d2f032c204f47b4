#pragma once

#include "repository/live_collection.h"

#include <QList>
#include <QString>

#include <algorithm>

namespace tq {

class Overlay;

// The row actions of the lists that follow the store. Records come and go under an open row
// menu or a dialog opened from a row, and every row below moves: a row's position names
// another record by then. A row's action therefore keeps the key of the record it was opened
// for and looks that record up again in the list as it stands when it runs; when the record is
// gone it does nothing but say so.
namespace rowrecord {

// "Cet enregistrement n'existe plus."
QString goneText();
// Shows goneText() as an error message.
void reportGone(Overlay& overlay);

// The key of `record` in its collection; empty for none.
template <class R> QString keyOf(const R* record)
{
    return record != nullptr ? livetree::keyOf(*record) : QString();
}

// The record stored under `key` in `records`; null when there is none (any more).
template <class R> const R* find(const QList<R>* records, const QString& key)
{
    if (records == nullptr || key.isEmpty())
        return nullptr;
    const auto it = std::find_if(records->cbegin(), records->cend(), [&key](const R& record) {
        return livetree::keyOf(record) == key;
    });
    return it != records->cend() ? &*it : nullptr;
}

// The same, saying on `overlay` that the record is gone when it is.
template <class R>
const R* findOrReport(Overlay& overlay, const QList<R>* records, const QString& key)
{
    const R* record = find(records, key);
    if (record == nullptr)
        reportGone(overlay);
    return record;
}

} // namespace rowrecord

} // namespace tq
