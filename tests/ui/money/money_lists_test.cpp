/*
 * Checks the money lists and category pages, first through the plain functions of moneylist (month
 * ranges, day filter, search, total), then through real pages over a running test store. A page
 * test usually seeds its records in a MoneyShop before open(), builds a page or goes to it by its
 * route, and waits with QTRY for the loaded state before it reads rows, labels and totals. Entries
 * meant for the opening range are dated from the current day, because a new list starts on the
 * current month up to today.
 */
#include "ui/money/money_category.h"
#include "ui/money/money_details.h"
#include "ui/money/money_entry_form.h"
#include "ui/money/money_list.h"

#include "ui/shell/calendar_picker.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "money_test_support.h"
#include "ui/frame_fit.h"
#include "ui/shell/main_frame.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;
using moneylist::DayRange;

namespace {

using Shop = MoneyShop;

// Gives a date in the text form the seeded records use, so December 16, 2026 becomes "2026-12-16
// 10:00:00.000". The time is appended as it is and must bring its own leading blank.
std::string dayOf(QDate day, const char* time = " 10:00:00.000")
{
    return day.toString(u"yyyy-MM-dd"_s).toStdString() + time;
}

// Builds an expense as the store holds it, with the amount as text so that tests can also seed
// amounts that are not numbers. An income needs "incomeDate" and "incomeFor" in place of
// "expenseDate" and "expanseFor".
Json expense(const std::string& date, const std::string& party, const std::string& category,
             const std::string& amount)
{
    return {{"expenseDate", date}, {"category", category}, {"account", ""},
            {"amount", amount},    {"expanseFor", party},  {"paymentType", "Chèque"},
            {"referenceNo", ""},   {"note", "n"}};
}

MoneyEntry entryOn(const QString& date, const QString& party, const QString& category,
                   const QString& amount)
{
    MoneyEntry entry;
    entry.date = date;
    entry.party = party;
    entry.category = category;
    entry.amount = amount;
    return entry;
}

// Joins the number and the party of each row, as in "1 Awa", so that one comparison checks the row
// count, the order and the numbering.
QStringList rowsOf(const MoneyList& list)
{
    QStringList rows;
    const QAbstractItemModel* model = list.model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->index(row, MoneyTableModel::Number).data().toString() + u' ' +
                    model->index(row, MoneyTableModel::Party).data().toString());
    return rows;
}

} // namespace

class MoneyListsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void monthRanges_data();
    void monthRanges();
    void daysInRange_data();
    void daysInRange();
    void search_data();
    void search();
    void totals_data();
    void totals();
    void theListShowsTheMonth();
    void anEntryBookedAfterOpeningShows();
    void crossedDaysFollow();
    void theListFitsTheFrame_data();
    void theListFitsTheFrame();
    void theMonthGoesOnceDaysArePicked_data();
    void theMonthGoesOnceDaysArePicked();
    void damagedRecordsAreCounted();
    void theRowMenuOpensDetailsAndEdit();
    void categoryPage();
    void categoryRemoval_data();
    void categoryRemoval();
};

// "Ce mois-ci" ends today, while "Le mois dernier" and the named months cover whole months. A
// named month that has not begun yet means last year's: on February 20, 2027 "Mars" gives March
// 2026, but on March 1, 2027 it gives all of March 2027, days to come included.
void MoneyListsTest::monthRanges_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");

    QTest::newRow("this month up to today")
        << u"Ce mois-ci"_s << QDate(2026, 12, 16) << QDate(2026, 12, 1) << QDate(2026, 12, 16);
    QTest::newRow("last month in January")
        << u"Le mois dernier"_s << QDate(2027, 1, 10) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
    // February has no day 31, so the range cannot be today's date moved back a month; its end
    // comes from the month's own length, 29 days in 2024.
    QTest::newRow("last month in March, a leap year")
        << u"Le mois dernier"_s << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("Mars in February takes last year's")
        << u"Mars"_s << QDate(2027, 2, 20) << QDate(2026, 3, 1) << QDate(2026, 3, 31);
    QTest::newRow("Mars once begun")
        << u"Mars"_s << QDate(2027, 3, 1) << QDate(2027, 3, 1) << QDate(2027, 3, 31);
    QTest::newRow("Février in December")
        << u"Février"_s << QDate(2026, 12, 16) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
    QTest::newRow("Janvier in January")
        << u"Janvier"_s << QDate(2027, 1, 1) << QDate(2027, 1, 1) << QDate(2027, 1, 31);
}

