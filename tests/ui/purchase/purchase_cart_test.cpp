/*
 * Checks the rules of the purchase cart without a window: adding and counting lines, discounts,
 * the reasons to refuse payment, and the record handed on to it. Products are copied into the cart
 * as lines, and a line keeps its quantity in the field that holds the stock in the catalogue.
 * Amounts go in as typed text and come out as exact Money or as an error text. Each test builds
 * its own cart, so the tests share no state and can run in any order.
 */
#include "ui/purchase/purchase_cart.h"

#include "../../core/money_printer.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// The catalogue stock is 7, a number none of the carts below reaches as a quantity, so a stock
// taken over as the quantity would be noticed. The store key is derived from the code, "k-A1" for
// A1.
ProductModel product(const QString& code, const QString& purchasePrice,
                     const QStringList& serials = {})
{
    ProductModel p;
    p.productName = u"Article "_s + code;
    p.productCode = code;
    p.productStock = u"7"_s;
    p.productUnit = u"Pièces (PC)"_s;
    p.productSalePrice = u"200"_s;
    p.productPurchasePrice = purchasePrice;
    p.serialNumber = serials;
    p.storeKey = u"k-"_s + code;
    return p;
}

// `text` must be a valid stored amount, because the parse result is dereferenced directly.
Money money(const QString& text)
{
    return *Money::parse(text, Money::Grammar::Stored);
}

// A cart of one line of `quantity` at `price`.
PurchaseCart cartOf(const QString& price, const QString& quantity)
{
    PurchaseCart cart;
    cart.add(product(u"A1"_s, price));
    cart.setQuantity(0, quantity);
    return cart;
}

} // namespace

class PurchaseCartTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesAndTotals();
    void quantityField_data();
    void quantityField();
    void discount_data();
    void discount();
    void aLineRemovedAfterTheDiscount();
    void paymentRefusals_data();
    void paymentRefusals();
    void theRecordIsACopy();
    void editorPrices_data();
    void editorPrices();
    void serialEntry();
};

void PurchaseCartTest::linesAndTotals()
{
    PurchaseCart cart;
    // The serial number S1 is there to show that a new line starts without the catalogue's
    // numbers, since the buyer enters those of the units bought.
    const ProductModel catalogue = product(u"A1"_s, u"150"_s, {u"S1"_s});
    // Three taps and the code once make one line of 4; the catalogue record keeps its stock.
    for (int i = 0; i < 3; ++i)
        cart.add(catalogue);
    // 3 is the quantity of the line, not a stock, and 3 × 150 gives the 450.0 below.
    QCOMPARE(cart.lines().at(0).productStock, u"3"_s);
    QCOMPARE(cart.lineTotal(0).toString(), u"450.0"_s);
    cart.add(catalogue);
    QCOMPARE(cart.lineCount(), 1);
    QCOMPARE(cart.lines().at(0).productStock, u"4"_s);
    QVERIFY(cart.lines().at(0).serialNumber.isEmpty());
    QCOMPARE(cart.lines().at(0).storeKey, u"k-A1"_s);
    QCOMPARE(catalogue.productStock, u"7"_s);

    // A price that is no number shows as stored and counts 0.
    cart.add(product(u"B2"_s, u"douze"_s));
    QCOMPARE(cart.lineTotal(1), Money());
    // 4 × 150 from the first line and 0 from the second: one unreadable price does not spoil the
    // total.
    QCOMPARE(cart.total(), Money::fromWhole(600));
    // With binary floating point 3 × 0.1 would not come out as exactly 0.3, so this catches a
    // change away from decimal amounts.
    cart.add(product(u"C3"_s, u"0.1"_s));
    cart.setQuantity(2, u"3"_s);
    QCOMPARE(cart.lineTotal(2).toString(), u"0.3"_s);
}

void PurchaseCartTest::quantityField_data()
{
    // A line holds at least one unit, so 0 and an empty field both become 1, and the number is
    // stored without its leading zeros.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("0 stores 1") << u"0"_s << u"1"_s;
    QTest::newRow("empty stores 1") << QString() << u"1"_s;
    QTest::newRow("six digits") << u"999999"_s << u"999999"_s;
    QTest::newRow("leading zeros") << u"007"_s << u"7"_s;
}

