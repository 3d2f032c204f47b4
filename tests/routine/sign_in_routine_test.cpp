/*
 * Drives the sign-up and sign-in screens' routines against a store started for the test, and
 * checks the three places where a sign-in leaves its mark: the sign-in state in memory, the
 * account session and the settings file on disk. A sign-in first has the service accept the
 * password, then looks up a role under the account's id; a role leads to the shop it names, no
 * role to the account's own node. Tests of failures take a snapshot of the three places before and
 * compare it after. The rest covers restoring from the settings in a later run, signing out, and
 * accounts made beside the running session.
 */
#include "routine/sign_in_routine.h"

#include "cloud/cloud_test_support.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "http/fault_hooks.h"
#include "routine_test.h"

#include <QFile>
#include <QMap>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// Long enough for the service, which refuses "abc" as too weak in serviceRefusals, and the default
// of the till's helpers.
const QString kPassword = u"secret123"_s;

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Without hooks the store runs with a null pointer for its faults. The privacy flag decides
// whether an unknown e-mail and a wrong password get different codes.
StoreSettings storeSettings(bool emailPrivacy, const std::shared_ptr<FaultHooks>& faults = {})
{
    StoreSettings settings = testSettings();
    settings.auth.emailPrivacy = emailPrivacy;
    settings.faults = faults;
    return settings;
}

// Gives one character per permission in a fixed order, so a difference can be read off by
// position: with sales and the ledger refused, the first and the last of the fifteen are 0. A
// permission added to Permissions has to be added here too, or the comparisons will not see it.
QString describeGrants(const Permissions& p)
{
    QString bits;
    for (const bool granted :
         {p.salePermission, p.partiesPermission, p.purchasePermission, p.productPermission,
          p.profileEditPermission, p.addExpensePermission, p.lossProfitPermission,
          p.dueListPermission, p.stockPermission, p.reportsPermission, p.salesListPermission,
          p.purchaseListPermission, p.dailyTransActionPermission, p.incomePermission,
          p.ledgerPermission})
        bits += granted ? u'1' : u'0';
    return bits;
}

// The whole sign-in state as one text, so that a comparison shows what differs.
QString describe(const SignInState::Values& v)
{
    // The arguments are put in together in one pass, so a title or role name that itself holds
    // something like %1 is left as it is.
    return u"email=%1 node=%2 subUser=%3 title=%4 role=%5 grants=%6"_s.arg(
        v.email, v.activeDatabaseId, v.isSubUser ? u"yes"_s : u"no"_s, v.subUserTitle, v.roleName,
        describeGrants(v.permissions));
}

// The settings file as it stands on disk: another instance of the program reads it there, and
// a QSettings of this process could answer from its cache.
QString settingsOnDisk(const QString& path)
{
    // A file that cannot be opened gives the same answer as an empty one: the four keys absent.
    // Changes that QSettings has not yet written out do not show here.
    QFile file(path);
    QMap<QString, QString> stored;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The line is cut at its first equals sign, so further ones stay in the value. Lines
            // without one, such as a section header, are skipped.
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                stored.insert(QString::fromUtf8(line.left(equals)).trimmed(),
                              QString::fromUtf8(line.mid(equals + 1)).trimmed());
        }
    }
    QStringList out;
    // The marker keeps a missing key apart from an empty value: an owner's title reads
    // "subUserTitle=", while a key never written reads "<absent>".
    for (const QString& key : {u"userId"_s, u"subUserTitle"_s, u"isSubUser"_s, u"loginOrNot"_s})
        out << key + u'=' + stored.value(key, u"<absent>"_s);
    return out.join(u' ');
}

// One till: its clients, its settings file and the two routines behind its screens.
struct Till {
    Till(const CloudOptions& options, QString file)
        : settingsFile(std::move(file))
        , auth(network, options)
        , session(auth)
        , rest(network, session, options.requestTimeoutMs)
        , settings(settingsFile, QSettings::IniFormat)
        , state(options.databaseUrl, settings)
        , logIn(network, session, state)
        , signUp(session, state)
    {
    }

