/*
 * Drives the account client against a store started for the test and checks the accepted results
 * as well as the exact code, status and French message of each refusal. Most tests start a
 * RunningStore, build Clients from optionsFor(store), and wait for each reply with finish() before
 * the next step, so later calls can rely on accounts made earlier. Methods ending in _data fill
 * the table that the test of the same name reads row by row. Refused calls are usually handed to
 * isClean along with the password or token that was sent. The last test needs no service and
 * exercises the session alone.
 */
#include "cloud/auth_client.h"

#include "cloud/auth_session.h"
#include "cloud/store_address.h"
#include "cloud_test_support.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;

namespace {

// Written in lower case because the service is expected to give addresses back that way, so it can
// be compared directly with what is stored.
const QString kKnown = u"connu@example.com"_s;
const QString kPassword = u"secret123"_s;

// Changes nothing but the privacy switch, so any difference between the two modes of a test comes
// from that setting.
store::StoreSettings settingsWithPrivacy(bool emailPrivacy)
{
    store::StoreSettings settings = store::test::testSettings();
    settings.auth.emailPrivacy = emailPrivacy;
    return settings;
}

} // namespace

// Tests that need a store start their own and sign up the accounts they use, so no test depends on
// one that ran before it.
class AuthClientTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signUpThenSignIn();
    void refusals_data();
    void refusals();
    void tooManyAttempts_data();
    void tooManyAttempts();
    void passwordResetMail();
    void refreshGivesANewToken();
    void unreachableService();
    void missingApiKey();
    void messages_data();
    void messages();
    void deleteAccountLeavesTheSession();
    void sessionTellsItsChanges();
};

void AuthClientTest::signUpThenSignIn()
{
    store::test::RunningStore store;
    Clients clients(optionsFor(store));
    // The capitals are deliberate: the reply must carry the address in lower case, and the sign-in
    // further down uses that form.
    const Result<AuthTokens> made = finish(clients.auth.signUp(u"Caisse@Example.com"_s, kPassword));
    QVERIFY(made);
    QVERIFY(made.value().isNewAccount);
    QCOMPARE(made.value().uid.size(), 28);
    QCOMPARE(made.value().email, u"caisse@example.com"_s);
    QVERIFY(!made.value().idToken.isEmpty());
    QVERIFY(!made.value().refreshToken.isEmpty());
    // The token is expected to live 300 seconds. A sign-up that takes 2 seconds leaves 298, which
    // passes; the lower bound allows for a slow machine, while the upper one catches a lifetime
    // longer than the settings give.
    const qint64 left = QDateTime::currentDateTimeUtc().secsTo(made.value().expiresAt);
    QVERIFY2(left > 290 && left <= 300, qPrintable(QString::number(left)));

    const Result<AuthTokens> back = finish(clients.auth.signIn(u"caisse@example.com"_s, kPassword));
    QVERIFY(back);
    QVERIFY(!back.value().isNewAccount);
    // The same uid shows that both spellings of the address lead to one account.
    QCOMPARE(back.value().uid, made.value().uid);
}