void PurchaseCartTest::quantityField()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    PurchaseCart cart = cartOf(u"150"_s, typed);
    QCOMPARE(cart.lines().at(0).productStock, stored);
}

void PurchaseCartTest::discount_data()
{
    QTest::addColumn<QString>("price"); // one line of 1
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("discount");
    // The text for the other of the two discount fields: the amount when a percentage was typed,
    // the percentage when an amount was typed.
    QTest::addColumn<QString>("paired"); // "-" when emptied
    QTest::addColumn<QString>("error");

    const QString refused = u"Entrez une remise valide"_s;
    QTest::newRow("10 % of 455") << u"455"_s << true << u"10"_s << u"45.5"_s << u"45.5"_s
                                 << QString();
    // 7 × 12 / 100 is 0.84. The discount itself is cut to 0.8, not just its display, so the amount
    // to pay is 6.2.
    QTest::newRow("12 % of 7 kept to one decimal")
        << u"7"_s << true << u"12"_s << u"0.8"_s << u"0.8"_s << QString();
    QTest::newRow("100 % is the whole total")
        << u"500"_s << true << u"100"_s << u"500"_s << u"500.0"_s << QString();
    // A percentage above 100 is refused, by a whole point or by half of one. The discount falls
    // back to 0 and both fields are emptied.
    QTest::newRow("101 %") << u"500"_s << true << u"101"_s << u"0"_s << u"-"_s << refused;
    QTest::newRow("100.5 %") << u"500"_s << true << u"100.5"_s << u"0"_s << u"-"_s << refused;
    // Emptying the field is no error: the discount is 0 and the other field shows 0.
    QTest::newRow("an emptied %") << u"500"_s << true << QString() << u"0"_s << u"0"_s << QString();
    // 50 / 500 is 10.0 %. The whole total of 500 is still accepted, one more is not.
    QTest::newRow("50 XOF of 500")
        << u"500"_s << false << u"50"_s << u"50"_s << u"10.0"_s << QString();
    QTest::newRow("500 XOF of 500")
        << u"500"_s << false << u"500"_s << u"500"_s << u"100.0"_s << QString();
    QTest::newRow("501 XOF of 500") << u"500"_s << false << u"501"_s << u"0"_s << u"-"_s << refused;
    // Above the total by only half a unit, so the check must compare the fractions too and not
    // just whole amounts.
    QTest::newRow("150.5 XOF of 150")
        << u"150"_s << false << u"150.5"_s << u"0"_s << u"-"_s << refused;
    // The comma is read as a decimal point: 1.5 of 150 is 1.0 %.
    QTest::newRow("a decimal comma")
        << u"150"_s << false << u"1,5"_s << u"1.5"_s << u"1.0"_s << QString();
    QTest::newRow("letters") << u"150"_s << false << u"abc"_s << u"0"_s << u"-"_s << refused;
    QTest::newRow("three decimals")
        << u"150"_s << false << u"1.555"_s << u"0"_s << u"-"_s << refused;
    // A percentage of a total of 0 would divide by 0, so 0.0 is expected instead.
    QTest::newRow("an amount over a total of 0")
        << u"0"_s << false << u"0"_s << u"0"_s << u"0.0"_s << QString();
}

void PurchaseCartTest::discount()
{
    QFETCH(QString, price);
    QFETCH(bool, percent);
    QFETCH(QString, typed);
    QFETCH(QString, discount);
    QFETCH(QString, paired);
    QFETCH(QString, error);

    PurchaseCart cart = cartOf(price, u"1"_s);
    const PurchaseCart::EntryEffect effect =
        percent ? cart.setDiscountPercent(typed) : cart.setDiscountAmount(typed);
    QCOMPARE(cart.discount(), money(discount));
    QCOMPARE(effect.error, error);
    QCOMPARE(effect.clearsBoth, paired == u"-"_s);
    // The fallback "(none)" matches no row, so a missing paired text fails with a readable
    // message.
    if (paired != u"-"_s)
        QCOMPARE(effect.pairedText.value_or(u"(none)"_s), paired);
    // Holds for refused entries as well: with the discount back at 0, the full price is to pay.
    QCOMPARE(cart.toPay(), money(price) - money(discount));
}

