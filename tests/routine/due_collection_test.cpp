/*
 * Collects money owed on sales, purchases and opening balances against a running store, then reads
 * the store back to see that the due record, the journal, the number counter, the shop balance,
 * the party and the invoice agree. A test seeds a profile and a party, builds a request and hands
 * it to a DueCollection, which keeps its number and outcome between tries. Retrying therefore
 * means asking the same object again, while a new payment needs a new one; DueCollections makes
 * that choice for a screen. Lost answers and refusals come from fault hooks, which must be armed
 * right before the collect() they are meant to hit.
 */
#include "routine/due_collection.h"

#include "routine_till.h"
#include "routine_test.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// Serves both as the path read back from the store and as the name by which the fault hooks pick
// the write to disturb.
const std::string kDues = "Due Transaction";
const std::string kDueCounter = "dueInvoiceCounter";

using Target = DueCollection::Target;

// Gives a new collection at each call, with no number and no earlier try. Tests of a retry must
// keep the returned object and call collect() on it again.
DueCollection collectionOf(Till& till)
{
    return DueCollection(till.clients.rest, till.state, till.routines);
}

// Amounts are texts here, as the party record stores them, unlike the numbers of an invoice.
// `remained` fills both the opening balance and what is left of it, while `due` is the party's
// whole debt.
Json party(const std::string& name, const std::string& phone, const std::string& type,
           const std::string& due, const std::string& remained)
{
    return {{"customerName", name}, {"phoneNumber", phone},       {"type", type},
            {"profilePicture", ""}, {"emailAddress", ""},         {"customerAddress", ""},
            {"due", due},           {"openingBalance", remained}, {"remainedBalance", remained}};
}

// The phone is what ties an invoice to its party; the invoice number is the same on each one built
// here. `due` is Json so that a row can pass a whole number or a fraction such as 50.5.
Json invoice(const std::string& phone, const Json& due)
{
    return {{"customerName", "Awa"},
            {"customerPhone", phone},
            {"customerType", "Détaillant"},
            {"invoiceNumber", "12"},
            {"purchaseDate", "2026-12-01 10:00:00.000"},
            {"totalAmount", 5000},
            {"amountReceipt", 0},
            {"dueAmount", due},
            {"returnAmount", 0},
            {"discountAmount", 0},
            {"lossProfit", 0},
            {"isPaid", false},
            {"paymentType", "Espèce (Cash)"},
            {"sellerName", "Admin"}};
}

// Leaves shownDue unset, so the payment is worked out from the stored due without comparing it
// with what the user saw. Tests about a changed due set it afterwards.
DueCollection::Request request(const QString& partyKey, Target target, const QString& invoiceKey,
                               qint64 received)
{
    DueCollection::Request r;
    r.partyKey = partyKey;
    r.target = target;
    r.invoiceKey = invoiceKey;
    r.received = Money::fromWhole(received);
    r.paymentType = u"Espèce (Cash)"_s;
    return r;
}

// Collects `count` times from one party's opening balance, each a collection of its own.
QCoro::Task<QList<qint64>> collectMany(Till* till, QString partyKey, int count, qint64 each)
{
    QList<qint64> numbers;
    for (int i = 0; i < count; ++i) {
        // The collection and its request live in the coroutine's frame, so they last across the
        // co_await. The till is only pointed to and must outlive the task.
        DueCollection collection = collectionOf(*till);
        const DueCollection::Request r = request(partyKey, Target::OpeningBalance, {}, each);
        const Result<DueTransactionModel> done = co_await collection.collect(r);
        // A failed collection adds no number, so the caller notices it by a list shorter than
        // `count`.
        if (done)
            numbers.append(done.value().invoiceNumber.toLongLong());
    }
    co_return numbers;
}

} // namespace

// 1000 received on 24,000 from Awa's opening balance: stored, but the answer and the look at
// its journal are lost, so the collection's outcome is unknown.
struct LostCollection {
    // Members are initialised in the order of their declaration below, and each needs the ones
    // before it: the store takes its settings from the hooks, the owner is seeded in the store,
    // and the till signs that owner in.
    explicit LostCollection(const QString& settings)
        : faults(std::make_shared<FaultHooks>())
        , store(faultySettings(faults))
        , owner(seededOwner(store))
        , till(store, settings, owner)
        , collections(till.clients.rest, till.state, till.routines)
        , unknown(collections.forTarget(u"p1"_s, {}))
    {
    }
    // Static because it runs while the object is still being built; it touches only the store it
    // is given, which is ready by then.
    static Account seededOwner(RunningStore& store)
    {
        const Account owner = store.signUp("owner@example.com");
        // The last two arguments are the next free number, 1, and the starting shop balance, 0.
        seedProfile(store, owner, kDueCounter, 1, 0);
        store.seed({owner.uid, "Customers", "p1"},
                   party("Awa", "7012", "Détaillant", "24000", "24000"));
        return owner;
    }
    // The collection's first try: gives the code it ended with ("UNCERTAIN").
    QString lose()
    {
        DueCollection::Request first = request(u"p1"_s, Target::OpeningBalance, {}, 1000);
        // Matches the seeded 24,000, so the first try is not turned away with DUE_CHANGED before
        // it writes.
        first.shownDue = Money::fromWhole(24000);
        // Both faults are needed. With the answer alone lost, the collection finds its entry in
        // the journal and succeeds; refusing that read as well leaves it unable to tell.
        faults->dropAnswerOfNextWrite(kDues);
        faults->refuseNextRead(503, kJournal);
        const Result<DueTransactionModel> lost = finish(unknown->collect(first));
        // A success gives no code, so the caller's comparison with "UNCERTAIN" fails instead of
        // reading an error that is not there.
        return lost ? QString() : lost.error().code;
    }

