/*
 * Runs a role repository against a real running store and checks which role records an owner, a
 * sub-user and a stranger to the shop can read. Every test starts its own store, signs up the
 * accounts it needs, signs one in through a Till and waits for the repo's task with finish(). The
 * store must be filled before the read, and a fault is armed just ahead of the read it is meant
 * for. Refusals are compared by code or status, so a failed read cannot pass for an empty list.
 */
#include "repository/user_role_repo.h"

#include "cloud/shop_till.h"
#include "http/fault_hooks.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// One till signed in as `as`, working on `node`, with the role reads.
struct Till : ShopTill {
    Till(RunningStore& store, const QString& settingsFile, const Account& as, const QString& node)
        : ShopTill(store, settingsFile, as, node)
        , repo(clients.rest, state)
    {
    }

    // Built from the client and state of the ShopTill base, which C++ initialises before this
    // member.
    UserRoleRepo repo;
};

QStringList keysOf(const QList<UserRoleModel>& roles)
{
    QStringList keys;
    for (const UserRoleModel& role : roles)
        keys << role.roleKey.value_or(u"<none>"_s);
    return keys;
}

} // namespace

class UserRoleRepoTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void anOwnerListsOnlyItsOwnShopsRoles();
    void aShopWithoutRoles();
    void aDamagedRecordHidesNoOther();
    void aRefusedListIsAnErrorNotAnEmptyList_data();
    void aRefusedListIsAnErrorNotAnEmptyList();
    void aSubUserCannotListItsShopsRoles();
    void ownRole();
    void anotherShopsRoleIsNotReadable();

private:
    // Holds the tills' settings files for the whole run; QTemporaryDir deletes them when the test
    // object goes.
    QTemporaryDir m_dir;
};

void UserRoleRepoTest::initTestCase()
{
    // Test mode moves the standard paths elsewhere, so a run leaves the user's own settings alone.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void UserRoleRepoTest::anOwnerListsOnlyItsOwnShopsRoles()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account other = store.signUpOwner("other@example.com");
    const Account first = store.signUpSubUser(owner, "caisse1@example.com");
    const Account second = store.signUpSubUser(owner, "caisse2@example.com");
    // The other shop needs a role too: a list that ignored the shop would then give three keys,
    // not two.
    store.signUpSubUser(other, "ailleurs@example.com");
    Till till(store, m_dir.filePath(u"owner.ini"_s), owner, q(owner.uid));

    QStringList expected = {q(first.uid), q(second.uid)};
    // The keys are compared in the order the repo gives them, and sign-up order need not be key
    // order, hence the sort.
    expected.sort();
    const Result<RecordList<UserRoleModel>> roles = finish(till.repo.getAllUserRole());
    QVERIFY(roles.ok());
    QCOMPARE(keysOf(roles.value().records), expected);
    for (const UserRoleModel& role : roles.value().records)
        QCOMPARE(role.databaseId, q(owner.uid));

    const Result<RecordList<UserRoleModel>> fromAdmin = finish(till.repo.getAllUserRoleFromAdmin());
    QVERIFY(fromAdmin.ok());
    QCOMPARE(keysOf(fromAdmin.value().records), expected);
}

void UserRoleRepoTest::aShopWithoutRoles()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    Till till(store, m_dir.filePath(u"empty.ini"_s), owner, q(owner.uid));

    const Result<RecordList<UserRoleModel>> roles = finish(till.repo.getAllUserRole());
    QVERIFY(roles.ok());
    QVERIFY(roles.value().records.isEmpty());

    // The two reads differ on the same empty shop: the plain list succeeds with no records, this
    // one fails with NO_ROLE.
    const Result<RecordList<UserRoleModel>> fromAdmin = finish(till.repo.getAllUserRoleFromAdmin());
    QVERIFY(!fromAdmin.ok());
    QCOMPARE(fromAdmin.error().code, u"NO_ROLE"_s);
}

void UserRoleRepoTest::aDamagedRecordHidesNoOther()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account kept = store.signUpSubUser(owner, "caisse1@example.com");
    const Account damaged = store.signUpSubUser(owner, "caisse2@example.com");
    // Taking one field out of an otherwise full record makes the missing permission the only
    // reason to skip it.
    Json record = roleRecord(damaged.email, owner.uid);
    record.erase("stockPermission");
    store.seed({"Admin Panel", "User Role", damaged.uid}, record);
    Till till(store, m_dir.filePath(u"damaged.ini"_s), owner, q(owner.uid));

    const Result<RecordList<UserRoleModel>> roles = finish(till.repo.getAllUserRole());
    QVERIFY(roles.ok());
    QCOMPARE(keysOf(roles.value().records), QStringList{q(kept.uid)});
    // The skipped count tells the caller that the list is shorter than what the store holds.
    QCOMPARE(roles.value().skipped, 1);
}

