// The rules a sale and a purchase are stored by alike, each test run on both sides.
#include "routine/booking.h"

#include "side_rows.h"
#include "trade_sides.h"
#include "routine_test.h"

#include <QJsonDocument>
#include <QSet>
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

// The same text tradeRequest() puts on a request, so a test can compare a stored record's payment
// type with it or ask again with an unchanged payment.
const QString kCash = u"Espèce (Cash)"_s;

// A shop of the product "p1", 5 in stock, and the side's party, owing nothing; the side's
// counter at `number` and a balance of 1000.
template <typename Side> void seedShop(RunningStore& store, const Account& owner, int number)
{
    seedProfile(store, owner, Side::kCounter, number, 1000);
    store.seed({owner.uid, "Products", "p1"}, productRecord("A1", "5"));
    store.seed({owner.uid, "Customers", Side::kParty.toStdString()}, Side::party("0"));
}

// Stores `count` records of one unit of one product, each of its own; gives their numbers.
template <typename Side>
QCoro::Task<QList<qint64>> tradeMany(Till* till, QString productKey, int count)
{
    // A failed trade is left out of the list, so its size tells the caller how many were stored.
    QList<qint64> numbers;
    for (int i = 0; i < count; ++i) {
        // Each record needs a Storing of its own: one that has stored its record gives that record
        // back when asked again, so a single object would yield the same number count times.
        typename Side::Storing storing(till->clients.rest, till->state, till->routines);
        // One unit at 100, paid in full, leaves nothing due, so no party's due comes into play.
        // The product's key serves as its code too. The request and the Storing are locals of the
        // coroutine, so they last until the awaited task is done.
        const typename Side::Storing::Request r =
            oneLine<Side>(productKey, productKey, 100, 1, 100, Side::anyParty());
        QCoro::Task<Result<typename Side::Stored>> storingTask = storing.store(r);
        const Result<typename Side::Stored> done = co_await storingTask;
        if (done)
            numbers.append(done.value().invoiceNumber.toLongLong());
    }
    co_return numbers;
}

} // namespace

// Each test wraps its body in a generic lambda that onSide() runs for SaleSide or PurchaseSide, as
// the row's "side" column says, so every set of rows must have that column; tests with nothing
// else to vary take sideRows(). A failed check returns from the lambda alone, so the call to
// onSide() has to stay the test's last statement.
class TradeStoringTest final : public RoutineTest {
    Q_OBJECT

private Q_SLOTS:
    void oneWriteStoresTheWholeRecord_data();
    void oneWriteStoresTheWholeRecord();
    void paymentAndItsEffects_data();
    void paymentAndItsEffects();
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();
    void aRefusalTakesNoNumberAndTheRetryOne_data();
    void aRefusalTakesNoNumberAndTheRetryOne();
    void aRefusedWriteIsRebuiltWithTheSameNumber_data() { sideRows(); }
    void aRefusedWriteIsRebuiltWithTheSameNumber();
    void aLostAnswerIsResolvedAsStored_data() { sideRows(); }
    void aLostAnswerIsResolvedAsStored();
    void aResentUpdateIsRefusedWhole_data() { sideRows(); }
    void aResentUpdateIsRefusedWhole();
    void anotherPaymentAfterALostAnswerIsNotTakenForStored_data();
    void anotherPaymentAfterALostAnswerIsNotTakenForStored();
    void anotherCartAfterALostAnswerIsNotTakenForStored_data();
    void anotherCartAfterALostAnswerIsNotTakenForStored();
    void twoTillsAtOnce_data() { sideRows(); }
    void twoTillsAtOnce();
    void aSubUserTradesByItsPermission_data();
    void aSubUserTradesByItsPermission();
};

// The sale's cart is 2 × 150 + 2 × 900 + 150 = 2250, less 50 off: 2200, with 2000 paid. A1 goes
// from 5 to 2, the serial product from 3 to 1 as S2 and S3 leave, the customer's due from 250 to
// 450 and the balance from 1000 to 3000.
void TradeStoringTest::oneWriteStoresTheWholeRecord_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("party");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("due");
    QTest::addColumn<double>("paymentIn");
    QTest::addColumn<double>("paymentOut");
    QTest::addColumn<QString>("p1After");
    QTest::addColumn<QStringList>("serialsAfter"); // of p2
    QTest::addColumn<QString>("partyDueAfter");
    QTest::addColumn<QString>("entryType");
    QTest::addColumn<qint64>("balanceAfter");

    // Sold: 2200 less 2000 received; bought: 1650 less 1000 paid.
    QTest::newRow("sale") << u"sale"_s << u"57"_s << u"Awa"_s << 2200.0 << 200.0 << 2000.0 << 0.0
                          << u"2"_s << QStringList{u"S1"_s} << u"450"_s << u"Vente"_s
                          << qint64(3000);
    // 2 × 100 + 2 × 700 + 100 = 1700, less 50 off: 1650, with 1000 paid. The three units of A1
    // bring 5 to 8, S2 and S3 join S1, the supplier is owed 250 + 650 = 900 and the balance falls
    // from 1000 to 0.
    QTest::newRow("purchase") << u"purchase"_s << u"7"_s << u"Moussa"_s << 1650.0 << 650.0 << 0.0
                              << 1000.0 << u"8"_s << QStringList{u"S1"_s, u"S2"_s, u"S3"_s}
                              << u"900"_s << u"Achat"_s << qint64(0);
}

