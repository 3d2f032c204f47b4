/*
 * Checks the figures behind a dashboard and its reports: totals, the newest transactions, best
 * sellers, best customers, stock value and low stock. The helpers at the top build small models,
 * and the test slots feed them to the functions under test and compare the rows or text that come
 * back. Most tests are data driven: a slot ending in _data fills a table, and Qt Test runs the
 * slot of the same name once for each row of it. Expected values are mostly the formatted text, so
 * a change in rounding or number format fails here as well as a wrong sum.
 */
#include "ui/report/dashboard_figures.h"
#include "ui/report/stock_value.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

// Makes the type known to Qt's meta-type system, so that a QList of it can be a test data column
// and be read back with QFETCH. The macro has to stand at global scope, outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(tq::SaleTransactionModel)

namespace {

Money amount(qint64 whole)
{
    return Money::fromWhole(whole);
}

// The total is given on its own and is not worked out from the lines, so a test can set either
// without the other. The default date suits tests where the date plays no part; the customer tests
// pass their own.
SaleTransactionModel sale(const QString& name, qint64 total, const QString& phone = {},
                          const QString& date = u"2026-12-03 10:00:00.000"_s,
                          QList<QPair<QString, qint64>> lines = {})
{
    SaleTransactionModel s;
    s.customerName = name;
    s.customerPhone = phone;
    s.purchaseDate = date;
    s.totalAmount = amount(total);
    QList<AddToCartModel> cart;
    for (const auto& [code, quantity] : lines) {
        AddToCartModel line;
        line.product_id = code;
        line.quantity = quantity;
        cart.append(line);
    }
    s.productList = cart;
    return s;
}

// Stock and price are passed as text, which lets a test hand over values that are no number, such
// as "abc" or "null". The name is built from the code so that topProducts can check that both come
// from the same product.
ProductModel product(const QString& code, const QString& stock = u"10"_s,
                     const QString& price = u"100"_s)
{
    ProductModel p;
    p.productName = u"Produit "_s + code;
    p.productCode = code;
    p.productStock = stock;
    p.productSalePrice = price;
    return p;
}

CustomerModel buyer(const QString& name, const QString& phone)
{
    CustomerModel c;
    c.customerName = name;
    c.phoneNumber = phone;
    c.type = u"Détaillant"_s;
    return c;
}

// Flattens each row to "name amount", so that one comparison of string lists covers order, length
// and content, and a failure prints readable text.
QStringList names(const QList<HomeReport>& rows)
{
    QStringList out;
    for (const HomeReport& row : rows)
        out.append(row.name + u' ' + row.amount);
    return out;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. The string before each _data suffix must match its test slot exactly, or the test runs
// without its table.
class DashboardFiguresTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void totals_data();
    void totals();
    void newestFive_data();
    void newestFive();
    void topProducts_data();
    void topProducts();
    void topCustomers_data();
    void topCustomers();
    void stockValueOfAProduct_data();
    void stockValueOfAProduct();
    void stockValueBeyondRange();
    void lowStock_data();
    void lowStock();
};

void DashboardFiguresTest::totals_data()
{
    QTest::addColumn<QList<qint64>>("hundredths");
    QTest::addColumn<QString>("total");

    QTest::newRow("nothing stored shows zero with its point") << QList<qint64>{} << u"0.0"_s;
    // 15000 + 2550 = 17550 hundredths, which is 175.5: the text drops the last zero but keeps at
    // least one decimal.
    QTest::newRow("whole amounts") << QList<qint64>{15000, 2550} << u"175.5"_s;
    // 0.1 + 0.2 in binary floating point is not exactly 0.3; 10 + 20 hundredths is.
    QTest::newRow("tenths add up exactly") << QList<qint64>{10, 20} << u"0.3"_s;
}

void DashboardFiguresTest::totals()
{
    QFETCH(QList<qint64>, hundredths);
    QFETCH(QString, total);
    QList<SaleTransactionModel> sales;
    QList<PurchaseTransactionModel> purchases;
    // The same amounts go into sales and purchases, so both total functions must give the same
    // text.
    for (qint64 h : hundredths) {
        SaleTransactionModel s;
        s.totalAmount = Money::fromHundredths(h);
        sales.append(s);
        PurchaseTransactionModel p;
        p.totalAmount = Money::fromHundredths(h);
        purchases.append(p);
    }
    QCOMPARE(calculateTotalSale(sales).toString(), total);
    QCOMPARE(calculateTotal(purchases).toString(), total);
}

void DashboardFiguresTest::newestFive_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("none") << 0 << QStringList{};
    QTest::newRow("fewer than five, newest first")
        << 3 << QStringList{u"c3 3.0"_s, u"c2 2.0"_s, u"c1 1.0"_s};
    QTest::newRow("seven: the seventh to the third")
        << 7 << QStringList{u"c7 7.0"_s, u"c6 6.0"_s, u"c5 5.0"_s, u"c4 4.0"_s, u"c3 3.0"_s};
}