void PurchaseCartTest::aLineRemovedAfterTheDiscount()
{
    PurchaseCart cart;
    cart.add(product(u"A1"_s, u"100"_s));
    cart.add(product(u"B2"_s, u"400"_s));
    // The sum is 500 at this point, so 300 is a valid discount. Removing the line of 400 leaves
    // 100 and breaks that condition, which is why payment has to check it again.
    QVERIFY(cart.setDiscountAmount(u"300"_s).error.isEmpty());
    cart.remove(1);
    // The discount stays as entered, and the amount to pay would fall below 0.
    QCOMPARE(cart.discount(), Money::fromWhole(300));
    QCOMPARE(cart.toPay(), Money::fromWhole(-200));
    QCOMPARE(cart.paymentRefusal(true, {}), u"Entrez une remise valide"_s);
}

void PurchaseCartTest::paymentRefusals_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QStringList>("lineSerials");
    QTest::addColumn<QStringList>("catalogueSerials");
    QTest::addColumn<bool>("supplier");
    QTest::addColumn<QString>("refusal");

    const QStringList none;
    // The line itself is in order, so the supplier can be the only reason for the refusal.
    QTest::newRow("no supplier") << u"100"_s << u"1"_s << none << none << false
                                 << u"Sélectioner ou ajouter le Fournisseur"_s;
    QTest::newRow("a price that is no number") << u"12a"_s << u"1"_s << none << none << true
                                               << u"Entrez le prix en nombre. (Article A1)"_s;
    // The catalogue product has no serial numbers here. One number on the line is enough to
    // require as many as there are units, 1 against 2.
    QTest::newRow("fewer numbers than units")
        << u"100"_s << u"2"_s << QStringList{u"N1"_s} << none << true
        << u"Le nombre de numéros de série de Article A1 doit être égal à la quantité"_s;
    // Here the line has no number at all, and only the catalogue shows that the product is sold
    // with them. That is why paymentRefusal() takes the catalogue as well.
    QTest::newRow("a serial product bought without numbers")
        << u"100"_s << u"1"_s << none << QStringList{u"S1"_s} << true
        << u"Le nombre de numéros de série de Article A1 doit être égal à la quantité"_s;
    // The numbers on the line need not be those in the catalogue; only their count is compared
    // with the quantity.
    QTest::newRow("as many numbers as units") << u"100"_s << u"2"_s << QStringList{u"N1"_s, u"N2"_s}
                                              << QStringList{u"S1"_s} << true << QString();
    QTest::newRow("a plain line") << u"100"_s << u"3"_s << none << none << true << QString();
}

void PurchaseCartTest::paymentRefusals()
{
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QStringList, lineSerials);
    QFETCH(QStringList, catalogueSerials);
    QFETCH(bool, supplier);
    QFETCH(QString, refusal);

    // The supplier is given, so an empty cart is refused for its own reason.
    QCOMPARE(PurchaseCart().paymentRefusal(true, {}), u"Veuillez d'abord ajouter un produit"_s);
    const ProductModel catalogue = product(u"A1"_s, price, catalogueSerials);
    PurchaseCart cart;
    cart.add(catalogue);
    cart.setQuantity(0, quantity);
    // Adding a product leaves out its serial numbers, so the edit is what puts the row's numbers
    // on the line. It carries the price too, so a wrong one like "12a" gets through to the payment
    // check.
    cart.applyEdit(0, {price, u"200"_s, QString(), QString(), lineSerials});
    QCOMPARE(cart.paymentRefusal(supplier, {catalogue}), refusal);
}

