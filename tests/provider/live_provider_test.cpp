/*
 * Runs the providers of a till against a running store and checks what they show when records
 * change, whether through the till's own writes, another till's, or a direct write into the store.
 * A typical test seeds a store, signs a till in, builds a ProviderScope on the till's client and
 * state, and holds ProviderWatch objects so that the providers open their streams. Stream events
 * arrive through the event loop, so what depends on them is polled with the QTRY macros, while the
 * effect of the till's own write is compared with no wait as soon as its answer is in hand. The
 * request log, filled by the store, then tells how the data came: by a stream opening or by a
 * plain read.
 */
#include "provider/provider_scope.h"

#include "routine/due_collection.h"
#include "routine/routine_till.h"
#include "routine/sale_storing.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// The longest wait before a stream is opened again in tests that wait for it, for the
// program's four seconds.
constexpr int kShortRetry = 300;

// The store's request lines, written from its threads.
class RequestLog {
public:
    // Gives back the settings with a logger added, so a test can change other settings first and
    // pass them through here. The method can be const because the lines live behind the shared
    // pointer and not in this object.
    StoreSettings settings(StoreSettings settings = testSettings()) const
    {
        // The lambda takes its own reference to the state instead of `this`, so a store thread may
        // still log after the RequestLog is gone. Escaped spaces are undone so that tests can look
        // for "/Sales Transition.json" as the collection is named.
        settings.log = [state = m_state](const std::string& line) {
            std::lock_guard lock(state->mutex);
            state->lines.append(QString::fromStdString(line).replace(u"%20"_s, u" "_s));
        };
        return settings;
    }
    // Returns a copy made under the lock: callers walk and filter it while the store's threads go
    // on appending.
    QStringList lines() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->lines;
    }
    // The plain GETs of the whole collection `name` (by key and stream openings aside).
    int readsOf(const QString& name) const
    {
        int reads = 0;
        for (const QString& line : lines()) {
            const QString path = line.section(u' ', 1, 1);
            // The slash before the name and the ".json" after it make the name match a whole last
            // segment: a path ending in "/Products.json" counts, one ending in "/Products/p1.json"
            // does not.
            if (line.startsWith(u"GET "_s) && !line.contains(u"stream"_s) &&
                path.endsWith(u'/' + name + u".json"_s))
                ++reads;
        }
        return reads;
    }
    // Counts lines, not occurrences, and matches the text anywhere in the line with its case. It
    // keeps no starting point, so a test that wants the growth takes the count before and after.
    int linesWith(const QString& text) const { return int(lines().filter(text).size()); }

