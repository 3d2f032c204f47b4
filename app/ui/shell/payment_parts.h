#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace tq::paymentparts {

// What the payment pages share: their title row, captions, amount fields, buttons and the
// page shown while the profile loads.

// The bold title with the close icon at the far end; the caller connects `close`.
QHBoxLayout* titleRow(const QString& title, QToolButton*& close);
// A caption of the entry column, 200 wide.
QLabel* caption(const QString& text);
// An amount entry 40 high and `width` wide (0: at least 260); a read-only one is filled by the
// page only.
QLineEdit* amountField(const QString& hint, bool readOnly, int width = 0);
// A filled 130 × 44 button in `colour`, grey while disabled.
QPushButton* actionButton(const QString& label, const QColor& colour);
// The five payment types, the first one the default.
QStringList paymentMethods();
// A centred running bar.
QWidget* loadingPage();

} // namespace tq::paymentparts
