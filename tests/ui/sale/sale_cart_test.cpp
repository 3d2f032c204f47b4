/*
 * Tests the sale cart on its own, in memory, with no store and no window. Typed texts go in as a
 * user would enter them, and the tests check the amounts, the quantities and the message that
 * comes back. Most tests take their cases from a table, fill a fresh cart and replay the row's
 * steps in order, since a later entry can build on or undo an earlier one. The last ones follow
 * the cart to payment: what a line stores, when payment is refused and what the sale record
 * copies.
 */
#include "ui/sale/sale_cart.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// The stock and prices are texts, as the product model holds them. The store key is derived from
// the code, so a test can tell the two apart.
ProductModel product(const QString& code, const QString& stock, const QString& price = u"150"_s)
{
    ProductModel p;
    p.productName = u"Produit "_s + code;
    p.productCode = code;
    p.productStock = stock;
    p.productSalePrice = price;
    p.productPurchasePrice = u"100"_s;
    p.storeKey = u"key-"_s + code;
    return p;
}

// Dereferences the parse result without a check, so it may be given nothing but texts that the
// Stored grammar accepts.
Money amount(const QString& text)
{
    return *Money::parse(text, Money::Grammar::Stored);
}

// "150x2": a line of two at 150.
void fill(SaleCart& cart, const QStringList& lines)
{
    int code = 0;
    for (const QString& line : lines) {
        const QStringList parts = line.split(u'x');
        // Each line gets a code of its own, counted from 1. With a repeated code addOne() would
        // raise the existing line instead of adding one. The stock of 1000 keeps addOne() from
        // refusing.
        const ProductModel p = product(QString::number(++code), u"1000"_s, parts[0]);
        // A failed QCOMPARE returns from this helper but not from the test that called it; the
        // failure is still recorded.
        QCOMPARE(cart.addOne(p, amount(parts[0])), QString());
        // addOne() leaves a quantity of 1 on the new last line, and this sets the real one:
        // "150x2" goes from 1 to 2.
        cart.submitQuantity(cart.lineCount() - 1, parts[1]);
    }
}

} // namespace

// Every test builds its own SaleCart, so rows and tests do not influence each other.
class SaleCartTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void totals_data();
    void totals();
    void lineRules_data();
    void lineRules();
    void serialLines_data();
    void serialLines();
    void typedPrices_data();
    void typedPrices();
    void aNewLineHoldsTheProduct();
    void paymentChecksTheCartAsItIsNow_data();
    void paymentChecksTheCartAsItIsNow();
    void theSaleRecordCopiesTheCart();
};

