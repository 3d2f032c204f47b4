#include "routine/purchase_storing.h"

#include "model/daily_transaction_model.h"
#include "routine/due_collection.h"
#include "routine_till.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

const std::string kProfile = "Personal Information";
const std::string kPurchases = "Purchase Transition";
const std::string kJournal = "Daily Transaction";

PurchaseStoring storingOf(Till& till)
{
    return PurchaseStoring(till.clients.rest, till.state, till.routines);
}

void seedProfile(RunningStore& store, const Account& owner, int purchaseCounter, int balance)
{
    store.seed({owner.uid, kProfile}, Json{{"companyName", "Chez Awa"},
                                           {"saleInvoiceCounter", 1},
                                           {"purchaseInvoiceCounter", purchaseCounter},
                                           {"dueInvoiceCounter", 1},
                                           {"shopOpeningBalance", 0},
                                           {"remainingShopBalance", balance}});
}

Json product(const std::string& code, const std::string& stock, const Json& serials = {})
{
    return productRecord(code, stock, serials);
}

Json supplier(const std::string& name, const std::string& phone, const std::string& due)
{
    return partyRecord(name, phone, due, "Fournisseur");
}

// A cart line as the purchase screen makes it: a copy of the product, the quantity as stock.
ProductModel line(const QString& key, const QString& code, const QString& price,
                  const QString& quantity, const QStringList& serials = {})
{
    ProductModel l;
    l.productName = u"Article "_s + code;
    l.productCategory = u"Divers"_s;
    l.productCode = code;
    l.productStock = quantity;
    l.productUnit = u"Pièces (PC)"_s;
    l.productSalePrice = u"150"_s;
    l.productPurchasePrice = price;
    l.serialNumber = serials;
    l.storeKey = key;
    return l;
}

Money money(const QString& text)
{
    return *Money::parse(text, Money::Grammar::Stored);
}

Money storedMoney(const Json& value)
{
    return *Money::fromJson(QJsonValue(value.get<double>()));
}

PurchaseStoring::Request request(const QList<ProductModel>& lines, Money total, Money received,
                                 const QString& supplierKey = u"s1"_s,
                                 const QString& supplierType = u"Fournisseur"_s)
{
    PurchaseStoring::Request r;
    r.purchase.customerName = u"Moussa"_s;
    r.purchase.customerPhone = u"7700"_s;
    r.purchase.customerType = supplierType;
    r.purchase.invoiceNumber = u"1"_s; // the number the screen showed; the reserved one replaces it
    r.purchase.purchaseDate = u"2026-12-15 10:00:00.000"_s;
    r.purchase.totalAmount = total;
    r.purchase.productList = lines;
    r.supplierKey = supplierKey;
    r.received = received;
    r.paymentType = u"Espèce (Cash)"_s;
    return r;
}

double number(const Json& value)
{
    return value.get<double>();
}

std::string text(RunningStore& store, const Account& owner, const std::string& path)
{
    return storedAt(store, owner, path).get<std::string>();
}

} // namespace

class PurchaseStoringTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void oneWriteStoresTheWholePurchase();
    void paymentAndItsEffects_data();
    void paymentAndItsEffects();
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();
    void aRefusalTakesNoNumberWhateverTheCart();
    void aDueCollectionPaysThePurchaseOff();

private:
    QTemporaryDir m_dir;
};

void PurchaseStoringTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void PurchaseStoringTest::oneWriteStoresTheWholePurchase()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 7, 1000);
    store.seed({owner.uid, "Products", "p1"}, product("A1", "5"));
    store.seed({owner.uid, "Products", "p2"}, product("SER", "-1", Json::array({"S1"})));
    store.seed({owner.uid, "Products", "p3"}, product("Z9", "8"));
    store.seed({owner.uid, "Customers", "s1"}, supplier("Moussa", "7700", "250"));
    // Another supplier with the same phone is never touched.
    store.seed({owner.uid, "Customers", "s2"}, supplier("Moussa bis", "7700", "10"));
    Till till(store, m_dir.filePath(u"one.ini"_s), owner);

    // Two lines of one product make one stock write.
    const QList<ProductModel> lines = {
        line(u"p1"_s, u"A1"_s, u"100"_s, u"2"_s),
        line(u"p2"_s, u"SER"_s, u"700"_s, u"2"_s, {u"S2"_s, u"S3"_s}),
        line(u"p1"_s, u"A1"_s, u"100"_s, u"1"_s)};
    PurchaseStoring::Request r =
        request(lines, Money::fromWhole(1650), Money::fromWhole(1000), u"s1"_s);
    r.purchase.discountAmount = Money::fromWhole(50);
    r.paymentType = u"Virement bancaire"_s;
    PurchaseStoring storing = storingOf(till);
    const Result<PurchaseTransactionModel> done = finish(storing.store(r));
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
    const QString key = storing.purchaseKey();
    QCOMPARE(done.value().storeKey, key);
    QCOMPARE(done.value().invoiceNumber, u"7"_s);
    QCOMPARE(PurchaseStoring::subtotal(done.value()), Money::fromWhole(1700));

    // One update, with exactly these paths.
    QVERIFY(storing.lastUpdate().has_value());
    const Json journal = storedAt(store, owner, kJournal);
    QCOMPARE(journal.size(), std::size_t(1));
    const std::string journalKey = journal.begin().key();
    QStringList paths = storing.lastUpdate()->keys();
    paths.sort();
    QStringList expected = {u"Customers/s1/due"_s,
                            u"Daily Transaction/"_s + QString::fromStdString(journalKey),
                            u"Personal Information/remainingShopBalance"_s,
                            u"Products/p1/productStock"_s,
                            u"Products/p2/productStock"_s,
                            u"Products/p2/serialNumber"_s,
                            u"Purchase Transition/"_s + key};
    expected.sort();
    QCOMPARE(paths, expected);

    const Json purchases = storedAt(store, owner, kPurchases);
    QCOMPARE(purchases.size(), std::size_t(1));
    QCOMPARE(purchases.begin().key(), key.toStdString());
    const Json purchase = purchases.begin().value();
    QCOMPARE(purchase.at("customerName").get<std::string>(), std::string("Moussa"));
    QCOMPARE(purchase.at("customerType").get<std::string>(), std::string("Fournisseur"));
    QCOMPARE(purchase.at("invoiceNumber").get<std::string>(), std::string("7"));
    QCOMPARE(purchase.at("purchaseDate").get<std::string>(),
             std::string("2026-12-15 10:00:00.000"));
    QCOMPARE(purchase.at("isPaid").get<bool>(), false);
    QCOMPARE(number(purchase.at("totalAmount")), 1650.0);
    QCOMPARE(number(purchase.at("discountAmount")), 50.0);
    QCOMPARE(number(purchase.at("dueAmount")), 650.0);
    QCOMPARE(number(purchase.at("returnAmount")), 0.0);
    QCOMPARE(number(purchase.at("amountReceipt")), 1000.0);
    QCOMPARE(purchase.at("paymentType").get<std::string>(), std::string("Virement bancaire"));
    QCOMPARE(purchase.at("sellerName").get<std::string>(), std::string("Admin"));
    QVERIFY(purchase.contains("time"));
    const Json stored = purchase.at("productList");
    QCOMPARE(stored.size(), std::size_t(3));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(stored[i].is_object());
        QCOMPARE(stored[i].at("productStock").get<std::string>(),
                 lines[i].productStock.toStdString());
        QCOMPARE(stored[i].at("productCode").get<std::string>(),
                 lines[i].productCode.toStdString());
        QVERIFY(!stored[i].contains("storeKey"));
    }
    QVERIFY(stored[1].at("serialNumber") == Json::array({"S2", "S3"}));

    // The stock rises once per product; the numbers bought follow those in stock.
    QCOMPARE(text(store, owner, "Products/p1/productStock"), std::string("8"));
    QCOMPARE(text(store, owner, "Products/p2/productStock"), std::string("1"));
    QVERIFY(storedAt(store, owner, "Products/p2/serialNumber") == Json::array({"S1", "S2", "S3"}));
    QCOMPARE(text(store, owner, "Products/p3/productStock"), std::string("8"));
    // The catalogue's prices stay.
    QCOMPARE(text(store, owner, "Products/p2/productPurchasePrice"), std::string("100"));
    QCOMPARE(text(store, owner, "Customers/s1/due"), std::string("900"));
    QCOMPARE(text(store, owner, "Customers/s2/due"), std::string("10"));

    const Json entry = journal.begin().value();
    QCOMPARE(entry.at("name").get<std::string>(), std::string("Moussa"));
    QCOMPARE(entry.at("date").get<std::string>(), std::string("2026-12-15 10:00:00.000"));
    QCOMPARE(entry.at("type").get<std::string>(), std::string("Achat"));
    QCOMPARE(entry.at("id").get<std::string>(), std::string("7"));
    QCOMPARE(number(entry.at("total")), 1650.0);
    QCOMPARE(number(entry.at("paymentIn")), 0.0);
    QCOMPARE(number(entry.at("paymentOut")), 1000.0);
    QCOMPARE(number(entry.at("remainingBalance")), 0.0);
    QVERIFY(!entry.contains("saleTransactionModel"));
    // The entry reads back with the purchase in it.
    const Result<DailyTransactionModel> read = DailyTransactionModel::fromJson(
        QJsonDocument::fromJson(QByteArray::fromStdString(entry.dump())).object());
    QVERIFY2(read.ok(), qPrintable(read ? QString() : read.error().message));
    QVERIFY(read.value().purchaseTransactionModel.has_value());
    QCOMPARE(read.value().purchaseTransactionModel->invoiceNumber, u"7"_s);
    QCOMPARE(read.value().purchaseTransactionModel->productList->size(), 3);
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 0);
    QCOMPARE(storedAt(store, owner, kProfile + "/purchaseInvoiceCounter").get<qint64>(), 8);
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<qint64>(), 1);

    // Asked again, the stored purchase is given back and nothing more is written.
    const Result<PurchaseTransactionModel> again = finish(storing.store(r));
    QVERIFY(again.ok());
    QCOMPARE(again.value().invoiceNumber, u"7"_s);
    QCOMPARE(countOf(store, owner, kPurchases), std::size_t(1));
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 0);
}

