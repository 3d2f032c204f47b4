/*
 * Runs RoleStoring, which has to keep two things in step: a sub-user's sign-in account and the
 * role record that opens the owner's shop to it. Each test starts an Owner, builds a Till on that
 * account, and calls add, update or remove. The outcome is then checked from both ends, with
 * roleAt for the record and signInStatus for the account. Fault hooks refuse the role write or
 * lose its answer, to show what is left standing when only half of the work succeeds. Several
 * tests also check that the till's session still belongs to the owner.
 */
#include "routine/role_storing.h"

#include "routine_till.h"
#include "routine_test.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// The role record at `account` among those the owner lists; null when there is none.
Json roleAt(RunningStore& store, const Account& owner, const std::string& account)
{
    // The list is no object when nothing is stored, and value() throws on anything else, so that
    // case is answered with null first.
    const Json roles = storedRoles(store, owner);
    return roles.is_object() ? roles.value(account, Json()) : Json();
}

// Asks the store directly instead of going through the till, so the owner's session is not
// touched. The status is 200 when the account exists with this password; the tests expect 400 once
// the account has been taken back.
int signInStatus(RunningStore& store, const std::string& email, const std::string& password)
{
    return store
        .auth("signInWithPassword",
              {{"email", email}, {"password", password}, {"returnSecureToken", true}})
        .status;
}

// The grant `flag` and no other.
Permissions only(bool Permissions::*flag)
{
    // Every flag is spelled out as false. A flag added to Permissions should be added here too, or
    // it takes whatever default it has and the grant may no longer be the only one.
    Permissions granted{false, false, false, false, false, false, false, false,
                        false, false, false, false, false, false, false};
    granted.*flag = true;
    return granted;
}

// A valid role for the owner's shop: `databaseId` holds the owner's uid, which ties the role to
// that shop, and the sale is the one thing granted. Tests change single fields from here.
UserRoleModel roleFor(const Account& owner, const QString& email)
{
    UserRoleModel role;
    role.email = email;
    role.userTitle = u"Caisse 1"_s;
    role.databaseId = QString::fromStdString(owner.uid);
    role.permissions = only(&Permissions::salePermission);
    role.userRoleName = u"Caissier"_s;
    return role;
}

struct Owner {
    explicit Owner(const StoreSettings& settings = testSettings())
        : store(settings)
        , owner(store.signUpOwner("patron@example.com"))
    {
    }
    // Must stay declared before `owner`: members are initialised in declaration order, and the
    // sign-up needs the store already running.
    RunningStore store;
    Account owner;
};

} // namespace

class RoleStoringTest final : public RoutineTest {
    Q_OBJECT

private Q_SLOTS:
    void addGivesTheAccountItsRole();
    void addRefusedByTheServiceStoresNothing();
    void addWithoutAnAnswer_data();
    void addWithoutAnAnswer();
    void updateKeepsWhoAndWhose_data();
    void updateKeepsWhoAndWhose();
    void aRefusedUpdateChangesNothing();
    void removal_data();
    void removal();
    void aRefusedRemovalKeepsTheAccess();
};

// The address to sign in with is given with capitals while the role has it in lower case; the
// stored role and the later sign-in both use lower case. The result is the new account's uid,
// which is also the key of its role.
void RoleStoringTest::addGivesTheAccountItsRole()
{
    Owner shop;
    Till till(shop.store, file(u"add.ini"_s), shop.owner);
    RoleStoring roles(till.clients.rest, till.clients.auth, till.state);

    const Result<QString> account = finish(roles.add(roleFor(shop.owner, u"caisse@example.com"_s),
                                                     u"Caisse@Example.com"_s, u"caisse123"_s));
    QVERIFY(account);
    // The owner's session is left as it was.
    QCOMPARE(till.clients.session.uid(), QString::fromStdString(shop.owner.uid));
    const Json stored = roleAt(shop.store, shop.owner, account.value().toStdString());
    QCOMPARE(stored.value("email", ""), "caisse@example.com");
    QCOMPARE(stored.value("databaseId", ""), shop.owner.uid);
    QCOMPARE(stored.value("userRoleName", ""), "Caissier");
    QVERIFY(stored.value("salePermission", false));
    // The fallback is true, so a missing flag fails as surely as a granted one: refusals must be
    // written out as false.
    QVERIFY(!stored.value("incomePermission", true));
    QVERIFY(!stored.contains("mdp"));
    QCOMPARE(signInStatus(shop.store, "caisse@example.com", "caisse123"), 200);
}