void MoneyListsTest::monthRanges()
{
    QFETCH(QString, option);
    QFETCH(QDate, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QCOMPARE(moneylist::monthRange(option, today), (DayRange{from, to}));
}

// Both ends of the range count as whole days, whether the time follows a blank or a T or is
// absent. Listing and counting part ways in the last row: an entry whose date cannot be read stays
// visible, but its amount is left out of the total.
void MoneyListsTest::daysInRange_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("counted");

    // The range starts today, 2026-12-16.
    QTest::newRow("today at 00:00") << u"2026-12-16 00:00:00.000"_s << true << true;
    QTest::newRow("today at 23:59") << u"2026-12-16 23:59:59.999"_s << true << true;
    QTest::newRow("today with T and microseconds")
        << u"2026-12-16T08:30:00.123456"_s << true << true;
    QTest::newRow("today without a time") << u"2026-12-16"_s << true << true;
    QTest::newRow("yesterday at 23:59") << u"2026-12-15 23:59:59.999"_s << false << false;
    QTest::newRow("tomorrow") << u"2026-12-17 00:00:00.000"_s << false << false;
    QTest::newRow("a date that does not read") << u"hier"_s << true << false;
}

void MoneyListsTest::daysInRange()
{
    QFETCH(QString, date);
    QFETCH(bool, listed);
    QFETCH(bool, counted);
    const QList<moneylist::Listed> records =
        moneylist::listed({entryOn(date, u"Awa"_s, u"Loyer"_s, u"100"_s)});
    const DayRange range{QDate(2026, 12, 16), QDate(2026, 12, 16)};
    QCOMPARE(moneylist::shownRows(records, range, QString()).size(), listed ? 1 : 0);
    QCOMPARE(moneylist::total(records, range), counted ? Money::fromWhole(100) : Money());
}

// The expected numbers are indices into the records in store order, not row numbers on screen: {1,
// 0} puts the second record, of December 3, first. A search matches part of the party or the
// category, case included, and is not trimmed, so "Loy" finds "Loyer" but "loy" and " Loy" find
// nothing.
void MoneyListsTest::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("rows");

    // Store order: Loyer (category Local), then Salaire (category Personnel); newest first.
    QTest::newRow("no search: newest first") << QString() << QList<int>{1, 0};
    QTest::newRow("party as typed") << u"Loy"_s << QList<int>{0};
    QTest::newRow("case counts") << u"loy"_s << QList<int>{};
    QTest::newRow("through the category") << u"Perso"_s << QList<int>{1};
    QTest::newRow("blanks count") << u" Loy"_s << QList<int>{};
}

void MoneyListsTest::search()
{
    QFETCH(QString, search);
    QFETCH(QList<int>, rows);
    const QList<moneylist::Listed> records =
        moneylist::listed({entryOn(u"2026-12-02"_s, u"Loyer"_s, u"Local"_s, u"100"_s),
                           entryOn(u"2026-12-03"_s, u"Salaire"_s, u"Personnel"_s, u"50"_s)});
    const DayRange december{QDate(2026, 12, 1), QDate(2026, 12, 31)};
    QCOMPARE(moneylist::shownRows(records, december, search), rows);
    // The search leaves the total alone.
    QCOMPARE(moneylist::total(records, december), Money::fromWhole(150));
}

// Amounts must add up as decimals: "0.1" and "0.2" give 0.3, where binary doubles would give
// 0.30000000000000004. Blanks around a number and an exponent are accepted, so " 150 " and "1e3"
// make 150 + 1000 = 1150.
void MoneyListsTest::totals_data()
{
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("total");

    QTest::newRow("a text that does not read counts 0")
        << QStringList{u"150"_s, u"25.5"_s, u"abc"_s} << u"XOF 175.5"_s;
    QTest::newRow("no binary residue") << QStringList{u"0.1"_s, u"0.2"_s} << u"XOF 0.3"_s;
    QTest::newRow("a whole sum keeps .0") << QStringList{u"100"_s, u"50"_s} << u"XOF 150.0"_s;
    QTest::newRow("older texts: blanks and exponent")
        << QStringList{u" 150 "_s, u"1e3"_s} << u"XOF 1150.0"_s;
    QTest::newRow("no records") << QStringList{} << u"XOF 0.0"_s;
}