void PurchaseStoringTest::paymentAndItsEffects_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("supplierKey");
    QTest::addColumn<QString>("dueAmount");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("paymentOut");
    QTest::addColumn<QString>("dueAfter"); // the stored due of s1
    QTest::addColumn<qint64>("balanceAfter");

    QTest::newRow("1000 on 850: change 150, no due written")
        << u"850"_s << u"1000"_s << u"s1"_s << u"0"_s << u"150"_s << u"850"_s << u"250"_s
        << qint64(150);
    QTest::newRow("500 on 850: the supplier is owed 350 more")
        << u"850"_s << u"500"_s << u"s1"_s << u"350"_s << u"0"_s << u"500"_s << u"600"_s
        << qint64(500);
    QTest::newRow("12.5 on 850: the due on screen is stored, cut to francs for the supplier")
        << u"850"_s << u"12.5"_s << u"s1"_s << u"837.5"_s << u"0"_s << u"12.5"_s << u"1087"_s
        << qint64(987);
    QTest::newRow("nothing paid: the whole total is due")
        << u"850"_s << u"0"_s << u"s1"_s << u"850"_s << u"0"_s << u"0"_s << u"1100"_s
        << qint64(1000);
    QTest::newRow("paid in full to a supplier removed meanwhile")
        << u"850"_s << u"850"_s << u"gone"_s << u"0"_s << u"0"_s << u"850"_s << u"250"_s
        << qint64(150);
    QTest::newRow("a due below one franc leaves the supplier")
        << u"100.5"_s << u"100"_s << u"s1"_s << u"0.5"_s << u"0"_s << u"100"_s << u"250"_s
        << qint64(900);
    QTest::newRow("half a franc paid lowers the balance by one")
        << u"0.5"_s << u"0.5"_s << u"s1"_s << u"0"_s << u"0"_s << u"0.5"_s << u"250"_s
        << qint64(999);
}