void DashboardFiguresTest::newestFive()
{
    QFETCH(int, stored);
    QFETCH(QStringList, shown);
    QList<SaleTransactionModel> sales;
    QList<PurchaseTransactionModel> purchases;
    QList<DueTransactionModel> dues;
    // Name and amount share the number i, which makes a row like "c7 7.0" show which entry it came
    // from. The sales carry the same date, so newest means last in the list.
    for (int i = 1; i <= stored; ++i) {
        const QString name = u"c"_s + QString::number(i);
        sales.append(sale(name, i));
        PurchaseTransactionModel p;
        p.customerName = name;
        p.totalAmount = amount(i);
        purchases.append(p);
        DueTransactionModel d;
        d.customerName = name;
        d.payDueAmount = amount(i);
        d.totalDue = amount(1000); // the paid amount is shown, not the due before it
        dues.append(d);
    }
    QCOMPARE(names(getLastCustomerName(sales)), shown);
    QCOMPARE(names(getLastPurchaserName(purchases)), shown);
    QCOMPARE(names(getLastDueName(dues)), shown);
}

void DashboardFiguresTest::topProducts_data()
{
    QTest::addColumn<QList<SaleTransactionModel>>("sales");
    QTest::addColumn<QStringList>("codes"); // each with the quantity sold

    using Lines = QList<QPair<QString, qint64>>;
    const QString day = u"2026-12-01 09:00:00.000"_s;
    QTest::newRow("no sales: no row") << QList<SaleTransactionModel>{} << QStringList{};
    // A is sold in two sales, 2 + 4 = 6, and so passes B with 3. Products without a sale get no
    // row.
    QTest::newRow("quantities summed over every sale, largest first")
        << QList<SaleTransactionModel>{sale(u"a"_s, 1, {}, day, Lines{{u"A"_s, 2}, {u"B"_s, 3}}),
                                       sale(u"b"_s, 1, {}, day, Lines{{u"A"_s, 4}})}
        << QStringList{u"A 6"_s, u"B 3"_s};
    // The cart names C before B, so the expected B, C can only come from the catalogue's order.
    QTest::newRow("ties keep the catalogue's order")
        << QList<SaleTransactionModel>{sale(u"a"_s, 1, {}, day, Lines{{u"C"_s, 2}, {u"B"_s, 2}})}
        << QStringList{u"B 2"_s, u"C 2"_s};
    // With 99 sold, "gone" would lead if it were not left out, and A with 1 drops off as the
    // sixth. The 2019 date shows that old sales count too.
    QTest::newRow("at most five; a code outside the catalogue is left out")
        << QList<SaleTransactionModel>{sale(u"a"_s, 1, {}, u"2019-01-01"_s,
                                            Lines{{u"A"_s, 1},
                                                  {u"B"_s, 2},
                                                  {u"C"_s, 3},
                                                  {u"D"_s, 4},
                                                  {u"E"_s, 5},
                                                  {u"F"_s, 6},
                                                  {u"gone"_s, 99}})}
        << QStringList{u"F 6"_s, u"E 5"_s, u"D 4"_s, u"C 3"_s, u"B 2"_s};
}