void TradeStoringTest::oneWriteStoresTheWholeRecord()
{
    QFETCH(QString, number);
    QFETCH(QString, party);
    QFETCH(double, total);
    QFETCH(double, due);
    QFETCH(double, paymentIn);
    QFETCH(double, paymentOut);
    QFETCH(QString, p1After);
    QFETCH(QStringList, serialsAfter);
    QFETCH(QString, partyDueAfter);
    QFETCH(QString, entryType);
    QFETCH(qint64, balanceAfter);

    onSide([&]<typename Side>() {
        // The cart is stored in this object's constructor, so the trade is over by the next line
        // and the rest checks what it left behind.
        StoredWholeCart<Side> shop(file(u"one.ini"_s));
        RunningStore& store = shop.store;
        const Account& owner = shop.owner;
        const Result<typename Side::Stored>& done = shop.done;
        QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
        const QString key = shop.storing.recordKey();
        QCOMPARE(done.value().storeKey, key);
        QCOMPARE(done.value().invoiceNumber, number);

        // One update, with exactly these paths; two lines of one product make one stock write.
        QVERIFY(shop.storing.lastUpdate().has_value());
        const Json journal = storedAt(store, owner, kJournal);
        QCOMPARE(journal.size(), std::size_t(1));
        // The test can't know the journal key beforehand, so it is read back from the store and
        // then looked for among the update's paths.
        const std::string journalKey = journal.begin().key();
        QStringList paths = shop.storing.lastUpdate()->keys();
        paths.sort();
        // No path names the invoice counter: the number is reserved in a write of its own before
        // this update, which is why a trade whose update is refused has a number to keep. Both
        // lists are sorted, so the set of paths counts and not their order.
        QStringList expected = {u"Customers/"_s + Side::kParty + u"/due"_s,
                                u"Daily Transaction/"_s + QString::fromStdString(journalKey),
                                u"Personal Information/remainingShopBalance"_s,
                                u"Products/p1/productStock"_s,
                                u"Products/p2/productStock"_s,
                                u"Products/p2/serialNumber"_s,
                                QString::fromStdString(Side::kRecords) + u"/"_s + key};
        expected.sort();
        QCOMPARE(paths, expected);

        const Json records = storedAt(store, owner, Side::kRecords);
        QCOMPARE(records.size(), std::size_t(1));
        QCOMPARE(records.begin().key(), key.toStdString());
        const Json record = records.begin().value();
        QCOMPARE(record.at("customerName").get<std::string>(), party.toStdString());
        QCOMPARE(record.at("invoiceNumber").get<std::string>(), number.toStdString());
        QCOMPARE(record.at("purchaseDate").get<std::string>(),
                 std::string("2026-12-15 10:00:00.000"));
        QCOMPARE(record.at("isPaid").get<bool>(), false);
        QCOMPARE(record.at("totalAmount").get<double>(), total);
        QCOMPARE(record.at("dueAmount").get<double>(), due);
        QCOMPARE(record.at("returnAmount").get<double>(), 0.0);
        // One of the two is 0 on either side, so the sum is what was paid: 2000 + 0 for the sale,
        // 0 + 1000 for the purchase.
        QCOMPARE(record.at("amountReceipt").get<double>(), paymentIn + paymentOut);
        QCOMPARE(record.at("discountAmount").get<double>(), 50.0);
        QCOMPARE(record.at("paymentType").get<std::string>(), std::string("Virement bancaire"));
        QCOMPARE(record.at("sellerName").get<std::string>(), std::string("Admin"));
        QVERIFY(record.contains("time"));
        // The record keeps the three lines as entered; just the stock write merges the two lines
        // of A1.
        QCOMPARE(record.at("productList").size(), std::size_t(3));

        QCOMPARE(text(store, owner, "Products/p1/productStock"), p1After.toStdString());
        // 1 on both sides: 3 - 2 sold, or -1 + 2 bought. The purchase starts from a negative
        // stock, which is added to as it is rather than first raised to 0.
        QCOMPARE(text(store, owner, "Products/p2/productStock"), std::string("1"));
        TQ_COMPARE_JSON(storedAt(store, owner, "Products/p2/serialNumber"), jsonOf(serialsAfter));
        QCOMPARE(text(store, owner, "Products/p3/productStock"), std::string("8"));
        QCOMPARE(text(store, owner, "Customers/" + Side::kParty.toStdString() + "/due"),
                 partyDueAfter.toStdString());
        // The namesake shares the party's phone. Its due staying at 10 shows that the party is
        // found by its key, not by its phone.
        QCOMPARE(text(store, owner, "Customers/" + Side::kNamesake + "/due"), std::string("10"));

        const Json entry = journal.begin().value();
        QCOMPARE(entry.at("name").get<std::string>(), party.toStdString());
        QCOMPARE(entry.at("date").get<std::string>(), std::string("2026-12-15 10:00:00.000"));
        QCOMPARE(entry.at("type").get<std::string>(), entryType.toStdString());
        QCOMPARE(entry.at("id").get<std::string>(), number.toStdString());
        QCOMPARE(entry.at("total").get<double>(), total);
        QCOMPARE(entry.at("paymentIn").get<double>(), paymentIn);
        QCOMPARE(entry.at("paymentOut").get<double>(), paymentOut);
        QCOMPARE(entry.at("remainingBalance").get<double>(), double(balanceAfter));
        QCOMPARE(balanceOf(store, owner), balanceAfter);
        QCOMPARE(storedInt(store, owner, kProfile + "/" + Side::kCounter), number.toInt() + 1);

        // Asked again, the stored record is given back and nothing more is written.
        const Result<typename Side::Stored> again = finish(shop.storing.store(shop.request));
        // The same Storing remembers its outcome. A second trade would show as another number, a
        // second record and a balance moved twice.
        QVERIFY(again.ok());
        QCOMPARE(again.value().invoiceNumber, number);
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(1));
        QCOMPARE(balanceOf(store, owner), balanceAfter);
    });
}

