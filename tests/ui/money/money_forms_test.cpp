/*
 * Exercises the expense and income forms, the details dialog and the category dialogs against a
 * store that holds real records. Each test builds its own shop, seeds it where needed, opens it,
 * then drives a form or dialog and compares three things: what the widgets show, what the overlay
 * says and what the store holds afterwards. Seeding comes before opening throughout. Saves run
 * asynchronously, so their results are awaited through finish or by polling. The two sides share
 * the same tests where they behave alike, and the data rows pick the side.
 */
#include "ui/money/money_category.h"
#include "ui/money/money_details.h"
#include "ui/money/money_entry_form.h"

#include "ui/shell/calendar_picker.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "money_test_support.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

using Shop = MoneyShop;

// Builds an entry as the store holds it. The party key also selects the date key: "expanseFor"
// gives "expenseDate" and any other key gives "incomeDate". The spelling "expanseFor" is the
// stored one, so correcting it would break the match.
Json booked(const std::string& partyKey, const std::string& date, const std::string& category,
            const std::string& note = "Loyer de mai")
{
    Json record = {{"category", category}, {"account", "acc"},        {"amount", "100"},
                   {partyKey, "Awa"},      {"paymentType", "Chèque"}, {"referenceNo", "R1"}};
    record[partyKey == "expanseFor" ? "expenseDate" : "incomeDate"] = date;
    // The word "absent" leaves the key out altogether, which differs from storing an empty note.
    if (note != "absent")
        record["note"] = note;
    return record;
}

// Opens the list page first and the form on top of it, as a user would, so that a form that closes
// itself has a page to return to.
MoneyEntryForm* pushNew(Shop& shop, MoneySide side)
{
    shop.app->router.push(side == MoneySide::Expense ? u"/expenses"_s : u"/Income"_s);
    shop.app->router.push(side == MoneySide::Expense ? u"/expenseslist/newexpense"_s
                                                     : u"/IncomeList/NewIncome"_s);
    return top<MoneyEntryForm>(shop.app->router);
}

// Holds the same party, account, amount and reference as the stored expense from booked, and its
// default key is the "e1" that the edit test seeds. An edit therefore starts from values that
// agree with the store.
ExpenseModel expenseOf(const QString& date, const QString& category, const QString& note,
                       const QString& key = u"e1"_s)
{
    ExpenseModel expense;
    expense.expenseDate = date;
    expense.category = category;
    expense.expanseFor = u"Awa"_s;
    expense.paymentType = u"Chèque"_s;
    expense.account = u"acc"_s;
    expense.amount = u"100"_s;
    expense.referenceNo = u"R1"_s;
    expense.note = note;
    expense.storeKey = key;
    return expense;
}

} // namespace

class MoneyFormsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set once before any shop exists, so that standard paths lead to Qt's test locations. Nothing
    // else is shared between the tests, and they can run in any order.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void fieldChecks_data();
    void fieldChecks();
    void aNewEntryIsStoredAndTheFormCloses_data();
    void aNewEntryIsStoredAndTheFormCloses();
    void aFailureKeepsTheForm();
    void theCalendarPicksMidnight();
    void editDates_data();
    void editDates();
    void anEditStoresTheFormAndLeavesTheBalance();
    void categoryChoices_data();
    void categoryChoices();
    void theEditFormAddsACategory();
    void detailsShowTheRecord();
    void categoryDialogs_data();
    void categoryDialogs();
    void aBookedCategoryKeepsItsName_data();
    void aBookedCategoryKeepsItsName();
};

