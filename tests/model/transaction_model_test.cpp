/*
 * Checks how sale, purchase and due-payment records are read from JSON and written back. The
 * stored* helpers build the JSON form of one record and the read* helpers build the model it
 * should become, so the two halves of a pair must be changed together. The reading rows start from
 * such a pair, alter a few keys, and expect either an adjusted model or a French failure text. The
 * remaining tests run the other way, from the read* models to their written keys and values.
 * Fixtures are rebuilt on each call, so no state passes between tests.
 */
#include "model/transaction_model.h"

#include "model/record_test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::testing;

namespace {

// Undefined is not the same as null: QJsonObject drops a key that is given an Undefined value. In
// the edits passed to changed() it therefore stands for a key missing from the record, not one
// stored as null.
const QJsonValue kAbsent(QJsonValue::Undefined);

Money francs(qint64 units)
{
    return Money::fromWhole(units);
}

// The same builder feeds both the stored JSON and the expected model, so a line differs between
// the two only if reading or writing alters it. With code A1 the product name becomes "Article
// A1".
AddToCartModel cartLine(const QString& code, qint64 quantity)
{
    AddToCartModel line;
    line.product_id = code;
    line.product_name = u"Article "_s + code;
    line.sub_total = u"1500"_s;
    line.quantity = quantity;
    line.item_cart_index = -1;
    return line;
}

// The amounts agree with each other: three articles at 1500 make 4500, less 100 discount, plus 270
// VAT and 50 service charge, gives 4720; 5000 received leaves 280 to return. Product lines go in
// as the result of the cart line's own toJson(), which is a text and not a nested object.
QJsonObject storedSale()
{
    return {
        {u"customerName"_s, u"Moussa Diop"_s},
        {u"customerPhone"_s, u"771234567"_s},
        {u"customerType"_s, u"Détaillant"_s},
        {u"invoiceNumber"_s, u"12"_s},
        {u"purchaseDate"_s, u"2024-03-05 10:15:00.123"_s},
        {u"discountAmount"_s, 100},
        {u"vat"_s, 270},
        {u"serviceCharge"_s, 50},
        {u"totalAmount"_s, 4720},
        {u"amountReceipt"_s, 5000},
        {u"dueAmount"_s, 0},
        {u"returnAmount"_s, 280},
        {u"lossProfit"_s, 600.5},
        {u"totalQuantity"_s, 3},
        {u"sellerName"_s, u"Admin"_s},
        {u"isPaid"_s, true},
        {u"paymentType"_s, u"Espèce (Cash)"_s},
        {u"productList"_s,
         QJsonArray{cartLine(u"A1"_s, 1).toJson(), cartLine(u"B2"_s, 2).toJson()}},
        {u"time"_s, 1700000000000LL},
    };
}

// Expected result of reading storedSale(). The stored "time" has no counterpart here, because the
// model is compared without it. Tests copy this value and change single fields, so an edit here
// reaches the reading, key order and writing tests alike.
SaleTransactionModel readSale()
{
    SaleTransactionModel sale;
    sale.customerName = u"Moussa Diop"_s;
    sale.customerPhone = u"771234567"_s;
    sale.customerType = u"Détaillant"_s;
    sale.invoiceNumber = u"12"_s;
    sale.purchaseDate = u"2024-03-05 10:15:00.123"_s;
    sale.totalAmount = francs(4720);
    sale.amountReceipt = francs(5000);
    sale.dueAmount = francs(0);
    sale.returnAmount = francs(280);
    sale.serviceCharge = francs(50);
    sale.vat = francs(270);
    sale.discountAmount = francs(100);
    // Counted in hundredths because the stored 600.5 has a fraction: 600.5 × 100 = 60050. The
    // other amounts are whole and go through francs().
    sale.lossProfit = Money::fromHundredths(60050);
    sale.totalQuantity = 3;
    sale.isPaid = true;
    sale.paymentType = u"Espèce (Cash)"_s;
    sale.productList = QList{cartLine(u"A1"_s, 1), cartLine(u"B2"_s, 2)};
    sale.sellerName = u"Admin"_s;
    return sale;
}

// Price and stock are texts in this model, unlike the numeric quantity of a cart line. The code is
// the first three letters of the name, so "Sucre" gives "Suc".
ProductModel purchaseLine(const QString& name, const QString& quantity)
{
    ProductModel line;
    line.productName = name;
    line.productCode = name.left(3);
    line.productStock = quantity;
    line.productPurchasePrice = u"900"_s;
    return line;
}

// Ten units at 900 make 9000; 5000 paid leaves 4000 due, hence isPaid is false. The product line
// is stored as a JSON object here, whereas a sale stores each line as a text.
QJsonObject storedPurchase()
{
    return {
        {u"customerName"_s, u"Grossiste du Port"_s},
        {u"customerPhone"_s, u"338000000"_s},
        {u"customerType"_s, u"Fournisseur"_s},
        {u"invoiceNumber"_s, u"4"_s},
        {u"purchaseDate"_s, u"2024-03-05 09:00:00.000"_s},
        {u"discountAmount"_s, 0},
        {u"totalAmount"_s, 9000},
        {u"amountReceipt"_s, 5000},
        {u"dueAmount"_s, 4000},
        {u"returnAmount"_s, 0},
        {u"sellerName"_s, u"Caissier"_s},
        {u"isPaid"_s, false},
        {u"paymentType"_s, u"Chèque"_s},
        {u"productList"_s, QJsonArray{purchaseLine(u"Sucre"_s, u"10"_s).toJson()}},
    };
}

// Leaves discountAmount and returnAmount at their defaults, which are expected to equal the stored
// 0.
PurchaseTransactionModel readPurchase()
{
    PurchaseTransactionModel purchase;
    purchase.customerName = u"Grossiste du Port"_s;
    purchase.customerPhone = u"338000000"_s;
    purchase.customerType = u"Fournisseur"_s;
    purchase.invoiceNumber = u"4"_s;
    purchase.purchaseDate = u"2024-03-05 09:00:00.000"_s;
    purchase.totalAmount = francs(9000);
    purchase.amountReceipt = francs(5000);
    purchase.dueAmount = francs(4000);
    purchase.isPaid = false;
    purchase.paymentType = u"Chèque"_s;
    purchase.productList = QList{purchaseLine(u"Sucre"_s, u"10"_s)};
    purchase.sellerName = u"Caissier"_s;
    return purchase;
}

// A payment of 1500 against a debt of 2500 leaves 1000, so the debt is not yet settled and isPaid
// stays false. This kind of record has no product list.
QJsonObject storedDue()
{
    return {
        {u"customerName"_s, u"Moussa Diop"_s},
        {u"customerPhone"_s, u"771234567"_s},
        {u"customerType"_s, u"Détaillant"_s},
        {u"invoiceNumber"_s, u"7"_s},
        {u"purchaseDate"_s, u"2024-03-06 11:00:00.000"_s},
        {u"totalDue"_s, 2500},
        {u"sellerName"_s, u"Admin"_s},
        {u"dueAmountAfterPay"_s, 1000},
        {u"payDueAmount"_s, 1500},
        {u"isPaid"_s, false},
        {u"paymentType"_s, u"Paiment Mobile"_s},
    };
}

DueTransactionModel readDue()
{
    DueTransactionModel due;
    due.customerName = u"Moussa Diop"_s;
    due.customerPhone = u"771234567"_s;
    due.customerType = u"Détaillant"_s;
    due.invoiceNumber = u"7"_s;
    due.purchaseDate = u"2024-03-06 11:00:00.000"_s;
    due.totalDue = francs(2500);
    due.dueAmountAfterPay = francs(1000);
    due.payDueAmount = francs(1500);
    due.isPaid = false;
    due.paymentType = u"Paiment Mobile"_s;
    due.sellerName = u"Admin"_s;
    return due;
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data, which supplies its rows.
// Renaming one without the other breaks the link, and QFETCH then finds no data.
class TransactionModelTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void keyOrder_data();
    void keyOrder();
    void saleLinesAreWrittenAsTexts();
    void noneIsWrittenAsNull();
};

// One table serves the three record types; the "type" column tells reads() which model to use.
// Rows change one thing at a time where they expect a failure, so the message can be tied to that
// key.
void TransactionModelTest::reads_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("stored");
    // QVariant lets a single column hold any of the three models. Failing rows leave it invalid,
    // since there is no model to compare.
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("failure"); // empty: the read succeeds

