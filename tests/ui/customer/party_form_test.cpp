/*
 * Exercises the forms that add and edit a party, and the figures of the due payment pop-up,
 * against a locally running store. The check tests type into a form and compare the message each
 * field returns; the save tests sign an owner in, save, then read the JSON back from the store to
 * see what was really written. Every test that opens a form builds its own store and settings
 * directory, so no data row sees the records of another. Tests that press the real button or need
 * the page closed go through the window's router, others call the form directly.
 */
#include "ui/customer/add_customer.h"

#include "ui/customer/edit_customer.h"
#include "ui/customer/show_due_payment_pop_up.h"
#include "ui/shell/form_kit.h"
#include "ui/ui_test_support.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// A signed-in shop with its window shown, for the forms pushed as pages.
struct Shop {
    // Signs in before showing the window, so pages pushed later find the owner's session.
    Shop()
        : owner(store.signUpOwner("patron@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        app.signIn(owner);
        app.window.show();
    }
    std::string customersPath() const { return "/" + owner.uid + "/Customers.json"; }

    // Declaration order is construction order: the owner is signed up on a store that already
    // runs, and the app needs both the store and the directory. Destruction goes the other way, so
    // the app ends before the store and the directory it uses. Reordering these members breaks
    // both.
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

} // namespace

class PartyFormTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sends QStandardPaths to Qt's test locations, so the run leaves the user's own files alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void addChecks_data();
    void addChecks();
    void editPhoneChecks_data();
    void editPhoneChecks();
    void saves();
    void aSecondPressStoresOnePartyOnly();
    void aNumberStoredMeanwhileIsRefused();
    void dueFigures_data();
    void dueFigures();
    void fieldsSideBySideStayInLine_data();
    void fieldsSideBySideStayInLine();
};

void PartyFormTest::addChecks_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("phoneError");
    QTest::addColumn<QString>("balanceError");

    // An empty message means the field is accepted. Some rows reuse this constant as an empty
    // balance.
    const QString ok;
    const QString taken = u"Le numéro de téléphone existe déjà"_s;
    const QString invalid = u"S'il vous plait entrez un numéro de téléphone valide."_s;
    const QString badBalance = u"Veuillez entrer un solde valide."_s;
    QTest::newRow("new phone, no balance") << u"7099"_s << QString() << ok << ok;
    // The form knows "7012", and "70 12" is the same number once its blank is gone. This row gets
    // the duplicate message, whereas "70 99", equally blanked but unknown, gets the invalid one.
    QTest::newRow("phone with blanks of another party") << u"70 12"_s << u"2500"_s << taken << ok;
    QTest::newRow("new phone with an inner blank") << u"70 99"_s << ok << invalid << ok;
    // Refused as taken although the form is only told about "7012", so "00" is reserved without
    // being in the list.
    QTest::newRow("walk-in number") << u"00"_s << ok << taken << ok;
    // The literal text "null" counts as a missing number, not as a malformed one.
    QTest::newRow("phone null") << u"null"_s << ok << u"Le numéro de téléphone est requis."_s << ok;
    QTest::newRow("balance with a decimal point") << u"7099"_s << u"2500.5"_s << ok << badBalance;
    QTest::newRow("balance with a comma") << u"7099"_s << u"2500,5"_s << ok << badBalance;
    QTest::newRow("negative balance") << u"7099"_s << u"-500"_s << ok << badBalance;
    // Blanks around the digits are tolerated; a point, a comma or a sign is not.
    QTest::newRow("balance with blanks around") << u"7099"_s << u" 2500 "_s << ok << ok;
}

void PartyFormTest::addChecks()
{
    QFETCH(QString, phone);
    QFETCH(QString, balance);
    QFETCH(QString, phoneError);
    QFETCH(QString, balanceError);
    QTemporaryDir dir;
    RunningStore store;
    TestApp app(store, dir.filePath(u"till.ini"_s));

    // The third argument lists the phone numbers already in use, which the duplicate check
    // compares against.
    AddCustomer form(app.context, u"Acheteur"_s, {u"7012"_s}, SideBarEntry::Customers);
    form.phoneField()->setText(phone);
    form.balanceField()->setText(balance);
    QCOMPARE(form.phoneField()->check(), phoneError);
    QCOMPARE(form.balanceField()->check(), balanceError);
}

void PartyFormTest::fieldsSideBySideStayInLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");

    // Each row leaves one or both fields empty, so that an error message appears under one side
    // only or under both.
    QTest::newRow("the name's message") << QString() << u"0505050505"_s;
    QTest::newRow("the phone's message") << u"Sotiba"_s << QString();
    QTest::newRow("both messages") << QString() << QString();
}

