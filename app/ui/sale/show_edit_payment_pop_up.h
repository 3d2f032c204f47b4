#pragma once

#include "core/money.h"
#include "model/transaction_model.h"
#include "provider/provider.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tq {

namespace paymentparts {
class ProfilePages;
}

struct AppContext;

// The payment page of the sale edit screen: the edited total set against what was already paid
// on the stored sale, with the change or the rest due worked out as the paid amount is typed,
// the payment type and the summary of the edit. It is a preview: nothing is stored, and
// "Soumettre" says so.
class ShowEditPaymentPopUp final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShowEditPaymentPopUp)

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

    // `saleTransaction`: the edited sale; `previousTransaction`: the stored one it stands for;
    // `previousPaid`: what was paid on it. The page keeps its own copies.
    ShowEditPaymentPopUp(AppContext& app, SaleTransactionModel saleTransaction,
                         SaleTransactionModel previousTransaction, Money previousPaid,
                         QWidget* parent = nullptr);
    ~ShowEditPaymentPopUp() override;

    QLineEdit* paidField() const { return m_paid; }
    QLineEdit* changeField() const { return m_change; }
    QLineEdit* dueField() const { return m_due; }
    QComboBox* paymentChoice() const { return m_payment; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* previewNote() const { return m_note; }
    QString summaryValue(const QString& caption) const;
    Money dueAmount() const { return m_dueAmount; }
    const SaleTransactionModel& sale() const { return m_sale; }
    bool isReady() const;

    void onSubmitClicked();

private:
    void onPaidEdited(const QString& text);
    void onCancelClicked();

    AppContext& m_app;
    SaleTransactionModel m_sale;
    SaleTransactionModel m_previous;
    ProviderWatch m_profileWatch;
    paymentparts::ProfilePages* m_pages = nullptr;
    QLabel* m_note;
    QLineEdit* m_paid;
    QLineEdit* m_change;
    QLineEdit* m_due;
    QComboBox* m_payment;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    QHash<QString, QLabel*> m_summary;
    Money m_dueAmount;
};

} // namespace tq
