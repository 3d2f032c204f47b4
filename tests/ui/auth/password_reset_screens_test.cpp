/*
 * Drives the password reset page inside a whole test till: each test builds an AuthTill, opens a
 * page by its route, and acts on the ResetForm as a user would, by typing and clicking. What comes
 * of it is read in three places: the overlay and message bar, the page router, and the resets
 * pending in the store's own folder. The data functions fill the rows that the test of the same
 * name fetches, so a column must keep its name and type on both sides. No state passes from one
 * row to the next, since each builds its own till.
 */
#include "ui/auth/password_reset_screens.h"

#include "auth/auth_service.h"
#include "ui/auth/auth_test_support.h"
#include "ui/auth/log_in_screens.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/shared_widgets.h"

#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;

namespace {

const QString kSent = u"Veuillez vérifier votre boîte de réception"_s;
const QString kNoUser = u"Aucun utilisateur trouvé pour cet e-mail."_s;
const QString kOutboxWords =
    u"Aucun e-mail n'est envoyé par le magasin de données local. Sur cet ordinateur, dans un "
    u"terminal ouvert dans le dossier de Tally Quill, cette commande donne le code de "
    u"réinitialisation et la commande qui enregistre le nouveau mot de passe :"_s;
const QString kOutboxCommand =
    u"build/store/tallyquill-store outbox --data /home/caisse/.local/share/tallyquill/store"_s;

// Gives null both for a null page and for a page of another type, so QVERIFY(form) also proves
// that the route led to the reset page.
ResetForm* formOf(QWidget* page)
{
    auto* screen = qobject_cast<ForgotPassword*>(page);
    return screen ? screen->form() : nullptr;
}

// Reads the resets from the store's data folder and not through the screens, so a test can tell
// what was stored from what was merely shown. With no reset pending the list is empty.
QStringList pendingFor(const store::test::RunningStore& store)
{
    QStringList emails;
    for (const store::PendingReset& reset : store::AuthService::pendingResets(store.dataDir()))
        emails << QString::fromStdString(reset.email);
    return emails;
}

} // namespace

class PasswordResetScreensTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void checks_data();
    void checks();
    void outcomes_data();
    void outcomes();
    void widthsFollowTheWindow_data();
    void widthsFollowTheWindow();
    void cancelGoesBack();
};

void PasswordResetScreensTest::checks_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QString() << u"L'e-mail ne peut pas être vide"_s;
    QTest::newRow("no @") << u"owner.example.com"_s << u"Veuillez entrer un email valide"_s;
}

void PasswordResetScreensTest::checks()
{
    QFETCH(QString, email);
    QFETCH(QString, message);

    AuthTill till(false);
    ResetForm* form = formOf(till.open(u"/resetPassword"_s, 1280));
    QVERIFY(form);
    // For the "empty" row this sends no key at all, so the button is pressed on an untouched
    // field.
    QTest::keyClicks(form->emailField()->lineEdit(), email);
    form->resetButton()->click();

    QCOMPARE(form->emailField()->error(), message);
    // A message at the field is the whole answer: an input refused by the form must leave the
    // overlay unused.
    QCOMPARE(till.app->overlay.kind(), Overlay::Kind::None);
}

void PasswordResetScreensTest::outcomes_data()
{
    QTest::addColumn<bool>("emailPrivacy");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<bool>("signInOnTop");
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QString>("embeddedStore"); // its folder; "" for a shared store

    const QString known = u"owner@example.com"_s;
    const QString folder = u"/home/caisse/.local/share/tallyquill/store"_s;
    // Both privacy modes must treat a known address alike, so each pass adds the same two rows;
    // only an unknown address gets rows that differ by mode.
    for (const bool privacy : {false, true}) {
        const char* mode = privacy ? "e-mail privacy" : "plain";
        QTest::addRow("known address (%s)", mode)
            << privacy << known << kSent << QString() << true << QStringList{known} << QString();
        // The overlay text is expected empty here because the words and the command stand in the
        // instructions dialog instead.
        QTest::addRow("known address, embedded store: its outbox command (%s)", mode)
            << privacy << known << QString() << QString() << true << QStringList{known} << folder;
    }
    QTest::newRow("unknown address, plain: said so twice")
        << false << u"nobody@example.com"_s << kNoUser << kNoUser << false << QStringList{}
        << QString();
    QTest::newRow("unknown address, e-mail privacy: answered like a known one")
        << true << u"nobody@example.com"_s << kSent << QString() << true << QStringList{}
        << QString();
    QTest::newRow("unknown address, e-mail privacy, embedded store: the outbox command")
        << true << u"nobody@example.com"_s << QString() << QString() << true << QStringList{}
        << folder;
}