void PurchaseStoringTest::paymentAndItsEffects()
{
    QFETCH(QString, total);
    QFETCH(QString, received);
    QFETCH(QString, supplierKey);
    QFETCH(QString, dueAmount);
    QFETCH(QString, change);
    QFETCH(QString, paymentOut);
    QFETCH(QString, dueAfter);
    QFETCH(qint64, balanceAfter);

    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 1, 1000);
    store.seed({owner.uid, "Products", "p1"}, product("A1", "2"));
    store.seed({owner.uid, "Customers", "s1"}, supplier("Moussa", "7700", "250"));
    Till till(store, m_dir.filePath(u"payment.ini"_s), owner);

    PurchaseStoring storing = storingOf(till);
    const Result<PurchaseTransactionModel> done = finish(storing.store(request(
        {line(u"p1"_s, u"A1"_s, u"850"_s, u"1"_s)}, money(total), money(received), supplierKey)));
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
    const PurchaseTransactionModel& purchase = done.value();
    QCOMPARE(purchase.dueAmount, money(dueAmount));
    QCOMPARE(purchase.returnAmount, money(change));
    QCOMPARE(purchase.amountReceipt, money(received));
    QCOMPARE(*purchase.isPaid, purchase.dueAmount == Money());

    const Json stored = storedAt(store, owner, kPurchases).begin().value();
    QCOMPARE(storedMoney(stored.at("dueAmount")), purchase.dueAmount);
    QCOMPARE(storedMoney(stored.at("returnAmount")), purchase.returnAmount);
    QCOMPARE(storedMoney(stored.at("amountReceipt")), purchase.amountReceipt);
    const Json entry = storedAt(store, owner, kJournal).begin().value();
    QCOMPARE(storedMoney(entry.at("paymentOut")), money(paymentOut));
    QCOMPARE(text(store, owner, "Customers/s1/due"), dueAfter.toStdString());
    QCOMPARE(storing.lastUpdate()->contains(u"Customers/s1/due"_s), dueAfter != u"250"_s);
    QVERIFY(!storing.lastUpdate()->contains(u"Customers/gone/due"_s));
    QVERIFY(storedAt(store, owner, "Customers/gone").is_null());
    QCOMPARE(text(store, owner, "Products/p1/productStock"), std::string("3"));
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(),
             balanceAfter);
}