    std::shared_ptr<FaultHooks> faults;
    RunningStore store;
    Account owner;
    Till till;
    DueCollections collections;
    // The collection that made the uncertain try. Only this object knows of that try, so tests
    // settle it by asking this one again.
    std::shared_ptr<DueCollection> unknown;
};

// Each test slot starts a store of its own, so no records pass from one to the next. A slot ending
// in _data supplies the rows for the slot of the same name.
class DueCollectionTest final : public RoutineTest {
    Q_OBJECT

private Q_SLOTS:
    void oneWriteBooksAndLowers_data();
    void oneWriteBooksAndLowers();
    void aSecondCollectionSeesTheLoweredDue();
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();
    void aRefusedWriteIsRetriedWithTheSameNumber();
    void aLostAnswerLeavesOneCollection();
    void aDueThatMovedSinceShownStoresNothing_data();
    void aDueThatMovedSinceShownStoresNothing();
    void theCollectionsOfAScreen();
    void aNewAmountAfterALostAnswerIsACollectionOfItsOwn();
    void aSettledTryIsComparedWithTheRequestNow_data();
    void aSettledTryIsComparedWithTheRequestNow();
    void twoTillsCollectingAtOnce();
    void aSubUserCollectsByTheDuePermission_data();
    void aSubUserCollectsByTheDuePermission();
};

void DueCollectionTest::oneWriteBooksAndLowers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("partyDue");
    QTest::addColumn<QString>("remained");
    QTest::addColumn<double>("invoiceDue");
    QTest::addColumn<qint64>("received");
    // Kept in hundredths so that 50.5 is checked exactly as 5050, without comparing fractions.
    QTest::addColumn<qint64>("paidHundredths");
    QTest::addColumn<QString>("partyDueAfter");
    QTest::addColumn<QString>("remainedAfter");
    QTest::addColumn<double>("invoiceDueAfter");
    QTest::addColumn<bool>("invoicePaid");
    QTest::addColumn<qint64>("balanceAfter");

    // Targets travel through the table as int and are cast back with Target(target) in the test.
    const int sale = int(Target::Sale);
    const int balance = int(Target::OpeningBalance);
    const int purchase = int(Target::Purchase);
    // 2000 received on 1500 books 1500, and the shop balance rises by 1500 too: the 500 of change
    // appears nowhere.
    QTest::newRow("sale 1500, 2000 received: paid off, change kept out")
        << u"Détaillant"_s << sale << u"1500"_s << u"0"_s << 1500.0 << qint64(2000)
        << qint64(150000) << u"0"_s << u"0"_s << 0.0 << true << qint64(1500);
    // 1500 less 1000 leaves 500 on both the party and the invoice, so the invoice stays unpaid.
    QTest::newRow("sale 1500, 1000 received: 500 left on it")
        << u"Détaillant"_s << sale << u"1500"_s << u"0"_s << 1500.0 << qint64(1000)
        << qint64(100000) << u"500"_s << u"0"_s << 500.0 << false << qint64(1000);
    // Three figures part here: the payment is 50.50, the party's whole 50 falls to 0, and the shop
    // balance, which holds whole amounts, rises by 51.
    QTest::newRow("sale 50.5 paid off lowers the party by its whole part")
        << u"Grossiste"_s << sale << u"50"_s << u"0"_s << 50.5 << qint64(51) << qint64(5050)
        << u"0"_s << u"0"_s << 0.0 << true << qint64(51);
    // 300 less 1000 would be -700, so the party is held at 0. The invoice and the shop balance
    // still take the full 1000.
    QTest::newRow("party due below the payment stops at 0")
        << u"Marchand"_s << sale << u"300"_s << u"0"_s << 1000.0 << qint64(1000) << qint64(100000)
        << u"0"_s << u"0"_s << 0.0 << true << qint64(1000);
    // An opening balance lowers two fields of the party together: due and remainedBalance both go
    // from 2500 to 1500. No invoice is involved, so the two invoice columns are not checked.
    QTest::newRow("opening balance 2500, 1000 received")
        << u"Détaillant"_s << balance << u"2500"_s << u"2500"_s << 0.0 << qint64(1000)
        << qint64(100000) << u"1500"_s << u"1500"_s << 0.0 << false << qint64(1000);
    // Paying a supplier turns the sign: the shop balance goes from 0 to -4000, while the party and
    // the invoice fall to 0 as for a sale.
    QTest::newRow("supplier purchase paid off takes the cash out")
        << u"Fournisseur"_s << purchase << u"4000"_s << u"0"_s << 4000.0 << qint64(4000)
        << qint64(400000) << u"0"_s << u"0"_s << 0.0 << true << qint64(-4000);
}