// An empty message means the field is accepted. A row is saved for real only when both messages
// are empty; otherwise both fields are compared with their messages, so the valid one must show no
// error.
void MoneyFormsTest::fieldChecks_data()
{
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("partyMessage");
    QTest::addColumn<QString>("amountMessage");

    const QString noName = u"Veuillez entrer le nom"_s;
    const QString noAmount = u"Veuillez entrer le montant"_s;
    const QString invalid = u"Entrez un montant valide"_s;
    QTest::newRow("empty form") << QString() << QString() << noName << noAmount;
    // The literal text "null" counts as nothing entered, in both fields.
    QTest::newRow("null typed") << u"null"_s << u"null"_s << noName << noAmount;
    // Blanks are a missing name, but for the amount they are an invalid entry and not a missing
    // one, hence the different message.
    QTest::newRow("blanks only") << u"   "_s << u"   "_s << noName << invalid;
    QTest::newRow("decimal comma") << u"Awa"_s << u"12,5"_s << QString() << QString();
    QTest::newRow("blanks around") << u"Awa"_s << u" 150 "_s << QString() << QString();
    QTest::newRow("exponent") << u"Awa"_s << u"1e3"_s << QString() << invalid;
    QTest::newRow("negative") << u"Awa"_s << u"-500"_s << QString() << invalid;
    QTest::newRow("nan") << u"Awa"_s << u"nan"_s << QString() << invalid;
    // Two decimals are the limit: 0.125 is refused, while 25.5 and 12,5 are accepted elsewhere in
    // these tests.
    QTest::newRow("three decimals") << u"Awa"_s << u"0.125"_s << QString() << invalid;
    // Zero is a valid amount; only negative numbers are turned down for their sign.
    QTest::newRow("zero") << u"Awa"_s << u"0"_s << QString() << QString();
}

// Takes one of two paths. A refused form must leave the store without an expense and without a
// daily transaction, and an accepted one must leave exactly one expense with the amount in its
// normal form.
void MoneyFormsTest::fieldChecks()
{
    QFETCH(QString, party);
    QFETCH(QString, amount);
    QFETCH(QString, partyMessage);
    QFETCH(QString, amountMessage);
    Shop shop;
    shop.open();
    MoneyEntryForm* form = pushNew(shop, MoneySide::Expense);
    QVERIFY(form != nullptr);
    form->partyField()->setText(party);
    form->amountField()->setText(amount);
    const bool passes = partyMessage.isEmpty() && amountMessage.isEmpty();
    if (!passes) {
        QVERIFY(!finish(form->save()));
        QCOMPARE(form->partyField()->error(), partyMessage);
        QCOMPARE(form->amountField()->error(), amountMessage);
        QVERIFY(shop.get("Expense").is_null());
        QVERIFY(shop.get("Daily Transaction").is_null());
        return;
    }
    QVERIFY(finish(form->save()));
    const Json stored = shop.get("Expense");
    QCOMPARE(stored.size(), std::size_t(1));
    // The comma becomes a point, "12,5" to "12.5", and outer blanks go, " 150 " to "150". The
    // amount stays text in the store.
    const std::string expected = amount == u"12,5"_s ? "12.5" : amount.trimmed().toStdString();
    QCOMPARE(stored.begin().value().at("amount").get<std::string>(), expected);
}

void MoneyFormsTest::aNewEntryIsStoredAndTheFormCloses_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("expense") << 0;
    QTest::newRow("income") << 1;
}