void MoneyListsTest::totals()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, total);
    Shop shop;
    // The keys run e1, e2 and so on while the time is the same for all, so the time cannot order
    // the rows; the last amount seeded is expected on top.
    int n = 0;
    for (const QString& amount : amounts)
        shop.store.seed({shop.owner.uid, "Expense", "e" + std::to_string(++n)},
                        expense(dayOf(QDate::currentDate()), "Awa", "Loyer", amount.toStdString()));
    shop.open();
    ExpensesList list(shop.app->context);
    // Entries is reached before show() is called, so loading must not wait for the page to be
    // visible. An empty list reaches this state too; emptyView() tells the cases apart, being null
    // while there are rows.
    QTRY_COMPARE(list.shown(), MoneyList::Shown::Entries);
    list.show();
    QCOMPARE(list.totalText(), total);
    QVERIFY(list.totalLabel()->isVisible());
    QCOMPARE(list.model()->rowCount(), int(amounts.size()));
    QCOMPARE(list.emptyView() != nullptr, amounts.isEmpty());
    if (amounts.isEmpty()) {
        QTRY_VERIFY(list.emptyView()->isVisible());
    } else {
        QTRY_VERIFY(list.table()->isVisible());
        // The amount cell shows the stored text.
        QCOMPARE(list.model()->index(0, MoneyTableModel::Amount).data().toString(), amounts.last());
    }
}

// The entries sit around the start of the month: one in the last minute of the month before, one
// at midnight of the first, one today. The opening range takes the last two, so the total is 10 +
// 5 = 15, and "Le mois dernier" takes just the first, worth 40.
void MoneyListsTest::theListShowsTheMonth()
{
    Shop shop;
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    shop.store.seed({shop.owner.uid, "Expense", "e1"},
                    expense(dayOf(first.addDays(-1), " 23:59:00.000"), "Avant", "Loyer", "40"));
    shop.store.seed({shop.owner.uid, "Expense", "e2"},
                    expense(dayOf(first, " 00:00:00.000"), "Premier", "Loyer", "10"));
    shop.store.seed({shop.owner.uid, "Expense", "e3"}, expense(dayOf(today), "Awa", "Loyer", "5"));
    shop.open();
    shop.app->router.push(u"/expenses"_s);
    auto* list = top<MoneyList>(shop.app->router);
    QVERIFY(list != nullptr);
    QTRY_COMPARE(list->shown(), MoneyList::Shown::Entries);
    QTRY_VERIFY(list->table()->isVisible());
    QCOMPARE(list->range(), (DayRange{first, today}));
    QCOMPARE(list->fromBox()->shownText(), dayText(first));
    QCOMPARE(rowsOf(*list), (QStringList{u"1 Awa"_s, u"2 Premier"_s}));
    QCOMPARE(list->totalText(), u"XOF 15.0"_s);
    // The tester stays attached to the end of the test, so a model signal that does not fit the
    // row changes made by the month and search calls below is reported as a failure.
    QAbstractItemModelTester tester(list->model());
    // Last month holds the one before.
    list->chooseMonth(u"Le mois dernier"_s);
    QCOMPARE(rowsOf(*list), (QStringList{u"1 Avant"_s}));
    QCOMPARE(list->totalText(), u"XOF 40.0"_s);
    // A search that keeps nothing shows the empty state; the total stays.
    list->chooseMonth(u"Ce mois-ci"_s);
    list->setSearchText(u"zzz"_s);
    QVERIFY(list->emptyView() != nullptr);
    QTRY_VERIFY(list->emptyView()->isVisible());
    QVERIFY(!list->table()->isVisible());
    QCOMPARE(list->totalText(), u"XOF 15.0"_s);
    list->setSearchText(u"Prem"_s);
    QCOMPARE(rowsOf(*list), (QStringList{u"1 Premier"_s}));
}