void PurchaseStoringTest::refusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("productKey");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QStringList>("serials"); // of the line of A1, bought 2
    QTest::addColumn<QString>("supplierKey");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("supplierType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("counterAfter");

    const QStringList fresh = {u"S3"_s, u"S4"_s};
    QTest::newRow("shop without a profile") << false << u"p1"_s << u"5"_s << fresh << u"s1"_s
                                            << u"250"_s << u"Fournisseur"_s << u"NO_PROFILE"_s << 0;
    QTest::newRow("product removed meanwhile")
        << true << u"gone"_s << u"5"_s << fresh << u"s1"_s << u"250"_s << u"Fournisseur"_s
        << u"NOT_FOUND"_s << 7;
    QTest::newRow("stock with a fraction")
        << true << u"p1"_s << u"4.5"_s << fresh << u"s1"_s << u"250"_s << u"Fournisseur"_s
        << u"INVALID_RECORD"_s << 7;
    QTest::newRow("stock that is no number")
        << true << u"p1"_s << u"null"_s << fresh << u"s1"_s << u"250"_s << u"Fournisseur"_s
        << u"INVALID_RECORD"_s << 7;
    QTest::newRow("serial number already in stock, in another case and with blanks")
        << true << u"p1"_s << u"5"_s << QStringList{u" s1 "_s, u"S4"_s} << u"s1"_s << u"250"_s
        << u"Fournisseur"_s << u"SERIAL_TAKEN"_s << 7;
    QTest::newRow("serial number twice in the purchase")
        << true << u"p1"_s << u"5"_s << QStringList{u"S3"_s, u"s3"_s} << u"s1"_s << u"250"_s
        << u"Fournisseur"_s << u"SERIAL_TAKEN"_s << 7;
    QTest::newRow("fewer serial numbers than units")
        << true << u"p1"_s << u"5"_s << QStringList{u"S3"_s} << u"s1"_s << u"250"_s
        << u"Fournisseur"_s << u"SERIAL_COUNT"_s << 7;
    QTest::newRow("a serial product bought without its numbers")
        << true << u"p1"_s << u"5"_s << QStringList() << u"s1"_s << u"250"_s << u"Fournisseur"_s
        << u"SERIAL_COUNT"_s << 7;
    QTest::newRow("supplier removed meanwhile")
        << true << u"p1"_s << u"5"_s << fresh << u"gone"_s << u"250"_s << u"Fournisseur"_s
        << u"NOT_FOUND"_s << 7;
    QTest::newRow("supplier due with a fraction")
        << true << u"p1"_s << u"5"_s << fresh << u"s1"_s << u"12.5"_s << u"Fournisseur"_s
        << u"INVALID_RECORD"_s << 7;
    QTest::newRow("supplier due that is no number")
        << true << u"p1"_s << u"5"_s << fresh << u"s1"_s << u"1 000"_s << u"Fournisseur"_s
        << u"INVALID_RECORD"_s << 7;
    QTest::newRow("a guest leaving a due") << true << u"p1"_s << u"5"_s << fresh << u"s1"_s
                                           << u"250"_s << u"Invité"_s << u"GUEST"_s << 7;
}

void PurchaseStoringTest::refusedBeforeAnythingIsWritten()
{
    QFETCH(bool, profile);
    QFETCH(QString, productKey);
    QFETCH(QString, stock);
    QFETCH(QStringList, serials);
    QFETCH(QString, supplierKey);
    QFETCH(QString, due);
    QFETCH(QString, supplierType);
    QFETCH(QString, code);
    QFETCH(int, counterAfter);

    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    if (profile)
        seedProfile(store, owner, 7, 500);
    store.seed({owner.uid, "Products", "p1"},
               product("A1", stock.toStdString(), Json::array({"S1", "S2"})));
    store.seed({owner.uid, "Products", "p2"}, product("B2", "9"));
    store.seed({owner.uid, "Customers", "s1"}, supplier("Moussa", "7700", due.toStdString()));
    Till till(store, m_dir.filePath(u"refused.ini"_s), owner);

    PurchaseStoring storing = storingOf(till);
    const QList<ProductModel> lines = {line(u"p2"_s, u"B2"_s, u"100"_s, u"1"_s),
                                       line(productKey, u"A1"_s, u"75"_s, u"2"_s, serials)};
    const Result<PurchaseTransactionModel> done = finish(storing.store(
        request(lines, Money::fromWhole(250), Money::fromWhole(100), supplierKey, supplierType)));
    QVERIFY(!done.ok());
    QCOMPARE(done.error().code, code);
    QVERIFY(!done.error().message.isEmpty());
    QVERIFY(isClean(done.error(), {}));
    QVERIFY(!storing.lastUpdate().has_value());
    QVERIFY(!storing.isUnsettled());
    QCOMPARE(countOf(store, owner, kPurchases), std::size_t(0));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(0));
    QCOMPARE(text(store, owner, "Products/p1/productStock"), stock.toStdString());
    QVERIFY(storedAt(store, owner, "Products/p1/serialNumber") == Json::array({"S1", "S2"}));
    QCOMPARE(text(store, owner, "Products/p2/productStock"), std::string("9"));
    QCOMPARE(text(store, owner, "Customers/s1/due"), due.toStdString());
    if (profile) {
        QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<int>(), 500);
        // Refused by what the store holds, the purchase took no number.
        QCOMPARE(storedAt(store, owner, kProfile + "/purchaseInvoiceCounter").get<int>(),
                 counterAfter);
        QCOMPARE(storing.invoiceNumber(), std::optional<qint64>());
    } else {
        QVERIFY(storedAt(store, owner, kProfile).is_null());
    }
}

