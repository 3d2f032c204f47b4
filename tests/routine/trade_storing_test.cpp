// The rules a sale and a purchase are stored by alike, each test run on both sides.
#include "routine/booking.h"
#include "routine/purchase_storing.h"
#include "routine/sale_storing.h"

#include "routine_till.h"
#include "side_rows.h"

#include <QJsonDocument>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <type_traits>
#include <utility>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

const std::string kProfile = "Personal Information";
const std::string kJournal = "Daily Transaction";
const QString kCash = u"Espèce (Cash)"_s;

void seedProfile(RunningStore& store, const Account& owner, const std::string& counter, int number,
                 int balance)
{
    Json profile = {{"companyName", "Chez Awa"},   {"saleInvoiceCounter", 1},
                    {"purchaseInvoiceCounter", 1}, {"dueInvoiceCounter", 1},
                    {"shopOpeningBalance", 0},     {"remainingShopBalance", balance}};
    profile[counter] = number;
    store.seed({owner.uid, kProfile}, profile);
}

std::string text(RunningStore& store, const Account& owner, const std::string& path)
{
    return storedAt(store, owner, path).get<std::string>();
}

Money storedMoney(const Json& value)
{
    return *Money::fromJson(QJsonValue(value.get<double>()));
}

int storedInt(RunningStore& store, const Account& owner, const std::string& path)
{
    return storedAt(store, owner, path).get<int>();
}

// A sale: the customer owes what is left, the stock goes down, the cash comes in.
struct SaleSide {
    using Storing = SaleStoring;
    using Stored = SaleTransactionModel;
    static inline const std::string kRecords = "Sales Transition";
    static inline const std::string kCounter = "saleInvoiceCounter";
    static inline const QString kParty = u"c1"_s;
    static constexpr int kStockMove = -1; // per unit
    static constexpr int kCashMove = 1;   // per franc paid

    static Json party(const std::string& due)
    {
        return partyRecord("Awa", "7012", due, "Détaillant");
    }
    // The party of a test where none matters: the walk-in customer, read nowhere.
    static QString anyParty() { return {}; }
    static void seedAnyParty(RunningStore&, const Account&) {}

    // `quantity` units of one product at `price` each, as the sale screen asks it.
    static Storing::Request request(const QString& productKey, const QString& code, qint64 price,
                                    qint64 quantity, qint64 received, const QString& partyKey,
                                    const QStringList& serials = {})
    {
        AddToCartModel l;
        l.uuid = QJsonValue();
        l.product_id = code;
        l.product_name = u"Article "_s + code;
        l.product_brand_name = QJsonValue();
        l.unit_price = QJsonValue();
        l.sub_total = QString::number(price);
        l.unique_check = QJsonValue();
        l.quantity = quantity;
        l.item_cart_index = -1;
        l.stock = 5;
        l.productPurchasePrice = 100;
        l.product_details = QJsonValue();
        l.serialNumber = QJsonArray::fromStringList(serials);
        l.storeKey = productKey;

        Storing::Request r;
        r.sale.customerName = partyKey.isEmpty() ? u"Indéfini"_s : u"Awa"_s;
        r.sale.customerPhone = partyKey.isEmpty() ? u"00"_s : u"7012"_s;
        r.sale.customerType = u"Détaillant"_s;
        r.sale.invoiceNumber = u"1"_s; // the number the screen showed; the reserved one replaces it
        r.sale.purchaseDate = u"2026-12-15 10:00:00.000"_s;
        r.sale.totalAmount = Money::fromWhole(price * quantity);
        r.sale.productList = {l};
        r.customerKey = partyKey;
        r.received = Money::fromWhole(received);
        r.paymentType = kCash;
        return r;
    }
};

// A purchase: the shop owes the supplier what is left, the stock goes up, the cash goes out.
struct PurchaseSide {
    using Storing = PurchaseStoring;
    using Stored = PurchaseTransactionModel;
    static inline const std::string kRecords = "Purchase Transition";
    static inline const std::string kCounter = "purchaseInvoiceCounter";
    static inline const QString kParty = u"s1"_s;
    static constexpr int kStockMove = 1;
    static constexpr int kCashMove = -1;

