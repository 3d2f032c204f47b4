/*
 * Fills the shared checkout page with the texts and amounts of a sale, its subtotal, VAT and
 * service charge taken from the checkout, and names the factory method through which the page gets
 * its storing routine.
 */
#include "ui/sale/show_payment_pop_up.h"

using namespace Qt::StringLiterals;

namespace tq {

ShowPaymentPopUp::ShowPaymentPopUp(AppContext& app, SaleCheckout checkout, QWidget* parent)
    : TradeCheckoutPage(
          app,
          {.objectName = u"showPaymentPopUp"_s,
           .title = u"Paiement"_s,
           .receivedHint = u"Saisir le montant"_s,
           .busy = u"Chargement..."_s,
           .summary =
               tradeSummary(checkout.sale, u"Montant total"_s, SaleStoring::subtotal(checkout.sale),
                            {{u"TVA / TPS"_s, checkout.sale.vat},
                             {u"Expédition et service"_s, checkout.sale.serviceCharge}})},
          std::move(checkout), &RoutineFactory::saleStoring, parent)
{
}

} // namespace tq
