/*
 * Exercises the booking and editing of expenses and incomes, and the keeping of their categories,
 * against a running store. A typical test signs up an owner, seeds what the shop already holds,
 * opens a Till on that account, runs one routine through finish() and then reads the raw stored
 * JSON back. One booking has three effects that must stand or fall together: the record under its
 * side's entries, a journal entry and the shop's remaining balance. Edits and category changes
 * leave the journal and the balance alone. Several tests arm a fault between set-up and call, so
 * that order matters there.
 */
#include "routine/money_category_storing.h"
#include "routine/money_entry_storing.h"

#include "routine_till.h"
#include "routine_test.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// The balance is passed as Json rather than as a number so that a test can also seed it as text,
// as aBalanceStoredAsTextIsRewritten does. Booking needs this profile: without one, store()
// answers NO_PROFILE.
void seedProfile(RunningStore& store, const Account& owner, const Json& balance)
{
    store.seed({owner.uid, kProfile}, Json{{"companyName", "Chez Awa"},
                                           {"saleInvoiceCounter", 1},
                                           {"purchaseInvoiceCounter", 1},
                                           {"dueInvoiceCounter", 1},
                                           {"shopOpeningBalance", 0},
                                           {"remainingShopBalance", balance}});
}

// The typed form input shared by the booking and edit tests. It has no storeKey, so a test that
// edits must set one itself to say which record is meant.
MoneyEntry entryOf(const QString& party, const QString& amount)
{
    MoneyEntry entry;
    // Six fractional digits on purpose: the tests expect this text back unchanged in the record
    // and in the journal, so any reparsing that shortened it would show.
    entry.date = u"2026-12-03 14:07:09.123456"_s;
    entry.category = u"Loyer"_s;
    entry.party = party;
    entry.paymentType = u"Virement bancaire"_s;
    // This value must never reach the store: a new record is expected to hold an empty account,
    // and an edited one to keep the account it already had.
    entry.account = u"ignored"_s;
    entry.amount = amount;
    entry.referenceNo = u"R-7"_s;
    // The accent makes the stored note a check of the UTF-8 round trip as well.
    entry.note = u"décembre"_s;
    return entry;
}

// A record as it already lies in the store. It carries both date keys, so the same helper serves
// either side, and an edit of one side can be shown to leave the other side's date alone.
Json booked(const std::string& date, const std::string& category, const std::string& amount,
            const std::string& partyKey)
{
    // The note is the four-letter text "null", not a JSON null, and there is no "time" key. The
    // edit test relies on both: the note must become empty and "time" must appear.
    return {{"expenseDate", date},     {"incomeDate", date},  {"category", category},
            {"account", "acc-1"},      {"amount", amount},    {partyKey, "Awa"},
            {"paymentType", "Chèque"}, {"referenceNo", "R1"}, {"note", "null"}};
}

// Data rows carry the side as an int: 0 is the expense side, and any other value, 1 in the rows
// here, is the income side.
MoneySide sideOf(int side)
{
    return side == 0 ? MoneySide::Expense : MoneySide::Income;
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a slot named with the suffix
// _data first to fill the rows of its test. A new test therefore has to be declared among these
// slots to run at all. The tests share no members; those that need a store start a new one for
// each row.
class MoneyEntryStoringTest final : public RoutineTest {
    Q_OBJECT

private Q_SLOTS:
    void amounts_data();
    void amounts();
    void oneWriteBooksTheEntry_data();
    void oneWriteBooksTheEntry();
    void aBalanceStoredAsTextIsRewritten();
    void aShopWithoutProfileGetsNothing();
    void aRefusedWriteLeavesNothingAndIsRetried();
    void aLostAnswerIsResolvedAsStored();
    void aResentUpdateIsRefusedWhole();
    void twoPressesMakeOneEntry();
    void anEditWritesLeavesOnly_data();
    void anEditWritesLeavesOnly();
    void anEditAfterALostAnswerIsStoredOnce();
    void anEditOfARemovedRecordIsRefused();
    void categoryNames_data();
    void categoryNames();
    void categoriesAreStoredByKey();
    void aCategoryStoredMeanwhileIsRefused();
    void aCategoryInUseStays_data();
    void aCategoryInUseStays();
    void aFailedReadRefusesTheRemoval();
    void aCategoryInUseKeepsItsName_data();
    void aCategoryInUseKeepsItsName();
    void aSubUserKeepsTheBooksByItsPermission_data();
    void aSubUserKeepsTheBooksByItsPermission();
};

void MoneyEntryStoringTest::amounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "" when refused

    QTest::newRow("whole") << u"1500"_s << u"1500"_s;
    QTest::newRow("decimal comma") << u"12,5"_s << u"12.5"_s;
    QTest::newRow("blanks around") << u" 150 "_s << u"150"_s;
    // Zero is a valid amount while a negative one is refused, so the lower bound is inclusive.
    QTest::newRow("zero") << u"0"_s << u"0"_s;
    // The text is normalised, not kept as typed: the trailing zero goes and "25.50" becomes
    // "25.5".
    QTest::newRow("two decimals") << u"25.50"_s << u"25.5"_s;
    QTest::newRow("exponent") << u"1e3"_s << QString();
    QTest::newRow("negative") << u"-500"_s << QString();
    QTest::newRow("nan") << u"nan"_s << QString();
    // An amount is counted in hundredths, and 0.125 would be 12.5 of them. The input is refused
    // rather than silently rounded.
    QTest::newRow("three decimals") << u"0.125"_s << QString();
    QTest::newRow("blanks only") << u"   "_s << QString();
}

