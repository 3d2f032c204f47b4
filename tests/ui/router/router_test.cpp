/*
 * Tests which page the router puts up for a route and a signed-in user, how its stack grows and
 * shrinks, and when a page that was left is kept for later. Most tests register plain labels in
 * place of the real screens, and shown() turns the top page into a short text that can be
 * compared. The last test instead uses the application's own routes, sidebar and log-in. Each test
 * starts its own store and app, with a settings file in a shared temporary folder.
 */
#include "ui/shell/router.h"

#include "model/user_role_model.h"
#include "ui/routes.h"
#include "ui/shell/fallback_pages.h"
#include "ui/shell/side_bar_widget.h"
#include "ui/ui_test_support.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLabel>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// A screen that says which route built it, with which argument.
QWidget* labelled(const QString& name, const QVariant& argument)
{
    // Without an argument the part after the bar is empty, so the sale list reads "/saleList|".
    auto* label = new QLabel(name + u'|' + argument.toString());
    // shown() looks for this name, which lets it find the screen when the router has put it inside
    // another widget.
    label->setObjectName(u"screen"_s);
    return label;
}

void addScreens(Router& router)
{
    // Captures the router by reference because it is only called within this function.
    const auto route = [&router](const QString& name, bool guarded, bool Permissions::*grant,
                                 bool ownerOnly = false) {
        Route r;
        // The name is copied into the builder, which the router keeps and calls long after this
        // function has returned.
        r.build = [name](const QVariant& argument, QWidget*) {
            return labelled(name, argument);
        };
        r.guarded = guarded;
        // A null member pointer stands for a route that asks for no particular grant.
        r.permission = grant;
        r.ownerOnly = ownerOnly;
        router.addRoute(name, r);
    };
    route(u"/login"_s, false, nullptr);
    route(u"/dashBoard"_s, true, nullptr);
    route(u"/customerList"_s, true, &Permissions::partiesPermission);
    route(u"/saleList"_s, true, &Permissions::salesListPermission);
    route(u"/reports"_s, true, &Permissions::reportsPermission);
    // Owner only and without a grant: even a sub-user with every permission is refused here.
    route(u"/user_role"_s, true, nullptr, true);
}

// A screen that may be kept once left, while `chosen` is off.
class KeptLabel final : public QLabel, public KeptPage {
public:
    explicit KeptLabel(int* built)
        : QLabel(u"kept"_s)
    {
        setObjectName(u"screen"_s);
        // Counts constructions in the caller's variable, which is how a test tells a page made
        // anew from one brought back.
        ++*built;
    }
    bool standsAsOpened() const override { return !chosen; }
    void reopened() override { ++reopenings; }

    bool chosen = false;
    int reopenings = 0;
};

// What the top page shows: the screen's label, or the fallback page's kind.
QString shown(Router& router)
{
    QWidget* page = router.current();
    if (!page)
        return u"<none>"_s;
    if (qobject_cast<RouteErrorPage*>(page))
        return u"<unknown>"_s;
    // The sign-in notice is looked for before the screen. isVisibleTo() asks whether a label would
    // show if the page did, so this works even when the window was never shown, and skips a hidden
    // one.
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->isVisibleTo(page) && label->text() == u"Vous devez vous connecter."_s)
            return u"<sign in>"_s;
    }
    // findChildren() does not return the widget it is called on, so a page that is itself the
    // label is checked separately.
    if (auto* label = qobject_cast<QLabel*>(page); label && label->objectName() == u"screen"_s)
        return label->text();
    for (QLabel* label : page->findChildren<QLabel*>(u"screen"_s)) {
        if (label->isVisibleTo(page))
            return label->text();
    }
    return u"<page>"_s;
}

// The owner writes the sub-user's role anew, with `role` as its grants.
void setRole(RunningStore& store, const Account& owner, const Account& sub, const Permissions& role)
{
    UserRoleModel record;
    record.email = QString::fromStdString(sub.email);
    record.userTitle = u"Caissier"_s;
    record.databaseId = QString::fromStdString(owner.uid);
    // A PUT replaces the whole record, so the other fields are filled in along with the grants.
    record.permissions = role;
    record.userRoleName = u"Caisse"_s;
    const QByteArray body = QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact);
    const Reply written = store.send(
        owner, "PUT", "/Admin%20Panel/User%20Role/" + sub.uid + ".json", body.toStdString());
    // A helper outside the test class should not fail quietly, so a refused write aborts the run
    // with the store's answer.
    if (written.status != 200)
        qFatal("role write refused: %s", written.body.c_str());
}

} // namespace

class RouterTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void resolution_data();
    void resolution();
    void signingInAndOutTurnsGuardedPages();
    void theSidebarDoesNotPileUpPages();
    void theReportsTab();
    void aRoleIsRefusedBeforeANameIsUnknown_data();
    void aRoleIsRefusedBeforeANameIsUnknown();
    void aPageLeftAsItOpenedIsKeptAWhile();

private:
    // Lives as long as the test object, and each test names its own file in it.
    QTemporaryDir m_dir;
};

void RouterTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // When initTestCase() fails, Qt Test runs none of the tests, so the folder can be relied on
    // afterwards.
    QVERIFY(m_dir.isValid());
}

void RouterTest::resolution_data()
{
    QTest::addColumn<QString>("who"); // "", "owner", "sub-user"
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown") << u""_s << u"/nowhere"_s << u"<unknown>"_s << QString();
    QTest::newRow("open while signed out") << u""_s << u"/login"_s << u"/login|"_s << QString();
    QTest::newRow("guarded while signed out")
        << u""_s << u"/customerList"_s << u"<sign in>"_s << QString();
    QTest::newRow("dashboard guarded too")
        << u""_s << u"/dashBoard"_s << u"<sign in>"_s << QString();
    QTest::newRow("owner") << u"owner"_s << u"/customerList"_s << u"/customerList|"_s << QString();
    QTest::newRow("owner, roles") << u"owner"_s << u"/user_role"_s << u"/user_role|"_s << QString();
    QTest::newRow("sub-user without parties")
        << u"sub-user"_s << u"/customerList"_s << u"<none>"_s << u"Accès non autorisé!"_s;
    QTest::newRow("sub-user, roles refused")
        << u"sub-user"_s << u"/user_role"_s << u"<none>"_s << u"Accès non autorisé!"_s;
    QTest::newRow("sub-user allowed")
        << u"sub-user"_s << u"/saleList"_s << u"/saleList|"_s << QString();
}

void RouterTest::resolution()
{
    QFETCH(QString, who);
    QFETCH(QString, route);
    QFETCH(QString, page);
    QFETCH(QString, message);

    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");
    TestApp app(store, m_dir.filePath(u"router.ini"_s));
    addScreens(app.router);
    if (who == u"owner"_s)
        app.signIn(owner);
    // An empty `who` matches neither branch and stays signed out.
    if (who == u"sub-user"_s) {
        Permissions role;
        // The role otherwise grants everything, so the sub-user is refused the customer list but
        // still gets the sale list.
        role.partiesPermission = false;
        app.signIn(sub, QString::fromStdString(owner.uid), role);
    }

    app.router.push(route);
    QCOMPARE(shown(app.router), page);
    // Only an error counts as a message. Text from any other kind of overlay is treated as none.
    QCOMPARE(app.overlay.kind() == Overlay::Kind::Error ? app.overlay.text() : QString(), message);
}

void RouterTest::signingInAndOutTurnsGuardedPages()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    TestApp app(store, m_dir.filePath(u"guard.ini"_s));
    addScreens(app.router);

    // Pushed once, while signed out. The later checks push nothing, so the same page has to turn
    // into the screen and back by itself as the session changes.
    app.router.push(u"/saleList"_s);
    QCOMPARE(shown(app.router), u"<sign in>"_s);
    app.signIn(owner);
    QCOMPARE(shown(app.router), u"/saleList|"_s);
    app.clients.session.signOut();
    QCOMPARE(shown(app.router), u"<sign in>"_s);
}

