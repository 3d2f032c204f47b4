#include "ui/report/loss_profit_figures.h"

#include "ui/report/report_figures.h"

namespace tq {

LossProfitReport lossProfitReport(const QList<SaleTransactionModel>& sales)
{
    LossProfitReport report;
    const qsizetype n = sales.size();
    report.count = n;
    report.rows.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const SaleTransactionModel& sale = sales.at(i);
        LossProfitRow& row = report.rows[n - 1 - i];
        row.source = int(i);
        row.date = reportDate(sale.purchaseDate);
        row.invoice = sale.invoiceNumber;
        row.name = sale.customerName;
        row.amount = sale.totalAmount;
        row.due = sale.dueAmount;
        row.paid = sale.totalAmount - sale.dueAmount;
        row.lossProfit = sale.lossProfit;
        report.unpaid += sale.dueAmount;
        report.total += sale.totalAmount;
        if (sale.lossProfit < Money())
            report.loss -= sale.lossProfit;
        else
            report.profit += sale.lossProfit;
    }
    return report;
}

QString storedAmountText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        if (const std::optional<Money> amount = Money::fromJson(value))
            return amount->toString();
        return QString::number(value.toDouble());
    }
    return {};
}

LineProfit lineProfit(const AddToCartModel& line)
{
    LineProfit shown;
    shown.name = line.product_name.value_or(QString());
    shown.quantity = QString::number(line.quantity);
    shown.purchasePrice = storedAmountText(line.productPurchasePrice);
    shown.salePrice = storedAmountText(line.sub_total);
    const std::optional<Money> sale = Money::fromJson(line.sub_total);
    const std::optional<Money> purchase = Money::fromJson(line.productPurchasePrice);
    if (sale && purchase)
        shown.profit = (*sale - *purchase).times(line.quantity);
    return shown;
}

SaleProfit saleProfit(const SaleTransactionModel& sale)
{
    SaleProfit shown;
    if (sale.totalQuantity)
        shown.totalQuantity = QString::number(*sale.totalQuantity);
    if (!sale.productList)
        return shown;
    for (const AddToCartModel& line : *sale.productList) {
        LineProfit one = lineProfit(line);
        if (one.profit) {
            if (*one.profit < Money())
                shown.loss -= *one.profit;
            else
                shown.profit += *one.profit;
        }
        shown.lines.append(std::move(one));
    }
    return shown;
}

} // namespace tq