void DueCollectionTest::oneWriteBooksAndLowers()
{
    QFETCH(QString, type);
    QFETCH(int, target);
    QFETCH(QString, partyDue);
    QFETCH(QString, remained);
    QFETCH(double, invoiceDue);
    QFETCH(qint64, received);
    QFETCH(qint64, paidHundredths);
    QFETCH(QString, partyDueAfter);
    QFETCH(QString, remainedAfter);
    QFETCH(double, invoiceDueAfter);
    QFETCH(bool, invoicePaid);
    QFETCH(qint64, balanceAfter);

    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, kDueCounter, 7, 0);
    store.seed(
        {owner.uid, "Customers", "p1"},
        party("Awa", "7012", type.toStdString(), partyDue.toStdString(), remained.toStdString()));
    // The target alone settles which invoice list is seeded and which journal type is expected
    // further down.
    const bool supplier = Target(target) == Target::Purchase;
    const std::string invoices = supplier ? "Purchase Transition" : "Sales Transition";
    // Another party's invoice bearing the same number is never touched.
    store.seed({owner.uid, invoices, "i0"}, invoice("9999", 800));
    // Bears the party's phone, so this is the one invoice the request may pay.
    store.seed({owner.uid, invoices, "i1"}, invoice("7012", invoiceDue));
    Till till(store, file(u"one.ini"_s), owner);

    DueCollection collection = collectionOf(till);
    // An opening balance has no invoice; the same empty key skips the invoice checks at the end.
    const QString invoiceKey = Target(target) == Target::OpeningBalance ? QString() : u"i1"_s;
    const Result<DueTransactionModel> done =
        finish(collection.collect(request(u"p1"_s, Target(target), invoiceKey, received)));
    // The message is only worked out from the error when there is one, since a success carries
    // none.
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));

    const Json dues = storedAt(store, owner, kDues);
    QCOMPARE(dues.size(), std::size_t(1));
    const Json due = dues.begin().value();
    // The answer must name the key the record was really stored under, so that a caller can find
    // it again.
    QCOMPARE(dues.begin().key(), done.value().storeKey.toStdString());
    QCOMPARE(due.at("invoiceNumber").get<std::string>(), std::string("7"));
    // The stored number goes through Money before the comparison, which is then made on whole
    // hundredths.
    QCOMPARE(Money::fromJson(QJsonValue(due.at("payDueAmount").get<double>()))->hundredths(),
             paidHundredths);
    // Paid means nothing left after this payment: 1500 less 1500 gives true, 1500 less 1000 leaves
    // 500 and gives false.
    QCOMPARE(due.at("isPaid").get<bool>(), done.value().dueAmountAfterPay == Money());
    // The counter holds the next free number: the record took 7, so 8 is next.
    QCOMPARE(storedAt(store, owner, kProfile + "/dueInvoiceCounter").get<int>(), 8);

    const Json journal = storedAt(store, owner, kJournal);
    QCOMPARE(journal.size(), std::size_t(1));
    const Json entry = journal.begin().value();
    QCOMPARE(entry.at("type").get<std::string>(),
             std::string(supplier ? "Paiement dû" : "Encaissement"));
    // The journal entry carries a copy of the due record, and both must bear the same number.
    QCOMPARE(entry.at("dueTransactionModel").at("invoiceNumber").get<std::string>(),
             std::string("7"));
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>(),
             balanceAfter);

    const Json stored = storedAt(store, owner, "Customers/p1");
    QCOMPARE(stored.at("due").get<std::string>(), partyDueAfter.toStdString());
    QCOMPARE(stored.at("remainedBalance").get<std::string>(), remainedAfter.toStdString());
    const Json other = storedAt(store, owner, invoices + "/i0");
    QCOMPARE(other.at("dueAmount").get<int>(), 800);
    // Only sales and purchases reach this part: the invoice must fall by the same payment as the
    // party.
    if (!invoiceKey.isEmpty()) {
        const Json paidInvoice = storedAt(store, owner, invoices + "/i1");
        QCOMPARE(paidInvoice.at("dueAmount").get<double>(), invoiceDueAfter);
        QCOMPARE(paidInvoice.at("isPaid").get<bool>(), invoicePaid);
    }
}