void RouterTest::theSidebarDoesNotPileUpPages()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    TestApp app(store, m_dir.filePath(u"sidebar.ini"_s));
    addScreens(app.router);
    app.signIn(owner);

    // Login and dashboard make a stack of 2, and the tapped page on top makes 3.
    app.router.push(u"/login"_s);
    app.router.push(u"/dashBoard"_s);
    // The taps alternate between two routes. If each one stacked its page, the depth would reach
    // 52 after 50 taps instead of staying at 3.
    for (int tap = 0; tap < 50; ++tap) {
        const QString tapped = tap % 2 ? u"/saleList"_s : u"/customerList"_s;
        app.router.openFromSidebar(tapped);
        QCOMPARE(app.router.depth(), 3);
        QCOMPARE(shown(app.router), tapped + u'|');
    }
    // A form opened on top still stacks, and the next sidebar tap takes it away.
    app.router.pushPage(new QLabel(u"form"_s));
    QCOMPARE(app.router.depth(), 4);
    app.router.openFromSidebar(u"/dashBoard"_s);
    // The dashboard is already second in the stack, so the tap goes back to it and drops the two
    // pages above, from 4 to 2.
    QCOMPARE(app.router.depth(), 2);
    QCOMPARE(shown(app.router), u"/dashBoard|"_s);

    app.router.resetTo(u"/login"_s);
    QCOMPARE(app.router.depth(), 1);
    // The last page cannot be popped, so the window is never left without one.
    app.router.pop();
    QCOMPARE(app.router.depth(), 1);
}

// A page left as it opened comes back whole when its route opens again within the time, and
// is made anew otherwise: once something was chosen on it, after the time, for another
// account, or when the role no longer allows it.
void RouterTest::aPageLeftAsItOpenedIsKeptAWhile()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    TestApp app(store, m_dir.filePath(u"kept.ini"_s));
    addScreens(app.router);
    int built = 0;
    Route kept;
    kept.build = [&built](const QVariant&, QWidget*) {
        return new KeptLabel(&built);
    };
    kept.permission = &Permissions::lossProfitPermission;
    app.router.addRoute(u"/Loss_Profit"_s, kept);
    app.signIn(owner);
    // isVisible() is true only when the ancestors are shown too, so the window has to be up.
    app.window.show();
    app.router.push(u"/dashBoard"_s);
    const auto open = [&app] {
        app.router.openFromSidebar(u"/Loss_Profit"_s);
        QWidget* page = app.router.current();
        // The label is searched for inside the current page. The result is null when no page is up
        // or the page holds no such label.
        return page ? page->findChild<KeptLabel*>() : nullptr;
    };

    // A QPointer turns null once the page is destroyed, so the test can watch for that without
    // holding a dangling pointer.
    QPointer<KeptLabel> first = open();
    QVERIFY(first != nullptr);
    QVERIFY(first->isVisible());
    app.router.openFromSidebar(u"/dashBoard"_s);
    QVERIFY(app.router.keptPage(u"/Loss_Profit"_s) != nullptr);
    QVERIFY(!first->isVisible());
    QCOMPARE(shown(app.router), u"/dashBoard|"_s);
    // The kept page is off the stack: only the dashboard counts.
    QCOMPARE(app.router.depth(), 1);

    KeptLabel* again = open();
    // The same object comes back: nothing was built a second time, and the page was told once that
    // it is open again.
    QCOMPARE(again, first.data());
    QCOMPARE(built, 1);
    QCOMPARE(again->reopenings, 1);
    QVERIFY(again->isVisible());
    // Once it is on show again, the page is no longer listed as kept.
    QCOMPARE(app.router.keptPage(u"/Loss_Profit"_s), nullptr);

    // Left with something chosen on it: made anew.
    again->chosen = true;
    app.router.openFromSidebar(u"/dashBoard"_s);
    // The page may be destroyed on a later turn of the event loop, so this waits for it.
    QTRY_VERIFY(first.isNull());
    QVERIFY(open() != nullptr);
    QCOMPARE(built, 2);

    // Past its time: made anew.
    app.router.setKeptFor(std::chrono::milliseconds(30));
    app.router.openFromSidebar(u"/dashBoard"_s);
    QPointer<QWidget> late = app.router.keptPage(u"/Loss_Profit"_s);
    // Present right after leaving, so its disappearance below is down to the time running out.
    QVERIFY(late != nullptr);
    QTRY_VERIFY(late.isNull());
    QVERIFY(open() != nullptr);
    QCOMPARE(built, 3);

    // Kept, then the role no longer allows it: refused, kept page or not.
    app.router.setKeptFor(Router::kKeptFor);
    app.router.openFromSidebar(u"/dashBoard"_s);
    QPointer<QWidget> owners = app.router.keptPage(u"/Loss_Profit"_s);
    QVERIFY(owners != nullptr);
    // Takes the current values and changes one grant, so the account stays the same and only the
    // role differs.
    SignInState::Values values = app.state.values();
    values.permissions.lossProfitPermission = false;
    app.state.commitSignIn(values, true);
    QTRY_VERIFY(owners.isNull()); // built for another role
    QVERIFY(app.router.openFromSidebar(u"/Loss_Profit"_s) == nullptr);
    QCOMPARE(app.overlay.text(), u"Accès non autorisé!"_s);
    QCOMPARE(shown(app.router), u"/dashBoard|"_s);

    // Signed out, the kept page goes with the account.
    values.permissions.lossProfitPermission = true;
    // With the grant back the page opens again, but the earlier one was dropped with the role
    // change, so this is the fourth built.
    app.state.commitSignIn(values, true);
    QVERIFY(open() != nullptr);
    QCOMPARE(built, 4);
    app.router.openFromSidebar(u"/dashBoard"_s);
    QPointer<QWidget> signedOut = app.router.keptPage(u"/Loss_Profit"_s);
    QVERIFY(signedOut != nullptr);
    // The page was kept a moment ago and its role allows it, so only the sign-out can remove it
    // here.
    app.clients.session.signOut();
    QTRY_VERIFY(signedOut.isNull());
    QCOMPARE(app.router.keptPage(u"/Loss_Profit"_s), nullptr);
}