    // Row that must succeed: the empty failure text is what marks it as such.
    const auto reads = [](const char* name, const QString& type, const QJsonObject& stored,
                          const QVariant& expected) {
        QTest::newRow(name) << type << QJsonValue(stored) << expected << QString();
    };
    // Row that must fail. The expected text is sometimes the whole message and sometimes only the
    // part naming the key and the rule it breaks.
    const auto damaged = [](const char* name, const QString& type, const QJsonObject& stored,
                            const QString& failure) {
        QTest::newRow(name) << type << QJsonValue(stored) << QVariant() << failure;
    };
    const QString sale = u"sale"_s;
    const QString purchase = u"purchase"_s;
    const QString due = u"due"_s;

    reads("complete sale", sale, storedSale(), QVariant::fromValue(readSale()));
    // An amount stored as a text is accepted when it holds a number: "150" reads as 150 whole
    // units. The "cent" row below shows the limit of this tolerance.
    SaleTransactionModel textTotal = readSale();
    textTotal.totalAmount = francs(150);
    reads("sale total as the text 150", sale, changed(storedSale(), {{u"totalAmount"_s, u"150"_s}}),
          QVariant::fromValue(textTotal));
    // Floating-point sums leave tiny remainders. Reading must round to hundredths, so
    // 84.10000000000002 becomes 8410 and equals a plain 84.1.
    SaleTransactionModel residue = readSale();
    residue.lossProfit = Money::fromHundredths(8410);
    reads("sale residue 84.10000000000002 reads 84.1", sale,
          changed(storedSale(), {{u"lossProfit"_s, 84.10000000000002}}),
          QVariant::fromValue(residue));
    // Absent keys fall back in three different ways: the amounts become a default Money, the phone
    // becomes the literal text "null", and the other four become empty optionals. Code that tests
    // for a missing phone has to expect that text.
    SaleTransactionModel bare = readSale();
    bare.vat = bare.serviceCharge = bare.amountReceipt = Money();
    bare.customerPhone = u"null"_s;
    bare.totalQuantity.reset();
    bare.sellerName.reset();
    bare.isPaid.reset();
    bare.productList.reset();
    reads("sale without its optional values", sale,
          changed(storedSale(), {{u"vat"_s, kAbsent},
                                 {u"serviceCharge"_s, kAbsent},
                                 {u"amountReceipt"_s, kAbsent},
                                 {u"customerPhone"_s, kAbsent},
                                 {u"totalQuantity"_s, kAbsent},
                                 {u"sellerName"_s, kAbsent},
                                 {u"isPaid"_s, kAbsent},
                                 {u"productList"_s, kAbsent}}),
          QVariant::fromValue(bare));
    damaged("sale without lossProfit", sale, changed(storedSale(), {{u"lossProfit"_s, kAbsent}}),
            u"Vente illisible : la valeur « lossProfit » manque."_s);
    damaged("sale total not a number", sale, changed(storedSale(), {{u"totalAmount"_s, u"cent"_s}}),
            u"« totalAmount » doit être un montant"_s);
    // Lines are numbered from 1 in messages, so the second array entry is "ligne 2". The line's
    // own failure is quoted in parentheses inside the sale's, which keeps both the position and
    // the missing key visible. One unreadable line fails the whole sale.
    damaged("sale line without quantity", sale,
            changed(storedSale(), {{u"productList"_s, QJsonArray{cartLine(u"A1"_s, 1).toJson(),
                                                                 u"{\"item_cart_index\":-1}"_s}}}),
            u"la ligne 2 de « productList » est illisible (Ligne de vente illisible : la valeur "
            u"« quantity » manque.)"_s);
    // A map with the right content is still refused, because a sale line has to be the text form
    // of its JSON.
    damaged("sale line as a map, not its text", sale,
            changed(storedSale(), {{u"productList"_s, QJsonArray{cartLine(u"A1"_s, 1).toMap()}}}),
            u"la ligne 1 de « productList » doit être un texte"_s);
    damaged("sale lines as one text", sale,
            changed(storedSale(), {{u"productList"_s, cartLine(u"A1"_s, 1).toJson()}}),
            u"« productList » doit être une liste"_s);
    damaged("sale quantity with a fraction", sale,
            changed(storedSale(), {{u"totalQuantity"_s, 2.5}}),
            u"« totalQuantity » doit être un nombre entier"_s);
    // A sale's seller must be a text if present; compare the due record below, where a number is
    // accepted.
    damaged("sale seller as a number", sale, changed(storedSale(), {{u"sellerName"_s, 1}}),
            u"« sellerName » doit être un texte"_s);
    damaged("sale paid flag as text", sale, changed(storedSale(), {{u"isPaid"_s, u"true"_s}}),
            u"« isPaid » doit être vrai ou faux"_s);
    damaged("sale without customerName", sale,
            changed(storedSale(), {{u"customerName"_s, kAbsent}}), u"« customerName » manque"_s);