// The list stays open while the form is used and must pick up the booking without being opened
// again. The 300 has to enter the total as well as the rows, so the date the form starts with must
// lie in the list's opening range.
void MoneyListsTest::anEntryBookedAfterOpeningShows()
{
    Shop shop;
    // Replaces the profile that MoneyShop seeds with a balance of 1000, so this income is booked
    // on a balance of 0.
    shop.store.seed({shop.owner.uid, "Personal Information"}, Json{{"companyName", "Chez Awa"},
                                                                   {"saleInvoiceCounter", 1},
                                                                   {"purchaseInvoiceCounter", 1},
                                                                   {"dueInvoiceCounter", 1},
                                                                   {"shopOpeningBalance", 0},
                                                                   {"remainingShopBalance", 0}});
    shop.open();
    shop.app->router.push(u"/Income"_s);
    auto* list = top<MoneyList>(shop.app->router);
    QTRY_COMPARE(list->shown(), MoneyList::Shown::Entries);
    QVERIFY(list->emptyView() != nullptr);
    QTest::mouseClick(list->newButton(), Qt::LeftButton);
    auto* form = top<MoneyEntryForm>(shop.app->router);
    QVERIFY(form != nullptr);
    QCOMPARE(form->side(), MoneySide::Income);
    form->partyField()->setText(u"Vente de cartons"_s);
    form->amountField()->setText(u"300"_s);
    QVERIFY(finish(form->save()));
    QTRY_COMPARE(top<MoneyList>(shop.app->router), list);
    // Read without a further wait, so the new row must already be in the model when the list is
    // back on top.
    QCOMPARE(rowsOf(*list), (QStringList{u"1 Vente de cartons"_s}));
    QCOMPARE(list->totalText(), u"XOF 300.0"_s);
}

// The range is kept from running backwards: when a day passes the other end, that end moves onto
// it. With the end at March 10, a start of April 2 gives April 2 to April 2; an end of March 1
// then pulls the start back to March 1. The start of February 1 crosses nothing and leaves the end
// alone.
void MoneyListsTest::crossedDaysFollow()
{
    Shop shop;
    shop.open();
    ExpensesList list(shop.app->context);
    QTRY_COMPARE(list.shown(), MoneyList::Shown::Entries);
    list.setToDay(QDate(2026, 3, 10));
    list.setFromDay(QDate(2026, 4, 2));
    QCOMPARE(list.range(), (DayRange{QDate(2026, 4, 2), QDate(2026, 4, 2)}));
    list.setToDay(QDate(2026, 3, 1));
    QCOMPARE(list.range(), (DayRange{QDate(2026, 3, 1), QDate(2026, 3, 1)}));
    QCOMPARE(list.toBox()->shownText(), u"1/3/2026"_s);
    // The calendar of a day picks it.
    list.fromBox()->openCalendar()->pick(QDate(2026, 2, 1));
    QCOMPARE(list.range(), (DayRange{QDate(2026, 2, 1), QDate(2026, 3, 1)}));
}

void MoneyListsTest::theListFitsTheFrame_data()
{
    QTest::addColumn<bool>("income");
    QTest::addColumn<QSize>("window");
    for (const bool income : {false, true}) {
        for (const QSize window : frameWindows())
            QTest::addRow("%s, %s", income ? "income" : "expenses", windowName(window).constData())
                << income << window;
    }
}

void MoneyListsTest::theListFitsTheFrame()
{
    QFETCH(bool, income);
    QFETCH(QSize, window);
    Shop shop;
    // The widest a shop meets: 55 characters in each text, a seven-digit amount.
    const std::string text(55, 'W');
    Json record = expense(dayOf(QDate::currentDate()), text, text, "9876543.5");
    record["note"] = text;
    // Turns the expense into an income by moving the date and the party to the keys that income
    // records use. The category, the amount and the note have the same keys on both sides.
    if (income) {
        record["incomeDate"] = record["expenseDate"];
        record["incomeFor"] = text;
        record.erase("expenseDate");
        record.erase("expanseFor");
    }
    shop.store.seed({shop.owner.uid, income ? "Income" : "Expense", "e1"}, record);
    shop.open();
    // Declared after the shop, so the list is destroyed before the context it was built with.
    std::unique_ptr<MoneyList> list;
    if (income)
        list = std::make_unique<IncomeList>(shop.app->context);
    else
        list = std::make_unique<ExpensesList>(shop.app->context);
    list->resize(window);
    list->show();
    QTRY_COMPARE(list->shown(), MoneyList::Shown::Entries);
    QTRY_VERIFY(list->table()->isVisible());
    // Lets pending layout events run, so that the widths measured below are the settled ones.
    QCoreApplication::processEvents();
    const MainFrame& frame = *list->frame();
    QVERIFY2(keepsTheFrameWidth(frame), qPrintable(QString::number(frame.contentArea()->width())));
    // "Nouvelles dépenses" and the row menus stand inside the content area.
    QVERIFY(standsInside(frame, *list->newButton()));
    QVERIFY(standsInside(frame, *list->categoryButton()));
    QVERIFY(lastColumnInside(frame, *list->table()));
    // Each heading shows whole.
    const QHeaderView* header = list->table()->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        const QString heading =
            list->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        QVERIFY2(header->sectionSize(column) >=
                     QFontMetrics(header->font()).horizontalAdvance(heading) + 12,
                 qPrintable(heading));
    }
}

