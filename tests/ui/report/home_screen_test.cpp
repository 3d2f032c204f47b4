/*
 * Runs the dashboard screens against a test store and checks what the cards show. A test seeds a
 * shop, signs an account in through TestApp, builds a screen or only its body, and waits for
 * settled() before it reads the cards through their slots. Sales seeded later stand for those of
 * another till and must reach an open dashboard by themselves. Other tests cover the cards a role
 * gets, the states of a slot, refused reads, the tablet screen, the guarded routes and whether
 * everything fits the window.
 */
#include "ui/report/home_screen.h"

#include "ui/report/dashboard_cards.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/dashboard_tally.h"
#include "ui/report/tablet_home.h"
#include "ui/routes.h"
#include "ui/shell/side_bar_widget.h"
#include "ui/shell/text_widgets.h"
#include "ui/shown_whole.h"
#include "ui/frame_fit.h"
#include "ui/ui_test_support.h"

#include <memory>

#include <QCoroTimer>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;
using tq::store::Json;

using Card = DashboardBody::Card;
// Needed for these types to serve as columns of test data and be fetched by QFETCH.
Q_DECLARE_METATYPE(tq::DashboardBody::Card)
Q_DECLARE_METATYPE(tq::Permissions)
Q_DECLARE_METATYPE(tq::ProviderSlot::Shown)

namespace {

enum class Answer { Data, Failure, Never };

// The load behind the two providers of aSlotFollowsItsProviders. Only its ending matters, so the
// value 7 is arbitrary.
QCoro::Task<Result<int>> answer(Answer kind)
{
    if (kind == Answer::Never) {
        QTimer never;
        never.setSingleShot(true);
        // Ten minutes, far longer than the test waits, so the provider is still loading when the
        // slot is checked.
        never.start(600000);
        co_await never;
    }
    if (kind == Answer::Failure)
        co_return Error{u"TEST"_s, u"Lecture impossible"_s, 500};
    co_return 7;
}

// Gives the line as JSON text and not as an object: productList is seeded as an array of strings,
// each holding one encoded line.
std::string line(const char* code, int quantity)
{
    return Json({{"product_id", code}, {"quantity", quantity}, {"item_cart_index", 0}}).dump();
}

// The shop whose figures the tests below expect, so a change here changes their numbers. Seven
// sales of 100 to 700 make 2800; odd ones go to phone 111, even ones to 222. Sale i holds i of R1
// and 2 of H2, which makes 28 and 14.
void seedShop(RunningStore& store, const Account& owner)
{
    // The screens are given no test clock here, so the sales take the real date in order to fall
    // in the current month, which the top buyers are taken from.
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const std::string now = today.toStdString() + " 10:00:00.000";
    for (int i = 1; i <= 7; ++i) {
        const std::string key = "-S" + std::to_string(i);
        store.seed({owner.uid, "Sales Transition", key},
                   {{"customerName", "Client " + std::to_string(i)},
                    {"customerPhone", i % 2 ? "111" : "222"},
                    {"purchaseDate", now},
                    {"totalAmount", 100 * i},
                    {"discountAmount", 0},
                    {"lossProfit", 0},
                    {"dueAmount", 0},
                    {"returnAmount", 0},
                    {"productList", Json::array({line("R1", i), line("H2", 2)})}});
    }
    store.seed({owner.uid, "Purchase Transition", "-P1"}, {{"customerName", "Sotiba"},
                                                           {"totalAmount", 90.5},
                                                           {"discountAmount", 0},
                                                           {"dueAmount", 0},
                                                           {"returnAmount", 0}});
    // The three amounts differ, so the card of last dues shows which one it takes: it is expected
    // to give 40, the amount paid.
    store.seed({owner.uid, "Due Transaction", "-D1"}, {{"customerName", "Awa"},
                                                       {"totalDue", 50},
                                                       {"dueAmountAfterPay", 10},
                                                       {"payDueAmount", 40}});
    // Stock and price are stored as text. Riz has a negative stock, which the inventory must list
    // without letting it lower the stock value.
    store.seed({owner.uid, "Products", "-A"}, {{"productName", "Riz"},
                                               {"productCode", "R1"},
                                               {"productStock", "-3"},
                                               {"productSalePrice", "12.5"}});
    store.seed({owner.uid, "Products", "-B"}, {{"productName", "Huile"},
                                               {"productCode", "H2"},
                                               {"productStock", "200"},
                                               {"productSalePrice", "10"}});
    // Three contacts, of which the customers' card is expected to count two: the Fournisseur is
    // left out.
    for (const auto& [key, name, phone, type] : {std::tuple{"-C1", "Awa", "111", "Détaillant"},
                                                 {"-C2", "Bakary", "222", "Grossiste"},
                                                 {"-C3", "Sotiba", "333", "Fournisseur"}})
        store.seed({owner.uid, "Customers", key}, {{"customerName", name},
                                                   {"phoneNumber", phone},
                                                   {"type", type},
                                                   {"profilePicture", ""},
                                                   {"emailAddress", ""},
                                                   {"customerAddress", ""},
                                                   {"due", "0"}});
}

// True once no slot is loading. A slot that was not made, or one that shows an error, counts as
// settled too, so a test still has to check the cards themselves.
bool settled(const DashboardBody& body)
{
    for (Card card :
         {Card::TotalSales, Card::TotalPurchases, Card::Customers, Card::LastSales, Card::LastDues,
          Card::LastPurchases, Card::TopProducts, Card::TopCustomers, Card::Inventory}) {
        const ProviderSlot* slot = body.slot(card);
        if (slot && slot->shown() == ProviderSlot::Shown::Loading)
            return false;
    }
    return true;
}

// Null in three cases: the dashboard has no such slot, the slot holds no card at the moment, or
// the card is of another type than T. Cards can be replaced when data changes, so look one up
// again and do not keep the pointer.
template <typename T> T* cardOf(const DashboardBody& body, Card card)
{
    const ProviderSlot* slot = body.slot(card);
    return slot ? qobject_cast<T*>(slot->card()) : nullptr;
}

// The owner's till on the seeded shop, signed in.
struct SeededTill {
    SeededTill()
        : owner(store.signUpOwner("owner@example.com"))
    {
        // Seeded before the sign-in, so the first reads already find the whole shop.
        seedShop(store, owner);
        app = std::make_unique<TestApp>(store, dir.filePath(u"till.ini"_s));
        app->signIn(owner);
    }

