#pragma once

#include "core/money.h"
#include "provider/provider.h"

#include <QHash>
#include <QList>
#include <QPair>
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
class EditPaymentPage : public QWidget {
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

    QLineEdit* paidField() const { return m_paid; }
    QLineEdit* changeField() const { return m_change; }
    QLineEdit* dueField() const { return m_due; }
    QComboBox* paymentChoice() const { return m_payment; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* previewNote() const { return m_note; }
    QString summaryValue(const QString& caption) const;
    Money dueAmount() const { return m_dueAmount; }
    bool isReady() const;

    void onSubmitClicked();

protected:
    // `total`: the edited total; `previousPaid`: what was paid on the stored record.
    EditPaymentPage(AppContext& app, const EditPaymentTexts& texts, Money total, Money previousPaid,
                    QWidget* parent);
    // What "Soumettre" refuses before it says that nothing was stored; "" when nothing.
    virtual QString refusal() const { return {}; }

    AppContext& m_app;

private:
    void onPaidEdited(const QString& text);
    void onCancelClicked();

    Money m_total;
    QString m_unchanged;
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
