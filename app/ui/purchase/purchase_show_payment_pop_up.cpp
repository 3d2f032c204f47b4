#include "ui/purchase/purchase_show_payment_pop_up.h"

#include "routine/routine_factory.h"
#include "ui/shell/app_context.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

TradePaymentSide purchaseSide(const PurchaseTransactionModel& purchase)
{
    return {u"purchaseShowPaymentPopUp"_s,
            u"Achat"_s,
            u"Entrez le montant payé"_s,
            u"Chargment..."_s,
            tradeSummary(purchase, u"Prix Total"_s, PurchaseStoring::subtotal(purchase)),
            purchase.totalAmount,
            purchase.customerType};
}

} // namespace

PurchaseShowPaymentPopUp::PurchaseShowPaymentPopUp(AppContext& app, PurchaseCheckout checkout,
                                                   QWidget* parent)
    : TradeCheckoutPage(
          app, purchaseSide(checkout.purchase), std::move(checkout),
          [&app] { return app.factory.purchaseStoring(); }, parent)
{
}

PurchaseStoring::Request PurchaseShowPaymentPopUp::request(const PurchaseCheckout& checkout) const
{
    PurchaseStoring::Request request;
    request.purchase = checkout.purchase;
    request.supplierKey = checkout.supplier.storeKey;
    return request;
}

} // namespace tq