    // A sale of `quantity` of `code` stored by another till, all paid.
    void sell(const std::string& key, const char* name, const char* phone, const std::string& date,
              int total, const char* code, int quantity)
    {
        store.seed({owner.uid, "Sales Transition", key},
                   {{"customerName", name},
                    {"customerPhone", phone},
                    {"purchaseDate", date},
                    {"totalAmount", total},
                    {"discountAmount", 0},
                    {"lossProfit", 0},
                    {"dueAmount", 0},
                    {"returnAmount", 0},
                    {"productList", Json::array({line(code, quantity)})}});
    }

    QTemporaryDir dir;
    // The order of these members matters: the owner is created in the store, so the store comes
    // first, and the app is destroyed before the store and the folder it uses.
    RunningStore store;
    Account owner;
    std::unique_ptr<TestApp> app;
};

// The seeded shop's dashboard, shown in a window of 1280x800.
struct OpenDashboard {
    OpenDashboard()
        : screen(till.app->context)
    {
        screen.resize(1280, 800);
        screen.show();
    }
    DashboardBody& body() { return *screen.body(); }

    // Declared before the screen, which is built on the context of this till's app and has to be
    // gone before that app is.
    SeededTill till;
    MtHomeScreen screen;
};

// A shop with the widest figures a shop meets: seven-digit amounts, 55-character names and
// 10-digit phones, on every card.
void seedWidestShop(RunningStore& store, const Account& owner)
{
    // All five sales are of today, so each of the five phones has a place among the buyers of the
    // month.
    const std::string now =
        QDate::currentDate().toString(u"yyyy-MM-dd"_s).toStdString() + " 10:00:00.000";
    const std::string name = "Établissements Commerciaux Ouest-Africains Diallo & Fils";
    for (int i = 1; i <= 5; ++i) {
        // The name is the same everywhere, so only the phone tells the five buyers apart. Nine
        // digits and i make ten.
        const std::string phone = "050505050" + std::to_string(i);
        store.seed({owner.uid, "Sales Transition", "-S" + std::to_string(i)},
                   {{"customerName", name},
                    {"customerPhone", phone},
                    {"purchaseDate", now},
                    {"totalAmount", 2600000 + i},
                    {"discountAmount", 0},
                    {"lossProfit", 0},
                    {"dueAmount", 0},
                    {"returnAmount", 0},
                    {"productList", Json::array({line("8806090571", 2)})}});
        store.seed({owner.uid, "Purchase Transition", "-P" + std::to_string(i)},
                   {{"customerName", name},
                    {"purchaseDate", now},
                    {"totalAmount", 1417300.5},
                    {"discountAmount", 0},
                    {"dueAmount", 0},
                    {"returnAmount", 0}});
        store.seed({owner.uid, "Due Transaction", "-D" + std::to_string(i)},
                   {{"customerName", name},
                    {"purchaseDate", now},
                    {"totalDue", 9999999},
                    {"dueAmountAfterPay", 0},
                    {"payDueAmount", 9999999}});
        store.seed({owner.uid, "Customers", "-C" + std::to_string(i)}, {{"customerName", name},
                                                                        {"phoneNumber", phone},
                                                                        {"type", "Détaillant"},
                                                                        {"profilePicture", ""},
                                                                        {"emailAddress", ""},
                                                                        {"customerAddress", ""},
                                                                        {"due", "0"}});
    }
    // The single product of all the sales, and the whole stock value: 999 times 9999999.5 is
    // 9989999500.5, the longest amount on the screen.
    store.seed({owner.uid, "Products", "-A"}, {{"productName", name},
                                               {"productCode", "8806090571"},
                                               {"productStock", "999"},
                                               {"productSalePrice", "9999999.5"}});
}

// The rows a card shows; none while it is not made.
template <typename T> QStringList rowsShown(const DashboardBody& body, Card card)
{
    const T* shown = cardOf<T>(body, card);
    return shown ? shown->shownRows() : QStringList();
}
} // namespace

