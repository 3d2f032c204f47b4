
/*
 * Exercises the routines that post journal entries, move the shop's balance and hand out invoice
 * numbers, against a running test store whose contents are read back after the call. A store test
 * signs up an owner, usually seeds a profile, builds a Till over both and drives one of its
 * coroutines to the end with finish(). Tests of lost or refused answers share a FaultHooks object
 * with the store and arm it after the seeding, just before the call it should hit. The last two
 * tests need no store: they check the paths of an AtomicUpdate and drive storeOnce() with scripted
 * sends.
 */
#include "routine/atomic_update.h"

#include "routine_till.h"
#include "routine_test.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// A null balance leaves the key out of the profile, which is how a shop without a balance yet is
// made. A counter holds the next number to hand out: from 1, the first reservation gives 1 and
// stores 2.
Json profileWith(const Json& balance)
{
    Json profile = {{"companyName", "Chez Awa"},
                    {"saleInvoiceCounter", 1},
                    {"purchaseInvoiceCounter", 1},
                    {"dueInvoiceCounter", 1},
                    {"shopOpeningBalance", 0}};
    if (!balance.is_null())
        profile["remainingShopBalance"] = balance;
    return profile;
}

// The value stored at `path` under the owner's node, read past the access rules.
DailyTransactionModel entryOf(const QString& type, qint64 inHundredths, qint64 outHundredths)
{
    DailyTransactionModel entry;
    entry.name = u"Awa"_s;
    entry.date = u"2026-12-15 10:00:00.000"_s;
    entry.type = type;
    entry.id = u"7"_s;
    entry.total = Money::fromHundredths(inHundredths + outHundredths);
    entry.paymentIn = Money::fromHundredths(inHundredths);
    entry.paymentOut = Money::fromHundredths(outHundredths);
    return entry;
}

// Reserves one number after the other, so a till doesn't compete with itself; two of these tasks
// run side by side make the race. A failed reservation is left out, so a list shorter than count
// tells of a failure. The routines must outlive the task, which holds just a pointer.
QCoro::Task<QList<qint64>> reserveMany(StoreRoutines* routines, int count)
{
    QList<qint64> numbers;
    for (int i = 0; i < count; ++i) {
        const QString key = u"saleInvoiceCounter"_s;
        const Result<qint64> number = co_await routines->reserveInvoiceNumber(key);
        if (number)
            numbers.append(number.value());
    }
    co_return numbers;
}

QCoro::Task<int> postMany(StoreRoutines* routines, int count, qint64 inHundredths)
{
    int posted = 0;
    for (int i = 0; i < count; ++i) {
        const DailyTransactionModel entry = entryOf(u"Vente"_s, inHundredths, 0);
        const Result<DailyTransactionModel> stored = co_await routines->postDailyTransaction(entry);
        if (stored)
            ++posted;
    }
    co_return posted;
}

QCoro::Task<Result<std::optional<int>>> witnessShows(std::optional<int> stored)
{
    co_return Result<std::optional<int>>(stored);
}

// Ends a scripted send: value 1 for one that was stored, an error with the given code otherwise.
// The 1 differs from the witness's 7, so the result tells which of the two it came from.
QCoro::Task<Result<int>> sendEnds(QString code)
{
    if (code.isEmpty())
        co_return Result<int>(1);
    co_return Result<int>(Error{code, QString()});
}

} // namespace

class StoreRoutinesTest final : public RoutineTest {
    Q_OBJECT

private Q_SLOTS:
    void aJournalEntryMovesTheBalance_data();
    void aJournalEntryMovesTheBalance();
    void nothingIsWrittenIntoAShopWithoutProfile();
    void aRefusedJournalWriteWritesNothing();
    void aLostAnswerStoresTheEntryOnce();
    void twoTillsLoseNoMovement();
    void twoTillsNeverShareAnInvoiceNumber();
    void aLostCounterAnswerSkipsItsNumber();
    void updateInvoiceNeverMovesBack();
    void aMissingCounterStartsFromOneAndADamagedOneIsRefused();
    void anUpdateOutsideItsPathsIsRefused();
    void aWriteOnceUpdateIsStoredAtMostOnce_data();
    void aWriteOnceUpdateIsStoredAtMostOnce();
};

