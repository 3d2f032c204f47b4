/*
 * Gives the shared payment page the texts and amounts of an edited sale, and decides when that
 * sale cannot be submitted.
 */
#include "ui/sale/show_edit_payment_pop_up.h"

#include "routine/sale_storing.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

EditPaymentTexts saleTexts(const SaleTransactionModel& sale)
{
    EditPaymentTexts texts;
    texts.objectName = u"showEditPaymentPopUp"_s;
    texts.note = u"Aperçu : ce règlement n'est pas enregistré et ne modifie pas la vente."_s;
    texts.paidLabel = u"Montant à payer"_s;
    texts.paidHint = u"Entrez le montant payé"_s;
    // The subtotal is worked out by the same routine class that the checkout page uses, so both
    // pages show it alike.
    texts.summary =
        tradeSummary(sale, u"Montant total"_s, SaleStoring::subtotal(sale),
                     {{u"TVA/TPS"_s, sale.vat}, {u"Expédition/Service"_s, sale.serviceCharge}});
    texts.unchanged = u"Rien n'a été enregistré : la vente reste inchangée."_s;
    return texts;
}

} // namespace

// The base is built before the members, so the texts and the total are read from the sale before
// it is moved into m_sale.
ShowEditPaymentPopUp::ShowEditPaymentPopUp(AppContext& app, SaleTransactionModel saleTransaction,
                                           SaleTransactionModel previousTransaction,
                                           Money previousPaid, QWidget* parent)
    : EditPaymentPage(app, saleTexts(saleTransaction), saleTransaction.totalAmount, previousPaid,
                      parent)
    , m_sale(std::move(saleTransaction))
    , m_previous(std::move(previousTransaction))
{
}

ShowEditPaymentPopUp::~ShowEditPaymentPopUp() = default;

// An absent list and an empty one are refused alike, absence being tested first; an empty text
// means no objection.
QString ShowEditPaymentPopUp::refusal() const
{
    if (!m_sale.productList || m_sale.productList->isEmpty())
        return u"Ajoutez d'abord le produit"_s;
    return {};
}

} // namespace tq