// A row gives what is entered at the till and what must come of it. Amounts are rounded in three
// ways: the record keeps the exact due and change, the party's due takes the due cut to whole
// francs, and the balance moves by the payment rounded to the nearest franc.
void TradeStoringTest::paymentAndItsEffects_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("partyKey"); // "": the walk-in customer
    QTest::addColumn<QString>("storedDue");
    QTest::addColumn<qint64>("quantity"); // of a product 2 in stock
    QTest::addColumn<QString>("dueAmount");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("paid"); // into the till for a sale, out of it for a purchase
    QTest::addColumn<QString>("dueAfter");
    QTest::addColumn<QString>("stockAfter");
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<qint64>("balanceAfter");

    // A sale, from a balance of 0: total, received, customer, its due, quantity; then the
    // record's due and change, the amount paid, the customer's due, the stock, the balance.
    const auto sale = [](const char* name, const QString& total, const QString& received,
                         const QString& customer, const QString& storedDue, qint64 quantity,
                         const QString& dueAmount, const QString& change, const QString& paid,
                         const QString& dueAfter, const QString& stockAfter, qint64 balanceAfter) {
        // The sales start from a balance of 0, so balanceAfter is the rounded payment itself.
        QTest::addRow("sale: %s", name)
            << u"sale"_s << total << received << customer << storedDue << quantity << dueAmount
            << change << paid << dueAfter << stockAfter << qint64(0) << balanceAfter;
    };
    const QString c1 = u"c1"_s;
    // The till keeps 150 of the 200, as 50 goes back in change; the record still holds 200 as the
    // amount received.
    sale("200 on 150: change 50, nothing due", u"150"_s, u"200"_s, c1, u"250"_s, 1, u"0"_s, u"50"_s,
         u"150"_s, u"250"_s, u"1"_s, 150);
    sale("100 on 150 to a customer owing 250", u"150"_s, u"100"_s, c1, u"250"_s, 1, u"50"_s, u"0"_s,
         u"100"_s, u"300"_s, u"1"_s, 100);
    // 150.5 - 100 leaves 50.5 on the record, cut to 50 for the customer: 250 + 50 = 300.
    sale("100 on 150.5: the customer takes the whole 50", u"150.5"_s, u"100"_s, c1, u"250"_s, 1,
         u"50.5"_s, u"0"_s, u"100"_s, u"300"_s, u"1"_s, 100);
    sale("150.5 received on 150: change 0.5", u"150"_s, u"150.5"_s, c1, u"250"_s, 1, u"0"_s,
         u"0.5"_s, u"150"_s, u"250"_s, u"1"_s, 150);
    // No customer is named, so the 50 stays on the record alone. The 250 is the due of c1, seeded
    // all the same to show that it isn't touched.
    sale("walk-in leaving a due: no customer changes", u"150"_s, u"100"_s, QString(), u"250"_s, 1,
         u"50"_s, u"0"_s, u"100"_s, u"250"_s, u"1"_s, 100);
    // A negative due is credit, and the new due uses part of it up: -200 + 50 = -150.
    sale("a credit of -200 is raised to -150", u"150"_s, u"100"_s, c1, u"-200"_s, 1, u"50"_s,
         u"0"_s, u"100"_s, u"-150"_s, u"1"_s, 100);
    // Nothing has to be added to the due, so its fraction doesn't matter here. With an amount to
    // add, the same 12.5 stops the trade, as the rows of refusedBeforeAnythingIsWritten() show.
    sale("a due of 12.5 is left alone by a paid sale", u"150"_s, u"150"_s, c1, u"12.5"_s, 1, u"0"_s,
         u"0"_s, u"150"_s, u"12.5"_s, u"1"_s, 150);
    // 0.5 is cut to 0, which leaves nothing to add. The unreadable due "abc" would stop the sale
    // if it had to be added to.
    sale("a due below one franc leaves the customer", u"100.5"_s, u"100"_s, c1, u"abc"_s, 1,
         u"0.5"_s, u"0"_s, u"100"_s, u"abc"_s, u"1"_s, 100);
    // A shortage of stock doesn't stop a sale: 2 - 3 = -1 is written as it is.
    sale("three sold of a stock of 2", u"450"_s, u"450"_s, c1, u"0"_s, 3, u"0"_s, u"0"_s, u"450"_s,
         u"0"_s, u"-1"_s, 450);
    // 0.5 rounds up to 1 for the balance, while the journal entry keeps 0.5 as the amount paid.
    sale("half a franc paid moves the balance by one", u"0.5"_s, u"0.5"_s, c1, u"0"_s, 1, u"0"_s,
         u"0"_s, u"0.5"_s, u"0"_s, u"1"_s, 1);

    // A purchase of one unit from the supplier owing 250, from a balance of 1000: total, paid,
    // supplier; then the record's due and change, the amount paid out, the supplier's due, the
    // balance.
    const auto purchase = [](const char* name, const QString& total, const QString& received,
                             const QString& supplier, const QString& dueAmount,
                             const QString& change, const QString& paid, const QString& dueAfter,
                             qint64 balanceAfter) {
        // The supplier's due of 250, the single unit, the stock of 2 + 1 = 3 after it and the
        // balance of 1000 before it are the same for each purchase, so the rows leave them out.
        QTest::addRow("purchase: %s", name)
            << u"purchase"_s << total << received << supplier << u"250"_s << qint64(1) << dueAmount
            << change << paid << dueAfter << u"3"_s << qint64(1000) << balanceAfter;
    };
    const QString s1 = u"s1"_s;
    purchase("1000 on 850: change 150, no due written", u"850"_s, u"1000"_s, s1, u"0"_s, u"150"_s,
             u"850"_s, u"250"_s, 150);
    purchase("500 on 850: the supplier is owed 350 more", u"850"_s, u"500"_s, s1, u"350"_s, u"0"_s,
             u"500"_s, u"600"_s, 500);
    // The due of 837.5 is cut to 837, giving 250 + 837 = 1087, while the payment of 12.5 is
    // rounded to 13, giving 1000 - 13 = 987. If the two ways of rounding were swapped, 1088 and
    // 988 would show here.
    purchase("12.5 on 850: the due on screen is stored, cut to francs for the supplier", u"850"_s,
             u"12.5"_s, s1, u"837.5"_s, u"0"_s, u"12.5"_s, u"1087"_s, 987);
    // An entry still goes to the journal, with 0 paid out, and the balance stays at 1000.
    purchase("nothing paid: the whole total is due", u"850"_s, u"0"_s, s1, u"850"_s, u"0"_s, u"0"_s,
             u"1100"_s, 1000);
    // With nothing due the supplier's record isn't needed, so its absence doesn't stop the
    // purchase; leaving a due to a missing party is refused with NOT_FOUND. The 250 checked
    // afterwards is that of s1.
    purchase("paid in full to a supplier removed meanwhile", u"850"_s, u"850"_s, u"gone"_s, u"0"_s,
             u"0"_s, u"850"_s, u"250"_s, 150);
    purchase("a due below one franc leaves the supplier", u"100.5"_s, u"100"_s, s1, u"0.5"_s,
             u"0"_s, u"100"_s, u"250"_s, 900);
    purchase("half a franc paid lowers the balance by one", u"0.5"_s, u"0.5"_s, s1, u"0"_s, u"0"_s,
             u"0.5"_s, u"250"_s, 999);
}