void DueCollectionTest::aSecondCollectionSeesTheLoweredDue()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, kDueCounter, 1, 0);
    store.seed({owner.uid, "Customers", "p1"}, party("Awa", "7012", "Détaillant", "2500", "2500"));
    Till till(store, file(u"second.ini"_s), owner);

    DueCollection first = collectionOf(till);
    // Takes number 1 and lowers the due from 2500 to 1500, the state the second collection has to
    // find.
    QVERIFY(finish(first.collect(request(u"p1"_s, Target::OpeningBalance, {}, 1000))).ok());
    // The dialog still showed 2500: the payment is worked out from the due as it stands.
    DueCollection second = collectionOf(till);
    const Result<DueTransactionModel> done =
        finish(second.collect(request(u"p1"_s, Target::OpeningBalance, {}, 2500)));
    QVERIFY(done.ok());
    // The due is read again: 2500 less 1000 is 1500. Of the 2500 received only that 1500 is
    // booked, under number 2.
    QCOMPARE(done.value().totalDue, Money::fromWhole(1500));
    QCOMPARE(done.value().payDueAmount, Money::fromWhole(1500));
    QCOMPARE(done.value().invoiceNumber, u"2"_s);
    QCOMPARE(storedAt(store, owner, "Customers/p1/due").get<std::string>(), std::string("0"));
    QCOMPARE(storedAt(store, owner, "Customers/p1/remainedBalance").get<std::string>(),
             std::string("0"));
    // 1000 from the first and 1500 from the second. Booking the typed 2500 would have given 3500.
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<int>(), 2500);

    // With the balance at 0 there is nothing to pay: the call fails and the store keeps its two
    // records.
    DueCollection third = collectionOf(till);
    const Result<DueTransactionModel> nothing =
        finish(third.collect(request(u"p1"_s, Target::OpeningBalance, {}, 100)));
    QCOMPARE(nothing.error().code, u"NOTHING_DUE"_s);
    QCOMPARE(countOf(store, owner, kDues), std::size_t(2));
}

void DueCollectionTest::refusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("partyKey");
    QTest::addColumn<QString>("partyDue");
    QTest::addColumn<QString>("invoicePhone");
    QTest::addColumn<QString>("code");

    QTest::newRow("shop without a profile")
        << false << u"p1"_s << u"500"_s << u"7012"_s << u"NO_PROFILE"_s;
    // The party's due is stored as text and has to read as a whole number; a fraction is refused
    // rather than rounded.
    QTest::newRow("party due with a fraction")
        << true << u"p1"_s << u"500.5"_s << u"7012"_s << u"INVALID_RECORD"_s;
    QTest::newRow("party due that is no number")
        << true << u"p1"_s << u"abc"_s << u"7012"_s << u"INVALID_RECORD"_s;
    // The party seeded is p1, so the key "gone" stands for one deleted while the dialog was open.
    QTest::newRow("party removed meanwhile")
        << true << u"gone"_s << u"500"_s << u"7012"_s << u"NOT_FOUND"_s;
    // The sale exists, but its phone 5555 is not the party's 7012, so the payment would lower
    // someone else's invoice.
    QTest::newRow("invoice of another party")
        << true << u"p1"_s << u"500"_s << u"5555"_s << u"INVALID_REQUEST"_s;
}

void DueCollectionTest::refusedBeforeAnythingIsWritten()
{
    QFETCH(bool, profile);
    QFETCH(QString, partyKey);
    QFETCH(QString, partyDue);
    QFETCH(QString, invoicePhone);
    QFETCH(QString, code);

    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    // Without a profile there is no counter either, which is why the last check below hangs on the
    // same flag.
    if (profile)
        seedProfile(store, owner, kDueCounter, 3, 0);
    store.seed({owner.uid, "Customers", "p1"},
               party("Awa", "7012", "Détaillant", partyDue.toStdString(), "0"));
    store.seed({owner.uid, "Sales Transition", "s1"}, invoice(invoicePhone.toStdString(), 500));
    Till till(store, file(u"refused.ini"_s), owner);

    DueCollection collection = collectionOf(till);
    const Result<DueTransactionModel> done =
        finish(collection.collect(request(partyKey, Target::Sale, u"s1"_s, 500)));
    QVERIFY(!done.ok());
    QCOMPARE(done.error().code, code);
    QVERIFY(isClean(done.error(), {}));
    // Nothing may be half done: no due record, no journal entry, and the party's text just as
    // seeded, even when it is "abc".
    QCOMPARE(countOf(store, owner, kDues), std::size_t(0));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(0));
    QCOMPARE(storedAt(store, owner, "Customers/p1/due").get<std::string>(), partyDue.toStdString());
    // The counter still stands at 3, so a refused request does not use up a number.
    if (profile)
        QCOMPARE(storedAt(store, owner, kProfile + "/dueInvoiceCounter").get<int>(), 3);
}

void DueCollectionTest::aRefusedWriteIsRetriedWithTheSameNumber()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, kDueCounter, 5, 0);
    store.seed({owner.uid, "Customers", "p1"}, party("Awa", "7012", "Détaillant", "900", "900"));
    Till till(store, file(u"retry.ini"_s), owner);

    // One object serves both tries, because it holds on to the number it reserved.
    DueCollection collection = collectionOf(till);
    faults->refuseNextWrite(503, kDues);
    const DueCollection::Request r = request(u"p1"_s, Target::OpeningBalance, {}, 400);
    const Result<DueTransactionModel> refused = finish(collection.collect(r));
    QCOMPARE(refused.error().status, 503);
    // The refused write leaves no trace: no record, and the party still owes 900.
    QCOMPARE(countOf(store, owner, kDues), std::size_t(0));
    QCOMPARE(storedAt(store, owner, "Customers/p1/due").get<std::string>(), std::string("900"));

    const Result<DueTransactionModel> retried = finish(collection.collect(r));
    QVERIFY(retried.ok());
    // The retry uses number 5 again. A second reservation would have given 6 and left a gap in the
    // numbering.
    QCOMPARE(retried.value().invoiceNumber, u"5"_s);
    QCOMPARE(storedAt(store, owner, kProfile + "/dueInvoiceCounter").get<int>(), 6);
    QCOMPARE(countOf(store, owner, kDues), std::size_t(1));
    // 900 less a single 400; the refused try lowered nothing.
    QCOMPARE(storedAt(store, owner, "Customers/p1/due").get<std::string>(), std::string("500"));
}

