/*
 * Tests the repositories of a shop against a store running in the test, from seeding raw JSON to
 * checking what a read hands back. A table gives each collection one record that decodes, one that
 * does not and a function that reads it, so a single data-driven test can put the same questions
 * to them all. outcomeOf flattens the typed results into one Outcome, which lets that test compare
 * reads of different record types. The other slots cover key order, the split of customers by
 * type, the profile and what a sub-user's permission allows. Faults are armed just before the read
 * they are meant for.
 */
#include "repository/customer_repo.h"
#include "repository/expense_repo.h"
#include "repository/product_repo.h"
#include "repository/profile_repo.h"
#include "repository/transaction_repo.h"

#include "cloud/http_exchange.h"
#include "cloud/shop_till.h"
#include "http/fault_hooks.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// What a read gave, whatever its record type.
struct Outcome {
    // False until a read succeeds, so an Outcome nobody filled in counts as a failure.
    bool ok = false;
    QStringList keys;
    int skipped = 0;
    int status = 0;
    QString message;
};

// Turns a typed read into an Outcome. A failed read fills the status and message and returns
// before value() is touched, so keys stays empty and skipped stays 0; a good read leaves status at
// 0 and copies the keys in the order of the records.
template <typename T> Outcome outcomeOf(const Result<RecordList<T>>& read)
{
    Outcome outcome;
    outcome.ok = read.ok();
    // The value may be asked for only when the read succeeded, hence the return inside this
    // branch.
    if (!read) {
        outcome.status = read.error().status;
        outcome.message = read.error().message;
        return outcome;
    }
    for (const T& record : read.value().records)
        outcome.keys << record.storeKey;
    outcome.skipped = read.value().skipped;
    return outcome;
}

// Every read of the shop's collections, on one till.
struct Repos : ShopTill {
    // The base class is built before the members, so clients.rest and state, which come from
    // ShopTill, exist when the repositories take them.
    Repos(RunningStore& store, const QString& file, const Account& owner)
        : ShopTill(store, file, owner)
        , products(clients.rest, state)
        , customers(clients.rest, state)
        , sales(clients.rest, state)
        , purchases(clients.rest, state)
        , dues(clients.rest, state)
        , journal(clients.rest, state)
        , expenses(clients.rest, state)
        , income(clients.rest, state)
        , expenseCategories(clients.rest, state)
        , incomeCategories(clients.rest, state)
        , profile(clients.rest, state, u"qrc:/assets/shop.png"_s)
    {
    }

    // The repositories share the till's one REST client and one state, so they all act for the
    // same signed-in account.
    ProductRepo products;
    CustomerRepo customers;
    TransitionRepo sales;
    PurchaseTransitionRepo purchases;
    DueTransitionRepo dues;
    DailyTransactionRepo journal;
    ExpenseRepo expenses;
    IncomeRepo income;
    ExpenseCategoryRepo expenseCategories;
    IncomeCategoryRepo incomeCategories;
    ProfileRepo profile;
};

// A customer with the full set of fields. The type is a parameter because the supplier and buyer
// reads divide customers by it.
Json customer(const std::string& name, const std::string& type)
{
    return {{"customerName", name},
            {"phoneNumber", "77 000 00 00"},
            {"type", type},
            {"profilePicture", ""},
            {"emailAddress", ""},
            {"customerAddress", ""},
            {"due", "0"}};
}

// A complete sale; the damaged sale in the table holds just the first two of these fields.
Json sale()
{
    return {{"customerName", "Awa"}, {"totalAmount", 150}, {"discountAmount", 0},
            {"lossProfit", 20},      {"dueAmount", 0},     {"returnAmount", 0}};
}

// A complete journal entry. Its damaged counterpart has a name and a paymentIn but no type, total,
// paymentOut or remainingBalance.
Json journalEntry()
{
    return {{"name", "Awa"},    {"type", "Vente"}, {"total", 150},
            {"paymentIn", 150}, {"paymentOut", 0}, {"remainingBalance", 150}};
}

// One row of the table behind everyRead: the node's name in the store, a record that must decode,
// one that must be skipped, and the read to run.
struct Collection {
    // Serves three times: as the path segment to seed under, as the target of a fault and as the
    // name of the test row.
    std::string name;
    Json good;
    Json damaged;
    // Hides the record type and the repository method, so everyRead can call any of the reads in
    // the same way.
    std::function<Outcome(Repos&)> read;
};