void PasswordResetScreensTest::outcomes()
{
    QFETCH(bool, emailPrivacy);
    QFETCH(QString, email);
    QFETCH(QString, message);
    QFETCH(QString, bar);
    QFETCH(bool, signInOnTop);
    QFETCH(QStringList, pending);
    QFETCH(QString, embeddedStore);

    AuthTill till(emailPrivacy);
    // Set before the page is opened, so the form finds it whenever it reads the options.
    till.app->context.options.embeddedStoreDir = embeddedStore;
    till.store->signUpOwner("owner@example.com");
    ResetForm* form = formOf(till.open(u"/resetPassword"_s, 1280));
    QTest::keyClicks(form->emailField()->lineEdit(), email);
    form->resetButton()->click();

    // The outcome must have arrived before anything is compared; what follows reads the overlay,
    // the router and the store at once, without waiting.
    QVERIFY(till.settled());
    QCOMPARE(till.app->overlay.text(), message);
    QCOMPARE(till.app->overlay.messageBarText(), bar);
    QCOMPARE(bool(qobject_cast<LogInEmail*>(till.app->router.current())), signInOnTop);
    // On success the sign-in page goes on top of the reset page, which stays beneath it: depth 2.
    // That is also why `form` can still be read on the next line.
    QCOMPARE(till.app->router.depth(), signInOnTop ? 2 : 1);
    QCOMPARE(form->emailField()->text(), email);
    QCOMPARE(pendingFor(*till.store), pending);

    // The embedded store's instructions stay in a dialog of their own until it is closed.
    auto* dialog = till.app->window.findChild<QDialog*>(u"resetInstructions"_s);
    // The dialog depends on the embedded folder alone, not on the address: the unknown address
    // under e-mail privacy gets it too, though nothing is pending for it.
    QCOMPARE(dialog != nullptr, !embeddedStore.isEmpty());
    if (!dialog)
        return;
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>(u"resetWords"_s)->text(), kOutboxWords);
    const auto* command = dialog->findChild<QLabel*>(u"resetCommand"_s);
    QVERIFY(command && command->isVisible());
    QCOMPARE(command->text(), kOutboxCommand);
    // Fixed-pitch, so that "--" reads as two dashes, and selectable, to copy it.
    QVERIFY(QFontInfo(command->font()).fixedPitch());
    QVERIFY(command->textInteractionFlags() & Qt::TextSelectableByMouse);
    // On one line, the folder whole.
    QVERIFY(!command->wordWrap());
    QVERIFY(command->contentsRect().width() >=
            QFontMetrics(command->font()).horizontalAdvance(kOutboxCommand));
    // A label of two lines would be at least two line spacings high. With a spacing of 17 pixels,
    // for example, the height must stay below 34.
    QVERIFY(command->contentsRect().height() < 2 * QFontMetrics(command->font()).lineSpacing());
    // One turn of the event loop gives anything already queued the chance to close the dialog,
    // which must still be visible afterwards.
    QCoreApplication::processEvents();
    QVERIFY(dialog->isVisible());
    // QPointer turns null when the dialog is destroyed, so the wait below passes only if closing
    // deletes it; hiding it would not be enough.
    QPointer<QDialog> closed(dialog);
    dialog->findChild<QPushButton*>(u"closeInstructions"_s)->click();
    QTRY_VERIFY(!closed);
}

void PasswordResetScreensTest::widthsFollowTheWindow_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("cancel");

    // The Cancel button does not grow with the card: it is 329 wide in the card of 480 and 280 in
    // the card of 700.
    QTest::newRow("1099: the fixed card") << 1099 << 480 << 329;
    QTest::newRow("1400: half the window") << 1400 << 700 << 280;
}

void PasswordResetScreensTest::widthsFollowTheWindow()
{
    QFETCH(int, window);
    QFETCH(int, card);
    QFETCH(int, cancel);

    AuthTill till(false);
    ResetForm* form = formOf(till.open(u"/resetPassword"_s, window));
    QVERIFY(form);
    // Waits for the layout to reach its final widths. The card, which is the form's parent widget,
    // is then compared without a wait of its own.
    QTRY_COMPARE(form->cancelButton()->width(), cancel);
    QCOMPARE(form->parentWidget()->width(), card);
}

// Cancel must return to the very page that was underneath, the same widget and not a new sign-in
// page, and leave it alone on the router.
void PasswordResetScreensTest::cancelGoesBack()
{
    AuthTill till(false);
    QWidget* signIn = till.open(u"/login"_s, 1280);
    till.app->router.push(u"/resetPassword"_s);
    ResetForm* form = formOf(till.app->router.current());
    QVERIFY(form);
    form->cancelButton()->click();
    QCOMPARE(till.app->router.current(), signIn);
    QCOMPARE(till.app->router.depth(), 1);
}

QTEST_MAIN(PasswordResetScreensTest)
#include "password_reset_screens_test.moc"
