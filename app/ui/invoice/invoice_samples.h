#pragma once

#include "model/transaction_model.h"

#include <QString>

class QWidget;

namespace tq {

struct AppContext;

// Fixed records for a look at the invoice screens.
SaleTransactionModel sampleSale();
PurchaseTransactionModel samplePurchase();
DueTransactionModel sampleDue();

// The invoice screen `name` ("saleInvoice", "purchaseInvoice", "dueInvoice",
// "dueInvoiceTablet", "dueInvoiceNarrow", "salePdf") over a sample record and the signed-in
// shop's profile, the window sized for it; null for any other name.
QWidget* invoiceSample(AppContext& app, const QString& name);

} // namespace tq