// Declared here, outside the unnamed namespace above, because the macro specialises a Qt template
// and must stand at global scope.
Q_DECLARE_METATYPE(Answer)

class HomeScreenTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sends Qt's standard paths to test locations, so a run leaves the settings and data of the
    // person running it alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void theDashboardShowsTheShop();
    void theCardsFitTheFrame_data();
    void theCardsFitTheFrame();
    void anotherTillsSaleShowsByItself();
    void aChangedSaleMovesTheTopCards();
    void cardsFollowTheRole_data();
    void cardsFollowTheRole();
    void aSlotFollowsItsProviders_data();
    void aSlotFollowsItsProviders();
    void aRefusedReadShowsItsError();
    void theTabletDashboardHasNoInventory();
    void theRoutesAreGuarded();
    void theWidestFiguresShowWhole_data();
    void theWidestFiguresShowWhole();
};

void HomeScreenTest::theDashboardShowsTheShop()
{
    OpenDashboard dashboard;
    DashboardBody& body = dashboard.body();
    QTRY_VERIFY_WITH_TIMEOUT(settled(body), 10000);
    // Every card stands on the shown screen, not only made.
    for (Card card :
         {Card::TotalSales, Card::TotalPurchases, Card::Customers, Card::LastSales, Card::LastDues,
          Card::LastPurchases, Card::TopProducts, Card::TopCustomers, Card::Inventory}) {
        const QWidget* shown = cardOf<QWidget>(body, card);
        QVERIFY2(shown && shown->isVisible(), qPrintable(QString::number(int(card))));
    }

    // 100 + 200 + ... + 700 = 2800.
    QCOMPARE(cardOf<TotalCountWidget>(body, Card::TotalSales)->valueText(), u"XOF 2800.0"_s);
    QCOMPARE(cardOf<TotalCountWidget>(body, Card::TotalPurchases)->valueText(), u"XOF 90.5"_s);
    QCOMPARE(cardOf<CustomerCountWidget>(body, Card::Customers)->countText(), u"2"_s);
    // Five of the seven sales, the latest first. All seven bear the same time, so the date cannot
    // be what puts Client 7 at the top.
    QCOMPARE(cardOf<ReportTableWidget>(body, Card::LastSales)->shownRows(),
             (QStringList{u"Client 7|XOF 700.0"_s, u"Client 6|XOF 600.0"_s, u"Client 5|XOF 500.0"_s,
                          u"Client 4|XOF 400.0"_s, u"Client 3|XOF 300.0"_s}));
    // The 40 paid, not the 50 owed before or the 10 left.
    QCOMPARE(cardOf<ReportTableWidget>(body, Card::LastDues)->shownRows(),
             QStringList{u"Awa|XOF 40.0"_s});
    QCOMPARE(cardOf<ReportTableWidget>(body, Card::LastPurchases)->shownRows(),
             QStringList{u"Sotiba|XOF 90.5"_s});
    // Riz: 1+...+7 = 28 sold; Huile: 14.
    QCOMPARE(cardOf<MtTopListTable>(body, Card::TopProducts)->shownRows(),
             (QStringList{u"#R1|Riz|XOF 12.5"_s, u"#H2|Huile|XOF 10"_s}));
    // 111 bought 100+300+500+700, 222 bought 200+400+600.
    QCOMPARE(cardOf<TopCustomerTable>(body, Card::TopCustomers)->shownRows(),
             (QStringList{u"#111|Awa|XOF 1600.0"_s, u"#222|Bakary|XOF 1200.0"_s}));
    InventoryCard* inventory = cardOf<InventoryCard>(body, Card::Inventory);
    // Huile alone: 200 times 10. The -3 of Riz at 12.5 would take off 37.5 if a negative stock
    // were counted in.
    QCOMPARE(inventory->stockValueShown(), u"XOF 2000.0"_s);
    QCOMPARE(inventory->shownRows(), QStringList{u"Riz|-3"_s});
}

