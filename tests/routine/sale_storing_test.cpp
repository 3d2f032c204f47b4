#include "routine/sale_storing.h"

#include "routine_till.h"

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
const std::string kSales = "Sales Transition";
const std::string kJournal = "Daily Transaction";

SaleStoring storingOf(Till& till)
{
    return SaleStoring(till.clients.rest, till.state, till.routines);
}

void seedProfile(RunningStore& store, const Account& owner, int saleCounter, int balance)
{
    store.seed({owner.uid, kProfile}, Json{{"companyName", "Chez Awa"},
                                           {"saleInvoiceCounter", saleCounter},
                                           {"purchaseInvoiceCounter", 1},
                                           {"dueInvoiceCounter", 1},
                                           {"shopOpeningBalance", 0},
                                           {"remainingShopBalance", balance}});
}

Json product(const std::string& code, const std::string& stock, const Json& serials = {})
{
    return productRecord(code, stock, serials);
}

Json customer(const std::string& name, const std::string& phone, const std::string& due)
{
    return partyRecord(name, phone, due, "Détaillant");
}

// A cart line as the sale screen makes it.
AddToCartModel line(const QString& key, const QString& code, const QString& price, qint64 quantity,
                    qint64 purchasePrice = 100, const QStringList& serials = {})
{
    AddToCartModel l;
    l.uuid = QJsonValue();
    l.product_id = code;
    l.product_name = u"Article "_s + code;
    l.product_brand_name = QJsonValue();
    l.unit_price = QJsonValue();
    l.sub_total = price;
    l.unique_check = QJsonValue();
    l.quantity = quantity;
    l.item_cart_index = -1;
    l.stock = 5;
    l.productPurchasePrice = purchasePrice;
    l.product_details = QJsonValue();
    l.serialNumber = QJsonArray::fromStringList(serials);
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

SaleStoring::Request request(const QList<AddToCartModel>& lines, Money total, Money received,
                             const QString& customerKey = {},
                             const QString& customerType = u"Détaillant"_s)
{
    SaleStoring::Request r;
    r.sale.customerName = customerKey.isEmpty() ? u"Indéfini"_s : u"Awa"_s;
    r.sale.customerPhone = customerKey.isEmpty() ? u"00"_s : u"7012"_s;
    r.sale.customerType = customerType;
    r.sale.invoiceNumber = u"1"_s; // the number the screen showed; the reserved one replaces it
    r.sale.purchaseDate = u"2026-12-15 10:00:00.000"_s;
    r.sale.totalAmount = total;
    r.sale.productList = lines;
    r.customerKey = customerKey;
    r.received = received;
    r.paymentType = u"Espèce (Cash)"_s;
    return r;
}

double number(const Json& value)
{
    return value.get<double>();
}

} // namespace

class SaleStoringTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void oneWriteStoresTheWholeSale();
    void paymentAndItsEffects_data();
    void paymentAndItsEffects();
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();
    void theCustomerIsReadAgainWhateverTheDue_data();
    void theCustomerIsReadAgainWhateverTheDue();
    void aSaleStaysWithItsShop();
    void aRefusalTakesNoNumberAndTheRetryOne();
    void aNumberLeftUnusedGoesToTheNextSale_data();
    void aNumberLeftUnusedGoesToTheNextSale();

private:
    QTemporaryDir m_dir;
};

void SaleStoringTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void SaleStoringTest::oneWriteStoresTheWholeSale()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 57, 1000);
    store.seed({owner.uid, "Products", "p1"}, product("A1", "5"));
    store.seed({owner.uid, "Products", "p2"}, product("SER", "3", Json::array({"S1", "S2", "S3"})));
    store.seed({owner.uid, "Products", "p3"}, product("Z9", "8"));
    store.seed({owner.uid, "Customers", "c1"}, customer("Awa", "7012", "250"));
    // Another customer with the same phone is never touched.
    store.seed({owner.uid, "Customers", "c2"}, customer("Awa bis", "7012", "10"));
    Till till(store, m_dir.filePath(u"one.ini"_s), owner);

    // Two lines of one product make one stock write.
    const QList<AddToCartModel> lines = {
        line(u"p1"_s, u"A1"_s, u"150"_s, 2),
        line(u"p2"_s, u"SER"_s, u"900"_s, 2, 700, {u"S2"_s, u"S3"_s}),
        line(u"p1"_s, u"A1"_s, u"150"_s, 1)};
    SaleStoring::Request r =
        request(lines, Money::fromWhole(2200), Money::fromWhole(2000), u"c1"_s);
    r.sale.discountAmount = Money::fromWhole(50);
    r.paymentType = u"Virement bancaire"_s;
    SaleStoring storing = storingOf(till);
    const Result<SaleTransactionModel> done = finish(storing.store(r));
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
    const QString saleKey = storing.saleKey();
    QCOMPARE(done.value().storeKey, saleKey);
    QCOMPARE(done.value().invoiceNumber, u"57"_s);

    // One update, with exactly these paths.
    QVERIFY(storing.lastUpdate().has_value());
    const Json journal = storedAt(store, owner, kJournal);
    QCOMPARE(journal.size(), std::size_t(1));
    const std::string journalKey = journal.begin().key();
    QStringList paths = storing.lastUpdate()->keys();
    paths.sort();
    QStringList expected = {u"Customers/c1/due"_s,
                            u"Daily Transaction/"_s + QString::fromStdString(journalKey),
                            u"Personal Information/remainingShopBalance"_s,
                            u"Products/p1/productStock"_s,
                            u"Products/p2/productStock"_s,
                            u"Products/p2/serialNumber"_s,
                            u"Sales Transition/"_s + saleKey};
    expected.sort();
    QCOMPARE(paths, expected);

    const Json sales = storedAt(store, owner, kSales);
    QCOMPARE(sales.size(), std::size_t(1));
    QCOMPARE(sales.begin().key(), saleKey.toStdString());
    const Json sale = sales.begin().value();
    QCOMPARE(sale.at("customerName").get<std::string>(), std::string("Awa"));
    QCOMPARE(sale.at("invoiceNumber").get<std::string>(), std::string("57"));
    QCOMPARE(sale.at("purchaseDate").get<std::string>(), std::string("2026-12-15 10:00:00.000"));
    QCOMPARE(sale.at("isPaid").get<bool>(), false);
    QCOMPARE(number(sale.at("totalAmount")), 2200.0);
    QCOMPARE(number(sale.at("dueAmount")), 200.0);
    QCOMPARE(number(sale.at("returnAmount")), 0.0);
    QCOMPARE(number(sale.at("amountReceipt")), 2000.0);
    QCOMPARE(number(sale.at("discountAmount")), 50.0);
    QCOMPARE(sale.at("paymentType").get<std::string>(), std::string("Virement bancaire"));
    QCOMPARE(sale.at("sellerName").get<std::string>(), std::string("Admin"));
    QCOMPARE(sale.at("totalQuantity").get<int>(), 5);
    // 450 + 1800 sold, 300 + 1400 bought, 50 off.
    QCOMPARE(number(sale.at("lossProfit")), 500.0);
    QVERIFY(sale.contains("time"));
    const Json stored = sale.at("productList");
    QCOMPARE(stored.size(), std::size_t(3));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(stored[i].is_string());
        QCOMPARE(QString::fromStdString(stored[i].get<std::string>()), lines[i].toJson());
    }

    QCOMPARE(storedAt(store, owner, "Products/p1/productStock").get<std::string>(),
             std::string("2"));
    QCOMPARE(storedAt(store, owner, "Products/p2/productStock").get<std::string>(),
             std::string("1"));
    QVERIFY(storedAt(store, owner, "Products/p2/serialNumber") == Json::array({"S1"}));
    QCOMPARE(storedAt(store, owner, "Products/p3/productStock").get<std::string>(),
             std::string("8"));
    QCOMPARE(storedAt(store, owner, "Customers/c1/due").get<std::string>(), std::string("450"));
    QCOMPARE(storedAt(store, owner, "Customers/c2/due").get<std::string>(), std::string("10"));

    const Json entry = journal.begin().value();
    QCOMPARE(entry.at("name").get<std::string>(), std::string("Awa"));
    QCOMPARE(entry.at("date").get<std::string>(), std::string("2026-12-15 10:00:00.000"));
    QCOMPARE(entry.at("type").get<std::string>(), std::string("Vente"));
    QCOMPARE(entry.at("id").get<std::string>(), std::string("57"));
    QCOMPARE(number(entry.at("total")), 2200.0);
    QCOMPARE(number(entry.at("paymentIn")), 2000.0);
    QCOMPARE(number(entry.at("paymentOut")), 0.0);
    QCOMPARE(number(entry.at("remainingBalance")), 3000.0);
    QCOMPARE(entry.at("saleTransactionModel").at("invoiceNumber").get<std::string>(),
             std::string("57"));
    QCOMPARE(entry.at("saleTransactionModel").at("productList").size(), std::size_t(3));
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 3000);
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<qint64>(), 58);

    // Asked again, the stored sale is given back and nothing more is written.
    const Result<SaleTransactionModel> again = finish(storing.store(r));
    QVERIFY(again.ok());
    QCOMPARE(again.value().invoiceNumber, u"57"_s);
    QCOMPARE(countOf(store, owner, kSales), std::size_t(1));
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 3000);
}