void DueCollectionTest::aLostAnswerLeavesOneCollection()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    // Starts the shop balance at 100, so the final sum shows both that the payment was added to it
    // and that it was added once.
    seedProfile(store, owner, kDueCounter, 1, 100);
    store.seed({owner.uid, "Customers", "p1"}, party("Awa", "7012", "Détaillant", "900", "900"));
    Till till(store, file(u"lost.ini"_s), owner);

    DueCollection collection = collectionOf(till);
    // The write reaches the store and only its answer is lost. The journal can still be read, so
    // the collection learns that it was stored and reports success.
    faults->dropAnswerOfNextWrite(kDues);
    const DueCollection::Request r = request(u"p1"_s, Target::OpeningBalance, {}, 400);
    const Result<DueTransactionModel> done = finish(collection.collect(r));
    QVERIFY(done.ok());
    // Asked again, the same collection books nothing more.
    QVERIFY(finish(collection.collect(r)).ok());
    QCOMPARE(countOf(store, owner, kDues), std::size_t(1));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(1));
    QCOMPARE(storedAt(store, owner, "Customers/p1/due").get<std::string>(), std::string("500"));
    // 100 plus 400 is 500; a second booking would have given 900 here and left the party owing
    // 100.
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<int>(), 500);
}

void DueCollectionTest::aDueThatMovedSinceShownStoresNothing_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<qint64>("fresh");

    // `shown` is what the dialog displayed, `fresh` what the store holds when the payment arrives.
    QTest::newRow("balance lowered by another till")
        << int(Target::OpeningBalance) << qint64(900) << qint64(600);
    // A due that went up is refused just like one that went down, though the payment of 900 would
    // still fit in 950.
    QTest::newRow("balance raised") << int(Target::OpeningBalance) << qint64(900) << qint64(950);
    QTest::newRow("sale paid in part elsewhere") << int(Target::Sale) << qint64(500) << qint64(200);
}

void DueCollectionTest::aDueThatMovedSinceShownStoresNothing()
{
    QFETCH(int, target);
    QFETCH(qint64, shown);
    QFETCH(qint64, fresh);

    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, kDueCounter, 4, 0);
    const bool sale = Target(target) == Target::Sale;
    // Only the figure under test gets the fresh value: the party's balance for an opening balance,
    // the invoice's due for a sale. The other one keeps a fixed amount, and the party's whole due
    // of 2000 is not what is compared.
    const std::string balance = std::to_string(sale ? 900 : fresh);
    store.seed({owner.uid, "Customers", "p1"}, party("Awa", "7012", "Détaillant", "2000", balance));
    store.seed({owner.uid, "Sales Transition", "s1"}, invoice("7012", sale ? fresh : 500));
    Till till(store, file(u"moved.ini"_s), owner);

    DueCollection collection = collectionOf(till);
    // The amount received equals the due shown, as when the user pays off what the dialog
    // displays.
    DueCollection::Request r = request(u"p1"_s, Target(target), sale ? u"s1"_s : QString(), shown);
    r.shownDue = Money::fromWhole(shown);
    const Result<DueTransactionModel> refused = finish(collection.collect(r));
    QCOMPARE(refused ? QString() : refused.error().code, u"DUE_CHANGED"_s);
    QCOMPARE(refused.error().message, u"Le montant dû a changé : vérifiez le paiement."_s);
    // Hands the caller the due as it stands now, so that it can be shown before the user confirms.
    QCOMPARE(collection.freshDue(), std::optional<Money>(Money::fromWhole(fresh)));
    QCOMPARE(countOf(store, owner, kDues), std::size_t(0));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(0));
    // No number was used, so the confirmed payment below can still be number 4.
    QCOMPARE(storedAt(store, owner, kProfile + "/dueInvoiceCounter").get<int>(), 4);

    // Confirmed on the due as it stands.
    r.shownDue = Money::fromWhole(fresh);
    const Result<DueTransactionModel> done = finish(collection.collect(r));
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
    QCOMPARE(done.value().totalDue, Money::fromWhole(fresh));
    // The payment is the smaller of the two: 900 on a due of 600 pays 600, 900 on 950 pays 900,
    // and 500 on 200 pays 200.
    QCOMPARE(done.value().payDueAmount, Money::fromWhole(std::min(shown, fresh)));
    QCOMPARE(done.value().invoiceNumber, u"4"_s);
}

