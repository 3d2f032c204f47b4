/*
 * Drives the profile creation form through simulated typing and clicks against a running store,
 * then checks both what the user sees and what was stored. Each data row supplies the form input
 * and the expected overlay, field errors, message bar and balance. One store serves the whole run,
 * while the app and its settings directory are rebuilt for each row. A row signs up a fresh
 * account, pushes the form, fills it in, submits and waits for the overlay to stop being busy. A
 * negative expected balance means the form must stay open with nothing stored; otherwise the
 * dashboard and the full profile are checked.
 */
#include "ui/auth/profile_add.h"

#include "cloud/store_address.h"
#include "ui/navigation/navigation_support.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/shared_widgets.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;

namespace {

// The kind's integer value indexes the name table, so the names must keep the order of the enum,
// and a new kind needs an entry here. An overlay of the first kind with no text gives "None: ",
// which the rows that stay on the form expect.
QString describe(const Overlay& overlay)
{
    static const char* const kNames[] = {"None", "Busy", "Success", "Error", "Info"};
    return QString::fromLatin1(kNames[static_cast<int>(overlay.kind())]) + u": "_s + overlay.text();
}

// findText gives -1 for an unknown item, and setting index -1 clears the selection. A misspelt
// category in a row therefore shows up later as a wrong result, not as a failure here.
void choose(DropDown* dropDown, const QString& item)
{
    dropDown->comboBox()->setCurrentIndex(dropDown->comboBox()->findText(item));
}

} // namespace

class ProfileAddTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void continueClicked_data();
    void continueClicked();

private:
    // The node's profile as stored, without its "time"; empty when there is none.
    QJsonObject storedProfile(const QString& node);

    // Members are destroyed in reverse order, so the app goes before the directory and the store
    // it was built on.
    std::unique_ptr<RunningStore> m_store;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestApp> m_app;
    // Never reset between rows, because the store outlives them and each sign-up needs a new
    // email.
    int m_accounts = 0;
};

void ProfileAddTest::initTestCase()
{
    // Redirects the standard paths to test locations, so it has to run before anything looks one
    // up.
    QStandardPaths::setTestModeEnabled(true);
    m_store = std::make_unique<RunningStore>();
}

void ProfileAddTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_app = std::make_unique<TestApp>(*m_store, m_dir->filePath(u"till.ini"_s));
    addSidebarScreens(m_app->context);
    m_app->window.show();
}

void ProfileAddTest::cleanup()
{
    // The app goes first because its settings file lies in the directory removed next.
    m_app.reset();
    m_dir.reset();
}

// Reads through the app's own REST client, so the row must have signed in first. A failed read
// aborts the run, so it can't pass for an empty profile.
QJsonObject ProfileAddTest::storedProfile(const QString& node)
{
    const QUrl url =
        StoreAddress::collection(m_app->state.databaseBaseUrl(), node, u"Personal Information"_s);
    const Result<RestReply> reply = finish(m_app->clients.rest.get(url));
    if (!reply || !reply.value().isOk())
        qFatal("profile read failed");
    QJsonObject profile = reply.value().json().toObject();
    profile.remove(u"time"_s);
    return profile;
}