void SaleStoringTest::paymentAndItsEffects_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("received");
    QTest::addColumn<bool>("walkIn");
    QTest::addColumn<QString>("storedDue");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<QString>("dueAmount");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("paymentIn");
    QTest::addColumn<QString>("dueAfter");
    QTest::addColumn<QString>("stockAfter");
    QTest::addColumn<qint64>("balanceAfter");

    QTest::newRow("200 on 150: change 50, nothing due")
        << u"150"_s << u"200"_s << false << u"250"_s << qint64(1) << u"0"_s << u"50"_s << u"150"_s
        << u"250"_s << u"1"_s << qint64(150);
    QTest::newRow("100 on 150 to a customer owing 250")
        << u"150"_s << u"100"_s << false << u"250"_s << qint64(1) << u"50"_s << u"0"_s << u"100"_s
        << u"300"_s << u"1"_s << qint64(100);
    QTest::newRow("100 on 150.5: the customer takes the whole 50")
        << u"150.5"_s << u"100"_s << false << u"250"_s << qint64(1) << u"50.5"_s << u"0"_s
        << u"100"_s << u"300"_s << u"1"_s << qint64(100);
    QTest::newRow("150.5 received on 150: change 0.5")
        << u"150"_s << u"150.5"_s << false << u"250"_s << qint64(1) << u"0"_s << u"0.5"_s
        << u"150"_s << u"250"_s << u"1"_s << qint64(150);
    QTest::newRow("walk-in leaving a due: no customer changes")
        << u"150"_s << u"100"_s << true << u"250"_s << qint64(1) << u"50"_s << u"0"_s << u"100"_s
        << u"250"_s << u"1"_s << qint64(100);
    QTest::newRow("a credit of -200 is raised to -150")
        << u"150"_s << u"100"_s << false << u"-200"_s << qint64(1) << u"50"_s << u"0"_s << u"100"_s
        << u"-150"_s << u"1"_s << qint64(100);
    QTest::newRow("a due of 12.5 is left alone by a paid sale")
        << u"150"_s << u"150"_s << false << u"12.5"_s << qint64(1) << u"0"_s << u"0"_s << u"150"_s
        << u"12.5"_s << u"1"_s << qint64(150);
    QTest::newRow("a due below one franc leaves the customer")
        << u"100.5"_s << u"100"_s << false << u"abc"_s << qint64(1) << u"0.5"_s << u"0"_s
        << u"100"_s << u"abc"_s << u"1"_s << qint64(100);
    QTest::newRow("three sold of a stock of 2")
        << u"450"_s << u"450"_s << false << u"0"_s << qint64(3) << u"0"_s << u"0"_s << u"450"_s
        << u"0"_s << u"-1"_s << qint64(450);
    QTest::newRow("half a franc paid moves the balance by one")
        << u"0.5"_s << u"0.5"_s << false << u"0"_s << qint64(1) << u"0"_s << u"0"_s << u"0.5"_s
        << u"0"_s << u"1"_s << qint64(1);
}

