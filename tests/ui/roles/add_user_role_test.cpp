/*
 * Runs the sub-user creation dialog against a store started for the test and checks both what the
 * user sees and what the store ends up holding. Most tests sign up an owner in the store, sign
 * that owner in through a TestApp, fill the dialog's fields and permission grid, and wait for
 * create() with finish(). The result is then read from the app side (overlay, session, router
 * depth) and from the store side (role records, sign-in replies). Every test function builds its
 * own store and settings folder, so the same e-mails can be reused from one data row to the next.
 */
#include "ui/roles/add_user_role.h"

#include "http/fault_hooks.h"
#include "role_test_support.h"
#include "ui/roles/role_texts.h"
#include "ui/roles/permission_grid.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/side_bar_widget.h"

#include <QCheckBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row,
// fetching the columns by name. A column renamed in one slot must be renamed in the other too.
class AddUserRoleTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. Test mode moves the standard paths to separate test
    // locations, so a run does not touch the user's real settings or data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void fieldChecks_data();
    void fieldChecks();
    void aPermissionComesBeforeTheFields();
    void creationGivesTheSubUserTheShop();
    void refusedAccounts_data();
    void refusedAccounts();
    void roleWriteWithoutAnAnswer_data();
    void roleWriteWithoutAnAnswer();
};

void AddUserRoleTest::fieldChecks_data()
{
    // Both lists run parallel to the fields list in fieldChecks, so the order of the four entries
    // matters. An empty message means that the field passes.
    QTest::addColumn<QStringList>("typed"); // e-mail, password, confirmation, title
    QTest::addColumn<QStringList>("messages");

    const QString emptyPassword = u"Le mot de passe ne peut pas être vide"_s;
    const QString shortPassword = u"Veuillez entrer un mot de passe plus grand"_s;
    const QString mismatch = u"Mot de passe and confirm password does not match"_s;
    QTest::newRow("every field empty")
        << QStringList{QString(), QString(), QString(), QString()}
        << QStringList{u"L'e-mail ne peut pas être vide"_s, emptyPassword, emptyPassword,
                       u"Le titre ou nom de l'utilisateur ne peut pas être vide"_s};
    QTest::newRow("an e-mail without an at sign")
        << QStringList{u"caisse.example.com"_s, u"secret123"_s, u"secret123"_s, u"Caisse"_s}
        << QStringList{u"Veuillez entrer un email valide"_s, QString(), QString(), QString()};
    // The two entries match, so the confirmation gets past the comparison and reports the length
    // problem itself, just as the password does.
    QTest::newRow("three characters, confirmed")
        << QStringList{u"c@x"_s, u"abc"_s, u"abc"_s, u"Caisse"_s}
        << QStringList{QString(), shortPassword, shortPassword, QString()};
    // "abc" is both too short and different from "secret123". The expected message is the
    // mismatch, which fixes the order of the checks: equality before length.
    QTest::newRow("a short confirmation that differs is a mismatch first")
        << QStringList{u"c@x"_s, u"secret123"_s, u"abc"_s, u"Caisse"_s}
        << QStringList{QString(), QString(), mismatch, QString()};
    QTest::newRow("the confirmation compares case")
        << QStringList{u"c@x"_s, u"Secret123"_s, u"secret123"_s, u"Caisse"_s}
        << QStringList{QString(), QString(), mismatch, QString()};
    // These are the loosest values accepted: a lone "@" is enough for the e-mail, four characters
    // are enough where "abc" was refused, and a single space counts as a title because it is not
    // empty.
    QTest::newRow("four characters and a blank title pass")
        << QStringList{u"@"_s, u"abcd"_s, u"abcd"_s, u" "_s}
        << QStringList{QString(), QString(), QString(), QString()};
}

void AddUserRoleTest::fieldChecks()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, messages);
    // Locals are destroyed in reverse order, so the dialog goes first, then the app, the store and
    // last the folder holding the settings file. Keep this order, since the dialog uses the app's
    // context and the app uses the store.
    QTemporaryDir dir;
    RunningStore store;
    TestApp app(store, dir.filePath(u"till.ini"_s));
    AddUserRole dialog(app.context);
    const QList<FormField*> fields = {dialog.emailField(), dialog.passwordField(),
                                      dialog.confirmationField(), dialog.titleField()};
    // All texts are set before the first check, because the verdict on the confirmation depends on
    // what the password field holds.
    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setText(typed[i]);
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(fields[i]->check(), messages[i]);
}