void PurchaseCartTest::theRecordIsACopy()
{
    PurchaseCart cart = cartOf(u"1000"_s, u"1"_s);
    QVERIFY(cart.setDiscountAmount(u"150"_s).error.isEmpty());
    CustomerModel supplier;
    supplier.customerName = u"Moussa"_s;
    supplier.phoneNumber = u"7700"_s;
    supplier.type = u"Fournisseur"_s;
    const PurchaseTransactionModel purchase =
        cart.purchaseRecord(supplier, 7, u"2026-12-15 10:00:00.000"_s);
    // The total of the record is what is left after the discount, 1000 - 150, and the discount is
    // kept beside it.
    QCOMPARE(purchase.totalAmount, Money::fromWhole(850));
    QCOMPARE(purchase.discountAmount, Money::fromWhole(150));
    QCOMPARE(purchase.invoiceNumber, u"7"_s);
    QCOMPARE(purchase.customerType, u"Fournisseur"_s);
    QCOMPARE(purchase.productList->at(0).storeKey, u"k-A1"_s);
    // Editing the cart afterwards leaves the record as it was handed on.
    cart.applyEdit(0, {u"900"_s, u"1200"_s, QString(), QString(), {}});
    cart.setQuantity(0, u"5"_s);
    QCOMPARE(purchase.productList->at(0).productPurchasePrice, u"1000"_s);
    QCOMPARE(purchase.productList->at(0).productStock, u"1"_s);
}

void PurchaseCartTest::editorPrices_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("purchase");
    QTest::addColumn<QString>("sale");
    QTest::addColumn<QString>("optional");

    const QString number = u"Entrez le prix en nombre."_s;
    QTest::newRow("empty") << QString() << u"Veuillez saisir le prix d'achat"_s
                           << u"Veuillez saisir le prix de vente"_s << QString();
    // The text "null" counts as an empty field: the two required prices ask for a value and the
    // optional ones accept it.
    QTest::newRow("null") << u"null"_s << u"Veuillez saisir le prix d'achat"_s
                          << u"Veuillez saisir le prix de vente"_s << QString();
    QTest::newRow("a catalogue price of 12.5") << u"12.5"_s << QString() << QString() << QString();
    QTest::newRow("blanks around") << u" 12 "_s << QString() << QString() << QString();
    // One decimal is accepted above, three are not. Unlike an empty field, a wrong number is
    // refused for the optional prices too.
    QTest::newRow("three decimals") << u"12.345"_s << number << number << number;
    QTest::newRow("negative") << u"-1"_s << number << number << number;
    QTest::newRow("letters") << u"12a"_s << number << number << number;
}

void PurchaseCartTest::editorPrices()
{
    QFETCH(QString, typed);
    QFETCH(QString, purchase);
    QFETCH(QString, sale);
    QFETCH(QString, optional);
    QCOMPARE(PurchaseCart::purchasePriceError(typed), purchase);
    QCOMPARE(PurchaseCart::salePriceError(typed), sale);
    QCOMPARE(PurchaseCart::optionalPriceError(typed), optional);
}

void PurchaseCartTest::serialEntry()
{
    const QStringList held = {u"SN-1"_s};
    // Numbers are compared without surrounding blanks and without regard to case, so " sn-1 " is
    // the same as "SN-1".
    QCOMPARE(PurchaseCart::serialError(held, u"SN-1"_s), u"Déjà ajouté"_s);
    QCOMPARE(PurchaseCart::serialError(held, u" sn-1 "_s), u"Déjà ajouté"_s);
    QCOMPARE(PurchaseCart::serialError(held, u"SN-2"_s), QString());
    // The edit trims the prices it writes.
    PurchaseCart cart = cartOf(u"100"_s, u"1"_s);
    // The values are the purchase, sale, dealer and wholesale price, then the serial numbers,
    // which replace those of the line. The quantity is not part of an edit and stays 1.
    cart.applyEdit(0, {u" 90 "_s, u"120"_s, QString(), u"110"_s, {u"SN-2"_s}});
    QCOMPARE(cart.lines().at(0).productPurchasePrice, u"90"_s);
    QCOMPARE(cart.lines().at(0).productDealerPrice, QString());
    QCOMPARE(cart.lines().at(0).productWholeSalePrice, u"110"_s);
    QCOMPARE(cart.lines().at(0).serialNumber, QStringList{u"SN-2"_s});
    QCOMPARE(cart.lines().at(0).productStock, u"1"_s);
}

// The cart needs no widgets, so the test runs without a GUI application and without a display.
QTEST_GUILESS_MAIN(PurchaseCartTest)
#include "purchase_cart_test.moc"