// Follows one save from the untouched form to the closed page. The order of the checks matters:
// the button state is read straight after the click, the record once the success text shows, and
// the router last, because the form closes itself a little later.
void MoneyFormsTest::aNewEntryIsStoredAndTheFormCloses()
{
    QFETCH(int, side);
    const MoneySide money = side == 0 ? MoneySide::Expense : MoneySide::Income;
    Shop shop;
    shop.open();
    MoneyEntryForm* form = pushNew(shop, money);
    QVERIFY(form != nullptr);
    QTRY_VERIFY(form->isVisible());
    QVERIFY(form->saveButton()->isVisible());
    QVERIFY(form->dateBox()->isVisible());
    QCOMPARE(form->dateBox()->shownText(), dayText(QDate::currentDate()));
    // An untouched form saves the first category and "Espèce (Cash)".
    QCOMPARE(form->categoryDropDown()->value(),
             money == MoneySide::Expense ? u"Accessoires"_s : u"Accessories"_s);
    QCOMPARE(form->paymentDropDown()->value(), u"Espèce (Cash)"_s);
    form->partyField()->setText(u"  Awa  "_s);
    form->amountField()->setText(u"25.5"_s);
    // Taken before the click, so that the check at the end proves that just one page was popped.
    const int depth = shop.app->router.depth();
    // The form closes 100 ms after "Ajouté avec succès" shows, while it still shows.
    std::optional<Overlay::Kind> shownAtClose;
    // The overlay is sampled at the moment the router changes, since polling afterwards couldn't
    // tell whether the text was still up at that time. The value stays empty if the router never
    // moves. With the form as context, the connection ends when the form is destroyed.
    QObject::connect(&shop.app->router, &Router::currentChanged, form,
                     [&shop, &shownAtClose] { shownAtClose = shop.app->overlay.kind(); });
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // No events have been processed since the click, so the button must be disabled by the click
    // handler itself. This keeps a second click from storing the entry twice.
    QVERIFY(!form->saveButton()->isEnabled());
    QTRY_COMPARE(shop.app->overlay.text(), u"Ajouté avec succès"_s);
    const std::string collection = money == MoneySide::Expense ? "Expense" : "Income";
    const Json stored = shop.get(collection);
    QCOMPARE(stored.size(), std::size_t(1));
    const Json record = stored.begin().value();
    // The party was typed as "  Awa  " and is stored trimmed.
    QCOMPARE(record.at(money == MoneySide::Expense ? "expanseFor" : "incomeFor").get<std::string>(),
             std::string("Awa"));
    QCOMPARE(record.at("referenceNo").get<std::string>(), std::string());
    QCOMPARE(record.at("note").get<std::string>(), std::string());
    // The balance is a whole number. An amount of 25.5 moves it by 26 on either side: 1000 - 26 =
    // 974 for an expense and 1000 + 26 = 1026 for an income.
    QCOMPARE(shop.get("Personal Information/remainingShopBalance").get<int>(),
             money == MoneySide::Expense ? 974 : 1026);
    // The list's provider holds the new record before the form closes.
    const auto* expenses = shop.app->providers.expenseProvider.data();
    const auto* income = shop.app->providers.incomeProvider.data();
    QCOMPARE(money == MoneySide::Expense ? expenses->records.size() : income->records.size(), 1);
    QTRY_COMPARE(shop.app->router.depth(), depth - 1);
    QCOMPARE(shownAtClose, std::optional(Overlay::Kind::Success));
    QCOMPARE(shop.app->overlay.text(), u"Ajouté avec succès"_s);
}

// A refused save must cost the user nothing: the page stays on top, the typed amount is still
// there, and the button is enabled again for another try. The reason appears in the message bar
// and mentions the profile.
void MoneyFormsTest::aFailureKeepsTheForm()
{
    Shop shop(false);
    shop.open();
    MoneyEntryForm* form = pushNew(shop, MoneySide::Income);
    form->partyField()->setText(u"Awa"_s);
    form->amountField()->setText(u"300"_s);
    QVERIFY(!finish(form->save()));
    QVERIFY(shop.app->overlay.messageBarText().contains(u"profil"_s));
    QVERIFY(form->saveButton()->isEnabled());
    QCOMPARE(form->amountField()->text(), u"300"_s);
    QCOMPARE(top<MoneyEntryForm>(shop.app->router), form);
    QVERIFY(shop.get("Income").is_null());
}

// Separates dismissing the calendar from picking in it. Rejecting leaves the date text as it was,
// time included, while any pick replaces the time with midnight.
void MoneyFormsTest::theCalendarPicksMidnight()
{
    Shop shop;
    shop.open();
    MoneyEntryForm* form = pushNew(shop, MoneySide::Expense);
    const QString opened = form->dateText();
    CalendarPicker* picker = form->dateBox()->openCalendar();
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2015, 8, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2101, 1, 1));
    QCOMPARE(picker->calendar()->selectedDate(), QDate::currentDate());
    picker->reject();
    QCOMPARE(form->dateText(), opened);
    // The very day shown still becomes midnight.
    form->dateBox()->openCalendar()->pick(QDate::currentDate());
    QCOMPARE(form->dateText(), QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u" 00:00:00.000"_s);
    form->dateBox()->openCalendar()->pick(QDate(2024, 5, 3));
    // The box shows day/month/year without leading zeros, so 3 May reads 3/5/2024, while the
    // form's own text stays in year-month-day order with milliseconds.
    QCOMPARE(form->dateBox()->shownText(), u"3/5/2024"_s);
    QCOMPARE(form->dateText(), u"2024-05-03 00:00:00.000"_s);
}

