#include "ui/shell/top_bar.h"

#include "ui/navigation/navigation_support.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;

namespace {

// Either bar, as the screens place them.
std::unique_ptr<QWidget> makeBar(AppContext& app, bool tablet)
{
    if (tablet)
        return std::make_unique<TopBarTablate>(app);
    // No search box and no callback, as these tests deal only with the account area.
    return std::make_unique<TopBar>(app, false, nullptr);
}

// The two bars are separate classes, so the cast finds out which one it is. Pass only a bar from
// makeBar(): the second cast is not checked, and another widget would lead to a null dereference.
AccountArea* accountOf(QWidget* bar)
{
    if (auto* desktop = qobject_cast<TopBar*>(bar))
        return desktop->account();
    return qobject_cast<TopBarTablate*>(bar)->account();
}

} // namespace

class TopBarTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void searchGivesTheWholeTextOnEveryChange();
    void profileEntry_data();
    void profileEntry();
    void failedProfileStillOffersSignOut_data();
    void failedProfileStillOffersSignOut();
    void signOutLeavesNothingOfTheAccount();

private:
    // Made once and shared by all tests, which therefore must not change the seeded records.
    std::unique_ptr<RunningStore> m_store;
    Account m_owner;
    Account m_subUser;
    Account m_damaged; // an owner whose profile cannot be read
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestApp> m_app;
};

void TopBarTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_store = std::make_unique<RunningStore>();
    m_owner = m_store->signUpOwner("owner@example.com");
    // The profile test expects this name both in the sub-user's menu label and in the model the
    // signal carries.
    m_store->seed({m_owner.uid, "Personal Information", "companyName"}, "Boutique");
    // One product, so that the sign-out test has loaded data that can disappear.
    m_store->seed({m_owner.uid, "Products", "-Na"}, {{"productName", "Riz"}});
    m_subUser = m_store->signUpSubUser(m_owner, "caisse@example.com");
    m_damaged = m_store->signUpOwner("damaged@example.com");
    // A plain string in place of the profile's fields makes the read of the profile fail.
    m_store->seed({m_damaged.uid, "Personal Information"}, "abîmé");
}

void TopBarTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_app = std::make_unique<TestApp>(*m_store, m_dir->filePath(u"till.ini"_s));
    addSidebarScreens(m_app->context);
}

void TopBarTest::cleanup()
{
    // The program is closed before its directory is removed, as in the setup order reversed.
    m_app.reset();
    m_dir.reset();
}

void TopBarTest::searchGivesTheWholeTextOnEveryChange()
{
    m_app->signIn(m_owner);
    QStringList calls;
    TopBar bar(m_app->context, true, [&calls](const QString& text) { calls.append(text); });
    QVERIFY(bar.searchBox());
    QCOMPARE(bar.searchBox()->placeholderText(), u"Faire une recherche..."_s);

    // Typing "ab" changes the text twice and Backspace once, so the callback gets "a", "ab" and
    // "a": the full text each time, not the last key.
    QTest::keyClicks(bar.searchBox(), u"ab"_s);
    QTest::keyClick(bar.searchBox(), Qt::Key_Backspace);
    QCOMPARE(calls, (QStringList{u"a"_s, u"ab"_s, u"a"_s}));

    // A callback is given here as well, which shows that the flag alone decides whether there is a
    // search box.
    TopBar plain(m_app->context, false, [&calls](const QString& text) { calls.append(text); });
    QVERIFY(plain.searchBox() == nullptr);
}

void TopBarTest::profileEntry_data()
{
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<bool>("subUser");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("opensProfile");

    QTest::newRow("desktop, owner") << false << false << u"Profile"_s << true;
    QTest::newRow("desktop, sub-user") << false << true << u"Boutique[Caisse]"_s << false;
    QTest::newRow("tablet, owner") << true << false << u"Profile"_s << true;
    QTest::newRow("tablet, sub-user") << true << true << u"Boutique[Caisse]"_s << false;
}

void TopBarTest::profileEntry()
{
    QFETCH(bool, tablet);
    QFETCH(bool, subUser);
    QFETCH(QString, label);
    QFETCH(bool, opensProfile);
    if (subUser)
        m_app->signIn(m_subUser, QString::fromStdString(m_owner.uid));
    else
        m_app->signIn(m_owner);

    std::unique_ptr<QWidget> bar = makeBar(m_app->context, tablet);
    AccountArea* account = accountOf(bar.get());
    // The label depends on the loaded profile, so it is compared only once this state is reached.
    QTRY_COMPARE(account->shown(), AccountArea::Shown::Profile);
    QCOMPARE(account->profileAction()->text(), label);
    QCOMPARE(account->signOutAction()->text(), u"Se déconnecter"_s);

    // The bar is held as a plain QWidget and may be of either class, so the signal is looked up by
    // its text. That text must match the declared signature, namespace included.
    QSignalSpy requested(bar.get(), SIGNAL(profileRequested(tq::PersonalInformationModel)));
    account->profileAction()->trigger();
    // The signal must come for the owner and stay away for the sub-user, whose entry is only a
    // label. The argument is read only in the first case, because first() needs a non-empty list.
    QCOMPARE(!requested.isEmpty(), opensProfile);
    if (opensProfile)
        QCOMPARE(requested.first().first().value<PersonalInformationModel>().companyName,
                 u"Boutique"_s);
}