void UserRoleRepoTest::aRefusedListIsAnErrorNotAnEmptyList_data()
{
    QTest::addColumn<bool>("fromAdmin");
    QTest::addColumn<int>("status");
    QTest::newRow("list, unavailable") << false << 503;
    QTest::newRow("list, server error") << false << 500;
    QTest::newRow("role details, unavailable") << true << 503;
}

void UserRoleRepoTest::aRefusedListIsAnErrorNotAnEmptyList()
{
    QFETCH(bool, fromAdmin);
    QFETCH(int, status);
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUpOwner("owner@example.com");
    store.signUpSubUser(owner, "caisse@example.com");
    Till till(store, m_dir.filePath(u"refused.ini"_s), owner, q(owner.uid));

    // Armed after the sign-ups and the sign-in, so that the refusal meets the list read and not
    // the set-up.
    faults->refuseNextRead(status, "User Role");
    const Result<RecordList<UserRoleModel>> roles =
        finish(fromAdmin ? till.repo.getAllUserRoleFromAdmin() : till.repo.getAllUserRole());
    QVERIFY(!roles.ok());
    QCOMPARE(roles.error().code, u"READ_FAILED"_s);
    QCOMPARE(roles.error().status, status);
    QVERIFY(isClean(roles.error(), {}));
}

void UserRoleRepoTest::aSubUserCannotListItsShopsRoles()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");
    // The sub-user works on the owner's node, so what is refused is its rank in the shop and not a
    // wrong node.
    Till till(store, m_dir.filePath(u"sub.ini"_s), sub, q(owner.uid));

    const Result<RecordList<UserRoleModel>> roles = finish(till.repo.getAllUserRole());
    QVERIFY(!roles.ok());
    QCOMPARE(roles.error().status, 401);
}

void UserRoleRepoTest::ownRole()
{
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUpOwner("owner@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");

    Till ownerTill(store, m_dir.filePath(u"own-owner.ini"_s), owner, q(owner.uid));
    // An owner has no role record of its own: the read succeeds with an empty optional, which
    // differs from a failed lookup.
    const Result<std::optional<UserRoleModel>> none = finish(ownerTill.repo.ownRole(q(owner.uid)));
    QVERIFY(none.ok());
    QVERIFY(!none.value().has_value());

    Till subTill(store, m_dir.filePath(u"own-sub.ini"_s), sub, q(owner.uid));
    const Result<std::optional<UserRoleModel>> role = finish(subTill.repo.ownRole(q(sub.uid)));
    QVERIFY(role.ok());
    QVERIFY(role.value().has_value());
    QCOMPARE(role.value()->roleKey, std::optional<QString>(q(sub.uid)));
    QCOMPARE(role.value()->databaseId, q(owner.uid));

    // The same till has just read this role, so only the refusal can explain the error that
    // follows.
    faults->refuseNextRead(503, "User Role");
    const Result<std::optional<UserRoleModel>> refused = finish(subTill.repo.ownRole(q(sub.uid)));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().code, u"ROLE_LOOKUP_FAILED"_s);

    // A key that would climb out of its path gets INVALID_NODE, apart from the code for a lookup
    // that failed.
    const Result<std::optional<UserRoleModel>> badId = finish(subTill.repo.ownRole(u"../x"_s));
    QVERIFY(!badId.ok());
    QCOMPARE(badId.error().code, u"INVALID_NODE"_s);
}

void UserRoleRepoTest::anotherShopsRoleIsNotReadable()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account other = store.signUpOwner("other@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");
    Till till(store, m_dir.filePath(u"other.ini"_s), other, q(other.uid));

    // The uid exists but belongs to another shop: the answer is 401, not the empty optional of a
    // missing role.
    const Result<std::optional<UserRoleModel>> role = finish(till.repo.ownRole(q(sub.uid)));
    QVERIFY(!role.ok());
    QCOMPARE(role.error().status, 401);
}

// Runs without a GUI application. The moc file is included below because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(UserRoleRepoTest)
#include "user_role_repo_test.moc"
