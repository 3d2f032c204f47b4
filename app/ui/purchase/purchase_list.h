#pragma once

#include "model/transaction_model.h"
#include "ui/sale/transaction_list.h"

namespace tq {

struct AppContext;
class PurchaseInvoice;
class PurchaseEdit;

// The rows of the purchase list: the due column "dû", and "Dû" for a purchase not paid.
using PurchaseListModel = TransactionListModel<PurchaseTransactionModel>;

// "/purchaseList": every stored purchase of the shop, newest first, with cells on up to two
// lines, each with its purchase invoice ("Imprimer") and the purchase edit screen
// ("Modifier").
class PurchaseList final
    : public TransactionListOn<PurchaseTransactionModel, PurchaseInvoice, PurchaseEdit> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseList)

public:
    explicit PurchaseList(AppContext& app, QWidget* parent = nullptr);
    ~PurchaseList() override;
};

} // namespace tq