void SaleStoringTest::paymentAndItsEffects()
{
    QFETCH(QString, total);
    QFETCH(QString, received);
    QFETCH(bool, walkIn);
    QFETCH(QString, storedDue);
    QFETCH(qint64, quantity);
    QFETCH(QString, dueAmount);
    QFETCH(QString, change);
    QFETCH(QString, paymentIn);
    QFETCH(QString, dueAfter);
    QFETCH(QString, stockAfter);
    QFETCH(qint64, balanceAfter);

    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 1, 0);
    store.seed({owner.uid, "Products", "p1"}, product("A1", "2"));
    store.seed({owner.uid, "Customers", "c1"}, customer("Awa", "00", storedDue.toStdString()));
    Till till(store, m_dir.filePath(u"payment.ini"_s), owner);

    const Money t = money(total);
    const Money paid = money(received);
    SaleStoring storing = storingOf(till);
    const Result<SaleTransactionModel> done = finish(storing.store(request(
        {line(u"p1"_s, u"A1"_s, u"150"_s, quantity)}, t, paid, walkIn ? QString() : u"c1"_s)));
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
    const SaleTransactionModel& sale = done.value();
    QCOMPARE(sale.dueAmount, money(dueAmount));
    QCOMPARE(sale.returnAmount, money(change));
    QCOMPARE(sale.amountReceipt, paid);
    QCOMPARE(*sale.isPaid, sale.dueAmount == Money());

    const Json storedSale = storedAt(store, owner, kSales).begin().value();
    QCOMPARE(storedMoney(storedSale.at("dueAmount")), sale.dueAmount);
    QCOMPARE(storedMoney(storedSale.at("returnAmount")), sale.returnAmount);
    QCOMPARE(storedMoney(storedSale.at("amountReceipt")), paid);
    const Json entry = storedAt(store, owner, kJournal).begin().value();
    QCOMPARE(storedMoney(entry.at("paymentIn")), money(paymentIn));
    QCOMPARE(storedAt(store, owner, "Customers/c1/due").get<std::string>(), dueAfter.toStdString());
    const bool dueWritten = storing.lastUpdate()->contains(u"Customers/c1/due"_s);
    QCOMPARE(dueWritten, dueAfter != storedDue);
    QCOMPARE(storedAt(store, owner, "Products/p1/productStock").get<std::string>(),
             stockAfter.toStdString());
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(),
             balanceAfter);
}

