#pragma once

#include "routine/sale_storing.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/sale/pos_sale.h"
#include "ui/trade/trade_payment_page.h"

namespace tq {

// "Paiement" of a sale ("/posSale/payment"), over the sale screen: its summary shows the VAT
// and the service charge. "Soumettre" stores the sale as one update (SaleStoring); the same
// sale asked for again retries it.
class ShowPaymentPopUp final : public TradeCheckoutPage<SaleCheckout, SaleStoring, SaleInvoice> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShowPaymentPopUp)

public:
    ShowPaymentPopUp(AppContext& app, SaleCheckout checkout, QWidget* parent = nullptr);
};

} // namespace tq