private:
    // Kept apart from RequestLog so that the logger can share its ownership. The mutex guards
    // `lines` on both sides, the store's appends and the test's reads.
    struct State {
        std::mutex mutex;
        QStringList lines;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The stock is a string here and in the model, which is why tests compare it with "3" and not with
// 3. The name doubles as the product code.
Json product(const std::string& name, const std::string& stock)
{
    return {{"productName", name},   {"productCategory", "Divers"}, {"productCode", name},
            {"productStock", stock}, {"productSalePrice", "150"},   {"productPurchasePrice", "100"},
            {"productPicture", ""}};
}

// `type` decides which provider shows the party: "Fournisseur" goes to the suppliers, while
// "Grossiste" and "Détaillant" go to the buyers. `due` is a string of whole units, such as "250".
Json party(const std::string& name, const std::string& type, const std::string& due)
{
    return {{"customerName", name}, {"phoneNumber", "7012"}, {"type", type},
            {"profilePicture", ""}, {"emailAddress", ""},    {"customerAddress", ""},
            {"due", due},           {"openingBalance", "0"}, {"remainedBalance", "0"}};
}

// Gives the keys in the provider's own order. A provider without data and an empty collection both
// give an empty list, so a test that must tell them apart also checks state() or uses countOf().
template <typename R> QStringList keysOf(const Provider<RecordList<R>>& provider)
{
    QStringList keys;
    if (const RecordList<R>* list = provider.data()) {
        for (const R& record : list->records)
            keys.append(record.storeKey);
    }
    return keys;
}

// The pointer leads into the list the provider holds at this moment. Use it at once and look the
// record up again after anything that runs the event loop, since a stream event may change the
// list. It is null when there is no data or no such key.
template <typename R> const R* recordOf(const Provider<RecordList<R>>& provider, const QString& key)
{
    if (const RecordList<R>* list = provider.data()) {
        for (const R& record : list->records) {
            if (record.storeKey == key)
                return &record;
        }
    }
    return nullptr;
}

// The stock of the product `key` as the provider shows it; "none" without it.
QString stockOf(const Provider<RecordList<ProductModel>>& provider, const QString& key)
{
    const ProductModel* product = recordOf(provider, key);
    return product ? product->productStock : u"none"_s;
}

// Gives -1 without data, so that a provider still loading cannot pass for one whose collection is
// empty, which gives 0.
template <typename R> qsizetype countOf(const Provider<RecordList<R>>& provider)
{
    return provider.data() ? provider.data()->records.size() : -1;
}

// What a screen of products and sales would show: each product's stock, each sale.
QStringList shown(const ProviderScope& scope)
{
    // Products come as "p1=4" and sales as "key#1", the products first, so a test can tell the
    // lines apart by place and by ending. A provider without data adds no line.
    QStringList lines;
    if (const RecordList<ProductModel>* products = scope.productProvider.data()) {
        for (const ProductModel& p : products->records)
            lines.append(p.storeKey + u'=' + p.productStock);
    }
    if (const RecordList<SaleTransactionModel>* sales = scope.transitionProvider.data()) {
        for (const SaleTransactionModel& s : sales->records)
            lines.append(s.storeKey + u'#' + s.invoiceNumber);
    }
    return lines;
}

// A sale of `quantity` of the product `key` (sold 150 each) to the customer `customerKey`, who
// pays `received`.
SaleStoring::Request saleOf(const QString& key, qint64 quantity, qint64 received,
                            const QString& customerKey)
{
    // The cart line carries a price of 150, a cost of 100 and a stock of 5 whatever the store
    // holds. Tests that seed no customer pass an empty customerKey.
    AddToCartModel line;
    line.product_id = key;
    line.product_name = u"Article "_s + key;
    line.sub_total = u"150"_s;
    line.quantity = quantity;
    line.stock = 5;
    line.productPurchasePrice = 100;
    line.storeKey = key;
    SaleStoring::Request r;
    r.sale.customerName = u"Awa"_s;
    r.sale.customerPhone = u"7012"_s;
    r.sale.customerType = u"Détaillant"_s;
    r.sale.invoiceNumber = u"1"_s;
    r.sale.purchaseDate = u"2026-12-15 10:00:00.000"_s;
    // The total follows from the quantity while the payment is free: two articles make 300, so 200
    // received leaves 100 due, and 300 received leaves nothing.
    r.sale.totalAmount = Money::fromWhole(150 * quantity);
    r.sale.productList = {line};
    r.customerKey = customerKey;
    r.received = Money::fromWhole(received);
    r.paymentType = u"Espèce (Cash)"_s;
    return r;
}

// Watches each provider, and tells whether each has its first data within 5 s.
[[nodiscard]] bool watchLoaded(std::vector<ProviderWatch>& watches,
                               std::initializer_list<ProviderBase*> providers)
{
    // The watches are all taken before the first wait, so the collections load side by side. They
    // go into the caller's vector because a provider is followed while its watch is held; the
    // vector has to last as long as the test needs the data.
    for (ProviderBase* provider : providers)
        watches.push_back(provider->watch());
    // The 5 s count for one provider at a time, from the moment the one before it was ready. The
    // first that fails ends the wait, and the watches already taken stay in the vector.
    for (ProviderBase* provider : providers) {
        if (!QTest::qWaitFor([provider] { return provider->state() == ProviderBase::State::Data; },
                             5000))
            return false;
    }
    return true;
}

// Waits until the store has logged every request answered so far.
void settleLog(const RequestLog& log)
{
    // Starting from -1 forces at least one pass. The loop ends once 100 ms have gone by without a
    // new line; qWait() runs the event loop meanwhile, so stream events on their way also get
    // their turn to reach the providers.
    qsizetype before = -1;
    while (before != log.lines().size()) {
        before = log.lines().size();
        QTest::qWait(100);
    }
}

// How many times the stream of the products, held by their provider, was opened.
int productOpenings(ProviderScope& scope)
{
    // The path has to be the one the provider uses, so that its own channel is found and not
    // another. The cast is unchecked: it relies on collection() handing out a LiveCollection of
    // products. The count includes the first opening, so 1 means that the stream was never opened
    // again.
    const auto source = scope.live.collection<ProductModel>(u"Products"_s, u"les produits"_s);
    return std::static_pointer_cast<LiveCollection<ProductModel>>(source)
        ->channel()
        .stream()
        .openings();
}

// The writes of ownWritesShowAtTheirAnswer().
enum Write { Patch, Post, Remove, Sale };

// What ownWritesShowAtTheirAnswer() writes; made outside the coroutine, as GCC 12 cannot
// build a string literal inside one.
const QString kStockPath = u"Products/p1/productStock"_s;
// Differs from the 5 in stock at the start and from the 4 that a sale leaves, so the view "p1=2"
// can come from the patch alone.
const QString kNewStock = u"2"_s;
const QString kProducts = u"Products"_s;
const QString kSold = u"p1"_s;
// Has only a name and a stock; shown() needs no more, and prints it as its key followed by "=9".
const QJsonObject kNewProduct{{u"productName"_s, u"Mil"_s}, {u"productStock"_s, u"9"_s}};

// What the providers showed the moment a write was acknowledged, before anything else could
// run, then after a reload.
struct Seen {
    // Set when the write was answered with status 200 or, for a sale, when store() gave a result
    // without error.
    bool ok = false;
    QStringList atAnswer;
    QStringList afterReload;
    // Compared with the count taken before the write: if they are equal, no re-opened stream
    // brought a whole value in between.
    int openingsAtAnswer = 0;
};

// Named tasks, never temporaries of a co_await, which GCC 12 can destroy twice.
QCoro::Task<Seen> writeAndLook(Till* till, ProviderScope* scope, int write, QString node)
{
    // The till and the scope come as pointers and must outlive the task, which the caller ensures
    // by blocking until it ends. `node` comes by value, so the coroutine keeps its own copy across
    // the awaits.
    Seen seen;
    const QString base = till->state.databaseBaseUrl();
    if (write == Patch) {
        // The patch goes to the shop's node and its key is itself a path,
        // "Products/p1/productStock". The provider thus has to apply a change that lies two levels
        // below its collection and leave the rest of p1 alone.
        QCoro::Task<Result<RestReply>> patching = till->clients.rest.patch(
            StoreAddress::of(base, {node}), QJsonObject{{kStockPath, kNewStock}});
        const Result<RestReply> reply = co_await patching;
        seen.ok = reply && reply.value().status == 200;
    } else if (write == Post) {
        // Posts to the collection and not to a key: the store picks the key, which is why the test
        // cannot list it in advance.
        QCoro::Task<Result<RestReply>> posting =
            till->clients.rest.post(StoreAddress::of(base, {node, kProducts}), kNewProduct);
        const Result<RestReply> reply = co_await posting;
        seen.ok = reply && reply.value().status == 200;
    } else if (write == Remove) {
        QCoro::Task<Result<RestReply>> removing =
            till->clients.rest.remove(StoreAddress::of(base, {node, kProducts, kSold}));
        const Result<RestReply> reply = co_await removing;
        seen.ok = reply && reply.value().status == 200;
    } else {
        // `storing` is a local of the coroutine and so lives in its frame until the sale is done.
        // One article at 150, paid in full and without a customer, takes the stock from 5 to 4.
        SaleStoring storing(till->clients.rest, till->state, till->routines);
        QCoro::Task<Result<SaleTransactionModel>> storingSale =
            storing.store(saleOf(kSold, 1, 150, {}));
        const Result<SaleTransactionModel> sale = co_await storingSale;
        seen.ok = sale.ok();
    }
    // No co_await may come between the answer and this line. As long as the coroutine does not
    // give way, the event loop cannot deliver a stream event, so what shows here comes from the
    // write itself.
    seen.atAnswer = shown(*scope);
    seen.openingsAtAnswer = productOpenings(*scope);
    // The reloads come after the first look and one after the other; `afterReload` is taken once
    // both are done, so it shows the two collections as reloaded.
    QCoro::Task<void> products = scope->productProvider.reload();
    co_await products;
    QCoro::Task<void> sales = scope->transitionProvider.reload();
    co_await sales;
    seen.afterReload = shown(*scope);
    co_return seen;
}

// Signs `as` in on `till` (the tokens only): the shop changes with commitSignIn().
void signInTokens(ShopTill& till, const Account& as)
{
    // QVERIFY returns from the function it stands in: a refused sign-in marks the test as failed
    // and leaves the session with its old tokens, but the calling test goes on.
    Result<AuthTokens> tokens = finish(till.clients.auth.signIn(
        QString::fromStdString(as.email), QString::fromStdString(as.password)));
    QVERIFY(tokens.ok());
    // From here until commitSignIn() the session holds the new account's tokens while the state
    // still names the old shop.
    till.clients.session.signedIn(tokens.value());
}

} // namespace