const std::vector<Collection>& collections()
{
    // Built once, on the first call, and kept until the program ends. The references and the row
    // names taken from it therefore stay valid.
    static const std::vector<Collection> all = {
        {"Products",
         {{"productName", "Riz"}},
         {{"productCode", "R1"}},
         [](Repos& r) {
             // Damaged here means a product with a code but no name.
             return outcomeOf(finish(r.products.getAllProduct()));
         }},
        {"Categories",
         {{"categoryName", "Riz"},
          {"variationSize", false},
          {"variationColor", false},
          {"variationCapacity", false},
          {"variationType", false},
          {"variationWeight", true},
          {"variationWarranty", false}},
         {{"categoryName", "Huile"}, {"variationSize", true}},
         [](Repos& r) {
             // The damaged category has one variation flag out of six.
             return outcomeOf(finish(r.products.getAllCategory()));
         }},
        {"Brands",
         {{"brandName", "Dinor"}},
         {{"brandName", 5}},
         [](Repos& r) {
             // The damaged brand has its name, but as a number where a text is expected.
             return outcomeOf(finish(r.products.getAllBrands()));
         }},
        {"Units",
         {{"unitName", "kg"}},
         {{"unitName", "kg"}, {"time", "hier"}},
         [](Repos& r) {
             // The name is fine in the damaged unit; its time is a word that is no date, and that
             // alone costs the record.
             return outcomeOf(finish(r.products.getAllUnits()));
         }},
        {"Customers",
         customer("Awa", "Détaillant"),
         {{"customerName", "Moussa"}},
         [](Repos& r) {
             return outcomeOf(finish(r.customers.getAllCustomer()));
         }},
        {"Sales Transition",
         sale(),
         {{"customerName", "Awa"}, {"totalAmount", 150}},
         [](Repos& r) {
             return outcomeOf(finish(r.sales.getAllTransition()));
         }},
        {"Purchase Transition",
         {{"customerName", "Sotiba"},
          {"totalAmount", 90},
          {"discountAmount", 0},
          {"dueAmount", 0},
          {"returnAmount", 0}},
         {{"customerName", "Sotiba"}, {"totalAmount", "quatre-vingt-dix"}},
         [](Repos& r) {
             // The damaged purchase spells its amount out in letters, which must not be read as 0.
             return outcomeOf(finish(r.purchases.getAllTransition()));
         }},
        {"Due Transaction",
         {{"customerName", "Awa"},
          {"totalDue", 50},
          {"dueAmountAfterPay", 0},
          {"payDueAmount", 50}},
         {{"customerName", "Awa"}, {"totalDue", 50}},
         [](Repos& r) {
             return outcomeOf(finish(r.dues.getAllTransition()));
         }},
        {"Daily Transaction",
         journalEntry(),
         {{"name", "Awa"}, {"paymentIn", 150}},
         [](Repos& r) {
             return outcomeOf(finish(r.journal.getAllDailyTransition()));
         }},
        {"Expense",
         {{"amount", "500"}, {"expanseFor", "Loyer"}},
         {{"amount", "500"}, {"time", 1.5}},
         [](Repos& r) {
             // The time of the damaged expense is the fraction 1.5; the amount beside it is the
             // same as in the good one.
             return outcomeOf(finish(r.expenses.getAllExpense()));
         }},
        {"Income",
         {{"amount", "500"}, {"incomeFor", "Location"}},
         {{"time", true}},
         [](Repos& r) {
             return outcomeOf(finish(r.income.getAllIncome()));
         }},
        {"Expense Category",
         {{"categoryName", "Loyer"}, {"categoryDescription", ""}},
         {{"categoryName", "Loyer"}},
         [](Repos& r) {
             return outcomeOf(finish(r.expenseCategories.getAllExpenseCategory()));
         }},
        {"Income Category",
         {{"categoryName", "Location"}, {"categoryDescription", ""}},
         {{"categoryDescription", "sans nom"}},
         [](Repos& r) {
             // A description without a category name is not enough to make a category.
             return outcomeOf(finish(r.incomeCategories.getAllIncomeCategory()));
         }},
    };
    return all;
}

} // namespace

