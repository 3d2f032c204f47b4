/*
 * Sets up the payment page of an edited purchase: the texts and the summary are worked out once
 * from the revised purchase, and EditPaymentPage gets them with the two amounts to compare.
 */
#include "ui/purchase/show_edit_purchase_payment_pop_up.h"

#include "routine/purchase_storing.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

EditPaymentTexts purchaseTexts(const PurchaseTransactionModel& purchase)
{
    EditPaymentTexts texts;
    texts.objectName = u"showEditPurchasePaymentPopUp"_s;
    texts.note = u"Aperçu : ce règlement n'est pas enregistré et ne modifie pas l'achat."_s;
    texts.paidLabel = u"Montant payé"_s;
    texts.paidHint = u"Entrer le montant payé"_s;
    // The subtotal comes from PurchaseStoring, as on the checkout page, so both pages count it the
    // same way.
    texts.summary = tradeSummary(purchase, u"Prix Total"_s, PurchaseStoring::subtotal(purchase));
    texts.unchanged = u"Rien n'a été enregistré : l'achat reste inchangé."_s;
    return texts;
}

} // namespace

// The base reads the parameter for its texts and total before m_purchase takes it over by move.
ShowEditPurchasePaymentPopUp::ShowEditPurchasePaymentPopUp(
    AppContext& app, PurchaseTransactionModel purchaseTransaction, Money previousPaid,
    QWidget* parent)
    : EditPaymentPage(app, purchaseTexts(purchaseTransaction), purchaseTransaction.totalAmount,
                      previousPaid, parent)
    , m_purchase(std::move(purchaseTransaction))
{
}

ShowEditPurchasePaymentPopUp::~ShowEditPurchasePaymentPopUp() = default;

} // namespace tq
