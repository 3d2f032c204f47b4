#pragma once

#include "ui/shell/theme.h"

#include <QColor>
#include <QPushButton>
#include <QString>

class QLabel;

namespace tq::invoicelook {

// The invoice screens' accent: buttons, titles, table headings and the total band.
QColor accent();
void setTextColour(QLabel* label, const QColor& colour);

// A pill in the accent colour with a white icon and label; compact, it shows the icon alone
// (narrow windows). The label stays the button's accessible name either way.
QPushButton* pillButton(const QString& label, theme::Glyph glyph);
void setCompact(QPushButton* button, bool compact);

} // namespace tq::invoicelook