void DueCollectionTest::theCollectionsOfAScreen()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, kDueCounter, 7, 0);
    store.seed({owner.uid, "Customers", "p1"}, party("Awa", "7012", "Détaillant", "900", "900"));
    store.seed({owner.uid, "Customers", "p2"}, party("Binta", "7013", "Détaillant", "500", "500"));
    Till till(store, file(u"screen.ini"_s), owner);
    // Hands out collections by party and invoice, and passes a number left unused on to a later
    // one.
    DueCollections collections(till.clients.rest, till.state, till.routines);

    // The same party and invoice find the same collection until it is stored.
    const std::shared_ptr<DueCollection> first = collections.forTarget(u"p1"_s, {});
    QCOMPARE(collections.forTarget(u"p1"_s, {}), first);
    // The invoice is part of what tells collections apart: the same party with a sale gets another
    // object.
    QVERIFY(collections.forTarget(u"p1"_s, u"s1"_s) != first);

    // Refused by the store: number 7 unused goes to the next collection, whoever it pays.
    faults->refuseNextWrite(503, kDues);
    QVERIFY(!finish(first->collect(request(u"p1"_s, Target::OpeningBalance, {}, 100))).ok());
    // The refused try had already reserved 7, and the collection reports it as free to use.
    QCOMPARE(first->unusedNumber(), std::optional<qint64>(7));
    const std::shared_ptr<DueCollection> second = collections.forTarget(u"p2"_s, {});
    const Result<DueTransactionModel> done =
        finish(second->collect(request(u"p2"_s, Target::OpeningBalance, {}, 100)));
    QVERIFY(done.ok());
    QCOMPARE(done.value().invoiceNumber, u"7"_s);
    // One step from 7 to 8 for the refused and the stored try together: the second took over the
    // number and reserved none.
    QCOMPARE(storedAt(store, owner, kProfile + "/dueInvoiceCounter").get<int>(), 8);

    // Stored, it gives way to a new collection; one whose outcome is unknown stays.
    QVERIFY(collections.forTarget(u"p2"_s, {}) != second);
    const std::shared_ptr<DueCollection> unknown = collections.forTarget(u"p1"_s, {});
    // Both faults again: the write is stored, but neither its answer nor the journal can say so.
    faults->dropAnswerOfNextWrite(kDues);
    faults->refuseNextRead(503, kJournal);
    const Result<DueTransactionModel> lost =
        finish(unknown->collect(request(u"p1"_s, Target::OpeningBalance, {}, 100)));
    QCOMPARE(lost ? QString() : lost.error().code, u"UNCERTAIN"_s);
    // While the outcome is unknown the number is not offered for reuse, since a stored record may
    // already bear it.
    QCOMPARE(unknown->unusedNumber(), std::optional<qint64>());
    // Handing out a new object here would forget the uncertain try and could book the payment
    // twice.
    QCOMPARE(collections.forTarget(u"p1"_s, {}), unknown);
    // Asked again, it finds its record instead of booking a second one.
    const Result<DueTransactionModel> settled =
        finish(unknown->collect(request(u"p1"_s, Target::OpeningBalance, {}, 100)));
    QVERIFY(settled.ok());
    // One record for p2 and one for p1. The party owes 900 less 100, so neither the refused try
    // nor the repeated request lowered it again.
    QCOMPARE(countOf(store, owner, kDues), std::size_t(2));
    QCOMPARE(storedAt(store, owner, "Customers/p1/due").get<std::string>(), std::string("800"));
}

void DueCollectionTest::aSettledTryIsComparedWithTheRequestNow_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<QString>("paymentType");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<QString>("code"); // "" when the record found is this very request

    QTest::newRow("the same request")
        << qint64(1000) << u"Espèce (Cash)"_s << qint64(24000) << QString();
    QTest::newRow("another amount")
        << qint64(3000) << u"Espèce (Cash)"_s << qint64(24000) << u"EARLIER_STORED"_s;
    QTest::newRow("another payment type")
        << qint64(1000) << u"Chèque"_s << qint64(24000) << u"EARLIER_STORED"_s;
    // 23,000 is what the dialog shows once the 1000 is off the 24,000: the same amount typed again
    // there is a new payment, not the old one repeated.
    QTest::newRow("another due shown")
        << qint64(1000) << u"Espèce (Cash)"_s << qint64(23000) << u"EARLIER_STORED"_s;
}

