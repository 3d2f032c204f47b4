/*
 * Checks how products, categories, brands and units are read from stored JSON, and in which order
 * they write their keys. A reading row carries a type name, a stored value and either the expected
 * record or a piece of the error message; reads() picks the record type from the name and hands
 * the rest to checkReading(), which also writes a good record and reads it back. Key order has a
 * table of its own, taken from toFields(), because a QJsonObject sorts its keys and would hide the
 * order.
 */
#include "model/product_model.h"

#include "model/record_test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::testing;

namespace {

// Stands for a missing key: changed() removes a key whose new value is undefined, whereas a null
// would be stored under it.
const QJsonValue kAbsent(QJsonValue::Undefined);

// The base of the product rows, which change just the keys they are about. The serial numbers
// stand as S-2, S-1, so a read that sorted them would fail the comparison.
QJsonObject storedProduct()
{
    return {
        {u"productName"_s, u"Riz parfumé 5 kg"_s},
        {u"productCategory"_s, u"Épicerie"_s},
        {u"size"_s, u"5 kg"_s},
        {u"color"_s, u"null"_s},
        {u"weight"_s, u"5"_s},
        {u"capacity"_s, u"null"_s},
        {u"type"_s, u"Brisure"_s},
        {u"warranty"_s, u"0 Mois"_s},
        {u"brandName"_s, u"Royal"_s},
        {u"productCode"_s, u"RZ-005"_s},
        {u"productStock"_s, u"40"_s},
        {u"productUnit"_s, u"Sac"_s},
        {u"productSalePrice"_s, u"4500"_s},
        {u"productPurchasePrice"_s, u"3900"_s},
        {u"productDiscount"_s, u"0"_s},
        {u"productWholeSalePrice"_s, u"4300"_s},
        {u"productDealerPrice"_s, u"4200"_s},
        {u"productManufacturer"_s, u"Royal SA"_s},
        {u"productPicture"_s, u"https://example.com/riz.png"_s},
        {u"serialNumber"_s, QJsonArray{u"S-2"_s, u"S-1"_s}},
        {u"time"_s, 1700000000000LL},
    };
}

// What storedProduct() must read as, field for field, so a change to one needs the same change in
// the other. The stored "time" has no counterpart here, and the "null" texts stay four-letter
// texts rather than becoming empty.
ProductModel readProduct()
{
    return {
        .productName = u"Riz parfumé 5 kg"_s,
        .productCategory = u"Épicerie"_s,
        .size = u"5 kg"_s,
        .color = u"null"_s,
        .weight = u"5"_s,
        .capacity = u"null"_s,
        .type = u"Brisure"_s,
        .warranty = u"0 Mois"_s,
        .brandName = u"Royal"_s,
        .productCode = u"RZ-005"_s,
        .productStock = u"40"_s,
        .productUnit = u"Sac"_s,
        .productSalePrice = u"4500"_s,
        .productPurchasePrice = u"3900"_s,
        .productDiscount = u"0"_s,
        .productWholeSalePrice = u"4300"_s,
        .productDealerPrice = u"4200"_s,
        .productManufacturer = u"Royal SA"_s,
        .productPicture = u"https://example.com/riz.png"_s,
        .serialNumber = {u"S-2"_s, u"S-1"_s},
    };
}

// The flags alternate between true and false in this order, so a flag read from its neighbour's
// key gets the wrong value and the comparison fails.
QJsonObject storedCategory()
{
    return {
        {u"categoryName"_s, u"Épicerie"_s}, {u"variationSize"_s, true},
        {u"variationColor"_s, false},       {u"variationWeight"_s, true},
        {u"variationCapacity"_s, false},    {u"variationType"_s, true},
        {u"variationWarranty"_s, false},
    };
}

} // namespace

class ProductModelTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void keyOrder_data();
    void keyOrder();
};

