#pragma once

#include "ui/shell/text_widgets.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QString>
#include <QStringList>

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

} // namespace tq::test
