#include "ui/report/report_figures.h"

#include "ui/report/stock_value.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr qsizetype kDateLength = 10;

template <typename T, typename Fill>
TransactionReport transactionReport(const QList<T>& records, Fill fill)
{
    TransactionReport report;
    report.count = records.size();
    report.rows.resize(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const T& record = records.at(i);
        TransactionRow& row = report.rows[records.size() - 1 - i];
        row.source = int(i);
        row.date = reportDate(record.purchaseDate);
        row.invoice = record.invoiceNumber;
        row.name = record.customerName;
        row.paymentType = record.paymentType;
        fill(record, row, report);
        row.paid = isPaidRecord(record.isPaid, row.due);
    }
    return report;
}

} // namespace

QString reportDate(const QString& date)
{
    return date.left(kDateLength);
}

bool isPaidRecord(const std::optional<bool>& isPaid, Money due)
{
    return isPaid.value_or(due <= Money());
}

TransactionReport salesReport(const QList<SaleTransactionModel>& sales)
{
    return transactionReport(sales, [](const SaleTransactionModel& sale, TransactionRow& row,
                                       TransactionReport& report) {
        row.amount = sale.totalAmount;
        row.due = sale.dueAmount;
        report.unpaid += sale.dueAmount;
        report.total += sale.totalAmount;
    });
}

TransactionReport purchaseReport(const QList<PurchaseTransactionModel>& purchases)
{
    return transactionReport(purchases, [](const PurchaseTransactionModel& purchase,
                                           TransactionRow& row, TransactionReport& report) {
        row.amount = purchase.totalAmount;
        row.due = purchase.dueAmount;
        report.unpaid += purchase.dueAmount;
        report.total += purchase.totalAmount;
    });
}

TransactionReport dueReport(const QList<DueTransactionModel>& dues)
{
    return transactionReport(
        dues, [](const DueTransactionModel& due, TransactionRow& row, TransactionReport& report) {
            row.amount = due.totalDue;
            row.due = due.dueAmountAfterPay;
            report.unpaid += due.dueAmountAfterPay;
            report.total += due.payDueAmount;
        });
}

QList<StockRow> currentStockRows(const QList<ProductModel>& products)
{
    QList<StockRow> rows;
    rows.reserve(products.size());
    for (const ProductModel& product : products) {
        StockRow row;
        row.name = product.productName;
        row.category = product.productCategory;
        row.price = product.productSalePrice;
        row.stock = product.productStock;
        row.low = isLowStock(product, kReportLowStock);
        row.value = stockValue(product);
        rows.append(std::move(row));
    }
    return rows;
}

QString stockValueCell(const std::optional<Money>& value)
{
    return value ? QString::number(value->toWhole(Rounding::HalfAwayFromZero)) : u"—"_s;
}

JournalPrint journalPrintOf(const DailyTransactionModel& entry)
{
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

JournalReport dailyReport(const QList<DailyTransactionModel>& entries)
{
    JournalReport report;
    const qsizetype n = entries.size();
    report.rows.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const DailyTransactionModel& entry = entries.at(i);
        JournalRow& row = report.rows[n - 1 - i];
        row.source = int(i);
        row.name = entry.name;
        row.date = reportDate(entry.date);
        row.type = entry.type;
        row.total = entry.total;
        row.paymentIn = entry.paymentIn;
        row.paymentOut = entry.paymentOut;
        row.balance = entry.remainingBalance;
        report.paymentIn += entry.paymentIn;
        report.paymentOut += entry.paymentOut;
    }
    return report;
}

} // namespace tq
