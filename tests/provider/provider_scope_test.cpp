/*
 * Runs a full ProviderScope against a RunningStore and checks that what it shows belongs to the
 * account signed in on the till. Both tests create the store, then the accounts, then a ShopTill,
 * then a scope over the till's REST client and sign-in state, so the scope is destroyed before the
 * till it was built on. Loads finish through the event loop, which the QTRY macros keep running
 * while they wait.
 */
#include "provider/provider_scope.h"

#include "cloud/shop_till.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

class ProviderScopeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode sends the standard paths to separate folders, so a run leaves the user's own files
    // alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void anotherShopNeverSeesTheFirstShopsRecords();
    void everyProviderLoadsAnEmptyShop();
};

void ProviderScopeTest::anotherShopNeverSeesTheFirstShopsRecords()
{
    QTemporaryDir dir;
    RunningStore store;
    const Account first = store.signUpOwner("first@example.com");
    const Account second = store.signUpOwner("second@example.com");
    store.seed({first.uid, "Products", "-Na"}, {{"productName", "Riz"}});
    ShopTill till(store, dir.filePath(u"till.ini"_s), first);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);

    ProviderWatch watch = scope.productProvider.watch();
    QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Data);
    QCOMPARE(scope.productProvider.data()->records.size(), 1);

    // The second owner signs in on the same till: the first shop's products go at once.
    Result<AuthTokens> tokens =
        finish(till.clients.auth.signIn(u"second@example.com"_s, u"secret123"_s));
    QVERIFY(tokens.ok());
    till.clients.session.signedIn(tokens.value());
    SignInState::Values values;
    values.email = u"second@example.com"_s;
    values.activeDatabaseId = QString::fromStdString(second.uid);
    till.state.commitSignIn(values, true);
    // Checked with no turn of the event loop since commitSignIn: the old data must be gone when
    // that call returns, not when the new load answers.
    QVERIFY(scope.productProvider.data() == nullptr);
    QTRY_COMPARE(scope.productProvider.state(), ProviderBase::State::Data);
    QVERIFY(scope.productProvider.data()->records.isEmpty());
}

void ProviderScopeTest::everyProviderLoadsAnEmptyShop()
{
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    ShopTill till(store, dir.filePath(u"till.ini"_s), owner);
    ProviderScope scope(till.clients.rest, till.state, u"qrc:/shop.png"_s);

    // The watches are held to the end of the test; released inside the loop, they could let a
    // provider drop its data before the check.
    std::vector<ProviderWatch> watches;
    for (ProviderBase* provider : scope.all())
        watches.push_back(provider->watch());
    for (ProviderBase* provider : scope.all()) {
        QTRY_VERIFY(!provider->isLoading());
        QVERIFY2(provider->state() == ProviderBase::State::Data,
                 qPrintable(provider->error().message));
    }
}

QTEST_GUILESS_MAIN(ProviderScopeTest)
#include "provider_scope_test.moc"
