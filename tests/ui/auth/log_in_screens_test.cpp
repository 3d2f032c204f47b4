/*
 * Drives the sign-in pages through real key strokes and clicks, against a store and an app that
 * AuthTill creates for each case. A case opens a route at a given width, finds its form, types an
 * account and submits; it then waits for the overlay to settle and checks the overlay, the page
 * stack and the session. Data tables vary the layout, the account and the store's e-mail privacy.
 * The last cases look at several sign-in pages on one stack and at what remains of one account
 * when another signs in.
 */
#include "ui/auth/log_in_screens.h"

#include "ui/auth/auth_test_support.h"
#include "ui/auth/password_reset_screens.h"
#include "ui/auth/sign_up_screens.h"
#include "cloud/auth_session.h"
#include "cloud/sign_in_state.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/shared_widgets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;

namespace {

// Used in the table of refusals both as the overlay's text and as the text of the message bar.
const QString kNoUser = u"Aucun utilisateur trouvé pour cet e-mail."_s;
const QString kWrongPassword = u"Mauvais mot de passe fourni pour cet utilisateur."_s;

// LogInEmail hands out its form itself; for another page the form is searched among its children.
// The result is null for a null page or one without a form, so callers check it where the route
// varies.
SignInForm* formOf(QWidget* page)
{
    if (auto* first = qobject_cast<LogInEmail*>(page))
        return first->form();
    return page ? page->findChild<SignInForm*>() : nullptr;
}

// Key clicks add to what a field already holds, so this expects a form whose fields are still
// empty.
void type(SignInForm* form, const QString& email, const QString& password)
{
    QTest::keyClicks(form->emailField()->lineEdit(), email);
    QTest::keyClicks(form->passwordField()->lineEdit(), password);
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the ending _data. Each
// run builds its own AuthTill, so no account or page is carried from one row to the next.
class LogInScreensTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sends the standard paths to test locations, so a run does not touch the settings or data of
    // the user who starts it.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void checks_data();
    void checks();
    void signInOpensTheDashboard_data();
    void signInOpensTheDashboard();
    void refusals_data();
    void refusals();
    void links_data();
    void links();
    void eachPageSignsInWithWhatItShows();
    void anotherAccountAfterRetourStartsAfresh_data();
    void anotherAccountAfterRetourStartsAfresh();
};

// The column "sent" says whether the form passes its own checks and a request goes out. The rows
// sit on the edges of these checks: 3 characters are too short and 4 are enough, an address needs
// no more than an @, and blanks count as characters.
void LogInScreensTest::checks_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emailMessage");
    QTest::addColumn<QString>("passwordMessage");
    QTest::addColumn<bool>("sent");

    const QString noEmail = u"L'e-mail ne peut pas être vide"_s;
    const QString badEmail = u"Veuillez entrer un email valide"_s;
    const QString noPassword = u"Le mot de passe ne peut pas être vide"_s;
    const QString shortPassword = u"Veuillez entrer un mot de passe plus grand"_s;
    QTest::newRow("both empty: both messages at once")
        << QString() << QString() << noEmail << noPassword << false;
    QTest::newRow("no @ in the address")
        << u"owner.example.com"_s << u"secret123"_s << badEmail << QString() << false;
    QTest::newRow("3 characters refused")
        << u"owner@example.com"_s << u"abc"_s << QString() << shortPassword << false;
    QTest::newRow("4 characters accepted")
        << u"owner@example.com"_s << u"abcd"_s << QString() << QString() << true;
    QTest::newRow("@ alone is handed to the service")
        << u"@"_s << u"secret123"_s << QString() << QString() << true;
    // The address with its blanks goes out as typed, and four blanks are long enough as a
    // password.
    QTest::newRow("blanks are not trimmed")
        << u" owner@example.com "_s << u"    "_s << QString() << QString() << true;
}