    static Json party(const std::string& due)
    {
        return partyRecord("Moussa", "7700", due, "Fournisseur");
    }
    // A purchase always names its supplier.
    static QString anyParty() { return kParty; }
    static void seedAnyParty(RunningStore& store, const Account& owner)
    {
        store.seed({owner.uid, "Customers", kParty.toStdString()}, party("0"));
    }

    // A cart line as the purchase screen makes it: a copy of the product, the quantity as
    // stock.
    static Storing::Request request(const QString& productKey, const QString& code, qint64 price,
                                    qint64 quantity, qint64 received, const QString& partyKey,
                                    const QStringList& serials = {})
    {
        ProductModel l;
        l.productName = u"Article "_s + code;
        l.productCategory = u"Divers"_s;
        l.productCode = code;
        l.productStock = QString::number(quantity);
        l.productUnit = u"Pièces (PC)"_s;
        l.productSalePrice = u"150"_s;
        l.productPurchasePrice = QString::number(price);
        l.serialNumber = serials;
        l.storeKey = productKey;

        Storing::Request r;
        r.purchase.customerName = u"Moussa"_s;
        r.purchase.customerPhone = u"7700"_s;
        r.purchase.customerType = u"Fournisseur"_s;
        r.purchase.invoiceNumber = u"1"_s;
        r.purchase.purchaseDate = u"2026-12-15 10:00:00.000"_s;
        r.purchase.totalAmount = Money::fromWhole(price * quantity);
        r.purchase.productList = {l};
        r.supplierKey = partyKey;
        r.received = Money::fromWhole(received);
        r.paymentType = kCash;
        return r;
    }
};

// A shop of the product "p1", 5 in stock, and the side's party, owing nothing; the side's
// counter at `number` and a balance of 1000.
template <typename Side> void seedShop(RunningStore& store, const Account& owner, int number)
{
    seedProfile(store, owner, Side::kCounter, number, 1000);
    store.seed({owner.uid, "Products", "p1"}, productRecord("A1", "5"));
    store.seed({owner.uid, "Customers", Side::kParty.toStdString()}, Side::party("0"));
}

// Runs `test` on the side of the current row.
template <typename Test> void onSide(Test&& test)
{
    QFETCH(QString, side);
    if (side == u"sale"_s)
        test.template operator()<SaleSide>();
    else
        test.template operator()<PurchaseSide>();
}

// Stores `count` records of one unit of one product, each of its own; gives their numbers.
template <typename Side>
QCoro::Task<QList<qint64>> tradeMany(Till* till, QString productKey, int count)
{
    QList<qint64> numbers;
    for (int i = 0; i < count; ++i) {
        typename Side::Storing storing(till->clients.rest, till->state, till->routines);
        const typename Side::Storing::Request r =
            Side::request(productKey, productKey, 100, 1, 100, Side::anyParty());
        QCoro::Task<Result<typename Side::Stored>> storingTask = storing.store(r);
        const Result<typename Side::Stored> done = co_await storingTask;
        if (done)
            numbers.append(done.value().invoiceNumber.toLongLong());
    }
    co_return numbers;
}

} // namespace

class TradeStoringTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aRefusedWriteIsRebuiltWithTheSameNumber_data() { sideRows(); }
    void aRefusedWriteIsRebuiltWithTheSameNumber();
    void aLostAnswerIsResolvedAsStored_data() { sideRows(); }
    void aLostAnswerIsResolvedAsStored();
    void aResentUpdateIsRefusedWhole_data() { sideRows(); }
    void aResentUpdateIsRefusedWhole();
    void anotherPaymentAfterALostAnswerIsNotTakenForStored_data();
    void anotherPaymentAfterALostAnswerIsNotTakenForStored();
    void anotherCartAfterALostAnswerIsNotTakenForStored_data() { sideRows(); }
    void anotherCartAfterALostAnswerIsNotTakenForStored();
    void twoTillsAtOnce_data() { sideRows(); }
    void twoTillsAtOnce();
    void aSubUserTradesByItsPermission_data();
    void aSubUserTradesByItsPermission();

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TradeStoringTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TradeStoringTest::aRefusedWriteIsRebuiltWithTheSameNumber()
{
    onSide([this]<typename Side>() {
        const auto faults = std::make_shared<FaultHooks>();
        RunningStore store(faultySettings(faults));
        const Account owner = store.signUp("owner@example.com");
        seedProfile(store, owner, Side::kCounter, 57, 1000);
        store.seed({owner.uid, "Products", "p1"}, productRecord("A1", "5"));
        Side::seedAnyParty(store, owner);
        Till till(store, file(u"retry.ini"_s), owner);

        typename Side::Storing storing(till.clients.rest, till.state, till.routines);
        const auto r = Side::request(u"p1"_s, u"A1"_s, 150, 2, 300, Side::anyParty());
        faults->refuseNextWrite(503, Side::kRecords);
        const Result<typename Side::Stored> refused = finish(storing.store(r));
        QVERIFY(!refused.ok());
        QCOMPARE(refused.error().status, 503);
        QVERIFY(isClean(refused.error(), {}));
        QVERIFY(!storing.isUnsettled());
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(0));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(0));
        QCOMPARE(text(store, owner, "Products/p1/productStock"), std::string("5"));
        QCOMPARE(storedInt(store, owner, kProfile + "/remainingShopBalance"), 1000);
        const QString key = storing.recordKey();

        // Another till traded meanwhile: the retry starts from the stock as it stands now.
        store.seed({owner.uid, "Products", "p1", "productStock"}, "4");
        const Result<typename Side::Stored> retried = finish(storing.store(r));
        QVERIFY2(retried.ok(), qPrintable(retried ? QString() : retried.error().message));
        QCOMPARE(retried.value().invoiceNumber, u"57"_s);
        QCOMPARE(storing.recordKey(), key);
        QCOMPARE(storedInt(store, owner, kProfile + "/" + Side::kCounter), 58);
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(1));
        QVERIFY(storedAt(store, owner, Side::kRecords + "/" + key.toStdString()).is_object());
        QCOMPARE(text(store, owner, "Products/p1/productStock"),
                 std::to_string(4 + 2 * Side::kStockMove));
        QCOMPARE(storedInt(store, owner, kProfile + "/remainingShopBalance"),
                 1000 + 300 * Side::kCashMove);
    });
}

void TradeStoringTest::aLostAnswerIsResolvedAsStored()
{
    onSide([this]<typename Side>() {
        const auto faults = std::make_shared<FaultHooks>();
        RunningStore store(faultySettings(faults));
        const Account owner = store.signUp("owner@example.com");
        seedShop<Side>(store, owner, 3);
        Till till(store, file(u"lost.ini"_s), owner);

        typename Side::Storing storing(till.clients.rest, till.state, till.routines);
        const auto r = Side::request(u"p1"_s, u"A1"_s, 150, 1, 100, Side::kParty);
        faults->dropAnswerOfNextWrite(Side::kRecords);
        const Result<typename Side::Stored> done = finish(storing.store(r));
        QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
        QCOMPARE(done.value().invoiceNumber, u"3"_s);
        QVERIFY(finish(storing.store(r)).ok());

        // Lost again, and its journal entry unreadable too: nobody can tell. The next call on
        // the same record reads the entry first and finds it stored.
        typename Side::Storing unsettled(till.clients.rest, till.state, till.routines);
        faults->dropAnswerOfNextWrite(Side::kRecords);
        faults->refuseNextRead(503, kJournal);
        const Result<typename Side::Stored> unknown = finish(unsettled.store(r));
        QVERIFY(!unknown.ok());
        QCOMPARE(unknown.error().code, u"UNCERTAIN"_s);
        QVERIFY(unsettled.isUnsettled());
        const Result<typename Side::Stored> settled = finish(unsettled.store(r));
        QVERIFY2(settled.ok(), qPrintable(settled ? QString() : settled.error().message));
        QVERIFY(!unsettled.isUnsettled());
        QCOMPARE(settled.value().storeKey, unsettled.recordKey());
        QCOMPARE(settled.value().invoiceNumber, u"4"_s);

        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(2));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(2));
        QCOMPARE(text(store, owner, "Products/p1/productStock"),
                 std::to_string(5 + 2 * Side::kStockMove));
        QCOMPARE(text(store, owner, "Customers/" + Side::kParty.toStdString() + "/due"),
                 std::string("100"));
        QCOMPARE(storedInt(store, owner, kProfile + "/remainingShopBalance"),
                 1000 + 200 * Side::kCashMove);
        QCOMPARE(storedInt(store, owner, kProfile + "/" + Side::kCounter), 5);
    });
}