// QTest runs the private slots one by one; a slot ending in `_data` fills the rows for the slot of
// the same name without that ending. Tests bring their own store, accounts and till, so they do
// not depend on their order. What they share is the temporary folder, in which they use different
// file names; the rows of one test reuse the same name one after the other.
class LiveProviderTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aRecordWrittenElsewhereReachesAWatchedProvider_data();
    void aRecordWrittenElsewhereReachesAWatchedProvider();
    void aFirstValueIsToldOnce();
    void aSaleAndItsPaymentShowWithoutReadingTheCollections();
    void soldSerialNumbersLeaveTheProduct();
    void ownWritesShowAtTheirAnswer_data();
    void ownWritesShowAtTheirAnswer();
    void anotherTillsSaleShowsWithinASecond();
    void aRestartedStoreIsFollowedAgain();
    void anUnwatchedCollectionStaysFollowedAWhile();
    void aStreamDownPastItsLimitShowsTheErrorThenRecovers();
    void anExpiredTokenReopensTheStream();
    void accessRefusedThenGivenBackReopensTheStream();
    void aPermissionTakenAwayStaysRefused();
    void aRefusedFirstOpeningShowsTheErrorAtOnce();
    void theRolesFollowOnlyTheShopsOwn();
    void leavingTheShopClosesEveryStream_data();
    void leavingTheShopClosesEveryStream();

private:
    // Only builds a path in the temporary folder; nothing is created here. The folder goes away
    // with the test object.
    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