void LogInScreensTest::checks()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, emailMessage);
    QFETCH(QString, passwordMessage);
    QFETCH(bool, sent);

    AuthTill till(false);
    till.store->signUpOwner("owner@example.com");
    SignInForm* form = formOf(till.open(u"/login"_s, 1280));
    QVERIFY(form);
    type(form, email, password);
    form->connectButton()->click();

    QCOMPARE(form->emailField()->error(), emailMessage);
    QCOMPARE(form->passwordField()->error(), passwordMessage);
    // Read straight after the click, before any event is processed, so a busy overlay means that
    // the form has just started a request.
    QCOMPARE(till.app->overlay.kind() == Overlay::Kind::Busy, sent);
    QVERIFY(till.settled());
    QCOMPARE(till.app->router.depth(), 1);
    // Holds for the rows that are sent as well, since each of them carries an address or a
    // password that does not belong to the account.
    QVERIFY(!till.app->clients.session.isSignedIn());
}

// The first loop gives four rows for each privacy mode, eight in all, and three more submit with
// the Enter key. Route and width together choose the layout: the wide card at 1280, the narrow one
// at 900 and the tablet page at 1000.
void LogInScreensTest::signInOpensTheDashboard_data()
{
    QTest::addColumn<bool>("emailPrivacy");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("subUser");
    QTest::addColumn<bool>("enter"); // Enter in the password field instead of the button

    for (const bool privacy : {false, true}) {
        const char* mode = privacy ? "e-mail privacy" : "plain";
        QTest::addRow("owner, wide card (%s)", mode)
            << privacy << u"/login"_s << 1280 << false << false;
        QTest::addRow("owner, narrow card (%s)", mode)
            << privacy << u"/"_s << 900 << false << false;
        QTest::addRow("owner, tablet (%s)", mode)
            << privacy << u"/mlogin"_s << 1000 << false << false;
        QTest::addRow("sub-user (%s)", mode) << privacy << u"/login"_s << 1280 << true << false;
    }
    QTest::newRow("owner, wide card, Enter in the password")
        << false << u"/login"_s << 1280 << false << true;
    QTest::newRow("owner, narrow card, Enter in the password")
        << false << u"/"_s << 900 << false << true;
    QTest::newRow("sub-user, tablet, Enter in the password")
        << false << u"/mlogin"_s << 1000 << true << true;
}

void LogInScreensTest::signInOpensTheDashboard()
{
    QFETCH(bool, emailPrivacy);
    QFETCH(QString, route);
    QFETCH(int, width);
    QFETCH(bool, subUser);
    QFETCH(bool, enter);

    AuthTill till(emailPrivacy);
    const store::test::Account owner = till.store->signUpOwner("owner@example.com");
    // Created in each row, also when the owner signs in, so the owner's sign-in is tested in a
    // shop that has a cashier.
    const store::test::Account caisse = till.store->signUpSubUser(owner, "caisse@example.com");
    const store::test::Account& who = subUser ? caisse : owner;
    QWidget* page = till.open(route, width);
    SignInForm* form = formOf(page);
    QVERIFY(form);
    type(form, QString::fromStdString(who.email), QString::fromStdString(who.password));
    if (enter)
        QTest::keyClick(form->passwordField()->lineEdit(), Qt::Key_Return);
    else
        form->connectButton()->click();

    QVERIFY(till.settled());
    QCOMPARE(till.app->overlay.text(), u"Réussie"_s);
    QVERIFY(till.dashboardOnTop());
    QCOMPARE(till.app->router.depth(), 2); // the sign-in screen stays beneath
    // The owner's uid is expected for both kinds of account: a cashier works on the data of the
    // shop, not on a node of its own.
    QCOMPARE(till.app->state.activeDatabaseId(), QString::fromStdString(owner.uid));
    QCOMPARE(till.app->state.isSubUser(), subUser);
    // After a success the password must be gone from the field and from the sign-in state, because
    // the page stays on the stack below the dashboard.
    QVERIFY(form->passwordField()->text().isEmpty());
    QVERIFY(!till.app->logIn.hasPassword());
}

