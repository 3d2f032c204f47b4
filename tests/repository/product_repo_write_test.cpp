/*
 * Checks the product repository's writes against a running test store: a record is added or edited
 * through the repository, then the raw JSON is read back to see what was kept. A test that touches
 * the store first makes a temporary directory, then the store, the accounts and a till, because
 * each step needs the ones before it. Seeding the store directly stands for another till at work,
 * and fault hooks change or refuse a write on its way. No records pass from one test to the next,
 * as each test builds its own store. The serial merge rule is also checked alone, on plain lists.
 */
#include "repository/product_repo.h"

#include "cloud/shop_till.h"
#include "http/fault_hooks.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// The base class is built before the member, so clients.rest and state are ready when products
// takes them. Keep both in ShopTill, or this order no longer holds.
struct Till : ShopTill {
    Till(RunningStore& store, const QString& file, const Account& owner)
        : ShopTill(store, file, owner)
        , products(clients.rest, state)
    {
    }
    ProductRepo products;
};

// Reads with the owner's account and past the repository, so a test sees what the store holds and
// not what the till believes. The path is relative to the owner's node: "Products/-a" is asked for
// as "/<uid>/Products/-a.json". A path with nothing stored comes back as JSON null, which several
// tests rely on.
Json stored(RunningStore& store, const Account& owner, const std::string& path)
{
    return store.send(owner, "GET", "/" + owner.uid + "/" + path + ".json").json();
}

// Stock and prices are text, as they are in the stored record. Fields left unset here, such as the
// discount, let a test see how an empty one is written.
ProductModel riz()
{
    ProductModel product;
    product.productName = u"Riz"_s;
    product.productCategory = u"General"_s;
    product.productCode = u"R1"_s;
    product.productStock = u"12"_s;
    product.productUnit = u"Sacs (Sac)"_s;
    product.productSalePrice = u"12.5"_s;
    product.productPurchasePrice = u"10"_s;
    product.serialNumber = {u"SN1"_s, u"SN2"_s};
    return product;
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, which gives its rows. Renaming one of a pair means renaming the other.
class ProductRepoWriteTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so that standard paths already point to Qt's test locations
    // when a till is built.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void mergedSerials_data();
    void mergedSerials();
    void addProductPostsTheWholeRecord();
    void addProductRefusesADuplicateStoredMeanwhile_data();
    void addProductRefusesADuplicateStoredMeanwhile();
    void addUnitRefusesABuiltInUnit();
    void anEditPatchesOnlyItsKeys();
    void anEditKeepsTheSerialsSoldMeanwhile();
    void anEditOfAGoneProductIsRefused();
    void aRefusedWriteIsAnError();
    void aSubUserKeepsTheCatalogueByItsRole_data();
    void aSubUserKeepsTheCatalogueByItsRole();
};

void ProductRepoWriteTest::mergedSerials_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("merged");
    QTest::newRow("additions appended") << QStringList{u"A"_s} << QStringList{u"B"_s}
                                        << QStringList{} << QStringList{u"A"_s, u"B"_s};
    QTest::newRow("removal of one taken out") << QStringList{u"A"_s, u"B"_s} << QStringList{}
                                              << QStringList{u"A"_s} << QStringList{u"B"_s};
    // A is to be removed but is already gone from the stored list, which is no error: B stays, C
    // is appended, and the result is B, C.
    QTest::newRow("sold meanwhile stays sold")
        << QStringList{u"B"_s} << QStringList{u"C"_s} << QStringList{u"A"_s}
        << QStringList{u"B"_s, u"C"_s};
    // "sn1" equals "SN 1" once case and blanks are ignored, so nothing is appended and the stored
    // spelling stays.
    QTest::newRow("addition held already up to case and blanks")
        << QStringList{u"SN 1"_s} << QStringList{u"sn1"_s} << QStringList{}
        << QStringList{u"SN 1"_s};
    QTest::newRow("everything removed")
        << QStringList{u"A"_s} << QStringList{} << QStringList{u"A"_s} << QStringList{};
}

