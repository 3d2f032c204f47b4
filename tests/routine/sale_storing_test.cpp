/*
 * Stores sales from a till against a store started for the test, then reads the store back to see
 * what was kept. A test seeds the shop's profile, its products and perhaps a customer, builds a
 * till on them and runs a request through a SaleStoring until it finishes. The checks cover the
 * sale record, the journal entry, the customer's due and the invoice counter. Two sales meet in
 * the counter and in the unused number that the second SaleStoring takes over from the first.
 */
#include "routine/sale_storing.h"

#include "trade_sides.h"
#include "routine_test.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// A SaleStoring built here still notices a sign-in committed on the till afterwards, which
// aSaleStaysWithItsShop relies on.
SaleStoring storingOf(Till& till)
{
    return SaleStoring(till.clients.rest, till.state, till.routines);
}

// One unit at 150, paid in full by the walk-in customer.
SaleStoring::Request oneSold(const QString& productKey = u"p1"_s, const QString& code = u"A1"_s)
{
    return oneLine<SaleSide>(productKey, code, 150, 1, 150, {});
}

} // namespace

// Qt Test runs the private slots; a slot ending in _data fills the rows for the slot of the same
// name, which then runs once per row.
class SaleStoringTest final : public RoutineTest {
    Q_OBJECT

private Q_SLOTS:
    void aSaleKeepsItsLinesQuantityAndProfit();
    void theCustomerIsReadAgainWhateverTheDue_data();
    void theCustomerIsReadAgainWhateverTheDue();
    void aSaleStaysWithItsShop();
    void aNumberLeftUnusedGoesToTheNextSale_data();
    void aNumberLeftUnusedGoesToTheNextSale();
};

// What a sale keeps of its own (the rest of a whole cart stored as one write is checked on
// both sides alike): the quantity sold, the margin, and each line as the cart's text.
void SaleStoringTest::aSaleKeepsItsLinesQuantityAndProfit()
{
    // The fixture has stored its cart by the time it is built, so the test starts from the result
    // in done.
    StoredWholeCart<SaleSide> shop(file(u"one.ini"_s));
    QVERIFY2(shop.done.ok(), qPrintable(shop.done ? QString() : shop.done.error().message));
    QCOMPARE(shop.storing.saleKey(), shop.done.value().storeKey);
    // The record is taken by position, not by key, which is right as long as the fixture stores a
    // single sale.
    const Json sale = storedAt(shop.store, shop.owner, SaleSide::kRecords).begin().value();
    QCOMPARE(sale.at("totalQuantity").get<int>(), 5);
    // 450 + 1800 sold, 300 + 1400 bought, 50 off.
    QCOMPARE(sale.at("lossProfit").get<double>(), 500.0);
    const QList<AddToCartModel>& lines = *shop.request.sale.productList;
    const Json stored = sale.at("productList");
    QCOMPARE(stored.size(), std::size_t(3));
    // A line is kept as a string holding JSON, not as a nested object, and the order of the cart
    // is kept too.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(stored[i].is_string());
        QCOMPARE(QString::fromStdString(stored[i].get<std::string>()), lines[i].toJson());
    }
    const Json entry = storedAt(shop.store, shop.owner, kJournal).begin().value();
    QCOMPARE(entry.at("saleTransactionModel").at("invoiceNumber").get<std::string>(),
             std::string("57"));
    QCOMPARE(entry.at("saleTransactionModel").at("productList").size(), std::size_t(3));
}

void SaleStoringTest::theCustomerIsReadAgainWhateverTheDue_data()
{
    QTest::addColumn<QString>("storedCustomer"); // the record as JSON text, "" for none
    QTest::addColumn<int>("received");           // on a total of 250
    QTest::addColumn<QString>("code");           // "" when stored
    QTest::addColumn<QString>("dueAfter");       // the stored due, as JSON text

    // The object is left open on purpose: a row closes it with a brace, or adds a due first.
    const QString awa = uR"({"customerName": "Awa", "phoneNumber": "7012", "type": "Détaillant")"_s;
    // Nothing would be due here, yet the sale is refused because the customer it names has no
    // record.
    QTest::newRow("paid in full to a customer removed meanwhile")
        << QString() << 250 << u"NOT_FOUND"_s << u"null"_s;
    // 250 less 100 received leaves 150, added to 0 and stored as text, hence the quotes in the
    // expected value.
    QTest::newRow("a customer without a due owes 0 before")
        << awa + u"}"_s << 100 << QString() << u"\"150\""_s;
    // The 150 left to pay would have to be added to a due that is a JSON number instead of text,
    // so the sale is refused and 250 stays.
    QTest::newRow("a due held as a number is never overwritten")
        << awa + u", \"due\": 250}"_s << 100 << u"INVALID_RECORD"_s << u"250"_s;
    // With 250 received on 250 the due has nothing to gain, so its form does not stop the sale.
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
    seedProfile(store, owner, SaleSide::kCounter, 3, 0);
    store.seed({owner.uid, "Products", "p1"}, productRecord("A1", "5"));
    // For an empty text no record is made, and the c1 of the request then points at nothing.
    if (!storedCustomer.isEmpty())
        store.seed({owner.uid, "Customers", "c1"}, Json::parse(storedCustomer.toStdString()));
    Till till(store, file(u"customer.ini"_s), owner);

    SaleStoring storing = storingOf(till);
    const Result<SaleTransactionModel> done = finish(storing.store(
        tradeRequest<SaleSide>({{u"p1"_s, u"A1"_s, u"250"_s, 1}}, Money::fromWhole(250),
                               Money::fromWhole(received), u"c1"_s)));
    QCOMPARE(done ? QString() : done.error().code, code);
    // A refused sale must leave no record behind, not even a partial one.
    QCOMPARE(countOf(store, owner, SaleSide::kRecords), std::size_t(code.isEmpty() ? 1 : 0));
    // dump() keeps the JSON type visible: text comes out in quotes, a number without them, and a
    // missing node as null.
    QCOMPARE(QString::fromStdString(storedAt(store, owner, "Customers/c1/due").dump()), dueAfter);
}

