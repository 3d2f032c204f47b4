/*
 * Exercises account creation from the typed form to the state of the signed-in till. Each test
 * opens a sign-up page in a fresh AuthTill, finds its SignUpForm through formOf(), and submits it
 * by button, Enter key or link. The input passes two gates: the form's own checks, which show
 * messages at the fields, and the store's refusals, which show in the overlay and the message bar.
 * Past both, the till is signed in and the profile form opens over the sign-up page. The order
 * matters for a full disk: the fault layer has to be installed before the till is built.
 */
#include "ui/auth/sign_up_screens.h"

#include "cloud/auth_session.h"
#include "cloud/sign_in_state.h"
#include "store/fault_vfs.h"
#include "ui/auth/auth_test_support.h"
#include "ui/auth/log_in_screens.h"
#include "ui/auth/profile_add.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/shared_widgets.h"

#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;

namespace {

// A SignUp page hands over its form directly; in any other page the form is searched for among all
// descendants. The result is null for a null page or one without such a form, so callers check it
// before use.
SignUpForm* formOf(QWidget* page)
{
    if (auto* wide = qobject_cast<SignUp*>(page))
        return wide->form();
    return page ? page->findChild<SignUpForm*>() : nullptr;
}

// Typing adds to what a field already holds, so this expects three empty fields. An empty string
// sends no key and leaves its field untouched.
void type(SignUpForm* form, const QString& email, const QString& password,
          const QString& confirmation)
{
    QTest::keyClicks(form->emailField()->lineEdit(), email);
    QTest::keyClicks(form->passwordField()->lineEdit(), password);
    QTest::keyClicks(form->confirmationField()->lineEdit(), confirmation);
}

} // namespace

class SignUpScreensTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void checks_data();
    void checks();
    void newAccountOpensTheProfileForm_data();
    void newAccountOpensTheProfileForm();
    void refusals_data();
    void refusals();
    void signInLineReplacesTheSignUpPage();
};

// The rows also fix which check wins when several could apply. An empty entry in `messages` means
// that the field must show no error.
void SignUpScreensTest::checks_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QStringList>("messages"); // e-mail, password, confirmation

    const QString noPassword = u"Le mot de passe ne peut pas être vide"_s;
    const QString shortPassword = u"Veuillez entrer un mot de passe plus grand"_s;
    QTest::newRow("all empty: three messages at once")
        << QString() << QString() << QString()
        << QStringList{u"L'e-mail ne peut pas être vide"_s, noPassword, noPassword};
    QTest::newRow("no @ in the address")
        << u"new.example.com"_s << u"secret123"_s << u"secret123"_s
        << QStringList{u"Veuillez entrer un email valide"_s, {}, {}};
    // "abcd" gets no length message while "abc" below does, so the form accepts four characters.
    // The store is stricter: the same "abcd" is refused as too weak in refusals().
    QTest::newRow("4 characters that differ")
        << u"new@example.com"_s << u"abcd"_s << u"abce"_s
        << QStringList{{}, {}, u"Le mot de passe ne correspond pas"_s};
    // The length message shows at both fields even though the two entries agree.
    QTest::newRow("3 characters typed twice alike")
        << u"new@example.com"_s << u"abc"_s << u"abc"_s
        << QStringList{{}, shortPassword, shortPassword};
    // The empty confirmation also differs from the password, but being empty is reported first and
    // the mismatch is not mentioned.
    QTest::newRow("confirmation empty")
        << u"new@example.com"_s << u"secret123"_s << QString() << QStringList{{}, {}, noPassword};
}