    // Both fields are set again for each try because the routine drops its password once a try has
    // ended, whether it succeeded or not.
    Result<SignInOutcome> signIn(const QString& email, const QString& password = kPassword)
    {
        logIn.setEmail(email);
        logIn.setPassword(password);
        return finish(logIn.signIn());
    }
    Result<SignInOutcome> signIn(const Account& account)
    {
        return signIn(q(account.email), q(account.password));
    }
    Result<SignUpOutcome> signUpWith(const QString& email, const QString& password = kPassword)
    {
        signUp.setEmail(email);
        signUp.setPassword(password);
        return finish(signUp.signUp());
    }
    // One text over memory, session and disk, so that comparing it before and after shows that a
    // step touched none of them.
    QString snapshot() const
    {
        return describe(state.values()) + u" | session="_s + session.uid() + u" | "_s +
               settingsOnDisk(settingsFile);
    }

    // The members are built in this order, whatever the order of the initialiser list: the clients
    // need the network, the state needs the settings, and the two routines need the session and
    // the state. Moving one above what it is built from would hand over an object that does not
    // exist yet.
    QString settingsFile;
    QNetworkAccessManager network;
    AuthClient auth;
    AuthSession session;
    RestClient rest;
    QSettings settings;
    SignInState state;
    LogInRepo logIn;
    SignUpRepo signUp;
};

// Nothing a user is shown may carry an address, a token (a JWT starts "eyJ") or the password.
bool carriesNoSecret(const Error& error, const QString& password)
{
    // isClean gets the password to look for. The two further searches look at the message alone,
    // where "auth=" would give away a token carried in a query.
    return isClean(error, {password}) && !error.message.contains(u"eyJ"_s) &&
           !error.message.contains(u"auth="_s);
}

} // namespace

// Each test starts its own store and names its own settings file, so no sign-in is carried over
// from one test to another.
class SignInRoutineTest final : public RoutineTest {
    Q_OBJECT

private Q_SLOTS:
    void ownerSignsUpThenIn();
    void subUserSignsInWithItsRole();
    void aRoleUnderAnotherKeyDoesNotMakeASubUser();
    void anOwnerAfterASubUserGetsEveryPermissionBack();
    void refusedRoleLookupSignsNobodyIn_data();
    void refusedRoleLookupSignsNobodyIn();
    void aRoleNamingABadShopSignsNobodyIn_data();
    void aRoleNamingABadShopSignsNobodyIn();
    void serviceRefusals_data();
    void serviceRefusals();
    void unreachableServiceAsksToCheckTheConnection();
    void restoreWithoutStoredValues();
    void restoreFillsAFreshRun();
    void restoreNeverMovesTheSignedInUser();
    void restoreRefusesABadNodeId();
    void signOutForgetsTheShopButNotTheSettings();
    void detachedAccountsLeaveTheSessionAsItWas();

private:
    using RoutineTest::file;
    // Declaring this overload alone would hide the base's file(), which it calls; the using
    // declaration above keeps both visible.
    QString file(const char* name) const { return file(QString::fromLatin1(name)); }
};

