#pragma once

#include "model/transaction_model.h"
#include "ui/sale/transaction_list.h"

namespace tq {

struct AppContext;
class SaleInvoice;
class SaleEdit;

// The rows of the sale list: the due column "Du", and "Du" for a sale not paid.
using SaleListModel = TransactionListModel<SaleTransactionModel>;

// "/saleList": every stored sale of the shop, newest first, each with its sale invoice
// ("Imprimer") and the sale edit screen ("Modifier").
class SaleList final : public TransactionListOn<SaleTransactionModel, SaleInvoice, SaleEdit> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleList)

public:
    explicit SaleList(AppContext& app, QWidget* parent = nullptr);
    ~SaleList() override;
};

} // namespace tq