void MoneyEntryStoringTest::amounts()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const std::optional<Money> amount = MoneyEntryStoring::parseAmount(typed);
    // An empty expected text stands for a refusal, which works because no accepted row is written
    // as an empty text. QCOMPARE returns from the test on failure, so the next check runs only
    // when both sides agree.
    QCOMPARE(amount.has_value(), !stored.isEmpty());
    if (amount)
        QCOMPARE(MoneyEntryStoring::amountText(*amount), stored);
}

void MoneyEntryStoringTest::oneWriteBooksTheEntry_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<qint64>("balanceAfter");

    // The amount is rounded to a whole unit before it moves the balance: 25.5 becomes 26 and 1000
    // - 26 = 974. Rounding the resulting balance half up instead would turn 974.5 into 975, which
    // is why the expense row matters beside the income one.
    QTest::newRow("expense 25.5 takes 26 out") << 0 << u"25.5"_s << qint64(974);
    QTest::newRow("income 25.5 brings 26 in") << 1 << u"25,5"_s << qint64(1026);
    // An expense may exceed what is left: 1000 - 1500 = -500 is stored, not refused or held at
    // zero.
    QTest::newRow("expense 1500") << 0 << u"1500"_s << qint64(-500);
    // A zero entry leaves the balance at 1000 but must still produce its record and its journal
    // entry.
    QTest::newRow("income of 0") << 1 << u"0"_s << qint64(1000);
}

// Books one entry and compares all that it leaves: the record, the journal entry and the balance.
// Field names that differ between the sides come from keysOf(), so one body covers both.
void MoneyEntryStoringTest::oneWriteBooksTheEntry()
{
    QFETCH(int, side);
    QFETCH(QString, amount);
    QFETCH(qint64, balanceAfter);
    const MoneySide money = sideOf(side);
    const MoneySideKeys& keys = keysOf(money);

    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 1000);
    Till till(store, file(u"one.ini"_s), owner);

    MoneyEntryStoring storing(till.clients.rest, till.state, till.routines, money);
    const Result<MoneyEntry> done = finish(storing.store(entryOf(u"Awa"_s, amount)));
    // The condition in the message keeps error() from being asked of a successful result, since
    // the message may be built even when the check passes.
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
    // The caller gets the key under which the record was stored, which is what a later edit needs
    // to find it.
    QCOMPARE(done.value().storeKey, storing.recordKey());

    // The expected text goes through the same parser, so the row typed as "25,5" is expected as
    // "25.5". Dereferencing the optional requires each row of this test to hold an amount that
    // parses.
    const std::string normalised =
        MoneyEntryStoring::amountText(*MoneyEntryStoring::parseAmount(amount)).toStdString();
    const Json records = storedAt(store, owner, keys.entries.toStdString());
    // This has to come before begin() is read: a failed comparison leaves the test, so an empty
    // collection is never dereferenced.
    QCOMPARE(records.size(), std::size_t(1));
    QCOMPARE(records.begin().key(), storing.recordKey().toStdString());
    const Json record = records.begin().value();
    QCOMPARE(record.at(keys.dateKey.toStdString()).get<std::string>(),
             std::string("2026-12-03 14:07:09.123456"));
    QCOMPARE(record.at("category").get<std::string>(), std::string("Loyer"));
    QCOMPARE(record.at("account").get<std::string>(), std::string());
    QCOMPARE(record.at("amount").get<std::string>(), normalised);
    QCOMPARE(record.at(keys.partyKey.toStdString()).get<std::string>(), std::string("Awa"));
    QCOMPARE(record.at("paymentType").get<std::string>(), std::string("Virement bancaire"));
    QCOMPARE(record.at("referenceNo").get<std::string>(), std::string("R-7"));
    QCOMPARE(record.at("note").get<std::string>(), std::string("décembre"));
    // Only the type is checked, since the value depends on when the test runs.
    QVERIFY(record.at("time").is_number_integer());

    const Json journal = storedAt(store, owner, kJournal);
    QCOMPARE(journal.size(), std::size_t(1));
    QCOMPARE(journal.begin().key(), storing.journalKey().toStdString());
    const Json entry = journal.begin().value();
    // The record keeps its amount as text, the journal as a number. For "25,5" this is 2550 /
    // 100.0 = 25.5, a value a double holds exactly, so it can be compared without a tolerance.
    const double value = MoneyEntryStoring::parseAmount(amount)->hundredths() / 100.0;
    QCOMPARE(entry.at("name").get<std::string>(), std::string("Awa"));
    QCOMPARE(entry.at("date").get<std::string>(), std::string("2026-12-03 14:07:09.123456"));
    // The id of the journal entry is the date text again, not the key under which the entry is
    // stored.
    QCOMPARE(entry.at("id").get<std::string>(), std::string("2026-12-03 14:07:09.123456"));
    QCOMPARE(entry.at("type").get<std::string>(), keys.journalType.toStdString());
    // The journal total keeps the decimals although the balance moves by whole units: the 25.5
    // expense shows a total of 25.5 and a remaining balance of 974.
    QCOMPARE(entry.at("total").get<double>(), value);
    // Exactly one direction carries the value and the other must be present as 0, since at() fails
    // on a missing key.
    QCOMPARE(entry.at("paymentIn").get<double>(), money == MoneySide::Income ? value : 0.0);
    QCOMPARE(entry.at("paymentOut").get<double>(), money == MoneySide::Expense ? value : 0.0);
    const std::string nested = money == MoneySide::Expense ? "expenseModel" : "incomeModel";
    const std::string other = money == MoneySide::Expense ? "incomeModel" : "expenseModel";
    QCOMPARE(entry.at(nested).at("amount").get<std::string>(), normalised);
    QCOMPARE(entry.at(nested).at(keys.partyKey.toStdString()).get<std::string>(),
             std::string("Awa"));
    // The model of the other side may be absent or null; both mean that the entry has no such
    // model.
    QVERIFY(!entry.contains(other) || entry.at(other).is_null());
    QVERIFY(!entry.contains("saleTransactionModel") || entry.at("saleTransactionModel").is_null());
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(),
             balanceAfter);
    // The entry's running balance is the shop's balance it leaves, to the franc.
    QCOMPARE(entry.at("remainingBalance").get<double>(), double(balanceAfter));
}