// Uses the owner's own address, which is already taken, so the account service refuses before
// there is a uid to store a role under. Its code reaches the caller unchanged.
void RoleStoringTest::addRefusedByTheServiceStoresNothing()
{
    Owner shop;
    Till till(shop.store, file(u"taken.ini"_s), shop.owner);
    RoleStoring roles(till.clients.rest, till.clients.auth, till.state);

    const Result<QString> account = finish(roles.add(roleFor(shop.owner, u"patron@example.com"_s),
                                                     u"patron@example.com"_s, u"caisse123"_s));
    QVERIFY(!account);
    QCOMPARE(account.error().code, u"EMAIL_EXISTS"_s);
    QCOMPARE(till.clients.session.uid(), QString::fromStdString(shop.owner.uid));
}

// In both rows the till gets no confirmation of the role write, but in one the role is in the
// store and in the other it is not. `add` has to find out which before it decides on the account
// it has just made.
void RoleStoringTest::addWithoutAnAnswer_data()
{
    QTest::addColumn<QString>("fault"); // "refused" or "answer lost"
    QTest::addColumn<bool>("stored");

    QTest::newRow("refused: the new account is taken back") << u"refused"_s << false;
    QTest::newRow("stored but its answer lost: read back, the account kept")
        << u"answer lost"_s << true;
}

void RoleStoringTest::addWithoutAnAnswer()
{
    QFETCH(QString, fault);
    QFETCH(bool, stored);
    // Shared between the test and the store's settings, so a fault can be armed after the store
    // has started and the owner has signed up.
    auto faults = std::make_shared<FaultHooks>();
    Owner shop(faultySettings(faults));
    Till till(shop.store, file(u"lost.ini"_s), shop.owner);
    RoleStoring roles(till.clients.rest, till.clients.auth, till.state);
    if (fault == u"refused"_s)
        faults->refuseNextWrite(503, "User Role");
    else
        faults->dropAnswerOfNextWrite("User Role");

    const UserRoleModel role = roleFor(shop.owner, u"caisse@example.com"_s);
    const Result<QString> account =
        finish(roles.add(role, u"caisse@example.com"_s, u"caisse123"_s));
    QCOMPARE(account.ok(), stored);
    // The sign-in account stands only beside a stored role.
    QCOMPARE(signInStatus(shop.store, "caisse@example.com", "caisse123"), stored ? 200 : 400);
    if (stored)
        return;
    // Only the refused row gets this far. The code tells the caller that the role is what failed,
    // and the message is the one for status 503.
    QCOMPARE(account.error().code, QString::fromUtf16(RoleStoring::kRoleNotStored));
    QCOMPARE(account.error().message, RoleStoring::writeFailure(503));
    // Nothing was left behind: the same account can be made again, with its role.
    QVERIFY(finish(roles.add(role, u"caisse@example.com"_s, u"caisse123"_s)));
}

void RoleStoringTest::updateKeepsWhoAndWhose_data()
{
    QTest::addColumn<QString>("roleName");

    QTest::newRow("title, role name and grants are stored") << u"Gestion"_s;
    QTest::newRow("an emptied role name goes") << QString();
}

void RoleStoringTest::updateKeepsWhoAndWhose()
{
    QFETCH(QString, roleName);
    Owner shop;
    const Account sub = shop.store.signUpSubUser(shop.owner, "caisse@example.com");
    Till till(shop.store, file(u"update.ini"_s), shop.owner);
    RoleStoring roles(till.clients.rest, till.clients.auth, till.state);

    // Who the role is for and whose shop it opens are not the update's to change.
    UserRoleModel changed = roleFor(shop.owner, u"autre@example.com"_s);
    // This uid and the address above differ from those of the sub-user on purpose: the checks at
    // the end expect the original values to survive the update.
    changed.databaseId = u"someoneElse"_s;
    changed.userTitle = u"Gérant"_s;
    changed.permissions = only(&Permissions::incomePermission);
    // An empty name becomes no value at all, so the update has to remove the stored field instead
    // of leaving the old name in place.
    changed.userRoleName = roleName.isEmpty() ? std::nullopt : std::optional<QString>(roleName);
    QVERIFY(finish(roles.update(QString::fromStdString(sub.uid), changed)));

    const Json stored = roleAt(shop.store, shop.owner, sub.uid);
    QCOMPARE(stored.value("userTitle", ""), "Gérant");
    QCOMPARE(stored.contains("userRoleName"), !roleName.isEmpty());
    QVERIFY(stored.value("incomePermission", false));
    // Grants are replaced, not merged: the sale must be stored as false, the fallback of true
    // making an absent flag fail.
    QVERIFY(!stored.value("salePermission", true));
    QCOMPARE(stored.value("email", ""), "caisse@example.com");
    QCOMPARE(stored.value("databaseId", ""), shop.owner.uid);
}