void DashboardFiguresTest::topProducts()
{
    QFETCH(QList<SaleTransactionModel>, sales);
    QFETCH(QStringList, codes);
    const QList<ProductModel> catalogue{product(u"A"_s), product(u"B"_s), product(u"C"_s),
                                        product(u"D"_s), product(u"E"_s), product(u"F"_s)};
    QStringList shown;
    for (const TopSellReport& row : getTopSellingReport(sales, catalogue)) {
        QCOMPARE(row.name, u"Produit "_s + row.code);
        QCOMPARE(row.price, u"100"_s);
        shown.append(row.code + u' ' + QString::number(row.quantitySold));
    }
    QCOMPARE(shown, codes);
}

void DashboardFiguresTest::topCustomers_data()
{
    QTest::addColumn<QList<SaleTransactionModel>>("sales");
    QTest::addColumn<QStringList>("shown");

    const QString now = u"2026-12-10 12:00:00.000"_s;
    // One second before December starts, so the sale falls outside the month being reported.
    QTest::newRow("none this month")
        << QList<SaleTransactionModel>{sale(u"x"_s, 500, u"111"_s, u"2026-11-30 23:59:59.000"_s)}
        << QStringList{};
    // Awa gets 100 + 150 = 250, the second sale at the very first moment of the month. The 900 is
    // from December of the year before, so the year must match too. Names come from the buyers'
    // list, not from the sale, which says "x".
    QTest::newRow("totals of the month by phone, largest first")
        << QList<SaleTransactionModel>{sale(u"x"_s, 100, u"111"_s, now),
                                       sale(u"x"_s, 150, u"111"_s, u"2026-12-01 00:00:00.000"_s),
                                       sale(u"y"_s, 200, u"222"_s, now),
                                       sale(u"y"_s, 900, u"222"_s, u"2025-12-05 10:00:00.000"_s)}
        << QStringList{u"Awa 111 250.0"_s, u"Bakary 222 200.0"_s};
    // Bakary's sale comes first, yet Awa leads because she is first among the buyers. No buyer has
    // the phone "00", so the 5000 makes no row.
    QTest::newRow("ties keep the buyers' order; walk-in sales match nobody")
        << QList<SaleTransactionModel>{sale(u"y"_s, 300, u"222"_s, now),
                                       sale(u"x"_s, 300, u"111"_s, now),
                                       sale(u"Indéfini"_s, 5000, u"00"_s, now)}
        << QStringList{u"Awa 111 300.0"_s, u"Bakary 222 300.0"_s};
    // The first four have a day of 32, a letter in the day, no day at all, and slashes for dashes.
    // The last is a date without a time, which counts, even though it lies after the reference
    // day.
    QTest::newRow("a damaged date counts in no month")
        << QList<SaleTransactionModel>{sale(u"x"_s, 100, u"111"_s, u"2026-12-32 10:00:00.000"_s),
                                       sale(u"x"_s, 100, u"111"_s, u"2026-12-1x 10:00:00.000"_s),
                                       sale(u"x"_s, 100, u"111"_s, u"2026-12"_s),
                                       sale(u"x"_s, 100, u"111"_s, u"2026/12/10 10:00:00.000"_s),
                                       sale(u"y"_s, 100, u"222"_s, u"2026-12-31"_s)}
        << QStringList{u"Bakary 222 100.0"_s};
}

void DashboardFiguresTest::topCustomers()
{
    QFETCH(QList<SaleTransactionModel>, sales);
    QFETCH(QStringList, shown);
    const QList<CustomerModel> buyers{buyer(u"Awa"_s, u"111"_s), buyer(u"Bakary"_s, u"222"_s),
                                      buyer(u"Chaka"_s, u"333"_s)};
    QStringList rows;
    // The reference day is passed in, so the result does not depend on the clock. Chaka has no
    // sales and must not appear.
    for (const TopCustomer& row : getTopCustomer(sales, buyers, QDate(2026, 12, 15)))
        rows.append(row.name + u' ' + row.phone + u' ' + row.amount);
    QCOMPARE(rows, shown);
}

