/*
 * Drives the shop profile forms in a real window against a running store and checks what a save
 * leaves there. One store serves the whole run, while each test row gets its own app, settings
 * file and shop account. A saving test signs a shop in with newShop(), opens a form on the profile
 * from shownProfile(), types with key events, clicks the continue button and waits for the busy
 * overlay to end. It then reads the record with storedProfile(), a direct REST read that bypasses
 * the form's model. newShop() must come first, since it signs in and sets the node the store
 * helpers use.
 */
#include "ui/auth/profile_set_up.h"

#include "cloud/store_address.h"
#include "ui/navigation/navigation_support.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/picture_picker.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/top_bar.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;
using tq::store::Json;

namespace {

const QString kPicture = u"https://pictures.example/shop.png"_s;

// The tests count on this record's values: the company Boutique, the phone number 700000, an
// opening balance of 10000 and a running balance of 34000. `remainingAsText` stores the running
// balance as a string instead of a number.
Json shopProfile(bool remainingAsText)
{
    return profileRecord(kPicture.toStdString(), remainingAsText);
}

// Types the text key by key instead of setting it, so the editor's own input rules apply as they
// do for a user. That is how "-12 500" can end up as 12500 in the balance field.
void replaceText(FormField* field, const QString& text)
{
    QWidget* editor = field->editor();
    if (QLineEdit* line = field->lineEdit())
        line->selectAll();
    else
        field->textEdit()->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    // An empty text splits into one empty line, so the field is just cleared. "Cocody\nAbidjan"
    // gives two, with the Return key pressed between them.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines[i]);
    }
}

void choose(DropDown* dropDown, const QString& item)
{
    // findText() gives -1 for an item that is not in the list, which leaves the box with nothing
    // chosen, so `item` must match the shown text exactly.
    dropDown->comboBox()->setCurrentIndex(dropDown->comboBox()->findText(item));
}

QString describe(const Overlay& overlay)
{
    // Indexed by the numeric value of the overlay's kind, so the names must stand in the same
    // order as the enumerators. Comparing kind and text as one string makes a failed save print
    // its own message.
    static const char* const kNames[] = {"None", "Busy", "Success", "Error", "Info"};
    return QString::fromLatin1(kNames[static_cast<int>(overlay.kind())]) + u": "_s + overlay.text();
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data supplies the rows of the test it
// is named after, and init() and cleanup() run around each row.
class ProfileSetUpTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void formByWidth_data();
    void formByWidth();
    void desktopSave_data();
    void desktopSave();
    void desktopResendMovesNothing();
    void tabletSave_data();
    void tabletSave();
    void topBarOpensTheForm_data();
    void topBarOpensTheForm();

private:
    // A new owner with `profile` stored (none when null), signed in.
    QString newShop(const Json& profile);
    QJsonObject storedProfile();
    PersonalInformationModel shownProfile();
    // Edits on the store after the form opened, which the form's write must leave alone.
    void changeBehindTheForm();

    // Members are destroyed in reverse order, so the app goes before the directory with its
    // settings file, and both go before the store the app talks to.
    std::unique_ptr<RunningStore> m_store;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestApp> m_app;
    // The uid of the signed-in owner, which is also the top key of the shop's data in the store.
    QString m_node;
    // Counts up over the whole run. The store outlives each row, so every sign-up needs a new
    // address.
    int m_accounts = 0;
};

void ProfileSetUpTest::initTestCase()
{
    // Qt then uses separate test locations for standard paths, so the run leaves the user's own
    // settings and data alone.
    QStandardPaths::setTestModeEnabled(true);
    m_store = std::make_unique<RunningStore>();
}

void ProfileSetUpTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_app = std::make_unique<TestApp>(*m_store, m_dir->filePath(u"till.ini"_s));
    addSidebarScreens(m_app->context);
    m_app->window.show();
}

void ProfileSetUpTest::cleanup()
{
    // The app goes first because its settings file lies in the directory that is removed next.
    m_app.reset();
    m_dir.reset();
}

QString ProfileSetUpTest::newShop(const Json& profile)
{
    const Account owner = m_store->signUp("shop" + std::to_string(++m_accounts) + "@example.com");
    // A null record seeds nothing, which gives the shop without a profile. Seeding comes before
    // the sign-in, so the app cannot read the shop before its profile is there.
    if (!profile.is_null())
        m_store->seed({owner.uid, "Personal Information"}, profile);
    m_app->signIn(owner);
    m_node = QString::fromStdString(owner.uid);
    m_app->router.resetTo(u"/dashBoard"_s);
    return m_node;
}