void ProductModelTest::reads_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("failure"); // empty: the read succeeds

    // A row that must succeed: the empty failure text sends checkReading() down its comparing
    // branch, so the expected record has to be complete, not just the changed fields.
    const auto product = [](const char* name, const JsonFields& stored,
                            const ProductModel& expected) {
        QTest::newRow(name) << u"product"_s << QJsonValue(changed(storedProduct(), stored))
                            << QVariant::fromValue(expected) << QString();
    };
    // A row that must fail: checkReading() returns before it looks at the expected record, so an
    // invalid QVariant is enough here.
    const auto damaged = [](const char* name, const JsonFields& stored, const QString& failure) {
        QTest::newRow(name) << u"product"_s << QJsonValue(changed(storedProduct(), stored))
                            << QVariant() << failure;
    };

    product("complete product", {}, readProduct());
    // A number becomes the text that writes it, 12 giving "12" and 4500.5 giving "4500.5", without
    // padding to two decimals.
    ProductModel numbers = readProduct();
    numbers.productStock = u"12"_s;
    numbers.productSalePrice = u"4500.5"_s;
    product("numbers read as their text form",
            {{u"productStock"_s, 12}, {u"productSalePrice"_s, 4500.5}}, numbers);
    // A missing text reads as the word "null", not as an empty text, while a missing list reads as
    // an empty list.
    ProductModel bare = readProduct();
    bare.productCode = u"null"_s;
    bare.productPicture = u"null"_s;
    bare.serialNumber.clear();
    product(
        "absent texts read as null, absent serial numbers as none",
        {{u"productCode"_s, kAbsent}, {u"productPicture"_s, kAbsent}, {u"serialNumber"_s, kAbsent}},
        bare);
    // Unlike productCode above, productName has no fallback. The failure is a fragment, as
    // checkReading() looks for it anywhere in the message.
    damaged("without productName", {{u"productName"_s, kAbsent}}, u"« productName » manque"_s);
    damaged("productName as a number", {{u"productName"_s, 5}},
            u"« productName » doit être un texte"_s);
    // One number among the texts fails the whole list; it is neither skipped nor turned into "2",
    // although a number in productStock is converted.
    damaged("a serial number that is a number", {{u"serialNumber"_s, QJsonArray{u"S-1"_s, 2}}},
            u"« serialNumber » doit être une liste de textes"_s);
    damaged("serial numbers as one text", {{u"serialNumber"_s, u"S-1"_s}},
            u"« serialNumber » doit être une liste de textes"_s);
    // Built without changed(), since the stored value is a list and has no keys to change. The
    // message names no key, as the failure concerns the value as a whole.
    QTest::newRow("product not a map") << u"product"_s << QJsonValue(QJsonArray()) << QVariant()
                                       << u"Produit illisible : ce n’est pas un enregistrement."_s;

    const CategoryModel category{.categoryName = u"Épicerie"_s,
                                 .size = true,
                                 .color = false,
                                 .weight = true,
                                 .capacity = false,
                                 .type = true,
                                 .warranty = false};
    QTest::newRow("category, each flag from its own key")
        << u"category"_s << QJsonValue(storedCategory()) << QVariant::fromValue(category)
        << QString();
    // A missing flag is an error and does not count as false, so an incomplete category cannot
    // pass for one without that variation.
    QTest::newRow("category without variationWarranty")
        << u"category"_s
        << QJsonValue(changed(storedCategory(), {{u"variationWarranty"_s, kAbsent}})) << QVariant()
        << u"« variationWarranty » manque"_s;
    // The text "true" is not taken for the flag true. Just the quoted key is looked for, so the
    // rest of the wording may change without touching this row.
    QTest::newRow("category flag as text")
        << u"category"_s << QJsonValue(changed(storedCategory(), {{u"variationSize"_s, u"true"_s}}))
        << QVariant() << u"« variationSize »"_s;

    QTest::newRow("brand") << u"brand"_s << QJsonValue(QJsonObject{{u"brandName"_s, u"Royal"_s}})
                           << QVariant::fromValue(BrandsModel{.brandName = u"Royal"_s})
                           << QString();
    // A brand name must already be a text, whereas the unit rows below turn the number 3 into "3".
    QTest::newRow("brand name as a number")
        << u"brand"_s << QJsonValue(QJsonObject{{u"brandName"_s, 3}}) << QVariant()
        << u"Marque illisible : la valeur « brandName » doit être un texte."_s;

    QTest::newRow("unit") << u"unit"_s << QJsonValue(QJsonObject{{u"unitName"_s, u"Sac"_s}})
                          << QVariant::fromValue(UnitModel{.unitName = u"Sac"_s}) << QString();
    // An empty map is a readable unit: its name falls back to "null", and since that text is then
    // written out, the second read in checkReading() finds it stored.
    QTest::newRow("unit absent reads null")
        << u"unit"_s << QJsonValue(QJsonObject()) << QVariant::fromValue(UnitModel{u"null"_s})
        << QString();
    QTest::newRow("unit as a number reads its text")
        << u"unit"_s << QJsonValue(QJsonObject{{u"unitName"_s, 3}})
        << QVariant::fromValue(UnitModel{u"3"_s}) << QString();
}

