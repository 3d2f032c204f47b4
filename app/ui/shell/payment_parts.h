#pragma once

#include "model/personal_information_model.h"
#include "provider/provider.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStackedWidget>
#include <QStringList>

class QFrame;
class QHBoxLayout;
class QVBoxLayout;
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
// The entry column of a payment page: each caption beside its field, then `cancel` and
// `submit` centred under them.
QFrame* entryPanel(const QList<QPair<QString, QWidget*>>& rows, QPushButton* cancel,
                   QPushButton* submit);
// The summary beside it: each caption with its value at the right, the last row in bold;
// `values` is given each value's label by its caption.
QFrame* summaryPanel(const QList<QPair<QString, QString>>& rows, QHash<QString, QLabel*>& values);
// The page's column inside a scroll area at least `minimumWidth` wide, filling `page`.
QVBoxLayout* scrollingColumn(QWidget* page, int minimumWidth);
// What a payment page shows while the shop profile is read: a running bar, the read's
// failure, then `content`.
class ProfilePages final : public QStackedWidget {
    Q_OBJECT

public:
    explicit ProfilePages(QWidget* content, QWidget* parent = nullptr);
    // Shows the page of the profile's state.
    void follow(const Provider<PersonalInformationModel>& profile);
    bool showsContent() const { return currentIndex() == 2; }

private:
    QLabel* m_failure;
};

} // namespace tq::paymentparts
