#pragma once

#include "core/money.h"
#include "model/transaction_model.h"
#include "ui/sale/edit_payment_page.h"

namespace tq {

struct AppContext;

// The payment page of the purchase edit screen: the revised purchase set against what was
// already paid on the stored purchase, with its summary ("Produit total", "Prix Total",
// "Réduction", "Total"). "Soumettre" says that nothing was stored.
class ShowEditPurchasePaymentPopUp final : public EditPaymentPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShowEditPurchasePaymentPopUp)

public:
    // `purchaseTransaction`: the revised purchase; `previousPaid`: what was paid on the stored
    // one. The page keeps its own copy.
    ShowEditPurchasePaymentPopUp(AppContext& app, PurchaseTransactionModel purchaseTransaction,
                                 Money previousPaid, QWidget* parent = nullptr);
    ~ShowEditPurchasePaymentPopUp() override;

    const PurchaseTransactionModel& purchase() const { return m_purchase; }

private:
    PurchaseTransactionModel m_purchase;
};

} // namespace tq
