/*
 * Sets up the checkout page of a purchase with its texts, its summary and the routine that stores
 * it; the page's behaviour comes from TradeCheckoutPage.
 */
#include "ui/purchase/purchase_show_payment_pop_up.h"

using namespace Qt::StringLiterals;

namespace tq {

// The member pointer names the RoutineFactory entry for purchases, and the summary starts from
// PurchaseStoring's own subtotal.
PurchaseShowPaymentPopUp::PurchaseShowPaymentPopUp(AppContext& app, PurchaseCheckout checkout,
                                                   QWidget* parent)
    : TradeCheckoutPage(app,
                        {.objectName = u"purchaseShowPaymentPopUp"_s,
                         .title = u"Achat"_s,
                         .receivedHint = u"Entrez le montant payé"_s,
                         .busy = u"Chargment..."_s,
                         .summary = tradeSummary(checkout.purchase, u"Prix Total"_s,
                                                 PurchaseStoring::subtotal(checkout.purchase))},
                        std::move(checkout), &RoutineFactory::purchaseStoring, parent)
{
}

} // namespace tq
