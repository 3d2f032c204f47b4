#pragma once

#include "core/money.h"
#include "model/personal_information_model.h"
#include "provider/provider.h"
#include "routine/sale_storing.h"
#include "ui/sale/pos_sale.h"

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
class QStackedWidget;

namespace tq {

namespace paymentparts {
class ProfilePages;
}

struct AppContext;

// "Paiement" of a sale ("/posSale/payment"), a page over the sale screen: the amount received
// with the change or the rest due worked out as it is typed, the payment type, and the summary
// of the sale. "Soumettre" stores the sale as one update (SaleStoring) and opens its invoice;
// on a failure the page stays with the error, and "Soumettre" again retries the same sale.
class ShowPaymentPopUp final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShowPaymentPopUp)

public:
    // The amount received as typed: "." or "," as the decimal mark, an empty entry counting as
    // 0; none for a negative or unreadable entry.
    static std::optional<Money> receivedAmount(const QString& text);

    ShowPaymentPopUp(AppContext& app, SaleCheckout checkout, QWidget* parent = nullptr);
    ~ShowPaymentPopUp() override;

    QLineEdit* receivedField() const { return m_received; }
    QLineEdit* changeField() const { return m_change; }
    QLineEdit* dueField() const { return m_due; }
    QComboBox* paymentChoice() const { return m_payment; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The value shown beside a caption of the summary ("Total", "Réduction", ...).
    QString summaryValue(const QString& caption) const;
    bool isReady() const;

    // What "Soumettre" runs; true once the sale is stored and its invoice opened.
    QCoro::Task<bool> submit();

private:
    void refreshProfile();
    void onReceivedEdited(const QString& text);
    void onCancelClicked();

    AppContext& m_app;
    SaleCheckout m_checkout;
    ProviderWatch m_profileWatch;
    std::shared_ptr<SaleStoring> m_storing;
    paymentparts::ProfilePages* m_pages = nullptr;
    QLineEdit* m_received;
    QLineEdit* m_change;
    QLineEdit* m_due;
    QComboBox* m_payment;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    QHash<QString, QLabel*> m_summary;
    std::optional<PersonalInformationModel> m_profile; // the last one shown
    bool m_running = false;
    bool m_stored = false;
};

} // namespace tq