void LiveProviderTest::initTestCase()
{
    // Points Qt's standard locations to its test folders, so that nothing run here writes among
    // the user's own files. It has to come before the first till is made.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void LiveProviderTest::aRecordWrittenElsewhereReachesAWatchedProvider_data()
{
    // A row writes one record and lists what four providers must show after it, so it also checks
    // that the other three do not move. p1 and c1, seeded before the write, are in the products
    // and the buyers of every row.
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("products");
    QTest::addColumn<QStringList>("buyers");
    QTest::addColumn<QStringList>("suppliers");
    QTest::addColumn<QStringList>("units");

    // The record travels through the table as JSON text and is parsed again in the test, so the
    // table needs no column of the Json type.
    const QString rice = QString::fromStdString(product("Riz", "5").dump());
    QTest::newRow("a product") << u"Products"_s << u"p2"_s << rice << QStringList{u"p1"_s, u"p2"_s}
                               << QStringList{u"c1"_s} << QStringList() << QStringList();
    QTest::newRow("a unit") << u"Units"_s << u"u1"_s << u"{\"unitName\":\"kg\"}"_s
                            << QStringList{u"p1"_s} << QStringList{u"c1"_s} << QStringList()
                            << QStringList{u"u1"_s};
    // The key c0 sorts before the c1 already there, so this row fails if a new record is simply
    // put at the end.
    QTest::newRow("a buyer") << u"Customers"_s << u"c0"_s
                             << QString::fromStdString(party("Binta", "Grossiste", "0").dump())
                             << QStringList{u"p1"_s} << QStringList{u"c0"_s, u"c1"_s}
                             << QStringList() << QStringList();
    QTest::newRow("a supplier, left out of the buyers")
        << u"Customers"_s << u"s1"_s
        << QString::fromStdString(party("Moussa", "Fournisseur", "0").dump())
        << QStringList{u"p1"_s} << QStringList{u"c1"_s} << QStringList{u"s1"_s} << QStringList();
}

void LiveProviderTest::aRecordWrittenElsewhereReachesAWatchedProvider()
{
    QFETCH(QString, collection);
    QFETCH(QString, key);
    QFETCH(QString, record);
    QFETCH(QStringList, products);
    QFETCH(QStringList, buyers);
    QFETCH(QStringList, suppliers);
    QFETCH(QStringList, units);

    RequestLog log;
    RunningStore store(log.settings());
    const Account owner = store.signUpOwner("owner@example.com");
    store.seed({owner.uid, "Products", "p1"}, product("Mil", "3"));
    store.seed({owner.uid, "Customers", "c1"}, party("Awa", "Détaillant", "0"));
    ShopTill till(store, file("seen.ini"), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    std::vector<ProviderWatch> watches;
    QVERIFY(watchLoaded(watches, {&scope.productProvider, &scope.buyerCustomerProvider,
                                  &scope.supplierProvider, &scope.unitProvider}));
    // Buyers and suppliers follow one stream of the parties.
    QCOMPARE(scope.live.openStreams(), 3);

    // Goes straight into the store and not through the till's client, so the till can learn of it
    // from its streams alone.
    store.seed({owner.uid, collection.toStdString(), key.toStdString()},
               Json::parse(record.toStdString()));
    QTRY_COMPARE(keysOf(scope.productProvider), products);
    QTRY_COMPARE(keysOf(scope.buyerCustomerProvider), buyers);
    QTRY_COMPARE(keysOf(scope.supplierProvider), suppliers);
    QTRY_COMPARE(keysOf(scope.unitProvider), units);
    // Whatever the other providers show, they show it a little longer to be sure.
    QTest::qWait(100);
    QCOMPARE(keysOf(scope.buyerCustomerProvider), buyers);
    QCOMPARE(keysOf(scope.supplierProvider), suppliers);
    settleLog(log);
    for (const QString& name : {u"Products"_s, u"Customers"_s, u"Units"_s})
        QCOMPARE(log.readsOf(name), 0);
    // Still three openings after the write: the record came as an event on a stream already open,
    // not with the whole value that a new opening brings.
    QCOMPARE(log.linesWith(u"stream opened"_s), 3);
}

void LiveProviderTest::aFirstValueIsToldOnce()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    store.seed({owner.uid, "Products", "p1"}, product("Mil", "3"));
    ShopTill till(store, file("once.ini"), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    int toldWithData = 0; // every reader builds again at each of these
    // Connected before the watch is taken, so that a value told right away would be counted too.
    // Changes told in another state, such as while loading, are left out of the count.
    connect(&scope.productProvider, &ProviderBase::changed, this, [&] {
        if (scope.productProvider.state() == ProviderBase::State::Data)
            ++toldWithData;
    });
    const ProviderWatch watch = scope.productProvider.watch();
    QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Data);
    // The wait above ends at the first value; these 200 ms leave room for a second telling of the
    // same value to be caught.
    QTest::qWait(200);
    QCOMPARE(toldWithData, 1);
    QCOMPARE(keysOf(scope.productProvider), QStringList{u"p1"_s});
}

void LiveProviderTest::aSaleAndItsPaymentShowWithoutReadingTheCollections()
{
    RequestLog log;
    RunningStore store(log.settings());
    const Account owner = store.signUpOwner("owner@example.com");
    store.seed({owner.uid, "Products", "p1"}, product("Riz", "5"));
    store.seed({owner.uid, "Customers", "c1"}, party("Awa", "Détaillant", "250"));
    // Tests that store a sale take a Till, whose routines SaleStoring asks for.
    Till till(store, file("sale.ini"), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    std::vector<ProviderWatch> watches;
    // The four have to hold their data before the sale, since the checks after it do not wait.
    QVERIFY(watchLoaded(watches, {&scope.transitionProvider, &scope.productProvider,
                                  &scope.allCustomerProvider, &scope.dailyTransactionProvider}));

    // 300 for two, 200 paid: 100 more owed.
    SaleStoring storing(till.clients.rest, till.state, till.routines);
    const Result<SaleTransactionModel> sale =
        finish(storing.store(saleOf(u"p1"_s, 2, 200, u"c1"_s)));
    QVERIFY2(sale.ok(), qPrintable(sale ? QString() : sale.error().message));
    const QString saleKey = sale.value().storeKey;
    // Compared without QTRY: when store() gives its result, the till's own providers must already
    // show the sale. The lookup on the next line is not checked for null because this comparison
    // returns from the test if the key is missing.
    QCOMPARE(keysOf(scope.transitionProvider), QStringList{saleKey});
    QCOMPARE(recordOf(scope.transitionProvider, saleKey)->dueAmount, Money::fromWhole(100));
    // Two of five sold leave 3, and the 100 unpaid raise the customer's 250 to 350.
    QCOMPARE(stockOf(scope.productProvider, u"p1"_s), u"3"_s);
    QCOMPARE(recordOf(scope.allCustomerProvider, u"c1"_s)->dueAmount, u"350"_s);
    QCOMPARE(countOf(scope.dailyTransactionProvider), 1);
    // Taken by reference from the provider's list, so it is used up before settleLog() runs the
    // event loop. first() needs the count checked just above.
    const DailyTransactionModel& entry = scope.dailyTransactionProvider.data()->records.first();
    QVERIFY(entry.saleTransactionModel.has_value());
    QCOMPARE(entry.saleTransactionModel->invoiceNumber, sale.value().invoiceNumber);

    // The stream's events that follow change nothing, and nothing was read whole.
    settleLog(log);
    // The store echoes the till's own writes. Were an echo counted on top of what already shows,
    // the stock would fall to 1 and the customer's due rise to 450.
    QCOMPARE(keysOf(scope.transitionProvider), QStringList{saleKey});
    QCOMPARE(stockOf(scope.productProvider, u"p1"_s), u"3"_s);
    QCOMPARE(recordOf(scope.allCustomerProvider, u"c1"_s)->dueAmount, u"350"_s);
    QCOMPARE(countOf(scope.dailyTransactionProvider), 1);

    // The customer pays the 100 off: the sale, the customer, the dues and the journal follow.
    ProviderWatch dues = scope.dueTransactionProvider.watch();
    // The payment below is checked with no wait, so the dues must have their data before it is
    // made.
    QTRY_COMPARE(scope.dueTransactionProvider.state(), ProviderBase::State::Data);
    DueCollection collection(till.clients.rest, till.state, till.routines);
    DueCollection::Request paying;
    paying.partyKey = u"c1"_s;
    paying.target = DueCollection::Target::Sale;
    // The sale is named by its store key, not by the invoice number it carries.
    paying.invoiceKey = saleKey;
    paying.received = Money::fromWhole(100);
    paying.paymentType = u"Espèce (Cash)"_s;
    const Result<DueTransactionModel> due = finish(collection.collect(paying));
    QVERIFY2(due.ok(), qPrintable(due ? QString() : due.error().message));
    // Looked up again after the payment and used before the next settleLog(): the pointer from
    // before the payment may no longer lead to the record shown.
    const SaleTransactionModel* paid = recordOf(scope.transitionProvider, saleKey);
    QVERIFY(paid);
    QCOMPARE(paid->dueAmount, Money());
    QCOMPARE(paid->isPaid, std::optional<bool>(true));
    // The payment changes only part of the sale. The product list, still there with its one line,
    // shows that the change was merged into the record and did not take its place.
    QVERIFY(paid->productList.has_value());
    QCOMPARE(paid->productList->size(), 1);
    // 350 less the 100 paid brings the customer back to the 250 owed before the sale.
    QCOMPARE(recordOf(scope.allCustomerProvider, u"c1"_s)->dueAmount, u"250"_s);
    QCOMPARE(keysOf(scope.dueTransactionProvider), QStringList{due.value().storeKey});
    // One entry for the sale and one for the payment.
    QCOMPARE(countOf(scope.dailyTransactionProvider), 2);
    settleLog(log);
    QCOMPARE(recordOf(scope.transitionProvider, saleKey)->isPaid, std::optional<bool>(true));
    QCOMPARE(countOf(scope.dailyTransactionProvider), 2);
    for (const QString& name : {u"Sales Transition"_s, u"Products"_s, u"Customers"_s,
                                u"Daily Transaction"_s, u"Due Transaction"_s})
        QCOMPARE(log.readsOf(name), 0);
}

void LiveProviderTest::soldSerialNumbersLeaveTheProduct()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    Json serials = product("Téléphone", "3");
    // Three serial numbers for a stock of three, so that a sale has to bring both down together.
    serials["serialNumber"] = Json::array({"S1", "S2", "S3"});
    store.seed({owner.uid, "Products", "p2"}, serials);
    Till till(store, file("serials.ini"), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    ProviderWatch watch = scope.productProvider.watch();
    QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Data);
    // The extra parentheses keep the commas inside the braces from being read as separate
    // arguments of the macro.
    QCOMPARE(recordOf(scope.productProvider, u"p2"_s)->serialNumber,
             (QStringList{u"S1"_s, u"S2"_s, u"S3"_s}));

    // Sells two for 300, paid in full. The serial numbers given next are S3 then S1, out of order
    // and not neighbours, so the S2 left over shows that they are matched by value and not by
    // position.
    SaleStoring::Request sale = saleOf(u"p2"_s, 2, 300, {});
    (*sale.sale.productList)[0].serialNumber = QJsonArray{u"S3"_s, u"S1"_s};
    SaleStoring storing(till.clients.rest, till.state, till.routines);
    QVERIFY(finish(storing.store(sale)).ok());
    QCOMPARE(recordOf(scope.productProvider, u"p2"_s)->serialNumber, QStringList{u"S2"_s});
    QCOMPARE(stockOf(scope.productProvider, u"p2"_s), u"1"_s);
    // As the stream tells it after: the list stays a list.
    QTest::qWait(300);
    // The values already hold before the echo arrives, so there is no condition to poll for; the
    // fixed pause above gives the events time to come before the same values are checked again.
    QCOMPARE(scope.productProvider.skippedRecords(), 0);
    QVERIFY(recordOf(scope.productProvider, u"p2"_s));
    QCOMPARE(recordOf(scope.productProvider, u"p2"_s)->serialNumber, QStringList{u"S2"_s});

    // Another till's sale of the last one, seen through the stream alone.
    store.seed({owner.uid, "Products", "p2", "serialNumber"}, Json::array());
    store.seed({owner.uid, "Products", "p2", "productStock"}, "0");
    // The stock was written after the serial numbers, so waiting for it is enough for both: the
    // next line compares the serial numbers at once and relies on the stream telling the writes in
    // order.
    QTRY_COMPARE(stockOf(scope.productProvider, u"p2"_s), u"0"_s);
    QCOMPARE(recordOf(scope.productProvider, u"p2"_s)->serialNumber, QStringList());
    // Brings a list back after it was emptied, with two new values, to check that it is still read
    // as a list.
    store.seed({owner.uid, "Products", "p2", "serialNumber"}, Json::array({"S4", "S5"}));
    QTRY_COMPARE(recordOf(scope.productProvider, u"p2"_s)->serialNumber,
                 (QStringList{u"S4"_s, u"S5"_s}));
}

void LiveProviderTest::ownWritesShowAtTheirAnswer_data()
{
    // The column is a plain int, filled with int(Patch) and the like, so the enum needs no
    // registration with Qt's meta types.
    QTest::addColumn<int>("write");
    QTest::addColumn<bool>("eventsDropped");
    QTest::addColumn<QStringList>("expected");

    // The store drops a stream whose events wait unsent beyond its bound: with a bound of one
    // byte, no event ever comes, only a whole value again once the stream is re-opened.
    const QStringList patched = {u"p1=2"_s};
    QTest::newRow("a patch, events dropped") << int(Patch) << true << patched;
    QTest::newRow("a patch, its event following") << int(Patch) << false << patched;
    // The empty list stands for two things here. For the post it is a placeholder, as the new key
    // is not known and the test checks its lines apart; for the removal on the next row it is the
    // real result, nothing left to show.
    QTest::newRow("a post, events dropped") << int(Post) << true << QStringList();
    QTest::newRow("a removal, events dropped") << int(Remove) << true << QStringList();
    // Lists the product's line alone, 5 less 1. The sale's own line begins with a key made during
    // the test, so only its ending is checked there.
    QTest::newRow("a sale, events dropped") << int(Sale) << true << QStringList{u"p1=4"_s};
    QTest::newRow("a sale, its events following") << int(Sale) << false << QStringList{u"p1=4"_s};
}

void LiveProviderTest::ownWritesShowAtTheirAnswer()
{
    QFETCH(int, write);
    QFETCH(bool, eventsDropped);
    QFETCH(QStringList, expected);

    RequestLog log;
    StoreSettings settings = testSettings();
    if (eventsDropped)
        settings.streams.maxUnsentBytes = 1;
    RunningStore store(log.settings(settings));
    const Account owner = store.signUpOwner("owner@example.com");
    const QString node = QString::fromStdString(owner.uid);
    store.seed({owner.uid, "Products", "p1"}, product("Riz", "5"));
    Till till(store, file("own.ini"), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    ProviderWatch products = scope.productProvider.watch();
    ProviderWatch sales = scope.transitionProvider.watch();
    QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Data);
    QTRY_COMPARE(scope.transitionProvider.state(), ProviderBase::State::Data);
    // The count to compare with, taken once both providers have their data. It must be 1, or a
    // re-opening before the write could blur what follows.
    const int openings = productOpenings(scope);
    QCOMPARE(openings, 1);

    // Runs the event loop until the coroutine has ended, which is what keeps the pointers to these
    // locals valid for its whole life.
    const Seen seen = QCoro::waitFor(writeAndLook(&till, &scope, write, node));
    QVERIFY(seen.ok);
    // Nothing came from the stream before the answer was in hand.
    QCOMPARE(seen.openingsAtAnswer, openings);
    QStringList atAnswer = seen.atAnswer;
    if (write == Post) {
        // A push id comes before "p1".
        QCOMPARE(atAnswer.size(), 2);
        // The key is checked by its first character and the stock by the ending; p1 must still
        // stand beside it with its 5 untouched.
        QVERIFY(atAnswer.first().startsWith(u'-') && atAnswer.first().endsWith(u"=9"_s));
        QCOMPARE(atAnswer.at(1), u"p1=5"_s);
    } else if (write == Sale) {
        QCOMPARE(atAnswer.size(), 2);
        QCOMPARE(atAnswer.first(), expected.first());
        // The 1 is the invoice number that saleOf() puts in the request.
        QVERIFY(atAnswer.at(1).endsWith(u"#1"_s));
    } else {
        QCOMPARE(atAnswer, expected);
    }
    // Reloading found them already there.
    QCOMPARE(seen.afterReload, seen.atAnswer);

    // What the stream brings after (the echo, or the whole value of a re-opened stream)
    // changes nothing that shows.
    QStringList changes;
    QObject context; // goes first: no change is told once `changes` is gone
    // Both connections record the whole view at each change. A view that fell back to "p1=5" and
    // was then corrected would pass the final comparison but is caught in this list.
    connect(&scope.productProvider, &ProviderBase::changed, &context,
            [&] { changes.append(shown(scope).join(u' ')); });
    connect(&scope.transitionProvider, &ProviderBase::changed, &context,
            [&] { changes.append(shown(scope).join(u' ')); });
    // With the events dropped, the next thing the stream can bring is a whole value after it is
    // opened again. Without this wait the checks below could run before that value had a chance to
    // disturb the view.
    if (eventsDropped)
        QTRY_VERIFY(productOpenings(scope) > openings);
    settleLog(log);
    QCOMPARE(shown(scope), seen.atAnswer);
    // The list may well be empty: not telling a change is fine, while a change told must show the
    // same lines as at the answer.
    for (const QString& change : std::as_const(changes))
        QCOMPARE(change, seen.atAnswer.join(u' '));
    QCOMPARE(scope.productProvider.state(), ProviderBase::State::Data);
}

void LiveProviderTest::anotherTillsSaleShowsWithinASecond()
{
    RequestLog log;
    RunningStore store(log.settings());
    const Account owner = store.signUpOwner("owner@example.com");
    const Account cashier = store.signUpSubUser(owner, "caisse@example.com");
    store.seed({owner.uid, "Products", "p1"}, product("Riz", "5"));
    Till first(store, file("first.ini"), owner);
    // The cashier signs in with an account of their own but works in the owner's shop, so the shop
    // is named by the owner's uid.
    Till second(store, file("second.ini"), cashier, QString::fromStdString(owner.uid));
    ProviderScope firstScope(first.clients.rest, first.state, u"qrc:/shop.png"_s);
    ProviderScope secondScope(second.clients.rest, second.state, u"qrc:/shop.png"_s);
    std::vector<ProviderWatch> watches;
    // Both tills are loaded before the sale, so the limits below time the arrival of the sale and
    // not a first opening.
    for (ProviderScope* scope : {&firstScope, &secondScope})
        QVERIFY(watchLoaded(watches, {&scope->transitionProvider, &scope->productProvider,
                                      &scope->dailyTransactionProvider}));

    SaleStoring storing(first.clients.rest, first.state, first.routines);
    const Result<SaleTransactionModel> sale = finish(storing.store(saleOf(u"p1"_s, 1, 150, {})));
    QVERIFY(sale.ok());
    // Each of the three waits has its own second, counted from when it starts; the first starts
    // right after the sale is stored.
    QTRY_COMPARE_WITH_TIMEOUT(keysOf(secondScope.transitionProvider),
                              QStringList{sale.value().storeKey}, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(stockOf(secondScope.productProvider, u"p1"_s), u"4"_s, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(countOf(secondScope.dailyTransactionProvider), 1, 1000);
    // The first till shows its own write and the second what the stream told it. The two views
    // have to agree down to the sale's key and the order of the lines.
    QCOMPARE(shown(secondScope), shown(firstScope));
    settleLog(log);
    for (const QString& name : {u"Sales Transition"_s, u"Products"_s, u"Daily Transaction"_s})
        QCOMPARE(log.readsOf(name), 0);
}

// Leaving a screen and coming back soon reads nothing again; later, the collection is read
// anew.
void LiveProviderTest::anUnwatchedCollectionStaysFollowedAWhile()
{
    RequestLog log;
    RunningStore store(log.settings());
    const Account owner = store.signUpOwner("owner@example.com");
    store.seed({owner.uid, "Sales Transition", "s1"}, {{"invoiceNumber", "1"}});
    ShopTill till(store, file("linger.ini"), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    QCOMPARE(ProviderScope::kShownLinger, std::chrono::seconds(60));
    // Must stay well above the time readings() takes, which is 100 ms or more, as the checks in
    // between count on the collection still being followed.
    scope.setUnwatchedLinger(std::chrono::milliseconds(400));
    // Counts the requests for the collection of either kind, plain read or stream opening, unlike
    // readsOf(): here an opening is a reading too, since it brings the whole value.
    const auto readings = [&log] {
        settleLog(log);
        return log.linesWith(u"/Sales Transition.json"_s);
    };
    // The watch ends with the lambda's closing brace, and from there the provider is unwatched.
    // The wait before it makes sure that the data had come.
    const auto watchAndUnwatch = [&scope] {
        ProviderWatch watch = scope.transitionProvider.watch();
        QTRY_COMPARE(scope.transitionProvider.state(), ProviderBase::State::Data);
    };
    watchAndUnwatch();
    const int first = readings();
    QVERIFY(first > 0);
    QCOMPARE(scope.transitionProvider.state(), ProviderBase::State::Data);

    watchAndUnwatch(); // within the time: nothing read
    QCOMPARE(readings(), first);
    QCOMPARE(scope.live.openStreams(), 1);

    // Past the 400 ms both sides must let go: the provider returns to Idle and the stream is
    // closed.
    QTRY_COMPARE(scope.transitionProvider.state(), ProviderBase::State::Idle);
    QTRY_COMPARE(scope.live.openStreams(), 0);
    watchAndUnwatch(); // after it: read again
    QVERIFY(readings() > first);
}

void LiveProviderTest::aRestartedStoreIsFollowedAgain()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    store.seed({owner.uid, "Products", "p1"}, product("Riz", "5"));
    ShopTill till(store, file("restart.ini"), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    // The backoff stops growing sooner than the program's: only the waits are shorter.
    scope.live.setRetryLimit(kShortRetry);
    ProviderWatch watch = scope.productProvider.watch();
    QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Data);
    QStringList states;
    QObject context; // goes first: no change is told once `states` is gone
    // Notes the view at each change, or "not data" if the provider had left Data, so a short
    // passage through loading or an error is caught even when the last state is right.
    connect(&scope.productProvider, &ProviderBase::changed, &context, [&] {
        states.append(scope.productProvider.state() == ProviderBase::State::Data
                          ? keysOf(scope.productProvider).join(u',')
                          : u"not data"_s);
    });

    store.stop();
    // Waits until the till itself has noticed the loss, so that what follows is surely checked
    // without a stream.
    QTRY_COMPARE(scope.live.openStreams(), 0);
    // Written meanwhile into the data folder, and the stock of the other changed.
    store.seed({owner.uid, "Products", "p2"}, product("Mil", "7"));
    store.seed({owner.uid, "Products", "p1", "productStock"}, "4");
    // Longer than the 300 ms retry limit, so openings are tried and fail meanwhile, yet far below
    // the ten seconds after which the error would show. The old records must stay in view, p1
    // still with its 5.
    QTest::qWait(1000);
    QCOMPARE(scope.productProvider.state(), ProviderBase::State::Data);
    QCOMPARE(keysOf(scope.productProvider), QStringList{u"p1"_s});
    QCOMPARE(stockOf(scope.productProvider, u"p1"_s), u"5"_s);

    store.start();
    // Neither write could come as an event, as both were made while the store was stopped. The
    // whole value of the new opening brings them together, so the stock is compared next without a
    // wait.
    QTRY_COMPARE_WITH_TIMEOUT(keysOf(scope.productProvider), (QStringList{u"p1"_s, u"p2"_s}), 6000);
    QCOMPARE(stockOf(scope.productProvider, u"p1"_s), u"4"_s);
    QCOMPARE(scope.live.openStreams(), 1);
    QVERIFY(!states.contains(u"not data"_s));
}

void LiveProviderTest::aStreamDownPastItsLimitShowsTheErrorThenRecovers()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    store.seed({owner.uid, "Products", "p1"}, product("Riz", "5"));
    ShopTill till(store, file("down.ini"), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    QCOMPARE(scope.live.downLimit(), 10000);
    // A second down stands for the program's ten: only the wait is shorter.
    const int limit = 1000;
    // Both limits are set before the watch opens the stream, so they hold from the first loss.
    scope.live.setDownLimit(limit);
    scope.live.setRetryLimit(kShortRetry);
    ProviderWatch watch = scope.productProvider.watch();
    QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Data);

    QElapsedTimer down;
    store.stop();
    down.start();
    QTRY_COMPARE_WITH_TIMEOUT(scope.productProvider.state(), ProviderBase::State::Error,
                              limit + 4000);
    // stop() may cut the stream a little before the timer starts, so the error may come slightly
    // early by this clock: 950 ms are enough for a limit of 1000.
    QVERIFY2(down.elapsed() >= limit * 95 / 100, qPrintable(QString::number(down.elapsed())));
    // The old records go away with the error, where a shorter loss leaves them in view.
    QVERIFY(scope.productProvider.data() == nullptr);
    QVERIFY(isClean(scope.productProvider.error(), {}));

    store.seed({owner.uid, "Products", "p2"}, product("Mil", "7"));
    store.start();
    QTRY_COMPARE_WITH_TIMEOUT(scope.productProvider.state(), ProviderBase::State::Data, 6000);
    QCOMPARE(keysOf(scope.productProvider), (QStringList{u"p1"_s, u"p2"_s}));
}

void LiveProviderTest::anExpiredTokenReopensTheStream()
{
    RequestLog log;
    StoreSettings settings = testSettings();
    settings.auth.tokenLifetimeSeconds = 2;
    // The settings are copied into the store, but the clock is shared, so the test can move the
    // store's time afterwards. Three seconds forward pass the lifetime of two without waiting for
    // them.
    settings.auth.clock = std::make_shared<StoreClock>();
    // The token is checked again at each keep-alive.
    settings.streams.keepAlive = std::chrono::milliseconds(200);
    RunningStore store(log.settings(settings));
    const Account owner = store.signUpOwner("owner@example.com");
    store.seed({owner.uid, "Products", "p1"}, product("Riz", "5"));
    ShopTill till(store, file("token.ini"), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    ProviderWatch watch = scope.productProvider.watch();
    QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Data);
    QCOMPARE(productOpenings(scope), 1);
    // Once set it stays set, so a provider that lost its data for a moment and got it back is
    // still caught at the end.
    bool lost = false;
    QObject context; // goes first: no change is told once `lost` is gone
    connect(&scope.productProvider, &ProviderBase::changed, &context,
            [&] { lost = lost || scope.productProvider.state() != ProviderBase::State::Data; });
    // Tokens may have been renewed before this point, so only the growth from here on counts.
    const int renewals = log.linesWith(u"/v1/token 200"_s);

    // The store revokes the stream once its token expires; it is opened again with a new one.
    settings.auth.clock->advance(std::chrono::seconds(3));
    // At least two and not exactly two, as a further opening would be no failure.
    QTRY_VERIFY_WITH_TIMEOUT(productOpenings(scope) >= 2, 6000);
    QVERIFY(log.linesWith(u"/v1/token 200"_s) > renewals);
    // An opened stream could still be a silent one; a record written now shows that events come
    // through it.
    store.seed({owner.uid, "Products", "p2"}, product("Mil", "7"));
    QTRY_COMPARE(keysOf(scope.productProvider), (QStringList{u"p1"_s, u"p2"_s}));
    QVERIFY(!lost);
}

void LiveProviderTest::accessRefusedThenGivenBackReopensTheStream()
{
    StoreSettings settings = testSettings();
    // Access is checked again at each keep-alive.
    settings.streams.keepAlive = std::chrono::milliseconds(200);
    RunningStore store(settings);
    const Account owner = store.signUpOwner("owner@example.com");
    const Account cashier = store.signUpSubUser(owner, "caisse@example.com");
    store.seed({owner.uid, "Products", "p1"}, product("Riz", "5"));
    ShopTill till(store, file("cancel.ini"), cashier, QString::fromStdString(owner.uid));
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    QCOMPARE(scope.live.retryLimit(), 4000);
    // A second stands for the program's four: only the wait is shorter.
    const int limit = 1000;
    // Set before the watch, and long enough to tell a wait from an immediate retry in the measure
    // at the end.
    scope.live.setRetryLimit(limit);
    ProviderWatch watch = scope.productProvider.watch();
    QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Data);

    // The owner takes the cashier's role away: the store cancels the stream, and the records
    // give way to the refusal.
    const std::string role = "/Admin%20Panel/User%20Role/" + cashier.uid + ".json";
    QElapsedTimer cancelled; // the cancel comes after the removal
    cancelled.start();
    // send() takes the path as it goes in the request, with its spaces escaped, while seed() takes
    // the names one by one.
    QCOMPARE(store.send(owner, "DELETE", role).status, 200);
    QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Error);
    QCOMPARE(scope.productProvider.error().message, u"Accès non autorisé!"_s);
    QVERIFY(scope.productProvider.data() == nullptr);
    QTRY_COMPARE(scope.live.openStreams(), 0);
    // Written while the till is refused, so p2 can show only after a new opening succeeds.
    store.seed({owner.uid, "Products", "p2"}, product("Mil", "7"));
    QCOMPARE(store.send(owner, "PUT", role, roleRecord(cashier.email, owner.uid).dump()).status,
             200);
    // Tried again once the retry limit is over, not at once, and followed from there.
    QTRY_COMPARE_WITH_TIMEOUT(keysOf(scope.productProvider), (QStringList{u"p1"_s, u"p2"_s}), 8000);
    // Counted from before the removal, so the measure takes in the time until the cancel as well;
    // the 5 percent off allow for the timers' grain.
    QVERIFY2(cancelled.elapsed() >= limit * 95 / 100,
             qPrintable(QString::number(cancelled.elapsed())));
    QCOMPARE(scope.live.openStreams(), 1);
    QCOMPARE(scope.productProvider.state(), ProviderBase::State::Data);
}

