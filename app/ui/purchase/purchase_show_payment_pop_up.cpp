#include "ui/purchase/purchase_show_payment_pop_up.h"

#include "routine/routine_factory.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/shell/app_context.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

TradePaymentSide purchaseSide(const PurchaseTransactionModel& purchase)
{
    const qsizetype lines = purchase.productList ? purchase.productList->size() : 0;
    return {
        u"purchaseShowPaymentPopUp"_s,
        u"Achat"_s,
        u"Entrez le montant payé"_s,
        u"Chargment..."_s,
        {
            {u"Produit total"_s, QString::number(lines)},
            {u"Prix Total"_s, TradePaymentPage::summaryAmount(PurchaseStoring::subtotal(purchase))},
            {u"Réduction"_s, TradePaymentPage::summaryAmount(purchase.discountAmount)},
            {u"Total"_s, TradePaymentPage::summaryAmount(purchase.totalAmount)},
        },
        purchase.totalAmount,
        purchase.customerType};
}

} // namespace

PurchaseShowPaymentPopUp::PurchaseShowPaymentPopUp(AppContext& app, PurchaseCheckout checkout,
                                                   QWidget* parent)
    : TradePaymentPage(app, purchaseSide(checkout.purchase), parent)
    , m_checkout(std::move(checkout))
    , m_storing(m_checkout.storing ? m_checkout.storing : app.factory.purchaseStoring())
{
}

QCoro::Task<TradeBooked> PurchaseShowPaymentPopUp::book(Money received, QString paymentType)
{
    PurchaseStoring::Request request;
    request.purchase = m_checkout.purchase;
    request.supplierKey = m_checkout.supplier.storeKey;
    request.received = received;
    request.paymentType = paymentType;
    return bookTrade<PurchaseInvoice>(m_storing, request);
}

} // namespace tq