void PartyFormTest::fieldsSideBySideStayInLine()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QTemporaryDir dir;
    RunningStore store;
    TestApp app(store, dir.filePath(u"till.ini"_s));

    AddCustomer form(app.context, u"Fournisseur"_s, {}, SideBarEntry::Customers);
    form.resize(1280, 800);
    form.show();
    // Positions mean nothing until the window is exposed and its layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.nameField()->setText(name);
    form.phoneField()->setText(phone);
    form.nameField()->check();
    form.phoneField()->check();
    // Showing a message only schedules a new layout; the pending events must run before positions
    // are read.
    QCoreApplication::processEvents();
    for (FormField* field : {form.nameField(), form.phoneField()})
        QVERIFY(field->lineEdit()->isVisible());
    // The two inputs may sit in different parents, so their tops are compared in the form's own
    // coordinates.
    const auto top = [&form](QWidget* widget) {
        return widget->mapTo(&form, QPoint(0, 0)).y();
    };
    QCOMPARE(top(form.phoneField()->lineEdit()), top(form.nameField()->lineEdit()));
    QCOMPARE(top(form.phoneField()->label()), top(form.nameField()->label()));
}

void PartyFormTest::editPhoneChecks_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("error");

    // The party's own number stays valid even though its record is in the list of parties given to
    // the form.
    QTest::newRow("unchanged") << u"7012"_s << QString();
    QTest::newRow("another party's") << u"7013"_s << u"Numéro de téléphone déjà utilisé"_s;
    QTest::newRow("another party's with blanks")
        << u" 7013"_s << u"Numéro de téléphone déjà utilisé"_s;
    QTest::newRow("walk-in number") << u"00"_s << u"Numéro de téléphone déjà utilisé"_s;
    QTest::newRow("letters") << u"abc"_s << u"Entrez un numéro de téléphone valide"_s;
    QTest::newRow("empty") << QString() << u"Veuillez entrer un numéro de téléphone."_s;
}

void PartyFormTest::editPhoneChecks()
{
    QFETCH(QString, phone);
    QFETCH(QString, error);
    QTemporaryDir dir;
    RunningStore store;
    TestApp app(store, dir.filePath(u"till.ini"_s));
    // Both records go into the list and differ by store key and phone, so the rows can tell a
    // party's own number from someone else's.
    CustomerModel own;
    own.phoneNumber = u"7012"_s;
    own.storeKey = u"c1"_s;
    CustomerModel other;
    other.phoneNumber = u"7013"_s;
    other.storeKey = u"c2"_s;

    EditCustomer form(app.context, {own, other}, own, u"Acheteur"_s);
    form.phoneField()->setText(phone);
    QCOMPARE(form.phoneField()->check(), error);
}

void PartyFormTest::saves()
{
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("patron@example.com");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);

    AddCustomer add(app.context, u"Fournisseur"_s, {}, SideBarEntry::Suppliers);
    QCOMPARE(add.title(), u"Ajouter un fournisseur"_s);
    add.nameField()->setText(u"Binta"_s);
    // The blanks and the leading zero are deliberate: the store must receive "7013" and "250".
    add.phoneField()->setText(u" 7013 "_s);
    add.balanceField()->setText(u"0250"_s);
    QVERIFY(finish(add.save()));
    const Json parties = store.send(owner, "GET", "/" + owner.uid + "/Customers.json").json();
    QCOMPARE(parties.size(), std::size_t(1));
    const std::string key = parties.begin().key();
    const Json party = parties.begin().value();
    QCOMPARE(party.at("phoneNumber").get<std::string>(), std::string("7013"));
    QCOMPARE(party.at("type").get<std::string>(), std::string("Fournisseur"));
    // A new party starts with its three amounts equal to the balance typed.
    for (const char* field : {"due", "openingBalance", "remainedBalance"})
        QCOMPARE(party.at(field).get<std::string>(), std::string("250"));

    CustomerModel record =
        CustomerModel::fromJson(
            QJsonDocument::fromJson(QByteArray::fromStdString(party.dump())).object())
            .value();
    // The key names the record in the store and is not part of its body, so it is set by hand
    // after the parsing.
    record.storeKey = QString::fromStdString(key);
    EditCustomer edit(app.context, {record}, record, u"Fournisseur"_s);
    // A purchase raised the due while the form was open: the edit keeps it.
    store.seed({owner.uid, "Customers", key, "due"}, "900");
    edit.nameField()->setText(u"Binta Sow"_s);
    QVERIFY(finish(edit.save()));
    const Json after =
        store.send(owner, "GET", "/" + owner.uid + "/Customers/" + key + ".json").json();
    // The form was opened on a due of 250 and the store held 900 at the time of saving. Reading
    // 900 back shows the edit did not write its stale copy.
    QCOMPARE(after.at("customerName").get<std::string>(), std::string("Binta Sow"));
    QCOMPARE(after.at("due").get<std::string>(), std::string("900"));
}