void SignUpScreensTest::checks()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QStringList, messages);

    AuthTill till(false);
    SignUpForm* form = formOf(till.open(u"/signup"_s, 1280));
    QVERIFY(form);
    type(form, email, password, confirmation);
    form->saveButton()->click();

    // The extra parentheses keep the commas inside the braces from being read as separators of the
    // macro's arguments.
    QCOMPARE((QStringList{form->emailField()->error(), form->passwordField()->error(),
                          form->confirmationField()->error()}),
             messages);
    QCOMPARE(till.app->overlay.kind(), Overlay::Kind::None);
    QVERIFY(!till.app->clients.session.isSignedIn());
    // The password and its confirmation stand side by side: they stay in line whichever of
    // them shows its message.
    QVERIFY(form->passwordField()->lineEdit()->isVisible());
    QVERIFY(form->confirmationField()->lineEdit()->isVisible());
    // Gives the height of a field's input in the form's coordinates, so that inputs with different
    // parents can be compared. mapTo() needs the form to be an ancestor of the input.
    const auto top = [form](FormField* field) {
        return field->lineEdit()->mapTo(form, QPoint(0, 0)).y();
    };
    QCOMPARE(top(form->confirmationField()), top(form->passwordField()));
    QCOMPARE(form->confirmationField()->label()->mapTo(form, QPoint(0, 0)).y(),
             form->passwordField()->label()->mapTo(form, QPoint(0, 0)).y());
}

void SignUpScreensTest::newAccountOpensTheProfileForm_data()
{
    QTest::addColumn<bool>("emailPrivacy");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("press"); // "button", or the field where Enter is pressed

    // The same form is reached in five ways: /signup at three window widths, and the two other
    // routes at 1280, where the route and not the width picks the arrangement. Each is tried in
    // both privacy modes, which makes ten rows before the three for the Enter key.
    for (const bool privacy : {false, true}) {
        const char* mode = privacy ? "e-mail privacy" : "plain";
        const QString button = u"button"_s;
        QTest::addRow("wide card (%s)", mode) << privacy << u"/signup"_s << 1280 << button;
        QTest::addRow("tablet arrangement (%s)", mode) << privacy << u"/signup"_s << 900 << button;
        QTest::addRow("phone arrangement (%s)", mode) << privacy << u"/signup"_s << 600 << button;
        QTest::addRow("tablet route (%s)", mode) << privacy << u"/msignup"_s << 1280 << button;
        QTest::addRow("phone route (%s)", mode) << privacy << u"/mbsignup"_s << 1280 << button;
    }
    QTest::newRow("wide card, Enter in the password")
        << false << u"/signup"_s << 1280 << u"password"_s;
    QTest::newRow("wide card, Enter in the confirmation")
        << false << u"/signup"_s << 1280 << u"confirmation"_s;
    QTest::newRow("phone route, Enter in the confirmation")
        << false << u"/mbsignup"_s << 1280 << u"confirmation"_s;
}

void SignUpScreensTest::newAccountOpensTheProfileForm()
{
    QFETCH(bool, emailPrivacy);
    QFETCH(QString, route);
    QFETCH(int, width);
    QFETCH(QString, press);

    AuthTill till(emailPrivacy);
    SignUpForm* form = formOf(till.open(route, width));
    QVERIFY(form);
    type(form, u"new@example.com"_s, u"secret123"_s, u"secret123"_s);
    // All three fields are filled by now, so Enter in the password submits a complete form
    // although the confirmation comes after it.
    if (press == u"password"_s)
        QTest::keyClick(form->passwordField()->lineEdit(), Qt::Key_Return);
    else if (press == u"confirmation"_s)
        QTest::keyClick(form->confirmationField()->lineEdit(), Qt::Key_Return);
    else
        form->saveButton()->click();

    QVERIFY(till.settled());
    QCOMPARE(till.app->overlay.text(), u"Réussie"_s);
    QVERIFY(qobject_cast<ProfileAdd*>(till.app->router.current()));
    // The profile form is pushed over the sign-up page, which stays alive beneath it; the last two
    // checks rely on this when they read `form`.
    QCOMPARE(till.app->router.depth(), 2);
    QVERIFY(till.app->clients.session.isSignedIn());
    // A new account works on a database of its own, named by its uid, and so is not a sub-user of
    // another one.
    QCOMPARE(till.app->state.activeDatabaseId(), till.app->clients.session.uid());
    QVERIFY(!till.app->state.isSubUser());
    // The page underneath must not keep the typed password once the account exists.
    QVERIFY(form->passwordField()->text().isEmpty());
    QVERIFY(form->confirmationField()->text().isEmpty());
}

