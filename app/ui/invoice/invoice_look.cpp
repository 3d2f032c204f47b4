/*
 * Gives the invoice screens their shared colour and pill buttons. pillButton stores the label as
 * the accessible name, and setCompact reads it back from there to switch between icon and text, so
 * a button must carry that name before it is switched.
 */
#include "ui/invoice/invoice_look.h"

#include <QLabel>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace tq::invoicelook {

namespace {

constexpr int kPillHeight = 48;
constexpr int kIconSize = 20;

// The radius is half the height, 48 / 2 = 24, which rounds the ends fully and turns a compact
// button, 48 wide, into a circle. Compact also drops the side padding, which would leave the icon
// no room: 22 on both sides takes 44 of the 48.
QString pillStyle(bool compact)
{
    const QColor colour = accent();
    return u"QPushButton { background: %1; color: white; border: none; border-radius: %2px; "
           "padding: 0 %3px; }"
           "QPushButton:hover { background: %4; }"
           "QPushButton:pressed { background: %5; }"_s.arg(
               colour.name(), QString::number(kPillHeight / 2), compact ? u"0"_s : u"22"_s,
               colour.lighter(110).name(), colour.darker(115).name());
}

// A blank between the icon and the label.
QString spaced(const QString& label)
{
    return u' ' + label;
}

} // namespace

QColor accent()
{
    return theme::danger();
}

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QPushButton* pillButton(const QString& label, theme::Glyph glyph)
{
    auto* button = new QPushButton(spaced(label));
    button->setAccessibleName(label);
    button->setIcon(theme::icon(glyph, Qt::white, kIconSize));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setFixedHeight(kPillHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(theme::jost(), 20));
    button->setStyleSheet(pillStyle(false));
    return button;
}

// Can be called repeatedly, in either direction, as the window is resized. The label can't be
// taken from the text, which is empty while compact; it becomes the tooltip instead.
void setCompact(QPushButton* button, bool compact)
{
    const QString label = button->accessibleName();
    button->setText(compact ? QString() : spaced(label));
    button->setToolTip(compact ? label : QString());
    button->setStyleSheet(pillStyle(compact));
    if (compact) {
        button->setFixedWidth(kPillHeight);
    } else {
        // setFixedWidth pins both the minimum and the maximum, so both are released for the label
        // to fit again.
        button->setMinimumWidth(0);
        button->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

} // namespace tq::invoicelook