void DashboardFiguresTest::stockValueOfAProduct_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("value");

    QTest::newRow("whole price") << u"100"_s << u"3"_s << u"300.0"_s;
    QTest::newRow("price with decimals") << u"12.5"_s << u"4"_s << u"50.0"_s;
    // 12.5 x 3 = 37.5, which becomes 38.0.
    QTest::newRow("a half franc rounds up, as the report shows it")
        << u"12.5"_s << u"3"_s << u"38.0"_s;
    QTest::newRow("less than half a franc rounds down") << u"0.33"_s << u"1"_s << u"0.0"_s;
    QTest::newRow("stock below zero counts none") << u"100"_s << u"-2"_s << u"0.0"_s;
    // The stock is not cut to 3, which would give 300.0; a text that is no whole number counts as
    // zero.
    QTest::newRow("stock with a decimal point") << u"100"_s << u"3.5"_s << u"0.0"_s;
    QTest::newRow("unreadable price") << u"abc"_s << u"3"_s << u"0.0"_s;
    QTest::newRow("null stock") << u"100"_s << u"null"_s << u"0.0"_s;
}

void DashboardFiguresTest::stockValueOfAProduct()
{
    QFETCH(QString, price);
    QFETCH(QString, stock);
    QFETCH(QString, value);
    const std::optional<Money> worth = stockValue(product(u"A"_s, stock, price));
    // An empty optional means the value is out of range, which differs from a value of zero.
    // QVERIFY leaves the test on failure, so the dereference below is reached only with a value.
    QVERIFY(worth);
    QCOMPARE(worth->toString(), value);
}

// The second product is worth about 10^30, far more than a 64-bit integer holds. The whole sum
// then shows as a dash instead of the 200 of the first product alone; with just that product the
// sum is 2 x 100.
void DashboardFiguresTest::stockValueBeyondRange()
{
    const QList<ProductModel> catalogue{
        product(u"A"_s, u"2"_s, u"100"_s),
        product(u"B"_s, u"999999999999999"_s, u"999999999999999"_s)};
    QCOMPARE(stockValueText(stockValue(catalogue)), u"—"_s);
    QCOMPARE(stockValueText(stockValue(catalogue.first(1))), u"XOF 200.0"_s);
}

// The rows sit on both sides of each limit: the dashboard stops listing between 99 and 100, the
// report between 49 and 50. Stock that cannot be read as a whole number counts as low in both, so
// the product still gets noticed.
void DashboardFiguresTest::lowStock_data()
{
    QTest::addColumn<QString>("stock");
    QTest::addColumn<bool>("onDashboard");
    QTest::addColumn<bool>("inReport");

    QTest::newRow("99") << u"99"_s << true << false;
    QTest::newRow("100") << u"100"_s << false << false;
    QTest::newRow("50") << u"50"_s << true << false;
    QTest::newRow("49") << u"49"_s << true << true;
    QTest::newRow("below zero") << u"-1"_s << true << true;
    QTest::newRow("empty") << u""_s << true << true;
    QTest::newRow("null") << u"null"_s << true << true;
    QTest::newRow("decimal point") << u"3.5"_s << true << true;
}

void DashboardFiguresTest::lowStock()
{
    QFETCH(QString, stock);
    QFETCH(bool, onDashboard);
    QFETCH(bool, inReport);
    const ProductModel p = product(u"A"_s, stock);
    const QList<LowStockRow> rows = lowStockRows({p}, kDashboardLowStock);
    QCOMPARE(!rows.isEmpty(), onDashboard);
    // The list is empty when the product is not low, and first() needs an element.
    if (onDashboard)
        QCOMPARE(rows.first().stock, stock); // shown as stored
    QCOMPARE(isLowStock(p, kReportLowStock), inReport);
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DashboardFiguresTest)
#include "dashboard_figures_test.moc"