void TopBarTest::failedProfileStillOffersSignOut_data()
{
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<bool>("showsError");

    // Both bars reach the Failed state, but only the tablet bar is expected to show a text for it.
    QTest::newRow("desktop bar") << false << false;
    QTest::newRow("tablet bar") << true << true;
}

void TopBarTest::failedProfileStillOffersSignOut()
{
    QFETCH(bool, tablet);
    QFETCH(bool, showsError);
    m_app->signIn(m_damaged);
    Router& router = m_app->router;
    router.resetTo(u"/dashBoard"_s);

    // The page goes to the router's stack and is destroyed at sign-out, so the unique_ptr must
    // give it up; otherwise it would be deleted twice.
    QWidget* bar = makeBar(m_app->context, tablet).release();
    router.pushPage(bar);
    // Turns null by itself when the widget is destroyed, which the last check waits for.
    QPointer<QWidget> page(bar);
    AccountArea* account = accountOf(bar);
    QTRY_COMPARE(account->shown(), AccountArea::Shown::Failed);
    QVERIFY(!account->errorText().isEmpty());
    bool errorShown = false;
    // isVisibleTo() tells whether the label would show if the account area did, so the window
    // itself need not be on screen.
    for (QLabel* label : account->findChildren<QLabel*>())
        errorShown = errorShown || (label->isVisibleTo(account) && !label->text().isEmpty());
    QCOMPARE(errorShown, showsError);
    // The placeholder picture stands in, and its menu still works.
    QVERIFY(account->findChild<QToolButton*>()->isVisibleTo(account));
    QVERIFY(account->menu()->actions().contains(account->signOutAction()));

    QVERIFY(account->signOutAction()->isEnabled());
    account->signOutAction()->trigger();
    QVERIFY(!m_app->clients.session.isSignedIn());
    QCOMPARE(shownRoute(router), u"/"_s);
    // Waits because the page may be deleted only once control is back in the event loop.
    QTRY_VERIFY(page.isNull());
}

void TopBarTest::signOutLeavesNothingOfTheAccount()
{
    // Two grants differ from the defaults, so the later comparison with Permissions{} can show
    // that the role was really reset.
    const Permissions role = [] {
        Permissions restricted;
        restricted.partiesPermission = false;
        restricted.reportsPermission = false;
        return restricted;
    }();
    m_app->signIn(m_subUser, QString::fromStdString(m_owner.uid), role);
    ProviderScope& providers = m_app->providers;
    ProviderWatch products = providers.productProvider.watch();
    // Products must be loaded first, or their absence after the sign-out would mean nothing.
    QTRY_VERIFY(providers.productProvider.data() != nullptr);

    Router& router = m_app->router;
    // Builds a stack of three pages, so a depth of 1 afterwards proves that all of them gave way
    // to the sign-in page.
    router.resetTo(u"/dashBoard"_s);
    router.push(u"/saleList"_s);
    auto* frame = new MainFrame(m_app->context, SideBarEntry::SaleList, new QLabel);
    router.pushPage(frame);
    QPointer<QWidget> page(frame);
    AccountArea* account = frame->topBar()->account();
    QTRY_COMPARE(account->shown(), AccountArea::Shown::Profile);

    account->signOutAction()->trigger();

    QVERIFY(!m_app->clients.session.isSignedIn());
    QCOMPARE(m_app->overlay.kind(), Overlay::Kind::Success);
    QCOMPARE(m_app->overlay.text(), u"Déconnexion réussie"_s);
    QCOMPARE(m_app->state.permissions(), Permissions{});
    QVERIFY(m_app->state.values().email.isEmpty());
    QVERIFY(!m_app->state.isSubUser());
    QVERIFY(m_app->state.activeDatabaseId().isEmpty());
    QCOMPARE(router.depth(), 1);
    QCOMPARE(shownRoute(router), u"/"_s);
    // Checked without waiting: the records must be gone as soon as the sign-out returns, and again
    // below once loading has settled.
    QVERIFY(providers.productProvider.data() == nullptr);
    // Whatever the providers try after the sign-out, the shop's records do not come back.
    QTRY_VERIFY(!providers.productProvider.isLoading());
    QVERIFY(providers.productProvider.data() == nullptr);
    QTRY_VERIFY(page.isNull());
}

QTEST_MAIN(TopBarTest)
#include "top_bar_test.moc"