// The drop-down names a month only while the range is exactly that month's. Last month's days
// picked by hand bring back "Le mois dernier", even though a named month can cover the same days.
// Days that match no month leave it without a selection, which is expected here as an empty text.
void MoneyListsTest::theMonthGoesOnceDaysArePicked_data()
{
    QTest::addColumn<QString>("month"); // chosen first
    QTest::addColumn<QDate>("from");    // then picked by hand
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("shown"); // what the drop-down shows then

    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    const QDate lastMonth = first.addMonths(-1);
    QTest::newRow("two days of no month")
        << u"Ce mois-ci"_s << QDate(2025, 11, 3) << QDate(2025, 12, 20) << QString();
    QTest::newRow("one day of this month moved")
        << u"Le mois dernier"_s << first.addDays(-3) << today << QString();
    QTest::newRow("the days of last month, picked by hand")
        << u"Ce mois-ci"_s << lastMonth << first.addDays(-1) << u"Le mois dernier"_s;
    // The picks cross on the way: the start moves to the first of this month while the end is
    // still the last day of the month before, so the end is pulled along to the first until today
    // is picked.
    QTest::newRow("this month's days again")
        << u"Le mois dernier"_s << first << today << u"Ce mois-ci"_s;
}

void MoneyListsTest::theMonthGoesOnceDaysArePicked()
{
    QFETCH(QString, month);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, shown);

    Shop shop;
    shop.open();
    ExpensesList list(shop.app->context);
    list.resize(1280, 800);
    list.show();
    QTRY_COMPARE(list.shown(), MoneyList::Shown::Entries);
    list.chooseMonth(month);
    QCOMPARE(list.monthDropDown()->currentText(), month);
    list.fromBox()->openCalendar()->pick(from);
    list.toBox()->openCalendar()->pick(to);
    QCOMPARE(list.range(), (DayRange{from, to}));
    QVERIFY(list.monthDropDown()->isVisible());
    QCOMPARE(list.monthDropDown()->currentText(), shown);
    // QComboBox uses an index below 0 for no selection; the text alone could also be that of an
    // empty item.
    QCOMPARE(list.monthDropDown()->currentIndex() < 0, shown.isEmpty());
    // A month chosen again shows, with its days.
    list.chooseMonth(u"Le mois dernier"_s);
    QCOMPARE(list.monthDropDown()->currentText(), u"Le mois dernier"_s);
    QCOMPARE(list.range(), moneylist::monthRange(u"Le mois dernier"_s, QDate::currentDate()));
}

// An income that is bare text cannot be read and goes into the label's count, while one without
// party and category is still listed, so there is 1 row and not 2. The category is stored without
// "categoryDescription" and counts as unreadable.
void MoneyListsTest::damagedRecordsAreCounted()
{
    Shop shop;
    shop.store.seed({shop.owner.uid, "Income", "i1"}, "garbage");
    shop.store.seed({shop.owner.uid, "Income", "i2"},
                    Json{{"incomeDate", dayOf(QDate::currentDate())}, {"amount", "7"}});
    shop.store.seed({shop.owner.uid, "Income Category", "c1"}, Json{{"categoryName", "Dons"}});
    shop.open();
    IncomeList list(shop.app->context);
    list.show();
    QTRY_COMPARE(list.shown(), MoneyList::Shown::Entries);
    QVERIFY(list.skippedLabel()->isVisible());
    QCOMPARE(list.skippedLabel()->text(), u"Revenus illisibles non affichés : 1"_s);
    QCOMPARE(list.model()->rowCount(), 1);
    IncomeCategory page(shop.app->context);
    page.show();
    QTRY_COMPARE(page.shown(), MoneyCategoryPage::Shown::Categories);
    QVERIFY(page.skippedLabel()->isVisible());
    QCOMPARE(page.skippedLabel()->text(), u"Catégories illisibles non affichées : 1"_s);
}