void SaleStoringTest::refusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("productKey");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("customerKey");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("customerType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("counterAfter");

    QTest::newRow("shop without a profile") << false << u"p1"_s << u"5"_s << u"S2"_s << u"c1"_s
                                            << u"250"_s << u"Détaillant"_s << u"NO_PROFILE"_s << 0;
    QTest::newRow("product removed meanwhile")
        << true << u"gone"_s << u"5"_s << u"S2"_s << u"c1"_s << u"250"_s << u"Détaillant"_s
        << u"NOT_FOUND"_s << 7;
    QTest::newRow("stock with a fraction")
        << true << u"p1"_s << u"4.5"_s << u"S2"_s << u"c1"_s << u"250"_s << u"Détaillant"_s
        << u"INVALID_RECORD"_s << 7;
    QTest::newRow("stock that is no number")
        << true << u"p1"_s << u"null"_s << u"S2"_s << u"c1"_s << u"250"_s << u"Détaillant"_s
        << u"INVALID_RECORD"_s << 7;
    QTest::newRow("serial number sold by another till")
        << true << u"p1"_s << u"5"_s << u"S9"_s << u"c1"_s << u"250"_s << u"Détaillant"_s
        << u"SERIAL_SOLD"_s << 7;
    QTest::newRow("customer removed meanwhile")
        << true << u"p1"_s << u"5"_s << u"S2"_s << u"gone"_s << u"250"_s << u"Détaillant"_s
        << u"NOT_FOUND"_s << 7;
    QTest::newRow("customer due with a fraction")
        << true << u"p1"_s << u"5"_s << u"S2"_s << u"c1"_s << u"12.5"_s << u"Détaillant"_s
        << u"INVALID_RECORD"_s << 7;
    QTest::newRow("customer due that is no number")
        << true << u"p1"_s << u"5"_s << u"S2"_s << u"c1"_s << u"1 000"_s << u"Détaillant"_s
        << u"INVALID_RECORD"_s << 7;
    QTest::newRow("a guest leaving a due") << true << u"p1"_s << u"5"_s << u"S2"_s << u"c1"_s
                                           << u"250"_s << u"Invité"_s << u"GUEST"_s << 7;
}

void SaleStoringTest::refusedBeforeAnythingIsWritten()
{
    QFETCH(bool, profile);
    QFETCH(QString, productKey);
    QFETCH(QString, stock);
    QFETCH(QString, serial);
    QFETCH(QString, customerKey);
    QFETCH(QString, due);
    QFETCH(QString, customerType);
    QFETCH(QString, code);
    QFETCH(int, counterAfter);

    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    if (profile)
        seedProfile(store, owner, 7, 500);
    store.seed({owner.uid, "Products", "p1"},
               product("A1", stock.toStdString(), Json::array({"S1", "S2"})));
    store.seed({owner.uid, "Products", "p2"}, product("B2", "9"));
    store.seed({owner.uid, "Customers", "c1"}, customer("Awa", "7012", due.toStdString()));
    Till till(store, m_dir.filePath(u"refused.ini"_s), owner);

    SaleStoring storing = storingOf(till);
    const QList<AddToCartModel> lines = {line(u"p2"_s, u"B2"_s, u"100"_s, 1),
                                         line(productKey, u"A1"_s, u"150"_s, 1, 100, {serial})};
    const Result<SaleTransactionModel> done = finish(storing.store(
        request(lines, Money::fromWhole(250), Money::fromWhole(100), customerKey, customerType)));
    QVERIFY(!done.ok());
    QCOMPARE(done.error().code, code);
    QVERIFY(isClean(done.error(), {}));
    QVERIFY(!storing.lastUpdate().has_value());
    QCOMPARE(countOf(store, owner, kSales), std::size_t(0));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(0));
    QCOMPARE(storedAt(store, owner, "Products/p1/productStock").get<std::string>(),
             stock.toStdString());
    QVERIFY(storedAt(store, owner, "Products/p1/serialNumber") == Json::array({"S1", "S2"}));
    QCOMPARE(storedAt(store, owner, "Products/p2/productStock").get<std::string>(),
             std::string("9"));
    QCOMPARE(storedAt(store, owner, "Customers/c1/due").get<std::string>(), due.toStdString());
    if (profile) {
        QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<int>(), 500);
        // Refused by what the store holds, the sale took no number.
        QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<int>(), counterAfter);
        QCOMPARE(storing.invoiceNumber(), std::optional<qint64>());
    } else {
        QVERIFY(storedAt(store, owner, kProfile).is_null());
    }
}