// A profile may hold its balance as the text "1000". Booking 300 must read it as a number and
// write a number back, 1000 - 300 = 700; joining texts or keeping the text form would fail the
// numeric read at the end.
void MoneyEntryStoringTest::aBalanceStoredAsTextIsRewritten()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, "1000");
    Till till(store, file(u"text.ini"_s), owner);
    MoneyEntryStoring storing(till.clients.rest, till.state, till.routines, MoneySide::Expense);
    QVERIFY(finish(storing.store(entryOf(u"Awa"_s, u"300"_s))).ok());
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 700);
}

void MoneyEntryStoringTest::aShopWithoutProfileGetsNothing()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    Till till(store, file(u"bare.ini"_s), owner);
    MoneyEntryStoring storing(till.clients.rest, till.state, till.routines, MoneySide::Income);
    const Result<MoneyEntry> done = finish(storing.store(entryOf(u"Awa"_s, u"300"_s)));
    QVERIFY(!done.ok());
    QCOMPARE(done.error().code, u"NO_PROFILE"_s);
    // The empty path reads the owner's whole tree. Null there shows that no record or journal
    // entry was left, and also that no profile holding just a balance was created on the way.
    QVERIFY(storedAt(store, owner, "").is_null());
}

// Shows that the booking is one write: when it is refused, the record, the journal entry and the
// balance all stay as they were. The same storing object is then used again, because it holds the
// keys that make the retry the same booking.
void MoneyEntryStoringTest::aRefusedWriteLeavesNothingAndIsRetried()
{
    // The hooks are shared between the test and the store's settings, so a fault can be armed
    // while the store is already running.
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 1000);
    Till till(store, file(u"refused.ini"_s), owner);

    MoneyEntryStoring storing(till.clients.rest, till.state, till.routines, MoneySide::Expense);
    // Armed after the set-up so that the booking is the write it hits. It applies to one write,
    // which is why the second store() below goes through without disarming anything.
    faults->refuseNextWrite(503, "Expense");
    const MoneyEntry typed = entryOf(u"Awa"_s, u"200"_s);
    const Result<MoneyEntry> refused = finish(storing.store(typed));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().status, 503);
    QCOMPARE(countOf(store, owner, "Expense"), std::size_t(0));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(0));
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 1000);

    // The next press reads the journal entry, finds nothing and sends the same keys again.
    const Result<MoneyEntry> retried = finish(storing.store(typed));
    QVERIFY(retried.ok());
    QCOMPARE(storedAt(store, owner, "Expense").begin().key(), storing.recordKey().toStdString());
    QCOMPARE(storedAt(store, owner, kJournal).begin().key(), storing.journalKey().toStdString());
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 800);
}