// A permission taken out of a role that stays: the records of the collection it opened give way
// to the refusal.
void LiveProviderTest::aPermissionTakenAwayStaysRefused()
{
    StoreSettings settings = testSettings();
    // Set short so that the store looks at the clerk's rights again soon after the change, well
    // within the wait for the error.
    settings.streams.keepAlive = std::chrono::milliseconds(200);
    RunningStore store(settings);
    const Account owner = store.signUpOwner("owner@example.com");
    // The clerk's role is made with this single permission, the one under which the expenses can
    // be read.
    const Account clerk = store.signUpSubUser(owner, "compta@example.com",
                                              std::vector<std::string>{"addExpensePermission"});
    store.seed({owner.uid, "Expense", "x1"}, {{"expenseDate", "2026-12-01"},
                                              {"category", "Loyer"},
                                              {"amount", "300"},
                                              {"expanseFor", "Awa"},
                                              {"paymentType", "Espèce (Cash)"},
                                              {"referenceNo", ""},
                                              {"note", ""},
                                              {"account", ""}});
    ShopTill till(store, file("taken.ini"), clerk, QString::fromStdString(owner.uid));
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    ProviderWatch watch = scope.expenseProvider.watch();
    QTRY_COMPARE(scope.expenseProvider.state(), ProviderBase::State::Data);

    // The owner keeps the role and takes the expense permission out of it.
    const std::string flag =
        "/Admin%20Panel/User%20Role/" + clerk.uid + "/addExpensePermission.json";
    // Writes false into one field of the role, where the cashier's test deletes the whole record:
    // the account still belongs to the shop but may no longer read this collection.
    QCOMPARE(store.send(owner, "PUT", flag, "false").status, 200);
    QTRY_COMPARE(scope.expenseProvider.state(), ProviderBase::State::Error);
    QCOMPARE(scope.expenseProvider.error().message, u"Accès non autorisé!"_s);
    QVERIFY(scope.expenseProvider.data() == nullptr);
}