void SignInRoutineTest::ownerSignsUpThenIn()
{
    RunningStore store;
    Till till(optionsFor(store), file("owner.ini"));
    // The spies are in place before the sign-up, so the counts of 1 below prove that it announces
    // itself once, not once per value it sets.
    QSignalSpy stateChanges(&till.state, &SignInState::changed);
    QSignalSpy userChanges(&till.session, &AuthSession::userChanged);

    const Result<SignUpOutcome> signedUp = till.signUpWith(u"patron@example.com"_s);
    QVERIFY2(signedUp.ok(), qPrintable(signedUp.ok() ? QString() : signedUp.error().code));
    QCOMPARE(signedUp.value().kind, SignUpOutcome::Kind::NewAccount);
    const QString uid = signedUp.value().accountId;
    QVERIFY(StoreAddress::isValidNodeId(uid));
    // The password must not outlive the try, even one that succeeds.
    QVERIFY(!till.signUp.hasPassword());
    QCOMPARE(till.session.uid(), uid);
    QCOMPARE(describe(till.state.values()),
             describe({u"patron@example.com"_s, uid, false, {}, {}, Permissions{}}));
    // An owner has no title of its own, and the seller's name is then "Admin".
    QCOMPARE(till.state.sellerName(), u"Admin"_s);
    // A sign-up does not mark the till as logged in.
    QCOMPARE(settingsOnDisk(till.settingsFile),
             u"userId=%1 subUserTitle= isSubUser=false loginOrNot=<absent>"_s.arg(uid));
    QCOMPARE(stateChanges.count(), 1);
    QCOMPARE(userChanges.count(), 1);

    // The session holds the account and the state holds the shop; they are separate objects, so
    // both are signed out to start afresh.
    till.session.signOut();
    till.state.signOut();
    const Result<SignInOutcome> signedIn = till.signIn(u"patron@example.com"_s);
    QVERIFY(signedIn.ok());
    QCOMPARE(signedIn.value().kind, SignInOutcome::Kind::Owner);
    QCOMPARE(signedIn.value().accountId, uid);
    // No role is handed back for an owner, so a caller has to look at kind, or at the optional
    // itself, before reading the role.
    QVERIFY(!signedIn.value().role);
    QVERIFY(!till.logIn.hasPassword());
    QCOMPARE(till.logIn.email(), u"patron@example.com"_s);
    QCOMPARE(till.session.uid(), uid);
    QCOMPARE(describe(till.state.values()),
             describe({u"patron@example.com"_s, uid, false, {}, {}, Permissions{}}));
    QCOMPARE(settingsOnDisk(till.settingsFile),
             u"userId=%1 subUserTitle= isSubUser=false loginOrNot=true"_s.arg(uid));

    // The session works on the owner's node.
    const Result<RestReply> profile = finish(till.rest.get(
        StoreAddress::collection(till.state.databaseBaseUrl(), uid, u"Personal Information"_s)));
    QVERIFY(profile.ok());
    QCOMPARE(profile.value().status, 200);
}

// The sub-user ends up with two ids: the session keeps its own account, while the state and the
// settings name the owner's node, where the shop's data is.
void SignInRoutineTest::subUserSignsInWithItsRole()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");
    Json role = roleRecord(sub.email, owner.uid);
    role["userTitle"] = "Vendeur";
    role["salePermission"] = false;
    role["ledgerPermission"] = false;
    // The record may hold a password under this key; the outcome reports its presence as a flag,
    // hasStoredPassword.
    role["mdp"] = "ancien-mot-de-passe";
    // signUpSubUser has already given the account a role; this record takes its place under the
    // same key.
    store.seed({"Admin Panel", "User Role", sub.uid}, role);
    Till till(optionsFor(store), file("sub.ini"));

    const Result<SignInOutcome> signedIn = till.signIn(sub);
    QVERIFY2(signedIn.ok(), qPrintable(signedIn.ok() ? QString() : signedIn.error().message));
    QCOMPARE(signedIn.value().kind, SignInOutcome::Kind::SubUser);
    QCOMPARE(signedIn.value().accountId, q(sub.uid));
    QVERIFY(signedIn.value().role);
    QCOMPARE(signedIn.value().role->roleKey, std::optional<QString>(q(sub.uid)));
    QVERIFY(signedIn.value().role->hasStoredPassword);

    // Starts from Permissions{}, which is what an owner is expected to have, and takes away the
    // two that the record refuses.
    Permissions expected;
    expected.salePermission = false;
    expected.ledgerPermission = false;
    QCOMPARE(describe(till.state.values()), describe({u"caisse@example.com"_s, q(owner.uid), true,
                                                      u"Vendeur"_s, u"Caisse"_s, expected}));
    QCOMPARE(till.state.sellerName(), u"Vendeur"_s);
    // Not the same id as the userId in the settings below, which is the owner's: that key holds
    // the node, not the account.
    QCOMPARE(till.session.uid(), q(sub.uid));
    QCOMPARE(settingsOnDisk(till.settingsFile),
             u"userId=%1 subUserTitle=Vendeur isSubUser=true loginOrNot=true"_s.arg(q(owner.uid)));

    // The sub-user works on its owner's shop.
    const Result<RestReply> profile = finish(till.rest.get(StoreAddress::collection(
        till.state.databaseBaseUrl(), q(owner.uid), u"Personal Information"_s)));
    QVERIFY(profile.ok());
    QCOMPARE(profile.value().status, 200);
}

