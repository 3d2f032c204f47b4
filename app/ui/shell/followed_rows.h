#pragma once

#include "repository/live_collection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace tq {

// How a table lists the records of a collection.
enum class RowOrder {
    NewestFirst, // the reverse of the store's order of keys
    StoreOrder,
};

// The rows a table shows of a followed collection, one a record it keeps (each `Row` holds the
// record's store `key`), kept in step by the keys a change names: only those records' rows are
// made again, so a change costs the records it names, not the whole history.
template <typename Row> class FollowedRows final {
public:
    // What a table is told of each row a change reworks, as it happens: `row` is the row's
    // place at that moment, and the rows already hold the change.
    struct Told {
        std::function<void(int row)> inserted;
        // `old` is the row as it was.
        std::function<void(int row, const Row& old)> removed;
        std::function<void(int row, const Row& old)> changed;
    };

    explicit FollowedRows(RowOrder order = RowOrder::NewestFirst)
        : m_order(order)
    {
    }

    const QList<Row>& rows() const { return m_rows; }
    int size() const { return int(m_rows.size()); }
    const Row& at(int row) const { return m_rows.at(row); }
    // The row of the record under `key`, or -1.
    int indexOf(const QString& key) const
    {
        const int at = placeOf(key);
        return at < size() && m_rows.at(at).key == key ? at : -1;
    }

    // The rows of `records` (in the store's order), each made by `make` (a `Record` to an
    // `std::optional<Row>`, none for a record the table leaves out).
    template <typename Record, typename Make> void reset(const QList<Record>& records, Make make)
    {
        m_rows.clear();
        m_rows.reserve(records.size());
        for (const Record& record : records) {
            if (std::optional<Row> row = make(record))
                m_rows.append(std::move(*row));
        }
        if (m_order == RowOrder::NewestFirst)
            std::reverse(m_rows.begin(), m_rows.end());
    }

    // The records under `keys` changed in `records`: their rows are made again, inserted or
    // removed, and `told` hears of each.
    template <typename Record, typename Make>
    void follow(const QList<Record>& records, const QStringList& keys, Make make, const Told& told)
    {
        for (const QString& key : keys) {
            bool found = false;
            const qsizetype source = livetree::indexOfKey(records, key, &found);
            std::optional<Row> now = found ? make(records.at(source)) : std::nullopt;
            const int at = placeOf(key);
            const bool was = at < size() && m_rows.at(at).key == key;
            if (was && now) {
                Row old = std::exchange(m_rows[at], std::move(*now));
                if (told.changed)
                    told.changed(at, old);
            } else if (was) {
                Row old = m_rows.takeAt(at);
                if (told.removed)
                    told.removed(at, old);
            } else if (now) {
                m_rows.insert(at, std::move(*now));
                if (told.inserted)
                    told.inserted(at);
            }
        }
    }

private:
    // Where `key` is, or would go, among the rows.
    int placeOf(const QString& key) const
    {
        const auto it = m_order == RowOrder::NewestFirst
                            ? std::lower_bound(m_rows.cbegin(), m_rows.cend(), key,
                                               [](const Row& row, const QString& k) {
                                                   return livetree::keyBefore(k, row.key);
                                               })
                            : std::lower_bound(m_rows.cbegin(), m_rows.cend(), key,
                                               [](const Row& row, const QString& k) {
                                                   return livetree::keyBefore(row.key, k);
                                               });
        return int(it - m_rows.cbegin());
    }

    RowOrder m_order;
    QList<Row> m_rows;
};

} // namespace tq
