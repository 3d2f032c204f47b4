#pragma once

#include "model/transaction_model.h"
#include "ui/sale/transaction_list.h"

namespace tq {

struct AppContext;

// The rows of the purchase list: the due column "dû", and "Dû" for a purchase not paid.
using PurchaseListModel = TransactionListModel<PurchaseTransactionModel>;

// "/purchaseList": every stored purchase of the shop, newest first, with cells on up to two
// lines, each with its purchase invoice ("Imprimer") and the purchase edit screen
// ("Modifier").
class PurchaseList final : public TransactionList {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseList)

public:
    explicit PurchaseList(AppContext& app, QWidget* parent = nullptr);
    ~PurchaseList() override;

    PurchaseListModel* model() const { return m_model; }

    QWidget* openInvoiceFor(const QString& key) override;
    QWidget* openEditFor(const QString& key) override;

private:
    PurchaseList(AppContext& app, PurchaseListModel* model, QWidget* parent);

    PurchaseListModel* m_model;
};

} // namespace tq
