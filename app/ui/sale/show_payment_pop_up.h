#pragma once

#include "routine/sale_storing.h"
#include "ui/sale/pos_sale.h"
#include "ui/trade/trade_payment_page.h"

#include <memory>

namespace tq {

// "Paiement" of a sale ("/posSale/payment"), over the sale screen: its summary shows the VAT
// and the service charge. "Soumettre" stores the sale as one update (SaleStoring); the same
// sale asked for again retries it.
class ShowPaymentPopUp final : public TradePaymentPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShowPaymentPopUp)

public:
    ShowPaymentPopUp(AppContext& app, SaleCheckout checkout, QWidget* parent = nullptr);

protected:
    QCoro::Task<TradeBooked> book(Money received, QString paymentType) override;

private:
    SaleCheckout m_checkout;
    std::shared_ptr<SaleStoring> m_storing;
};

} // namespace tq