void HomeScreenTest::theCardsFitTheFrame_data()
{
    addWindowRows();
}

void HomeScreenTest::theCardsFitTheFrame()
{
    QFETCH(QSize, window);
    SeededTill till;
    // The widest a shop meets: a seven-digit sale by a name of 55 characters.
    const std::string name(55, 'W');
    // Stored before the screen is made, so the cards are laid out with the wide figures from the
    // start.
    till.sell("-Big", name.c_str(), "0505050505", "2026-12-14 10:00:00.000", 9876543, "R1", 3);
    MtHomeScreen screen(till.app->context);
    screen.resize(window);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen.body()), 10000);
    // Layout work queued by the last cards has to run before any width or position is measured.
    QCoreApplication::processEvents();
    const MainFrame& frame = *screen.frame();
    QVERIFY2(keepsTheFrameWidth(frame, MtHomeScreen::kWideFrom, MtHomeScreen::kNarrowContentWidth),
             qPrintable(QString::number(frame.contentArea()->width())));
    // In the narrow content area the inventory stands under the other cards.
    QCOMPARE(screen.body()->inventoryBelow(), window.width() < 1080);
    // "Inventaire" and every other card stand inside the content area.
    for (Card card :
         {Card::TotalSales, Card::TotalPurchases, Card::Customers, Card::LastSales, Card::LastDues,
          Card::LastPurchases, Card::TopProducts, Card::TopCustomers, Card::Inventory}) {
        const QWidget* shown = cardOf<QWidget>(*screen.body(), card);
        QVERIFY2(shown && standsInside(frame, *shown), qPrintable(QString::number(int(card))));
    }
}

// A sale stored elsewhere reaches the open dashboard with no action; beneath another screen
// the cards wait, and catch up once the dashboard shows again.
void HomeScreenTest::anotherTillsSaleShowsByItself()
{
    OpenDashboard dashboard;
    SeededTill& till = dashboard.till;
    MtHomeScreen& screen = dashboard.screen;
    DashboardBody& body = dashboard.body();
    QTRY_VERIFY_WITH_TIMEOUT(settled(body), 10000);
    // The card is looked up each time, since new data may replace it. The text is empty while
    // there is none, and QTRY_COMPARE then simply tries again.
    const auto totalShown = [&body] {
        const TotalCountWidget* card = cardOf<TotalCountWidget>(body, Card::TotalSales);
        return card ? card->valueText() : QString();
    };
    const auto sell = [&](const std::string& key, int total) {
        // Dated years back on purpose of the case: the total counts sales of any date, so it still
        // moves from 2800 to 2900.
        till.sell(key, "Client 8", "111", "2024-01-02 10:00:00.000", total, "R1", 1);
    };

    sell("-S8", 100);
    QTRY_COMPARE(totalShown(), u"XOF 2900.0"_s);

    screen.hide();
    // Kept only to be compared with the later pointer, never to be used.
    const QWidget* before = body.slot(Card::TotalSales)->card();
    sell("-S9", 100);
    // Waits until the provider itself has the ninth sale, 7 seeded and 2 sold. Without this the
    // next check could pass merely because the sale had not arrived yet.
    QTRY_COMPARE(till.app->context.providers.transitionProvider.data()->records.size(), 9);
    // The same widget as before: while the screen is hidden, the new sale must not make the slot
    // build another card.
    QCOMPARE(body.slot(Card::TotalSales)->card(), before);
    screen.show();
    QTRY_COMPARE(totalShown(), u"XOF 3000.0"_s);
}