// With e-mail privacy on, an unknown address must read exactly like a wrong password, so the
// answer does not tell which accounts exist. The last row passes the form's own check, as "owner@"
// holds an @, and is turned down by the service; its message shows in the overlay while the bar
// stays empty.
void LogInScreensTest::refusals_data()
{
    QTest::addColumn<bool>("emailPrivacy");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("bar");

    QTest::newRow("unknown e-mail (plain)")
        << false << u"nobody@example.com"_s << u"secret123"_s << kNoUser << kNoUser;
    QTest::newRow("wrong password (plain)")
        << false << u"owner@example.com"_s << u"pas-le-bon"_s << kWrongPassword << kWrongPassword;
    QTest::newRow("unknown e-mail (e-mail privacy)")
        << true << u"nobody@example.com"_s << u"secret123"_s << kWrongPassword << kWrongPassword;
    QTest::newRow("wrong password (e-mail privacy)")
        << true << u"owner@example.com"_s << u"pas-le-bon"_s << kWrongPassword << kWrongPassword;
    QTest::newRow("malformed address: the service's message alone")
        << false << u"owner@"_s << u"secret123"_s << u"Adresse e-mail invalide."_s << QString();
}

void LogInScreensTest::refusals()
{
    QFETCH(bool, emailPrivacy);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, bar);

    AuthTill till(emailPrivacy);
    till.store->signUpOwner("owner@example.com");
    SignInForm* form = formOf(till.open(u"/login"_s, 1280));
    type(form, email, password);
    form->connectButton()->click();

    QVERIFY(till.settled());
    QCOMPARE(till.app->overlay.kind(), Overlay::Kind::Error);
    QCOMPARE(till.app->overlay.text(), message);
    QCOMPARE(till.app->overlay.messageBarText(), bar);
    QCOMPARE(till.app->router.depth(), 1);
    // The address stays in the field after a refusal, so the user can correct it or type the
    // password again.
    QCOMPARE(form->emailField()->text(), email);
    QVERIFY(!till.app->clients.session.isSignedIn());
}

// Each layout is tried with both links. The tablet page has a sign-up page of its own, while the
// forgotten password leads to the same page from all three.
void LogInScreensTest::links_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("forgot");
    QTest::addColumn<QString>("opens");

    QTest::newRow("wide: forgotten password") << u"/login"_s << 1280 << true << u"ForgotPassword"_s;
    QTest::newRow("wide: sign-up") << u"/login"_s << 1280 << false << u"SignUp"_s;
    QTest::newRow("narrow: forgotten password") << u"/"_s << 700 << true << u"ForgotPassword"_s;
    QTest::newRow("narrow: sign-up") << u"/"_s << 700 << false << u"SignUp"_s;
    QTest::newRow("tablet: forgotten password")
        << u"/mlogin"_s << 1000 << true << u"ForgotPassword"_s;
    QTest::newRow("tablet: tablet sign-up") << u"/mlogin"_s << 1000 << false << u"TabletsSignUp"_s;
}

void LogInScreensTest::links()
{
    QFETCH(QString, route);
    QFETCH(int, width);
    QFETCH(bool, forgot);
    QFETCH(QString, opens);

    AuthTill till(false);
    SignInForm* form = formOf(till.open(route, width));
    QVERIFY(form);
    (forgot ? form->forgotLink() : form->signUpLink())->click();
    // Qt gives the class name with its namespace, so the row's "SignUp" is compared as
    // "tq::SignUp".
    QCOMPARE(till.topClass(), u"tq::"_s + opens);
    QCOMPARE(till.app->router.depth(), 2);
}

// Two sign-in pages lie on one stack, each filled in for a different account. After the upper one
// is popped, the lower must send its own fields and not what was typed last. Both use the same
// password, so it is the database opened at the end that tells which account was sent.
void LogInScreensTest::eachPageSignsInWithWhatItShows()
{
    AuthTill till(false);
    const store::test::Account owner = till.store->signUpOwner("owner@example.com");
    till.store->signUpOwner("other@example.com");
    SignInForm* below = formOf(till.open(u"/login"_s, 1280));
    type(below, u"owner@example.com"_s, u"secret123"_s);
    SignInForm* above = formOf(till.app->router.push(u"/login"_s));
    QCoreApplication::processEvents();
    type(above, u"other@example.com"_s, u"secret123"_s);
    till.app->router.pop();
    below->connectButton()->click();

    QVERIFY(till.settled());
    QVERIFY(till.dashboardOnTop());
    QCOMPARE(till.app->state.activeDatabaseId(), QString::fromStdString(owner.uid));
}