void ProductRepoWriteTest::mergedSerials()
{
    // The fetched names must match the columns of the data slot. In this body the list named
    // stored hides the helper function of that name.
    QFETCH(QStringList, stored);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, merged);
    QCOMPARE(ProductRepo::mergedSerials(stored, added, removed), merged);
}

void ProductRepoWriteTest::addProductPostsTheWholeRecord()
{
    // Declared first so that it is destroyed last, after the till whose ini file lies in it.
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    Till till(store, dir.filePath(u"till.ini"_s), owner);

    const Result<QString> key = finish(till.products.addProduct(riz()));
    // The message is read only on failure, since a successful result holds a key and no error.
    QVERIFY2(key.ok(), key.ok() ? "" : qPrintable(key.error().message));
    const Json record = stored(store, owner, "Products/" + key.value().toStdString());
    QCOMPARE(record["productName"], Json("Riz"));
    QCOMPARE(record["productStock"], Json("12"));
    QCOMPARE(record["productSalePrice"], Json("12.5"));
    // A field the product leaves unset is written as an empty string, not left out.
    QCOMPARE(record["productDiscount"], Json(""));
    QCOMPARE(record["serialNumber"], Json::array({"SN1", "SN2"}));
    QVERIFY(record["time"].is_number_integer());
    // Pins the shape of the record: a key added or dropped fails here even when the fields checked
    // above are right.
    QCOMPARE(int(record.size()), 21);
}

void ProductRepoWriteTest::addProductRefusesADuplicateStoredMeanwhile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("nameTaken");
    // Each row clashes on one key only, "riz" with "Riz" or "r1" with "R1", so the error must tell
    // which of the two was taken.
    QTest::newRow("name equal up to case and blanks") << u"riz  "_s << u"X9"_s << true;
    QTest::newRow("code equal up to case") << u"Sucre"_s << u"r1"_s << false;
}

void ProductRepoWriteTest::addProductRefusesADuplicateStoredMeanwhile()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(bool, nameTaken);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    Till till(store, dir.filePath(u"till.ini"_s), owner);
    // Another till stored it after this form took its keys.
    store.seed({owner.uid, "Products", "-other"}, {{"productName", "Riz"}, {"productCode", "R1"}});

    ProductModel product = riz();
    product.productName = name.trimmed();
    product.productCode = code;
    const Result<QString> key = finish(till.products.addProduct(product));
    QVERIFY(!key.ok());
    QCOMPARE(ProductRepo::isDuplicateName(key.error()), nameTaken);
    QCOMPARE(ProductRepo::isDuplicateCode(key.error()), !nameTaken);
    // The one record is the seeded one, so the refused add left nothing behind.
    QCOMPARE(int(stored(store, owner, "Products").size()), 1);
}

void ProductRepoWriteTest::addUnitRefusesABuiltInUnit()
{
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    Till till(store, dir.filePath(u"till.ini"_s), owner);

    // The second argument lists the built-in units. The two spellings differ by one blank, and
    // that must not be enough to make a new unit.
    const Result<QString> refused =
        finish(till.products.addUnit(UnitModel{.unitName = u"pièces (pc)"_s}, {u"pièces(pc)"_s}));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().message, u"L'unité existe déjà."_s);
    const Result<QString> added =
        finish(till.products.addUnit(UnitModel{.unitName = u"Tas"_s}, {}));
    QVERIFY(added.ok());
    QCOMPARE(stored(store, owner, "Units/" + added.value().toStdString())["unitName"], Json("Tas"));
}

void ProductRepoWriteTest::anEditPatchesOnlyItsKeys()
{
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    Till till(store, dir.filePath(u"till.ini"_s), owner);
    store.seed({owner.uid, "Products", "-a"},
               {{"productName", "Riz"}, {"productCode", "R1"}, {"productStock", "12"}});
    // A sale lowered the stock after the form opened with "12".
    store.seed({owner.uid, "Products", "-a", "productStock"}, "9");

    ProductEdit edit;
    edit.storeKey = u"-a"_s;
    // The form hands over its stock of 12 along with the real changes. The stored stock must still
    // be 9 afterwards, or saving a new name would undo the sale.
    edit.fields = {{u"productName"_s, u"Riz parfumé"_s},
                   {u"productSalePrice"_s, u"15"_s},
                   {u"productStock"_s, u"12"_s}};
    const Result<Done> done = finish(till.products.updateProduct(edit));
    QVERIFY(done.ok());
    const Json record = stored(store, owner, "Products/-a");
    QCOMPARE(record["productName"], Json("Riz parfumé"));
    QCOMPARE(record["productSalePrice"], Json("15"));
    QCOMPARE(record["productStock"], Json("9"));
}

