/*
 * Turns stored sales, purchases, dues, products and buyers into the totals and short rows of the
 * dashboard's cards. The functions share no state and leave their input as it is. The two rankings
 * work in two stages: getTopSellingReport() and getTopCustomer() first sum the sales into a hash,
 * then hand topSellingRows() or topCustomerRows() a lookup into it. Those walk the catalogue or
 * the buyers, so a code or phone number found only in the sales gives no row. Sorting and cutting
 * to the limit come last, in keepTop().
 */
#include "ui/report/dashboard_figures.h"

#include "core/json_text.h"
#include "ui/report/stock_value.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The newest `kDashboardRows` of a list kept oldest first, made into rows by `row`.
template <typename T, typename Row> QList<HomeReport> newestRows(const QList<T>& records, Row row)
{
    QList<HomeReport> rows;
    // Walks back from the last record: of seven records, indexes 6 down to 2 are taken. An empty
    // list starts at -1 and gives no rows.
    for (qsizetype i = records.size() - 1; i >= 0 && rows.size() < kDashboardRows; --i)
        rows.append(row(records.at(i)));
    return rows;
}

// The digits of `text` from `from` on, `count` of them, as a number; -1 when one is not a digit.
int digitsAt(const QString& text, qsizetype from, qsizetype count)
{
    int value = 0;
    // The caller makes sure that from + count lies within the text. "2024" builds up as 2, 20,
    // 202, 2024.
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The first `kDashboardRows` of `candidates` by `score` (largest first), ties in their order.
template <typename T, typename Score> void keepTop(QList<T>& candidates, Score score)
{
    // The strict comparison treats equal scores as ties, which the stable sort leaves as they
    // came: 3, 7, 3 becomes 7, first 3, second 3.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&score](const T& a, const T& b) { return score(a) > score(b); });
    // Without this test a shorter list would be filled up with empty rows.
    if (candidates.size() > kDashboardRows)
        candidates.resize(kDashboardRows);
}

} // namespace

QString lineCodeOf(const QJsonValue& productId)
{
    if (productId.isString())
        return productId.toString();
    // A line without an id gets an empty code, which topSellingRows() skips, so its quantity
    // reaches no row.
    if (productId.isUndefined() || productId.isNull())
        return {};
    return QString::fromUtf8(jsonText(productId));
}

// Read by hand: a format parse costs more than every other figure of the dashboard together.
int storedMonthOf(const QString& storedDate)
{
    // The size is tested first because the reads below go up to index 9; whatever follows the day
    // is ignored.
    if (storedDate.size() < 10 || storedDate.at(4) != u'-' || storedDate.at(7) != u'-')
        return 0;
    const int year = digitsAt(storedDate, 0, 4);
    const int month = digitsAt(storedDate, 5, 2);
    const int day = digitsAt(storedDate, 8, 2);
    // "2024-03-15T08:00" gives 202403, while "2024-02-30" gives 0.
    return QDate::isValid(year, month, day) ? year * 100 + month : 0;
}

Money calculateTotalSale(const QList<SaleTransactionModel>& sales)
{
    Money total;
    for (const SaleTransactionModel& sale : sales)
        total += sale.totalAmount;
    return total;
}

Money calculateTotal(const QList<PurchaseTransactionModel>& purchases)
{
    Money total;
    for (const PurchaseTransactionModel& purchase : purchases)
        total += purchase.totalAmount;
    return total;
}

QList<HomeReport> getLastCustomerName(const QList<SaleTransactionModel>& sales)
{
    return newestRows(sales, [](const SaleTransactionModel& sale) {
        return HomeReport{sale.customerName, sale.totalAmount.toString()};
    });
}

QList<HomeReport> getLastDueName(const QList<DueTransactionModel>& dues)
{
    return newestRows(dues, [](const DueTransactionModel& due) {
        return HomeReport{due.customerName, due.payDueAmount.toString()};
    });
}

