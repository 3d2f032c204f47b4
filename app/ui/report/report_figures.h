#pragma once

#include "core/money.h"
#include "model/daily_transaction_model.h"
#include "model/product_model.h"
#include "model/transaction_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace tq {

// What the reports screen shows of the shop's records, worked out in one pass over what a
// provider holds; the widgets only lay it out.

// A stored date as the rows show it: its first ten characters (a shorter text whole).
QString reportDate(const QString& date);
// Whether a record shows as paid: its flag when it has one, else whether nothing is due.
bool isPaidRecord(const std::optional<bool>& isPaid, Money due);

// One row of a sales, purchase or due report.
struct TransactionRow {
    int source = 0; // the record's place in the provider's list
    QString date;   // already cut to ten characters
    QString invoice;
    QString name;
    QString paymentType;
    Money amount; // the "Montant" column
    Money due;    // the seventh column
    bool paid = false;
};

// The three cards and the rows of a sales, purchase or due report.
struct TransactionReport {
    qsizetype count = 0;
    Money unpaid;               // the second card, "Non payé"
    Money total;                // the third card, "Montant total" or "Total payé"
    QList<TransactionRow> rows; // newest first
};

TransactionReport salesReport(const QList<SaleTransactionModel>& sales);
TransactionReport purchaseReport(const QList<PurchaseTransactionModel>& purchases);
// "Total payé" sums what was collected, `payDueAmount`; "Non payé" what is left after it.
TransactionReport dueReport(const QList<DueTransactionModel>& dues);

// One row of the current stock report, in the catalogue's order.
struct StockRow {
    QString name;
    QString category;
    QString price; // as stored
    QString stock; // as stored
    bool low = false;
    std::optional<Money> value; // none beyond range
};

QList<StockRow> currentStockRows(const QList<ProductModel>& products);
// A stock value in whole francs, rounded half away from zero ("38"); a dash beyond range.
QString stockValueCell(const std::optional<Money>& value);

// What "Imprimer" on a journal entry opens.
enum class JournalPrint {
    None, // a type of none of the six, or its record is missing
    SaleInvoice,
    PurchaseInvoice,
    DueInvoice,
    ExpenseDetails,
    IncomeDetails,
};
JournalPrint journalPrintOf(const DailyTransactionModel& entry);

// One row of the daily transactions report.
struct JournalRow {
    int source = 0;
    QString name;
    QString date; // already cut to ten characters
    QString type;
    Money total;
    Money paymentIn;
    Money paymentOut;
    Money balance;
};

// "Solde restant" is not worked out from the journal: it is the shop's stored balance.
struct JournalReport {
    Money paymentIn;
    Money paymentOut;
    QList<JournalRow> rows; // newest first
};

JournalReport dailyReport(const QList<DailyTransactionModel>& entries);

} // namespace tq