// Leaves the list for the details and then for the edit form, and must come back both times to the
// same list object, not to a new one.
void MoneyListsTest::theRowMenuOpensDetailsAndEdit()
{
    Shop shop;
    shop.store.seed({shop.owner.uid, "Expense", "e1"},
                    expense(dayOf(QDate::currentDate()), "Awa", "Loyer", "100"));
    shop.open();
    shop.app->router.push(u"/expenses"_s);
    auto* list = top<MoneyList>(shop.app->router);
    QTRY_COMPARE(list->shown(), MoneyList::Shown::Entries);
    QMenu* menu = list->rowMenu(0);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), u"Voir"_s);
    QCOMPARE(menu->actions().at(1)->text(), u"Modifier"_s);
    menu->deleteLater();
    MoneyDetails* details = list->openDetails(0);
    QVERIFY(details->isVisible());
    QCOMPARE(details->values().at(1)->text(), u"Awa"_s);
    QTest::mouseClick(details->closeButton(), Qt::LeftButton);
    QCOMPARE(top<MoneyList>(shop.app->router), list);
    MoneyEntryForm* form = list->openEdit(0);
    QCOMPARE(shop.app->router.current(), form);
    QCOMPARE(form->partyField()->text(), u"Awa"_s);
    QCOMPARE(form->entry().storeKey, u"e1"_s);
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    QCOMPARE(top<MoneyList>(shop.app->router), list);
    QWidget* categories = list->openCategories();
    QCOMPARE(shop.app->router.current(), categories);
    QVERIFY(qobject_cast<ExpenseCategory*>(categories) != nullptr);
}

// The category stored last comes first: "-K2" stands above "-K1", and "Eau", added during the
// test, takes row 0. The search also looks in the description, since "Local" occurs only there.
void MoneyListsTest::categoryPage()
{
    Shop shop;
    shop.store.seed({shop.owner.uid, "Expense Category", "-K1"},
                    Json{{"categoryName", "Loyer"}, {"categoryDescription", "Local"}});
    shop.store.seed({shop.owner.uid, "Expense Category", "-K2"},
                    Json{{"categoryName", "Transport"}, {"categoryDescription", "Taxi"}});
    shop.open();
    ExpenseCategory page(shop.app->context);
    page.show();
    QTRY_COMPARE(page.shown(), MoneyCategoryPage::Shown::Categories);
    QVERIFY(page.table()->isVisible());
    const QAbstractItemModel* model = page.model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, MoneyCategoryModel::Number).data().toString(), u"1"_s);
    QCOMPARE(model->index(0, MoneyCategoryModel::Name).data().toString(), u"Transport"_s);
    QCOMPARE(
        model->headerData(MoneyCategoryModel::Name, Qt::Horizontal, Qt::DisplayRole).toString(),
        u"Nom de catégorie"_s);
    page.setSearchText(u"Local"_s);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, MoneyCategoryModel::Name).data().toString(), u"Loyer"_s);
    page.setSearchText(u"zzz"_s);
    QVERIFY(page.emptyView() != nullptr);
    QTRY_VERIFY(page.emptyView()->isVisible());
    // With nothing listed the add dialog still opens.
    MoneyCategoryDialog* dialog = page.openAdd();
    QVERIFY(dialog->isVisible());
    dialog->nameField()->setText(u"Eau"_s);
    QVERIFY(finish(dialog->save()));
    // The search for "zzz" is still set and would hide the new category, so it is cleared before
    // counting: 2 seeded and 1 added make 3.
    page.setSearchText(QString());
    QTRY_COMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, MoneyCategoryModel::Name).data().toString(), u"Eau"_s);

    // Only expense categories were seeded, so this page loads with nothing listed; what is
    // compared is its wording, which is English where the expense page is French.
    IncomeCategory income(shop.app->context);
    QTRY_COMPARE(income.shown(), MoneyCategoryPage::Shown::Categories);
    QCOMPARE(income.model()
                 ->headerData(MoneyCategoryModel::Name, Qt::Horizontal, Qt::DisplayRole)
                 .toString(),
             u"Category Name"_s);
    QMenu* menu = income.rowMenu(0);
    QCOMPARE(menu->actions().at(0)->text(), u"Edit"_s);
    menu->deleteLater();
}