void AddUserRoleTest::aPermissionComesBeforeTheFields()
{
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("patron@example.com");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);
    AddUserRole dialog(app.context);

    // Nothing is ticked and every field is empty, so both kinds of check would fail. Only the
    // permission message appears and the e-mail field stays without an error, which shows that the
    // field checks were not reached.
    QVERIFY(!finish(dialog.create()));
    QCOMPARE(app.overlay.text(), u"Vous devez donner la permission"_s);
    QCOMPARE(dialog.emailField()->error(), QString());

    // One ticked box satisfies the permission check, so the next attempt gets as far as the empty
    // e-mail.
    dialog.grid()->box(u"Revenu"_s)->click();
    QVERIFY(!finish(dialog.create()));
    QCOMPARE(dialog.emailField()->error(), u"L'e-mail ne peut pas être vide"_s);
}

void AddUserRoleTest::creationGivesTheSubUserTheShop()
{
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("patron@example.com");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    addDashboard(app);
    app.signIn(owner);
    // Taken after sign-in, so that pages opened by signing in do not count towards the one page a
    // successful creation adds.
    const int depth = app.router.depth();

    AddUserRole dialog(app.context);
    dialog.grid()->box(u"Ventes"_s)->click();
    dialog.grid()->box(u"Registre"_s)->click();
    // Typed in mixed case on purpose: the role record must hold the address in lower case, and the
    // second till signs in with that form.
    dialog.emailField()->setText(u"Caisse@Example.com"_s);
    dialog.passwordField()->setText(u"caisse123"_s);
    dialog.confirmationField()->setText(u"caisse123"_s);
    dialog.titleField()->setText(u"Caisse 1"_s);
    dialog.roleNameField()->setText(u"Caissier"_s);
    QVERIFY(finish(dialog.create()));

    // The owner never left.
    const QString ownerId = QString::fromStdString(owner.uid);
    QCOMPARE(app.clients.session.uid(), ownerId);
    QCOMPARE(app.state.activeDatabaseId(), ownerId);
    QCOMPARE(app.overlay.text(), u"Ajouté avec succès"_s);
    QCOMPARE(app.router.depth(), depth + 1);
    QVERIFY(!dialog.isVisible());

    const QJsonObject roles = rolesOf(store, owner);
    QCOMPARE(roles.size(), 1);
    // Safe to dereference because a failed QCOMPARE returns from the test, so exactly one role
    // exists here.
    const QJsonObject record = roles.begin().value().toObject();
    QCOMPARE(record.value(u"email"_s).toString(), u"caisse@example.com"_s);
    QCOMPARE(record.value(u"databaseId"_s).toString(), ownerId);
    QCOMPARE(record.value(u"userRoleName"_s).toString(), u"Caissier"_s);
    QVERIFY(!record.contains(u"mdp"_s));

    // The sub-user, on another till, lands on the owner's shop with only what was ticked.
    QTemporaryDir otherDir;
    TestApp till(store, otherDir.filePath(u"till.ini"_s));
    till.logIn.setEmail(u"caisse@example.com"_s);
    till.logIn.setPassword(u"caisse123"_s);
    const Result<SignInOutcome> signedIn = finish(till.logIn.signIn());
    QVERIFY(signedIn.ok());
    QCOMPARE(signedIn.value().kind, SignInOutcome::Kind::SubUser);
    QCOMPARE(till.state.activeDatabaseId(), ownerId);
    // The role is filed under the sub-user's own uid, while its databaseId names the owner's shop.
    QCOMPARE(roles.begin().key(), till.clients.session.uid());
    SideBarWidget sideBar(till.context, SideBarEntry::Dashboard);
    QVERIFY(!sideBar.rowTitles().contains(u"Rôle utilisateur"_s));
    // The grid and the side bar do not share all their labels: ticking "Ventes" in the grid grants
    // "Point de vente" here, and the side bar's own "Ventes" stays denied.
    QVERIFY(sideBar.checkPermission(u"Point de vente"_s));
    QVERIFY(sideBar.checkPermission(u"Registre"_s));
    QVERIFY(!sideBar.checkPermission(u"Achat"_s));
    QVERIFY(!sideBar.checkPermission(u"Ventes"_s));
}

void AddUserRoleTest::refusedAccounts_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("bar");

    QTest::newRow("the owner's own e-mail") << u"patron@example.com"_s << u"caisse123"_s
                                            << u"Le compte existe déjà pour cet e-mail.."_s;
    // "abcd" passes the dialog's own check, as the four-character row in fieldChecks_data shows,
    // so the refusal has to come from the account service.
    QTest::newRow("a password the service finds too weak")
        << u"caisse@example.com"_s << u"abcd"_s << u"Le mot de passe fourni est trop faible."_s;
}

