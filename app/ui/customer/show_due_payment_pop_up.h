#pragma once

#include "core/money.h"
#include "model/customer_model.h"
#include "provider/provider.h"
#include "routine/due_collection.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tq {

namespace paymentparts {
class ProfilePages;
}

struct AppContext;

// "Paiement": takes a payment against a party's due, on its remaining opening balance
// ("Facture") or on one of its invoices that still has a due. The collection is stored as one
// update (DueCollection); the dialog stays open with the error when it fails, and a second
// "Soumettre" retries the same collection. The screen that opens it keeps its collections
// (DueCollections), so the dialog opened again for the same party and invoice settles a try
// whose outcome was unknown first; found stored, it says so with the figures it left, and a new
// amount is stored only once the cashier confirms it. "Total" follows the store live, and the
// change and the rest with it; a due that moved after the cashier typed, or since it was
// shown, stores nothing: the dialog shows it and the cashier confirms again.
class ShowDuePaymentPopUp final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShowDuePaymentPopUp)

public:
    // The change handed back and the rest still due, as the two read-only fields show them.
    struct Figures {
        QString change;
        QString rest;
    };
    // None when `received` reads as no amount: the fields then keep what they show.
    static std::optional<Figures> figures(Money due, const QString& received);

    // Without `collections`, the dialog keeps its own.
    ShowDuePaymentPopUp(AppContext& app, const CustomerModel& customer, QWidget* parent = nullptr,
                        std::shared_ptr<DueCollections> collections = {});
    ~ShowDuePaymentPopUp() override;

    QComboBox* invoiceChoice() const { return m_invoice; }
    QLabel* totalLabel() const { return m_total; }
    QLineEdit* receivedField() const { return m_received; }
    QLineEdit* changeField() const { return m_change; }
    QLineEdit* restField() const { return m_rest; }
    QComboBox* paymentChoice() const { return m_payment; }
    QPushButton* submitButton() const { return m_submit; }
    // Says that the due changed since it was shown.
    QLabel* noticeLabel() const { return m_notice; }
    // The amount due for the current choice.
    Money dueAmount() const;

    // What "Soumettre" runs; true once stored and the dialog closed.
    QCoro::Task<bool> submit();

private:
    // The due as the store told it last, after a refused or settled try.
    struct FreshDue {
        Money due;
        Money listed; // what the providers showed then: once they move, they hold again
    };

    void rebuildChoices();
    void refreshProfile();
    void refreshParty();
    void onInvoiceChosen();
    void onReceivedEdited(const QString& text);
    // The amount due as the providers list it, without what a try found.
    Money listedDue(const QString& invoiceKey) const;
    // "Total", the change and the rest for the due as it now stands; says so when the due
    // moved under figures the cashier typed.
    void showDue();
    void showFigures(const QString& received);
    void showNotice(const QString& text);

    AppContext& m_app;
    CustomerModel m_customer;
    bool m_supplier;
    ProviderWatch m_profileWatch;
    ProviderWatch m_invoicesWatch;
    ProviderWatch m_partiesWatch;
    std::shared_ptr<DueCollections> m_collections;
    QHash<QString, FreshDue> m_freshDues; // by invoice key
    // The due the cashier's typed amount was meant for: typed, or confirmed after a notice.
    std::optional<Money> m_typedFor;
    paymentparts::ProfilePages* m_pages = nullptr;
    QComboBox* m_invoice;
    QLabel* m_invoiceState;
    QLabel* m_total;
    QLabel* m_notice;
    QLineEdit* m_received;
    QLineEdit* m_change;
    QLineEdit* m_rest;
    QComboBox* m_payment;
    QPushButton* m_submit;
    bool m_submitting = false;
};

} // namespace tq