// 1000 received on 24,000, stored while its answer and the look at its journal are lost: the
// request asked next is that collection only when nothing of it changed.
void DueCollectionTest::aSettledTryIsComparedWithTheRequestNow()
{
    QFETCH(qint64, received);
    QFETCH(QString, paymentType);
    QFETCH(qint64, shown);
    QFETCH(QString, code);

    LostCollection lost(file(u"compared.ini"_s));
    // The rest only makes sense if the first try really ended uncertain, so this is checked before
    // going on.
    QCOMPARE(lost.lose(), u"UNCERTAIN"_s);
    RunningStore& store = lost.store;
    const Account& owner = lost.owner;
    const std::shared_ptr<DueCollection> unknown = lost.unknown;

    // Starts from the values of the first try; each row changes at most one of amount, payment
    // type and due shown.
    DueCollection::Request next = request(u"p1"_s, Target::OpeningBalance, {}, received);
    next.paymentType = paymentType;
    next.shownDue = Money::fromWhole(shown);
    const Result<DueTransactionModel> settled = finish(unknown->collect(next));
    QCOMPARE(settled ? QString() : settled.error().code, code);
    // Whichever code comes back, the uncertain try is now settled: it was stored, with its own
    // 1000 and not the amount asked for now.
    QVERIFY(unknown->isStored());
    QCOMPARE(unknown->stored()->payDueAmount, Money::fromWhole(1000));
    QCOMPARE(countOf(store, owner, kDues), std::size_t(1));
    // 24,000 less 1000 in every row, so a request that differs is reported and not booked.
    QCOMPARE(storedAt(store, owner, "Customers/p1/remainedBalance").get<std::string>(),
             std::string("23000"));
}

void DueCollectionTest::aNewAmountAfterALostAnswerIsACollectionOfItsOwn()
{
    LostCollection lost(file(u"new.ini"_s));
    QCOMPARE(lost.lose(), u"UNCERTAIN"_s);
    RunningStore& store = lost.store;
    const Account& owner = lost.owner;
    DueCollections& collections = lost.collections;
    const std::shared_ptr<DueCollection> unknown = lost.unknown;

    // Reopened on 23,000, 3000 typed: settling finds the 1000 stored and stores nothing else.
    DueCollection::Request next = request(u"p1"_s, Target::OpeningBalance, {}, 3000);
    // The due after the lost payment, 24,000 less 1000, as a reopened dialog would show it.
    next.shownDue = Money::fromWhole(23000);
    // Reopening the dialog must lead back to the uncertain collection, or its first payment would
    // never be settled.
    QCOMPARE(collections.forTarget(u"p1"_s, {}), unknown);
    const Result<DueTransactionModel> settled = finish(unknown->collect(next));
    QCOMPARE(settled ? QString() : settled.error().code, u"EARLIER_STORED"_s);
    // The message names the amount stored earlier, 1000, so the user does not take it for the 3000
    // just typed.
    QCOMPARE(settled.error().message, u"Le paiement précédent de 1000 a été enregistré."_s);
    QVERIFY(unknown->isStored());
    QCOMPARE(unknown->stored()->dueAmountAfterPay, Money::fromWhole(23000));
    QCOMPARE(countOf(store, owner, kDues), std::size_t(1));
    QCOMPARE(storedAt(store, owner, "Customers/p1/remainedBalance").get<std::string>(),
             std::string("23000"));

    // Confirmed, the 3000 is a collection of its own, with a number of its own.
    const std::shared_ptr<DueCollection> fresh = collections.forTarget(u"p1"_s, {});
    // Once settled as stored, the old collection gives way, and the screen gets a new one for the
    // next payment.
    QVERIFY(fresh != unknown);
    // The very same request goes through now: its shown due of 23,000 matches the store, and this
    // object has no earlier try to compare it with.
    const Result<DueTransactionModel> done = finish(fresh->collect(next));
    QVERIFY2(done.ok(), qPrintable(done ? QString() : done.error().message));
    QCOMPARE(done.value().invoiceNumber, u"2"_s);
    QCOMPARE(done.value().payDueAmount, Money::fromWhole(3000));
    QCOMPARE(countOf(store, owner, kDues), std::size_t(2));
    QCOMPARE(storedAt(store, owner, "Customers/p1/remainedBalance").get<std::string>(),
             std::string("20000"));
    QCOMPARE(storedAt(store, owner, "Customers/p1/due").get<std::string>(), std::string("20000"));
    // 1000 and 3000 add up to 4000, and the party's 24,000 falls to 20,000: both payments count
    // once.
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<int>(), 4000);
}

void DueCollectionTest::twoTillsCollectingAtOnce()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account cashier = store.signUpSubUser(owner, "caisse@example.com");
    store.seed({owner.uid, "Customers", "pa"}, party("Awa", "7012", "Détaillant", "900", "900"));
    // A supplier's opening balance, so these payments take cash out while the first till's bring
    // it in.
    store.seed({owner.uid, "Customers", "pb"}, party("Binta", "7013", "Fournisseur", "900", "900"));
    Till first(store, file(u"first.ini"_s), owner);
    // The cashier signs in with its own account but works on the owner's node, so both tills
    // compete for one counter and one balance.
    Till second(store, file(u"second.ini"_s), cashier, QString::fromStdString(owner.uid));

    // Four payments per till keep each party's 900 from running out: 400 is taken from one and 200
    // from the other.
    constexpr int kEach = 4;
    // both() runs the two tasks side by side, so reservations and balance updates of the two tills
    // can interleave.
    const QList<QList<qint64>> numbers = finish(
        both(collectMany(&first, u"pa"_s, kEach, 100), collectMany(&second, u"pb"_s, kEach, 50)));
    QSet<qint64> distinct;
    for (const QList<qint64>& list : numbers) {
        // A collection that failed would make its till's list shorter than four.
        QCOMPARE(list.size(), kEach);
        for (qint64 n : list)
            distinct.insert(n);
    }
    // Eight different numbers: one handed to both tills would make the set smaller.
    QCOMPARE(distinct.size(), 2 * kEach);
    // Eight reservations from 1 leave 9, so the tills skipped no number either.
    QCOMPARE(storedAt(store, owner, kProfile + "/dueInvoiceCounter").get<int>(), 1 + 2 * kEach);
    QCOMPARE(countOf(store, owner, kDues), std::size_t(2 * kEach));
    // 400 in and 200 out leave 200. An update overwritten by the other till would show up as
    // another sum.
    QCOMPARE(storedAt(store, owner, kProfile + "/remainingShopBalance").get<int>(),
             kEach * 100 - kEach * 50);
    QCOMPARE(storedAt(store, owner, "Customers/pa/due").get<std::string>(), std::string("500"));
    QCOMPARE(storedAt(store, owner, "Customers/pb/remainedBalance").get<std::string>(),
             std::string("700"));
}

