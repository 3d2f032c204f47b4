#pragma once

#include "core/money.h"
#include "provider/provider.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tq {

namespace paymentparts {
class ProfilePages;
}

struct AppContext;

// What tells one payment page from another: its names and texts.
struct PaymentFormSide {
    QString objectName;
    QString title;
    QString note;          // a line under the title, in the danger colour; "" for none
    QString amountCaption; // the caption of the amount received or paid
    QString amountHint;
    QString changeCaption;
    QString dueCaption;
    QList<QPair<QString, QString>> summary; // the summary rows, caption and value
    // The entries and the summary flush with the title; else inside the layout's margins.
    bool flush = false;
};

using SummaryRows = QList<QPair<QString, QString>>;

// The summary of a sale or a purchase on its payment pages: the count of its lines, its
// subtotal under `subtotalCaption`, the `charges` in between (a sale's VAT and service), its
// discount and its total, each amount as "XOF 1500".
SummaryRows tradeSummary(qsizetype lines, const QString& subtotalCaption, Money subtotal,
                         const QList<QPair<QString, Money>>& charges, Money discount, Money total);

template <typename Record>
SummaryRows tradeSummary(const Record& record, const QString& subtotalCaption, Money subtotal,
                         const QList<QPair<QString, Money>>& charges = {})
{
    const qsizetype lines = record.productList ? record.productList->size() : 0;
    return tradeSummary(lines, subtotalCaption, subtotal, charges, record.discountAmount,
                        record.totalAmount);
}

// What every payment page of a sale or a purchase, new or edited, has: the amount typed in,
// the change and the rest due beside it (both read-only), the payment type, "Annuler" and
// "Soumettre", and the summary of the record, shown once the shop profile is read. What the
// amount works out and what "Soumettre" does are the page's own.
class PaymentFormPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentFormPage)

public:
    ~PaymentFormPage() override;

    QLineEdit* changeField() const { return m_change; }
    QLineEdit* dueField() const { return m_due; }
    QComboBox* paymentChoice() const { return m_payment; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The value shown beside a caption of the summary ("Total", "Réduction", ...).
    QString summaryValue(const QString& caption) const;
    bool isReady() const;

protected:
    PaymentFormPage(AppContext& app, const PaymentFormSide& side, QWidget* parent);

    QLineEdit* amountField() const { return m_amount; }
    QLabel* noteLabel() const { return m_note; }
    // "Annuler" or the title's cross: back to the screen beneath.
    virtual void onCancelClicked();

    AppContext& m_app;

private:
    void refreshProfile();

    ProviderWatch m_profileWatch;
    paymentparts::ProfilePages* m_pages = nullptr;
    QLabel* m_note = nullptr;
    QLineEdit* m_amount;
    QLineEdit* m_change;
    QLineEdit* m_due;
    QComboBox* m_payment;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    QHash<QString, QLabel*> m_summary;
};

} // namespace tq
