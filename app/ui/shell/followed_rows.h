#pragma once

#include "core/side_by_side.h"
#include "repository/live_collection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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
    // Years of rows take milliseconds to free: the pool frees a long list's.
    ~FollowedRows() { release(); }
    FollowedRows(const FollowedRows&) = default;
    FollowedRows& operator=(const FollowedRows&) = default;
    FollowedRows(FollowedRows&&) noexcept = default;
    FollowedRows& operator=(FollowedRows&&) noexcept = default;

    // The rows in the store's order, whatever the order shown: a new record, the newest, comes
    // at the end, where a list has room for it.
    const QList<Row>& rows() const { return m_rows; }
    int size() const { return int(m_rows.size()); }
    // Row `row` in the order shown.
    const Row& at(int row) const { return m_rows.at(kept(row)); }
    // The row (in the order shown) of the record under `key`, or -1.
    int indexOf(const QString& key) const
    {
        const int at = placeOf(key);
        return at < size() && m_rows.at(at).key == key ? shown(at, size()) : -1;
    }

    // The rows of `records` (in the store's order), each made by `make` (a `Record` to an
    // `std::optional<Row>`, none for a record the table leaves out).
    template <typename Record, typename Make> void reset(const QList<Record>& records, Make make)
    {
        release();
        // Room for the records that come after, so that the first of them moves no row.
        m_rows.reserve(records.size() + records.size() / 16 + 16);
        for (const Record& record : records) {
            if (std::optional<Row> row = make(record))
                m_rows.append(std::move(*row));
        }
    }

    // As reset(), a long list's rows made in parts side by side, put together in the store's
    // order: `make` reads only the record it is given. Over years of records the making waits
    // on memory, each record read where it lies, which several threads do faster than one.
    template <typename Record, typename Make>
    void resetInParts(const QList<Record>& records, Make make)
    {
        std::vector<QList<Row>> parts =
            inParts(records.size(), 8192, [&records, &make](qsizetype from, qsizetype to) {
                QList<Row> rows;
                rows.reserve(to - from);
                for (qsizetype at = from; at < to; ++at) {
                    if (std::optional<Row> row = make(records.at(at)))
                        rows.append(std::move(*row));
                }
                return rows;
            });
        adopt(std::move(parts));
    }

    // Rows made elsewhere as reset() makes them, in parts put together in the store's order:
    // one a record kept. The list keeps room for the records that come after, so that the
    // first of them moves no row.
    void adopt(std::vector<QList<Row>> parts)
    {
        qsizetype count = 0;
        for (const QList<Row>& part : parts)
            count += part.size();
        release();
        m_rows.reserve(count + count / 16 + 16);
        for (QList<Row>& part : parts)
            m_rows.append(std::move(part));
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
                    told.changed(shown(at, size()), old);
            } else if (was) {
                const int row = shown(at, size());
                Row old = m_rows.takeAt(at);
                if (told.removed)
                    told.removed(row, old);
            } else if (now) {
                m_rows.insert(at, std::move(*now));
                if (told.inserted)
                    told.inserted(shown(at, size()));
            }
        }
    }

private:
    // From so many rows the pool frees them.
    static constexpr qsizetype kFreedOnPool = 4096;

    // Empties the list, a long one freed on the pool.
    void release()
    {
        if (m_rows.size() >= kFreedOnPool)
            freeOnPool(std::exchange(m_rows, {}));
        else
            m_rows.clear();
    }

    // Where `key` is, or would go, in the store's order.
    int placeOf(const QString& key) const
    {
        const auto it = std::lower_bound(
            m_rows.cbegin(), m_rows.cend(), key,
            [](const Row& row, const QString& k) { return livetree::keyBefore(row.key, k); });
        return int(it - m_rows.cbegin());
    }
    // The row shown for place `at` among `count` rows, and back.
    int shown(int at, int count) const
    {
        return m_order == RowOrder::NewestFirst ? count - 1 - at : at;
    }
    int kept(int row) const { return shown(row, size()); }

    RowOrder m_order;
    QList<Row> m_rows;
};

} // namespace tq