QList<HomeReport> getLastPurchaserName(const QList<PurchaseTransactionModel>& purchases)
{
    return newestRows(purchases, [](const PurchaseTransactionModel& purchase) {
        return HomeReport{purchase.customerName, purchase.totalAmount.toString()};
    });
}

QList<TopSellReport> getTopSellingReport(const QList<SaleTransactionModel>& sales,
                                         const QList<ProductModel>& products)
{
    QHash<QString, qint64> sold;
    for (const SaleTransactionModel& sale : sales) {
        if (!sale.productList)
            continue;
        for (const AddToCartModel& line : *sale.productList) {
            // A zero or negative quantity is left out, so it cannot lower what other lines sold.
            if (line.quantity > 0)
                sold[lineCodeOf(line.product_id)] += line.quantity;
        }
    }
    // value() gives 0 for a code without sales, which drops the product.
    return topSellingRows(products, [&sold](const QString& code) { return sold.value(code); });
}

QList<TopSellReport> topSellingRows(const QList<ProductModel>& products,
                                    const std::function<qint64(const QString& code)>& sold)
{
    QList<TopSellReport> rows;
    QSet<QString> seen; // a code stored twice counts once
    for (const ProductModel& product : products) {
        if (product.productCode.isEmpty() || seen.contains(product.productCode))
            continue;
        const qint64 quantity = sold(product.productCode);
        if (quantity <= 0)
            continue;
        // The first sold product under a code supplies the name, price and picture; later ones
        // with that code are skipped.
        seen.insert(product.productCode);
        rows.append({product.productName, product.productSalePrice, product.productCode,
                     product.productPicture, quantity});
    }
    keepTop(rows, [](const TopSellReport& row) { return row.quantitySold; });
    return rows;
}

QList<TopCustomer> getTopCustomer(const QList<SaleTransactionModel>& sales,
                                  const QList<CustomerModel>& buyers, QDate today)
{
    const int month = monthOf(today);
    QHash<QString, Money> totals;
    for (const SaleTransactionModel& sale : sales) {
        // A sale whose date gives 0 does not match the month of a valid `today`.
        if (storedMonthOf(sale.purchaseDate) == month)
            totals[sale.customerPhone] += sale.totalAmount;
    }
    return topCustomerRows(buyers, [&totals](const QString& phone) -> std::optional<Money> {
        const auto found = totals.constFind(phone);
        // None and a zero total differ: a buyer whose sales add up to zero still gets a row.
        if (found == totals.cend())
            return std::nullopt;
        return found.value();
    });
}

QList<TopCustomer>
topCustomerRows(const QList<CustomerModel>& buyers,
                const std::function<std::optional<Money>(const QString& phone)>& bought)
{
    struct Candidate {
        // Points into `buyers`, which stays unchanged during the call, so texts are copied only
        // for the rows kept.
        const CustomerModel* buyer;
        Money total;
    };
    QList<Candidate> candidates;
    QSet<QString> seen; // one row per phone number, as the sales know no other key
    for (const CustomerModel& buyer : buyers) {
        if (seen.contains(buyer.phoneNumber))
            continue;
        const std::optional<Money> total = bought(buyer.phoneNumber);
        if (!total)
            continue;
        seen.insert(buyer.phoneNumber);
        candidates.append({&buyer, *total});
    }
    // Ranks by the amount itself and makes the text afterwards, as text would put "900" before
    // "1000".
    keepTop(candidates, [](const Candidate& candidate) { return candidate.total; });
    QList<TopCustomer> rows;
    for (const Candidate& candidate : candidates)
        rows.append({candidate.buyer->customerName, candidate.total.toString(),
                     candidate.buyer->phoneNumber, candidate.buyer->profilePicture});
    return rows;
}

QList<LowStockRow> lowStockRows(const QList<ProductModel>& products, qint64 bound)
{
    QList<LowStockRow> rows;
    for (const ProductModel& product : products) {
        if (isLowStock(product, bound))
            rows.append({product.productName, product.productStock});
    }
    return rows;
}

} // namespace tq