QJsonObject ProfileSetUpTest::storedProfile()
{
    const QUrl url =
        StoreAddress::collection(m_app->state.databaseBaseUrl(), m_node, u"Personal Information"_s);
    const Result<RestReply> reply = finish(m_app->clients.rest.get(url));
    // QVERIFY returns from the function without a value, which does not compile in one that
    // returns an object, so a failed read ends the run here.
    if (!reply || !reply.value().isOk())
        qFatal("profile read failed");
    QJsonObject profile = reply.value().json().toObject();
    // The time is taken out here and from the expected record, so it plays no part in the
    // comparison.
    profile.remove(u"time"_s);
    return profile;
}

PersonalInformationModel ProfileSetUpTest::shownProfile()
{
    const Result<PersonalInformationModel> profile =
        finish(m_app->providers.profileRepo.getDetails());
    if (!profile)
        qFatal("profile unreadable");
    return profile.value();
}

void ProfileSetUpTest::changeBehindTheForm()
{
    // These values differ from the copy the form holds. A save that wrote that whole copy back
    // would undo them, and the comparison with the stored record would fail.
    for (const char* counter :
         {"saleInvoiceCounter", "purchaseInvoiceCounter", "dueInvoiceCounter"})
        m_store->seed({m_node.toStdString(), "Personal Information", counter}, 20);
    m_store->seed({m_node.toStdString(), "Personal Information", "businessCategory"}, "Hôtels");
    m_store->seed({m_node.toStdString(), "Personal Information", "language"}, "Wolof");
}

void ProfileSetUpTest::formByWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("desktop");

    // The first two rows sit on either side of the limit: at 1100 the desktop form is shown, one
    // pixel less gives the tablet form.
    QTest::newRow("1100 wide: the desktop form") << 1100 << true;
    QTest::newRow("1099 wide: the tablet form") << 1099 << false;
    QTest::newRow("below 750: the tablet form, not an empty page") << 600 << false;
}

void ProfileSetUpTest::formByWidth()
{
    QFETCH(int, width);
    QFETCH(bool, desktop);
    newShop(shopProfile(false));
    m_app->window.resize(width, 700);
    auto* form = new ProfileSetUp(m_app->context, shownProfile());
    m_app->router.pushPage(form);
    // The view may be built only after the page is laid out, so the test waits for it before
    // asking which form exists.
    QTRY_VERIFY(form->responsive()->currentView() != nullptr);

    QCOMPARE(form->companyField() != nullptr, desktop);
    QCOMPARE(form->tabletForm() != nullptr, !desktop);
    FormField* company = desktop ? form->companyField() : form->tabletForm()->companyField();
    QCOMPARE(company->text(), u"Boutique"_s);
    QTRY_VERIFY(company->isVisible());
}

void ProfileSetUpTest::desktopSave_data()
{
    QTest::addColumn<bool>("hasProfile");
    QTest::addColumn<bool>("remainingAsText");
    QTest::addColumn<QString>("balanceTyped");
    QTest::addColumn<qint64>("opening");
    QTest::addColumn<qint64>("remaining");

    // The running balance moves by the new opening balance minus the stored one: 34000 + (12500 -
    // 10000) = 36500, and 34000 + (0 - 10000) = 24000 for an empty field.
    QTest::newRow("the opening balance unchanged leaves the running balance")
        << true << false << u"10000"_s << qint64(10000) << qint64(34000);
    QTest::newRow("12500 moves the running balance by the 2500 difference")
        << true << false << u"12500"_s << qint64(12500) << qint64(36500);
    QTest::newRow("an empty opening balance is 0 and moves the balance by -10000")
        << true << false << QString() << qint64(0) << qint64(24000);
    // The minus sign and the blank are dropped as they are typed, so the field holds 12500 and the
    // result equals that of the plain 12500 row.
    QTest::newRow("blanks and signs cannot be typed")
        << true << false << u"-12 500"_s << qint64(12500) << qint64(36500);
    QTest::newRow("a running balance stored as text moves as well")
        << true << true << u"12500"_s << qint64(12500) << qint64(36500);
    // With no earlier balances to move, the opening balance typed becomes the running balance too.
    QTest::newRow("a shop without a profile gets a whole one")
        << false << false << u"12500"_s << qint64(12500) << qint64(12500);
}