void DueCollectionTest::aSubUserCollectsByTheDuePermission_data()
{
    // The shared rows supply the `granted` and `allowed` columns for this one permission.
    roadRows(u"dueListPermission"_s);
}

// A customer's sale, a supplier's purchase and an opening balance, collected by a sub-user
// against the shop's rules.
void DueCollectionTest::aSubUserCollectsByTheDuePermission()
{
    QFETCH(QStringList, granted);
    QFETCH(bool, allowed);
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    // The clerk gets just the grants of the row, so the permission alone decides whether the store
    // accepts its writes.
    const Account clerk = store.signUpSubUser(owner, "caisse@example.com", grantsOf(granted));
    seedProfile(store, owner, kDueCounter, 7, 0);
    store.seed({owner.uid, "Customers", "c1"}, party("Awa", "7012", "Détaillant", "1500", "0"));
    store.seed({owner.uid, "Customers", "c2"}, party("Moussa", "7013", "Fournisseur", "800", "0"));
    store.seed({owner.uid, "Customers", "c3"}, party("Binta", "7014", "Détaillant", "600", "600"));
    store.seed({owner.uid, "Sales Transition", "s1"}, invoice("7012", 1500));
    store.seed({owner.uid, "Purchase Transition", "b1"}, invoice("7013", 800));
    Till till(store, file(u"clerk.ini"_s), clerk, QString::fromStdString(owner.uid));

    // One road for each target; the opening balance has no invoice. Each amount pays its debt in
    // full, so the end state is either settled or just as seeded.
    const struct {
        const char* party;
        Target target;
        const char* invoice;
        qint64 received;
    } roads[] = {{"c1", Target::Sale, "s1", 1500},
                 {"c2", Target::Purchase, "b1", 800},
                 {"c3", Target::OpeningBalance, "", 600}};
    for (const auto& road : roads) {
        DueCollection collection = collectionOf(till);
        const Result<DueTransactionModel> done =
            finish(collection.collect(request(QString::fromLatin1(road.party), road.target,
                                              QString::fromLatin1(road.invoice), road.received)));
        // Success has to match the permission on each road; a mismatch prints the party's key to
        // tell which one.
        QVERIFY2(bool(done) == allowed, road.party);
    }
    QCOMPARE(countOf(store, owner, kDues), std::size_t(allowed ? 3 : 0));
    QCOMPARE(countOf(store, owner, kJournal), std::size_t(allowed ? 3 : 0));
    // 1500 in, 800 out to the supplier and 600 in make 1300; without the permission the balance
    // stays at 0.
    TQ_COMPARE_JSON(storedAt(store, owner, kProfile + "/remainingShopBalance"),
                    Json(allowed ? 1500 - 800 + 600 : 0));
    // The profile's editor may reserve numbers, so only a collection tells of the counter.
    if (allowed)
        TQ_COMPARE_JSON(storedAt(store, owner, kProfile + "/dueInvoiceCounter"), Json(10));
    // Both invoices were seeded unpaid, so the flag equals `allowed`: true after a full payment,
    // still false after a refusal.
    TQ_COMPARE_JSON(storedAt(store, owner, "Sales Transition/s1/isPaid"), Json(allowed));
    TQ_COMPARE_JSON(storedAt(store, owner, "Purchase Transition/b1/isPaid"), Json(allowed));
    TQ_COMPARE_JSON(storedAt(store, owner, "Customers/c1/due"), Json(allowed ? "0" : "1500"));
    TQ_COMPARE_JSON(storedAt(store, owner, "Customers/c2/due"), Json(allowed ? "0" : "800"));
    // The opening balance is checked on remainedBalance, a field which the sale and the purchase
    // above leave at 0.
    TQ_COMPARE_JSON(storedAt(store, owner, "Customers/c3/remainedBalance"),
                    Json(allowed ? "0" : "600"));
}

// Runs without a GUI application; the moc file included below is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(DueCollectionTest)
#include "due_collection_test.moc"
