#pragma once

#include "routine/purchase_storing.h"
#include "ui/purchase/purchase.h"
#include "ui/trade/trade_payment_page.h"

#include <memory>

namespace tq {

// "Paiement" of a purchase ("/purchase/payment"), over the purchase screen: the amount paid to
// the supplier. "Soumettre" stores the purchase as one update (PurchaseStoring).
class PurchaseShowPaymentPopUp final : public TradePaymentPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseShowPaymentPopUp)

public:
    PurchaseShowPaymentPopUp(AppContext& app, PurchaseCheckout checkout, QWidget* parent = nullptr);

protected:
    QCoro::Task<TradeBooked> book(Money received, QString paymentType) override;

private:
    PurchaseCheckout m_checkout;
    std::shared_ptr<PurchaseStoring> m_storing;
};

} // namespace tq
