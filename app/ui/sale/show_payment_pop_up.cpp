#include "ui/sale/show_payment_pop_up.h"

#include "routine/routine_factory.h"
#include "ui/shell/app_context.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

TradePaymentSide saleSide(const SaleTransactionModel& sale)
{
    return {u"showPaymentPopUp"_s,
            u"Paiement"_s,
            u"Saisir le montant"_s,
            u"Chargement..."_s,
            tradeSummary(
                sale, u"Montant total"_s, SaleStoring::subtotal(sale),
                {{u"TVA / TPS"_s, sale.vat}, {u"Expédition et service"_s, sale.serviceCharge}}),
            sale.totalAmount,
            sale.customerType};
}

} // namespace

ShowPaymentPopUp::ShowPaymentPopUp(AppContext& app, SaleCheckout checkout, QWidget* parent)
    : TradeCheckoutPage(
          app, saleSide(checkout.sale), std::move(checkout),
          [&app] { return app.factory.saleStoring(); }, parent)
{
}

SaleStoring::Request ShowPaymentPopUp::request(const SaleCheckout& checkout) const
{
    SaleStoring::Request request;
    request.sale = checkout.sale;
    request.customerKey = checkout.customer.storeKey;
    return request;
}

} // namespace tq