// Sales stored, changed and removed elsewhere move the top products and buyers of the open
// dashboard, each applied to the figures alone: the sales are counted whole only once.
void HomeScreenTest::aChangedSaleMovesTheTopCards()
{
    OpenDashboard dashboard;
    SeededTill& till = dashboard.till;
    DashboardBody& body = dashboard.body();
    QTRY_VERIFY_WITH_TIMEOUT(settled(body), 10000);
    const auto topProducts = [&body] {
        return rowsShown<MtTopListTable>(body, Card::TopProducts);
    };
    const auto topBuyers = [&body] {
        return rowsShown<TopCustomerTable>(body, Card::TopCustomers);
    };
    const std::string today =
        QDate::currentDate().toString(u"yyyy-MM-dd"_s).toStdString() + " 12:00:00.000";
    // Each sale has one line of H2, so `oil` moves Huile against Riz while `total` moves the
    // buyer.
    const auto sell = [&](const std::string& key, const char* phone, int total, int oil) {
        till.sell(key, "Client", phone, today, total, "H2", oil);
    };

    // Huile 14 + 20 passes Riz (28); Bakary 1200 + 1000 passes Awa (1600).
    sell("-S8", "222", 1000, 20);
    // Huile now has 34 against 28 for Riz. The buyers are then compared without a wait of their
    // own, as both cards are expected to move together.
    QTRY_COMPARE(topProducts(), (QStringList{u"#H2|Huile|XOF 10"_s, u"#R1|Riz|XOF 12.5"_s}));
    QCOMPARE(topBuyers(), (QStringList{u"#222|Bakary|XOF 2200.0"_s, u"#111|Awa|XOF 1600.0"_s}));
    // The same sale changed: its old share leaves the figures.
    sell("-S8", "111", 1000, 1);
    // The second sale under -S8 replaces the first, so Huile has 14 + 1 = 15 and not 35. The 1000
    // move from Bakary, back at 1200, to Awa, now at 2600.
    QTRY_COMPARE(topProducts(), (QStringList{u"#R1|Riz|XOF 12.5"_s, u"#H2|Huile|XOF 10"_s}));
    QCOMPARE(topBuyers(), (QStringList{u"#111|Awa|XOF 2600.0"_s, u"#222|Bakary|XOF 1200.0"_s}));
    // Bakary's sales removed: Bakary leaves the buyers of the month.
    for (const char* key : {"-S2", "-S4", "-S6"})
        till.store.seed({till.owner.uid, "Sales Transition", key}, nullptr);
    // Bakary falls from 1200 to 1000, then to 600, and leaves with the last of the three removals.
    // This wait therefore covers all of them, and the total below can be read at once: 1600 +
    // 1000.
    QTRY_COMPARE(topBuyers(), QStringList{u"#111|Awa|XOF 2600.0"_s});
    QCOMPARE(cardOf<TotalCountWidget>(body, Card::TotalSales)->valueText(), u"XOF 2600.0"_s);
    QCOMPARE(body.tally()->wholeCounts(), 1);
}