// A lost answer leaves it open whether the write was applied. The routine settles this by looking
// for its journal entry, so both the answer and that read must fail to reach the UNCERTAIN result.
void MoneyEntryStoringTest::aLostAnswerIsResolvedAsStored()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 1000);
    Till till(store, file(u"lost.ini"_s), owner);

    // Lost, and the journal entry unreadable too: nobody can tell, so the form keeps its input.
    MoneyEntryStoring storing(till.clients.rest, till.state, till.routines, MoneySide::Income);
    // Both faults are armed before the one call to store(): the first loses the answer to the
    // write, the second fails the read of the journal that follows. With the first alone, the read
    // could still have told that the entry was stored.
    faults->dropAnswerOfNextWrite("Income");
    faults->refuseNextRead(503, kJournal);
    const MoneyEntry typed = entryOf(u"Awa"_s, u"400"_s);
    const Result<MoneyEntry> unknown = finish(storing.store(typed));
    QVERIFY(!unknown.ok());
    QCOMPARE(unknown.error().code, u"UNCERTAIN"_s);
    // The next press finds the entry stored and books nothing more.
    const Result<MoneyEntry> settled = finish(storing.store(typed));
    QVERIFY2(settled.ok(), qPrintable(settled ? QString() : settled.error().message));
    QCOMPARE(settled.value().storeKey, storing.recordKey());
    QCOMPARE(settled.value().amount, u"400"_s);
    QCOMPARE(countOf(store, owner, "Income"), std::size_t(1));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(1));
    // 1000 + 400 = 1400 is the income booked once; 1800 would mean that the second press had
    // booked it again.
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 1400);
}

// Sends the body of the last booking again directly to the store, past the routine's own look at
// the journal. What stops the double booking here is thus the store's rules and not the client.
void MoneyEntryStoringTest::aResentUpdateIsRefusedWhole()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 1000);
    Till till(store, file(u"resent.ini"_s), owner);
    MoneyEntryStoring storing(till.clients.rest, till.state, till.routines, MoneySide::Expense);
    QVERIFY(finish(storing.store(entryOf(u"Awa"_s, u"100"_s))).ok());

    const std::string body =
        QJsonDocument(*storing.lastUpdate()).toJson(QJsonDocument::Compact).toStdString();
    const Reply again = store.send(owner, "PATCH", "/" + owner.uid + ".json", body);
    QCOMPARE(again.status, 401); // refused whole by the write-once rules, not failed
    QCOMPARE(countOf(store, owner, "Expense"), std::size_t(1));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(1));
    // 1000 - 100 = 900, the expense counted once. A body accepted in part could have left the
    // counts at one and still moved the balance.
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 900);
}

// No fault is involved here: the first press succeeds, and the second must also report success
// without writing. It depends on both presses using one storing object, which keeps its keys
// between calls.
void MoneyEntryStoringTest::twoPressesMakeOneEntry()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 1000);
    Till till(store, file(u"twice.ini"_s), owner);
    MoneyEntryStoring storing(till.clients.rest, till.state, till.routines, MoneySide::Expense);
    const MoneyEntry typed = entryOf(u"Awa"_s, u"100"_s);
    QVERIFY(finish(storing.store(typed)).ok());
    QVERIFY(finish(storing.store(typed)).ok());
    QCOMPARE(countOf(store, owner, "Expense"), std::size_t(1));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(1));
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 900);
}

void MoneyEntryStoringTest::anEditWritesLeavesOnly_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("expense") << 0;
    QTest::newRow("income") << 1;
}

// An edit replaces single fields of the stored record and nothing around it. The seeded values
// differ from the typed ones where a change is expected, and the fields the form does not own are
// checked to be as before.
void MoneyEntryStoringTest::anEditWritesLeavesOnly()
{
    QFETCH(int, side);
    const MoneySide money = sideOf(side);
    const MoneySideKeys& keys = keysOf(money);
    const std::string party = keys.partyKey.toStdString();
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 500);
    store.seed({owner.uid, keys.entries.toStdString(), "e1"},
               booked("2026-12-01 10:00:00.000", "Loyer", "100", party));
    // The journal entry is the same for both sides, since it is there just to prove that an edit
    // does not touch it: its total stays 100 while the record's amount becomes 250.5.
    store.seed({owner.uid, kJournal, "j1"},
               Json{{"name", "Awa"}, {"type", "Dépense"}, {"total", 100}});
    Till till(store, file(u"edit.ini"_s), owner);

    MoneyEntry edited = entryOf(u"Binta"_s, u"250,5"_s);
    edited.storeKey = u"e1"_s;
    // A null string must be written as an empty text. If it were skipped, the old note "null"
    // would remain in the record.
    edited.note = QString();
    const Result<MoneyEntry> done =
        finish(updateMoneyEntry(till.clients.rest, till.state, money, edited));
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
    // The answer carries the stored account, not the one typed into the form, so a caller that
    // shows the result does not display a value the store never took.
    QCOMPARE(done.value().account, u"acc-1"_s);

    const Json record = storedAt(store, owner, keys.entries.toStdString() + "/e1");
    QCOMPARE(record.at(keys.dateKey.toStdString()).get<std::string>(),
             std::string("2026-12-03 14:07:09.123456"));
    QCOMPARE(record.at(party).get<std::string>(), std::string("Binta"));
    QCOMPARE(record.at("amount").get<std::string>(), std::string("250.5"));
    QCOMPARE(record.at("note").get<std::string>(), std::string());
    QCOMPARE(record.at("account").get<std::string>(), std::string("acc-1"));
    // The seeded record had no "time", so its presence shows that the edit itself stamps the
    // record.
    QVERIFY(record.at("time").is_number_integer());
    // The key of the other side, never edited, is left as it was.
    const std::string untouched = money == MoneySide::Expense ? "incomeDate" : "expenseDate";
    QCOMPARE(record.at(untouched).get<std::string>(), std::string("2026-12-01 10:00:00.000"));
    // The journal and the balance stay as booked.
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(1));
    QCOMPARE(storedAt(store, owner, kJournal + "/j1/total").get<int>(), 100);
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 500);
}