void LiveProviderTest::aRefusedFirstOpeningShowsTheErrorAtOnce()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    // Has an account but no role in the owner's shop, so the very first opening is refused and
    // there are no earlier records to keep in view.
    const Account stranger = store.signUp("inconnu@example.com");
    store.seed({owner.uid, "Products", "p1"}, product("Riz", "5"));
    ShopTill till(store, file("refused.ini"), stranger, QString::fromStdString(owner.uid));
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    scope.live.setRetryLimit(kShortRetry);
    ProviderWatch watch = scope.productProvider.watch();
    // Two seconds are well under the ten that a lost stream is given, so this passes only if a
    // refusal is shown without waiting for that limit.
    QTRY_COMPARE_WITH_TIMEOUT(scope.productProvider.state(), ProviderBase::State::Error, 2000);
    QVERIFY(scope.productProvider.data() == nullptr);
    QVERIFY(isClean(scope.productProvider.error(), {QString::fromStdString(stranger.idToken)}));
    // This message names the collection, unlike the one checked after a stream is cancelled, which
    // is the same for products and expenses.
    QVERIFY2(scope.productProvider.error().message.contains(u"produits"_s),
             qPrintable(scope.productProvider.error().message));

    // Given a role, it follows the shop by itself.
    QCOMPARE(store
                 .send(owner, "PUT", "/Admin%20Panel/User%20Role/" + stranger.uid + ".json",
                       roleRecord(stranger.email, owner.uid).dump())
                 .status,
             200);
    // Nothing in the test asks again: the watch is still held, and the retries alone must find the
    // new role.
    QTRY_COMPARE_WITH_TIMEOUT(keysOf(scope.productProvider), QStringList{u"p1"_s}, 7000);
    QCOMPARE(scope.productProvider.state(), ProviderBase::State::Data);
}