void TradeStoringTest::paymentAndItsEffects()
{
    QFETCH(QString, total);
    QFETCH(QString, received);
    QFETCH(QString, partyKey);
    QFETCH(QString, storedDue);
    QFETCH(qint64, quantity);
    QFETCH(QString, dueAmount);
    QFETCH(QString, change);
    QFETCH(QString, paid);
    QFETCH(QString, dueAfter);
    QFETCH(QString, stockAfter);
    QFETCH(qint64, balance);
    QFETCH(qint64, balanceAfter);

    onSide([&]<typename Side>() {
        RunningStore store;
        const Account owner = store.signUp("owner@example.com");
        seedProfile(store, owner, Side::kCounter, 1, int(balance));
        store.seed({owner.uid, "Products", "p1"}, productRecord("A1", "2"));
        store.seed({owner.uid, "Customers", Side::kParty.toStdString()},
                   Side::party(storedDue.toStdString()));
        Till till(store, file(u"payment.ini"_s), owner);

        typename Side::Storing storing(till.clients.rest, till.state, till.routines);
        // The unit price is 150 in every row while the total comes from the row, so the figures
        // below follow from the total and the payment, not from the lines.
        const Result<typename Side::Stored> done = finish(storing.store(tradeRequest<Side>(
            {{u"p1"_s, u"A1"_s, u"150"_s, quantity}}, money(total), money(received), partyKey)));
        QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
        const typename Side::Stored& record = done.value();
        QCOMPARE(record.dueAmount, money(dueAmount));
        QCOMPARE(record.returnAmount, money(change));
        QCOMPARE(record.amountReceipt, money(received));
        // isPaid follows the exact due: 0.5 left over still makes the record unpaid, though the
        // party takes none of it.
        QCOMPARE(*record.isPaid, record.dueAmount == Money());

        // The amounts are checked twice, as handed back and as stored, so the till can't show
        // figures that differ from the store's.
        const Json stored = storedAt(store, owner, Side::kRecords).begin().value();
        QCOMPARE(storedMoney(stored.at("dueAmount")), record.dueAmount);
        QCOMPARE(storedMoney(stored.at("returnAmount")), record.returnAmount);
        QCOMPARE(storedMoney(stored.at("amountReceipt")), money(received));
        const Json entry = storedAt(store, owner, kJournal).begin().value();
        // kPaid names the side of the entry that holds the payment, paymentIn or paymentOut. The
        // change is already taken off: 200 received on 150 counts as 150.
        QCOMPARE(storedMoney(entry.at(Side::kPaid)), money(paid));
        const std::string partyDue = "Customers/" + Side::kParty.toStdString() + "/due";
        QCOMPARE(text(store, owner, partyDue), dueAfter.toStdString());
        // The due's path is in the update just when the due changes. Writing the same value back
        // would pass the check above, but it could undo a change another till made in the
        // meantime.
        QCOMPARE(storing.lastUpdate()->contains(QString::fromStdString(partyDue)),
                 dueAfter != storedDue);
        // A party removed meanwhile is not written back.
        QVERIFY(!storing.lastUpdate()->contains(u"Customers/gone/due"_s));
        QVERIFY(storedAt(store, owner, "Customers/gone").is_null());
        QCOMPARE(text(store, owner, "Products/p1/productStock"), stockAfter.toStdString());
        QCOMPARE(balanceOf(store, owner), balanceAfter);
    });
}

// A row breaks one thing and leaves the rest valid, so the expected code can come from that alone.
void TradeStoringTest::refusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("productKey");
    QTest::addColumn<QString>("stock"); // of A1, its serial numbers S1 and S2 in stock
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<QStringList>("serials"); // of the line of A1
    QTest::addColumn<QString>("partyKey");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("partyType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("counterAfter");

    struct SideRow {
        QString name;
        QString party;
        QString type;
        qint64 quantity;
        QStringList serials; // as many as the quantity: sold from those in stock, or new
    };
    // Valid on their own: S2 is in stock to be sold, while S3 and S4 are new to the stock and as
    // many as the two units bought. Otherwise the serial number check might answer before the
    // fault a row is about.
    const QList<SideRow> sides = {
        {u"sale"_s, u"c1"_s, u"Détaillant"_s, 1, {u"S2"_s}},
        {u"purchase"_s, u"s1"_s, u"Fournisseur"_s, 2, {u"S3"_s, u"S4"_s}}};
    for (const SideRow& side : sides) {
        // An empty type stands for the side's usual one. With a profile the counter must still be
        // at 7; without one there is no counter, and the 0 isn't compared.
        const auto row = [&side](const char* name, bool profile, const QString& productKey,
                                 const QString& stock, const QString& partyKey, const QString& due,
                                 const QString& type, const QString& code) {
            QTest::addRow("%s: %s", qPrintable(side.name), name)
                << side.name << profile << productKey << stock << side.quantity << side.serials
                << partyKey << due << (type.isEmpty() ? side.type : type) << code
                << (profile ? 7 : 0);
        };
        const QString p1 = u"p1"_s;
        row("shop without a profile", false, p1, u"5"_s, side.party, u"250"_s, {}, u"NO_PROFILE"_s);
        row("product removed meanwhile", true, u"gone"_s, u"5"_s, side.party, u"250"_s, {},
            u"NOT_FOUND"_s);
        // The stock is kept as text. 4.5 here and "null" in the next row are refused instead of
        // being cut or read as 0, since a new stock built on them would be wrong without a trace.
        row("stock with a fraction", true, p1, u"4.5"_s, side.party, u"250"_s, {},
            u"INVALID_RECORD"_s);
        row("stock that is no number", true, p1, u"null"_s, side.party, u"250"_s, {},
            u"INVALID_RECORD"_s);
        row("party removed meanwhile", true, p1, u"5"_s, u"gone"_s, u"250"_s, {}, u"NOT_FOUND"_s);
        // The trade leaves 150 unpaid, which would have to be added to this 12.5, so it is
        // refused; a trade paid in full leaves such a due alone.
        row("party due with a fraction", true, p1, u"5"_s, side.party, u"12.5"_s, {},
            u"INVALID_RECORD"_s);
        row("party due that is no number", true, p1, u"5"_s, side.party, u"1 000"_s, {},
            u"INVALID_RECORD"_s);
        // The party type on the request decides here, not the party's record: the trade leaves 150
        // unpaid, which a guest may not owe.
        row("a guest leaving a due", true, p1, u"5"_s, side.party, u"250"_s, u"Invité"_s,
            u"GUEST"_s);
    }

    // Serial numbers as each side checks them.
    const auto serialRow = [](const char* name, const QString& side, const QString& party,
                              const QString& type, qint64 quantity, const QStringList& serials,
                              const QString& code) {
        QTest::addRow("%s: %s", qPrintable(side), name)
            << side << true << u"p1"_s << u"5"_s << quantity << serials << party << u"250"_s << type
            << code << 7;
    };
    const QString sale = u"sale"_s;
    const QString purchase = u"purchase"_s;
    const QString supplier = u"Fournisseur"_s;
    // S9 isn't among the S1 and S2 in stock, and a number missing from the stock is taken as sold
    // already.
    serialRow("serial number sold by another till", sale, u"c1"_s, u"Détaillant"_s, 1, {u"S9"_s},
              u"SERIAL_SOLD"_s);
    // " s1 " equals S1 once the blanks are off and the case is ignored. The other number, S4, is
    // new, so one match is enough to refuse the line.
    serialRow("serial number already in stock, in another case and with blanks", purchase, u"s1"_s,
              supplier, 2, {u" s1 "_s, u"S4"_s}, u"SERIAL_TAKEN"_s);
    // Neither number is in stock, but S3 and s3 are the same when case is ignored, so the list is
    // also checked against itself.
    serialRow("serial number twice in the purchase", purchase, u"s1"_s, supplier, 2,
              {u"S3"_s, u"s3"_s}, u"SERIAL_TAKEN"_s);
    serialRow("fewer serial numbers than units", purchase, u"s1"_s, supplier, 2, {u"S3"_s},
              u"SERIAL_COUNT"_s);
    // A1 already has serial numbers in stock, and that makes them required: two units without any
    // are refused just like two units with one number.
    serialRow("a serial product bought without its numbers", purchase, u"s1"_s, supplier, 2, {},
              u"SERIAL_COUNT"_s);
}