// Unlike a booking, an edit has no journal entry by which to settle a lost answer, so the first
// call simply fails. Repeating it is harmless: the same fields are set to the same values under
// the key e1, and no balance is moved.
void MoneyEntryStoringTest::anEditAfterALostAnswerIsStoredOnce()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 500);
    store.seed({owner.uid, "Expense", "e1"},
               booked("2026-12-01 10:00:00.000", "Loyer", "100", "expanseFor"));
    Till till(store, file(u"editlost.ini"_s), owner);

    MoneyEntry edited = entryOf(u"Binta"_s, u"300"_s);
    edited.storeKey = u"e1"_s;
    faults->dropAnswerOfNextWrite("Expense");
    const Result<MoneyEntry> lost =
        finish(updateMoneyEntry(till.clients.rest, till.state, MoneySide::Expense, edited));
    QVERIFY(!lost.ok());
    const Result<MoneyEntry> retried =
        finish(updateMoneyEntry(till.clients.rest, till.state, MoneySide::Expense, edited));
    QVERIFY(retried.ok());
    QCOMPARE(countOf(store, owner, "Expense"), std::size_t(1));
    QCOMPARE(storedAt(store, owner, "Expense/e1/amount").get<std::string>(), std::string("300"));
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(), 500);
}

// Nothing is stored under e1 on either side. Writing the fields anyway would bring back a record
// made of the edited fields alone, so the edit must be refused, with a message worded for its
// side.
void MoneyEntryStoringTest::anEditOfARemovedRecordIsRefused()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, 500);
    Till till(store, file(u"gone.ini"_s), owner);
    MoneyEntry edited = entryOf(u"Binta"_s, u"300"_s);
    edited.storeKey = u"e1"_s;
    const Result<MoneyEntry> expense =
        finish(updateMoneyEntry(till.clients.rest, till.state, MoneySide::Expense, edited));
    QCOMPARE(expense.error().message, u"Cette dépense n'existe plus."_s);
    const Result<MoneyEntry> income =
        finish(updateMoneyEntry(till.clients.rest, till.state, MoneySide::Income, edited));
    QCOMPARE(income.error().message, u"Ce revenu n'existe plus."_s);
    QCOMPARE(countOf(store, owner, "Expense"), std::size_t(0));
    QCOMPARE(countOf(store, owner, "Income"), std::size_t(0));
}

void MoneyEntryStoringTest::categoryNames_data()
{
    QTest::addColumn<QString>("name");
    // The key of the category being renamed, or empty when a new one is added.
    QTest::addColumn<QString>("ownKey");
    QTest::addColumn<QString>("refusal");

    const QString taken = u"Le nom de la catégorie existe déjà"_s;
    const QString empty = u"Entrez le nom de la catégorie"_s;
    QTest::newRow("lower case") << u"loyer"_s << QString() << taken;
    QTest::newRow("upper case") << u"LOYER"_s << QString() << taken;
    QTest::newRow("a blank before") << u" Loyer"_s << QString() << taken;
    QTest::newRow("a blank after") << u"Loyer "_s << QString() << taken;
    QTest::newRow("two blanks after, trimmed") << u"Loyer  "_s << QString() << taken;
    QTest::newRow("more blanks between words") << u"Frais  de   port"_s << QString() << taken;
    // Case must be ignored beyond ASCII: "électricité" has to match the loaded "Électricité".
    QTest::newRow("accents after lower case") << u"électricité"_s << QString() << taken;
    QTest::newRow("empty") << QString() << QString() << empty;
    QTest::newRow("blanks only") << u"   "_s << QString() << empty;
    QTest::newRow("a new name") << u"Transport"_s << QString() << QString();
    // The category under ownKey is left out of the comparison, so Loyer, stored as c1, may become
    // LOYER. The next row shows that the exemption covers that one key: c1 still may not take the
    // name of c2.
    QTest::newRow("own name in another case") << u"LOYER"_s << u"c1"_s << QString();
    QTest::newRow("another category's name") << u"frais de port"_s << u"c1"_s << taken;
}

