#pragma once

#include "routine/purchase_storing.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/purchase/purchase.h"
#include "ui/trade/trade_payment_page.h"

namespace tq {

// "Paiement" of a purchase ("/purchase/payment"), over the purchase screen: the amount paid to
// the supplier. "Soumettre" stores the purchase as one update (PurchaseStoring).
class PurchaseShowPaymentPopUp final
    : public TradeCheckoutPage<PurchaseCheckout, PurchaseStoring, PurchaseInvoice> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseShowPaymentPopUp)

public:
    PurchaseShowPaymentPopUp(AppContext& app, PurchaseCheckout checkout, QWidget* parent = nullptr);
};

} // namespace tq