void TradeStoringTest::refusedBeforeAnythingIsWritten()
{
    QFETCH(bool, profile);
    QFETCH(QString, productKey);
    QFETCH(QString, stock);
    QFETCH(qint64, quantity);
    QFETCH(QStringList, serials);
    QFETCH(QString, partyKey);
    QFETCH(QString, due);
    QFETCH(QString, partyType);
    QFETCH(QString, code);
    QFETCH(int, counterAfter);

    onSide([&]<typename Side>() {
        RunningStore store;
        const Account owner = store.signUp("owner@example.com");
        if (profile)
            seedProfile(store, owner, Side::kCounter, 7, 500);
        store.seed({owner.uid, "Products", "p1"},
                   productRecord("A1", stock.toStdString(), Json::array({"S1", "S2"})));
        store.seed({owner.uid, "Products", "p2"}, productRecord("B2", "9"));
        store.seed({owner.uid, "Customers", Side::kParty.toStdString()},
                   Side::party(due.toStdString()));
        Till till(store, file(u"refused.ini"_s), owner);

        typename Side::Storing storing(till.clients.rest, till.state, till.routines);
        // The line of A1 comes to 150 whatever its quantity.
        const QList<CartLine> lines = {
            {u"p2"_s, u"B2"_s, u"100"_s, 1},
            {productKey, u"A1"_s, QString::number(150 / quantity), quantity, serials}};
        // 100 for B2 and 150 for A1 make 250; with 100 paid, 150 is due, so the party's due comes
        // into play. The line of B2 is valid and comes first, so a cart written line by line would
        // show in its stock.
        const Result<typename Side::Stored> done = finish(storing.store(tradeRequest<Side>(
            lines, Money::fromWhole(250), Money::fromWhole(100), partyKey, partyType)));
        QVERIFY(!done.ok());
        QCOMPARE(done.error().code, code);
        QVERIFY(!done.error().message.isEmpty());
        QVERIFY(isClean(done.error(), {}));
        // No update was kept, so there is nothing sent whose outcome could be in doubt.
        QVERIFY(!storing.lastUpdate().has_value());
        QVERIFY(!storing.isUnsettled());
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(0));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(0));
        QCOMPARE(text(store, owner, "Products/p1/productStock"), stock.toStdString());
        TQ_COMPARE_JSON(storedAt(store, owner, "Products/p1/serialNumber"),
                        Json::array({"S1", "S2"}));
        QCOMPARE(text(store, owner, "Products/p2/productStock"), std::string("9"));
        QCOMPARE(text(store, owner, "Customers/" + Side::kParty.toStdString() + "/due"),
                 due.toStdString());
        if (profile) {
            QCOMPARE(balanceOf(store, owner), 500);
            // Refused by what the store holds, the record took no number.
            QCOMPARE(storedInt(store, owner, kProfile + "/" + Side::kCounter), counterAfter);
            // The number is reserved after the checks. Taking it before them would leave a gap in
            // the invoices for a refused trade.
            QCOMPARE(storing.invoiceNumber(), std::optional<qint64>());
        } else {
            // The attempt must not bring a profile into being by writing a counter or a balance
            // under it.
            QVERIFY(storedAt(store, owner, kProfile).is_null());
        }
    });
}

void TradeStoringTest::aRefusalTakesNoNumberAndTheRetryOne_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("partyDue");
    QTest::addColumn<QStringList>("serials"); // of A1, in stock and on its line
    QTest::addColumn<qint64>("received");     // on a line of 150
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("otherCart"); // the retry buys 3 of B2; else the owner mends the due
    QTest::addColumn<QString>("partyDueAfter");
    QTest::addColumn<QString>("a1After");
    QTest::addColumn<QString>("b2After");

    // The 100 left unpaid can't be added to the customer's 12.5. Mended to 12, the due becomes
    // 112, and one unit leaves the 5 of A1.
    QTest::newRow("sale: a due with a fraction, mended by the owner")
        << u"sale"_s << u"12.5"_s << QStringList() << qint64(50) << u"INVALID_RECORD"_s << false
        << u"112"_s << u"4"_s << u"5"_s;
    // S1 is in stock, so it can't be bought again. The retry buys 3 of B2, paid in full: B2 goes
    // from 5 to 8, A1 stays at 5 and nothing is due.
    QTest::newRow("purchase: a serial number in stock, the line dropped for another product")
        << u"purchase"_s << u"0"_s << QStringList{u"S1"_s} << qint64(150) << u"SERIAL_TAKEN"_s
        << true << u"0"_s << u"5"_s << u"8"_s;
}