// The role is found by the account's id and not by its e-mail. Without a record under its own id
// the account is an owner, on its own node and not on the one the stray record names.
void SignInRoutineTest::aRoleUnderAnotherKeyDoesNotMakeASubUser()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account someone = store.signUp("someone@example.com");
    // A record carrying the e-mail, but not keyed by the account: anyone could have made it.
    store.seed({"Admin Panel", "User Role", "NotTheAccountId000000000000"},
               roleRecord(someone.email, owner.uid));
    Till till(optionsFor(store), file("other-key.ini"));

    const Result<SignInOutcome> signedIn = till.signIn(someone);
    QVERIFY(signedIn.ok());
    QCOMPARE(signedIn.value().kind, SignInOutcome::Kind::Owner);
    QCOMPARE(till.state.activeDatabaseId(), q(someone.uid));
    QVERIFY(!till.state.isSubUser());
}

// Signs in twice on one till, to show that the second sign-in replaces the title, the sub-user
// mark and the grants of the first instead of merging with them.
void SignInRoutineTest::anOwnerAfterASubUserGetsEveryPermissionBack()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");
    Json role = roleRecord(sub.email, owner.uid);
    for (const char* flag : {"salePermission", "stockPermission", "incomePermission"})
        role[flag] = false;
    store.seed({"Admin Panel", "User Role", sub.uid}, role);
    Till till(optionsFor(store), file("after-sub.ini"));

    QVERIFY(till.signIn(sub).ok());
    // Makes sure that the sub-user's grants really differ from an owner's; otherwise the
    // comparison after the second sign-in would prove nothing.
    QVERIFY(!(till.state.permissions() == Permissions{}));
    // No sign-out in between: the sign-in page stays under the dashboard.
    const Result<SignInOutcome> signedIn = till.signIn(owner);
    QVERIFY(signedIn.ok());
    QCOMPARE(signedIn.value().kind, SignInOutcome::Kind::Owner);
    QCOMPARE(describe(till.state.values()),
             describe({u"owner@example.com"_s, q(owner.uid), false, {}, {}, Permissions{}}));
    QCOMPARE(till.state.sellerName(), u"Admin"_s);
    QCOMPARE(settingsOnDisk(till.settingsFile),
             u"userId=%1 subUserTitle= isSubUser=false loginOrNot=true"_s.arg(q(owner.uid)));
}

void SignInRoutineTest::refusedRoleLookupSignsNobodyIn_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("refusals");
    // A single 401 is taken for an expired token and asked again with a fresh one.
    QTest::newRow("refused even with a fresh token (401)") << 401 << 2;
    // One refusal is enough here: were the lookup asked again, the second read would be answered
    // and the sign-in would succeed.
    QTest::newRow("service unavailable (503)") << 503 << 1;
    QTest::newRow("server error (500)") << 500 << 1;
}