// Eight cases run in both privacy modes, which makes 16 rows. An empty code means that the call
// must succeed, and the message of such a row is never compared.
void AuthClientTest::refusals_data()
{
    QTest::addColumn<bool>("emailPrivacy");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code"); // empty: accepted
    QTest::addColumn<QString>("message");

    const QString notFound = u"Aucun utilisateur trouvé pour cet e-mail."_s;
    const QString wrong = u"Mauvais mot de passe fourni pour cet utilisateur."_s;
    for (const bool privacy : {false, true}) {
        const char* mode = privacy ? "protected e-mails: " : "open e-mails: ";
        // The return type is spelled out because a lambda would otherwise try to return a copy,
        // and QTestData cannot be copied; the << operators must fill the row that the table holds.
        // The mode goes in front of the name to keep rows apart, as in "open e-mails: weak
        // password".
        const auto row = [mode](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QString::fromLatin1(mode) + QLatin1String(name)));
        };
        row("weak password") << privacy << u"signUp"_s << u"neuf@example.com"_s << u"12345"_s
                             << u"WEAK_PASSWORD"_s << u"Le mot de passe fourni est trop faible."_s;
        row("existing account") << privacy << u"signUp"_s << kKnown << kPassword
                                << u"EMAIL_EXISTS"_s
                                << u"Le compte existe déjà pour cet e-mail.."_s;
        row("invalid e-mail") << privacy << u"signUp"_s << u"pas-une-adresse"_s << kPassword
                              << u"INVALID_EMAIL"_s << u"Adresse e-mail invalide."_s;
        // With privacy on, an unknown address gets the same code and message as a wrong password,
        // so the reply does not tell whether an account exists.
        row("unknown e-mail") << privacy << u"signIn"_s << u"inconnu@example.com"_s << kPassword
                              << (privacy ? u"INVALID_LOGIN_CREDENTIALS"_s : u"EMAIL_NOT_FOUND"_s)
                              << (privacy ? wrong : notFound);
        row("wrong password") << privacy << u"signIn"_s << kKnown << u"mauvais-mdp"_s
                              << (privacy ? u"INVALID_LOGIN_CREDENTIALS"_s : u"INVALID_PASSWORD"_s)
                              << wrong;
        // This code has no wording of its own, so the general message with the code in brackets is
        // expected.
        row("missing password") << privacy << u"signIn"_s << kKnown << QString()
                                << u"MISSING_PASSWORD"_s
                                << u"Échec avec erreur (MISSING_PASSWORD)"_s;
        // With privacy on, the reset is accepted even though no account exists, for the same
        // reason as in the sign-in rows. With privacy off it is refused openly.
        row("reset for an unknown e-mail")
            << privacy << u"reset"_s << u"inconnu@example.com"_s << QString()
            << (privacy ? QString() : u"EMAIL_NOT_FOUND"_s) << (privacy ? QString() : notFound);
        // A malformed address is refused in both modes, since that says nothing about which
        // accounts exist.
        row("reset for an invalid e-mail") << privacy << u"reset"_s << u"a@@b"_s << QString()
                                           << u"INVALID_EMAIL"_s << u"Adresse e-mail invalide."_s;
    }
}

// Runs one row: signs up the known account, performs the operation, then compares the outcome with
// the row. Operations other than "reset" and "signUp" run as a sign-in, so a new kind of operation
// needs its own branch here.
void AuthClientTest::refusals()
{
    QFETCH(bool, emailPrivacy);
    QFETCH(QString, operation);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(QString, message);

    store::test::RunningStore store(settingsWithPrivacy(emailPrivacy));
    Clients clients(optionsFor(store));
    // The "existing account" and "wrong password" rows need this account to be there already.
    QVERIFY(finish(clients.auth.signUp(kKnown, kPassword)));

    // Resets and sign-ins return different result types; keeping just the error lets one set of
    // checks serve both.
    std::optional<Error> error;
    if (operation == u"reset"_s) {
        const Result<Done> done = finish(clients.auth.sendPasswordReset(email));
        if (!done)
            error = done.error();
    } else {
        const Result<AuthTokens> tokens =
            finish(operation == u"signUp"_s ? clients.auth.signUp(email, password)
                                            : clients.auth.signIn(email, password));
        if (!tokens)
            error = tokens.error();
    }
    // Checked in both directions: an unexpected success fails here, and so does an unexpected
    // refusal.
    QCOMPARE(error.has_value(), !code.isEmpty());
    if (!error)
        return;
    QCOMPARE(error->code, code);
    QCOMPARE(error->message, message);
    QCOMPARE(error->status, 400);
    QVERIFY(isClean(*error, {password, kPassword}));
}

void AuthClientTest::tooManyAttempts_data()
{
    QTest::addColumn<bool>("emailPrivacy");
    QTest::newRow("open e-mails") << false;
    QTest::newRow("protected e-mails") << true;
}