// The check works on a list already loaded and needs no store. It returns the message to show, and
// an empty string means that the name is accepted.
void MoneyEntryStoringTest::categoryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, ownKey);
    QFETCH(QString, refusal);
    const QList<MoneyCategory> loaded = {{u"Loyer"_s, u""_s, u"c1"_s},
                                         {u"Frais de port"_s, u""_s, u"c2"_s},
                                         {u"Électricité"_s, u""_s, u"c3"_s}};
    QCOMPARE(MoneyCategoryStoring::nameRefusal(name, loaded, ownKey), refusal);
}

// Follows one category from adding to removal. The key is given when it is added and stays the
// same through the rename, so the later reads can use the same path.
void MoneyEntryStoringTest::categoriesAreStoredByKey()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    Till till(store, file(u"categories.ini"_s), owner);
    MoneyCategoryStoring storing(till.clients.rest, till.state, MoneySide::Expense);

    // The name is stored without its outer blanks: "  Loyer " becomes "Loyer".
    const Result<MoneyCategory> added = finish(storing.add(u"  Loyer "_s, u"Le local"_s));
    QVERIFY(added.ok());
    const std::string key = added.value().storeKey.toStdString();
    QVERIFY(!key.empty());
    const Json stored = storedAt(store, owner, "Expense Category/" + key);
    QCOMPARE(stored.at("categoryName").get<std::string>(), std::string("Loyer"));
    QCOMPARE(stored.at("categoryDescription").get<std::string>(), std::string("Le local"));

    const Result<MoneyCategory> renamed =
        finish(storing.edit(added.value(), u"LOYER"_s, u"Boutique"_s));
    QVERIFY2(renamed.ok(), qPrintable(renamed ? QString() : renamed.error().message));
    const Json changed = storedAt(store, owner, "Expense Category/" + key);
    QCOMPARE(changed.at("categoryName").get<std::string>(), std::string("LOYER"));
    QCOMPARE(changed.at("categoryDescription").get<std::string>(), std::string("Boutique"));
    QVERIFY(changed.contains("time"));

    QVERIFY(finish(storing.remove(renamed.value())).ok());
    QVERIFY(storedAt(store, owner, "Expense Category").is_null());
    // A category removed meanwhile cannot be changed back into being.
    const Result<MoneyCategory> gone = finish(storing.edit(renamed.value(), u"X"_s, u""_s));
    QCOMPARE(gone.error().code, u"NOT_FOUND"_s);
    QVERIFY(storedAt(store, owner, "Expense Category").is_null());
}

// Here no loaded list is passed in, so the refusal has to come from what add() and edit() find in
// the store themselves. The other category is seeded after the storing object is built, as if
// another device had added it.
void MoneyEntryStoringTest::aCategoryStoredMeanwhileIsRefused()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    Till till(store, file(u"meanwhile.ini"_s), owner);
    MoneyCategoryStoring storing(till.clients.rest, till.state, MoneySide::Income);
    store.seed({owner.uid, "Income Category", "other"},
               Json{{"categoryName", "Vente de cartons"}, {"categoryDescription", ""}});
    const Result<MoneyCategory> added = finish(storing.add(u"vente de cartons"_s, u""_s));
    QCOMPARE(added.error().code, u"DUPLICATE_NAME"_s);
    QCOMPARE(countOf(store, owner, "Income Category"), std::size_t(1));

    store.seed({owner.uid, "Income Category", "mine"},
               Json{{"categoryName", "Dons"}, {"categoryDescription", ""}});
    // The two blanks between the words must not get the name past the check: "Vente  de cartons"
    // counts as the "Vente de cartons" already stored.
    const Result<MoneyCategory> renamed =
        finish(storing.edit({u"Dons"_s, QString(), u"mine"_s}, u"Vente  de cartons"_s, QString()));
    QCOMPARE(renamed.error().code, u"DUPLICATE_NAME"_s);
    QCOMPARE(storedAt(store, owner, "Income Category/mine/categoryName").get<std::string>(),
             std::string("Dons"));
}

void MoneyEntryStoringTest::aCategoryInUseStays_data()
{
    QTest::addColumn<QString>("bookedCategory");
    QTest::addColumn<bool>("inUse");
    QTest::newRow("same name") << u"Transport"_s << true;
    QTest::newRow("lower case") << u"transport"_s << true;
    QTest::newRow("a blank after") << u"Transport "_s << true;
    // The removal succeeds in this row even though the seeded income is booked under Transport,
    // because an expense category is compared with expenses alone.
    QTest::newRow("another name") << u"Loyer"_s << false;
}