void LiveProviderTest::theRolesFollowOnlyTheShopsOwn()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account other = store.signUpOwner("other@example.com");
    const Account first = store.signUpSubUser(owner, "caisse1@example.com");
    ShopTill till(store, file("roles.ini"), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    ProviderWatch watch = scope.userRoleProvider.watch();
    const auto roles = [&scope] {
        QStringList emails;
        if (const RecordList<UserRoleModel>* list = scope.userRoleProvider.data()) {
            for (const UserRoleModel& role : list->records)
                emails.append(role.email + u'@' + role.roleKey.value_or(QString()));
        }
        return emails;
    };
    const QString firstRole = u"caisse1@example.com@"_s + QString::fromStdString(first.uid);
    QTRY_COMPARE(roles(), QStringList{firstRole});

    // Another shop's cashier never shows; this shop's new one does, and a removed one goes.
    const Account elsewhere = store.signUpSubUser(other, "ailleurs@example.com");
    const Account second = store.signUpSubUser(owner, "caisse2@example.com");
    const QString secondRole = u"caisse2@example.com@"_s + QString::fromStdString(second.uid);
    // The wait ends as soon as two roles show, whichever they are. If the other shop's cashier
    // were let in, the size could be right with the wrong role in it, which is why the next line
    // looks for the second one by name.
    QTRY_COMPARE(roles().size(), 2);
    QVERIFY(roles().contains(secondRole));
    QCOMPARE(
        store.send(owner, "DELETE", "/Admin%20Panel/User%20Role/" + first.uid + ".json").status,
        200);
    QTRY_COMPARE(roles(), QStringList{secondRole});
    QCOMPARE(
        store.send(other, "DELETE", "/Admin%20Panel/User%20Role/" + elsewhere.uid + ".json").status,
        200);
    // Nothing should change here, so there is no condition to poll for; the pause gives the
    // removal in the other shop time to have an effect if it had one.
    QTest::qWait(200);
    QCOMPARE(roles(), QStringList{secondRole});
}