// Each row gives the stored text, the text in the date box, the day on which the calendar opens
// and the text that a save would write. The last two can differ, because opening the calendar must
// not change the date.
void MoneyFormsTest::editDates_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("calendarOpensOn");
    QTest::addColumn<QString>("written");

    QTest::newRow("no time opens at midnight")
        << u"2024-05-03"_s << u"3/5/2024"_s << QDate(2024, 5, 3) << u"2024-05-03 00:00:00.000"_s;
    // Only the separator changes, from T to a blank. All six fractional digits survive, where a
    // conversion through milliseconds would cut them to three.
    QTest::newRow("T and microseconds kept")
        << u"2024-05-03T14:07:09.123456"_s << u"3/5/2024"_s << QDate(2024, 5, 3)
        << u"2024-05-03 14:07:09.123456"_s;
    QTest::newRow("as the forms write it") << u"2024-12-31 23:59:59.999"_s << u"31/12/2024"_s
                                           << QDate(2024, 12, 31) << u"2024-12-31 23:59:59.999"_s;
    // Text that is no date is shown and written back unchanged, and the calendar falls back to
    // today.
    QTest::newRow("unreadable kept") << u"hier"_s << u"hier"_s << QDate::currentDate() << u"hier"_s;
    // The calendar can't go below 1 August 2015, so it opens there, yet the older stored date must
    // not be moved up to that limit.
    QTest::newRow("before the calendar") << u"2010-02-01 08:00:00.000"_s << u"1/2/2010"_s
                                         << QDate(2015, 8, 1) << u"2010-02-01 08:00:00.000"_s;
}

void MoneyFormsTest::editDates()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QDate, calendarOpensOn);
    QFETCH(QString, written);
    Shop shop;
    shop.open();
    ExpenseEdit form(shop.app->context, expenseOf(stored, u"Loyer"_s, u"n"_s));
    QCOMPARE(form.dateBox()->shownText(), shown);
    QCOMPARE(form.dateText(), written);
    CalendarPicker* picker = form.dateBox()->openCalendar();
    QCOMPARE(picker->calendar()->selectedDate(), calendarOpensOn);
    // Closed without a pick, so the next check shows that merely looking at the calendar alters
    // nothing in the entry.
    picker->reject();
    QCOMPARE(form.entry().date, written);
}

// Covers an edit that succeeds and one whose record has vanished. An edit rewrites the record
// only: with the amount going from 100 to 150, the balance stays at 1000 and no daily transaction
// appears.
void MoneyFormsTest::anEditStoresTheFormAndLeavesTheBalance()
{
    Shop shop;
    shop.store.seed({shop.owner.uid, "Expense", "e1"},
                    booked("expanseFor", "2026-12-01 09:00:00.000", "Loyer", "absent"));
    shop.open();
    shop.app->router.push(u"/expenses"_s);
    // The model's note is the text "null", which the form has to show as an empty field.
    auto* form = new ExpenseEdit(shop.app->context,
                                 expenseOf(u"2026-12-01 09:00:00.000"_s, u"Loyer"_s, u"null"_s));
    shop.app->router.pushPage(form);
    QTRY_VERIFY(form->isVisible());
    QCOMPARE(form->noteField()->text(), QString());
    QCOMPARE(form->addCategoryButtons().size(), 2);
    QVERIFY(form->addCategoryButtons().first()->isVisible());
    form->amountField()->setText(u"150"_s);
    QVERIFY(finish(form->save()));
    const Json record = shop.get("Expense/e1");
    QCOMPARE(record.at("amount").get<std::string>(), std::string("150"));
    // The seeded record had no note key at all; after the save it holds an empty one.
    QCOMPARE(record.at("note").get<std::string>(), std::string());
    QCOMPARE(record.at("account").get<std::string>(), std::string("acc"));
    QCOMPARE(shop.app->overlay.text(), u"Ajouté avec succès"_s);
    QCOMPARE(shop.get("Personal Information/remainingShopBalance").get<int>(), 1000);
    QVERIFY(shop.get("Daily Transaction").is_null());

    // Removed meanwhile: refused, nothing written back.
    shop.store.send(shop.owner, "DELETE", "/" + shop.owner.uid + "/Expense/e1.json");
    // The model still carries the key "e1", but the save has to notice that the record is gone.
    // Writing blindly to that key would bring the deleted expense back.
    ExpenseEdit again(shop.app->context, expenseOf(u"2026-12-01"_s, u"Loyer"_s, u"n"_s));
    QVERIFY(!finish(again.save()));
    QCOMPARE(shop.app->overlay.messageBarText(), u"Cette dépense n'existe plus."_s);
    QVERIFY(shop.get("Expense").is_null());
}

