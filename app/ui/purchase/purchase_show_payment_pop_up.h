#pragma once

#include "model/personal_information_model.h"
#include "provider/provider.h"
#include "ui/purchase/purchase.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>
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
class PurchaseStoring;

// "Paiement" of a purchase ("/purchase/payment"), a page over the purchase screen: the amount
// paid to the supplier with the change or the rest due worked out as it is typed, the payment
// type, and the summary of the purchase. "Soumettre" stores the purchase as one update
// (PurchaseStoring) and opens its invoice; on a failure the page stays with the error, and
// "Soumettre" again retries.
class PurchaseShowPaymentPopUp final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseShowPaymentPopUp)

public:
    PurchaseShowPaymentPopUp(AppContext& app, PurchaseCheckout checkout, QWidget* parent = nullptr);
    ~PurchaseShowPaymentPopUp() override;

    QLineEdit* receivedField() const { return m_received; }
    QLineEdit* changeField() const { return m_change; }
    QLineEdit* dueField() const { return m_due; }
    QComboBox* paymentChoice() const { return m_payment; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString summaryValue(const QString& caption) const;
    bool isReady() const;

    // What "Soumettre" runs; true once the purchase is stored and its invoice opened.
    QCoro::Task<bool> submit();

private:
    void refreshProfile();
    void onReceivedEdited(const QString& text);
    void onCancelClicked();

    AppContext& m_app;
    PurchaseCheckout m_checkout;
    ProviderWatch m_profileWatch;
    std::shared_ptr<PurchaseStoring> m_storing;
    paymentparts::ProfilePages* m_pages = nullptr;
    QLineEdit* m_received;
    QLineEdit* m_change;
    QLineEdit* m_due;
    QComboBox* m_payment;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    QHash<QString, QLabel*> m_summary;
    bool m_running = false;
    bool m_stored = false;
};

} // namespace tq
