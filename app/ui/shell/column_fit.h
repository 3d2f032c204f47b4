#pragma once

#include <QList>
#include <QObject>

class QTableView;

namespace tq {

// Keeps a table's columns within the table's width, so that its last column (the row's
// action) never stands past the page's edge. The columns not named flexible keep the widths
// given; the flexible ones share what is left in proportion to their given widths, each down
// to `floor` or its heading's width, whichever is wider (their cells wrap), and grow alike
// when there is more room. The table's least width becomes the fixed widths plus the least
// width of each flexible column.
class ColumnFit final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColumnFit)

public:
    ColumnFit(QTableView* table, QList<int> widths, QList<int> flexible, int floor = 64);
    ~ColumnFit() override;

    // The width the table needs at least.
    int leastWidth() const;
    // Lays the columns out again, as on a resize of the table.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int leastOf(int column) const;

    QTableView* m_table;
    QList<int> m_widths;
    QList<int> m_flexible;
    int m_floor;
};

// The widths of `wanted` spread over `room`: the columns marked in `flexible` share what the
// others leave in proportion to their wanted widths, none below its `least`.
QList<int> spreadColumns(const QList<int>& wanted, const QList<bool>& flexible,
                         const QList<int>& least, int room);

} // namespace tq