// Each slot starts its own store and tills, so the order of the slots does not matter to the
// records they see.
class CollectionRepoTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyRead_data();
    void everyRead();
    void keysComeInTheStoresOrder();
    void partiesByType();
    void theSupplierQueryFallsBackWithoutItsIndex();
    void theProfile();
    void partiesAreKeptByTheRole_data();
    void partiesAreKeptByTheRole();

private:
    // Holds the files given to the tills. The directory is removed together with the test object.
    QTemporaryDir m_dir;
};

void CollectionRepoTest::initTestCase()
{
    // Sends Qt's standard paths to test locations, so that a run does not touch the settings or
    // data of the person running it.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void CollectionRepoTest::everyRead_data()
{
    // A row carries just the position in collections(); everyRead looks the entry up again by the
    // same index.
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < collections().size(); ++i)
        QTest::newRow(collections()[i].name.c_str()) << int(i);
}

// Each read: an empty collection is an empty list, a damaged record is left out and counted,
// and a refused read is an error, never an empty list.
void CollectionRepoTest::everyRead()
{
    QFETCH(int, index);
    const Collection& collection = collections()[std::size_t(index)];
    // Shared between the test and the store's settings, so a fault can still be armed once the
    // store is running.
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUpOwner("owner@example.com");
    Repos repos(store, m_dir.filePath(u"read.ini"_s), owner);

    // Read before anything is seeded: an absent collection must succeed with no keys and nothing
    // skipped.
    const Outcome empty = collection.read(repos);
    QVERIFY(empty.ok);
    QVERIFY(empty.keys.isEmpty());
    QCOMPARE(empty.skipped, 0);

    // The damaged record sits between two good ones, so a read that stopped at the first failure
    // would lose -Nc and be caught by the comparison of the keys.
    store.seed({owner.uid, collection.name, "-Na"}, collection.good);
    store.seed({owner.uid, collection.name, "-Nb"}, collection.damaged);
    store.seed({owner.uid, collection.name, "-Nc"}, collection.good);
    const Outcome read = collection.read(repos);
    QVERIFY(read.ok);
    QCOMPARE(read.keys, (QStringList{u"-Na"_s, u"-Nc"_s}));
    // Three records seeded, two listed, one counted: nothing disappears without a trace.
    QCOMPARE(read.skipped, 1);

    // The collection still holds its records here, so an empty successful answer would be a lie
    // about the shop.
    faults->refuseNextRead(503, collection.name);
    const Outcome refused = collection.read(repos);
    QVERIFY(!refused.ok);
    QCOMPARE(refused.status, 503);

    // An answer cut off after its status (a store that could not finish it) is a read error,
    // not the records that came before the cut.
    faults->cutNextRead(40, collection.name);
    // The fault cuts the answer early, which can leave a part of the JSON text; that part must not
    // turn into a shorter list.
    const Outcome cut = collection.read(repos);
    QVERIFY(!cut.ok);
    QVERIFY(cut.keys.isEmpty());
    // Depending on when the close reaches it, Qt reports the connection lost or hands over the
    // part that came: either way nothing is listed and the read says why.
    const bool lost = cut.status == 0 && cut.message == networkError().message;
    // The status is 200 because the status line had gone out before the cut, so the message is
    // what tells this failure from a good read.
    const bool unreadable =
        cut.status == 200 && cut.message.startsWith(u"Réponse illisible de la base de données"_s);
    QVERIFY2(lost || unreadable, qPrintable(cut.message));

    // Another shop's records are out of reach: the node in use is the owner's own.
    const Account other = store.signUpOwner("other@example.com");
    // The first shop's records are still in the store, so an empty list here shows that the path
    // follows the account that is signed in.
    Repos otherRepos(store, m_dir.filePath(u"other.ini"_s), other);
    const Outcome foreign = collection.read(otherRepos);
    QVERIFY(foreign.ok);
    QVERIFY(foreign.keys.isEmpty());
}

