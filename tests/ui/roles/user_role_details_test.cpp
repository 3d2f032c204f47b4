/*
 * Runs the role dialog against a running store: how it opens, what an update writes, and what
 * removing a sub-user takes away. The store tests sign up an owner and a sub-user, hand the dialog
 * the role as read back from the store, act on it, and then judge by the stored records, the
 * overlay and the session rather than by the dialog alone. The locals are declared in the order
 * store, app, dialog, so that they are destroyed in reverse and the dialog goes before what it
 * works on.
 */
#include "ui/roles/user_role_details.h"

#include "role_test_support.h"
#include "ui/roles/permission_grid.h"
#include "ui/shell/form_kit.h"

#include <QCheckBox>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;

namespace {

// The role as the list hands it over: read from the store, keyed by the sub-user's id.
UserRoleModel storedRole(RunningStore& store, const Account& owner, const Account& sub)
{
    const QJsonObject roles = rolesOf(store, owner);
    Result<UserRoleModel> role =
        UserRoleModel::fromJson(roles.value(QString::fromStdString(sub.uid)));
    // The test macros return from a void function and cannot be used in a helper that returns a
    // value, so an unreadable record aborts the run instead.
    if (!role)
        qFatal("unreadable role");
    // fromJson() sees only the record's value, not the key it was filed under, so the key is
    // filled in by hand.
    role.value().roleKey = QString::fromStdString(sub.uid);
    return role.value();
}

} // namespace

class UserRoleDetailsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Points the standard paths at Qt's test locations, so a run does not touch the user's own
    // settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void opensWithTheRole();
    void update_data();
    void update();
    void removal_data();
    void removal();
};

// The role is made up in memory and no sub-user exists in the store, as the dialog is only opened
// here, never saved.
void UserRoleDetailsTest::opensWithTheRole()
{
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("patron@example.com");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);
    UserRoleModel role;
    role.email = u"caisse@example.com"_s;
    role.userTitle = u"Caisse"_s;
    // The default role grants everything, so this leaves exactly one grant off: Ventes must open
    // ticked and Liste des ventes not.
    role.permissions.salesListPermission = false;
    role.hasStoredPassword = true;
    UserRoleDetails dialog(app.context, role);

    QVERIFY(dialog.grid()->box(u"Ventes"_s)->isChecked());
    QVERIFY(!dialog.grid()->box(u"Liste des ventes"_s)->isChecked());
    QVERIFY(!dialog.grid()->all());
    QVERIFY(dialog.emailField()->isReadOnly());
    QCOMPARE(dialog.roleNameField()->text(), QString());
    QVERIFY(dialog.passwordLine()->text().startsWith(u"Mot de passe: "_s));
    // Only the flag was set, no password text, yet something has to follow the label.
    QVERIFY(dialog.passwordLine()->text().size() > u"Mot de passe: "_s.size());
}

void UserRoleDetailsTest::update_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("roleName");
    QTest::addColumn<bool>("stored");
    // An empty overlay text means the overlay is not checked in that row, whereas titleError is
    // compared in every row.
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<QString>("titleError");

    // "Tout" opens unticked, so the first click ticks all, the second clears all, and Revenu is
    // then the only grant left, whatever the stored role held.
    const QStringList onlyIncome = {u"Tout"_s, u"Tout"_s, u"Revenu"_s};
    QTest::newRow("title, role name and grants are stored")
        << onlyIncome << u"Gérant"_s << u"Gestion"_s << true << u"Mise à jour réussie"_s
        << QString();
    QTest::newRow("an emptied role name goes")
        << onlyIncome << u"Gérant"_s << QString() << true << u"Mise à jour réussie"_s << QString();
    // The two clicks leave no grant at all, and the title is valid, so the refusal can only come
    // from the missing grant.
    QTest::newRow("no grant is refused")
        << QStringList{u"Tout"_s, u"Tout"_s} << u"Gérant"_s << QString() << false
        << u"Vous devez donner la permission"_s << QString();
    QTest::newRow("an empty title is refused")
        << onlyIncome << QString() << QString() << false << QString()
        << u"Le titre de l'utilisateur ne peut pas être vide"_s;
}