void LiveProviderTest::leavingTheShopClosesEveryStream_data()
{
    QTest::addColumn<bool>("anotherShop");
    QTest::newRow("sign-out") << false;
    QTest::newRow("another shop") << true;
}

void LiveProviderTest::leavingTheShopClosesEveryStream()
{
    QFETCH(bool, anotherShop);

    RequestLog log;
    RunningStore store(log.settings());
    const Account first = store.signUpOwner("first@example.com");
    const Account second = store.signUpOwner("second@example.com");
    // The keys tell the shops apart: the first shop's begin with f or c, the second's with s. The
    // loop over `seen` near the end rests on this, so a new record has to keep to it.
    store.seed({first.uid, "Products", "f1"}, product("Riz", "5"));
    store.seed({first.uid, "Customers", "c1"}, party("Awa", "Détaillant", "0"));
    store.seed({second.uid, "Products", "s1"}, product("Mil", "2"));
    ShopTill till(store, file("leave.ini"), first);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);
    std::vector<ProviderWatch> watches;
    QVERIFY(watchLoaded(
        watches, {&scope.productProvider, &scope.allCustomerProvider, &scope.transitionProvider}));
    QCOMPARE(scope.live.openStreams(), 3);
    QStringList seen;
    QObject context; // goes first: no change is told once `seen` is gone
    connect(&scope.productProvider, &ProviderBase::changed, &context,
            [&] { seen += keysOf(scope.productProvider); });
    connect(&scope.allCustomerProvider, &ProviderBase::changed, &context,
            [&] { seen += keysOf(scope.allCustomerProvider); });
    // The tokens go in before the shop changes, so that the openings which follow the change are
    // made as the second shop's owner.
    if (anotherShop)
        signInTokens(till, second);

    // A record of the first shop on its way in the stream when the shop changes.
    store.seed({first.uid, "Products", "f2"}, product("Blé", "1"));
    if (anotherShop) {
        // The active database is the second owner's uid, the node under which that shop's records
        // were seeded.
        SignInState::Values values;
        values.email = u"second@example.com"_s;
        values.activeDatabaseId = QString::fromStdString(second.uid);
        till.state.commitSignIn(values, true);
    } else {
        till.state.signOut();
    }
    // Compared without a wait: the streams have to be closed and the records gone by the time
    // commitSignIn() or signOut() returns, before the event loop can bring in f2.
    QCOMPARE(scope.live.openStreams(), 0);
    // What was told up to the change may rightly hold the first shop's keys; from here on none may
    // appear.
    seen.clear();
    QVERIFY(scope.productProvider.data() == nullptr);
    QVERIFY(scope.allCustomerProvider.data() == nullptr);
    QVERIFY(scope.transitionProvider.data() == nullptr);

    if (anotherShop) {
        // The watches taken for the first shop are still held, so the providers must open the
        // second shop's collections by themselves.
        QTRY_COMPARE(keysOf(scope.productProvider), QStringList{u"s1"_s});
        QTRY_COMPARE(scope.allCustomerProvider.state(), ProviderBase::State::Data);
    } else {
        // With nobody signed in there is no shop to follow, so the watched provider ends in an
        // error and not in an empty list.
        QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Error);
    }
    store.seed({first.uid, "Products", "f3"}, product("Fonio", "1"));
    store.seed({first.uid, "Customers", "c2"}, party("Binta", "Détaillant", "0"));
    // Every stream of the first shop is closed on the store's side too.
    const QString firstShop = u"/"_s + QString::fromStdString(first.uid) + u"/"_s;
    // Keeps the lines that hold both the first shop's node and the given text, so the streams of
    // the second shop do not enter the count.
    const auto firstStreams = [&](const QString& what) {
        return int(log.lines().filter(firstShop).filter(what).size());
    };
    QTRY_COMPARE(firstStreams(u"stream ended"_s), 3);
    // Still the three of the start: no stream of the first shop was opened again after leaving it.
    QCOMPARE(firstStreams(u"stream opened"_s), 3);
    settleLog(log);
    QCOMPARE(keysOf(scope.productProvider), anotherShop ? QStringList{u"s1"_s} : QStringList());
    QVERIFY(keysOf(scope.allCustomerProvider).isEmpty());
    for (const QString& key : std::as_const(seen))
        QVERIFY2(key.startsWith(u's'), qPrintable(key));
    // The three watches now follow the second shop, or nothing after a sign-out.
    QCOMPARE(scope.live.openStreams(), anotherShop ? 3 : 0);
}

// Starts a core application without a GUI, which gives the network and the timers their event
// loop. The moc file is included after it because the Q_OBJECT class is defined in this source and
// not in a header.
QTEST_GUILESS_MAIN(LiveProviderTest)
#include "live_provider_test.moc"