// The lists of cards have to be in the order of the loop in cardsFollowTheRole, because the two
// lists are compared place by place.
void HomeScreenTest::cardsFollowTheRole_data()
{
    QTest::addColumn<Permissions>("role");
    QTest::addColumn<QList<Card>>("shown");

    // Starts with every grant and loses the four that decide about cards; the other roles are this
    // one with some of them given back.
    Permissions none;
    none.salesListPermission = false;
    none.purchaseListPermission = false;
    none.dueListPermission = false;
    none.stockPermission = false;
    Permissions salesOnly = none;
    salesOnly.salesListPermission = true;
    Permissions stockAndDues = none;
    stockAndDues.stockPermission = true;
    stockAndDues.dueListPermission = true;

    QTest::newRow("every grant") << Permissions{}
                                 << QList<Card>{Card::TotalSales,  Card::TotalPurchases,
                                                Card::Customers,   Card::LastSales,
                                                Card::LastDues,    Card::LastPurchases,
                                                Card::TopProducts, Card::TopCustomers,
                                                Card::Inventory};
    QTest::newRow("none of the four: the buyers only") << none << QList<Card>{Card::Customers};
    // One grant brings four cards, as the two top lists are made from the sales as well.
    QTest::newRow("sales list") << salesOnly
                                << QList<Card>{Card::TotalSales, Card::Customers, Card::LastSales,
                                               Card::TopProducts, Card::TopCustomers};
    QTest::newRow("stock and dues")
        << stockAndDues << QList<Card>{Card::Customers, Card::LastDues, Card::Inventory};
}

void HomeScreenTest::cardsFollowTheRole()
{
    QFETCH(Permissions, role);
    QFETCH(QList<Card>, shown);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner, {}, role);

    // Never shown and not waited for: which slots exist is settled when the body is built, and so
    // is which providers are watched.
    DashboardBody body(app.context, DashboardBody::Layout::Desktop);
    QList<Card> built;
    for (Card card :
         {Card::TotalSales, Card::TotalPurchases, Card::Customers, Card::LastSales, Card::LastDues,
          Card::LastPurchases, Card::TopProducts, Card::TopCustomers, Card::Inventory}) {
        if (body.slot(card))
            built.append(card);
    }
    QCOMPARE(built, shown);
    // What the role may not see is not even read.
    QCOMPARE(app.providers.purchaseTransitionProvider.watcherCount() > 0,
             role.purchaseListPermission);
    QCOMPARE(app.providers.transitionProvider.watcherCount() > 0, role.salesListPermission);
}

// A card needs both providers. A failure of either shows the error, even while the other is
// loading; otherwise one that loads keeps the slot loading.
void HomeScreenTest::aSlotFollowsItsProviders_data()
{
    QTest::addColumn<Answer>("first");
    QTest::addColumn<Answer>("second");
    QTest::addColumn<ProviderSlot::Shown>("shown");

    QTest::newRow("both delivered") << Answer::Data << Answer::Data << ProviderSlot::Shown::Card;
    QTest::newRow("one still loading")
        << Answer::Data << Answer::Never << ProviderSlot::Shown::Loading;
    QTest::newRow("one failed") << Answer::Failure << Answer::Data << ProviderSlot::Shown::Error;
    QTest::newRow("a failure shows though the other loads")
        << Answer::Never << Answer::Failure << ProviderSlot::Shown::Error;
}

void HomeScreenTest::aSlotFollowsItsProviders()
{
    QFETCH(Answer, first);
    QFETCH(Answer, second);
    QFETCH(ProviderSlot::Shown, shown);
    // The answer is captured by value, so the load can run again at any time. Both providers are
    // declared before the slot, which refers to them and is destroyed first.
    Provider<int> a([first] { return answer(first); });
    Provider<int> b([second] { return answer(second); });
    int built = 0;
    ProviderSlot slot({&a, &b}, [&built] {
        ++built;
        return new QWidget;
    });
    QTRY_COMPARE(slot.shown(), shown);
    // A slot that is loading matches the first check from the start. The pause gives a wrong
    // change of state time to happen before the second check.
    QTest::qWait(50);
    QCOMPARE(slot.shown(), shown);
    QCOMPARE(slot.card() != nullptr, shown == ProviderSlot::Shown::Card);
    QCOMPARE(slot.errorText(),
             shown == ProviderSlot::Shown::Error ? u"Lecture impossible"_s : QString());
    // The builder must not run at all unless the card may be shown. How often it runs is left
    // open.
    QCOMPARE(built > 0, shown == ProviderSlot::Shown::Card);
}