void TradeStoringTest::aRefusalTakesNoNumberAndTheRetryOne()
{
    QFETCH(QString, partyDue);
    QFETCH(QStringList, serials);
    QFETCH(qint64, received);
    QFETCH(QString, code);
    QFETCH(bool, otherCart);
    QFETCH(QString, partyDueAfter);
    QFETCH(QString, a1After);
    QFETCH(QString, b2After);

    onSide([&]<typename Side>() {
        RunningStore store;
        const Account owner = store.signUp("owner@example.com");
        seedProfile(store, owner, Side::kCounter, 40, 0);
        store.seed({owner.uid, "Products", "p1"},
                   productRecord("A1", "5", serials.isEmpty() ? Json() : jsonOf(serials)));
        store.seed({owner.uid, "Products", "p2"}, productRecord("B2", "5"));
        const std::string party = "Customers/" + Side::kParty.toStdString();
        store.seed({owner.uid, "Customers", Side::kParty.toStdString()},
                   Side::party(partyDue.toStdString()));
        Till till(store, file(u"keep.ini"_s), owner);

        typename Side::Storing storing(till.clients.rest, till.state, till.routines);
        const auto first = oneLine<Side>(u"p1"_s, u"A1"_s, 150, 1, received, Side::kParty, serials);
        // The same Storing serves both tries. This one is refused before a number is reserved, so
        // the counter stays at 40 and the object holds no number yet.
        QCOMPARE(finish(storing.store(first)).error().code, code);
        QCOMPARE(storing.invoiceNumber(), std::optional<qint64>());
        QCOMPARE(storedInt(store, owner, kProfile + "/" + Side::kCounter), 40);
        const QString key = storing.recordKey();

        // Mended, "Soumettre" again takes the number nothing took, under the same keys.
        if (!otherCart)
            store.seed({owner.uid, "Customers", Side::kParty.toStdString(), "due"}, "12");
        const auto retry =
            otherCart ? oneLine<Side>(u"p2"_s, u"B2"_s, 100, 3, 300, Side::kParty) : first;
        const Result<typename Side::Stored> done = finish(storing.store(retry));
        QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
        QCOMPARE(done.value().invoiceNumber, u"40"_s);
        // The record key belongs to the Storing and outlives the refusal, even when the retry
        // brings another cart: nothing was sent under it.
        QCOMPARE(storing.recordKey(), key);
        QCOMPARE(storedInt(store, owner, kProfile + "/" + Side::kCounter), 41);
        QCOMPARE(text(store, owner, party + "/due"), partyDueAfter.toStdString());
        QCOMPARE(text(store, owner, "Products/p1/productStock"), a1After.toStdString());
        QCOMPARE(text(store, owner, "Products/p2/productStock"), b2After.toStdString());
    });
}