// The choices are the stored categories, or the side's defaults when none is stored. The chosen
// one is the record's category for an edit and the first choice for a new entry.
void MoneyFormsTest::categoryChoices_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("recordCategory"); // "" for a new entry
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("chosen");

    const QStringList expenseDefaults = {u"Accessoires"_s, u"Ordinateur"_s,
                                         u"Accessoires de bureau"_s, u"Déjeuner"_s};
    // Differs from the expense defaults in the first name only, "Accessories" against
    // "Accessoires", which is enough to reveal a form that offers the wrong side's list.
    const QStringList incomeDefaults = {u"Accessories"_s, u"Ordinateur"_s,
                                        u"Accessoires de bureau"_s, u"Déjeuner"_s};
    QTest::newRow("new expense, none stored: the defaults")
        << 0 << false << QString() << expenseDefaults << u"Accessoires"_s;
    QTest::newRow("new income, stored ones in store order")
        << 1 << true << QString() << QStringList{u"Dons"_s, u"Ventes"_s} << u"Dons"_s;
    QTest::newRow("income edit offers the income categories")
        << 1 << true << u"Ventes"_s << QStringList{u"Dons"_s, u"Ventes"_s} << u"Ventes"_s;
    QTest::newRow("income edit, none stored: income defaults")
        << 1 << false << u"Accessories"_s << incomeDefaults << u"Accessories"_s;
    // The record's category is no longer in the store. It is added after the stored ones and stays
    // selected, so that saving the edit doesn't silently move the entry to another category.
    QTest::newRow("an unknown category is kept")
        << 0 << true << u"Ancienne"_s << QStringList{u"Loyer"_s, u"Transport"_s, u"Ancienne"_s}
        << u"Ancienne"_s;
}

void MoneyFormsTest::categoryChoices()
{
    QFETCH(int, side);
    QFETCH(bool, stored);
    QFETCH(QString, recordCategory);
    QFETCH(QStringList, choices);
    QFETCH(QString, chosen);
    const MoneySide money = side == 0 ? MoneySide::Expense : MoneySide::Income;
    Shop shop;
    if (stored) {
        const std::string collection =
            money == MoneySide::Expense ? "Expense Category" : "Income Category";
        const QStringList names = money == MoneySide::Expense
                                      ? QStringList{u"Loyer"_s, u"Transport"_s}
                                      : QStringList{u"Dons"_s, u"Ventes"_s};
        // The keys c1 and c2 follow the order of the names, which makes the store order the one
        // the rows expect.
        int n = 0;
        for (const QString& name : names)
            shop.store.seed(
                {shop.owner.uid, collection, "c" + std::to_string(++n)},
                Json{{"categoryName", name.toStdString()}, {"categoryDescription", ""}});
    }
    shop.open();
    std::unique_ptr<MoneyEntryForm> form;
    if (recordCategory.isEmpty()) {
        form = money == MoneySide::Expense
                   ? std::unique_ptr<MoneyEntryForm>(new NewExpense(shop.app->context))
                   : std::unique_ptr<MoneyEntryForm>(new NewIncome(shop.app->context));
    } else if (money == MoneySide::Expense) {
        form.reset(
            new ExpenseEdit(shop.app->context, expenseOf(u"2026-12-01"_s, recordCategory, {})));
    } else {
        IncomeModel income;
        income.incomeDate = u"2026-12-01"_s;
        income.category = recordCategory;
        income.storeKey = u"i1"_s;
        form.reset(new IncomeEdit(shop.app->context, income));
    }
    // The two providers have different types, so one operand is cast to the common base and the
    // other then converts to it.
    ProviderBase& provider =
        money == MoneySide::Expense
            ? static_cast<ProviderBase&>(shop.app->providers.expenseCategoryProvider)
            : shop.app->providers.incomeCategoryProvider;
    // Categories load asynchronously, and comparing earlier could find the drop-down before the
    // stored names have arrived.
    QTRY_COMPARE(provider.state(), ProviderBase::State::Data);
    QCOMPARE(form->categoryDropDown()->items(), choices);
    QCOMPARE(form->categoryDropDown()->value(), chosen);
    // The combo box is checked as well as the value, since the two could drift apart when the
    // items are replaced.
    QCOMPARE(form->categoryDropDown()->comboBox()->currentText(), chosen);
}