// Five wrong passwords must lock the account, so that the sixth attempt is refused although its
// password is right. Both privacy modes must report the lock with the same code.
void AuthClientTest::tooManyAttempts()
{
    QFETCH(bool, emailPrivacy);
    store::test::RunningStore store(settingsWithPrivacy(emailPrivacy));
    Clients clients(optionsFor(store));
    QVERIFY(finish(clients.auth.signUp(kKnown, kPassword)));
    for (int i = 0; i < 5; ++i)
        QVERIFY(!finish(clients.auth.signIn(kKnown, u"mauvais-mdp"_s)));
    const Result<AuthTokens> locked = finish(clients.auth.signIn(kKnown, kPassword));
    QVERIFY(!locked);
    QCOMPARE(locked.error().code, u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    QCOMPARE(locked.error().message, AuthClient::messageFor(u"TOO_MANY_ATTEMPTS_TRY_LATER"_s));
    // Comparing with messageFor alone would also pass for the general "Échec avec erreur (...)"
    // text. Looking for this word proves that the code has its own message.
    QVERIFY(locked.error().message.contains(u"tentatives"_s));
    QVERIFY(isClean(locked.error(), {kPassword}));
}

// Asks for the reset with capitals in the address, then reads the pending mails from the store's
// data directory; exactly one must be there, under the lower-case address.
void AuthClientTest::passwordResetMail()
{
    store::test::RunningStore store;
    Clients clients(optionsFor(store));
    QVERIFY(finish(clients.auth.signUp(kKnown, kPassword)));
    QVERIFY(finish(clients.auth.sendPasswordReset(u"Connu@Example.com"_s)));
    const auto mails = store::AuthService::pendingResets(store.dataDir());
    QCOMPARE(mails.size(), size_t(1));
    QCOMPARE(QString::fromStdString(mails.front().email), kKnown);
}

void AuthClientTest::refreshGivesANewToken()
{
    store::test::RunningStore store;
    Clients clients(optionsFor(store));
    const AuthTokens first = finish(clients.auth.signUp(kKnown, kPassword)).value();
    const Result<AuthTokens> renewed = finish(clients.auth.refresh(first.refreshToken));
    QVERIFY(renewed);
    QCOMPARE(renewed.value().uid, first.uid);
    QVERIFY(!renewed.value().idToken.isEmpty());
    // The bound is looser than a full 300-second lifetime, so a slow run does not fail the test.
    QVERIFY(renewed.value().expiresAt > QDateTime::currentDateTimeUtc().addSecs(200));

    // A made-up token must be refused with the service's own code, and the error must show neither
    // this token nor the real one.
    const Result<AuthTokens> refused = finish(clients.auth.refresh(u"pas-un-jeton"_s));
    QVERIFY(!refused);
    QCOMPARE(refused.error().code, u"INVALID_REFRESH_TOKEN"_s);
    QCOMPARE(refused.error().message, u"Échec avec erreur (INVALID_REFRESH_TOKEN)"_s);
    QVERIFY(isClean(refused.error(), {u"pas-un-jeton"_s, first.refreshToken}));
}

void AuthClientTest::unreachableService()
{
    CloudOptions options;
    options.authUrl = u"http://127.0.0.1:1"_s; // nothing listens there
    options.apiKey = u"test-api-key"_s;
    Clients clients(options);
    const Result<AuthTokens> tokens = finish(clients.auth.signIn(kKnown, kPassword));
    QVERIFY(!tokens);
    QCOMPARE(tokens.error().code, u"NETWORK"_s);
    // Status 0 stands for no HTTP reply at all, as opposed to a refusal sent by the service.
    QCOMPARE(tokens.error().status, 0);
    QCOMPARE(tokens.error().message, u"Veuillez vérifiez votre connexion internet..."_s);
    QVERIFY(isClean(tokens.error(), {kPassword, u"test-api-key"_s}));
}

void AuthClientTest::missingApiKey()
{
    store::test::RunningStore store;
    CloudOptions options = optionsFor(store);
    // The address stays valid, so the request reaches the store and the 403 is its answer to the
    // absent key.
    options.apiKey.clear();
    Clients clients(options);
    const Result<AuthTokens> tokens = finish(clients.auth.signUp(kKnown, kPassword));
    QVERIFY(!tokens);
    QCOMPARE(tokens.error().status, 403);
    QCOMPARE(tokens.error().code, u"PERMISSION_DENIED"_s);
    QVERIFY(isClean(tokens.error(), {kPassword}));
}

// Covers codes with their own wording, codes passed through in brackets, and text that must not be
// shown at all.
void AuthClientTest::messages_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown e-mail")
        << u"EMAIL_NOT_FOUND"_s << u"Aucun utilisateur trouvé pour cet e-mail."_s;
    QTest::newRow("wrong password")
        << u"INVALID_PASSWORD"_s << u"Mauvais mot de passe fourni pour cet utilisateur."_s;
    QTest::newRow("wrong credentials")
        << u"INVALID_LOGIN_CREDENTIALS"_s << u"Mauvais mot de passe fourni pour cet utilisateur."_s;
    QTest::newRow("weak password")
        << u"WEAK_PASSWORD"_s << u"Le mot de passe fourni est trop faible."_s;
    QTest::newRow("existing account")
        << u"EMAIL_EXISTS"_s << u"Le compte existe déjà pour cet e-mail.."_s;
    QTest::newRow("invalid e-mail") << u"INVALID_EMAIL"_s << u"Adresse e-mail invalide."_s;
    QTest::newRow("no answer") << u"NETWORK"_s
                               << u"Veuillez vérifiez votre connexion internet..."_s;
    QTest::newRow("signed out") << u"NOT_SIGNED_IN"_s << u"Vous devez vous connecter."_s;
    // A code without its own wording still appears in the message, provided it has the form of a
    // service code.
    QTest::newRow("other service code")
        << u"USER_DISABLED"_s << u"Échec avec erreur (USER_DISABLED)"_s;
    // Text that does not look like a code is left out of the message, so an address with a key in
    // it cannot reach the screen. The lower-case row shows that matching is case-sensitive:
    // "weak_password" is not taken for WEAK_PASSWORD.
    QTest::newRow("free text") << u"see https://x.example/?key=abc"_s << u"Échec avec erreur"_s;
    QTest::newRow("lower case") << u"weak_password"_s << u"Échec avec erreur"_s;
    QTest::newRow("empty") << QString() << u"Échec avec erreur"_s;
}