void ProfileSetUpTest::desktopSave()
{
    QFETCH(bool, hasProfile);
    QFETCH(bool, remainingAsText);
    QFETCH(QString, balanceTyped);
    QFETCH(qint64, opening);
    QFETCH(qint64, remaining);
    newShop(hasProfile ? shopProfile(remainingAsText) : Json());
    // Read before anything is changed: it fills the form and is also the base of the expected
    // record.
    const PersonalInformationModel before = shownProfile();
    auto* form = new ProfileSetUp(m_app->context, before);
    m_app->router.pushPage(form);
    QTRY_VERIFY(form->companyField() != nullptr);
    QVERIFY(form->phoneField()->isReadOnly());

    QTemporaryDir pictures;
    const QString file = pictures.filePath(u"logo.png"_s);
    QImage picked(30, 30, QImage::Format_RGB32);
    picked.fill(Qt::blue);
    QVERIFY(picked.save(file, "PNG"));
    // Stands in for the file dialog, which would otherwise wait for a user. It hands back the blue
    // test picture saved above.
    form->picturePicker()->setFileChooser([file](QWidget*) { return file; });
    form->picturePicker()->pick();

    replaceText(form->companyField(), u"Chez Awa"_s);
    replaceText(form->addressField(), u"Dakar"_s);
    replaceText(form->openingBalanceField(), balanceTyped);
    if (hasProfile)
        changeBehindTheForm();
    form->continueButton()->click();
    QTRY_VERIFY(!m_app->overlay.isBusy());
    QCOMPARE(describe(m_app->overlay), u"Success: Ajouté avec succès"_s);
    QCOMPARE(m_app->router.current(), form);

    // Starts from the profile as the form got it, then adds the edits made behind the form and
    // last the typed fields. Comparing whole objects also catches a field that was lost or added
    // by the save.
    QJsonObject expected = before.toJson();
    expected.remove(u"time"_s);
    if (hasProfile) {
        // The phone number is read-only here, so the stored value must keep its type: the number
        // 700000, not a text.
        expected.insert(u"phoneNumber"_s, 700000);
        for (const QString& counter :
             {u"saleInvoiceCounter"_s, u"purchaseInvoiceCounter"_s, u"dueInvoiceCounter"_s})
            expected.insert(counter, 20);
        expected.insert(u"businessCategory"_s, u"Hôtels"_s);
        expected.insert(u"language"_s, u"Wolof"_s);
    }
    expected.insert(u"companyName"_s, u"Chez Awa"_s);
    expected.insert(u"countryName"_s, u"Dakar"_s);
    expected.insert(u"shopOpeningBalance"_s, opening);
    expected.insert(u"remainingShopBalance"_s, remaining);
    QCOMPARE(storedProfile(), expected);
    // Picking a picture does not replace the stored address of the old one.
    if (hasProfile)
        QCOMPARE(storedProfile().value(u"pictureUrl"_s).toString(), kPicture);
}

// The form still holds the profile it was opened with, where the opening balance is 10000. If the
// second send took its difference from that copy, it would add 2500 again and give 39000; measured
// against the stored 12500 the difference is 0.
void ProfileSetUpTest::desktopResendMovesNothing()
{
    newShop(shopProfile(false));
    auto* form = new ProfileSetUp(m_app->context, shownProfile());
    m_app->router.pushPage(form);
    QTRY_VERIFY(form->companyField() != nullptr);
    replaceText(form->openingBalanceField(), u"12500"_s);
    for (int send = 0; send < 2; ++send) {
        form->continueButton()->click();
        QTRY_VERIFY(!m_app->overlay.isBusy());
        QCOMPARE(describe(m_app->overlay), u"Success: Ajouté avec succès"_s);
    }
    QCOMPARE(storedProfile().value(u"remainingShopBalance"_s).toInteger(), 36500);
}

void ProfileSetUpTest::tabletSave_data()
{
    QTest::addColumn<QString>("category"); // "" picks none
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QJsonValue>("storedPhone");
    QTest::addColumn<QString>("storedCategory");
    QTest::addColumn<QString>("storedLanguage");

    // The stored category "Bars" is not among the choices, so the box shows none, yet the save
    // must not blank it. The untouched phone number also stays a number, while a typed one is
    // stored as text and keeps its leading zero.
    QTest::newRow("values outside the lists show nothing chosen and are kept")
        << QString() << QString() << QString() << QJsonValue(700000) << u"Bars"_s << QString();
    QTest::newRow("picked values and a new phone number are stored")
        << u"Mode"_s << u"Français"_s << u"0701020304"_s << QJsonValue(u"0701020304"_s) << u"Mode"_s
        << u"Français"_s;
}

