#pragma once

#include "core/money.h"
#include "model/daily_transaction_model.h"
#include "model/product_model.h"
#include "model/transaction_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace tq {

// What the reports screen shows of the shop's records. A report keeps an entry a record,
// under its store key: what its cards add up, made from that record alone, so that a change of
// some records reworks their entries only and the cards move by those that come, change or
// go. A row's cells are made from its record only when it shows: opening a year of sales copies
// no text of it.

// A stored date as the rows show it: its first ten characters (a shorter text whole).
QString reportDate(const QString& date);
// Whether a record shows as paid: its flag when it has one, else whether nothing is due.
bool isPaidRecord(const std::optional<bool>& isPaid, Money due);

// The cells of a row of a sales, purchase or due report, made from its record as it shows.
struct TransactionRow {
    QString key;    // the record's store key
    int source = 0; // the record's place in the list, where rows are worked out in one pass
    QString date;   // the stored date; a cell shows reportDate() of it
    QString invoice;
    QString name;
    QString paymentType;
    Money amount; // the "Montant" column
    Money due;    // the seventh column
    bool paid = false;
};

TransactionRow saleRow(const SaleTransactionModel& sale);
TransactionRow purchaseRow(const PurchaseTransactionModel& purchase);
TransactionRow dueRow(const DueTransactionModel& due);

// What a sales, purchase or due report keeps of a record.
struct TransactionEntry {
    QString key;
    Money amount; // the "Montant" column, to fit it
    Money unpaid; // the seventh column, into "Non payé"
    Money summed; // into the third card, "Montant total" or "Total payé"
};

TransactionEntry saleEntry(const SaleTransactionModel& sale);
TransactionEntry purchaseEntry(const PurchaseTransactionModel& purchase);
// "Total payé" sums what was collected, `payDueAmount`; "Non payé" what is left after it.
TransactionEntry dueEntry(const DueTransactionModel& due);

// A sum of amounts that come and go in any order: exact however large it grows meanwhile,
// too large only while it is beyond Money's bound.
class AmountSum final {
public:
    void add(Money amount, int sign);
    Money value() const;

private:
    __extension__ typedef __int128 Wide;
    Wide m_hundredths = 0;
};

// The three cards of a sales, purchase or due report.
struct TransactionTotals {
    qsizetype count = 0;
    AmountSum unpaid; // the second card, "Non payé"
    AmountSum total;  // the third card, "Montant total" or "Total payé"

    // Counts `entry` in (sign 1) or out (-1).
    void add(const TransactionEntry& entry, int sign);
};

// The cells of a row of the current stock report, which lists the catalogue in its order.
struct StockRow {
    QString key;
    QString name;
    QString category;
    QString price; // as stored
    QString stock; // as stored
    bool low = false;
    std::optional<Money> value; // none beyond range
};

StockRow stockRow(const ProductModel& product);

// What the current stock report keeps of a product: its key, for its place.
struct StockEntry {
    QString key;
};

StockEntry stockEntry(const ProductModel& product);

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

// The cells of a row of the daily transactions report.
struct JournalRow {
    QString key;
    QString name;
    QString date; // the stored date; a cell shows reportDate() of it
    QString type;
    Money total;
    Money paymentIn;
    Money paymentOut;
    Money balance;
};

JournalRow journalRow(const DailyTransactionModel& entry);

// What the daily transactions report keeps of an entry.
struct JournalEntry {
    QString key;
    Money paymentIn;
    Money paymentOut;
};

JournalEntry journalEntry(const DailyTransactionModel& entry);

// "Solde restant" is not worked out from the journal: it is the shop's stored balance.
struct JournalTotals {
    AmountSum paymentIn;
    AmountSum paymentOut;

    void add(const JournalEntry& entry, int sign);
};

// How long Money::toString() writes `amount`, without writing it.
qsizetype shownLength(Money amount);

} // namespace tq

// Moved as bytes: a list of a year's entries grows by a copy of its memory, not entry by entry.
Q_DECLARE_TYPEINFO(tq::TransactionEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tq::StockEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tq::JournalEntry, Q_RELOCATABLE_TYPE);
