#pragma once

#include <QDate>
#include <QFont>
#include <QIcon>
#include <QString>

#include <functional>
#include <initializer_list>

class QColor;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tq::saleheader {

// The parts of the header rows that the sale and sale edit screens share.

void setColour(QWidget* widget, const QColor& colour);
QLabel* label(const QString& text, int size, QFont::Weight weight = QFont::Normal);
// A white rounded card holding `inner` in one row; `stretchOf` takes the room left.
QFrame* card(std::initializer_list<QWidget*> inner, int stretchOf = -1);
QPushButton* cardButton(const QString& text, const QIcon& icon = {});
// The code field: hint "Nom ou Code ou Catégorie", the barcode icon, a clear button.
QLineEdit* codeField();
// The calendar of the date card (1 August 2015 to 1 January 2101) on `shown`; `picked` is
// given the day chosen by a click, Enter or a double click.
void pickDate(QWidget* parent, QDate shown, std::function<void(QDate)> picked);

} // namespace tq::saleheader