// Picks the template argument of checkReading() from the row's type name. An unlisted name falls
// through to ProductModel, so a new record type needs a branch here as well as its rows. A failed
// check returns from checkReading() and not from this function, so steps added after the calls
// would still run.
void ProductModelTest::reads()
{
    QFETCH(QString, type);
    QFETCH(QJsonValue, stored);
    QFETCH(QVariant, expected);
    QFETCH(QString, failure);
    if (type == u"category"_s)
        checkReading<CategoryModel>(stored, expected, failure);
    else if (type == u"brand"_s)
        checkReading<BrandsModel>(stored, expected, failure);
    else if (type == u"unit"_s)
        checkReading<UnitModel>(stored, expected, failure);
    else
        checkReading<ProductModel>(stored, expected, failure);
}

// The keys are collected while the table is built, and from toFields(), a list of pairs that keeps
// its order. The "time" key is expected last, where toString() in the test support looks for it to
// drop it.
void ProductModelTest::keyOrder_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("product") << keysOf(readProduct().toFields())
                             << QStringList{u"productName"_s,
                                            u"productCategory"_s,
                                            u"size"_s,
                                            u"color"_s,
                                            u"weight"_s,
                                            u"capacity"_s,
                                            u"type"_s,
                                            u"warranty"_s,
                                            u"brandName"_s,
                                            u"productCode"_s,
                                            u"productStock"_s,
                                            u"productUnit"_s,
                                            u"productSalePrice"_s,
                                            u"productPurchasePrice"_s,
                                            u"productDiscount"_s,
                                            u"productWholeSalePrice"_s,
                                            u"productDealerPrice"_s,
                                            u"productManufacturer"_s,
                                            u"productPicture"_s,
                                            u"serialNumber"_s,
                                            u"time"_s};
    // The written order is not that of storedCategory(): variationWeight comes after variationType
    // here. A default record suffices, since its keys are compared and its values are not.
    QTest::newRow("category") << keysOf(CategoryModel().toFields())
                              << QStringList{u"categoryName"_s,      u"variationSize"_s,
                                             u"variationColor"_s,    u"variationCapacity"_s,
                                             u"variationType"_s,     u"variationWeight"_s,
                                             u"variationWarranty"_s, u"time"_s};
    QTest::newRow("brand") << keysOf(BrandsModel().toFields())
                           << QStringList{u"brandName"_s, u"time"_s};
    QTest::newRow("unit") << keysOf(UnitModel().toFields())
                          << QStringList{u"unitName"_s, u"time"_s};
}

// QCOMPARE on the lists checks length and position, so a missing, extra or moved key fails.
void ProductModelTest::keyOrder()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expected);
    QCOMPARE(keys, expected);
}

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ProductModelTest)
#include "product_model_test.moc"