void TradeStoringTest::aResentUpdateIsRefusedWhole()
{
    onSide([this]<typename Side>() {
        RunningStore store;
        const Account owner = store.signUp("owner@example.com");
        seedShop<Side>(store, owner, 9);
        Till till(store, file(u"resent.ini"_s), owner);

        typename Side::Storing storing(till.clients.rest, till.state, till.routines);
        QVERIFY(
            finish(storing.store(Side::request(u"p1"_s, u"A1"_s, 150, 1, 100, Side::kParty))).ok());
        const int balance = 1000 + 100 * Side::kCashMove;
        QCOMPARE(storedInt(store, owner, kProfile + "/remainingShopBalance"), balance);

        // The very same update sent once more, as a till that never learnt of the first would.
        const std::string body =
            QJsonDocument(*storing.lastUpdate()).toJson(QJsonDocument::Compact).toStdString();
        store.seed({owner.uid, "Products", "p1", "productStock"}, "7");
        const Reply again = store.send(owner, "PATCH", "/" + owner.uid + ".json", body);
        QCOMPARE(again.status, 401); // refused whole by the write-once rules, not failed
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(1));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(1));
        QCOMPARE(storedInt(store, owner, kProfile + "/remainingShopBalance"), balance);
        QCOMPARE(text(store, owner, "Products/p1/productStock"), std::string("7"));
        QCOMPARE(text(store, owner, "Customers/" + Side::kParty.toStdString() + "/due"),
                 std::string("50"));
    });
}

void TradeStoringTest::anotherPaymentAfterALostAnswerIsNotTakenForStored_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<QString>("paymentType");
    QTest::addColumn<QString>("code"); // "" when the record found stored is this very payment
    QTest::addColumn<QString>("message");

    const QString sale = u"La vente précédente a été enregistrée, avec 200.0 reçus en Espèce "
                         u"(Cash) : rien d’autre n’a été enregistré."_s;
    const QString purchase = u"L’achat précédent a été enregistré, avec 200.0 payés en Espèce "
                             u"(Cash) : rien d’autre n’a été enregistré."_s;
    for (const auto& [side, message] : {std::pair{u"sale"_s, sale}, {u"purchase"_s, purchase}}) {
        QTest::addRow("%s: the same payment asked again", qPrintable(side))
            << side << qint64(200) << kCash << QString() << QString();
        QTest::addRow("%s: paid in part this time", qPrintable(side))
            << side << qint64(50) << kCash << u"EARLIER_STORED"_s << message;
        QTest::addRow("%s: another payment type", qPrintable(side))
            << side << qint64(200) << u"Chèque"_s << u"EARLIER_STORED"_s << message;
    }
}

void TradeStoringTest::anotherPaymentAfterALostAnswerIsNotTakenForStored()
{
    QFETCH(qint64, received);
    QFETCH(QString, paymentType);
    QFETCH(QString, code);
    QFETCH(QString, message);

    onSide([&]<typename Side>() {
        const auto faults = std::make_shared<FaultHooks>();
        RunningStore store(faultySettings(faults));
        const Account owner = store.signUp("owner@example.com");
        seedShop<Side>(store, owner, 3);
        Till till(store, file(u"changed.ini"_s), owner);

        typename Side::Storing storing(till.clients.rest, till.state, till.routines);
        auto r = Side::request(u"p1"_s, u"A1"_s, 100, 2, 200, Side::kParty);
        faults->dropAnswerOfNextWrite(Side::kRecords);
        faults->refuseNextRead(503, kJournal);
        QCOMPARE(finish(storing.store(r)).error().code, u"UNCERTAIN"_s);

        // The payment changes before it is asked again: the earlier try, paid in full in cash,
        // is what was stored.
        r.received = Money::fromWhole(received);
        r.paymentType = paymentType;
        const Result<typename Side::Stored> again = finish(storing.store(r));
        QCOMPARE(again ? QString() : again.error().code, code);
        QVERIFY(storing.isStored());
        QCOMPARE(storing.stored()->amountReceipt, Money::fromWhole(200));
        QCOMPARE(storing.stored()->paymentType, kCash);
        if (!again) {
            QCOMPARE(again.error().message, message);
            // Asked once more, it stays refused: the new payment is never stored under it.
            QCOMPARE(finish(storing.store(r)).error().code, code);
        }
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(1));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(1));
        const Json stored = storedAt(store, owner, Side::kRecords).begin().value();
        QCOMPARE(storedMoney(stored.at("amountReceipt")), Money::fromWhole(200));
        QCOMPARE(text(store, owner, "Customers/" + Side::kParty.toStdString() + "/due"),
                 std::string("0"));
        QCOMPARE(text(store, owner, "Products/p1/productStock"),
                 std::to_string(5 + 2 * Side::kStockMove));
        QCOMPARE(storedInt(store, owner, kProfile + "/" + Side::kCounter), 4);
    });
}

