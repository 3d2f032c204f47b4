/*
 * Turns stored sale, purchase, due, product and journal records into rows, which hold what a table
 * shows, and into small entries, a store key with the amounts, if any, to be added up. Entries go
 * into the totals with a sign, so a changed record is followed by taking out its old entry and
 * adding the new one. The sums stay unclamped until value() is read, where Money's range is
 * applied.
 */
#include "ui/report/report_figures.h"

#include "ui/report/stock_value.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr qsizetype kDateLength = 10;

// Serves three record types because they share these field names; the two amounts are passed in
// since their fields differ. `source` stays 0 for the caller to set.
template <typename T> TransactionRow transactionRow(const T& record, Money amount, Money due)
{
    TransactionRow row;
    row.key = record.storeKey;
    row.date = record.purchaseDate;
    row.invoice = record.invoiceNumber;
    row.name = record.customerName;
    row.paymentType = record.paymentType;
    row.amount = amount;
    row.due = due;
    row.paid = isPaidRecord(record.isPaid, due);
    return row;
}

} // namespace

QString reportDate(const QString& date)
{
    return date.left(kDateLength);
}

bool isPaidRecord(const std::optional<bool>& isPaid, Money due)
{
    // A stored flag wins even against the amount: false with nothing due is still unpaid. Without
    // a flag, a due of 0 or below is paid.
    return isPaid.value_or(due <= Money());
}

TransactionRow saleRow(const SaleTransactionModel& sale)
{
    return transactionRow(sale, sale.totalAmount, sale.dueAmount);
}

TransactionRow purchaseRow(const PurchaseTransactionModel& purchase)
{
    return transactionRow(purchase, purchase.totalAmount, purchase.dueAmount);
}

TransactionRow dueRow(const DueTransactionModel& due)
{
    // What is left after the payment goes in as due, so a record without a flag reads as paid once
    // that reaches zero.
    return transactionRow(due, due.totalDue, due.dueAmountAfterPay);
}

TransactionEntry saleEntry(const SaleTransactionModel& sale)
{
    // Filled by position: key, amount, unpaid, summed. The last three are all Money, so reordering
    // the struct's fields would swap them without a compile error.
    return {sale.storeKey, sale.totalAmount, sale.dueAmount, sale.totalAmount};
}

TransactionEntry purchaseEntry(const PurchaseTransactionModel& purchase)
{
    return {purchase.storeKey, purchase.totalAmount, purchase.dueAmount, purchase.totalAmount};
}

TransactionEntry dueEntry(const DueTransactionModel& due)
{
    return {due.storeKey, due.totalDue, due.dueAmountAfterPay, due.payDueAmount};
}

void AmountSum::add(Money amount, int sign)
{
    // The sign is widened first, so the product and the sum are worked out in 128 bits.
    m_hundredths += Wide(sign) * amount.hundredths();
}

Money AmountSum::value() const
{
    // Tested before narrowing to 64 bits, which could otherwise wrap. A sum exactly at either
    // bound is still valid.
    const bool beyond =
        m_hundredths > Money::kMaxHundredths || m_hundredths < -Money::kMaxHundredths;
    return beyond ? Money::tooLarge() : Money::fromHundredths(qint64(m_hundredths));
}

void TransactionTotals::add(const TransactionEntry& entry, int sign)
{
    // Taking an entry out must use the same amounts it was counted in with, or the sums drift.
    count += sign;
    unpaid.add(entry.unpaid, sign);
    total.add(entry.summed, sign);
}

StockRow stockRow(const ProductModel& product)
{
    StockRow row;
    row.key = product.storeKey;
    row.name = product.productName;
    row.category = product.productCategory;
    row.price = product.productSalePrice;
    row.stock = product.productStock;
    row.low = isLowStock(product, kReportLowStock);
    row.value = stockValue(product);
    return row;
}

StockEntry stockEntry(const ProductModel& product)
{
    return {product.storeKey};
}

QString stockValueCell(const std::optional<Money>& value)
{
    // For example, 37.50 gives 38 and -37.50 gives -38.
    return value ? QString::number(value->toWhole(Rounding::HalfAwayFromZero)) : u"—"_s;
}

JournalPrint journalPrintOf(const DailyTransactionModel& entry)
{
    // The type is matched exactly, and its record must be present too; two types share the due
    // invoice.
    const QString& type = entry.type;
    if (type == u"Vente"_s)
        return entry.saleTransactionModel ? JournalPrint::SaleInvoice : JournalPrint::None;
    if (type == u"Achat"_s)
        return entry.purchaseTransactionModel ? JournalPrint::PurchaseInvoice : JournalPrint::None;
    if (type == u"Encaissement"_s || type == u"Paiement dû"_s)
        return entry.dueTransactionModel ? JournalPrint::DueInvoice : JournalPrint::None;
    if (type == u"Dépense"_s)
        return entry.expenseModel ? JournalPrint::ExpenseDetails : JournalPrint::None;
    if (type == u"Revenu"_s)
        return entry.incomeModel ? JournalPrint::IncomeDetails : JournalPrint::None;
    return JournalPrint::None;
}

JournalRow journalRow(const DailyTransactionModel& entry)
{
    JournalRow row;
    row.key = entry.storeKey;
    row.name = entry.name;
    row.date = entry.date;
    row.type = entry.type;
    row.total = entry.total;
    row.paymentIn = entry.paymentIn;
    row.paymentOut = entry.paymentOut;
    row.balance = entry.remainingBalance;
    return row;
}

JournalEntry journalEntry(const DailyTransactionModel& entry)
{
    return {entry.storeKey, entry.paymentIn, entry.paymentOut};
}

void JournalTotals::add(const JournalEntry& entry, int sign)
{
    paymentIn.add(entry.paymentIn, sign);
    paymentOut.add(entry.paymentOut, sign);
}

qsizetype shownLength(Money amount)
{
    // As toString(): the sign, the whole digits, the point and one or two decimals.
    // Counted against the powers of ten rather than by dividing: a column is fitted to the
    // longest of a year of amounts.
    static constexpr auto kTens = [] {
        std::array<quint64, 19> tens{};
        quint64 ten = 10;
        for (quint64& each : tens) {
            each = ten;
            // The step after 10^19 wraps, which is defined for unsigned numbers, and its result is
            // not used.
            ten *= 10;
        }
        return tens;
    }();
    const qint64 hundredths = amount.hundredths();
    // Negated as unsigned, so even the lowest 64-bit value has a magnitude.
    const quint64 whole = (hundredths < 0 ? 0 - quint64(hundredths) : quint64(hundredths)) / 100;
    // Counts the powers of ten not above `whole`: 999 passes 10 and 100, giving 3 digits; 1000
    // gives 4; 0 gives 1.
    const qsizetype digits =
        1 + (std::upper_bound(kTens.cbegin(), kTens.cend(), whole) - kTens.cbegin());
    // 123450 hundredths is "1234.5", 6 characters; 123456 is "1234.56", 7.
    const bool two = hundredths % 100 != 0 && hundredths % 10 != 0;
    return (hundredths < 0 ? 1 : 0) + digits + (two ? 3 : 2);
}

} // namespace tq