// The service accepts the password and the lookup of the role then fails. That must not be taken
// for "no role", which would sign the sub-user in as an owner; the sign-in fails and the till
// stays with whoever was there before.
void SignInRoutineTest::refusedRoleLookupSignsNobodyIn()
{
    QFETCH(int, status);
    QFETCH(int, refusals);
    const auto faults = std::make_shared<FaultHooks>();
    RunningStore store(storeSettings(false, faults));
    const Account owner = store.signUpOwner("owner@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");
    Till till(optionsFor(store), file("refused.ini"));
    // Somebody is signed in beforehand, so the test can tell "left as it was" from "emptied".
    QVERIFY(till.signIn(owner).ok());
    const QString before = till.snapshot();
    // Created after the owner's sign-in, whose signals are therefore not counted.
    QSignalSpy stateChanges(&till.state, &SignInState::changed);
    QSignalSpy userChanges(&till.session, &AuthSession::userChanged);

    // One refusal is armed for each read expected. The path ends in the account's id, so the
    // lookup of this sub-user's role is what gets refused.
    for (int i = 0; i < refusals; ++i)
        faults->refuseNextRead(status, "User Role/" + sub.uid);
    const Result<SignInOutcome> signedIn = till.signIn(sub);
    QVERIFY(!signedIn.ok());
    QCOMPARE(signedIn.error().code, u"ROLE_LOOKUP_FAILED"_s);
    // The HTTP status is passed on with the error, so a 401 and a 503 can still be told apart
    // under the one code.
    QCOMPARE(signedIn.error().status, status);
    QVERIFY(carriesNoSecret(signedIn.error(), q(sub.password)));
    QCOMPARE(till.snapshot(), before);
    QCOMPARE(stateChanges.count(), 0);
    QCOMPARE(userChanges.count(), 0);
    QVERIFY(!till.logIn.hasPassword());
}

// The id of the shop becomes one step of a path in the store, so a text that climbs, nests, is
// empty or starts a query has to be refused. The last row has nothing wrong but its length.
void SignInRoutineTest::aRoleNamingABadShopSignsNobodyIn_data()
{
    QTest::addColumn<QString>("databaseId");
    QTest::newRow("parent path") << u"../x"_s;
    QTest::newRow("nested path") << u"owner/Products"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("query in it") << u"abc?auth=x"_s;
    QTest::newRow("129 characters") << QString(129, u'a');
}

void SignInRoutineTest::aRoleNamingABadShopSignsNobodyIn()
{
    QFETCH(QString, databaseId);
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");
    Json role = roleRecord(sub.email, owner.uid);
    role["databaseId"] = databaseId.toStdString();
    store.seed({"Admin Panel", "User Role", sub.uid}, role);
    Till till(optionsFor(store), file("bad-node.ini"));
    // Nobody has signed in yet, so the snapshot also shows whether a refused sign-in writes to the
    // settings.
    const QString before = till.snapshot();

    const Result<SignInOutcome> signedIn = till.signIn(sub);
    QVERIFY(!signedIn.ok());
    QCOMPARE(signedIn.error().code, u"INVALID_NODE"_s);
    QVERIFY(carriesNoSecret(signedIn.error(), q(sub.password)));
    QCOMPARE(till.snapshot(), before);
    // The password was right, so the service did accept the account; the session must stay signed
    // out all the same.
    QVERIFY(!till.session.isSignedIn());
}

void SignInRoutineTest::serviceRefusals_data()
{
    QTest::addColumn<bool>("emailPrivacy");
    QTest::addColumn<bool>("isSignUp");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("failuresBefore");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    const QString known = u"owner@example.com"_s;
    const QString wrongPassword = u"Mauvais mot de passe fourni pour cet utilisateur."_s;
    // Each of the six cases runs in both modes, which makes twelve rows; the mode goes into the
    // row's name to keep the names apart.
    for (const bool privacy : {false, true}) {
        const QString mode = privacy ? u" (e-mail privacy)"_s : u" (plain)"_s;
        // newRow keeps its own copy of the name, so the temporary text built here may go at the
        // end of the statement.
        const auto row = [&mode](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QString::fromLatin1(name) + mode));
        };
        const QString privateCode = u"INVALID_LOGIN_CREDENTIALS"_s;
        // With e-mail privacy the answer is the same as for a wrong password, so it does not tell
        // whether the account exists. In plain mode the code and the message both name the unknown
        // e-mail.
        row("sign-in, unknown e-mail")
            << privacy << false << u"nobody@example.com"_s << kPassword << 0
            << (privacy ? privateCode : u"EMAIL_NOT_FOUND"_s)
            << (privacy ? wrongPassword : u"Aucun utilisateur trouvé pour cet e-mail."_s);
        row("sign-in, wrong password")
            << privacy << false << known << u"pas-le-bon"_s << 0
            << (privacy ? privateCode : u"INVALID_PASSWORD"_s) << wrongPassword;
        // Two failures come first and the test sets the limit to 2, so the third try is the one
        // refused with this code, in both modes.
        row("sign-in, too many failures")
            << privacy << false << known << u"pas-le-bon"_s << 2 << u"TOO_MANY_ATTEMPTS_TRY_LATER"_s
            << u"Trop de tentatives infructueuses. Réessayez dans quelques minutes ou "
               u"réinitialisez votre mot de passe."_s;
        row("sign-in, malformed e-mail")
            << privacy << false << u"pas-une-adresse"_s << kPassword << 0 << u"INVALID_EMAIL"_s
            << u"Adresse e-mail invalide."_s;
        // The account was made in lower case; the capitals show that the service compares e-mails
        // without regard to case.
        row("sign-up, e-mail taken")
            << privacy << true << u"OWNER@example.com"_s << kPassword << 0 << u"EMAIL_EXISTS"_s
            << u"Le compte existe déjà pour cet e-mail.."_s;
        row("sign-up, weak password")
            << privacy << true << u"new@example.com"_s << u"abc"_s << 0 << u"WEAK_PASSWORD"_s
            << u"Le mot de passe fourni est trop faible."_s;
    }
}

