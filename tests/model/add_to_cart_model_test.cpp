/*
 * Checks that a cart line survives the way from JSON text to AddToCartModel and back. A row of
 * reads_data with an empty failure must give the expected model and then pass again through toJson
 * and toMap, while a row with a failure must give INVALID_RECORD and a message that holds that
 * fragment. The writing test goes the other way and compares whole strings. Both directions share
 * two pairs of fixtures, so the text and the builder of a pair have to be changed together.
 */
#include "model/add_to_cart_model.h"

#include "model/record_test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// A line as the sale screen makes it.
AddToCartModel saleScreenLine()
{
    AddToCartModel line;
    line.uuid = u"u-1"_s;
    line.product_id = u"RZ-005"_s;
    line.product_name = u"Riz parfumé"_s;
    line.unit_price = u"4500"_s;
    line.sub_total = u"4500"_s;
    line.productPurchasePrice = 3900.5;
    line.unique_check = u"RZ-005"_s;
    line.quantity = 2;
    line.product_details = QJsonObject{{u"productName"_s, u"Riz parfumé"_s}};
    line.product_brand_name = u"Royal"_s;
    line.item_cart_index = -1;
    line.stock = 40;
    line.serialNumber = QJsonArray{u"S-1"_s, u"S-2"_s};
    return line;
}

// Twin of saleScreenLine(), compared character by character when a line is written. QJsonObject
// sorts its keys and this order is not alphabetical (uuid comes first), so the writer has to keep
// the order itself.
const QString kSaleScreenText =
    u"{\"uuid\":\"u-1\",\"product_id\":\"RZ-005\",\"product_name\":\"Riz parfumé\","
    u"\"product_brand_name\":\"Royal\",\"unit_price\":\"4500\",\"sub_total\":\"4500\","
    u"\"unique_check\":\"RZ-005\",\"quantity\":2,\"item_cart_index\":-1,\"stock\":40,"
    u"\"productPurchasePrice\":3900.5,\"product_details\":{\"productName\":\"Riz parfumé\"},"
    u"\"serialNumber\":[\"S-1\",\"S-2\"]}"_s;

// Only the two whole numbers that a line must have.
AddToCartModel bareLine(qint64 quantity)
{
    AddToCartModel line;
    line.quantity = quantity;
    line.item_cart_index = -1;
    return line;
}

// Text of bareLine(0). A field left unset is written as null, whereas a quantity of 0 stays 0:
// zero must not be taken for absent.
const QString kBareText =
    u"{\"uuid\":null,\"product_id\":null,\"product_name\":null,\"product_brand_name\":null,"
    u"\"unit_price\":null,\"sub_total\":null,\"unique_check\":null,\"quantity\":0,"
    u"\"item_cart_index\":-1,\"stock\":null,\"productPurchasePrice\":null,"
    u"\"product_details\":null,\"serialNumber\":null}"_s;

} // namespace

class AddToCartModelTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void writesItsText_data();
    void writesItsText();
};

void AddToCartModelTest::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<AddToCartModel>("expected");
    QTest::addColumn<QString>("failure"); // empty: the read succeeds

    // The expected column needs a value even in a failing row, so it gets a default model, which
    // reads() leaves unused because it returns first.
    const auto damaged = [](const char* name, const QString& text, const QString& failure) {
        QTest::newRow(name) << text << AddToCartModel() << failure;
    };

    QTest::newRow("line of the sale screen") << kSaleScreenText << saleScreenLine() << QString();
    QTest::newRow("nulls read as absent") << kBareText << bareLine(0) << QString();
    QTest::newRow("only the whole numbers")
        << u"{\"quantity\":3,\"item_cart_index\":-1}"_s << bareLine(3) << QString();
    // These two fields hold text in the sale screen's line. Here they are numbers, and the row
    // expects 5012 and 4500.5 to stay numbers instead of turning into text.
    AddToCartModel numericCode = bareLine(1);
    numericCode.product_id = 5012;
    numericCode.sub_total = 4500.5;
    QTest::newRow("any values kept as stored")
        << u"{\"product_id\":5012,\"sub_total\":4500.5,\"quantity\":1,\"item_cart_index\":-1}"_s
        << numericCode << QString();

    damaged("without quantity", u"{\"item_cart_index\":-1}"_s, u"« quantity » manque"_s);
    damaged("quantity with a fraction", u"{\"quantity\":2.5,\"item_cart_index\":-1}"_s,
            u"« quantity » doit être un nombre entier"_s);
    damaged("quantity as text", u"{\"quantity\":\"2\",\"item_cart_index\":-1}"_s,
            u"« quantity » doit être un nombre entier"_s);
    damaged("without item_cart_index", u"{\"quantity\":2}"_s, u"« item_cart_index » manque"_s);
    damaged("product name as a number",
            u"{\"product_name\":7,\"quantity\":2,\"item_cart_index\":-1}"_s,
            u"« product_name » doit être un texte"_s);
    damaged("stock as text", u"{\"stock\":\"40\",\"quantity\":2,\"item_cart_index\":-1}"_s,
            u"« stock » doit être un nombre entier"_s);
    damaged("serial numbers as one text",
            u"{\"serialNumber\":\"S-1\",\"quantity\":2,\"item_cart_index\":-1}"_s,
            u"« serialNumber » doit être une liste"_s);
    // Cut off in the middle, so it cannot be parsed. The next row parses well but holds an array,
    // and both must end in the same kind of failure.
    damaged("not JSON", u"{\"quantity\":"_s,
            u"Ligne de vente illisible : ce n’est pas un enregistrement."_s);
    damaged("a list, not a map", u"[2]"_s, u"ce n’est pas un enregistrement"_s);
}

void AddToCartModelTest::reads()
{
    QFETCH(QString, text);
    QFETCH(AddToCartModel, expected);
    QFETCH(QString, failure);

    const Result<AddToCartModel> line = AddToCartModel::fromJson(text);
    // Failing rows stop here, as they have no line to compare or to write back.
    if (!failure.isEmpty()) {
        QVERIFY(!line.ok());
        QCOMPARE(line.error().code, u"INVALID_RECORD"_s);
        QVERIFY2(line.error().message.contains(failure), qPrintable(line.error().message));
        return;
    }
    // The condition inside the message keeps error() from being called on a result that succeeded.
    QVERIFY2(line.ok(), qPrintable(line.ok() ? QString() : line.error().message));
    QCOMPARE(line.value(), expected);
    // A second pass through the text: a value that is read but then written under another key or
    // in another form would show up as a difference here.
    const Result<AddToCartModel> back = AddToCartModel::fromJson(line.value().toJson());
    QVERIFY(back.ok());
    QCOMPARE(back.value(), line.value());
    QCOMPARE(AddToCartModel::fromMap(line.value().toMap()).value(), line.value());
}

void AddToCartModelTest::writesItsText_data()
{
    QTest::addColumn<AddToCartModel>("line");
    QTest::addColumn<QString>("text");

    QTest::newRow("keys in their stored order, no time") << saleScreenLine() << kSaleScreenText;
    QTest::newRow("absent values and a quantity of 0 written out") << bareLine(0) << kBareText;
}

void AddToCartModelTest::writesItsText()
{
    QFETCH(AddToCartModel, line);
    QFETCH(QString, text);
    QCOMPARE(line.toJson(), text);
}

QTEST_GUILESS_MAIN(AddToCartModelTest)
#include "add_to_cart_model_test.moc"