    reads("complete purchase", purchase, storedPurchase(), QVariant::fromValue(readPurchase()));
    // An absent seller reads as the text "null" in a purchase but as an empty optional in a sale.
    // The two models are not interchangeable on this point.
    PurchaseTransactionModel noSeller = readPurchase();
    noSeller.sellerName = u"null"_s;
    noSeller.amountReceipt = Money();
    noSeller.productList.reset();
    reads("purchase without seller, receipt and lines", purchase,
          changed(storedPurchase(), {{u"sellerName"_s, kAbsent},
                                     {u"amountReceipt"_s, kAbsent},
                                     {u"productList"_s, kAbsent}}),
          QVariant::fromValue(noSeller));
    damaged("purchase without discountAmount", purchase,
            changed(storedPurchase(), {{u"discountAmount"_s, kAbsent}}),
            u"Achat illisible : la valeur « discountAmount » manque."_s);
    // Purchase lines are objects, so this one passes as a map and fails only on its missing name.
    // The next row gives a bare text, which is the form a sale would need.
    damaged("purchase line without productName", purchase,
            changed(storedPurchase(),
                    {{u"productList"_s, QJsonArray{QJsonObject{{u"productStock"_s, u"2"_s}}}}}),
            u"la ligne 1 de « productList » est illisible (Produit illisible : la valeur "
            u"« productName » manque.)"_s);
    damaged("purchase line as text", purchase,
            changed(storedPurchase(), {{u"productList"_s, QJsonArray{u"Sucre"_s}}}),
            u"la ligne 1 de « productList » est illisible"_s);