// The entry balance is in hundredths and the stored one in whole francs, so in each row the first
// is a hundred times the second: the payment is rounded to a franc before it moves either. In the
// first row 25.5 becomes 26, and 100 + 26 gives 126 stored and 12600 on the entry.
void StoreRoutinesTest::aJournalEntryMovesTheBalance_data()
{
    QTest::addColumn<QString>("balance"); // JSON text of the stored balance; "" for none
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("in");
    QTest::addColumn<qint64>("out");
    QTest::addColumn<qint64>("entryBalance"); // hundredths
    QTest::addColumn<qint64>("storedBalance");

    // The entry's running balance moves by the whole francs the shop's balance moves by.
    QTest::newRow("a sale's half franc rounds the entry as the balance")
        << u"100"_s << u"Vente"_s << qint64(2550) << qint64(0) << qint64(12600) << qint64(126);
    // 25.5 rounds to 26 before the subtraction: 1000 - 26 = 974. Rounding after it would turn
    // 974.5 into 975 instead.
    QTest::newRow("an expense of 25.5 on 1000 leaves 974 in both")
        << u"1000"_s << u"Dépense"_s << qint64(0) << qint64(2550) << qint64(97400) << qint64(974);
    QTest::newRow("a fraction below the half rounds down in both")
        << u"1000"_s << u"Revenu"_s << qint64(1249) << qint64(0) << qint64(101200) << qint64(1012);
    QTest::newRow("expense below zero")
        << u"100"_s << u"Dépense"_s << qint64(0) << qint64(30000) << qint64(-20000) << qint64(-200);
    QTest::newRow("due paid to a supplier takes the out")
        << u"100"_s << u"Paiement dû"_s << qint64(0) << qint64(4000) << qint64(6000) << qint64(60);
    // Both sides are filled here, 10 in and 40 out. The entry's type decides which one counts: 100
    // - 40 = 60, while taking the difference of the two would give 70.
    QTest::newRow("purchase takes the out, not the in")
        << u"100"_s << u"Achat"_s << qint64(1000) << qint64(4000) << qint64(6000) << qint64(60);
    QTest::newRow("a half out rounds away from zero")
        << u"0"_s << u"Dépense"_s << qint64(0) << qint64(250) << qint64(-300) << qint64(-3);
    QTest::newRow("balance stored as text")
        << u"\"750\""_s << u"Revenu"_s << qint64(5000) << qint64(0) << qint64(80000) << qint64(800);
    QTest::newRow("balance stored as a fraction") << u"150.4"_s << u"Encaissement"_s << qint64(1000)
                                                  << qint64(0) << qint64(16000) << qint64(160);
    // A missing balance counts as 0, unlike a missing profile, which refuses the entry.
    QTest::newRow("no balance yet")
        << QString() << u"Vente"_s << qint64(1000) << qint64(0) << qint64(1000) << qint64(10);
}

void StoreRoutinesTest::aJournalEntryMovesTheBalance()
{
    QFETCH(QString, balance);
    QFETCH(QString, type);
    QFETCH(qint64, in);
    QFETCH(qint64, out);
    QFETCH(qint64, entryBalance);
    QFETCH(qint64, storedBalance);

    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    store.seed({owner.uid, kProfile},
               profileWith(balance.isEmpty() ? Json() : Json::parse(balance.toStdString())));
    Till till(store, file(u"journal.ini"_s), owner);

    const Result<DailyTransactionModel> posted =
        finish(till.routines.postDailyTransaction(entryOf(type, in, out)));
    QVERIFY2(posted.ok(), qPrintable(posted ? QString() : posted.error().message));
    QCOMPARE(posted.value().remainingBalance.hundredths(), entryBalance);

    const Json stored = storedAt(store, owner, kProfile + "/remainingShopBalance");
    // Whatever form the balance had before, text or fraction, it must go back as a JSON integer;
    // get<qint64>() alone would let a float through by converting it.
    QVERIFY(stored.is_number_integer());
    QCOMPARE(stored.get<qint64>(), storedBalance);
    const Json entry =
        storedAt(store, owner, kJournal + "/" + posted.value().storeKey.toStdString());
    QCOMPARE(entry.at("type").get<std::string>(), type.toStdString());
    QCOMPARE(Money::fromJson(QJsonValue(entry.at("remainingBalance").get<double>()))->hundredths(),
             entryBalance);
}