void SaleCartTest::totals_data()
{
    QTest::addColumn<QStringList>("lines");   // "price x quantity"
    QTest::addColumn<QStringList>("entries"); // "vat%=18", "vat$=144", "disc%=", "service=50"
    QTest::addColumn<QString>("subtotal");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("total");  // as the total box shows it
    QTest::addColumn<QString>("error");  // of the last entry
    QTest::addColumn<QString>("paired"); // what the last entry's pair shows; "<cleared>"

    const QString discountError = u"Saisissez une remise valide"_s;
    const QString amountError = u"Entrez un montant valide"_s;
    // The cart most rows share: 2 × 150 + 25.5 = 325.5.
    const QStringList cart = {u"150x2"_s, u"25.5x1"_s};
    QTest::newRow("2 × 150 and 1 × 25.5 make 325.5")
        << cart << QStringList() << u"325.5"_s << u"0.0"_s << u"0.0"_s << u"325.5"_s << QString()
        << QString();
    // 18 % of 325.5 is 58.59, rounded to 58.6; 325.5 + 58.6 = 384.1. The paired field shows the
    // amount worked out from the percentage.
    QTest::newRow("VAT 18 % on 325.5 is 58.6, total 384.1")
        << cart << QStringList{u"vat%=18"_s} << u"325.5"_s << u"58.6"_s << u"0.0"_s << u"384.1"_s
        << QString() << u"58.6"_s;
    // Here the pair works the other way: 33 / 325.5 is 10.138 %, shown as 10.1, and 325.5 - 33 =
    // 292.5.
    QTest::newRow("a discount of 33 XOF on 325.5 shows 10.1 %")
        << cart << QStringList{u"disc$=33"_s} << u"325.5"_s << u"0.0"_s << u"33.0"_s << u"292.5"_s
        << QString() << u"10.1"_s;
    // 800 + 144 - 100 + 50 = 894. The VAT is taken on the subtotal, before discount and service:
    // 144 / 800 is 18 %.
    QTest::newRow("service 50, discount 100, VAT 144 on 800 total 894")
        << QStringList{u"800x1"_s} << QStringList{u"service=50"_s, u"disc$=100"_s, u"vat$=144"_s}
        << u"800.0"_s << u"144.0"_s << u"100.0"_s << u"894.0"_s << QString() << u"18.0"_s;
    // 10 % of 1.5 is exactly 0.15. Binary floating point cannot hold that value and could round it
    // either way; the cart has to give 0.2.
    QTest::newRow("an exact half tenth rounds away from zero: 10 % of 1.5 is 0.2")
        << QStringList{u"1.5x1"_s} << QStringList{u"vat%=10"_s} << u"1.5"_s << u"0.2"_s << u"0.0"_s
        << u"1.7"_s << QString() << u"0.2"_s;
    // The subtotal keeps both decimals, while the total box shows one, with the half rounded up.
    QTest::newRow("a total of 123.45 shows 123.5")
        << QStringList{u"123.45x1"_s} << QStringList() << u"123.45"_s << u"0.0"_s << u"0.0"_s
        << u"123.5"_s << QString() << QString();
    // Added as doubles, three times 0.1 gives slightly more than 0.3. The sum here must be exact.
    QTest::newRow("three times 0.1 is 0.3, without residue")
        << QStringList{u"0.1x3"_s} << QStringList() << u"0.3"_s << u"0.0"_s << u"0.0"_s << u"0.3"_s
        << QString() << QString();
    // A percentage of a subtotal of 0 would divide by zero, so the pair shows 0.0. The amount
    // itself still counts in the total.
    QTest::newRow("an amount over an empty cart shows 0.0 %")
        << QStringList() << QStringList{u"vat$=10"_s} << u"0.0"_s << u"10.0"_s << u"0.0"_s
        << u"10.0"_s << QString() << u"0.0"_s;
    // An emptied field is a valid entry meaning zero: no message, and the pair is set to "0".
    QTest::newRow("emptying the discount % after 10 % resets it")
        << cart << QStringList{u"disc%=10"_s, u"disc%="_s} << u"325.5"_s << u"0.0"_s << u"0.0"_s
        << u"325.5"_s << QString() << u"0"_s;
    // "18," reads as 18 and "10,5" as 10.5: 325.5 + 58.6 - 10.5 = 373.6. The pair belongs to the
    // last entry: 10.5 / 325.5 is 3.2 %.
    QTest::newRow("a typed decimal comma and a trailing mark are read")
        << cart << QStringList{u"vat%=18,"_s, u"disc$=10,5"_s} << u"325.5"_s << u"58.6"_s
        << u"10.5"_s << u"373.6"_s << QString() << u"3.2"_s;
    // A refused discount does not fall back to the 10 % accepted before. It drops to zero and both
    // of its fields are cleared.
    QTest::newRow("a discount of 150 % is refused and reset")
        << cart << QStringList{u"disc%=10"_s, u"disc%=150"_s} << u"325.5"_s << u"0.0"_s << u"0.0"_s
        << u"325.5"_s << discountError << u"<cleared>"_s;
    QTest::newRow("150.5 % is refused too")
        << cart << QStringList{u"disc%=150.5"_s} << u"325.5"_s << u"0.0"_s << u"0.0"_s << u"325.5"_s
        << discountError << u"<cleared>"_s;
    QTest::newRow("a discount above the subtotal is refused")
        << cart << QStringList{u"disc$=99999.5"_s} << u"325.5"_s << u"0.0"_s << u"0.0"_s
        << u"325.5"_s << discountError << u"<cleared>"_s;
    // The limit is inclusive: a discount equal to the subtotal is accepted and brings the total to
    // 0.0.
    QTest::newRow("a discount of the whole subtotal passes")
        << cart << QStringList{u"disc$=325.5"_s} << u"325.5"_s << u"0.0"_s << u"325.5"_s << u"0.0"_s
        << QString() << u"100.0"_s;
    QTest::newRow("a negative discount is refused")
        << cart << QStringList{u"disc%=-10"_s} << u"325.5"_s << u"0.0"_s << u"0.0"_s << u"325.5"_s
        << discountError << u"<cleared>"_s;
    // Unlike a discount, a refused service charge leaves the last accepted one in force: 325.5 +
    // 20 = 345.5.
    QTest::newRow("a negative service charge is refused, the last one stays")
        << cart << QStringList{u"service=20"_s, u"service=-50"_s} << u"325.5"_s << u"0.0"_s
        << u"0.0"_s << u"345.5"_s << amountError << QString();
    // A refused VAT entry also keeps the previous value, here 18 %, and gives no text for its
    // pair.
    QTest::newRow("VAT nan is refused")
        << cart << QStringList{u"vat%=18"_s, u"vat%=nan"_s} << u"325.5"_s << u"58.6"_s << u"0.0"_s
        << u"384.1"_s << amountError << QString();
    QTest::newRow("VAT inf and an exponent are refused")
        << cart << QStringList{u"vat$=inf"_s, u"vat$=1e3"_s} << u"325.5"_s << u"0.0"_s << u"0.0"_s
        << u"325.5"_s << amountError << QString();
    QTest::newRow("three decimals are refused")
        << cart << QStringList{u"vat$=1.005"_s} << u"325.5"_s << u"0.0"_s << u"0.0"_s << u"325.5"_s
        << amountError << QString();
}