// Adds categories from within an income edit. The name " dons " must be refused because it equals
// "Dons" once trimmed and compared without case; "Ventes" is stored and becomes the selected
// choice at once.
void MoneyFormsTest::theEditFormAddsACategory()
{
    Shop shop;
    shop.store.seed({shop.owner.uid, "Income Category", "c1"},
                    Json{{"categoryName", "Dons"}, {"categoryDescription", ""}});
    shop.open();
    IncomeModel income;
    income.incomeDate = u"2026-12-01"_s;
    income.category = u"Dons"_s;
    income.storeKey = u"i1"_s;
    IncomeEdit form(shop.app->context, income);
    form.show();
    // The income form has the icon at the payment type only.
    QCOMPARE(form.addCategoryButtons().size(), 1);
    // "Dons" has to be loaded before a duplicate of it is tried.
    QTRY_COMPARE(shop.app->providers.incomeCategoryProvider.state(), ProviderBase::State::Data);
    QDialog* popUp = form.showCategoryPopUp();
    QVERIFY(popUp->isVisible());
    QVERIFY(!finish(form.addCategory(u" dons "_s)));
    QCOMPARE(shop.app->overlay.text(), u"Le nom de la catégorie existe déjà"_s);
    QVERIFY(finish(form.addCategory(u"Ventes"_s)));
    QCOMPARE(form.categoryDropDown()->value(), u"Ventes"_s);
    QVERIFY(form.categoryDropDown()->items().contains(u"Ventes"_s));
    // One seeded and one added, so the refused name left nothing behind.
    QCOMPARE(shop.get("Income Category").size(), std::size_t(2));
}

// The dialog shows the record's texts as they are stored: the date keeps its time, "null" is not
// hidden and " 1e3 " is neither trimmed nor formatted, unlike in the forms. Values are read by
// position, with the date at 0, the reference at 3, the amount at 5 and the note at 6.
void MoneyFormsTest::detailsShowTheRecord()
{
    ExpenseModel expense =
        expenseOf(u"2024-05-03 14:07:09.123"_s, u"Loyer"_s, u"l1\nl2\nl3\nl4\nl5\nl6"_s);
    expense.amount = u" 1e3 "_s;
    expense.referenceNo = u"null"_s;
    ExpenseDetails details(expense);
    details.show();
    QVERIFY(details.isVisible());
    const QList<QLabel*> values = details.values();
    QCOMPARE(values.size(), 7);
    QCOMPARE(values.at(0)->text(), u"2024-05-03 14:07:09.123"_s);
    QCOMPARE(values.at(3)->text(), u"null"_s);
    QCOMPARE(values.at(5)->text(), u" 1e3 "_s);
    // A note of six lines keeps at least its first four and loses the sixth.
    QVERIFY(values.at(6)->text().startsWith(u"l1\nl2\nl3\nl4"_s));
    QVERIFY(!values.at(6)->text().contains(u"l6"_s));
    QTest::mouseClick(details.closeButton(), Qt::LeftButton);
    QVERIFY(!details.isVisible());
}

// For an added category, the stored name is the one expected in the store, or empty if nothing may
// be added. For an edit it is the name that c1 holds afterwards, so refused edits expect the old
// "Loyer".
void MoneyFormsTest::categoryDialogs_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedName");

    QTest::newRow("add a taken name")
        << false << u"loyer"_s << u"Le nom de la catégorie existe déjà"_s << QString();
    QTest::newRow("add an empty name")
        << false << u"  "_s << u"Entrez le nom de la catégorie"_s << QString();
    QTest::newRow("add a new name, trimmed")
        << false << u" Eau "_s << u"Ajouté avec succès"_s << u"Eau"_s;
    // A category doesn't count as a duplicate of itself, so a change of case alone goes through.
    // In the next row the same comparison without case refuses "transport", because that name
    // belongs to c2.
    QTest::newRow("rename by case alone")
        << true << u"LOYER"_s << u"Modifier avec succès"_s << u"LOYER"_s;
    QTest::newRow("rename to another's name")
        << true << u"transport"_s << u"Le nom de la catégorie existe déjà"_s << u"Loyer"_s;
    QTest::newRow("clear the name")
        << true << QString() << u"Entrez le nom de la catégorie"_s << u"Loyer"_s;
}