// Lists come in the store's key order whatever the order of writing: integer keys by value first,
// then texts.
void CollectionRepoTest::keysComeInTheStoresOrder()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    Repos repos(store, m_dir.filePath(u"order.ini"_s), owner);
    for (const char* key : {"-Nb", "10", "-Na", "9"})
        store.seed({owner.uid, "Products", key}, {{"productName", key}});
    // By plain text order 10 would come before 9, and -Na and -Nb before both; as integers 9 and
    // 10 lead, and the two texts follow.
    QCOMPARE(outcomeOf(finish(repos.products.getAllProduct())).keys,
             (QStringList{u"9"_s, u"10"_s, u"-Na"_s, u"-Nb"_s}));

    // Integer keys only: the store answers with an array, whose gaps are no records.
    for (const char* key : {"0", "2"})
        store.seed({owner.uid, "Units", key}, {{"unitName", key}});
    // The array holds a null at index 1. No key 1 may appear, and the record at index 2 must keep
    // the key 2 instead of moving up to 1.
    QCOMPARE(outcomeOf(finish(repos.products.getAllUnits())).keys, (QStringList{u"0"_s, u"2"_s}));
}

// Splits one collection in two by the type field. With these three records each party lands on
// exactly one side.
void CollectionRepoTest::partiesByType()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    Repos repos(store, m_dir.filePath(u"parties.ini"_s), owner);
    store.seed({owner.uid, "Customers", "-Na"}, customer("Awa", "Détaillant"));
    store.seed({owner.uid, "Customers", "-Nb"}, customer("Sotiba", "Fournisseur"));
    store.seed({owner.uid, "Customers", "-Nc"}, customer("Bara", "fournisseur"));

    QCOMPARE(outcomeOf(finish(repos.customers.getAllCustomer())).keys,
             (QStringList{u"-Na"_s, u"-Nb"_s, u"-Nc"_s}));
    // Bara's type differs from Sotiba's by a small first letter, which is enough to keep that
    // record out of this list and put it among the buyers below.
    QCOMPARE(outcomeOf(finish(repos.customers.getAllSupplier())).keys, QStringList{u"-Nb"_s});
    // Only the exact supplier type makes a supplier.
    QCOMPARE(outcomeOf(finish(repos.customers.getAllBuyer())).keys,
             (QStringList{u"-Na"_s, u"-Nc"_s}));
}

// A supplier read is a query on the type field, which the store may refuse when that field has no
// index. That one refusal must not reach the caller, while others must.
void CollectionRepoTest::theSupplierQueryFallsBackWithoutItsIndex()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUpOwner("owner@example.com");
    Repos repos(store, m_dir.filePath(u"index.ini"_s), owner);
    store.seed({owner.uid, "Customers", "-Na"}, customer("Awa", "Détaillant"));
    store.seed({owner.uid, "Customers", "-Nb"}, customer("Sotiba", "Fournisseur"));

    // The fault covers a single read, so the same getAllSupplier call can ask again and still find
    // -Nb. The awaited result is the filtered one: -Na must not slip in through the fallback.
    faults->refuseNextRead(400, "Customers", "Index not defined, add \".indexOn\": \"type\"");
    QCOMPARE(outcomeOf(finish(repos.customers.getAllSupplier())).keys, QStringList{u"-Nb"_s});

    // A 503 says nothing about an index, so it must come out as the error of the call, not start
    // the fallback.
    faults->refuseNextRead(503, "Customers");
    const Outcome refused = outcomeOf(finish(repos.customers.getAllSupplier()));
    QVERIFY(!refused.ok);
    QCOMPARE(refused.status, 503);
}

void CollectionRepoTest::theProfile()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    // The first read below needs an account that has no profile stored, which is why this slot
    // does not call signUpOwner as the others do.
    const Account owner = store.signUp("owner@example.com");
    Repos repos(store, m_dir.filePath(u"profile.ini"_s), owner);

    // No profile yet: the default one stands in.
    Result<PersonalInformationModel> profile = finish(repos.profile.getDetails());
    QVERIFY(profile.ok());
    QCOMPARE(profile.value(), PersonalInformationModel::defaultProfile(u"qrc:/assets/shop.png"_s));
    // Invoice numbering starts at 1, not at 0, for a shop that has stored nothing.
    QCOMPARE(profile.value().saleInvoiceCounter, 1);

    store.seed({owner.uid, "Personal Information"}, {{"companyName", "Chez Awa"},
                                                     {"phoneNumber", 770000000},
                                                     {"saleInvoiceCounter", 12},
                                                     {"purchaseInvoiceCounter", 3},
                                                     {"dueInvoiceCounter", 1},
                                                     {"shopOpeningBalance", 0},
                                                     {"remainingShopBalance", 150.5}});
    // The phone number is seeded as a JSON number and must not make the profile unreadable.
    profile = finish(repos.profile.getDetails());
    QVERIFY(profile.ok());
    QCOMPARE(profile.value().companyName, u"Chez Awa"_s);
    QCOMPARE(profile.value().saleInvoiceCounter, 12);
    // Amounts are whole numbers in the model: the stored 150.5 is rounded to 151, not cut to 150.
    QCOMPARE(profile.value().remainingShopBalance, 151);

    // Counters number invoices: a profile without one is an error, not a guess.
    store.seed({owner.uid, "Personal Information", "saleInvoiceCounter"}, nullptr);
    // Writing null removes the counter and leaves the other fields. Falling back to 1 here would
    // hand out invoice numbers already used, as this shop had reached 12.
    QVERIFY(!finish(repos.profile.getDetails()).ok());

    faults->refuseNextRead(503, "Personal Information");
    // A refused read must not be taken for a shop without a profile, which would show the default
    // one in place of the real one.
    const Result<PersonalInformationModel> refused = finish(repos.profile.getDetails());
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().status, 503);
}