    reads("due collection", due, storedDue(), QVariant::fromValue(readDue()));
    // The due record turns a numeric seller into text, 7 becoming "7", where the sale row above
    // fails on a number.
    DueTransactionModel numericSeller = readDue();
    numericSeller.sellerName = u"7"_s;
    reads("due seller stored as a number reads its text", due,
          changed(storedDue(), {{u"sellerName"_s, 7}}), QVariant::fromValue(numericSeller));
    damaged("due without payDueAmount", due, changed(storedDue(), {{u"payDueAmount"_s, kAbsent}}),
            u"Paiement de dû illisible : la valeur « payDueAmount » manque."_s);
    damaged("due paid flag as a number", due, changed(storedDue(), {{u"isPaid"_s, 0}}),
            u"« isPaid » doit être vrai ou faux"_s);
    // With nothing stored, the failure names customerName, the first key in the written order.
    damaged("due as an empty map", due, {}, u"« customerName » manque"_s);
}

// The model is a template argument, so the type text from the row has to be turned into a branch
// here. Any value other than "purchase" or "due" is read as a sale; a new record type needs its
// own branch, or its rows would be checked against the wrong model.
void TransactionModelTest::reads()
{
    QFETCH(QString, type);
    QFETCH(QJsonValue, stored);
    QFETCH(QVariant, expected);
    QFETCH(QString, failure);
    if (type == u"purchase"_s)
        checkReading<PurchaseTransactionModel>(stored, expected, failure);
    else if (type == u"due"_s)
        checkReading<DueTransactionModel>(stored, expected, failure);
    else
        checkReading<SaleTransactionModel>(stored, expected, failure);
}