void StoreRoutinesTest::nothingIsWrittenIntoAShopWithoutProfile()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    Till till(store, file(u"empty.ini"_s), owner);

    const Result<DailyTransactionModel> posted =
        finish(till.routines.postDailyTransaction(entryOf(u"Vente"_s, 1000, 0)));
    QVERIFY(!posted.ok());
    QCOMPARE(posted.error().code, u"NO_PROFILE"_s);
    const Result<qint64> number =
        finish(till.routines.reserveInvoiceNumber(u"saleInvoiceCounter"_s));
    QCOMPARE(number.error().code, u"NO_PROFILE"_s);
    const Result<Done> updated = finish(till.routines.updateInvoice(7, u"dueInvoiceCounter"_s));
    QCOMPARE(updated.error().code, u"NO_PROFILE"_s);
    // The empty path reads the owner's whole node. Null means that none of the three calls left
    // anything, not even a counter or a profile made on the way.
    QVERIFY(storedAt(store, owner, "").is_null());
}

void StoreRoutinesTest::aRefusedJournalWriteWritesNothing()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    store.seed({owner.uid, kProfile}, profileWith(100));
    Till till(store, file(u"refused.ini"_s), owner);

    faults->refuseNextWrite(503, kJournal);
    const Result<DailyTransactionModel> posted =
        finish(till.routines.postDailyTransaction(entryOf(u"Vente"_s, 1000, 0)));
    QVERIFY(!posted.ok());
    QCOMPARE(posted.error().status, 503);
    QVERIFY(isClean(posted.error(), {}));
    QVERIFY(storedAt(store, owner, kJournal).is_null());
    // The entry and the balance stand or fall together: a balance of 110 with no entry would mean
    // that they went out in separate writes.
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 100);
}

void StoreRoutinesTest::aLostAnswerStoresTheEntryOnce()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    store.seed({owner.uid, kProfile}, profileWith(100));
    Till till(store, file(u"lost.ini"_s), owner);

    // The write lands and its answer is lost, so the routine can't tell it from a write that
    // failed. Sending the entry again blindly would give two entries and a balance of 120, instead
    // of one and 110.
    faults->dropAnswerOfNextWrite(kJournal);
    const Result<DailyTransactionModel> posted =
        finish(till.routines.postDailyTransaction(entryOf(u"Vente"_s, 1000, 0)));
    QVERIFY(posted.ok());
    QCOMPARE(storedAt(store, owner, kJournal).size(), std::size_t(1));
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 110);
}

void StoreRoutinesTest::twoTillsLoseNoMovement()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account cashier = store.signUpSubUser(owner, "caisse@example.com");
    store.seed({owner.uid, kProfile}, profileWith(1000));
    Till first(store, file(u"first.ini"_s), owner);
    Till second(store, file(u"second.ini"_s), cashier, QString::fromStdString(owner.uid));

    constexpr int kEach = 8;
    const QList<int> posted = finish(
        both(postMany(&first.routines, kEach, 1000), postMany(&second.routines, kEach, 2000)));
    QCOMPARE(posted, (QList<int>{kEach, kEach}));
    QCOMPARE(storedAt(store, owner, kJournal).size(), std::size_t(2 * kEach));
    // 1000 + 8 × 10 + 8 × 20 = 1240. A till that computed from a balance the other had already
    // moved would overwrite a movement, and the sum would fall short.
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(),
             1000 + kEach * 10 + kEach * 20);
}

void StoreRoutinesTest::twoTillsNeverShareAnInvoiceNumber()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account cashier = store.signUpSubUser(owner, "caisse@example.com");
    store.seed({owner.uid, kProfile}, profileWith(0));
    Till first(store, file(u"first.ini"_s), owner);
    Till second(store, file(u"second.ini"_s), cashier, QString::fromStdString(owner.uid));

    constexpr int kEach = 10;
    const QList<QList<qint64>> numbers =
        finish(both(reserveMany(&first.routines, kEach), reserveMany(&second.routines, kEach)));
    QSet<qint64> distinct;
    for (const QList<qint64>& list : numbers) {
        QCOMPARE(list.size(), kEach);
        for (qint64 n : list)
            distinct.insert(n);
    }
    // With both lists full, 20 distinct values mean that no number was given twice; the counter at
    // 21 shows that none was skipped either.
    QCOMPARE(distinct.size(), 2 * kEach);
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<qint64>(), 1 + 2 * kEach);
}