void SignInRoutineTest::serviceRefusals()
{
    QFETCH(bool, emailPrivacy);
    QFETCH(bool, isSignUp);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(int, failuresBefore);
    QFETCH(QString, code);
    QFETCH(QString, message);

    // The limit is lowered before the store starts, so that two wrong passwords are enough to
    // reach it. Rows with no failures before stay below it.
    StoreSettings settings = storeSettings(emailPrivacy);
    settings.auth.maxFailedSignIns = 2;
    RunningStore store(settings);
    store.signUpOwner("owner@example.com");
    Till till(optionsFor(store), file("refusals.ini"));
    // These tries must fail too, or the count would not reach the limit. They come before the
    // snapshot, which then covers the last try alone.
    for (int i = 0; i < failuresBefore; ++i)
        QVERIFY(!till.signIn(email, password).ok());
    const QString before = till.snapshot();

    // Sign-up and sign-in give results of different types; the error is copied out so that the
    // checks below serve both.
    Error error;
    if (isSignUp) {
        const Result<SignUpOutcome> signedUp = till.signUpWith(email, password);
        QVERIFY(!signedUp.ok());
        error = signedUp.error();
    } else {
        const Result<SignInOutcome> signedIn = till.signIn(email, password);
        QVERIFY(!signedIn.ok());
        error = signedIn.error();
    }
    QCOMPARE(error.code, code);
    QCOMPARE(error.message, message);
    // The password looked for is the one this row sent, which is not always the default one.
    QVERIFY(carriesNoSecret(error, password));
    QCOMPARE(till.snapshot(), before);
    QVERIFY(!till.session.isSignedIn());
    QVERIFY(!till.logIn.hasPassword());
    QVERIFY(!till.signUp.hasPassword());
}

void SignInRoutineTest::unreachableServiceAsksToCheckTheConnection()
{
    // The options are kept outside the block and the store is not: it gives a well-formed address
    // and is gone at the closing brace, so nothing answers there afterwards.
    CloudOptions options;
    {
        RunningStore store;
        options = optionsFor(store);
    }
    Till till(options, file("unreachable.ini"));
    const QString network = u"Veuillez vérifiez votre connexion internet..."_s;

    const Result<SignInOutcome> signedIn = till.signIn(u"owner@example.com"_s);
    QVERIFY(!signedIn.ok());
    QCOMPARE(signedIn.error().code, u"NETWORK"_s);
    QCOMPARE(signedIn.error().message, network);
    QVERIFY(carriesNoSecret(signedIn.error(), kPassword));

    // Signing up has to give the same code and the same words as signing in, since the cause is
    // the same for the user.
    const Result<SignUpOutcome> signedUp = till.signUpWith(u"owner@example.com"_s);
    QVERIFY(!signedUp.ok());
    QCOMPARE(signedUp.error().code, u"NETWORK"_s);
    QCOMPARE(signedUp.error().message, network);
    QCOMPARE(describe(till.state.values()), describe(SignInState::Values{}));
}