void PartyFormTest::aSecondPressStoresOnePartyOnly()
{
    Shop shop;
    RunningStore& store = shop.store;
    TestApp& app = shop.app;

    // QPointer becomes null if the form is deleted, so a form that closes itself leaves no
    // dangling pointer here.
    QPointer<AddCustomer> add =
        new AddCustomer(app.context, u"Acheteur"_s, {}, SideBarEntry::Customers);
    // Connected before the first press, so no emission can be missed.
    QSignalSpy closed(add.data(), &PartyForm::finished);
    app.router.pushPage(add);
    QPushButton* save = add->saveButton();
    QVERIFY(save->isVisible());
    add->nameField()->setText(u"Awa"_s);
    add->phoneField()->setText(u"7012"_s);

    QTest::mouseClick(save, Qt::LeftButton);
    // No event loop has run since the click, so the button has to be disabled within the click's
    // own handler.
    QVERIFY(!save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton); // while the first save runs
    // Spins the event loop until the save ends and the confirmation appears.
    QTRY_COMPARE(app.overlay.kind(), Overlay::Kind::Success);
    // During the confirmation, before the form closes.
    QVERIFY(!closed.count());
    QVERIFY(!save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    // Three presses were made in all, yet the form finishes once and a single party is stored.
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(!app.overlay.isBusy());
    const Json parties = store.send(shop.owner, "GET", shop.customersPath()).json();
    QCOMPARE(parties.size(), std::size_t(1));
}

void PartyFormTest::aNumberStoredMeanwhileIsRefused()
{
    Shop shop;
    RunningStore& store = shop.store;
    TestApp& app = shop.app;

    // The form knew no party; another till stored one with this number since.
    auto* add = new AddCustomer(app.context, u"Fournisseur"_s, {}, SideBarEntry::Suppliers);
    app.router.pushPage(add);
    // Stored after the form was built with an empty list, so the field's own check cannot notice
    // the duplicate and the save has to. The blank in "70 13" also shows that the stored number is
    // compared without blanks.
    store.seed({shop.owner.uid, "Customers", "c1"}, {{"customerName", "Binta"},
                                                     {"phoneNumber", "70 13"},
                                                     {"type", "Fournisseur"},
                                                     {"profilePicture", ""},
                                                     {"emailAddress", ""},
                                                     {"customerAddress", ""},
                                                     {"due", "0"}});
    add->nameField()->setText(u"Binta Sow"_s);
    add->phoneField()->setText(u"7013"_s);
    QVERIFY(!finish(add->save()));
    QCOMPARE(add->phoneField()->error(), u"Le numéro de téléphone existe déjà"_s);
    // A refusal keeps the form open and its button enabled, so the user can correct the number and
    // press again.
    QVERIFY(add->saveButton()->isVisible());
    QVERIFY(add->saveButton()->isEnabled());
    const Json parties = store.send(shop.owner, "GET", shop.customersPath()).json();
    QCOMPARE(parties.size(), std::size_t(1));

    // Another number goes through.
    add->phoneField()->setText(u"7014"_s);
    // Same form, second attempt: the earlier refusal must leave nothing behind that blocks it.
    QVERIFY(finish(add->save()));
    QCOMPARE(store.send(shop.owner, "GET", shop.customersPath()).json().size(), std::size_t(2));
}

void PartyFormTest::dueFigures_data()
{
    QTest::addColumn<qint64>("due"); // hundredths
    QTest::addColumn<QString>("received");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("rest");

    // A due of 150000 hundredths is 1500; receiving 2000 gives 500 in change. The computed figure
    // is written "500.0", the one that does not apply is a plain "0".
    QTest::newRow("received above the due")
        << qint64(150000) << u"2000"_s << true << u"500.0"_s << u"0"_s;
    // Equality falls on the rest's side: the rest is computed as 1500 - 1500 and reads "0.0",
    // while the change is the plain "0".
    QTest::newRow("received equal to the due")
        << qint64(150000) << u"1500"_s << true << u"0"_s << u"0.0"_s;
    QTest::newRow("received below the due")
        << qint64(150000) << u"1000"_s << true << u"0"_s << u"500.0"_s;
    // 1500 - 1000.5 leaves 499.5, so received amounts may carry a fraction, unlike the opening
    // balance of the add form.
    QTest::newRow("a fraction updates the figures")
        << qint64(150000) << u"1000.5"_s << true << u"0"_s << u"499.5"_s;
    // 5050 hundredths is 50.5, and 51 - 50.5 gives 0.5 in change.
    QTest::newRow("an invoice due with a fraction")
        << qint64(5050) << u"51"_s << true << u"0.5"_s << u"0"_s;
    QTest::newRow("empty keeps the figures")
        << qint64(150000) << QString() << false << QString() << QString();
    QTest::newRow("letters keep the figures")
        << qint64(150000) << u"abc"_s << false << QString() << QString();
}

void PartyFormTest::dueFigures()
{
    QFETCH(qint64, due);
    QFETCH(QString, received);
    QFETCH(bool, reads);
    QFETCH(QString, change);
    QFETCH(QString, rest);
    const auto shown = ShowDuePaymentPopUp::figures(Money::fromHundredths(due), received);
    QCOMPARE(shown.has_value(), reads);
    // Unreadable input yields no figures at all, so the empty change and rest of those rows are
    // never compared.
    if (!reads)
        return;
    QCOMPARE(shown->change, change);
    QCOMPARE(shown->rest, rest);
}

QTEST_MAIN(PartyFormTest)
#include "party_form_test.moc"
