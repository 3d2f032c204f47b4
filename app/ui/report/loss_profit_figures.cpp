/*
 * Turns stored sales into loss and profit figures: a short row for a sale, running sums that can
 * give a row back, and the longest text of an amount column. A row carries the result stored with
 * the sale, while saleProfit() works results out anew, passing each product line through
 * lineProfit() and summing them by sign.
 */
#include "ui/report/loss_profit_figures.h"

using namespace Qt::StringLiterals;

namespace tq {

LossProfitRow lossProfitRow(const SaleTransactionModel& sale)
{
    return {sale.storeKey, sale.totalAmount, sale.dueAmount, sale.lossProfit};
}

void LossProfitTotals::tally(const LossProfitRow& row, int sign)
{
    const auto by = [sign](Money amount) {
        return sign < 0 ? -amount : amount;
    };
    count += sign;
    unpaid += by(row.due);
    total += by(row.amount);
    // The side is chosen by the row's own sign, not by the signed amount, so taking a row away
    // undoes the very sum it was added to. A result of -5 adds 5 to `loss`, and its removal takes
    // 5 off again.
    if (row.lossProfit < Money())
        loss -= by(row.lossProfit);
    else
        profit += by(row.lossProfit);
}

namespace {

// How Money::toString() writes `hundredths`: a minus sign, whole digits, one decimal or two.
struct Written {
    bool negative = false;
    int whole = 1;
    int decimals = 1;
    int length() const { return int(negative) + whole + 1 + decimals; }
};

// -1234.5 comes in as -123450: a minus sign, 4 whole digits and 1 decimal, so 7 characters with
// the point.
Written writtenAs(qint64 hundredths)
{
    Written shape;
    shape.negative = hundredths < 0;
    // Negated as unsigned, since the smallest qint64 has no positive counterpart.
    const quint64 magnitude =
        shape.negative ? 0 - static_cast<quint64>(hundredths) : static_cast<quint64>(hundredths);
    for (quint64 units = magnitude / 100; units >= 10; units /= 10)
        ++shape.whole;
    shape.decimals = magnitude % 100 != 0 && magnitude % 10 != 0 ? 2 : 1;
    return shape;
}

} // namespace

QString LongestAmount::text() const
{
    // Of one sign and count of decimals, the largest magnitude is written the longest.
    std::optional<Written> longest;
    for (const qint64 amount : {m_most, m_mostOfTwo, m_least, m_leastOfTwo}) {
        if (amount == kNoMost || amount == kNoLeast)
            continue;
        const Written shape = writtenAs(amount);
        if (!longest || shape.length() > longest->length() ||
            (shape.length() == longest->length() && longest->negative && !shape.negative))
            longest = shape;
    }
    if (!longest)
        return {};
    return (longest->negative ? u"-"_s : QString()) + QString(longest->whole, u'0') + u'.' +
           QString(longest->decimals, u'0');
}

QString storedAmountText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        if (const std::optional<Money> amount = Money::fromJson(value))
            return amount->toString();
        // A number Money does not take is still shown, to six significant digits.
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
    // Sold at 15 and bought at 10, 3 pieces give 15.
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
        // A line without a profit is listed all the same but counts in neither sum.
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