void TradeStoringTest::aRefusedWriteIsRebuiltWithTheSameNumber()
{
    onSide([this]<typename Side>() {
        const auto faults = std::make_shared<FaultHooks>();
        RunningStore store(faultySettings(faults));
        const Account owner = store.signUp("owner@example.com");
        seedProfile(store, owner, Side::kCounter, 57, 1000);
        store.seed({owner.uid, "Products", "p1"}, productRecord("A1", "5"));
        // The purchase needs its supplier in the store; for the sale this does nothing, as it goes
        // to the walk-in customer.
        Side::seedAnyParty(store, owner);
        Till till(store, file(u"retry.ini"_s), owner);

        typename Side::Storing storing(till.clients.rest, till.state, till.routines);
        const auto r = oneLine<Side>(u"p1"_s, u"A1"_s, 150, 2, 300, Side::anyParty());
        // The filter names the records, so the reservation of number 57 gets through and the
        // trade's own update is what fails. From here on the number is taken: the retry must use
        // it, or the invoices would have a gap.
        faults->refuseNextWrite(503, Side::kRecords);
        const Result<typename Side::Stored> refused = finish(storing.store(r));
        QVERIFY(!refused.ok());
        QCOMPARE(refused.error().status, 503);
        QVERIFY(isClean(refused.error(), {}));
        // The refusal is a definite answer, unlike a lost one, so the trade isn't left unsettled.
        QVERIFY(!storing.isUnsettled());
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(0));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(0));
        QCOMPARE(text(store, owner, "Products/p1/productStock"), std::string("5"));
        QCOMPARE(balanceOf(store, owner), 1000);
        const QString key = storing.recordKey();

        // Another till traded meanwhile: the retry starts from the stock as it stands now.
        store.seed({owner.uid, "Products", "p1", "productStock"}, "4");
        const Result<typename Side::Stored> retried = finish(storing.store(r));
        QVERIFY2(retried.ok(), qPrintable(retried ? QString() : retried.error().message));
        QCOMPARE(retried.value().invoiceNumber, u"57"_s);
        QCOMPARE(storing.recordKey(), key);
        // 58, not 59: the retry used the number reserved by the first try.
        QCOMPARE(storedInt(store, owner, kProfile + "/" + Side::kCounter), 58);
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(1));
        QVERIFY(storedAt(store, owner, Side::kRecords + "/" + key.toStdString()).is_object());
        // 2 or 6, counted from the 4 now stored. Sending the first update again would have written
        // 3 or 7 and wiped out the other till's trade.
        QCOMPARE(text(store, owner, "Products/p1/productStock"),
                 std::to_string(4 + 2 * Side::kStockMove));
        QCOMPARE(balanceOf(store, owner), 1000 + 300 * Side::kCashMove);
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
        const auto r = oneLine<Side>(u"p1"_s, u"A1"_s, 150, 1, 100, Side::kParty);
        // The update lands but its answer is lost. The Storing then looks for its journal entry
        // and, finding it there, reports success under number 3.
        faults->dropAnswerOfNextWrite(Side::kRecords);
        const Result<typename Side::Stored> done = finish(storing.store(r));
        QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
        QCOMPARE(done.value().invoiceNumber, u"3"_s);
        // Already stored, so this call gives the record back; the totals at the end count it once.
        QVERIFY(finish(storing.store(r)).ok());

        // Lost again, and its journal entry unreadable too: nobody can tell. The next call on
        // the same record reads the entry first and finds it stored.
        typename Side::Storing unsettled(till.clients.rest, till.state, till.routines);
        faults->dropAnswerOfNextWrite(Side::kRecords);
        // The drop hides the outcome, and the refused read takes away the check that would settle
        // it. The drop alone ended in success above.
        faults->refuseNextRead(503, kJournal);
        const Result<typename Side::Stored> unknown = finish(unsettled.store(r));
        QVERIFY(!unknown.ok());
        QCOMPARE(unknown.error().code, u"UNCERTAIN"_s);
        QVERIFY(unsettled.isUnsettled());
        // This must be the same object and not a new one: it remembers the key and the number of
        // the try in doubt, while a fresh Storing would book the trade a second time.
        const Result<typename Side::Stored> settled = finish(unsettled.store(r));
        QVERIFY2(settled.ok(), qPrintable(settled ? QString() : settled.error().message));
        QVERIFY(!unsettled.isUnsettled());
        QCOMPARE(settled.value().storeKey, unsettled.recordKey());
        // 3 went to the first record, so this one holds 4 and the counter ends at 5.
        QCOMPARE(settled.value().invoiceNumber, u"4"_s);

        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(2));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(2));
        // Two trades of one unit each leave 3 or 7 in stock. Each pays 100 of 150, so the party's
        // due comes to 2 × 50 = 100 and the balance to 1200 or 800.
        QCOMPARE(text(store, owner, "Products/p1/productStock"),
                 std::to_string(5 + 2 * Side::kStockMove));
        QCOMPARE(text(store, owner, "Customers/" + Side::kParty.toStdString() + "/due"),
                 std::string("100"));
        QCOMPARE(balanceOf(store, owner), 1000 + 200 * Side::kCashMove);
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
            finish(storing.store(oneLine<Side>(u"p1"_s, u"A1"_s, 150, 1, 100, Side::kParty))).ok());
        const int balance = 1000 + 100 * Side::kCashMove;
        QCOMPARE(balanceOf(store, owner), balance);

        // The very same update sent once more, as a till that never learnt of the first would.
        const std::string body =
            QJsonDocument(*storing.lastUpdate()).toJson(QJsonDocument::Compact).toStdString();
        // The stock is moved away from what the update writes, 4 or 6. If any part of the stock
        // write got in again, this 7 would be gone.
        store.seed({owner.uid, "Products", "p1", "productStock"}, "7");
        // Sent straight to the owner's node and not through the Storing, which would just give its
        // stored record back.
        const Reply again = store.send(owner, "PATCH", "/" + owner.uid + ".json", body);
        QCOMPARE(again.status, 401); // refused whole by the write-once rules, not failed
        // The record and the journal entry already exist under the update's keys, and the store
        // takes an update whole or not at all. Their refusal therefore also holds back the stock,
        // the due and the balance.
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(1));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(1));
        QCOMPARE(balanceOf(store, owner), balance);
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

    // Both messages tell the payment that was stored, 200 in cash, whatever the row asks for now.
    const QString sale = u"La vente précédente a été enregistrée, avec 200.0 reçus en Espèce "
                         u"(Cash) : rien d’autre n’a été enregistré."_s;
    const QString purchase = u"L’achat précédent a été enregistré, avec 200.0 payés en Espèce "
                             u"(Cash) : rien d’autre n’a été enregistré."_s;
    for (const auto& [side, message] : {std::pair{u"sale"_s, sale}, {u"purchase"_s, purchase}}) {
        // Nothing differs from the try in doubt, so finding it stored answers the request and no
        // error is expected.
        QTest::addRow("%s: the same payment asked again", qPrintable(side))
            << side << qint64(200) << kCash << QString() << QString();
        QTest::addRow("%s: paid in part this time", qPrintable(side))
            << side << qint64(50) << kCash << u"EARLIER_STORED"_s << message;
        // The amount is the same; another payment type alone is enough to make it another payment.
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
        // Two units at 100, paid with 200, leave nothing due. The party's due must still be 0 at
        // the end, even in the row that then asks to pay 50, which would leave 150.
        auto r = oneLine<Side>(u"p1"_s, u"A1"_s, 100, 2, 200, Side::kParty);
        faults->dropAnswerOfNextWrite(Side::kRecords);
        faults->refuseNextRead(503, kJournal);
        // The two faults leave the trade stored without the till knowing it, which is the state
        // the changed payment is then asked in.
        QCOMPARE(finish(storing.store(r)).error().code, u"UNCERTAIN"_s);

        // The payment changes before it is asked again: the earlier try, paid in full in cash,
        // is what was stored.
        r.received = Money::fromWhole(received);
        r.paymentType = paymentType;
        const Result<typename Side::Stored> again = finish(storing.store(r));
        QCOMPARE(again ? QString() : again.error().code, code);
        // The Storing counts as stored even when the answer is an error: the record it holds is
        // the earlier one, with 200 in cash, and not what was just asked.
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
        // One number was taken, 3, by the earlier try; the changed payment took none.
        QCOMPARE(storedInt(store, owner, kProfile + "/" + Side::kCounter), 4);
    });
}

// The cart changes after a try whose outcome is unknown: another product at the same price, so
// that the party, total and payment stay. Found stored, the earlier record is said stored, never
// taken for the new cart, which is then booked on its own.
void TradeStoringTest::anotherCartAfterALostAnswerIsNotTakenForStored_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("earlierStored"); // the first cart's try of unknown outcome
    for (const QString& side : {u"sale"_s, u"purchase"_s}) {
        // Kept in a local because name.data() must stay valid while both rows are added.
        const QByteArray name = side.toUtf8();
        QTest::addRow("%s: the earlier try stored", name.data()) << side << true;
        QTest::addRow("%s: the earlier try not stored", name.data()) << side << false;
    }
}