// refuseDelete has two meanings, told apart by the message. With a message, another expense books
// the category once the confirmation is open; without one, the store refuses the delete.
// "transport " must block the removal of "Transport", so names are compared without regard to case
// and outer blanks.
void MoneyListsTest::categoryRemoval_data()
{
    QTest::addColumn<QString>("bookedCategory");
    QTest::addColumn<bool>("refuseDelete");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("message");

    QTest::newRow("in use") << u"Transport"_s << false << false
                            << u"Cette catégorie ne peut pas être supprimée"_s;
    QTest::newRow("in use, another case and a blank")
        << u"transport "_s << false << false << u"Cette catégorie ne peut pas être supprimée"_s;
    QTest::newRow("unused") << u"Loyer"_s << false << true << u"Fait"_s;
    QTest::newRow("booked meanwhile by another till")
        << u"Loyer"_s << true << false << u"Cette catégorie ne peut pas être supprimée"_s;
    QTest::newRow("a refused delete keeps the row") << u"Loyer"_s << true << false << QString();
}

void MoneyListsTest::categoryRemoval()
{
    QFETCH(QString, bookedCategory);
    QFETCH(bool, refuseDelete);
    QFETCH(bool, removed);
    QFETCH(QString, message);
    Shop shop;
    shop.store.seed({shop.owner.uid, "Expense Category", "c1"},
                    Json{{"categoryName", "Transport"}, {"categoryDescription", ""}});
    // The expense has a fixed date, so the check for use must find it whatever month the test runs
    // in.
    shop.store.seed({shop.owner.uid, "Expense", "e1"},
                    expense("2026-01-01", "Awa", bookedCategory.toStdString(), "5"));
    shop.open();
    ExpenseCategory page(shop.app->context);
    page.show();
    QTRY_COMPARE(page.shown(), MoneyCategoryPage::Shown::Categories);
    QDialog* confirmation = finish(page.askRemoval(0));
    // "in use" and "booked meanwhile" expect the same message, but only the first is known before
    // the confirmation opens. For the second this is false, so askRemoval has to return a dialog
    // and not null.
    const bool inUse = message.startsWith(u"Cette"_s) && !refuseDelete;
    QCOMPARE(confirmation == nullptr, inUse);
    if (inUse) {
        QCOMPARE(shop.app->overlay.text(), message);
        QCOMPARE(shop.get("Expense Category").size(), std::size_t(1));
        return;
    }
    QVERIFY(confirmation->isVisible());
    // The expense is stored behind the page's back after the first check has passed, so remove()
    // must look at the bookings again. In the other case the category is free and only the write
    // fails.
    if (refuseDelete && !message.isEmpty())
        shop.store.seed({shop.owner.uid, "Expense", "e2"},
                        expense("2026-01-01", "Binta", "Transport", "5"));
    else if (refuseDelete)
        shop.faults->refuseNextWrite(503, "Expense Category");
    const bool done = finish(page.remove(*page.model()->categoryAt(0)));
    QCOMPARE(done, removed);
    // The seeded category is the only one, so once it is gone the store has nothing under that
    // path and answers null.
    QCOMPARE(shop.get("Expense Category").is_null(), removed);
    if (removed) {
        QCOMPARE(shop.app->overlay.text(), message);
        QTRY_VERIFY(page.emptyView() != nullptr);
    } else if (!message.isEmpty()) {
        QCOMPARE(shop.app->overlay.text(), message);
        QCOMPARE(page.model()->rowCount(), 1);
    } else {
        // A refused write is reported with its status in the message bar, not in the overlay text
        // that the other outcomes use, and the row stays because the category is still stored.
        QVERIFY(shop.app->overlay.messageBarText().contains(u"503"_s));
        QCOMPARE(page.model()->rowCount(), 1);
    }
}

QTEST_MAIN(MoneyListsTest)
#include "money_lists_test.moc"