void RouterTest::theReportsTab()
{
    // Without an argument the reports open on the sales tab, while a given tab is passed through.
    QCOMPARE(reportTabOf(QVariant()), u"Ventes"_s);
    QCOMPARE(reportTabOf(u"Dus"_s), u"Dus"_s);
}

void RouterTest::aRoleIsRefusedBeforeANameIsUnknown_data()
{
    QTest::addColumn<QString>("title");
    for (const SideBarItem& item : SideBarWidget::items()) {
        // Entries without a grant cannot be refused for a missing one, so they get no row.
        if (item.permission)
            QTest::newRow(qPrintable(item.title)) << item.title;
    }
}

void RouterTest::aRoleIsRefusedBeforeANameIsUnknown()
{
    // Whether or not the entry's screen is built yet, a cashier whose role lacks its grant
    // is told so, and nothing opens.
    QFETCH(QString, title);
    const SideBarItem* entry = nullptr;
    for (const SideBarItem& each : SideBarWidget::items()) {
        if (each.title == title)
            entry = &each;
    }
    QVERIFY(entry);

    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");
    Permissions role;
    // Takes away only the grant this entry needs from a role that has the others, so a refusal can
    // have no other cause.
    role.*(entry->permission) = false;
    // Written before signing in, so that the sign-in finds this role in the store.
    setRole(store, owner, sub, role);
    TestApp app(store, m_dir.filePath(u"refused.ini"_s));
    registerRoutes(app.context);
    app.logIn.setEmail(QString::fromStdString(sub.email));
    app.logIn.setPassword(QString::fromStdString(sub.password));
    const Result<SignInOutcome> signedIn = finish(app.logIn.signIn());
    QVERIFY(signedIn);
    QCOMPARE(signedIn.value().kind, SignInOutcome::Kind::SubUser);
    // Makes sure the missing grant has reached the app, since the click below would prove nothing
    // otherwise.
    QVERIFY(!(app.state.permissions().*(entry->permission)));

    // A plain page to start from: a stack of 1 with this same widget on top shows afterwards that
    // nothing opened.
    auto* home = new QLabel(u"tableau de bord"_s);
    app.router.pushPage(home);
    SideBarWidget bar(app.context, SideBarEntry::Dashboard);
    app.window.show();
    bar.show();
    QAbstractButton* row = bar.row(title);
    QVERIFY(row && row->isVisible());
    row->click();

    // Asks the router directly as well, because the outcome has to be a refusal even if the route
    // has no screen behind it.
    QCOMPARE(app.router.resolve(entry->route), Router::Outcome::Refused);
    QCOMPARE(app.overlay.kind(), Overlay::Kind::Error);
    QCOMPARE(app.overlay.text(), u"Accès non autorisé!"_s);
    QCOMPARE(app.router.depth(), 1);
    QCOMPARE(app.router.current(), home);
}

QTEST_MAIN(RouterTest)
#include "router_test.moc"
