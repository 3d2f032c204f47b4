#include "ui/sale/show_payment_pop_up.h"

#include "routine/routine_factory.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/shell/app_context.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

TradePaymentSide saleSide(const SaleTransactionModel& sale)
{
    const qsizetype lines = sale.productList ? sale.productList->size() : 0;
    return {u"showPaymentPopUp"_s,
            u"Paiement"_s,
            u"Saisir le montant"_s,
            u"Chargement..."_s,
            {
                {u"Produit total"_s, QString::number(lines)},
                {u"Montant total"_s, TradePaymentPage::summaryAmount(SaleStoring::subtotal(sale))},
                {u"TVA / TPS"_s, TradePaymentPage::summaryAmount(sale.vat)},
                {u"Expédition et service"_s, TradePaymentPage::summaryAmount(sale.serviceCharge)},
                {u"Réduction"_s, TradePaymentPage::summaryAmount(sale.discountAmount)},
                {u"Total"_s, TradePaymentPage::summaryAmount(sale.totalAmount)},
            },
            sale.totalAmount,
            sale.customerType};
}

} // namespace

ShowPaymentPopUp::ShowPaymentPopUp(AppContext& app, SaleCheckout checkout, QWidget* parent)
    : TradePaymentPage(app, saleSide(checkout.sale), parent)
    , m_checkout(std::move(checkout))
    , m_storing(m_checkout.storing ? m_checkout.storing : app.factory.saleStoring())
{
}

QCoro::Task<TradeBooked> ShowPaymentPopUp::book(Money received, QString paymentType)
{
    SaleStoring::Request request;
    request.sale = m_checkout.sale;
    request.customerKey = m_checkout.customer.storeKey;
    request.received = received;
    request.paymentType = paymentType;
    return bookTrade<SaleInvoice>(m_storing, request);
}

} // namespace tq