// Records name their category by text and not by key, so use is found by comparing names, ignoring
// case and outer blanks. Removing a category that is in use must leave it stored.
void MoneyEntryStoringTest::aCategoryInUseStays()
{
    QFETCH(QString, bookedCategory);
    QFETCH(bool, inUse);
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    store.seed({owner.uid, "Expense Category", "c1"},
               Json{{"categoryName", "Transport"}, {"categoryDescription", ""}});
    store.seed({owner.uid, "Expense", "e1"},
               booked("2026-12-01", bookedCategory.toStdString(), "10", "expanseFor"));
    // The income side's records never keep an expense category.
    store.seed({owner.uid, "Income", "i1"}, booked("2026-12-01", "Transport", "10", "incomeFor"));
    Till till(store, file(u"inuse.ini"_s), owner);
    MoneyCategoryStoring storing(till.clients.rest, till.state, MoneySide::Expense);
    const Result<Done> removed = finish(storing.remove({u"Transport"_s, QString(), u"c1"_s}));
    QCOMPARE(removed.ok(), !inUse);
    if (inUse) {
        QCOMPARE(removed.error().code, u"IN_USE"_s);
        QCOMPARE(removed.error().message, u"Cette catégorie ne peut pas être supprimée"_s);
    }
    QCOMPARE(countOf(store, owner, "Expense Category"), std::size_t(inUse ? 1 : 0));
}

// Without the entries nobody can tell whether the category is in use, so a failed read must refuse
// the removal rather than count as no use found.
void MoneyEntryStoringTest::aFailedReadRefusesTheRemoval()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    store.seed({owner.uid, "Income Category", "c1"},
               Json{{"categoryName", "Dons"}, {"categoryDescription", ""}});
    Till till(store, file(u"readfail.ini"_s), owner);
    MoneyCategoryStoring storing(till.clients.rest, till.state, MoneySide::Income);
    faults->refuseNextRead(503, "Income");
    const Result<Done> removed = finish(storing.remove({u"Dons"_s, QString(), u"c1"_s}));
    QVERIFY(!removed.ok());
    QCOMPARE(removed.error().code, u"READ_FAILED"_s);
    QCOMPARE(countOf(store, owner, "Income Category"), std::size_t(1));
    // A refused delete keeps it too.
    faults->refuseNextWrite(503, "Income Category");
    QVERIFY(!finish(storing.remove({u"Dons"_s, QString(), u"c1"_s})).ok());
    QCOMPARE(countOf(store, owner, "Income Category"), std::size_t(1));
}

// Each row books one expense and one income and then edits the Transport category of the given
// side. A refusal should depend on the entries of that side alone, which the last row checks with
// an expense booked under Transport while the income category is renamed.
void MoneyEntryStoringTest::aCategoryInUseKeepsItsName_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("expenseCategory"); // of the booked expense
    QTest::addColumn<QString>("incomeCategory");  // of the booked income
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");

    QTest::newRow("an expense names it") << 0 << u"Transport"_s << u"Loyer"_s << u"Taxi"_s << true;
    QTest::newRow("an expense names it in lower case")
        << 0 << u"transport"_s << u"Loyer"_s << u"Taxi"_s << true;
    // Stricter than the duplicate check, which ignores case: records hold the name as text, so
    // changing Transport to TRANSPORT would already make them differ from it.
    QTest::newRow("a change of case alone is a change")
        << 0 << u"Transport"_s << u"Loyer"_s << u"TRANSPORT"_s << true;
    QTest::newRow("the description alone may change")
        << 0 << u"Transport"_s << u"Loyer"_s << u"Transport"_s << false;
    QTest::newRow("no expense names it") << 0 << u"Loyer"_s << u"Transport"_s << u"Taxi"_s << false;
    QTest::newRow("an income names it") << 1 << u"Loyer"_s << u"Transport"_s << u"Taxi"_s << true;
    QTest::newRow("only an expense names the income category")
        << 1 << u"Transport"_s << u"Loyer"_s << u"Taxi"_s << false;
}

// The edit always asks for a new description as well. When the name is refused, the description
// must stay "Bus" too, which shows that the edit is not applied by halves.
void MoneyEntryStoringTest::aCategoryInUseKeepsItsName()
{
    QFETCH(int, side);
    QFETCH(QString, expenseCategory);
    QFETCH(QString, incomeCategory);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    const MoneySide money = sideOf(side);
    const std::string categories = keysOf(money).categories.toStdString();
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    store.seed({owner.uid, categories, "c1"},
               Json{{"categoryName", "Transport"}, {"categoryDescription", "Bus"}});
    store.seed({owner.uid, "Expense", "e1"},
               booked("2026-12-01", expenseCategory.toStdString(), "10", "expanseFor"));
    store.seed({owner.uid, "Income", "i1"},
               booked("2026-12-01", incomeCategory.toStdString(), "10", "incomeFor"));
    Till till(store, file(u"rename.ini"_s), owner);
    MoneyCategoryStoring storing(till.clients.rest, till.state, money);

    const Result<MoneyCategory> edited =
        finish(storing.edit({u"Transport"_s, u"Bus"_s, u"c1"_s}, name, u"Car"_s));
    const Json stored = storedAt(store, owner, categories + "/c1");
    if (refused) {
        QVERIFY(!edited.ok());
        QCOMPARE(edited.error().code, u"IN_USE"_s);
        QCOMPARE(edited.error().message, u"Cette catégorie ne peut pas être modifiée"_s);
        QCOMPARE(stored.at("categoryName").get<std::string>(), std::string("Transport"));
        QCOMPARE(stored.at("categoryDescription").get<std::string>(), std::string("Bus"));
        return;
    }
    QVERIFY2(edited.ok(), qPrintable(edited ? QString() : edited.error().message));
    QCOMPARE(stored.at("categoryName").get<std::string>(), name.toStdString());
    QCOMPARE(stored.at("categoryDescription").get<std::string>(), std::string("Car"));
}