void SaleStoringTest::theCustomerIsReadAgainWhateverTheDue_data()
{
    QTest::addColumn<QString>("storedCustomer"); // the record as JSON text, "" for none
    QTest::addColumn<int>("received");           // on a total of 250
    QTest::addColumn<QString>("code");           // "" when stored
    QTest::addColumn<QString>("dueAfter");       // the stored due, as JSON text

    const QString awa = uR"({"customerName": "Awa", "phoneNumber": "7012", "type": "Détaillant")"_s;
    QTest::newRow("paid in full to a customer removed meanwhile")
        << QString() << 250 << u"NOT_FOUND"_s << u"null"_s;
    QTest::newRow("a customer without a due owes 0 before")
        << awa + u"}"_s << 100 << QString() << u"\"150\""_s;
    QTest::newRow("a due held as a number is never overwritten")
        << awa + u", \"due\": 250}"_s << 100 << u"INVALID_RECORD"_s << u"250"_s;
    QTest::newRow("paid in full leaves a due held as a number alone")
        << awa + u", \"due\": 250}"_s << 250 << QString() << u"250"_s;
}

void SaleStoringTest::theCustomerIsReadAgainWhateverTheDue()
{
    QFETCH(QString, storedCustomer);
    QFETCH(int, received);
    QFETCH(QString, code);
    QFETCH(QString, dueAfter);

    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 3, 0);
    store.seed({owner.uid, "Products", "p1"}, product("A1", "5"));
    if (!storedCustomer.isEmpty())
        store.seed({owner.uid, "Customers", "c1"}, Json::parse(storedCustomer.toStdString()));
    Till till(store, m_dir.filePath(u"customer.ini"_s), owner);

    SaleStoring storing = storingOf(till);
    const Result<SaleTransactionModel> done =
        finish(storing.store(request({line(u"p1"_s, u"A1"_s, u"250"_s, 1)}, Money::fromWhole(250),
                                     Money::fromWhole(received), u"c1"_s)));
    QCOMPARE(done ? QString() : done.error().code, code);
    QCOMPARE(countOf(store, owner, kSales), std::size_t(code.isEmpty() ? 1 : 0));
    QCOMPARE(QString::fromStdString(storedAt(store, owner, "Customers/c1/due").dump()), dueAfter);
}

void SaleStoringTest::aSaleStaysWithItsShop()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 3, 0);
    store.seed({owner.uid, "Products", "p1"}, product("A1", "4.5"));
    Till till(store, m_dir.filePath(u"shop.ini"_s), owner);

    SaleStoring storing = storingOf(till);
    const SaleStoring::Request r = request({line(u"p1"_s, u"A1"_s, u"150"_s, 1)},
                                           Money::fromWhole(150), Money::fromWhole(150));
    QCOMPARE(finish(storing.store(r)).error().code, u"INVALID_RECORD"_s);

    // Signed in on another node meanwhile, the retry is refused rather than sent there.
    SignInState::Values values;
    values.email = QString::fromStdString(owner.email);
    values.activeDatabaseId = QString::fromStdString(store.signUp("other@example.com").uid);
    till.state.commitSignIn(values, true);
    QCOMPARE(finish(storing.store(r)).error().code, u"SESSION_CHANGED"_s);
}

void SaleStoringTest::aRefusalTakesNoNumberAndTheRetryOne()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 40, 0);
    store.seed({owner.uid, "Products", "p1"}, product("A1", "5"));
    store.seed({owner.uid, "Customers", "c1"}, customer("Awa", "7012", "12.5"));
    Till till(store, m_dir.filePath(u"keep.ini"_s), owner);

    SaleStoring storing = storingOf(till);
    const SaleStoring::Request r = request({line(u"p1"_s, u"A1"_s, u"150"_s, 1)},
                                           Money::fromWhole(150), Money::fromWhole(50), u"c1"_s);
    QCOMPARE(finish(storing.store(r)).error().code, u"INVALID_RECORD"_s);
    QCOMPARE(storing.invoiceNumber(), std::optional<qint64>());
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<int>(), 40);

    // The owner corrects the due; "Soumettre" again takes the number nothing took.
    store.seed({owner.uid, "Customers", "c1", "due"}, "12");
    const Result<SaleTransactionModel> done = finish(storing.store(r));
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
    QCOMPARE(done.value().invoiceNumber, u"40"_s);
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<int>(), 41);
    QCOMPARE(storedAt(store, owner, "Customers/c1/due").get<std::string>(), std::string("112"));
}

