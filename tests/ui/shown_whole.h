#pragma once

#include "document/page_painter.h"
#include "ui/shell/text_widgets.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QTableView>

namespace tq::test {

// Whether `label` draws its whole text within its box: every line as wide as the box at most,
// and every line within its height. A fitted label is judged by the font and the lines it
// draws, which must hold every character of its text.
inline bool showsWhole(const QLabel* label)
{
    QStringList lines = label->text().split(u'\n');
    QFont font = label->font();
    if (const auto* fitted = qobject_cast<const FittedLabel*>(label)) {
        lines = fitted->shownLines();
        font = fitted->shownFont();
        if (lines.join(QString()).remove(u' ') != QString(label->text()).remove(u' '))
            return false;
    } else if (label->wordWrap()) {
        return false; // a wrapped plain label may cut its lines anywhere: not judged here
    }
    const QFontMetricsF metrics(font);
    for (const QString& line : std::as_const(lines)) {
        if (metrics.horizontalAdvance(line) > label->contentsRect().width() + 0.5)
            return false;
    }
    return qreal(lines.size()) * metrics.height() <= label->contentsRect().height() + 1;
}

// What a failed showsWhole() tells: the text, its lines and the box.
inline QString shownWholeReport(const QLabel* label)
{
    const auto* fitted = qobject_cast<const FittedLabel*>(label);
    return QStringLiteral("%1: %2 lines in %3 x %4")
        .arg(label->text(), fitted ? fitted->shownLines().join(u'|') : QString())
        .arg(label->contentsRect().width())
        .arg(label->contentsRect().height());
}

// The room a table's cell leaves its text: 6 pixels of padding on each side and the view's
// margin of 3 more; a report's table draws its cells' text with the padding alone.
inline constexpr int kCellTextRoom = 18;
inline constexpr int kReportCellTextRoom = 12;
// The room a table's heading leaves its text: 6 pixels of padding on each side.
inline constexpr int kHeadingTextRoom = 12;

// Why the text of cell `index` of `view` does not show whole, or an empty text: its text
// stands on one line within its column, or, for a cell that `wraps`, its lines (broken at
// blanks, a word longer than the line anywhere) hold all of it within its column and its row.
inline QString cutCell(const QTableView& view, const QModelIndex& index, bool wraps,
                       int textRoom = kCellTextRoom)
{
    const QString text = index.data().toString();
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view.font());
    const int room = view.columnWidth(index.column()) - textRoom;
    const int wide = metrics.horizontalAdvance(text);
    if (!wraps) {
        return wide <= room ? QString()
                            : QStringLiteral("%1: %2 wide in %3").arg(text).arg(wide).arg(room);
    }
    const QStringList lines = pagepaint::wrappedLines(
        text, font.isValid() ? font.value<QFont>() : view.font(), std::max(1, room));
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int tall = int(lines.size()) * metrics.lineSpacing() + 8;
    const int height = view.rowHeight(index.row());
    const bool whole = lines.join(QString()).remove(u' ') == QString(text).remove(u' ');
    return whole && widest <= room && tall <= height ? QString()
                                                     : QStringLiteral("%1: %2 x %3 in %4 x %5")
                                                           .arg(text)
                                                           .arg(widest)
                                                           .arg(tall)
                                                           .arg(room)
                                                           .arg(height);
}

// Why heading `column` of `view` does not show whole, or an empty text: on one line within its
// column, or, unless `oneLine`, on lines broken at its blanks, each within its column and all
// within the heading row.
inline QString cutHeading(const QTableView& view, int column, bool oneLine = true)
{
    const QString text =
        view.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const QFontMetrics metrics(view.horizontalHeader()->font());
    const int room = view.columnWidth(column) - kHeadingTextRoom;
    if (metrics.horizontalAdvance(text) <= room)
        return {};
    if (oneLine)
        return QStringLiteral("heading %1: %2 wide in %3")
            .arg(text)
            .arg(metrics.horizontalAdvance(text))
            .arg(room);
    QStringList lines;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > room)
            return QStringLiteral("heading %1: %2 cut in %3").arg(text, word).arg(room);
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + u' ' + word) <= room)
            lines.last() += u' ' + word;
        else
            lines.append(word);
    }
    // The heading row keeps 8 pixels of padding above and below.
    const int height = int(lines.size()) * metrics.lineSpacing() + 16;
    return height <= view.horizontalHeader()->height()
               ? QString()
               : QStringLiteral("heading %1: %2 lines in %3")
                     .arg(text)
                     .arg(lines.size())
                     .arg(view.horizontalHeader()->height());
}

} // namespace tq::test