void UserRoleDetailsTest::update()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, title);
    QFETCH(QString, roleName);
    QFETCH(bool, stored);
    QFETCH(QString, overlay);
    QFETCH(QString, titleError);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("patron@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com", "caisse123");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);
    // Taken before the dialog exists, so a refused update can be compared with the roles as they
    // were.
    const QJsonObject before = rolesOf(store, owner);
    // As the role list does: the dialog's reload then brings the stored record back.
    const ProviderWatch watch = app.providers.userRoleProvider.watch();

    UserRoleDetails dialog(app.context, storedRole(store, owner, sub));
    for (const QString& label : clicks)
        dialog.grid()->box(label)->click();
    dialog.titleField()->setText(title);
    dialog.roleNameField()->setText(roleName);
    QCOMPARE(finish(dialog.update()), stored);
    QCOMPARE(dialog.titleField()->error(), titleError);
    if (!overlay.isEmpty())
        QCOMPARE(app.overlay.text(), overlay);

    const QJsonObject after = rolesOf(store, owner);
    // A refusal must leave all the shop's roles as they were. The checks below describe a written
    // record, so the row ends here.
    if (!stored) {
        QCOMPARE(after, before);
        return;
    }
    const QJsonObject record = after.value(QString::fromStdString(sub.uid)).toObject();
    QCOMPARE(record.value(u"userTitle"_s).toString(), title);
    // Tests for the key itself: reading the value would give an empty string both for a missing
    // name and for one stored empty.
    QCOMPARE(record.contains(u"userRoleName"_s), !roleName.isEmpty());
    // Income is the one box ticked after the clearing, so it must be true in the record while the
    // sale grant is gone.
    QCOMPARE(record.value(u"incomePermission"_s).toBool(), true);
    QCOMPARE(record.value(u"salePermission"_s).toBool(), false);
    // The email and the shop's id are not edited in the dialog, and the update must not lose them.
    QCOMPARE(record.value(u"email"_s).toString(), u"caisse@example.com"_s);
    QCOMPARE(record.value(u"databaseId"_s).toString(), QString::fromStdString(owner.uid));
    // The list other screens read has to show the new title too, not just the store.
    QCOMPARE(app.providers.userRoleProvider.data()->records.first().userTitle, title);
}

void UserRoleDetailsTest::removal_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accountDeleted");

    QTest::newRow("with the sub-user's password") << u"caisse123"_s << true;
    // This differs from the password the sub-user signed up with. The removal still counts as
    // done, but the account itself stays.
    QTest::newRow("with a wrong password the access goes all the same") << u"changed456"_s << false;
}

void UserRoleDetailsTest::removal()
{
    QFETCH(QString, password);
    QFETCH(bool, accountDeleted);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("patron@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com", "caisse123");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    // The removal ends on the dashboard, so its route has to be there before the dialog acts.
    addDashboard(app);
    app.signIn(owner);
    const int depth = app.router.depth();
    // A collection every role reads: a sub-user never reads the node whole.
    const std::string shop = "/" + owner.uid + "/Personal%20Information.json";
    // Shows that the token works beforehand, so the 401 further down is due to the removal.
    QCOMPARE(store.send(sub, "GET", shop).status, 200);

    UserRoleDetails dialog(app.context, storedRole(store, owner, sub));
    // An empty password is turned down with a message, and the same dialog can then be used for
    // the real attempt.
    QVERIFY(!finish(dialog.remove(QString())));
    QCOMPARE(app.overlay.text(), u"Veuillez entrer le mot de passe"_s);
    QVERIFY(finish(dialog.remove(password)));

    // Removing someone else's account must leave the owner signed in.
    QCOMPARE(app.clients.session.uid(), QString::fromStdString(owner.uid));
    QCOMPARE(app.router.depth(), depth + 1);
    QVERIFY(rolesOf(store, owner).isEmpty());
    // remove() succeeds in both rows, so the kind of overlay is what tells the owner whether the
    // account went as well.
    QCOMPARE(app.overlay.kind(), accountDeleted ? Overlay::Kind::Success : Overlay::Kind::Error);
    // The sub-user reaches nothing of the shop: neither with the token it held...
    QCOMPARE(store.send(sub, "GET", shop).status, 401);
    // ...nor by signing in again.
    const Reply again =
        store.auth("signInWithPassword",
                   {{"email", sub.email}, {"password", sub.password}, {"returnSecureToken", true}});
    QCOMPARE(again.status == 200, !accountDeleted);
    if (again.status == 200) {
        // Only the token is replaced. A 401 with a brand new token shows that the access itself is
        // gone, not just that an old token was dropped.
        Account fresh = sub;
        fresh.idToken = again.json().at("idToken");
        QCOMPARE(store.send(fresh, "GET", shop).status, 401);
    }
}

QTEST_MAIN(UserRoleDetailsTest)
#include "user_role_details_test.moc"