// The cart changes after a try whose outcome is unknown: another product at the same price, so
// that the party, total and payment stay. Found stored, the earlier record is said stored, never
// taken for the new cart, which is then booked on its own.
void TradeStoringTest::anotherCartAfterALostAnswerIsNotTakenForStored()
{
    onSide([this]<typename Side>() {
        const auto faults = std::make_shared<FaultHooks>();
        RunningStore store(faultySettings(faults));
        const Account owner = store.signUp("owner@example.com");
        seedShop<Side>(store, owner, 3);
        store.seed({owner.uid, "Products", "p2"}, productRecord("A2", "5"));
        Till till(store, file(u"cart.ini"_s), owner);
        KeptBooking<typename Side::Storing> kept;
        const auto booking = [&](const typename Side::Storing::Request& r) {
            QByteArray signature;
            if constexpr (std::is_same_v<Side, SaleSide>)
                signature = tradeSignature(r.sale, Side::kParty);
            else
                signature = tradeSignature(r.purchase, Side::kParty);
            return kept.forRecord(signature, [&] {
                return std::make_shared<typename Side::Storing>(till.clients.rest, till.state,
                                                                till.routines);
            });
        };

        const auto first = Side::request(u"p1"_s, u"A1"_s, 100, 1, 100, Side::kParty);
        faults->dropAnswerOfNextWrite(Side::kRecords);
        faults->refuseNextRead(503, kJournal);
        QCOMPARE(finish(booking(first)->store(first)).error().code, u"UNCERTAIN"_s);

        const auto second = Side::request(u"p2"_s, u"A2"_s, 100, 1, 100, Side::kParty);
        const Result<typename Side::Stored> again = finish(booking(second)->store(second));
        QCOMPARE(again ? QString() : again.error().code, u"EARLIER_STORED"_s);
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(1));
        QCOMPARE(text(store, owner, "Products/p2/productStock"), std::string("5"));

        // Asked once more, the new cart is booked as a record of its own.
        const Result<typename Side::Stored> booked = finish(booking(second)->store(second));
        QVERIFY2(booked.ok(), qPrintable(booked ? QString() : booked.error().message));
        QCOMPARE(booked.value().invoiceNumber, u"4"_s);
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(2));
        QCOMPARE(text(store, owner, "Products/p1/productStock"),
                 std::to_string(5 + Side::kStockMove));
        QCOMPARE(text(store, owner, "Products/p2/productStock"),
                 std::to_string(5 + Side::kStockMove));
    });
}

void TradeStoringTest::twoTillsAtOnce()
{
    onSide([this]<typename Side>() {
        RunningStore store;
        const Account owner = store.signUpOwner("owner@example.com");
        const Account cashier = store.signUpSubUser(owner, "caisse@example.com");
        store.seed({owner.uid, "Products", "pa"}, productRecord("A1", "50"));
        store.seed({owner.uid, "Products", "pb"}, productRecord("B2", "50"));
        Side::seedAnyParty(store, owner);
        store.seed({owner.uid, kProfile, "remainingShopBalance"}, 10000);
        Till first(store, file(u"first.ini"_s), owner);
        Till second(store, file(u"second.ini"_s), cashier, QString::fromStdString(owner.uid));

        constexpr int kEach = 5;
        const QList<QList<qint64>> numbers = finish(both(tradeMany<Side>(&first, u"pa"_s, kEach),
                                                         tradeMany<Side>(&second, u"pb"_s, kEach)));
        QSet<qint64> distinct;
        for (const QList<qint64>& list : numbers) {
            QCOMPARE(list.size(), kEach);
            for (qint64 n : list)
                distinct.insert(n);
        }
        QCOMPARE(distinct.size(), 2 * kEach);
        QCOMPARE(storedInt(store, owner, kProfile + "/" + Side::kCounter), 1 + 2 * kEach);
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(2 * kEach));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(2 * kEach));
        QCOMPARE(storedInt(store, owner, kProfile + "/remainingShopBalance"),
                 10000 + 2 * kEach * 100 * Side::kCashMove);
        QCOMPARE(text(store, owner, "Products/pa/productStock"),
                 std::to_string(50 + kEach * Side::kStockMove));
        QCOMPARE(text(store, owner, "Products/pb/productStock"),
                 std::to_string(50 + kEach * Side::kStockMove));
        std::set<std::string> stored;
        // The cashier's records bear its title.
        std::set<std::string> sellers;
        const Json records = storedAt(store, owner, Side::kRecords);
        for (const auto& item : records.items()) {
            const Json& record = item.value();
            stored.insert(record.at("invoiceNumber").get<std::string>());
            sellers.insert(record.at("sellerName").get<std::string>());
        }
        QCOMPARE(stored.size(), std::size_t(2 * kEach));
        QCOMPARE(sellers.size(), std::size_t(2));
    });
}