void AddUserRoleTest::refusedAccounts()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, bar);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("patron@example.com");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    addDashboard(app);
    app.signIn(owner);
    const int depth = app.router.depth();

    AddUserRole dialog(app.context);
    dialog.grid()->box(u"Tout"_s)->click();
    dialog.emailField()->setText(email);
    dialog.passwordField()->setText(password);
    dialog.confirmationField()->setText(password);
    dialog.titleField()->setText(u"Caisse"_s);
    // Whichever way the account is refused, the owner must stay signed in, no page may open and no
    // role may be written.
    QVERIFY(!finish(dialog.create()));

    QCOMPARE(app.overlay.text(), u"Échec avec erreur"_s);
    QCOMPARE(app.overlay.messageBarText(), bar);
    QCOMPARE(app.clients.session.uid(), QString::fromStdString(owner.uid));
    QCOMPARE(app.router.depth(), depth);
    QVERIFY(rolesOf(store, owner).isEmpty());
}

void AddUserRoleTest::roleWriteWithoutAnAnswer_data()
{
    QTest::addColumn<QString>("fault"); // "refused" or "answer lost"
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("bar");

    // The expected text comes from the same function the role code offers for a failed write, here
    // with the status that the fault hook is told to return.
    QTest::newRow("refused: the new account is taken back")
        << u"refused"_s << false << RoleStoring::writeFailure(503);
    // The bar text is empty because this row ends in the success branch, which returns before the
    // column is compared.
    QTest::newRow("stored but its answer lost: read back, the account kept")
        << u"answer lost"_s << true << QString();
}

void AddUserRoleTest::roleWriteWithoutAnAnswer()
{
    QFETCH(QString, fault);
    QFETCH(bool, stored);
    QFETCH(QString, bar);
    QTemporaryDir dir;
    auto faults = std::make_shared<tq::store::FaultHooks>();
    tq::store::StoreSettings settings = testSettings();
    // The test and the store share the hooks, so a fault can still be armed after the store has
    // started.
    settings.faults = faults;
    RunningStore store(settings);
    const Account owner = store.signUpOwner("patron@example.com");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    addDashboard(app);
    app.signIn(owner);
    const int depth = app.router.depth();
    // Armed only after sign-up and sign-in, and aimed at "User Role", so that the fault meets the
    // dialog's role write and not the setup. It covers one write only, which is what lets the
    // second create() at the end succeed.
    if (fault == u"refused"_s)
        faults->refuseNextWrite(503, "User Role");
    else
        faults->dropAnswerOfNextWrite("User Role");

    AddUserRole dialog(app.context);
    dialog.grid()->box(u"Ventes"_s)->click();
    dialog.emailField()->setText(u"caisse@example.com"_s);
    dialog.passwordField()->setText(u"caisse123"_s);
    dialog.confirmationField()->setText(u"caisse123"_s);
    dialog.titleField()->setText(u"Caisse"_s);
    QCOMPARE(finish(dialog.create()), stored);

    QCOMPARE(app.clients.session.uid(), QString::fromStdString(owner.uid));
    QCOMPARE(rolesOf(store, owner).size(), stored ? 1 : 0);
    // The sign-in account stands only beside a stored role.
    const Reply signIn = store.auth(
        "signInWithPassword",
        {{"email", "caisse@example.com"}, {"password", "caisse123"}, {"returnSecureToken", true}});
    // 200 means the account still exists with this password; 400 means it was removed again after
    // the role write was refused.
    QCOMPARE(signIn.status, stored ? 200 : 400);
    if (stored) {
        QCOMPARE(app.overlay.text(), u"Ajouté avec succès"_s);
        QCOMPARE(app.router.depth(), depth + 1);
        return;
    }
    QCOMPARE(app.overlay.text(), u"Échec avec erreur"_s);
    QCOMPARE(app.overlay.messageBarText(), bar);
    QCOMPARE(app.router.depth(), depth);
    // Nothing was left behind: the same account can be made again, with its role.
    QVERIFY(finish(dialog.create()));
    QCOMPARE(rolesOf(store, owner).size(), 1);
}

// Supplies main() with the application object that the widgets need. The moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(AddUserRoleTest)
#include "add_user_role_test.moc"