void ProductRepoWriteTest::anEditKeepsTheSerialsSoldMeanwhile()
{
    QTemporaryDir dir;
    // The test and the store share the hooks, which go into the settings before the store is built
    // from them.
    auto faults = std::make_shared<FaultHooks>();
    StoreSettings settings = testSettings();
    settings.faults = faults;
    RunningStore store(settings);
    const Account owner = store.signUpOwner("owner@example.com");
    Till till(store, dir.filePath(u"till.ini"_s), owner);
    // The form opened with A, B, C; a sale took B before the save.
    store.seed({owner.uid, "Products", "-a"},
               {{"productName", "Riz"}, {"serialNumber", Json::array({"A", "C"})}});
    // Another sale takes A after the edit read the list and before its write lands: the write,
    // made for the list it read, is refused (412), and the edit merges into the list read again.
    int landed = 0;
    faults->runBeforeNextWrite("-a/serialNumber", [&store, &owner, &landed] {
        store.seed({owner.uid, "Products", "-a", "serialNumber"}, Json::array({"C"}));
        ++landed;
    });

    ProductEdit edit;
    edit.storeKey = u"-a"_s;
    edit.addedSerials = {u"D"_s};
    edit.removedSerials = {u"C"_s};
    // Traced: the edit reads A, C and makes A, D, which is refused because the list is now C. Read
    // again, C is taken out and D appended, leaving D. Neither A nor B returns, because the edit
    // carries changes and not the form's whole list.
    const Result<Done> done = finish(till.products.updateProduct(edit));
    QVERIFY2(done.ok(), done.ok() ? "" : qPrintable(done.error().message));
    // Shows that the competing sale really took place during the save, and once.
    QCOMPARE(landed, 1);
    QCOMPARE(stored(store, owner, "Products/-a/serialNumber"), Json::array({"D"}));
    // Sent again after a lost answer, it changes nothing more.
    QVERIFY(finish(till.products.updateProduct(edit)).ok());
    QCOMPARE(stored(store, owner, "Products/-a/serialNumber"), Json::array({"D"}));
}

void ProductRepoWriteTest::anEditOfAGoneProductIsRefused()
{
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    Till till(store, dir.filePath(u"till.ini"_s), owner);
    store.seed({owner.uid, "Products", "-b"}, {{"productName", "Sucre"}});

    ProductEdit edit;
    edit.storeKey = u"-a"_s;
    edit.fields = {{u"productName"_s, u"Riz"_s}};
    QVERIFY(!finish(till.products.updateProduct(edit)).ok());
    // An edit written regardless would leave a record with nothing but a name under the missing
    // key.
    QVERIFY(stored(store, owner, "Products/-a").is_null());

    // Renaming onto another product's name is refused; onto its own, in other case, is not.
    edit.storeKey = u"-b"_s;
    // "SUCRE" matches the stored "Sucre", but that is the edited product itself, so the duplicate
    // check has to pass over its own key.
    edit.fields = {{u"productName"_s, u"SUCRE"_s}};
    QVERIFY(finish(till.products.updateProduct(edit)).ok());
    store.seed({owner.uid, "Products", "-c"}, {{"productName", "Riz"}});
    edit.fields = {{u"productName"_s, u"riz"_s}};
    const Result<Done> refused = finish(till.products.updateProduct(edit));
    QVERIFY(!refused.ok());
    QVERIFY(ProductRepo::isDuplicateName(refused.error()));
}