void ProfileSetUpTest::tabletSave()
{
    QFETCH(QString, category);
    QFETCH(QString, language);
    QFETCH(QString, phone);
    QFETCH(QJsonValue, storedPhone);
    QFETCH(QString, storedCategory);
    QFETCH(QString, storedLanguage);
    newShop(shopProfile(false));
    auto* form = new TabletProfileSetUp(m_app->context, shownProfile());
    m_app->router.pushPage(form);
    // Index -1 means nothing is chosen. It holds in both rows, since both open the same stored
    // profile.
    QCOMPARE(form->categoryField()->currentIndex(), -1);
    QCOMPARE(form->languageField()->currentIndex(), -1);
    QCOMPARE(form->phoneField()->text(), u"700000"_s);

    if (!category.isEmpty())
        choose(form->categoryField(), category);
    if (!language.isEmpty())
        choose(form->languageField(), language);
    if (!phone.isEmpty())
        replaceText(form->phoneField(), phone);
    replaceText(form->companyField(), u"Chez Awa"_s);
    replaceText(form->addressField(), u"Cocody\nAbidjan"_s);
    // Raised after the form read the profile, so a save that sent the form's old counters would
    // show up below.
    for (const char* counter :
         {"saleInvoiceCounter", "purchaseInvoiceCounter", "dueInvoiceCounter"})
        m_store->seed({m_node.toStdString(), "Personal Information", counter}, 20);
    form->continueButton()->click();
    QTRY_VERIFY(!m_app->overlay.isBusy());
    QCOMPARE(describe(m_app->overlay), u"Success: Ajouté avec succès!"_s);
    // Unlike the desktop form, which stays open after a save, this one goes back to the dashboard
    // that newShop() put at the bottom.
    QCOMPARE(shownRoute(m_app->router), u"/dashBoard"_s);

    const QJsonObject stored = storedProfile();
    QCOMPARE(stored.value(u"companyName"_s).toString(), u"Chez Awa"_s);
    QCOMPARE(stored.value(u"countryName"_s).toString(), u"Cocody\nAbidjan"_s);
    QCOMPARE(stored.value(u"phoneNumber"_s), storedPhone);
    QCOMPARE(stored.value(u"businessCategory"_s).toString(), storedCategory);
    QCOMPARE(stored.value(u"language"_s).toString(), storedLanguage);
    // Counters, balances and picture are the store's, never the form's.
    QCOMPARE(stored.value(u"saleInvoiceCounter"_s).toInteger(), 20);
    QCOMPARE(stored.value(u"dueInvoiceCounter"_s).toInteger(), 20);
    QCOMPARE(stored.value(u"shopOpeningBalance"_s).toInteger(), 10000);
    QCOMPARE(stored.value(u"remainingShopBalance"_s).toInteger(), 34000);
    QCOMPARE(stored.value(u"pictureUrl"_s).toString(), kPicture);
}

void ProfileSetUpTest::topBarOpensTheForm_data()
{
    QTest::addColumn<bool>("tablet");

    QTest::newRow("the desktop bar opens the profile form") << false;
    QTest::newRow("the tablet bar opens the tablet form") << true;
}

void ProfileSetUpTest::topBarOpensTheForm()
{
    QFETCH(bool, tablet);
    newShop(shopProfile(false));
    // The two bars share only QWidget as a base here, so one branch is cast to give the
    // conditional a common type. Each is cast back below to reach its account area.
    QWidget* bar = tablet ? static_cast<QWidget*>(new TopBarTablate(m_app->context))
                          : new TopBar(m_app->context, false, nullptr);
    m_app->router.pushPage(bar);
    AccountArea* account =
        tablet ? static_cast<TopBarTablate*>(bar)->account() : static_cast<TopBar*>(bar)->account();
    // The account area has to show the profile before its menu entry is used.
    QTRY_COMPARE(account->shown(), AccountArea::Shown::Profile);
    account->profileAction()->trigger();

    QWidget* page = m_app->router.current();
    // Both casts are checked, so each bar must open its own page type and not the other's.
    QCOMPARE(qobject_cast<ProfileSetUp*>(page) != nullptr, !tablet);
    QCOMPARE(qobject_cast<TabletProfileSetUp*>(page) != nullptr, tablet);
}

// The class is declared in a .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(ProfileSetUpTest)
#include "profile_set_up_test.moc"