void AuthClientTest::messages()
{
    QFETCH(QString, code);
    QTEST(AuthClient::messageFor(code), "message");
}

// Creating and deleting another account must leave the signed-in owner untouched: no change
// signal, same uid, e-mail and token.
void AuthClientTest::deleteAccountLeavesTheSession()
{
    store::test::RunningStore store;
    const CloudOptions options = optionsFor(store);
    Clients clients(options);
    const AuthTokens owner = clients.signUp(u"patron@example.com"_s);
    // Attached after the owner has signed in, so that sign-in is not counted and the expected
    // number below is zero.
    QSignalSpy changes(&clients.session, &AuthSession::userChanged);

    // The owner makes an account for a cashier, then removes it again.
    const Result<AuthTokens> cashier =
        finish(clients.auth.signUp(u"caissier@example.com"_s, kPassword));
    QVERIFY(cashier);
    QVERIFY(finish(clients.auth.deleteAccount(cashier.value().idToken)));

    QCOMPARE(changes.count(), 0);
    QVERIFY(clients.session.isSignedIn());
    QCOMPARE(clients.session.uid(), owner.uid);
    QCOMPARE(clients.session.email(), owner.email);
    QCOMPARE(finish(clients.session.idToken()).value(), owner.idToken);
    // Writing to the owner's own node proves that the store still accepts the session's token,
    // beyond the session merely remembering it.
    const Result<RestReply> profile = finish(clients.rest.put(
        StoreAddress::of(options.databaseUrl, {owner.uid, u"Personal Information"_s}),
        QJsonObject{{u"companyName"_s, u"Boutique"_s}}));
    QVERIFY(profile);
    QCOMPARE(profile.value().status, 200);

    const Result<AuthTokens> gone =
        finish(clients.auth.signIn(u"caissier@example.com"_s, kPassword));
    QVERIFY(!gone);
    // This code depends on e-mail privacy being off in the default test settings; with it on, the
    // reply would be INVALID_LOGIN_CREDENTIALS.
    QCOMPARE(gone.error().code, u"EMAIL_NOT_FOUND"_s);
    // The cashier's token was issued before the deletion, and must not work a second time once its
    // account is gone.
    const Result<Done> again = finish(clients.auth.deleteAccount(cashier.value().idToken));
    QVERIFY(!again);
    QVERIFY(isClean(again.error(), {cashier.value().idToken}));
}

// Uses default options and no store: the token is set to expire in an hour, so the session can
// hand it out twice without renewing it.
void AuthClientTest::sessionTellsItsChanges()
{
    Clients clients{CloudOptions()};
    QSignalSpy changes(&clients.session, &AuthSession::userChanged);
    clients.session.signedIn({u"u1"_s, u"a@example.com"_s, u"jeton"_s, u"renouvellement"_s,
                              QDateTime::currentDateTimeUtc().addSecs(3600), false});
    QCOMPARE(changes.count(), 1);
    QCOMPARE(finish(clients.session.idToken()).value(), u"jeton"_s);
    QCOMPARE(finish(clients.session.idToken()).value(), u"jeton"_s);
    // Signing out signals a change once. The second call finds nobody signed in and must stay
    // silent, leaving the count at 2.
    clients.session.signOut();
    QCOMPARE(changes.count(), 2);
    clients.session.signOut();
    QCOMPARE(changes.count(), 2); // nobody was signed in: nothing changed
    QVERIFY(!clients.session.isSignedIn());
    QVERIFY(clients.session.uid().isEmpty());
    const Result<QString> token = finish(clients.session.idToken());
    QVERIFY(!token);
    QCOMPARE(token.error().code, u"NOT_SIGNED_IN"_s);
    QCOMPARE(token.error().message, u"Vous devez vous connecter."_s);
}

// The guiless main creates a QCoreApplication, which gives the network replies an event loop
// without needing a display.
QTEST_GUILESS_MAIN(AuthClientTest)
#include "auth_client_test.moc"