void StoreRoutinesTest::aLostCounterAnswerSkipsItsNumber()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    store.seed({owner.uid, kProfile}, profileWith(0));
    Till till(store, file(u"counter.ini"_s), owner);

    // The counter goes from 1 to 2 in the store, but the till doesn't hear of it. The routine then
    // reserves afresh, taking 2 and leaving 3.
    faults->dropAnswerOfNextWrite("saleInvoiceCounter");
    const Result<qint64> number =
        finish(till.routines.reserveInvoiceNumber(u"saleInvoiceCounter"_s));
    QVERIFY(number.ok());
    // Number 1 may have gone to this till or to another: it is never handed out.
    QCOMPARE(number.value(), 2);
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<qint64>(), 3);

    // A refusal, unlike a lost answer, is known to have changed nothing, so the counter stays at 3
    // and no number is skipped.
    faults->refuseNextWrite(503, "saleInvoiceCounter");
    const Result<qint64> refused =
        finish(till.routines.reserveInvoiceNumber(u"saleInvoiceCounter"_s));
    QVERIFY(!refused.ok());
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<qint64>(), 3);

    // Every answer lost, as when the link drops each one: the reservation stops after two
    // numbers and says that the connection was lost, not that other tills are busy.
    for (int i = 0; i < 20; ++i)
        faults->dropAnswerOfNextWrite("saleInvoiceCounter");
    // The counter stood at 3, so 3 and 4 are the two numbers given up and 5 is left. More drops
    // are armed than the routine uses up, which is why the hooks must be cleared before the next
    // reservation.
    const Result<qint64> lost = finish(till.routines.reserveInvoiceNumber(u"saleInvoiceCounter"_s));
    QVERIFY(!lost.ok());
    QCOMPARE(lost.error().code, u"CONNECTION_LOST"_s);
    QVERIFY(lost.error().message.startsWith(u"La connexion a été perdue"_s));
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<qint64>(), 5);
    faults->clear();
    const Result<qint64> next = finish(till.routines.reserveInvoiceNumber(u"saleInvoiceCounter"_s));
    QVERIFY(next.ok());
    QCOMPARE(next.value(), 5);
}

void StoreRoutinesTest::updateInvoiceNeverMovesBack()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    Json profile = profileWith(0);
    profile["purchaseInvoiceCounter"] = 8;
    store.seed({owner.uid, kProfile}, profile);
    Till till(store, file(u"update.ini"_s), owner);

    // The counter becomes the larger of its stored value and the given number plus one: 3 gives 4,
    // below 8; 7 gives 8, the same; 9 gives 10. A late update for an old invoice thus can't reopen
    // numbers already used.
    for (const auto& [counter, expected] : {std::pair{3, 8}, {7, 8}, {9, 10}}) {
        QVERIFY(finish(till.routines.updateInvoice(counter, u"purchaseInvoiceCounter"_s)).ok());
        QCOMPARE(storedAt(store, owner, kProfile + "/purchaseInvoiceCounter").get<int>(), expected);
    }
    QVERIFY(!finish(till.routines.updateInvoice(1, u"remainingShopBalance"_s)).ok());
}

void StoreRoutinesTest::aMissingCounterStartsFromOneAndADamagedOneIsRefused()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    Json profile = profileWith(0);
    profile.erase("saleInvoiceCounter");
    profile.erase("dueInvoiceCounter");
    // A counter that is present but no number isn't treated like a missing one. Starting it again
    // from 1 could hand out numbers already on invoices, so both routines refuse it and leave the
    // text as it stands.
    profile["purchaseInvoiceCounter"] = "huit";
    store.seed({owner.uid, kProfile}, profile);
    Till till(store, file(u"missing.ini"_s), owner);

    const Result<qint64> number =
        finish(till.routines.reserveInvoiceNumber(u"saleInvoiceCounter"_s));
    QVERIFY(number.ok());
    QCOMPARE(number.value(), 1);
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<qint64>(), 2);

    QVERIFY(finish(till.routines.updateInvoice(4, u"dueInvoiceCounter"_s)).ok());
    QCOMPARE(storedAt(store, owner, kProfile + "/dueInvoiceCounter").get<qint64>(), 5);

    const Result<qint64> damaged =
        finish(till.routines.reserveInvoiceNumber(u"purchaseInvoiceCounter"_s));
    QVERIFY(!damaged.ok());
    QCOMPARE(damaged.error().code, u"INVALID_RECORD"_s);
    const Result<Done> notUpdated =
        finish(till.routines.updateInvoice(9, u"purchaseInvoiceCounter"_s));
    QVERIFY(!notUpdated.ok());
    QCOMPARE(notUpdated.error().code, u"INVALID_RECORD"_s);
    QCOMPARE(storedAt(store, owner, kProfile + "/purchaseInvoiceCounter").get<std::string>(),
             std::string("huit"));
}