void ProfileAddTest::continueClicked_data()
{
    QTest::addColumn<QStringList>("picks"); // the categories chosen, in order
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("balanceTyped");
    QTest::addColumn<bool>("foreignNode"); // working on a node the account may not write
    QTest::addColumn<QString>("overlay");  // the overlay once the save ended
    QTest::addColumn<QStringList>("fieldErrors");
    QTest::addColumn<QString>("bar");
    // Also selects which checks run. The rows write qint64(-1) because QTest requires the streamed
    // type to match the column's exactly.
    QTest::addColumn<qint64>("storedBalance"); // -1: nothing stored

    const QString done = u"Success: Ajouté avec succès!"_s;
    const QString noCategory = u"Error: Veuillez sélectionner la catégorie d'entreprise"_s;
    const QStringList none;
    QTest::newRow("the placeholder refuses before any field is checked")
        << QStringList{} << QString() << QString() << QString() << false << noCategory
        << QStringList{QString(), QString()} << QString() << qint64(-1);
    QTest::newRow("choosing the placeholder again refuses again")
        << QStringList{u"Bars"_s, ProfileAdd::kNoCategory} << u"Chez Awa"_s << u"0700"_s
        << QString() << false << noCategory << QStringList{QString(), QString()} << QString()
        << qint64(-1);
    QTest::newRow("an empty company name and phone number show both messages")
        << QStringList{u"Bars"_s} << QString() << QString() << QString() << false << u"None: "_s
        << QStringList{u"Le nom de l'entreprise ne peut pas être vide"_s,
                       u"Le numéro de téléphone ne peut pas être vide"_s}
        << QString() << qint64(-1);
    QTest::newRow("an empty opening balance stores 0 for both balances")
        << QStringList{u"Lunettes, OPTIC"_s} << u"Chez Awa"_s << u"0700"_s << QString() << false
        << done << QStringList{QString(), QString()} << QString() << qint64(0);
    QTest::newRow("an opening balance of 12500 stores 12500 for both")
        << QStringList{u"BTP"_s} << u"Chez Awa"_s << u"0700"_s << u"12500"_s << false << done
        << QStringList{QString(), QString()} << QString() << qint64(12500);
    // The blank and the letter are dropped, so "12 5a0" leaves 1250.
    QTest::newRow("only digits can be typed into the balance")
        << QStringList{u"Autres"_s} << u"Chez Awa"_s << u"0700"_s << u"12 5a0"_s << false << done
        << QStringList{QString(), QString()} << QString() << qint64(1250);
    QTest::newRow("a company name of one blank is stored as typed")
        << QStringList{u"Bars"_s} << u" "_s << u"0700"_s << QString() << false << done
        << QStringList{QString(), QString()} << QString() << qint64(0);
    // Twenty digits exceed the largest qint64, 9223372036854775807, which has nineteen.
    QTest::newRow("a balance too large to count keeps the form")
        << QStringList{u"Bars"_s} << u"Chez Awa"_s << u"0700"_s << u"99999999999999999999"_s
        << false << u"None: "_s << QStringList{QString(), QString()}
        << u"Le solde d'ouverture est trop grand."_s << qint64(-1);
    QTest::newRow("a refused write keeps the form with the error")
        << QStringList{u"Bars"_s} << u"Chez Awa"_s << u"0700"_s << QString() << true << u"None: "_s
        << QStringList{QString(), QString()} << u"L’enregistrement a échoué (erreur 401)."_s
        << qint64(-1);
}

void ProfileAddTest::continueClicked()
{
    QFETCH(QStringList, picks);
    QFETCH(QString, company);
    QFETCH(QString, phone);
    QFETCH(QString, balanceTyped);
    QFETCH(bool, foreignNode);
    QFETCH(QString, overlay);
    QFETCH(QStringList, fieldErrors);
    QFETCH(QString, bar);
    QFETCH(qint64, storedBalance);

    // The counter rises before use and the second account below reuses its value, so the ninth row
    // of a full run signs up new9 and other9.
    const Account owner = m_store->signUp("new" + std::to_string(++m_accounts) + "@example.com");
    const QString ownNode = QString::fromStdString(owner.uid);
    QString node = ownNode;
    if (foreignNode) {
        const Account other =
            m_store->signUp("other" + std::to_string(m_accounts) + "@example.com");
        node = QString::fromStdString(other.uid);
    }
    m_app->signIn(owner, node);
    Router& router = m_app->router;
    router.resetTo(u"/"_s);
    auto* form = new ProfileAdd(m_app->context);
    router.pushPage(form);

    for (const QString& pick : picks)
        choose(form->categoryField(), pick);
    QTest::keyClicks(form->companyField()->lineEdit(), company);
    QTest::keyClicks(form->phoneField()->lineEdit(), phone);
    QTest::keyClicks(form->openingBalanceField()->lineEdit(), balanceTyped);
    form->continueButton()->click();
    // Runs the event loop until the save ends or the wait times out. A row refused at once passes
    // straight through; for the others, the overlay must already be busy when click() returns.
    QTRY_VERIFY(!m_app->overlay.isBusy());

    QCOMPARE(describe(m_app->overlay), overlay);
    // The extra parentheses stop the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE((QStringList{form->companyField()->error(), form->phoneField()->error()}),
             fieldErrors);
    QCOMPARE(m_app->overlay.messageBarText(), bar);
    if (storedBalance < 0) {
        QCOMPARE(router.current(), form);
        QCOMPARE(storedProfile(ownNode), QJsonObject());
        return;
    }
    QCOMPARE(shownRoute(router), u"/dashBoard"_s);
    // The whole object is compared, so an extra or missing field fails too. The last pick is the
    // one stored, so a row that expects a save needs at least one.
    const QJsonObject expected{
        {u"phoneNumber"_s, phone},
        {u"companyName"_s, company},
        {u"pictureUrl"_s, defaultProfilePicture()},
        {u"businessCategory"_s, picks.last()},
        {u"language"_s, QString()},
        {u"countryName"_s, u"Côte d'Ivoire"_s},
        {u"saleInvoiceCounter"_s, 1},
        {u"purchaseInvoiceCounter"_s, 1},
        {u"dueInvoiceCounter"_s, 1},
        {u"shopOpeningBalance"_s, storedBalance},
        {u"remainingShopBalance"_s, storedBalance},
    };
    QCOMPARE(storedProfile(ownNode), expected);
}

// The test uses widgets, so this macro creates a QApplication. The moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ProfileAddTest)
#include "profile_add_test.moc"
