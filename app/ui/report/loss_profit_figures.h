#pragma once

#include "core/money.h"
#include "model/add_to_cart_model.h"
#include "model/transaction_model.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tq {

// What the loss and profit screen shows of the stored sales, worked out in one pass.

struct LossProfitRow {
    int source = 0; // the sale's place in the provider's list
    QString date;   // already cut to ten characters
    QString invoice;
    QString name;
    Money amount; // "Montant de vente"
    Money paid;   // "Payer le montant": the amount less the due
    Money due;
    Money lossProfit; // as stored with the sale; negative is a loss
};

struct LossProfitReport {
    qsizetype count = 0;
    Money unpaid;              // "Non payé"
    Money total;               // "Montant total"
    Money profit;              // "Bénéfice total": the stored results that are not negative
    Money loss;                // "Perte totale": the negative ones, made positive
    QList<LossProfitRow> rows; // newest first
};

LossProfitReport lossProfitReport(const QList<SaleTransactionModel>& sales);

// A stored amount as the dialog shows it: a number in its shortest form, a text as stored.
QString storedAmountText(const QJsonValue& value);

// One line of a sale in the details dialog.
struct LineProfit {
    QString name;
    QString quantity;
    QString purchasePrice; // as stored
    QString salePrice;     // as stored
    // (unit price − purchase price) × quantity; none when either price does not read.
    std::optional<Money> profit;
};

struct SaleProfit {
    QList<LineProfit> lines;
    QString totalQuantity; // as stored; empty when absent
    Money profit;          // the sum of the line profits that are not negative
    Money loss;            // the sum of the negative ones, made positive
};

LineProfit lineProfit(const AddToCartModel& line);
SaleProfit saleProfit(const SaleTransactionModel& sale);

} // namespace tq