void SaleCartTest::totals()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, entries);
    QFETCH(QString, subtotal);
    QFETCH(QString, vat);
    QFETCH(QString, discount);
    QFETCH(QString, total);
    QFETCH(QString, error);
    QFETCH(QString, paired);

    SaleCart cart;
    fill(cart, lines);
    // Keeps the effect of the latest entry. In rows without entries it stays as constructed, and
    // the error and pair then compare as empty.
    SaleCart::EntryEffect last;
    for (const QString& entry : std::as_const(entries)) {
        const QString name = entry.section(u'=', 0, 0);
        // Takes all that follows the first "=", so "disc%=" gives an empty text, the same as an
        // emptied field.
        const QString typed = entry.section(u'=', 1);
        // setServiceCharge() returns just an error text, as the charge has no paired field. It is
        // wrapped so that all entries can be checked alike.
        if (name == u"service"_s)
            last = {cart.setServiceCharge(typed), std::nullopt};
        else if (name == u"vat%"_s)
            last = cart.setVatPercent(typed);
        else if (name == u"vat$"_s)
            last = cart.setVatAmount(typed);
        else if (name == u"disc%"_s)
            last = cart.setDiscountPercent(typed);
        else
            last = cart.setDiscountAmount(typed);
    }
    QCOMPARE(cart.subtotal().toString(), subtotal);
    QCOMPARE(cart.vat().toString(), vat);
    QCOMPARE(cart.discount().toString(), discount);
    QCOMPARE(cart.total().toString(Money::Format::OneDecimal), total);
    QCOMPARE(last.error, error);
    // A request to clear both fields is looked at first and written as "<cleared>", which keeps it
    // apart from an entry that leaves its pair alone, shown as an empty text.
    const QString shownPair =
        last.clearsBoth ? u"<cleared>"_s : last.pairedText.value_or(QString());
    QCOMPARE(shownPair, paired);
}

