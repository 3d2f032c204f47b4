/*
 * Checks the rules for product texts as plain functions, without widgets or a store: what a typed
 * quantity, price or name must look like, how a warranty is split and joined, and which products a
 * search keeps. The validators take a text and return the message to show, an empty one meaning
 * the text passes. Combined with firstOf(), they report the first failing rule, so their order
 * decides the message. Each test reads its cases from the _data function of the same name.
 */
#include "ui/product/product_checks.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::productchecks;

class ProductChecksTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quantityChecksInOrder_data();
    void quantityChecksInOrder();
    void priceChecksInOrder_data();
    void priceChecksInOrder();
    void nameChecksInOrder_data();
    void nameChecksInOrder();
    void warrantyOpens_data();
    void warrantyOpens();
    void warrantyIsWritten_data();
    void warrantyIsWritten();
    void search_data();
    void search();
};

namespace {

// The tests hand these messages to the validators and expect them back, so a comparison tells
// which rule refused the text.
const QString kQuantityRequired = u"La quantité de produit est requise."_s;
const QString kQuantityNumber = u"Entrez la quantité en nombre."_s;
const QString kPriceRequired = u"Le prix d'achat du produit est requis."_s;
const QString kPriceNumber = u"Entrez le prix en nombre."_s;
const QString kNameRequired = u"Le nom du produit est requis."_s;
const QString kNameTaken = u"Le nom du produit existe déjà."_s;

} // namespace

void ProductChecksTest::quantityChecksInOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("whole") << u"12"_s << QString();
    QTest::newRow("blanks around are trimmed") << u" 12 "_s << QString();
    QTest::newRow("empty") << u""_s << kQuantityRequired;
    QTest::newRow("blanks only") << u"   "_s << kQuantityRequired;
    // The word "null" counts as no text at all, so it gets the "required" message and not the one
    // about numbers.
    QTest::newRow("null") << u"null"_s << kQuantityRequired;
    QTest::newRow("fraction could never be sold") << u"2.5"_s << kQuantityNumber;
    QTest::newRow("negative") << u"-3"_s << kQuantityNumber;
    QTest::newRow("letters") << u"douze"_s << kQuantityNumber;
}

void ProductChecksTest::quantityChecksInOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // required() stands first: an empty text is no number either, and in the other order it would
    // be reported as a bad number.
    const Validator check =
        validators::firstOf({required(kQuantityRequired), stock(kQuantityNumber)});
    QCOMPARE(check(text), message);
}

void ProductChecksTest::priceChecksInOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("optional");
    QTest::addColumn<QString>("message");
    QTest::newRow("whole") << u"500"_s << false << QString();
    QTest::newRow("two decimals, trimmed") << u" 12.25 "_s << false << QString();
    QTest::newRow("empty required") << u""_s << false << kPriceRequired;
    QTest::newRow("empty optional") << u""_s << true << QString();
    QTest::newRow("three decimals") << u"1.005"_s << false << kPriceNumber;
    QTest::newRow("negative") << u"-1"_s << false << kPriceNumber;
    QTest::newRow("NaN") << u"NaN"_s << false << kPriceNumber;
    // Optional excuses an empty text only. Anything typed still has to be a plain number with at
    // most two decimals, so the exponent and the comma are refused here too.
    QTest::newRow("exponent") << u"1e400"_s << true << kPriceNumber;
    QTest::newRow("comma") << u"1,5"_s << true << kPriceNumber;
}

void ProductChecksTest::priceChecksInOrder()
{
    QFETCH(QString, text);
    QFETCH(bool, optional);
    QFETCH(QString, message);
    const Validator check =
        optional ? optionalPrice(kPriceNumber)
                 : validators::firstOf({required(kPriceRequired), price(kPriceNumber)});
    QCOMPARE(check(text), message);
}

void ProductChecksTest::nameChecksInOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("new name") << u"Sucre"_s << QString();
    // Names are compared by key, without regard to case or blanks: "Coca  Cola" with two blanks
    // meets the stored "coca cola".
    QTest::newRow("same up to case and blanks") << u"Coca  Cola"_s << kNameTaken;
    QTest::newRow("same with blanks at the end") << u"coca cola  "_s << kNameTaken;
    QTest::newRow("null is empty") << u"null"_s << kNameRequired;
    QTest::newRow("blanks only are empty") << u"   "_s << kNameRequired;
}