void SaleStoringTest::aSaleStaysWithItsShop()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, SaleSide::kCounter, 3, 0);
    // The 4.5 makes the first try fail with INVALID_RECORD, which leaves the same request to be
    // tried again.
    store.seed({owner.uid, "Products", "p1"}, productRecord("A1", "4.5"));
    Till till(store, file(u"shop.ini"_s), owner);

    SaleStoring storing = storingOf(till);
    const SaleStoring::Request r = oneSold();
    QCOMPARE(finish(storing.store(r)).error().code, u"INVALID_RECORD"_s);

    // Signed in on another node meanwhile, the retry is refused rather than sent there.
    SignInState::Values values;
    values.email = QString::fromStdString(owner.email);
    // The e-mail is kept and the node is that of a real second account, so the refusal below comes
    // from the change of shop.
    values.activeDatabaseId = QString::fromStdString(store.signUp("other@example.com").uid);
    till.state.commitSignIn(values, true);
    QCOMPARE(finish(storing.store(r)).error().code, u"SESSION_CHANGED"_s);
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
    // The counter went from 20 to 21 for the first sale; the next one bears the 20 left over, so
    // the counter stays at 21.
    QTest::newRow("refused by the store")
        << u"refused"_s << u"WRITE_FAILED"_s << qint64(20) << qint64(20) << 21 << true;
    QTest::newRow("refused for want of room on the store's disk")
        << u"full"_s << u"DISK_FULL"_s << qint64(20) << qint64(20) << 21 << true;
    // The sale may have been stored under 20, so using 20 again could give two sales one number;
    // the next takes 21.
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

    // The hooks are shared with the running store, so a fault can be armed after the seeding and
    // meet the sale's own write.
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, SaleSide::kCounter, 20, 0);
    store.seed({owner.uid, "Products", "p1"},
               productRecord("A1", first == u"fraction"_s ? "4.5" : "5"));
    // The second sale uses its own product, so the 4.5 on p1 cannot make it fail as well.
    store.seed({owner.uid, "Products", "p2"}, productRecord("B2", "5"));
    Till till(store, file(u"unused.ini"_s), owner);

    SaleStoring storing = storingOf(till);
    if (first == u"refused"_s)
        faults->refuseNextWrite(503, SaleSide::kRecords);
    if (first == u"full"_s)
        faults->refuseNextWrite(507, SaleSide::kRecords, "Insufficient storage");
    // The write loses its answer and the read of the journal that could settle the matter is
    // refused, so the outcome stays unknown.
    if (first == u"unknown"_s) {
        faults->dropAnswerOfNextWrite(SaleSide::kRecords);
        faults->refuseNextRead(503, kJournal);
    }
    const Result<SaleTransactionModel> done = finish(storing.store(oneSold()));
    QCOMPARE(done ? QString() : done.error().code, code);
    // The number taken stays readable after a failed try; whether it may be used again is told by
    // unusedNumber().
    QCOMPARE(storing.invoiceNumber(),
             reserved ? std::optional<qint64>(20) : std::optional<qint64>());
    QCOMPARE(storing.unusedNumber(),
             unused ? std::optional<qint64>(unused) : std::optional<qint64>());

    // The cashier mends the cart: another sale of the same screen.
    SaleStoring next = storingOf(till);
    // This has to come before store(), which otherwise takes a fresh number from the counter. With
    // nothing left over, the next sale does just that.
    next.takeUnusedNumber(storing);
    const Result<SaleTransactionModel> stored = finish(next.store(oneSold(u"p2"_s, u"B2"_s)));
    QVERIFY2(stored.ok(), qPrintable(stored ? QString() : stored.error().message));
    QCOMPARE(stored.value().invoiceNumber, QString::number(nextNumber));
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<int>(), counterAfter);
    // Taken, the number is no longer the first sale's to give.
    QCOMPARE(storing.unusedNumber(), std::optional<qint64>());
}

QTEST_GUILESS_MAIN(SaleStoringTest)
#include "sale_storing_test.moc"
