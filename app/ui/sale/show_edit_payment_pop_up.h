#pragma once

#include "core/money.h"
#include "model/transaction_model.h"
#include "ui/sale/edit_payment_page.h"

namespace tq {

struct AppContext;

// The payment page of the sale edit screen: the edited sale set against what was already paid
// on the stored sale. "Soumettre" refuses a sale without lines, and otherwise says that nothing
// was stored.
class ShowEditPaymentPopUp final : public EditPaymentPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShowEditPaymentPopUp)

public:
    // `saleTransaction`: the edited sale; `previousTransaction`: the stored one it stands for;
    // `previousPaid`: what was paid on it. The page keeps its own copies.
    ShowEditPaymentPopUp(AppContext& app, SaleTransactionModel saleTransaction,
                         SaleTransactionModel previousTransaction, Money previousPaid,
                         QWidget* parent = nullptr);
    ~ShowEditPaymentPopUp() override;

    const SaleTransactionModel& sale() const { return m_sale; }

protected:
    QString refusal() const override;

private:
    SaleTransactionModel m_sale;
    SaleTransactionModel m_previous;
};

} // namespace tq