void SaleCartTest::lineRules_data()
{
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QStringList>("steps"); // add, plus, minus, type:T, submit:T
    QTest::addColumn<qint64>("quantity");   // -1: no line
    QTest::addColumn<QString>("error");     // of the last step

    // The message for a line that cannot grow. A product refused before it has a line gets a
    // different one, "Produit en rupture de stock".
    const QString outOfStock = u"Rupture de stock"_s;
    QTest::newRow("the same code twice with stock 5 makes one line of 2")
        << u"5"_s << QStringList{u"add"_s, u"add"_s} << qint64(2) << QString();
    QTest::newRow("the same code twice with stock 1 keeps 1")
        << u"1"_s << QStringList{u"add"_s, u"add"_s} << qint64(1) << outOfStock;
    QTest::newRow("a stock of 0 is refused")
        << u"0"_s << QStringList{u"add"_s} << qint64(-1) << u"Produit en rupture de stock"_s;
    // The check on a new line refuses a stock of 0 but lets -2 through. The second add meets the
    // check on an existing line, where 2 is more than the stock.
    QTest::newRow("a stock of -2 adds once, then refuses")
        << u"-2"_s << QStringList{u"add"_s, u"add"_s} << qint64(1) << outOfStock;
    QTest::newRow("minus on 1 keeps 1")
        << u"5"_s << QStringList{u"add"_s, u"minus"_s} << qint64(1) << QString();
    QTest::newRow("minus on 3 gives 2")
        << u"5"_s << QStringList{u"add"_s, u"submit:3"_s, u"minus"_s} << qint64(2) << QString();
    QTest::newRow("plus below the stock raises")
        << u"5"_s << QStringList{u"add"_s, u"plus"_s} << qint64(2) << QString();
    QTest::newRow("plus at the stock refuses")
        << u"2"_s << QStringList{u"add"_s, u"plus"_s, u"plus"_s} << qint64(2) << outOfStock;
    // The refused 7 leaves the 3 typed before it, not the 1 the line began with.
    QTest::newRow("typing 7 with stock 5 refuses and keeps the quantity")
        << u"5"_s << QStringList{u"add"_s, u"type:3"_s, u"type:7"_s} << qint64(3) << outOfStock;
    QTest::newRow("Enter on the emptied field gives 1")
        << u"5"_s << QStringList{u"add"_s, u"type:3"_s, u"type:7"_s, u"submit:"_s} << qint64(1)
        << QString();
    // Text that is no number sets the quantity to 1 without a message; the earlier 4 is not kept.
    QTest::newRow("typing 0 or letters gives 1")
        << u"5"_s << QStringList{u"add"_s, u"type:4"_s, u"type:x"_s} << qint64(1) << QString();
    // The stock limit belongs to typeQuantity(), not to submitQuantity(): 9 is taken with a stock
    // of 5.
    QTest::newRow("Enter takes a value above the stock")
        << u"5"_s << QStringList{u"add"_s, u"submit:9"_s} << qint64(9) << QString();
}

void SaleCartTest::lineRules()
{
    QFETCH(QString, stock);
    QFETCH(QStringList, steps);
    QFETCH(qint64, quantity);
    QFETCH(QString, error);

    SaleCart cart;
    const ProductModel p = product(u"A1"_s, stock);
    QString last;
    for (const QString& step : std::as_const(steps)) {
        const QString arg = step.section(u':', 1);
        // Cleared before each step, so an earlier refusal cannot pass for the result of the last
        // step. plus() depends on it too: it reports through the pointer, and after a successful
        // step the text is expected to be empty.
        last.clear();
        if (step == u"add"_s)
            last = cart.addOne(p, amount(p.productSalePrice));
        else if (step == u"plus"_s)
            cart.plus(0, &last);
        else if (step == u"minus"_s)
            cart.minus(0);
        else if (step.startsWith(u"type:"_s))
            last = cart.typeQuantity(0, arg);
        else
            cart.submitQuantity(0, arg);
    }
    QCOMPARE(last, error);
    // lineOf() is negative when the product has no line. The row's -1 stands for that, and lines()
    // is then not indexed.
    QCOMPARE(cart.lineOf(p.productCode) < 0 ? qint64(-1) : cart.lines().at(0).quantity, quantity);
}