void SignUpScreensTest::refusals_data()
{
    QTest::addColumn<bool>("emailPrivacy");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<bool>("diskFull");

    for (const bool privacy : {false, true}) {
        const char* mode = privacy ? "e-mail privacy" : "plain";
        QTest::addRow("address taken, other case (%s)", mode)
            << privacy << u"Owner@example.com"_s << u"secret123"_s
            << u"Le compte existe déjà pour cet e-mail.."_s << false;
        QTest::addRow("weak password (%s)", mode)
            << privacy << u"new@example.com"_s << u"abcd"_s
            << u"Le mot de passe fourni est trop faible."_s << false;
    }
    QTest::addRow("the store's disk is full")
        << false << u"new@example.com"_s << u"secret123"_s
        << u"Le disque du magasin est plein : libérez de la place, rien n'a été enregistré."_s
        << true;
}

void SignUpScreensTest::refusals()
{
    QFETCH(bool, emailPrivacy);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, bar);
    QFETCH(bool, diskFull);

    // Before the till's store opens its files, so that its disk can be made full.
    store::test::installFaultVfs();
    AuthTill till(emailPrivacy);
    till.store->signUpOwner("owner@example.com");
    SignUpForm* form = formOf(till.open(u"/signup"_s, 1280));
    type(form, email, password, password);
    {
        using store::test::DiskFault;
        // The fault lasts until the end of this block. settled() is waited for inside it, so that
        // the store's attempt to write falls while the disk is full.
        const store::test::ArmedDiskFault full(diskFull ? DiskFault::Full : DiskFault::None);
        form->saveButton()->click();
        QVERIFY(till.settled());
    }
    QCOMPARE(till.app->overlay.kind(), Overlay::Kind::Error);
    QCOMPARE(till.app->overlay.text(), u"Échec avec erreur"_s);
    QCOMPARE(till.app->overlay.messageBarText(), bar);
    // A refusal opens no page and keeps the typed address, so the user can correct the form and
    // send it again.
    QCOMPARE(till.app->router.depth(), 1);
    QCOMPARE(form->emailField()->text(), email);
    QVERIFY(!till.app->clients.session.isSignedIn());
    if (diskFull) // nothing was stored: the account cannot sign in once there is room again
        QCOMPARE(till.store
                     ->auth("signInWithPassword", {{"email", email.toStdString()},
                                                   {"password", password.toStdString()},
                                                   {"returnSecureToken", true}})
                     .status,
                 400);
}

// The link replaces the sign-up page instead of going back. Pages go from login, sign-up to login,
// login: the depth stays 2, and the top one is a new page rather than `first`.
void SignUpScreensTest::signInLineReplacesTheSignUpPage()
{
    AuthTill till(false);
    QWidget* first = till.open(u"/login"_s, 1280);
    QWidget* signUp = till.app->router.push(u"/signup"_s);
    // The pushed page gets a turn of the event loop before a mouse click is aimed at one of its
    // widgets.
    QCoreApplication::processEvents();
    SignUpForm* form = formOf(signUp);
    QVERIFY(form);
    QTest::mouseClick(form->signInLine(), Qt::LeftButton);

    QCOMPARE(till.app->router.depth(), 2);
    QVERIFY(qobject_cast<LogInEmail*>(till.app->router.current()));
    QVERIFY(till.app->router.current() != first);
}

QTEST_MAIN(SignUpScreensTest)
#include "sign_up_screens_test.moc"