void PurchaseStoringTest::aRefusalTakesNoNumberWhateverTheCart()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 40, 0);
    store.seed({owner.uid, "Products", "p1"}, product("A1", "5", Json::array({"S1"})));
    store.seed({owner.uid, "Products", "p2"}, product("B2", "5"));
    store.seed({owner.uid, "Customers", "s1"}, supplier("Moussa", "7700", "0"));
    Till till(store, m_dir.filePath(u"keep.ini"_s), owner);

    PurchaseStoring storing = storingOf(till);
    const PurchaseStoring::Request taken =
        request({line(u"p1"_s, u"A1"_s, u"100"_s, u"1"_s, {u"S1"_s})}, Money::fromWhole(100),
                Money::fromWhole(100));
    QCOMPARE(finish(storing.store(taken)).error().code, u"SERIAL_TAKEN"_s);
    QCOMPARE(storing.invoiceNumber(), std::optional<qint64>());
    QCOMPARE(storedAt(store, owner, kProfile + "/purchaseInvoiceCounter").get<int>(), 40);
    const QString key = storing.purchaseKey();

    // The buyer drops the line and buys another product: the number nothing took, the same
    // keys.
    const PurchaseStoring::Request other = request({line(u"p2"_s, u"B2"_s, u"100"_s, u"3"_s)},
                                                   Money::fromWhole(300), Money::fromWhole(300));
    const Result<PurchaseTransactionModel> done = finish(storing.store(other));
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
    QCOMPARE(done.value().invoiceNumber, u"40"_s);
    QCOMPARE(storing.purchaseKey(), key);
    QCOMPARE(storedAt(store, owner, kProfile + "/purchaseInvoiceCounter").get<int>(), 41);
    QCOMPARE(text(store, owner, "Products/p2/productStock"), std::string("8"));
    QCOMPARE(text(store, owner, "Products/p1/productStock"), std::string("5"));
}

void PurchaseStoringTest::aDueCollectionPaysThePurchaseOff()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 1, 1000);
    store.seed({owner.uid, "Products", "p1"}, product("A1", "0"));
    store.seed({owner.uid, "Customers", "s1"}, supplier("Moussa", "7700", "0"));
    Till till(store, m_dir.filePath(u"due.ini"_s), owner);

    PurchaseStoring storing = storingOf(till);
    const Result<PurchaseTransactionModel> bought = finish(storing.store(request(
        {line(u"p1"_s, u"A1"_s, u"100"_s, u"5"_s)}, Money::fromWhole(500), Money::fromWhole(200))));
    QVERIFY2(bought.ok(), qPrintable(bought ? QString() : bought.error().message));
    QCOMPARE(text(store, owner, "Customers/s1/due"), std::string("300"));

    DueCollection collection(till.clients.rest, till.state, till.routines);
    DueCollection::Request pay;
    pay.partyKey = u"s1"_s;
    pay.target = DueCollection::Target::Purchase;
    pay.invoiceKey = storing.purchaseKey();
    pay.received = Money::fromWhole(120);
    pay.paymentType = u"Espèce (Cash)"_s;
    const Result<DueTransactionModel> paid = finish(collection.collect(pay));
    QVERIFY2(paid.ok(), qPrintable(paid ? QString() : paid.error().message));
    QCOMPARE(text(store, owner, "Customers/s1/due"), std::string("180"));
    QCOMPARE(
        storedMoney(storedAt(
            store, owner, kPurchases + "/" + storing.purchaseKey().toStdString() + "/dueAmount")),
        Money::fromWhole(180));
}

QTEST_GUILESS_MAIN(PurchaseStoringTest)
#include "purchase_storing_test.moc"