// "afresh" tells whether pages and loaded data of the first account must be gone after the second
// sign-in. The cashier row matters because both accounts share one database, so comparing
// databases would not be enough to tell them apart.
void LogInScreensTest::anotherAccountAfterRetourStartsAfresh_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("afresh");

    QTest::newRow("another owner") << u"other@example.com"_s << true;
    QTest::newRow("a cashier of the same shop") << u"caisse@example.com"_s << true;
    QTest::newRow("the same owner again keeps its pages") << u"owner@example.com"_s << false;
}

void LogInScreensTest::anotherAccountAfterRetourStartsAfresh()
{
    QFETCH(QString, second);
    QFETCH(bool, afresh);

    AuthTill till(false);
    const store::test::Account owner = till.store->signUpOwner("owner@example.com");
    till.store->signUpOwner("other@example.com");
    till.store->signUpSubUser(owner, "caisse@example.com");
    TestApp& app = *till.app;
    // The stand-in dashboard says whom it was built for.
    Route dashboard;
    // Keeps the e-mail of the session at the time the page is built. A page left over from the
    // first account therefore still shows the first address and can be told from a new one.
    dashboard.build = [&app](const QVariant&, QWidget*) {
        auto* page = new QLabel(app.clients.session.email());
        page->setObjectName(u"dashboard"_s);
        return page;
    };
    app.router.addRoute(u"/dashBoard"_s, dashboard);
    // Goes through the stack from the bottom up and lists the address on each dashboard found, so
    // it shows both how many there are and for whom they were built.
    const auto dashboards = [&app] {
        QStringList built;
        for (int i = 0; i < app.router.view()->count(); ++i) {
            for (QLabel* label :
                 app.router.view()->widget(i)->findChildren<QLabel*>(u"dashboard"_s))
                built << label->text();
        }
        return built;
    };

    SignInForm* first = formOf(till.open(u"/login"_s, 1280));
    type(first, u"owner@example.com"_s, u"secret123"_s);
    first->connectButton()->click();
    QVERIFY(till.settled());
    QCOMPARE(dashboards(), QStringList{u"owner@example.com"_s});
    // The owner's dues stay loaded once read.
    {
        // The watch ends with this block. The provider must hold its data without a watcher, or
        // the check for Idle at the end would pass without any reset.
        const ProviderWatch watch = app.providers.dueTransactionProvider.watch();
        QTRY_COMPARE(app.providers.dueTransactionProvider.state(), ProviderBase::State::Data);
    }

    // "RETOUR" on the unknown-route page opens the sign-in page; the owner is still in.
    app.router.push(u"/nowhere"_s);
    auto* back = app.router.current()->findChild<ButtonGlobal*>();
    QVERIFY(back);
    QCOMPARE(back->text(), u"RETOUR"_s);
    back->click();
    SignInForm* again = formOf(app.router.current());
    QVERIFY(again);
    // Coming back to the sign-in page does not sign out, so the second sign-in takes place over a
    // live session.
    QVERIFY(app.clients.session.isSignedIn());
    type(again, second, u"secret123"_s);
    again->connectButton()->click();
    QVERIFY(till.settled());
    QCOMPARE(app.overlay.text(), u"Réussie"_s);
    QVERIFY(till.dashboardOnTop());

    // For another account the stack shrinks to the sign-in page and one new dashboard, and the
    // provider is back to Idle, ready to load for the new user. For the same owner the first
    // sign-in page and dashboard stay below the second pair, which makes a depth of 4 with two
    // dashboards, and the loaded data is kept.
    if (afresh) {
        QCOMPARE(app.router.depth(), 2);
        QCOMPARE(dashboards(), QStringList{second});
        QCOMPARE(app.providers.dueTransactionProvider.state(), ProviderBase::State::Idle);
    } else {
        QCOMPARE(app.router.depth(), 4);
        QCOMPARE(dashboards(), QStringList({second, second}));
        QCOMPARE(app.providers.dueTransactionProvider.state(), ProviderBase::State::Data);
    }
    // The next sidebar tap leads to a dashboard of the account signed in.
    app.router.openFromSidebar(u"/dashBoard"_s);
    // Checked in both cases: a dashboard kept for reuse by the sidebar must not be one that was
    // built for the account before.
    QVERIFY(till.dashboardOnTop());
    QCOMPARE(app.router.current()->findChild<QLabel*>(u"dashboard"_s)->text(), second);
}

QTEST_MAIN(LogInScreensTest)
#include "log_in_screens_test.moc"