// Keys are taken from toFields() because a QJsonObject sorts its keys and would hide the order in
// which they are written. The expected lists are spelled out in full, so adding, dropping or
// moving a key in a model fails here.
void TransactionModelTest::keyOrder_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("sale") << keysOf(readSale().toFields())
                          << QStringList{
                                 u"customerName"_s,  u"customerPhone"_s, u"customerType"_s,
                                 u"invoiceNumber"_s, u"purchaseDate"_s,  u"discountAmount"_s,
                                 u"vat"_s,           u"serviceCharge"_s, u"totalAmount"_s,
                                 u"amountReceipt"_s, u"dueAmount"_s,     u"returnAmount"_s,
                                 u"lossProfit"_s,    u"totalQuantity"_s, u"sellerName"_s,
                                 u"isPaid"_s,        u"paymentType"_s,   u"productList"_s,
                                 u"time"_s};
    QTest::newRow("purchase") << keysOf(readPurchase().toFields())
                              << QStringList{
                                     u"customerName"_s,  u"customerPhone"_s, u"customerType"_s,
                                     u"invoiceNumber"_s, u"purchaseDate"_s,  u"discountAmount"_s,
                                     u"totalAmount"_s,   u"amountReceipt"_s, u"dueAmount"_s,
                                     u"returnAmount"_s,  u"sellerName"_s,    u"isPaid"_s,
                                     u"paymentType"_s,   u"productList"_s,   u"time"_s};
    QTest::newRow("due") << keysOf(readDue().toFields())
                         << QStringList{
                                u"customerName"_s,  u"customerPhone"_s,     u"customerType"_s,
                                u"invoiceNumber"_s, u"purchaseDate"_s,      u"totalDue"_s,
                                u"sellerName"_s,    u"dueAmountAfterPay"_s, u"payDueAmount"_s,
                                u"isPaid"_s,        u"paymentType"_s,       u"time"_s};
}

void TransactionModelTest::keyOrder()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expected);
    QCOMPARE(keys, expected);
}

// Guards the asymmetry between the two formats: sale lines are written as texts, purchase lines as
// objects. It also checks that amounts go back to plain numbers, 60050 hundredths to 600.5 and
// 4720 whole units to 4720.
void TransactionModelTest::saleLinesAreWrittenAsTexts()
{
    const QJsonObject written = readSale().toJson();
    QCOMPARE(written.value(u"productList"_s),
             QJsonValue(QJsonArray{cartLine(u"A1"_s, 1).toJson(), cartLine(u"B2"_s, 2).toJson()}));
    QCOMPARE(written.value(u"lossProfit"_s), QJsonValue(600.5));
    QCOMPARE(written.value(u"totalAmount"_s), QJsonValue(4720));

    const QJsonObject purchase = readPurchase().toJson();
    // toObject() returns an empty object when the entry is not one, so a line written as text
    // would make the comparison below fail.
    const QJsonObject line = purchase.value(u"productList"_s).toArray().at(0).toObject();
    QCOMPARE(line.value(u"productStock"_s), QJsonValue(u"10"_s));
}

// An empty optional must keep its key with a null value and not drop it. Reading accepts an absent
// key for these four, so a reading test alone would not notice the difference.
void TransactionModelTest::noneIsWrittenAsNull()
{
    SaleTransactionModel sale = readSale();
    sale.totalQuantity.reset();
    sale.sellerName.reset();
    sale.isPaid.reset();
    sale.productList.reset();
    const QJsonObject written = sale.toJson();
    for (const QString& key :
         {u"totalQuantity"_s, u"sellerName"_s, u"isPaid"_s, u"productList"_s}) {
        // Checked first so that a dropped key is reported by name; value() on a missing key gives
        // Undefined, which is not the null expected next.
        QVERIFY2(written.contains(key), qPrintable(key));
        QCOMPARE(written.value(key), QJsonValue());
    }
}

// Runs under a QCoreApplication, with no display needed. The .moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TransactionModelTest)
#include "transaction_model_test.moc"