void TradeStoringTest::anotherCartAfterALostAnswerIsNotTakenForStored()
{
    QFETCH(bool, earlierStored);
    onSide([this, earlierStored]<typename Side>() {
        const auto faults = std::make_shared<FaultHooks>();
        RunningStore store(faultySettings(faults));
        const Account owner = store.signUp("owner@example.com");
        seedShop<Side>(store, owner, 3);
        store.seed({owner.uid, "Products", "p2"}, productRecord("A2", "5"));
        Till till(store, file(u"cart.ini"_s), owner);
        // Holds the Storing of a try in doubt between calls. forRecord() gets a signature of the
        // record and its party and a way to make a new Storing, and gives back the one to use.
        KeptBooking<typename Side::Storing> kept;
        const auto booking = [&](const typename Side::Storing::Request& r) {
            // Side::record() takes a request it may change, so the signature is made from a copy.
            auto asked = r;
            return kept.forRecord(tradeSignature(Side::record(asked), Side::kParty), [&] {
                return std::make_shared<typename Side::Storing>(till.clients.rest, till.state,
                                                                till.routines);
            });
        };
        const auto first = oneLine<Side>(u"p1"_s, u"A1"_s, 100, 1, 100, Side::kParty);
        const auto second = oneLine<Side>(u"p2"_s, u"A2"_s, 100, 1, 100, Side::kParty);

        if (!earlierStored) {
            // Lost on its way, with the check behind it: it may yet land, nobody can tell.
            faults->loseNextWrite(Side::kRecords);
            faults->refuseNextRead(503, kJournal);
            QCOMPARE(finish(booking(first)->store(first)).error().code, u"UNCERTAIN"_s);
            // Asking for the same cart gives back the very Storing that is in doubt; a new one
            // wouldn't be unsettled.
            QVERIFY(booking(first)->isUnsettled());
            // Found not stored, the other cart goes under the same booking; its answer is lost
            // with the check behind it. Read once more, it is that cart stored, not an earlier
            // one.
            faults->dropAnswerOfNextWrite(Side::kRecords);
            // The second cart's store() first reads the journal to settle the first try, and that
            // read must get through. A refusal armed right away would be spent on it, so it is
            // armed just before the record's write and hits the check that follows.
            faults->runBeforeNextWrite(Side::kRecords,
                                       [faults] { faults->refuseNextRead(503, kJournal); });
            const Result<typename Side::Stored> settled = finish(booking(second)->store(second));
            QVERIFY2(settled.ok(), qPrintable(settled ? QString() : settled.error().message));
            QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(1));
            QCOMPARE(countOf(store, owner, kJournal), std::size_t(1));
            // The first cart didn't land, so A1 keeps its 5 and just the second cart's product
            // moves, to 4 or 6.
            QCOMPARE(text(store, owner, "Products/p1/productStock"), std::string("5"));
            QCOMPARE(text(store, owner, "Products/p2/productStock"),
                     std::to_string(5 + Side::kStockMove));
            return;
        }

        faults->dropAnswerOfNextWrite(Side::kRecords);
        faults->refuseNextRead(503, kJournal);
        QCOMPARE(finish(booking(first)->store(first)).error().code, u"UNCERTAIN"_s);

        // Here the first cart did land. Plain success would say that the second cart is stored
        // when it isn't, so the call ends in an error and A2 stays at 5.
        const Result<typename Side::Stored> again = finish(booking(second)->store(second));
        QCOMPARE(again ? QString() : again.error().code, u"EARLIER_STORED"_s);
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(1));
        QCOMPARE(text(store, owner, "Products/p2/productStock"), std::string("5"));

        // Asked once more, the new cart is booked as a record of its own.
        const Result<typename Side::Stored> booked = finish(booking(second)->store(second));
        QVERIFY2(booked.ok(), qPrintable(booked ? QString() : booked.error().message));
        // The first cart holds number 3, so the second takes 4 and each has its own record and
        // journal entry.
        QCOMPARE(booked.value().invoiceNumber, u"4"_s);
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(2));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(2));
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
        // The counter isn't seeded; missing, it counts as 1, so ten trades leave it at 11.
        store.seed({owner.uid, kProfile, "remainingShopBalance"}, 10000);
        Till first(store, file(u"first.ini"_s), owner);
        Till second(store, file(u"second.ini"_s), cashier, QString::fromStdString(owner.uid));

        constexpr int kEach = 5;
        // Each till trades a product of its own, so the two compete for the counter and the
        // balance but not for a stock. The purchases share one supplier, yet leave it no due.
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
        // Ten payments of 100 give 11000 after the sales and 9000 after the purchases. A movement
        // lost between the tills would leave the balance short of that change.
        QCOMPARE(balanceOf(store, owner), 10000 + 2 * kEach * 100 * Side::kCashMove);
        QCOMPARE(text(store, owner, "Products/pa/productStock"),
                 std::to_string(50 + kEach * Side::kStockMove));
        QCOMPARE(text(store, owner, "Products/pb/productStock"),
                 std::to_string(50 + kEach * Side::kStockMove));
        // The numbers handed back were distinct; this checks that the stored records bear distinct
        // ones too.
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
        // One title for the owner and one for the cashier; a seller name taken from the shop
        // instead of the account would give just one.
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
        // The one permission must be enough, although the trade also writes the product's stock,
        // the party's due, the journal and the balance.
        QTest::addRow("%s, its permission alone", name.constData())
            << side << QStringList{permission} << true;
        QTest::addRow("%s, every permission", name.constData())
            << side << everyPermissionBut(QString()) << true;
        // The counterpart: all the other permissions together don't make up for the missing one.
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
        // Signed in as the clerk but working in the owner's node, so the store judges the writes
        // by the clerk's permissions.
        Till till(store, file(u"clerk.ini"_s), clerk, QString::fromStdString(owner.uid));

        const bool sale = std::is_same_v<Side, SaleSide>;
        typename Side::Storing storing(till.clients.rest, till.state, till.routines);
        // 150 with 100 paid leaves 50 due, so this one trade touches the stock, the serial
        // numbers, the party and the balance. The sale gives S1, which is in stock; the purchase
        // needs a number that isn't, S3.
        const Result<typename Side::Stored> done = finish(storing.store(oneLine<Side>(
            u"p1"_s, u"A1"_s, 150, 1, 100, Side::kParty, {sale ? u"S1"_s : u"S3"_s})));
        QCOMPARE(bool(done), allowed);
        QCOMPARE(countOf(store, owner, Side::kRecords), std::size_t(allowed ? 1 : 0));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(allowed ? 1 : 0));
        // Compared as JSON, so the type counts too: the stock must still be the text "4" or "6",
        // not a number.
        TQ_COMPARE_JSON(storedAt(store, owner, "Products/p1/productStock"),
                        Json(std::to_string(allowed ? 5 + Side::kStockMove : 5)));
        // S1 leaves with the sale, and S3 joins at the end with the purchase; a refused trade
        // leaves both numbers as they were.
        const Json serialsAfter = sale ? Json::array({"S2"}) : Json::array({"S1", "S2", "S3"});
        TQ_COMPARE_JSON(storedAt(store, owner, "Products/p1/serialNumber"),
                        allowed ? serialsAfter : Json::array({"S1", "S2"}));
        // 20 + 50 = 70 when the trade is allowed. The due is text like the stock, while the
        // balance below is a number.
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

// Runs the tests under a QCoreApplication, so they need no display. The moc file is included after
// it because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TradeStoringTest)
#include "trade_storing_test.moc"
