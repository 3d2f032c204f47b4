#pragma once

#include "core/money.h"
#include "ui/trade/payment_form_page.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace tq {

struct AppContext;

// What tells the edit payment page of a sale from that of a purchase.
struct EditPaymentTexts {
    QString objectName;
    QString note;      // the line under the title: nothing is stored
    QString paidLabel; // the paid row's caption, and its field's hint
    QString paidHint;
    QList<QPair<QString, QString>> summary; // the summary rows, caption and value
    QString unchanged;                      // "Soumettre"'s message: nothing was stored
};

// The payment page of an edit screen: the edited total set against what was already paid on
// the stored record, with the change or the rest due worked out as the paid amount is typed
// (both read-only), the payment type and the summary of the edit. It is a preview: nothing is
// stored, and "Soumettre" says so.
class EditPaymentPage : public PaymentFormPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditPaymentPage)

public:
    // What the change and due fields show, and the rest due, for `paid` against `total`.
    struct Outcome {
        QString change;
        QString due;
        Money dueAmount;
        bool operator==(const Outcome&) const = default;
    };
    static Outcome workOut(Money total, Money paid);
    // The paid amount as typed ("." or "," as the decimal mark); none for an empty, unreadable
    // or negative text, which changes nothing.
    static std::optional<Money> paidAmount(const QString& text);

    ~EditPaymentPage() override;

    QLineEdit* paidField() const { return amountField(); }
    QLabel* previewNote() const { return noteLabel(); }
    Money dueAmount() const { return m_dueAmount; }

    void onSubmitClicked();

protected:
    // `total`: the edited total; `previousPaid`: what was paid on the stored record.
    EditPaymentPage(AppContext& app, const EditPaymentTexts& texts, Money total, Money previousPaid,
                    QWidget* parent);
    // What "Soumettre" refuses before it says that nothing was stored; "" when nothing.
    virtual QString refusal() const { return {}; }

private:
    void onPaidEdited(const QString& text);

    Money m_total;
    QString m_unchanged;
    Money m_dueAmount;
};

} // namespace tq