// The column adds says whether the role may create a party, keeps whether it may edit or delete
// one that exists.
void CollectionRepoTest::partiesAreKeptByTheRole_data()
{
    QTest::addColumn<QString>("permission");
    QTest::addColumn<bool>("adds");
    QTest::addColumn<bool>("keeps");
    QTest::newRow("the parties permission") << u"partiesPermission"_s << true << true;
    // A sale can bring in a new customer, so this role may add; the two remaining rows may do
    // neither.
    QTest::newRow("the sale permission: adds from the sale screen")
        << u"salePermission"_s << true << false;
    QTest::newRow("the purchase permission") << u"purchasePermission"_s << false << false;
    QTest::newRow("the due permission") << u"dueListPermission"_s << false << false;
}

// A party added, edited and deleted by a sub-user whose role grants one permission, against the
// shop's rules.
void CollectionRepoTest::partiesAreKeptByTheRole()
{
    QFETCH(QString, permission);
    QFETCH(bool, adds);
    QFETCH(bool, keeps);
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account clerk = store.signUpSubUser(owner, "clients@example.com",
                                              std::vector<std::string>{permission.toStdString()});
    // Seeded directly, so the party to edit and delete exists even for a role that is not allowed
    // to add one.
    store.seed(
        {owner.uid, "Customers", "c1"},
        {{"customerName", "Awa"}, {"phoneNumber", "7012"}, {"type", "Détaillant"}, {"due", "0"}});
    // The clerk signs in with an account of their own but works on the owner's node, whose uid is
    // passed as the last argument.
    ShopTill till(store, m_dir.filePath(u"clerk.ini"_s), clerk, QString::fromStdString(owner.uid));
    CustomerRepo parties(till.clients.rest, till.state);

    CustomerModel party;
    party.customerName = u"Binta"_s;
    party.phoneNumber = u"7013"_s;
    party.type = u"Détaillant"_s;
    party.dueAmount = u"0"_s;
    // The result converts to true on success, so a refusal by the rules reads as false.
    QCOMPARE(bool(finish(parties.addCustomer(party))), adds);
    // The same object now describes c1: the phone number goes back to 7012 and the name is what
    // changes.
    party.customerName = u"Awa Diop"_s;
    party.phoneNumber = u"7012"_s;
    QCOMPARE(bool(finish(parties.updateCustomer(u"c1"_s, party))), keeps);
    const std::string name = keeps ? "Awa Diop" : "Awa";
    // Read as the owner and straight from the store, so the check rests on what was written and
    // not on what the repository reported.
    QCOMPARE(store.send(owner, "GET", "/" + owner.uid + "/Customers/c1/customerName.json").json(),
             Json(name));
    QCOMPARE(bool(finish(parties.deleteCustomer(u"c1"_s))), keeps);
    const Json stored = store.send(owner, "GET", "/" + owner.uid + "/Customers.json").json();
    // One party seeded, plus one if added, minus one if deleted. The parties permission gives 1 +
    // 1 - 1 = 1, the sale permission 1 + 1 - 0 = 2, the other two 1.
    QCOMPARE(stored.size(), std::size_t(1 + (adds ? 1 : 0) - (keeps ? 1 : 0)));
}

// Runs on a core application: the network needs an event loop, but nothing here needs a window.
QTEST_GUILESS_MAIN(CollectionRepoTest)
#include "collection_repo_test.moc"