void StoreRoutinesTest::anUpdateOutsideItsPathsIsRefused()
{
    AtomicUpdate update;
    update.set({u"Sales Transition"_s, u"-Na"_s}, QJsonObject{{u"customerName"_s, u"Awa"_s}});
    update.set({u"Products"_s, u"-Nb"_s, u"productStock"_s}, u"4"_s);
    QVERIFY(update.body().ok());

    // A copy, so the valid update stays as it is. The added path is the parent of the productStock
    // path already set: one would replace the whole product while the other sets a field inside
    // it, and body() refuses the pair.
    AtomicUpdate nested = update;
    nested.set({u"Products"_s, u"-Nb"_s}, QJsonObject{{u"productName"_s, u"Riz"_s}});
    QCOMPARE(nested.body().error().code, u"INVALID_UPDATE"_s);

    AtomicUpdate badKey;
    badKey.set({u"Products"_s, u"a.b"_s}, 1);
    QCOMPARE(badKey.body().error().code, u"INVALID_UPDATE"_s);
}

// storeOnce() takes whether an earlier call already sent the update, a witness that looks for it
// in the store, and the send itself. A landsAfterSend of -1 makes the witness show the update from
// the start.
void StoreRoutinesTest::aWriteOnceUpdateIsStoredAtMostOnce_data()
{
    QTest::addColumn<bool>("tried");         // an earlier call sent it already
    QTest::addColumn<QStringList>("sends");  // how each send ends: "" stored, else the code
    QTest::addColumn<int>("landsAfterSend"); // the send whose update the witness shows, 0 none
    QTest::addColumn<QString>("outcome");    // "stored 1", "found 7" or the error code
    QTest::addColumn<int>("sent");

    QTest::newRow("stored at once") << false << QStringList{QString()} << 0 << u"stored 1"_s << 1;
    QTest::newRow("an earlier send found stored")
        << true << QStringList{QString()} << -1 << u"found 7"_s << 0;
    QTest::newRow("not stored, then stored")
        << false << QStringList{u"NOT_STORED"_s, QString()} << 0 << u"stored 1"_s << 2;
    // The witness would show the update after the first send, yet two sends are expected: after
    // NOT_STORED the update goes out again without another look. The refusal of the second is what
    // turns to the witness, as the first may have landed late.
    QTest::newRow("a late send makes the resend refused")
        << false << QStringList{u"NOT_STORED"_s, u"PERMISSION_DENIED"_s} << 1 << u"found 7"_s << 2;
    // Nothing was sent before, so this refusal can't come from an earlier send of the same update.
    // It is given back as it is, though the witness would have shown 7 if asked.
    QTest::newRow("a first refusal is the answer")
        << false << QStringList{u"PERMISSION_DENIED"_s} << 1 << u"PERMISSION_DENIED"_s << 1;
    QTest::newRow("never stored, three sends")
        << false << QStringList(3, u"NOT_STORED"_s) << 0 << u"NOT_STORED"_s << 3;
}

void StoreRoutinesTest::aWriteOnceUpdateIsStoredAtMostOnce()
{
    QFETCH(bool, tried);
    QFETCH(QStringList, sends);
    QFETCH(int, landsAfterSend);
    QFETCH(QString, outcome);
    QFETCH(int, sent);

    int count = 0;
    const auto witness = [&count, landsAfterSend] {
        const bool shows = landsAfterSend < 0 || (landsAfterSend > 0 && count >= landsAfterSend);
        return witnessShows(shows ? std::optional<int>(7) : std::nullopt);
    };
    const auto send = [&count, &sends] {
        // value() gives an empty string past the end of the list, and sendEnds() takes that as
        // stored. A send too many would therefore end in "stored 1" and a higher count, not in a
        // crash.
        return sendEnds(sends.value(count++));
    };
    const Result<int> done = finish(storeOnce<int>(tried, witness, send));
    QCOMPARE(done ? (done.value() == 1 ? u"stored 1"_s : u"found 7"_s) : done.error().code,
             outcome);
    QCOMPARE(count, sent);
}

QTEST_GUILESS_MAIN(StoreRoutinesTest)
#include "store_routines_test.moc"
