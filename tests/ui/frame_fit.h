#pragma once

#include "ui/shell/main_frame.h"

#include <QHeaderView>
#include <QList>
#include <QSize>
#include <QString>
#include <QTableView>
#include <QTest>
#include <QWidget>

namespace tq::test {

// The windows the screens are looked at in: a small screen and a large one.
inline QList<QSize> frameWindows()
{
    return {QSize(1024, 768), QSize(1440, 900)};
}

// "1024x768".
inline QByteArray windowName(QSize window)
{
    return QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height());
}

// The data rows of a test run once in each of frameWindows(), its column named "window".
inline void addWindowRows()
{
    QTest::addColumn<QSize>("window");
    for (const QSize window : frameWindows())
        QTest::newRow(windowName(window).constData()) << window;
}

// The content area is as wide as the frame makes it for its window: nothing inside widened it,
// so the page scrolls sideways only by what the frame itself needs.
inline bool keepsTheFrameWidth(const MainFrame& frame, int wideFrom = 1080,
                               int narrowContentWidth = 840)
{
    return frame.contentArea()->width() ==
           MainFrame::contentWidth(frame.width(), wideFrom, narrowContentWidth);
}

// How far `widget` reaches from the content area's left edge.
inline int rightEdgeIn(const MainFrame& frame, const QWidget& widget)
{
    return widget.mapTo(frame.contentArea(), QPoint(widget.width(), 0)).x();
}

inline bool standsInside(const MainFrame& frame, const QWidget& widget)
{
    return widget.isVisible() && rightEdgeIn(frame, widget) <= frame.contentArea()->width();
}

// The last column of `table` (the row's action) ends inside the table and the content area.
inline bool lastColumnInside(const MainFrame& frame, const QTableView& table)
{
    const int last = table.model()->columnCount() - 1;
    const int right = table.columnViewportPosition(last) + table.columnWidth(last);
    const int inArea = table.viewport()->mapTo(frame.contentArea(), QPoint(right, 0)).x();
    return table.isVisible() && right <= table.viewport()->width() &&
           inArea <= frame.contentArea()->width();
}

} // namespace tq::test