// A first run has no settings yet: the restore must leave empty ids and no sub-user mark instead
// of failing.
void SignInRoutineTest::restoreWithoutStoredValues()
{
    QSettings settings(file("none.ini"), QSettings::IniFormat);
    // The address merely completes the state, which is given no client here and so has nothing to
    // send a request with.
    SignInState state(u"http://127.0.0.1:1"_s, settings);
    state.restoreFromSettings();
    QCOMPARE(state.activeDatabaseId(), QString());
    QCOMPARE(state.subUserTitle(), QString());
    QCOMPARE(state.isSubUser(), false);
}

void SignInRoutineTest::restoreFillsAFreshRun()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");
    {
        // The till lives in its own block: when it goes, its QSettings writes out what is still
        // pending, as at the end of a run of the program.
        Till earlier(optionsFor(store), file("fresh.ini"));
        QVERIFY(earlier.signIn(sub).ok());
    }

    // The next run of the program, before anyone signed in.
    QSettings settings(file("fresh.ini"), QSettings::IniFormat);
    SignInState state(u"http://127.0.0.1:1"_s, settings);
    QSignalSpy changes(&state, &SignInState::changed);
    state.restoreFromSettings();
    QCOMPARE(state.activeDatabaseId(), q(owner.uid));
    // This title comes from the role that signUpSubUser makes, since the test seeds none of its
    // own.
    QCOMPARE(state.subUserTitle(), u"Caissier"_s);
    QCOMPARE(state.isSubUser(), true);
    // The role is not among the settings: it comes only from a sign-in.
    QVERIFY(state.permissions() == Permissions{});
    // The node, the title and the sub-user mark come back together under one signal, so a listener
    // does not see them half restored.
    QCOMPARE(changes.count(), 1);
}

// Once somebody is signed in, a restore must not follow what the settings file says. If it did,
// this owner's till would move to the other shop, with the session still on the first account.
void SignInRoutineTest::restoreNeverMovesTheSignedInUser()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account other = store.signUpOwner("other@example.com");
    const Account sub = store.signUpSubUser(other, "caisse@example.com");
    Till till(optionsFor(store), file("shared.ini"));
    QVERIFY(till.signIn(owner).ok());

    // Another program on this computer signs its own user in into the same settings.
    Till elsewhere(optionsFor(store), file("shared.ini"));
    QVERIFY(elsewhere.signIn(sub).ok());
    // Checks that the file now names the other shop; otherwise the restore below would have
    // nothing different to take and the test would pass for no reason.
    QCOMPARE(settingsOnDisk(file("shared.ini")),
             u"userId=%1 subUserTitle=Caissier isSubUser=true loginOrNot=true"_s.arg(q(other.uid)));

    const QString before = describe(till.state.values());
    QSignalSpy changes(&till.state, &SignInState::changed);
    till.state.restoreFromSettings();
    QCOMPARE(describe(till.state.values()), before);
    // No signal either, since nothing changed: a screen listening for it would reload for nothing.
    QCOMPARE(changes.count(), 0);
}

void SignInRoutineTest::restoreRefusesABadNodeId()
{
    {
        // This QSettings has its own block so that the values are written out before the next one
        // reads the same file.
        QSettings tampered(file("tampered.ini"), QSettings::IniFormat);
        // The title and the mark below are well formed; the node id is the part that has to be
        // refused.
        tampered.setValue(u"userId"_s, u"../Admin Panel"_s);
        tampered.setValue(u"subUserTitle"_s, u"Caissier"_s);
        tampered.setValue(u"isSubUser"_s, true);
    }
    QSettings settings(file("tampered.ini"), QSettings::IniFormat);
    SignInState state(u"http://127.0.0.1:1"_s, settings);
    state.restoreFromSettings();
    // A bad node id discards the title and the sub-user mark with it, so no state is left with a
    // role but no shop.
    QCOMPARE(describe(state.values()), describe(SignInState::Values{}));
}