// Signed in as one owner but pointed at the data of another, the app gets its reads refused. The
// cards must then show an error instead of loading for ever or showing empty figures.
void HomeScreenTest::aRefusedReadShowsItsError()
{
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account other = store.signUpOwner("other@example.com");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner, QString::fromStdString(other.uid)); // a node that is not ours

    DashboardBody body(app.context, DashboardBody::Layout::Desktop);
    // Slots with an error count as settled, so this ends although no card can be built.
    QTRY_VERIFY_WITH_TIMEOUT(settled(body), 10000);
    for (Card card : {Card::TotalSales, Card::LastDues, Card::Inventory}) {
        QCOMPARE(body.slot(card)->shown(), ProviderSlot::Shown::Error);
        QVERIFY(!body.slot(card)->errorText().isEmpty());
        // The text is meant for the person at the till, so it must not carry the address of the
        // request that failed.
        QVERIFY(!body.slot(card)->errorText().contains(u"http"_s));
    }
}

void HomeScreenTest::theTabletDashboardHasNoInventory()
{
    SeededTill till;
    TestApp& app = *till.app;

    TablateHome screen(app.context);
    screen.resize(900, 700);
    screen.show();
    // Checked before anything has loaded: on the tablet the slot is not made at all, so there is
    // nothing to wait for.
    QVERIFY(!screen.body()->slot(Card::Inventory));
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen.body()), 10000);
    QCOMPARE(cardOf<QFrame>(*screen.body(), Card::LastPurchases)
                 ->findChild<QLabel*>(u"cardTitle"_s)
                 ->text(),
             u"Purchase"_s);
    // The drawer starts closed and opens with the menu button, with the entry of the dashboard
    // highlighted.
    QVERIFY(!screen.isDrawerOpen());
    screen.menuButton()->click();
    QVERIFY(screen.isDrawerOpen());
    QCOMPARE(screen.drawer()->highlightedTitle(), u"Tableau de bord"_s);
}

// Nobody signs in here, so both routes have to ask for a sign-in and not resolve to a screen.
void HomeScreenTest::theRoutesAreGuarded()
{
    QTemporaryDir dir;
    RunningStore store;
    TestApp app(store, dir.filePath(u"till.ini"_s));
    registerRoutes(app.context);
    for (const QString& route : {u"/dashBoard"_s, u"/mdashboard"_s})
        QCOMPARE(app.router.resolve(route), Router::Outcome::SignInRequired);
}

void HomeScreenTest::theWidestFiguresShowWhole_data()
{
    addWindowRows();
}

void HomeScreenTest::theWidestFiguresShowWhole()
{
    QFETCH(QSize, window);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    seedWidestShop(store, owner);
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);
    MtHomeScreen screen(app.context);
    screen.resize(window);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen.body()), 10000);
    QCoreApplication::processEvents();
    // Counts the labels checked in the loop. Without it the test would pass if a card had no such
    // label, since the inner loop would then check nothing.
    int amounts = 0; // and keys
    // The customers' card is not in this list, as it shows a count of buyers and no amount.
    for (Card card :
         {Card::TotalSales, Card::TotalPurchases, Card::LastSales, Card::LastDues,
          Card::LastPurchases, Card::TopProducts, Card::TopCustomers, Card::Inventory}) {
        const QWidget* shown = cardOf<QWidget>(*screen.body(), card);
        QVERIFY2(shown && shown->isVisible(), qPrintable(QString::number(int(card))));
        // findChildren also searches the nested widgets, so the labels inside the rows of a table
        // are found with the others.
        for (const FittedLabel* amount : shown->findChildren<FittedLabel*>()) {
            ++amounts;
            QVERIFY(amount->isVisible());
            QVERIFY2(showsWhole(amount), qPrintable(shownWholeReport(amount)));
            // The top cards' totals stand on one line: smaller first, wrapped only past the floor.
            if (amount->objectName() == u"cardValue"_s)
                QVERIFY2(amount->shownLines().size() == 1, qPrintable(shownWholeReport(amount)));
        }
    }
    // 2 totals, 5 + 5 + 5 rows, 1 product and 5 customers with their codes and phones (the
    // rows' keys), and the stock value.
    QCOMPARE(amounts, 2 + 15 + 2 * (1 + 5) + 1);
}

QTEST_MAIN(HomeScreenTest)
#include "home_screen_test.moc"