void TradeStoringTest::aSubUserTradesByItsPermission_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<bool>("allowed");
    for (const auto& [side, permission] :
         {std::pair{u"sale"_s, u"salePermission"_s}, {u"purchase"_s, u"purchasePermission"_s}}) {
        const QByteArray name = side.toUtf8();
        QTest::addRow("%s, its permission alone", name.constData())
            << side << QStringList{permission} << true;
        QTest::addRow("%s, every permission", name.constData())
            << side << everyPermissionBut(QString()) << true;
        QTest::addRow("%s, every permission but its own", name.constData())
            << side << everyPermissionBut(permission) << false;
    }
}

// A record on credit with a serial number (the one sold, or a new one bought), stored by a
// sub-user against the shop's rules.
void TradeStoringTest::aSubUserTradesByItsPermission()
{
    QFETCH(QStringList, granted);
    QFETCH(bool, allowed);
    onSide([&]<typename Side>() {
        RunningStore store;
        const Account owner = store.signUpOwner("owner@example.com");
        const Account clerk = store.signUpSubUser(owner, "caisse@example.com", grantsOf(granted));
        seedProfile(store, owner, Side::kCounter, 4, 1000);
        store.seed({owner.uid, "Products", "p1"},
                   productRecord("A1", "5", Json::array({"S1", "S2"})));
        store.seed({owner.uid, "Customers", Side::kParty.toStdString()}, Side::party("20"));
        Till till(store, file(u"clerk.ini"_s), clerk, QString::fromStdString(owner.uid));

        const bool sale = std::is_same_v<Side, SaleSide>;
        typename Side::Storing storing(till.clients.rest, till.state, till.routines);
        const Result<typename Side::Stored> done = finish(storing.store(Side::request(
            u"p1"_s, u"A1"_s, 150, 1, 100, Side::kParty, {sale ? u"S1"_s : u"S3"_s})));
        QCOMPARE(bool(done), allowed);
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(allowed ? 1 : 0));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(allowed ? 1 : 0));
        TQ_COMPARE_JSON(storedAt(store, owner, "Products/p1/productStock"),
                        Json(std::to_string(allowed ? 5 + Side::kStockMove : 5)));
        const Json serialsAfter = sale ? Json::array({"S2"}) : Json::array({"S1", "S2", "S3"});
        TQ_COMPARE_JSON(storedAt(store, owner, "Products/p1/serialNumber"),
                        allowed ? serialsAfter : Json::array({"S1", "S2"}));
        TQ_COMPARE_JSON(storedAt(store, owner, "Customers/" + Side::kParty.toStdString() + "/due"),
                        Json(allowed ? "70" : "20"));
        TQ_COMPARE_JSON(storedAt(store, owner, kProfile + "/remainingShopBalance"),
                        Json(allowed ? 1000 + 100 * Side::kCashMove : 1000));
        // The profile's editor may reserve numbers, so only a stored record tells of the
        // counter.
        if (allowed)
            TQ_COMPARE_JSON(storedAt(store, owner, kProfile + "/" + Side::kCounter), Json(5));
    });
}

QTEST_GUILESS_MAIN(TradeStoringTest)
#include "trade_storing_test.moc"