void SignInRoutineTest::signOutForgetsTheShopButNotTheSettings()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const Account sub = store.signUpSubUser(owner, "caisse@example.com");
    Json role = roleRecord(sub.email, owner.uid);
    // One permission is refused so that the grants differ from the default too, and the sign-out
    // has something to put back.
    role["reportsPermission"] = false;
    store.seed({"Admin Panel", "User Role", sub.uid}, role);
    Till till(optionsFor(store), file("sign-out.ini"));
    QVERIFY(till.signIn(sub).ok());
    const QString settingsBefore = settingsOnDisk(till.settingsFile);

    // The state alone is signed out. It goes back to the values of a fresh one, while the file
    // keeps the shop, the title and loginOrNot as they were.
    till.state.signOut();
    QCOMPARE(describe(till.state.values()), describe(SignInState::Values{}));
    QCOMPARE(settingsOnDisk(till.settingsFile), settingsBefore);
}

// An owner makes and removes an account for somebody else while staying signed in. The helpers are
// given the auth client and not the session, and the snapshot and the signals must show no trace
// of the new account.
void SignInRoutineTest::detachedAccountsLeaveTheSessionAsItWas()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    Till till(optionsFor(store), file("detached.ini"));
    QVERIFY(till.signIn(owner).ok());
    const QString before = till.snapshot();
    QSignalSpy stateChanges(&till.state, &SignInState::changed);
    QSignalSpy userChanges(&till.session, &AuthSession::userChanged);

    const QString email = u"nouveau@example.com"_s;
    const Result<QString> made = finish(createDetachedAccount(till.auth, email, kPassword));
    QVERIFY(made.ok());
    // The id returned is used below as a key in the store, so it has to be valid as one.
    QVERIFY(StoreAddress::isValidNodeId(made.value()));
    QVERIFY(made.value() != q(owner.uid));
    QCOMPARE(till.snapshot(), before);

    // The owner's session still works, and can give the new account its role.
    const QJsonObject role{{u"email"_s, email},
                           {u"userTitle"_s, u"Caissier"_s},
                           {u"databaseId"_s, q(owner.uid)},
                           {u"salePermission"_s, true}};
    // Written under the new account's id, because that is the key by which a sign-in looks for a
    // role.
    const Result<RestReply> written =
        finish(till.rest.put(StoreAddress::of(till.state.databaseBaseUrl(),
                                              {u"Admin Panel"_s, u"User Role"_s, made.value()}),
                             role));
    QVERIFY(written.ok());
    QCOMPARE(written.value().status, 200);

    // A second account for the same e-mail is refused, and the first one is still there for the
    // steps that follow.
    const Result<QString> taken = finish(createDetachedAccount(till.auth, email, kPassword));
    QVERIFY(!taken.ok());
    QCOMPARE(taken.error().code, u"EMAIL_EXISTS"_s);

    // Removing an account takes its own password; the owner's session does not stand in for it.
    // The account outlives this failed try, as the removal below shows.
    const Result<Done> wrong = finish(deleteDetachedAccount(till.auth, email, u"pas-le-bon"_s));
    QVERIFY(!wrong.ok());
    QCOMPARE(wrong.error().code, u"INVALID_PASSWORD"_s);
    QVERIFY(carriesNoSecret(wrong.error(), u"pas-le-bon"_s));

    const Result<Done> removed = finish(deleteDetachedAccount(till.auth, email, kPassword));
    QVERIFY(removed.ok());
    // Asks the auth client directly, since going through the till's own sign-in routine could
    // change the very state compared below.
    const Result<AuthTokens> gone = finish(till.auth.signIn(email, kPassword));
    QVERIFY(!gone.ok());
    QCOMPARE(gone.error().code, u"EMAIL_NOT_FOUND"_s);

    // Compared a second time, now that the refused creation, the failed removal and the real one
    // have run as well.
    QCOMPARE(till.snapshot(), before);
    QCOMPARE(stateChanges.count(), 0);
    QCOMPARE(userChanges.count(), 0);
}

// Runs the tests without a GUI application, so no display is needed. The generated file is
// included below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(SignInRoutineTest)
#include "sign_in_routine_test.moc"