void ProductRepoWriteTest::aRefusedWriteIsAnError()
{
    QTemporaryDir dir;
    auto faults = std::make_shared<FaultHooks>();
    StoreSettings settings = testSettings();
    settings.faults = faults;
    RunningStore store(settings);
    const Account owner = store.signUpOwner("owner@example.com");
    Till till(store, dir.filePath(u"till.ini"_s), owner);

    // Set before the add, as it applies to the next write under Products.
    faults->refuseNextWrite(500, "Products");
    const Result<QString> key = finish(till.products.addProduct(riz()));
    QVERIFY(!key.ok());
    QCOMPARE(key.error().status, 500);
    // The status is kept as a number, while the message stays free of transport text.
    QVERIFY(!key.error().message.contains(u"http"_s));
    QVERIFY(stored(store, owner, "Products").is_null());
}

void ProductRepoWriteTest::aSubUserKeepsTheCatalogueByItsRole_data()
{
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<bool>("adds");
    QTest::addColumn<bool>("edits");
    // Built from the full list of flags, so a permission added later is covered by this row too.
    QStringList allButProduct;
    for (const std::string& flag : permissionFlags()) {
        if (flag != "productPermission")
            allButProduct.append(QString::fromStdString(flag));
    }
    QTest::newRow("the product permission alone")
        << QStringList{u"productPermission"_s} << true << true;
    QTest::newRow("the sale permission alone: adds from the sale screen")
        << QStringList{u"salePermission"_s} << true << false;
    QTest::newRow("every permission but the product one") << allButProduct << true << false;
    QTest::newRow("the ledger permission alone")
        << QStringList{u"ledgerPermission"_s} << false << false;
}

// A product, a category, a brand and a unit added, then the product's name and serial numbers
// edited, by a sub-user against the shop's rules.
void ProductRepoWriteTest::aSubUserKeepsTheCatalogueByItsRole()
{
    QFETCH(QStringList, granted);
    QFETCH(bool, adds);
    QFETCH(bool, edits);
    std::vector<std::string> flags;
    for (const QString& flag : granted)
        flags.push_back(flag.toStdString());
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account clerk = store.signUpSubUser(owner, "stock@example.com", flags);
    store.seed({owner.uid, "Products", "-a"},
               {{"productName", "Mil"}, {"productCode", "M1"}, {"productStock", "12"}});
    // The clerk signs in with its own account, while the last argument points the till at the
    // owner's data. Till takes no such argument, so the repository is built by hand below.
    ShopTill till(store, dir.filePath(u"clerk.ini"_s), clerk, QString::fromStdString(owner.uid));
    ProductRepo products(till.clients.rest, till.state);

    // A result converts to true on success. The four kinds of add share one expectation, so a role
    // may do all of them or none.
    QCOMPARE(bool(finish(products.addProduct(riz()))), adds);
    CategoryModel category;
    category.categoryName = u"Céréales"_s;
    QCOMPARE(bool(finish(products.addCategory(category))), adds);
    QCOMPARE(bool(finish(products.addBrand(BrandsModel{.brandName = u"Dinor"_s}))), adds);
    QCOMPARE(bool(finish(products.addUnit(UnitModel{.unitName = u"Litre"_s}, {}))), adds);
    // One edit carries both a name and a serial number, so a single answer covers both.
    ProductEdit edit;
    edit.storeKey = u"-a"_s;
    edit.fields = {{u"productName"_s, u"Mil rouge"_s}};
    edit.addedSerials = {u"SN9"_s};
    QCOMPARE(bool(finish(products.updateProduct(edit))), edits);

    const Json catalogue = stored(store, owner, "Products");
    // The seeded product is there in every row; a permitted add makes it two.
    QCOMPARE(catalogue.size(), std::size_t(adds ? 2 : 1));
    QCOMPARE(catalogue["-a"]["productName"], Json(edits ? "Mil rouge" : "Mil"));
    // Nothing was seeded in these collections, so each is null exactly when the role may not add.
    for (const char* collection : {"Categories", "Brands", "Units"})
        QCOMPARE(stored(store, owner, collection).is_null(), !adds);
}

// Runs the tests without a GUI application. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ProductRepoWriteTest)
#include "product_repo_write_test.moc"