void RoleStoringTest::aRefusedUpdateChangesNothing()
{
    auto faults = std::make_shared<FaultHooks>();
    Owner shop(faultySettings(faults));
    const Account sub = shop.store.signUpSubUser(shop.owner, "caisse@example.com");
    Till till(shop.store, file(u"refused.ini"_s), shop.owner);
    RoleStoring roles(till.clients.rest, till.clients.auth, till.state);
    // Taken before the update so the whole record can be compared afterwards; a partly applied
    // change would show in any field.
    const Json before = roleAt(shop.store, shop.owner, sub.uid);
    faults->refuseNextWrite(507, "User Role");

    UserRoleModel changed = roleFor(shop.owner, u"caisse@example.com"_s);
    changed.userTitle = u"Gérant"_s;
    const Result<Done> sent = finish(roles.update(QString::fromStdString(sub.uid), changed));
    QVERIFY(!sent);
    QCOMPARE(sent.error().message, diskFullError().message);
    TQ_COMPARE_JSON(roleAt(shop.store, shop.owner, sub.uid), before);
}

// The password decides only whether the sign-in account can be deleted. The role goes in both
// rows.
void RoleStoringTest::removal_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accountDeleted");

    QTest::newRow("with the sub-user's password") << u"caisse123"_s << true;
    QTest::newRow("with a wrong password the access goes all the same") << u"changed456"_s << false;
}

// `remove` succeeds as soon as the access is gone. An empty text in the result means the account
// went too; otherwise the text is not empty and the account can still sign in, though the shop is
// closed to it.
void RoleStoringTest::removal()
{
    QFETCH(QString, password);
    QFETCH(bool, accountDeleted);
    Owner shop;
    const Account sub = shop.store.signUpSubUser(shop.owner, "caisse@example.com", "caisse123");
    Till till(shop.store, file(u"remove.ini"_s), shop.owner);
    RoleStoring roles(till.clients.rest, till.clients.auth, till.state);
    // The request path is sent as written, so the space in the record's name has to be encoded.
    const std::string profile = "/" + shop.owner.uid + "/Personal%20Information.json";
    // Shows that the token opens the shop beforehand; without this, the 401 further down could
    // have another cause than the removal.
    QCOMPARE(shop.store.send(sub, "GET", profile).status, 200);

    const Result<QString> removed =
        finish(roles.remove(QString::fromStdString(sub.uid), u"caisse@example.com"_s, password));
    QVERIFY(removed);
    QCOMPARE(removed.value().isEmpty(), accountDeleted);
    QCOMPARE(till.clients.session.uid(), QString::fromStdString(shop.owner.uid));
    QVERIFY(roleAt(shop.store, shop.owner, sub.uid).is_null());
    // The sub-user reaches nothing of the shop with the token it held.
    QCOMPARE(shop.store.send(sub, "GET", profile).status, 401);
    // Compared as yes or no, so the row with the wrong password also proves that the account is
    // still there under its old password.
    QCOMPARE(signInStatus(shop.store, sub.email, sub.password) == 200, !accountDeleted);
}

// The password given is the right one, so an account deletion would have gone through if tried.
// That the sub-user can still sign in shows that a refused role write stops the removal before the
// account is touched, leaving role and account together as they were.
void RoleStoringTest::aRefusedRemovalKeepsTheAccess()
{
    auto faults = std::make_shared<FaultHooks>();
    Owner shop(faultySettings(faults));
    const Account sub = shop.store.signUpSubUser(shop.owner, "caisse@example.com", "caisse123");
    Till till(shop.store, file(u"kept.ini"_s), shop.owner);
    RoleStoring roles(till.clients.rest, till.clients.auth, till.state);
    faults->refuseNextWrite(503, "User Role");

    const Result<QString> removed = finish(
        roles.remove(QString::fromStdString(sub.uid), u"caisse@example.com"_s, u"caisse123"_s));
    QVERIFY(!removed);
    QCOMPARE(removed.error().message, RoleStoring::writeFailure(503));
    QVERIFY(!roleAt(shop.store, shop.owner, sub.uid).is_null());
    QCOMPARE(signInStatus(shop.store, sub.email, sub.password), 200);
}

QTEST_GUILESS_MAIN(RoleStoringTest)
#include "role_storing_test.moc"