void SaleStoringTest::aNumberLeftUnusedGoesToTheNextSale_data()
{
    QTest::addColumn<QString>("first");     // how the first sale's try ends
    QTest::addColumn<QString>("code");      // its error; "" when stored
    QTest::addColumn<qint64>("unused");     // the number it leaves unused, 0 for none
    QTest::addColumn<qint64>("nextNumber"); // the number the next sale bears
    QTest::addColumn<int>("counterAfter");
    QTest::addColumn<bool>("reserved"); // whether the first sale took a number

    QTest::newRow("refused before anything was sent: no number taken")
        << u"fraction"_s << u"INVALID_RECORD"_s << qint64(0) << qint64(20) << 21 << false;
    QTest::newRow("refused by the store")
        << u"refused"_s << u"WRITE_FAILED"_s << qint64(20) << qint64(20) << 21 << true;
    QTest::newRow("refused for want of room on the store's disk")
        << u"full"_s << u"DISK_FULL"_s << qint64(20) << qint64(20) << 21 << true;
    QTest::newRow("outcome unknown: the number is given up")
        << u"unknown"_s << u"UNCERTAIN"_s << qint64(0) << qint64(21) << 22 << true;
    QTest::newRow("stored") << u"stored"_s << QString() << qint64(0) << qint64(21) << 22 << true;
}

void SaleStoringTest::aNumberLeftUnusedGoesToTheNextSale()
{
    QFETCH(QString, first);
    QFETCH(QString, code);
    QFETCH(qint64, unused);
    QFETCH(qint64, nextNumber);
    QFETCH(int, counterAfter);
    QFETCH(bool, reserved);

    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 20, 0);
    store.seed({owner.uid, "Products", "p1"}, product("A1", first == u"fraction"_s ? "4.5" : "5"));
    store.seed({owner.uid, "Products", "p2"}, product("B2", "5"));
    Till till(store, m_dir.filePath(u"unused.ini"_s), owner);

    SaleStoring storing = storingOf(till);
    if (first == u"refused"_s)
        faults->refuseNextWrite(503, kSales);
    if (first == u"full"_s)
        faults->refuseNextWrite(507, kSales, "Insufficient storage");
    if (first == u"unknown"_s) {
        faults->dropAnswerOfNextWrite(kSales);
        faults->refuseNextRead(503, kJournal);
    }
    const Result<SaleTransactionModel> done = finish(storing.store(request(
        {line(u"p1"_s, u"A1"_s, u"150"_s, 1)}, Money::fromWhole(150), Money::fromWhole(150))));
    QCOMPARE(done ? QString() : done.error().code, code);
    QCOMPARE(storing.invoiceNumber(),
             reserved ? std::optional<qint64>(20) : std::optional<qint64>());
    QCOMPARE(storing.unusedNumber(),
             unused ? std::optional<qint64>(unused) : std::optional<qint64>());

    // The cashier mends the cart: another sale of the same screen.
    SaleStoring next = storingOf(till);
    next.takeUnusedNumber(storing);
    const Result<SaleTransactionModel> stored = finish(next.store(request(
        {line(u"p2"_s, u"B2"_s, u"150"_s, 1)}, Money::fromWhole(150), Money::fromWhole(150))));
    QVERIFY2(stored.ok(), qPrintable(stored ? QString() : stored.error().message));
    QCOMPARE(stored.value().invoiceNumber, QString::number(nextNumber));
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<int>(), counterAfter);
    // Taken, the number is no longer the first sale's to give.
    QCOMPARE(storing.unusedNumber(), std::optional<qint64>());
}

QTEST_GUILESS_MAIN(SaleStoringTest)
#include "sale_storing_test.moc"