void SaleCartTest::serialLines_data()
{
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QStringList>("submissions"); // each "A1,A2"
    QTest::addColumn<qint64>("quantity");         // -1: no line
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("error");

    QTest::newRow("two numbers make a line of 2") << u"5"_s << QStringList{u"S1,S2"_s} << qint64(2)
                                                  << QStringList{u"S1"_s, u"S2"_s} << QString();
    // A submission replaces the line's numbers instead of adding to them: after S1,S2, sending S2
    // leaves that one and a quantity of 1.
    QTest::newRow("reopened with one number, the line follows")
        << u"5"_s << QStringList{u"S1,S2"_s, u"S2"_s} << qint64(1) << QStringList{u"S2"_s}
        << QString();
    QTest::newRow("nothing picked is refused")
        << u"5"_s << QStringList{QString()} << qint64(-1) << QStringList()
        << u"Sélectionnez au moins un numéro de série"_s;
    // An empty choice changes nothing: it neither empties the line nor removes it.
    QTest::newRow("an existing line keeps its numbers when nothing is picked")
        << u"5"_s << QStringList{u"S1"_s, QString()} << qint64(1) << QStringList{u"S1"_s}
        << u"Sélectionnez au moins un numéro de série"_s;
    QTest::newRow("a stock of 0 refuses a new line")
        << u"0"_s << QStringList{u"S1"_s} << qint64(-1) << QStringList()
        << u"Produit en rupture de stock"_s;
    // A stock of 0 blocks a new line, but the count of numbers is not held to the stock: three
    // pass with a stock of 1.
    QTest::newRow("more numbers than the stock pass")
        << u"1"_s << QStringList{u"S1,S2,S3"_s} << qint64(3)
        << QStringList{u"S1"_s, u"S2"_s, u"S3"_s} << QString();
}

void SaleCartTest::serialLines()
{
    QFETCH(QString, stock);
    QFETCH(QStringList, submissions);
    QFETCH(qint64, quantity);
    QFETCH(QStringList, serials);
    QFETCH(QString, error);

    SaleCart cart;
    ProductModel p = product(u"S"_s, stock);
    p.serialNumber = {u"S1"_s, u"S2"_s, u"S3"_s};
    QString last;
    // Without SkipEmptyParts an empty submission would become a list with one empty text and would
    // count as one number picked.
    for (const QString& submission : std::as_const(submissions))
        last = cart.submitSerials(p, amount(u"150"_s), submission.split(u',', Qt::SkipEmptyParts));
    QCOMPARE(last, error);
    const int row = cart.lineOf(p.productCode);
    QCOMPARE(row < 0 ? qint64(-1) : cart.lines().at(row).quantity, quantity);
    QCOMPARE(row < 0 ? QStringList() : cart.serialsOf(row), serials);
    // A line counts as a serial line exactly when it holds numbers. A refused product has no line,
    // so both sides are false.
    QCOMPARE(row >= 0 && cart.isSerialLine(row), !serials.isEmpty());
}

void SaleCartTest::typedPrices_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // the line's unit price afterwards
    QTest::addColumn<QString>("error");

    const QString invalid = u"Entrez un prix valide"_s;
    // An emptied price is accepted as 0, without a message, whereas the unreadable texts below
    // keep the line's 150.
    QTest::newRow("empty is 0") << QString() << u"0"_s << QString();
    QTest::newRow("12a keeps the last price") << u"12a"_s << u"150"_s << invalid;
    QTest::newRow("blanks around are dropped") << u" 12 "_s << u"12"_s << QString();
    QTest::newRow("a decimal comma is read") << u"12,5"_s << u"12.5"_s << QString();
    // The line's price is written in its shortest form: "15.5" here and "12" above, without an
    // added ".0".
    QTest::newRow("a trailing zero goes") << u"15.50"_s << u"15.5"_s << QString();
    QTest::newRow("an exponent is refused") << u"1e3"_s << u"150"_s << invalid;
    QTest::newRow("a negative price is refused") << u"-5"_s << u"150"_s << invalid;
    QTest::newRow("three decimals are refused") << u"12.345"_s << u"150"_s << invalid;
    QTest::newRow("infinity is refused") << u"inf"_s << u"150"_s << invalid;
}

void SaleCartTest::typedPrices()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, error);

    SaleCart cart;
    fill(cart, {u"150x2"_s});
    QCOMPARE(cart.setPrice(0, typed), error);
    QCOMPARE(cart.lines().at(0).sub_total.toString(), stored);
    // The line total must follow the price that was kept: 12,5 gives 25, and a refused text leaves
    // 2 × 150 = 300.
    QCOMPARE(cart.lineTotal(0), *amount(stored).times(2));
}