void MoneyFormsTest::categoryDialogs()
{
    QFETCH(bool, edit);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, storedName);
    Shop shop;
    shop.store.seed({shop.owner.uid, "Expense Category", "c1"},
                    Json{{"categoryName", "Loyer"}, {"categoryDescription", "Local"}});
    shop.store.seed({shop.owner.uid, "Expense Category", "c2"},
                    Json{{"categoryName", "Transport"}, {"categoryDescription", ""}});
    shop.open();
    // Mirrors the two seeded records, names and keys alike, because the dialogs are handed their
    // categories by the caller.
    const QList<MoneyCategory> loaded = {{u"Loyer"_s, u"Local"_s, u"c1"_s},
                                         {u"Transport"_s, QString(), u"c2"_s}};
    std::unique_ptr<MoneyCategoryDialog> dialog;
    if (edit)
        dialog.reset(new EditCategory(shop.app->context, loaded, loaded.first()));
    else
        dialog.reset(new AddCategory(shop.app->context, loaded));
    dialog->show();
    QVERIFY(dialog->nameField()->isVisible());
    if (edit)
        QCOMPARE(dialog->nameField()->text(), u"Loyer"_s);
    dialog->nameField()->setText(name);
    const bool saved = finish(dialog->save());
    // The stored name alone can't tell success for an edit, as a refused one still expects
    // "Loyer". The message decides there: only the success texts contain "succès".
    QCOMPARE(saved, !storedName.isEmpty() && message.contains(u"succès"_s));
    QCOMPARE(shop.app->overlay.text(), message);
    const Json categories = shop.get("Expense Category");
    if (edit) {
        QCOMPARE(categories.at("c1").at("categoryName").get<std::string>(),
                 storedName.toStdString());
    } else {
        // Two were seeded, so a saved one makes three and a refused one leaves two.
        QCOMPARE(categories.size(), std::size_t(saved ? 3 : 2));
        if (saved) {
            bool found = false;
            // The key of the added record isn't known here, so it is searched for by its name.
            for (const auto& [key, value] : categories.items())
                found = found || value.at("categoryName") == storedName.toStdString();
            QVERIFY(found);
        }
    }
}

void MoneyFormsTest::aBookedCategoryKeepsItsName_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("expense") << 0;
    QTest::newRow("income") << 1;
}

// An entry refers to its category by name, not by key. Renaming a category in use would leave its
// entries with a name that is no longer in the list, so the dialog has to refuse. Both sides are
// checked.
void MoneyFormsTest::aBookedCategoryKeepsItsName()
{
    QFETCH(int, side);
    const MoneySide money = side == 0 ? MoneySide::Expense : MoneySide::Income;
    // Supplies the side's collection names and party key, so that the seeded entry lands where
    // that side's dialog looks for it.
    const MoneySideKeys& keys = keysOf(money);
    const std::string categories = keys.categories.toStdString();
    Shop shop;
    shop.store.seed({shop.owner.uid, categories, "c1"},
                    Json{{"categoryName", "Loyer"}, {"categoryDescription", "Local"}});
    shop.store.seed({shop.owner.uid, keys.entries.toStdString(), "e1"},
                    booked(keys.partyKey.toStdString(), "2026-05-02 10:00:00.000", "Loyer"));
    shop.open();
    const QList<MoneyCategory> loaded = {{u"Loyer"_s, u"Local"_s, u"c1"_s}};
    std::unique_ptr<MoneyCategoryDialog> dialog;
    if (money == MoneySide::Expense)
        dialog.reset(new EditCategory(shop.app->context, loaded, loaded.first()));
    else
        dialog.reset(new EditIncomeCategory(shop.app->context, loaded, loaded.first()));
    dialog->show();
    QVERIFY(dialog->nameField()->isVisible());
    // "Bail" is neither empty nor taken, so the refusal can only come from the booked entry.
    dialog->nameField()->setText(u"Bail"_s);
    QVERIFY(!finish(dialog->save()));
    QCOMPARE(shop.app->overlay.kind(), Overlay::Kind::Error);
    QCOMPARE(shop.app->overlay.text(), u"Cette catégorie ne peut pas être modifiée"_s);
    // The dialog stays open with the typed name after the refusal, and the store keeps the old
    // one.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->nameField()->text(), u"Bail"_s);
    QCOMPARE(shop.get(categories + "/c1/categoryName").get<std::string>(), std::string("Loyer"));
}

QTEST_MAIN(MoneyFormsTest)
#include "money_forms_test.moc"