void ProductChecksTest::nameChecksInOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    ProductModel stored;
    stored.productName = u"coca cola"_s;
    const Validator check =
        validators::firstOf({required(kNameRequired), notTaken(nameKeys({stored}), kNameTaken)});
    QCOMPARE(check(text), message);
}

void ProductChecksTest::warrantyOpens_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("written"); // what the form writes when saved as it opened
    QTest::newRow("months") << u"12 Mois"_s << u"12"_s << u"Mois"_s << u"12 Mois"_s;
    QTest::newRow("year") << u"1 Année"_s << u"1"_s << u"Année"_s << u"1 Année"_s;
    // An unknown unit word falls back to "Jour" while the number stays, so a record holding "2
    // ans" is written as "2 Jour" if the form is saved as it opened.
    QTest::newRow("other word") << u"2 ans"_s << u"2"_s << u"Jour"_s << u"2 Jour"_s;
    QTest::newRow("unit words are case-sensitive")
        << u"6 mois"_s << u"6"_s << u"Jour"_s << u"6 Jour"_s;
    QTest::newRow("a fraction keeps its whole part only")
        << u"1.5 Mois"_s << u"1"_s << u"Mois"_s << u"1 Mois"_s;
    QTest::newRow("blanks around") << u" 3 Année "_s << u"3"_s << u"Année"_s << u"3 Année"_s;
    // Without a number there is no warranty to write, so the unit alone yields an empty text.
    QTest::newRow("a unit without a number") << u"Mois"_s << QString() << u"Mois"_s << QString();
    // With nothing stored the unit starts at "Année", unlike the "Jour" given for a word that is
    // not recognised.
    QTest::newRow("null") << u"null"_s << QString() << u"Année"_s << QString();
    QTest::newRow("empty") << QString() << QString() << u"Année"_s << QString();
}

void ProductChecksTest::warrantyOpens()
{
    QFETCH(QString, stored);
    QFETCH(QString, number);
    QFETCH(QString, unit);
    QFETCH(QString, written);
    const WarrantyParts parts = splitWarranty(stored);
    QCOMPARE(parts.number, number);
    QCOMPARE(parts.unit, unit);
    // Split and join are run one after the other, as on opening and saving. The result equals the
    // stored text only where that text was already in the written form.
    QCOMPARE(warrantyText(parts.number, parts.unit), written);
}

void ProductChecksTest::warrantyIsWritten_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("written");
    QTest::newRow("number and unit") << u"12"_s << u"Année"_s << u"12 Année"_s;
    // Only the number is cleaned here: " 6 " loses its blanks before it is joined to the unit with
    // a single one.
    QTest::newRow("number trimmed") << u" 6 "_s << u"Jour"_s << u"6 Jour"_s;
    QTest::newRow("no number, whatever the unit") << QString() << u"Mois"_s << QString();
    QTest::newRow("blanks only") << u"  "_s << u"Mois"_s << QString();
    QTest::newRow("null") << u"null"_s << u"Mois"_s << QString();
}

void ProductChecksTest::warrantyIsWritten()
{
    QFETCH(QString, number);
    QFETCH(QString, unit);
    QFETCH(QString, written);
    QCOMPARE(warrantyText(number, unit), written);
}

void ProductChecksTest::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("shown");
    QTest::newRow("nothing typed") << u""_s << true;
    QTest::newRow("blanks only") << u"   "_s << true;
    QTest::newRow("name in capitals") << u"COCA"_s << true;
    QTest::newRow("brand") << u" fanta"_s << true;
    // Name and brand ignore case, the code does not. "CC" is in neither "Coca cola" nor "Fanta" in
    // any case, and "cc7" holds it only in small letters, so the product stays hidden.
    QTest::newRow("code is case-sensitive") << u"CC"_s << false;
    QTest::newRow("code as typed") << u"cc7"_s << true;
    QTest::newRow("purchase price") << u"350"_s << true;
    QTest::newRow("no match") << u"riz"_s << false;
}

void ProductChecksTest::search()
{
    QFETCH(QString, search);
    QFETCH(bool, shown);
    ProductModel product;
    product.productName = u"Coca cola"_s;
    product.brandName = u"Fanta"_s;
    product.productCode = u"cc7"_s;
    product.productPurchasePrice = u"350"_s;
    product.productSalePrice = u"500"_s;
    // One product serves all rows, with a different text in each field that the rows search, so a
    // hit can be traced to its field.
    QCOMPARE(matchesSearch(product, search), shown);
}

// No widget is created here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(ProductChecksTest)
#include "product_checks_test.moc"