void SaleCartTest::aNewLineHoldsTheProduct()
{
    SaleCart cart;
    ProductModel p = product(u"X9"_s, u"12"_s, u"1500.50"_s);
    p.productPurchasePrice = u"1200.25"_s;
    QCOMPARE(cart.addOne(p, amount(u"1500.50"_s)), QString());
    const AddToCartModel& line = cart.lines().at(0);
    QCOMPARE(line.product_id.toString(), u"X9"_s);
    QCOMPARE(line.product_name, std::optional<QString>(u"Produit X9"_s));
    QCOMPARE(line.sub_total.toString(), u"1500.5"_s);
    QCOMPARE(line.quantity, qint64(1));
    QCOMPARE(line.item_cart_index, qint64(-1));
    QCOMPARE(line.stock, std::optional<qint64>(12));
    QCOMPARE(line.productPurchasePrice.toDouble(), 1200.25);
    // The field is set but empty: a product without serial numbers gets an empty array, not a
    // missing value.
    QCOMPARE(line.serialNumber, std::optional<QJsonArray>(QJsonArray()));
    QCOMPARE(line.storeKey, u"key-X9"_s);
    // The key stays in memory: the stored line has none.
    const QJsonObject stored = QJsonDocument::fromJson(line.toJson().toUtf8()).object();
    // Searches the whole text, so the key would be found under any field name.
    QVERIFY(!line.toJson().contains(u"key-X9"_s));
    // value() on a missing key gives Undefined, so Null shows that the uuid field is written, with
    // null as its value.
    QCOMPARE(stored.value(u"uuid"_s).type(), QJsonValue::Null);
    // The price is stored as text, not as a JSON number; toString() would give an empty string for
    // a number.
    QCOMPARE(stored.value(u"sub_total"_s).toString(), u"1500.5"_s);
}

void SaleCartTest::paymentChecksTheCartAsItIsNow_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("removeFirstLine");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("an empty cart")
        << QStringList() << QString() << false << u"Veuillez d'abord ajouter un produit"_s;
    QTest::newRow("a discount within the subtotal")
        << QStringList{u"100x1"_s, u"50x1"_s} << u"120"_s << false << QString();
    // 120 is accepted against a subtotal of 150. Removing the line of 100 leaves 50, and the
    // discount is now too large, so paymentRefusal() has to compare again and cannot rely on the
    // check made at entry.
    QTest::newRow("a discount above what the cart holds now")
        << QStringList{u"100x1"_s, u"50x1"_s} << u"120"_s << true
        << u"Saisissez une remise valide"_s;
}

void SaleCartTest::paymentChecksTheCartAsItIsNow()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, discount);
    QFETCH(bool, removeFirstLine);
    QFETCH(QString, refusal);

    SaleCart cart;
    fill(cart, lines);
    if (!discount.isEmpty())
        QCOMPARE(cart.setDiscountAmount(discount).error, QString());
    if (removeFirstLine)
        cart.remove(0);
    QCOMPARE(cart.paymentRefusal(), refusal);
}

void SaleCartTest::theSaleRecordCopiesTheCart()
{
    SaleCart cart;
    fill(cart, {u"123.45x1"_s});
    CustomerModel customer;
    customer.customerName = u"Awa"_s;
    customer.phoneNumber = u"770000001"_s;
    customer.type = u"Grossiste"_s;
    customer.storeKey = u"c1"_s;
    // The invoice number goes in as a number and is kept as text, and the date is copied as given.
    const SaleTransactionModel sale = cart.saleRecord(customer, 57, u"2026-12-15 10:00:00.000"_s);
    QCOMPARE(sale.customerName, u"Awa"_s);
    QCOMPARE(sale.customerPhone, u"770000001"_s);
    QCOMPARE(sale.customerType, u"Grossiste"_s);
    QCOMPARE(sale.invoiceNumber, u"57"_s);
    QCOMPARE(sale.purchaseDate, u"2026-12-15 10:00:00.000"_s);
    // The record takes the total rounded to one decimal, as the total box shows it: 123.45 becomes
    // 123.5.
    QCOMPARE(sale.totalAmount, amount(u"123.5"_s));
    QVERIFY(sale.productList.has_value());
    QCOMPARE(sale.productList->size(), 1);
    // Later edits of the cart leave the record alone.
    cart.submitQuantity(0, u"4"_s);
    // The cart's line is now 4 and the record still says 1, so the record holds its own copy of
    // the lines.
    QCOMPARE(sale.productList->at(0).quantity, qint64(1));
}

// Runs with a QCoreApplication and needs no display, since the cart uses no widgets.
QTEST_GUILESS_MAIN(SaleCartTest)
#include "sale_cart_test.moc"