// Six rows, three for each side. The permission alone must be enough, and all the others together
// must not be, so a rule that asks for too much or accepts a neighbouring permission fails one of
// them.
void MoneyEntryStoringTest::aSubUserKeepsTheBooksByItsPermission_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<bool>("allowed");
    for (int side : {0, 1}) {
        const QString permission = side == 0 ? u"addExpensePermission"_s : u"incomePermission"_s;
        const char* name = side == 0 ? "expense" : "income";
        QTest::addRow("%s, its permission alone", name) << side << QStringList{permission} << true;
        QTest::addRow("%s, every permission", name)
            << side << everyPermissionBut(QString()) << true;
        QTest::addRow("%s, every permission but its own", name)
            << side << everyPermissionBut(permission) << false;
    }
}

// An entry booked then changed, a category added, renamed and another removed, by a sub-user
// against the shop's rules.
void MoneyEntryStoringTest::aSubUserKeepsTheBooksByItsPermission()
{
    QFETCH(int, side);
    QFETCH(QStringList, granted);
    QFETCH(bool, allowed);
    const MoneySide money = sideOf(side);
    const MoneySideKeys& keys = keysOf(money);
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    // The sub-user belongs to the owner, so the owner has to be signed up first.
    const Account clerk = store.signUpSubUser(owner, "compta@example.com", grantsOf(granted));
    seedProfile(store, owner, 1000);
    store.seed({owner.uid, keys.categories.toStdString(), "c0"},
               Json{{"categoryName", "Ancienne"}, {"categoryDescription", ""}});
    // The clerk signs in with its own account, but the last argument points the Till at the
    // owner's data, which is where the checks below look.
    Till till(store, file(u"clerk.ini"_s), clerk, QString::fromStdString(owner.uid));

    MoneyEntryStoring storing(till.clients.rest, till.state, till.routines, money);
    // This local result hides the helper function booked() for the rest of the test.
    const Result<MoneyEntry> booked = finish(storing.store(entryOf(u"Awa"_s, u"300"_s)));
    QCOMPARE(bool(booked), allowed);
    MoneyCategoryStoring categories(till.clients.rest, till.state, money);
    const Result<MoneyCategory> added = finish(categories.add(u"Fournitures"_s, QString()));
    QCOMPARE(bool(added), allowed);
    const Result<Done> removed = finish(categories.remove({u"Ancienne"_s, QString(), u"c0"_s}));
    QCOMPARE(bool(removed), allowed);
    // A refused clerk leaves no trace: no entry, no journal, the balance at 1000, and the one
    // category counted is the seeded Ancienne, neither removed nor joined by Fournitures. The
    // return is needed because booked and added hold no value from here on.
    if (!allowed) {
        QCOMPARE(countOf(store, owner, keys.entries.toStdString()), std::size_t(0));
        QCOMPARE(countOf(store, owner, kJournal), std::size_t(0));
        QCOMPARE(countOf(store, owner, keys.categories.toStdString()), std::size_t(1));
        TQ_COMPARE_JSON(storedAt(store, owner, kProfile + "/remainingShopBalance"), Json(1000));
        return;
    }
    MoneyEntry edited = booked.value();
    edited.amount = u"350"_s;
    QVERIFY(finish(updateMoneyEntry(till.clients.rest, till.state, money, edited)).ok());
    QVERIFY(finish(categories.edit(added.value(), u"Bureau"_s, u"Papier"_s)).ok());
    TQ_COMPARE_JSON(storedAt(store, owner,
                             keys.entries.toStdString() + "/" +
                                 booked.value().storeKey.toStdString() + "/amount"),
                    Json("350"));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(1));
    // The balance reflects the 300 first booked, 1000 - 300 = 700 or 1000 + 300 = 1300. The later
    // change to 350 reaches the record but neither the journal nor the balance.
    TQ_COMPARE_JSON(storedAt(store, owner, kProfile + "/remainingShopBalance"),
                    Json(side == 0 ? 700 : 1300));
    const Json stored = storedAt(store, owner, keys.categories.toStdString());
    // One category is left: Ancienne was removed and Fournitures was renamed to Bureau in place.
    // Had the rename stored a second one, the count would be two.
    QCOMPARE(stored.size(), std::size_t(1));
    TQ_COMPARE_JSON(stored.begin().value().at("categoryName"), Json("Bureau"));
}

// Runs the tests with a QCoreApplication, so there is an event loop but no display is needed. The
// moc file has to be included below because the Q_OBJECT class is defined in this source and not
// in a header.
QTEST_GUILESS_MAIN(MoneyEntryStoringTest)
#include "money_entry_storing_test.moc"
