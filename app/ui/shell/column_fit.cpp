/*
 * Keeps the columns of a table filling its width. ColumnFit fixes the header's sections and
 * watches the table; at each resize apply() hands the wanted and least widths to spreadColumns(),
 * which shares the room among the flexible columns. The constructor also gives the table a minimum
 * width made of the same least widths.
 */
#include "ui/shell/column_fit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace tq {

// The three lists run in parallel, one element per column. With wanted 100, 200, 100, the last two
// flexible with a least width of 80, and a room of 310, 210 is shared as 140 and 70; 70 is too
// small, so that column is held at 80 and the other gets 130.
QList<int> spreadColumns(const QList<int>& wanted, const QList<bool>& flexible,
                         const QList<int>& least, int room)
{
    QList<int> widths = wanted;
    QList<bool> open = flexible; // the flexible columns not yet held at their least width
    int shared = room;
    for (qsizetype c = 0; c < wanted.size(); ++c) {
        if (!flexible.at(c))
            shared -= wanted.at(c);
    }
    // A column whose part falls below its least width keeps that width; the others share
    // the rest, until every part holds.
    for (bool settled = false; !settled;) {
        settled = true;
        qint64 weights = 0;
        int left = shared;
        for (qsizetype c = 0; c < wanted.size(); ++c) {
            // A weight of at least 1 keeps the division below from having a zero divisor.
            if (open.at(c))
                weights += std::max(1, wanted.at(c));
            else if (flexible.at(c))
                left -= widths.at(c);
        }
        if (weights == 0)
            break;
        int given = 0;
        qsizetype last = -1;
        for (qsizetype c = 0; c < wanted.size(); ++c) {
            if (!open.at(c))
                continue;
            const int part = int(qint64(std::max(0, left)) * std::max(1, wanted.at(c)) / weights);
            // Holding a column shrinks the others' share, so the pass starts again. Each restart
            // closes one column, so the loop ends.
            if (part < least.at(c)) {
                widths[c] = least.at(c);
                open[c] = false;
                settled = false;
                break;
            }
            widths[c] = part;
            given += part;
            last = c;
        }
        // Three equal columns sharing 100 get 33 each, and the last takes the 1 left.
        if (settled && last >= 0)
            widths[last] += std::max(0, left - given); // what the division leaves over
    }
    return widths;
}

ColumnFit::ColumnFit(QTableView* table, QList<int> widths, QList<int> flexible, int floor)
    : QObject(table)
    , m_table(table)
    , m_widths(std::move(widths))
    , m_flexible(std::move(flexible))
    , m_floor(floor)
{
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    // The style must be applied before anything is measured, as it can change the frame and the
    // header's size hints.
    table->ensurePolished();
    header->ensurePolished();
    table->setMinimumWidth(leastWidth());
    table->installEventFilter(this);
    apply();
}

ColumnFit::~ColumnFit() = default;

int ColumnFit::leastOf(int column) const
{
    if (!m_flexible.contains(column))
        return m_widths.at(column);
    // The header's size hint wins over both other widths: with a floor of 120 and a wanted width
    // of 90, a hint of 70 gives 90 and one of 100 gives 100.
    return std::max(std::min(m_floor, m_widths.at(column)),
                    m_table->horizontalHeader()->sectionSizeHint(column));
}

int ColumnFit::leastWidth() const
{
    int least = 2 * m_table->frameWidth();
    for (int c = 0; c < m_widths.size(); ++c)
        least += leastOf(c);
    return least;
}

void ColumnFit::apply()
{
    QList<bool> flexible;
    QList<int> least;
    for (int c = 0; c < m_widths.size(); ++c) {
        flexible.append(m_flexible.contains(c));
        least.append(leastOf(c));
    }
    const int room = m_table->width() - 2 * m_table->frameWidth();
    const QList<int> widths = spreadColumns(m_widths, flexible, least, room);
    for (int c = 0; c < widths.size(); ++c)
        m_table->setColumnWidth(c, widths.at(c));
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and still reaches the table.
    if (watched == m_table && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

} // namespace tq
