/*
 * Drives the report screens of a shop against a running store and checks what a cashier would see:
 * tabs, rows, cards, menus and column widths. Small builders make one stored record each, and a
 * Shop seeds them under its own owner before a view is created on the shop's context. A test then
 * waits until the view has settled and reads its model, cards and box, since nothing is there to
 * read while the records load. Some tests go on to write to the store as another till would and
 * wait for the open view to follow. The data functions run one check over several roles, reports
 * or window sizes.
 */
#include "ui/report/sale_reports.h"

#include "ui/invoice/due_invoice.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/money/money_details.h"
#include "ui/report/dashboard_cards.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/home_screen.h"
#include "ui/report/report_table.h"
#include "ui/routes.h"
#include "ui/frame_fit.h"
#include "ui/shown_whole.h"
#include "ui/ui_test_support.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;
using tq::store::Json;

// Lets a role travel through the test data as a QVariant column. The macro specialises a Qt
// template, so it has to stand outside any namespace, before the first addColumn or QFETCH of the
// type.
Q_DECLARE_METATYPE(tq::Permissions)

namespace {

// Picks the collection, the widget and the record shape a data row runs on. collectionOf,
// makeReport and recordOf each switch on it, so a new report needs a case in all three.
enum class Report { Sales, Purchases, Dues, Stock, Journal };
// A journal entry's record of its type: stored, missing, or stored but not a record.
enum class Embedded { Present, Absent, Unreadable };

// The invoice number is built from the name ("F-A" for "A"), so a row can be told by either. With
// `paid` empty the record carries no "isPaid" key at all, which is how the tests reach the status
// worked out from the amount due.
Json sale(const std::string& name, double total, double due, std::optional<bool> paid)
{
    Json json = {{"customerName", name},
                 {"customerPhone", "111"},
                 {"invoiceNumber", "F-" + name},
                 {"purchaseDate", "2026-03-04 10:00:00.000"},
                 {"paymentType", "Espèces"},
                 {"totalAmount", total},
                 {"discountAmount", 0},
                 {"lossProfit", 0},
                 {"dueAmount", due},
                 {"returnAmount", 0},
                 {"productList", Json::array()}};
    if (paid)
        json["isPaid"] = *paid;
    return json;
}

// The date is stored without a time here, while a sale's has one to the millisecond and a due
// collection's one to the minute; the tests expect the bare day in all three reports.
Json purchase(const std::string& name, double total, double due, std::optional<bool> paid)
{
    Json json = {{"customerName", name},
                 {"invoiceNumber", "A-" + name},
                 {"purchaseDate", "2026-03-05"},
                 {"paymentType", "Chèque"},
                 {"totalAmount", total},
                 {"discountAmount", 0},
                 {"dueAmount", due},
                 {"returnAmount", 0}};
    if (paid)
        json["isPaid"] = *paid;
    return json;
}

// `before`, `paid` and `after` are stored as given and nothing here ties them together, so a
// caller must keep before - paid = after itself, as in 100, 40, 60.
Json due(const std::string& name, double before, double paid, double after,
         std::optional<bool> isPaid)
{
    Json json = {{"customerName", name},
                 {"invoiceNumber", "D-" + name},
                 {"purchaseDate", "2026-03-06 09:00"},
                 {"paymentType", "Espèces"},
                 {"totalDue", before},
                 {"payDueAmount", paid},
                 {"dueAmountAfterPay", after}};
    if (isPaid)
        json["isPaid"] = *isPaid;
    return json;
}

// Price and stock are stored as strings, not numbers, which lets a test seed text such as "abc" or
// an empty stock. The name doubles as the product code.
Json product(const std::string& name, const std::string& price, const std::string& stock)
{
    return {{"productName", name},
            {"productCategory", "Épicerie"},
            {"productCode", name},
            {"productSalePrice", price},
            {"productStock", stock}};
}

// The entry holds no record of its type: a test that needs one adds it under a key such as
// "saleTransactionModel". `balance` is what the entry itself stores, apart from the shop's balance
// under "Personal Information".
Json entry(const std::string& type, double total, double in, double out, double balance)
{
    return {{"name", "Awa"},
            {"date", "2026-03-07 08:00:00.000"},
            {"type", type},
            {"total", total},
            {"paymentIn", in},
            {"paymentOut", out},
            {"remainingBalance", balance},
            {"id", "1"}};
}

// "Repas" and the amount "50" are read back by printOpensByType from the second and sixth values
// of the details it opens, so a change here has to be made there too.
Json expense()
{
    return {{"expenseDate", "2026-03-07 08:00:00.000"},
            {"category", "Déjeuner"},
            {"account", ""},
            {"amount", "50"},
            {"expanseFor", "Repas"},
            {"paymentType", "Espèce (Cash)"},
            {"referenceNo", ""},
            {"note", ""}};
}

// Starts from the expense and swaps its date and purpose keys, so both details can be checked at
// the same positions: the purpose "Location" in the second value and the same amount, 50, in the
// sixth.
Json income()
{
    Json json = expense();
    json.erase("expenseDate");
    json.erase("expanseFor");
    json["incomeDate"] = "2026-03-07 08:00:00.000";
    json["incomeFor"] = "Location";
    return json;
}

// The names contain spaces: they serve as they are when seeding, but must be percent-encoded in a
// request path, as aReportFollowsAnotherTill does.
const char* collectionOf(Report report)
{
    switch (report) {
    case Report::Sales:
        return "Sales Transition";
    case Report::Purchases:
        return "Purchase Transition";
    case Report::Dues:
        return "Due Transaction";
    case Report::Stock:
        return "Products";
    case Report::Journal:
        return "Daily Transaction";
    }
    return "";
}

// The widget is made without a parent, so the caller has to see to its lifetime: the tests hold it
// in a unique_ptr or hand it to the router with pushPage.
ReportView* makeReport(AppContext& app, Report report)
{
    switch (report) {
    case Report::Sales:
        return new SalesReportWidget(app);
    case Report::Purchases:
        return new PurchaseReportWidget(app);
    case Report::Dues:
        return new DueReportWidget(app);
    case Report::Stock:
        return new CurrentStockWidget(app);
    case Report::Journal:
        return new DailyTransaction(app);
    }
    return nullptr;
}

// A record of `report` named `name`: `amount` (a price for a product, what came in for an
// entry) of which `due` is left due (the stock of a product, what went out for an entry).
Json recordOf(Report report, const std::string& name, double amount, double due)
{
    switch (report) {
    case Report::Sales:
        return sale(name, amount, due, std::nullopt);
    case Report::Purchases:
        return purchase(name, amount, due, std::nullopt);
    case Report::Dues:
        // The parameter `due` hides the function of that name, hence the `::`. What was collected
        // is the amount less what is left: 50 with 20 due stores 50 before, 30 paid and 20 after.
        return ::due(name, amount, amount - due, due, std::nullopt);
    case Report::Stock:
        // QString::number writes 100.0 as "100", the way a price or a stock is typed;
        // std::to_string would give "100.000000", which is not a whole number as text.
        return product(name, QString::number(amount).toStdString(),
                       QString::number(due).toStdString());
    case Report::Journal: {
        // The stored balance is left at 0 because the tests that use this record compare names,
        // row numbers and the in and out cards, not the balance. The name is replaced afterwards
        // since entry() always writes "Awa".
        Json json = entry("Vente", amount, amount, due, 0);
        json["name"] = name;
        return json;
    }
    }
    return {};
}

// True once the slot has left its loading state and has built something to look at. Either the box
// or the empty view will do, because an empty journal makes no box while the other empty reports
// have both.
bool settled(const ReportView& view)
{
    return view.slot()->shown() != ProviderSlot::Shown::Loading && (view.box() || view.emptyView());
}

// Takes the texts from the model rather than from the painted table, so the result does not depend
// on column widths. It includes the row number in the first cell and the blank action cell in the
// last.
QStringList rowOf(const ReportView& view, int row)
{
    QStringList cells;
    const ReportTableModel* model = view.model();
    for (int c = 0; c < model->columnCount(); ++c)
        cells.append(model->text(row, c));
    return cells;
}

// Starts from a default Permissions, which the tests use as the owner's full role, and switches
// off the grants named by pointer to member. A grant that is not listed stays as the default has
// it.
Permissions without(std::initializer_list<bool Permissions::*> grants)
{
    Permissions role;
    for (bool Permissions::*grant : grants)
        role.*grant = false;
    return role;
}

// A shop of its own on a running store, signed in with `role`.
struct Shop {
    explicit Shop(const Permissions& role = {})
        : owner(store.signUpOwner("owner@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        // Signing in is part of the construction, so a test has a shop in use from its first line
        // and can seed before or after it creates a view.
        app.signIn(owner, {}, role);
    }
    // Writes one value under the owner's node, straight into the store and not as a signed-in
    // request; tests that want the request path use store.send. The value may be a bare number, as
    // for "remainingShopBalance", or a damaged record.
    void seed(const char* collection, const std::string& key, const Json& value)
    {
        store.seed({owner.uid, collection, key}, value);
    }

    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse. The owner signs up on the store, and the app takes both the store and a file path
    // in the directory, so these must exist before it and outlive it.
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

// Shows `view` in a window and waits for its records.
template <typename View> void showAndSettle(View& view)
{
    view.resize(1200, 800);
    view.show();
    // The wait keeps the event loop running, which the view needs to receive its records; a plain
    // check straight after show() would find it still loading.
    QTRY_VERIFY_WITH_TIMEOUT(settled(view), 10000);
}

} // namespace

// Both enums live in the unnamed namespace, and the macro must stand outside it, so these two
// lines come after its end and before the first test that uses them as columns.
Q_DECLARE_METATYPE(Report)
Q_DECLARE_METATYPE(Embedded)

class SaleReportsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test and points the standard paths to test locations, so that a
    // run does not read or write the user's own files there.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test finds a data function by its "_data" suffix, calls it first and then runs its
    // namesake for each row. Renaming one of a pair without the other leaves the test without its
    // data.
    void tabsFollowTheRole_data();
    void tabsFollowTheRole();
    void aTapOpensItsReportAlone();
    void anEmptyReportSaysSo_data();
    void anEmptyReportSaysSo();
    void theSalesAreListedNewestFirst();
    void thePurchasesShowTheirStatus();
    void theDueReportSumsWhatWasCollected();
    void theStockRows_data();
    void theStockRows();
    void theStockAgreesWithTheDashboard();
    void anEmptyJournalShowsOnlyItsPicture();
    void theJournalShowsEachEntry();
    void theBalanceCardFollowsAnotherTill();
    void figuresOfTheCards_data();
    void figuresOfTheCards();
    void aReportFollowsAnotherTill_data();
    void aReportFollowsAnotherTill();
    void amountsAndDatesAreNeverCut_data();
    void amountsAndDatesAreNeverCut();
    void everyReportFitsTheFrame_data();
    void everyReportFitsTheFrame();
    void printOpensByType_data();
    void printOpensByType();
    void printOpensTheInvoice_data();
    void printOpensTheInvoice();
    void damagedRecordsAreCounted();
    void theRoutesOpenTheScreens();
    void theFirstTabStaysBuiltWhileAnotherShows();
};

// An empty "selected" means that no tab is chosen and no report is made; it goes with any argument
// that does not name a tab the role may see.
void SaleReportsTest::tabsFollowTheRole_data()
{
    QTest::addColumn<Permissions>("role");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("selected");

    const QStringList all = SaleReports::tabs();
    const Permissions noSales = without({&Permissions::salesListPermission});
    const Permissions noJournal = without({&Permissions::dailyTransActionPermission});
    const Permissions none =
        without({&Permissions::salesListPermission, &Permissions::purchaseListPermission,
                 &Permissions::dueListPermission, &Permissions::stockPermission,
                 &Permissions::dailyTransActionPermission});
    // Relies on the order of SaleReports::tabs(): the sales come first, so mid(1) drops them, and
    // the journal is the fifth tab, so mid(0, 4) on the next line leaves it out.
    const QStringList allButSales = all.mid(1);
    const QStringList allButJournal = all.mid(0, 4);

    // "null" is the text reportArgumentOf gives for a missing argument. It opens the first tab the
    // role has: "Ventes" for the owner, "Achats" for a role without the sales.
    QTest::newRow("owner, no argument") << Permissions{} << u"null"_s << all << u"Ventes"_s;
    QTest::newRow("owner, Dus") << Permissions{} << u"Dus"_s << all << u"Dus"_s;
    QTest::newRow("owner, xyz") << Permissions{} << u"xyz"_s << all << QString();
    QTest::newRow("no sales, no argument") << noSales << u"null"_s << allButSales << u"Achats"_s;
    QTest::newRow("no sales, Dus") << noSales << u"Dus"_s << allButSales << u"Dus"_s;
    QTest::newRow("no sales, xyz") << noSales << u"xyz"_s << allButSales << QString();
    // Naming a refused tab behaves like naming an unknown one: the allowed tabs are shown and none
    // is selected. The screen does not fall back to the first allowed tab as it does without an
    // argument.
    QTest::newRow("no sales, the refused tab")
        << noSales << u"Ventes"_s << allButSales << QString();
    QTest::newRow("no journal, no argument")
        << noJournal << u"null"_s << allButJournal << u"Ventes"_s;
    QTest::newRow("no journal, the refused tab")
        << noJournal << u"Transactions quotidiennes"_s << allButJournal << QString();
    QTest::newRow("no report at all") << none << u"null"_s << QStringList() << QString();
    QTest::newRow("no report at all, Dus") << none << u"Dus"_s << QStringList() << QString();
}

void SaleReportsTest::tabsFollowTheRole()
{
    QFETCH(Permissions, role);
    QFETCH(QString, argument);
    QFETCH(QStringList, shown);
    QFETCH(QString, selected);
    Shop shop(role);

    SaleReports screen(shop.app.context, argument);
    screen.resize(1440, 900);
    screen.show();
    QCOMPARE(screen.shownTabs(), shown);
    // Goes through the full list and not just the expected tabs, so that a button too many is
    // caught as well. A refused tab may have no button or a hidden one; both count as not shown.
    for (const QString& tab : SaleReports::tabs())
        QCOMPARE(screen.tabButton(tab) != nullptr && screen.tabButton(tab)->isVisible(),
                 shown.contains(tab));
    QCOMPARE(screen.selectedTab(), selected);
    // A report exists exactly when a tab is selected, so "xyz" leaves the screen with tabs and no
    // report.
    QCOMPARE(screen.report() != nullptr, !selected.isEmpty());
    if (screen.report())
        QVERIFY(screen.report()->isVisible());
    // The refusal is for a role with no report at all. An argument that matches nothing does not
    // bring it up as long as there are tabs to choose from.
    QCOMPARE(screen.refusal() != nullptr && screen.refusal()->isVisible(), shown.isEmpty());
    // A report not shown reads nothing.
    QCOMPARE(shop.app.providers.dailyTransactionProvider.watcherCount(),
             selected == u"Transactions quotidiennes"_s ? 1 : 0);
    QCOMPARE(shop.app.providers.transitionProvider.watcherCount(), selected == u"Ventes"_s ? 1 : 0);
}

// Opens on an unknown argument so that no tab is the opening one. The tab a page opens on stays
// built, as theFirstTabStaysBuiltWhileAnotherShows checks, and would go on watching its provider;
// the two tabs tapped here replace each other.
void SaleReportsTest::aTapOpensItsReportAlone()
{
    Shop shop;
    SaleReports screen(shop.app.context, u"xyz"_s);
    screen.resize(1024, 768);
    screen.show();
    QVERIFY(!screen.report());
    screen.tabButton(u"Stock actuel"_s)->click();
    QCOMPARE(screen.selectedTab(), u"Stock actuel"_s);
    QVERIFY(qobject_cast<CurrentStockWidget*>(screen.report()));
    QCOMPARE(shop.app.providers.productProvider.watcherCount(), 1);
    screen.tabButton(u"Transactions quotidiennes"_s)->click();
    QVERIFY(qobject_cast<DailyTransaction*>(screen.report()));
    // The report left behind may stop watching only after the event loop has run, so this count is
    // retried, while the count of the new report is read at once on the next line.
    QTRY_COMPARE(shop.app.providers.productProvider.watcherCount(), 0);
    QCOMPARE(shop.app.providers.dailyTransactionProvider.watcherCount(), 1);
}

void SaleReportsTest::anEmptyReportSaysSo_data()
{
    QTest::addColumn<Report>("report");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("cards");

    // The cards in order: the number of records, what is unpaid, the total. The count is a bare
    // number; the sums carry the currency and one decimal even at zero.
    const QStringList zero = {u"0"_s, u"XOF 0.0"_s, u"XOF 0.0"_s};
    QTest::newRow("sales") << Report::Sales << u"Opérations de ventes"_s << zero;
    QTest::newRow("purchases") << Report::Purchases << u"Opérations d'achats"_s << zero;
    QTest::newRow("dues") << Report::Dues << u"Transactions dus"_s << zero;
    QTest::newRow("stock") << Report::Stock << u"Inventaire de Stock"_s << QStringList();
}

// Covers the reports that keep their box and heading when empty. The journal shows its picture
// alone and has its own test, anEmptyJournalShowsOnlyItsPicture.
void SaleReportsTest::anEmptyReportSaysSo()
{
    QFETCH(Report, report);
    QFETCH(QString, heading);
    QFETCH(QStringList, cards);
    Shop shop;
    std::unique_ptr<ReportView> view(makeReport(shop.app.context, report));
    showAndSettle(*view);

    // The stock report has no cards, so a null here is read as an empty list, which lets one
    // comparison serve all four rows.
    QCOMPARE(view->cards() ? view->cards()->values() : QStringList(), cards);
    QVERIFY(view->box()->heading()->isVisible());
    QCOMPARE(view->box()->heading()->text(), heading);
    QVERIFY(view->emptyView() && view->emptyView()->isVisible());
    QCOMPARE(view->emptyView()->findChild<QLabel*>(u"noDataMessage"_s)->text(),
             u"Aucun rapport trouvé"_s);
    QVERIFY(!view->box()->table()->isVisible());
}

// The four sales have the same date, so the order of the rows can only come from their keys: "-D",
// the last one, is row 1 and "-A" is row 4.
void SaleReportsTest::theSalesAreListedNewestFirst()
{
    Shop shop;
    shop.seed("Sales Transition", "-A", sale("A", 250, 0, true));
    shop.seed("Sales Transition", "-B", sale("B", 100, 40, false));
    shop.seed("Sales Transition", "-C", sale("C", 60, 60, std::nullopt));
    shop.seed("Sales Transition", "-D", sale("D", 10, 0, std::nullopt));
    SalesReportWidget view(shop.app.context);
    showAndSettle(view);

    // The tester checks that the model keeps Qt's rules for item models, now and at each signal it
    // sends, for as long as the tester lives.
    QAbstractItemModelTester tester(view.model());
    // Unpaid is 0 + 40 + 60 + 0 = 100 and the total is 250 + 100 + 60 + 10 = 420. A partly paid
    // sale counts with what is left due, not with its whole amount.
    QCOMPARE(view.cards()->values(), (QStringList{u"4"_s, u"XOF 100.0"_s, u"XOF 420.0"_s}));
    QCOMPARE(view.cards()->labels(),
             (QStringList{u"Ventes totale"_s, u"Non payé"_s, u"Montant total"_s}));
    QVERIFY(view.box()->table()->isVisible());
    QCOMPARE(view.model()->rowCount(), 4);
    QStringList headers;
    for (int c = 0; c < view.model()->columnCount(); ++c)
        headers.append(view.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    // The first heading is blank because its column holds the row number, and the last because it
    // holds the row's action.
    QCOMPARE(headers,
             (QStringList{QString(), u"Date"_s, u"Facture"_s, u"Nom"_s, u"Type de paiement"_s,
                          u"Montant"_s, u"Dus"_s, u"Status"_s, QString()}));
    // Without the flag, a sale is paid when nothing is due.
    QCOMPARE(rowOf(view, 0), (QStringList{u"1"_s, u"2026-03-04"_s, u"F-D"_s, u"D"_s, u"Espèces"_s,
                                          u"10.0"_s, u"0.0"_s, u"Payé"_s, QString()}));
    QCOMPARE(rowOf(view, 1), (QStringList{u"2"_s, u"2026-03-04"_s, u"F-C"_s, u"C"_s, u"Espèces"_s,
                                          u"60.0"_s, u"60.0"_s, u"Dus"_s, QString()}));
    QCOMPARE(rowOf(view, 2)[6], u"40.0"_s);
    QCOMPARE(rowOf(view, 2)[7], u"Dus"_s);
    QCOMPARE(rowOf(view, 3), (QStringList{u"4"_s, u"2026-03-04"_s, u"F-A"_s, u"A"_s, u"Espèces"_s,
                                          u"250.0"_s, u"0.0"_s, u"Payé"_s, QString()}));
}

void SaleReportsTest::thePurchasesShowTheirStatus()
{
    Shop shop;
    shop.seed("Purchase Transition", "-K1", purchase("Sotiba", 90.5, 0, true));
    shop.seed("Purchase Transition", "-K2", purchase("Nestlé", 200, 50, false));
    shop.seed("Purchase Transition", "-K3", purchase("Short", 30, 30, std::nullopt));
    PurchaseReportWidget view(shop.app.context);
    showAndSettle(view);

    // Unpaid is 0 + 50 + 30 = 80; the total is 90.5 + 200 + 30 = 320.5, whose half franc must not
    // be lost.
    QCOMPARE(view.cards()->values(), (QStringList{u"3"_s, u"XOF 80.0"_s, u"XOF 320.5"_s}));
    QCOMPARE(view.cards()->labels()[0], u"Vente totale"_s);
    // The wording differs between the reports and is checked in each: column 6 is headed "Dus" for
    // the sales, "Du" here and "Due" for the due collections.
    QCOMPARE(view.model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), u"Du"_s);
    // mid(1, 7) leaves out the row number and the blank action cell. "Short" has no "isPaid" and
    // all of its 30 due, so its status is worked out as "Du".
    QCOMPARE(rowOf(view, 0).mid(1, 7), (QStringList{u"2026-03-05"_s, u"A-Short"_s, u"Short"_s,
                                                    u"Chèque"_s, u"30.0"_s, u"30.0"_s, u"Du"_s}));
    QCOMPARE(rowOf(view, 1)[7], u"Du"_s);
    QCOMPARE(rowOf(view, 2)[7], u"Payé"_s);
    QCOMPARE(rowOf(view, 2)[5], u"90.5"_s);
}

void SaleReportsTest::theDueReportSumsWhatWasCollected()
{
    Shop shop;
    shop.seed("Due Transaction", "-K1", due("Awa", 100, 40, 60, false));
    shop.seed("Due Transaction", "-K2", due("Bakary", 50, 50, 0, true));
    DueReportWidget view(shop.app.context);
    showAndSettle(view);

    // "Total payé" is what was collected: 40 + 50; the paid collection adds nothing unpaid.
    QCOMPARE(view.cards()->values(), (QStringList{u"2"_s, u"XOF 60.0"_s, u"XOF 90.0"_s}));
    QCOMPARE(view.cards()->labels(),
             (QStringList{u"Vente totale"_s, u"Non payé"_s, u"Total payé"_s}));
    QCOMPARE(view.model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), u"Due"_s);
    QCOMPARE(rowOf(view, 0).mid(3, 5),
             (QStringList{u"Bakary"_s, u"Espèces"_s, u"50.0"_s, u"0.0"_s, u"Payé"_s}));
    // Columns 5 and 6 hold the debt before and after the payment, 100 and 60 for Awa. The 40
    // collected is in no column, only in the card.
    QCOMPARE(rowOf(view, 1).mid(1, 7), (QStringList{u"2026-03-06"_s, u"D-Awa"_s, u"Awa"_s,
                                                    u"Espèces"_s, u"100.0"_s, u"60.0"_s, u"Du"_s}));
}

// A product's status depends on its stock alone and its value is price times stock in whole
// francs. The rows probe the limit between low and high, texts that are no whole number, rounding
// and overflow.
void SaleReportsTest::theStockRows_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("value");

    // 50 is the first stock that counts as high; with the 49 of the next row it pins the limit
    // from both sides.
    QTest::newRow("50 is high") << u"10"_s << u"50"_s << u"Haut"_s << u"500"_s;
    QTest::newRow("49 is low") << u"10"_s << u"49"_s << u"Faible"_s << u"490"_s;
    QTest::newRow("letters") << u"10"_s << u"abc"_s << u"Faible"_s << u"0"_s;
    // A negative stock is worth nothing rather than -20, so it cannot lower the value of the whole
    // stock.
    QTest::newRow("negative") << u"10"_s << u"-2"_s << u"Faible"_s << u"0"_s;
    // A decimal stock is not cut down to 3, which would give 30, nor multiplied as it is, which
    // would give 35: it does not read as a whole number and counts as 0.
    QTest::newRow("decimal stock") << u"10"_s << u"3.5"_s << u"Faible"_s << u"0"_s;
    QTest::newRow("empty stock") << u"10"_s << QString() << u"Faible"_s << u"0"_s;
    QTest::newRow("100 x 3") << u"100"_s << u"3"_s << u"Faible"_s << u"300"_s;
    QTest::newRow("12.5 x 4") << u"12.5"_s << u"4"_s << u"Faible"_s << u"50"_s;
    // 12.5 × 3 = 37.5, shown as 38; the row above, 12.5 × 4 = 50, needs no rounding.
    QTest::newRow("12.5 x 3 rounds half up") << u"12.5"_s << u"3"_s << u"Faible"_s << u"38"_s;
    // The price plays no part in the status: 80 pieces stay "Haut" although the unreadable price
    // makes their value 0.
    QTest::newRow("unreadable price") << u"abc"_s << u"80"_s << u"Haut"_s << u"0"_s;
    // The product is 8.1 × 10^23, far beyond a 64-bit integer, so a dash stands in place of a
    // wrong figure. The stock still reads as a number, hence "Haut".
    QTest::newRow("beyond range") << u"900000000000"_s << u"900000000000"_s << u"Haut"_s << u"—"_s;
}

void SaleReportsTest::theStockRows()
{
    QFETCH(QString, price);
    QFETCH(QString, stock);
    QFETCH(QString, status);
    QFETCH(QString, value);
    Shop shop;
    shop.seed("Products", "-A", product("Riz", price.toStdString(), stock.toStdString()));
    CurrentStockWidget view(shop.app.context);
    showAndSettle(view);

    QVERIFY(view.box()->table()->isVisible());
    // Price and stock are compared with the very strings seeded: the row shows them as stored,
    // even "abc" or "-2". Only the status and the value are worked out.
    QCOMPARE(rowOf(view, 0),
             (QStringList{u"1"_s, u"Riz"_s, u"Épicerie"_s, price, stock, status, value}));
    // Column 5 is the status. A low stock takes the danger colour, a high one the muted colour.
    const QColor colour =
        view.model()->data(view.model()->index(0, 5), Qt::ForegroundRole).value<QColor>();
    QCOMPARE(colour, status == u"Faible"_s ? theme::danger() : theme::textMuted());
}

void SaleReportsTest::theStockAgreesWithTheDashboard()
{
    Shop shop;
    shop.seed("Products", "-A", product("A", "100", "3"));
    shop.seed("Products", "-B", product("B", "12.5", "4"));
    shop.seed("Products", "-C", product("C", "10", "200"));
    shop.seed("Products", "-D", product("D", "10", "-5"));
    // 12.5 × 3 is 37.5: both show the row's value in whole francs, 38.
    shop.seed("Products", "-E", product("E", "12.5", "3"));
    CurrentStockWidget view(shop.app.context);
    showAndSettle(view);
    MtHomeScreen home(shop.app.context);
    home.show();
    // The dashboard fills its slots on its own, so the stock view having settled says nothing
    // about this card; its pointer stays null until the slot has made it.
    QTRY_VERIFY_WITH_TIMEOUT(home.body()->slot(DashboardBody::Card::Inventory)->card(), 10000);

    // Store order, not reversed.
    QStringList names;
    qint64 sum = 0;
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        names.append(view.model()->text(row, 1));
        // The value column writes whole francs with no currency or separator, which is why the
        // text can be turned straight back into an integer.
        sum += view.model()->text(row, 6).toLongLong();
    }
    QCOMPARE(names, (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}));
    QCOMPARE(view.model()->text(4, 6), u"38"_s);
    // 300 + 50 + 2000 + 0 + 38 = 2388. Adding the exact values first would give 2387.5, so the
    // card has to add the rounded values of the rows to agree with the table.
    QCOMPARE(sum, 2388);
    auto* inventory =
        qobject_cast<InventoryCard*>(home.body()->slot(DashboardBody::Card::Inventory)->card());
    QVERIFY(inventory->isVisible());
    QCOMPARE(inventory->stockValueShown(), u"XOF 2388.0"_s);
}

void SaleReportsTest::anEmptyJournalShowsOnlyItsPicture()
{
    Shop shop;
    DailyTransaction view(shop.app.context);
    showAndSettle(view);
    // Unlike the other reports, an empty journal makes neither cards nor a box, so their pointers
    // are null and must be tested before use.
    QVERIFY(!view.cards());
    QVERIFY(!view.box());
    QVERIFY(view.emptyView()->isVisible());
    QCOMPARE(view.emptyView()->findChild<QLabel*>(u"noDataMessage"_s)->text(),
             u"Aucune transaction trouvée"_s);
}

void SaleReportsTest::theJournalShowsEachEntry()
{
    Shop shop;
    Json first = entry("Vente", 200, 200, 0, 500);
    first["saleTransactionModel"] = sale("A", 200, 0, true);
    Json second = entry("Dépense", 50, 0, 50, 450);
    second["expenseModel"] = expense();
    shop.seed("Daily Transaction", "-K1", first);
    shop.seed("Daily Transaction", "-K2", second);
    shop.seed("Daily Transaction", "-K3", entry("Revenu", 30.5, 30.5, 0, 480.5));
    // One half franc away from the newest entry's 480.5, so a card that took its balance from the
    // last entry would not pass.
    shop.seed("Personal Information", "remainingShopBalance", 481);
    DailyTransaction view(shop.app.context);
    showAndSettle(view);
    // The settled view only vouches for the journal's own records. The shop's details come from
    // another provider and may arrive later, so they are waited for before the cards are read.
    QTRY_VERIFY_WITH_TIMEOUT(shop.app.providers.profileDetailsProvider.data(), 10000);

    QAbstractItemModelTester tester(view.model());
    // "Solde restant" is the shop's stored balance; row 1 keeps the balance its entry stored.
    QVERIFY(view.cards()->isVisible());
    // The money in is 200 + 30.5 = 230.5 and the money out is the expense's 50. The balance is
    // written without a currency, unlike the two sums.
    QCOMPARE(view.cards()->values(), (QStringList{u"481.0"_s, u"XOF 230.5"_s, u"XOF 50.0"_s}));
    QCOMPARE(view.cards()->labels(),
             (QStringList{u"Solde restant"_s, u"Paiement total entrant"_s, u"Paiement total"_s}));
    QCOMPARE(view.box()->heading()->text(), u"Transaction quotidienne"_s);
    // An amount of zero in the in or out column is left blank instead of "0.0", so that a row
    // shows on which side its money went.
    QCOMPARE(rowOf(view, 0).mid(0, 8), (QStringList{u"1"_s, u"Awa"_s, u"2026-03-07"_s, u"Revenu"_s,
                                                    u"30.5"_s, u"30.5"_s, QString(), u"480.5"_s}));
    QCOMPARE(rowOf(view, 1).mid(3, 5),
             (QStringList{u"Dépense"_s, u"50.0"_s, QString(), u"50.0"_s, u"450.0"_s}));
    QCOMPARE(rowOf(view, 2).mid(3, 5),
             (QStringList{u"Vente"_s, u"200.0"_s, u"200.0"_s, QString(), u"500.0"_s}));
    // The mask drops the vertical part of the alignment, so the checks hold however the cells are
    // centred in height.
    const auto alignment = [&view](int column) {
        return view.model()
                   ->data(view.model()->index(0, column), Qt::TextAlignmentRole)
                   .value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(alignment(1), Qt::AlignLeft);
    // Columns 4 to 7 are the total, the money in, the money out and the balance; the last column,
    // 8, is aligned to the right with them.
    for (int column = 4; column <= 8; ++column)
        QCOMPARE(alignment(column), Qt::AlignRight);
}

void SaleReportsTest::theBalanceCardFollowsAnotherTill()
{
    Shop shop;
    shop.seed("Daily Transaction", "-K1", entry("Vente", 200, 200, 0, 200));
    shop.seed("Personal Information", "remainingShopBalance", 200);
    DailyTransaction view(shop.app.context);
    showAndSettle(view);
    QTRY_COMPARE_WITH_TIMEOUT(view.cards()->values().value(0), u"200.0"_s, 10000);

    // Another till books a sale of 119 in the same moment as a third one: its entry's balance
    // misses the other's 119, the shop's balance holds both.
    const Json booking = {{"Daily Transaction/-K4", entry("Vente", 119, 119, 0, 319)},
                          {"Personal Information/remainingShopBalance", 438}};
    // One PATCH carries both paths, so the entry and the shop's balance are written by the same
    // request. The balance is 200 + 119 + 119 = 438, while the entry was worked out from 200 alone
    // and stores 319.
    QCOMPARE(
        shop.store.send(shop.owner, "PATCH", "/" + shop.owner.uid + ".json", booking.dump()).status,
        200);
    QTRY_COMPARE_WITH_TIMEOUT(view.model()->rowCount(), 2, 10000);
    // The new row and the new balance are waited for separately, because the row being there does
    // not mean the card has already changed.
    QTRY_COMPARE_WITH_TIMEOUT(view.cards()->values().value(0), u"438.0"_s, 10000);
    QVERIFY(view.cards()->isVisible());
    QCOMPARE(rowOf(view, 0).value(7), u"319.0"_s);
}

// Amounts are counted in hundredths, so 12550 is 125.50. The rows sit where the length of the
// written amount changes: another decimal, a sign, or one more digit in the whole part.
void SaleReportsTest::figuresOfTheCards_data()
{
    QTest::addColumn<qint64>("hundredths");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("whole") << qint64(12600);
    QTest::newRow("one decimal") << qint64(12550);
    QTest::newRow("two decimals") << qint64(1225);
    // This is -0.05: the whole part is 0 and yet the amount is negative, so the sign cannot be
    // told from the whole part.
    QTest::newRow("a hundredth below zero") << qint64(-5);
    QTest::newRow("nine whole") << qint64(900);
    QTest::newRow("ten whole") << qint64(1000);
    // 999.99 is the last amount with three digits before the point, and must not be measured as if
    // it were rounded to 1000.
    QTest::newRow("a hundredth under a thousand") << qint64(99999);
    QTest::newRow("a thousand below zero") << qint64(-100000);
    QTest::newRow("the largest") << Money::kMaxHundredths;
    QTest::newRow("the most negative") << -Money::kMaxHundredths;
}

// A column is fitted by the length of the amounts it writes, worked out without writing them;
// a card's sum stays exact through amounts beyond Money's bound that go again.
void SaleReportsTest::figuresOfTheCards()
{
    QFETCH(qint64, hundredths);
    const Money amount = Money::fromHundredths(hundredths);
    QCOMPARE(shownLength(amount), amount.toString().size());

    AmountSum sum;
    // The second argument says whether an amount enters the sum (1) or leaves it (-1); this is how
    // a sum can follow a changed or removed record without adding up the rest again.
    sum.add(amount, 1);
    sum.add(Money::fromHundredths(Money::kMaxHundredths), 1);
    sum.add(Money::fromHundredths(Money::kMaxHundredths), 1);
    // With twice the bound added, the sum is beyond it for all the rows but one: the most negative
    // amount brings it to exactly the bound, -max + 2 × max = max, which is still allowed.
    QCOMPARE(sum.value().isTooLarge(), hundredths > -Money::kMaxHundredths);
    sum.add(Money::fromHundredths(Money::kMaxHundredths), -1);
    sum.add(Money::fromHundredths(Money::kMaxHundredths), -1);
    // Taking both amounts out again must give the first one to the hundredth. A sum that stopped
    // at the bound, or stayed marked as too large, would fail here.
    QCOMPARE(sum.value(), amount);
}

void SaleReportsTest::aReportFollowsAnotherTill_data()
{
    QTest::addColumn<Report>("report");
    QTest::addColumn<int>("nameColumn");
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<QStringList>("namesInserted"); // after the new record, then the changed one
    // The cards after each step: seeded, one stored, one changed, one removed, a whole new
    // collection; the journal's without the shop's balance.
    QTest::addColumn<QList<QStringList>>("cards");

    const QStringList newestFirst = {u"C"_s, u"B"_s, u"A"_s};
    // Unpaid and total at each step: A (100, 0) and B (50, 20) give 20 and 150; C (70, 30) makes
    // 50 and 220; A becoming A2 (300, 100) makes 150 and 420; without B they are 130 and 370; Z
    // (5, 0) alone leaves 0 and 5.
    const QList<QStringList> sold = {{u"2"_s, u"XOF 20.0"_s, u"XOF 150.0"_s},
                                     {u"3"_s, u"XOF 50.0"_s, u"XOF 220.0"_s},
                                     {u"3"_s, u"XOF 150.0"_s, u"XOF 420.0"_s},
                                     {u"2"_s, u"XOF 130.0"_s, u"XOF 370.0"_s},
                                     {u"1"_s, u"XOF 0.0"_s, u"XOF 5.0"_s}};
    QTest::newRow("sales") << Report::Sales << 3 << u"-K3"_s << newestFirst << sold;
    QTest::newRow("purchases") << Report::Purchases << 3 << u"-K3"_s << newestFirst << sold;
    // "Total payé" adds up what was collected: the amount less what is left due.
    QTest::newRow("dues") << Report::Dues << 3 << u"-K3"_s << newestFirst
                          << QList<QStringList>{{u"2"_s, u"XOF 20.0"_s, u"XOF 130.0"_s},
                                                {u"3"_s, u"XOF 50.0"_s, u"XOF 170.0"_s},
                                                {u"3"_s, u"XOF 150.0"_s, u"XOF 270.0"_s},
                                                {u"2"_s, u"XOF 130.0"_s, u"XOF 240.0"_s},
                                                {u"1"_s, u"XOF 0.0"_s, u"XOF 5.0"_s}};
    // The catalogue in the store's order: a key before the others is the first row.
    QTest::newRow("stock") << Report::Stock << 1 << u"-K0"_s << QStringList{u"C"_s, u"A"_s, u"B"_s}
                           << QList<QStringList>(5);
    // The journal's order is the money in, then the money out, so the figures are those of the
    // sales the other way round: what recordOf calls due is what went out.
    QTest::newRow("journal") << Report::Journal << 1 << u"-K3"_s << newestFirst
                             << QList<QStringList>{{u"XOF 150.0"_s, u"XOF 20.0"_s},
                                                   {u"XOF 220.0"_s, u"XOF 50.0"_s},
                                                   {u"XOF 420.0"_s, u"XOF 150.0"_s},
                                                   {u"XOF 370.0"_s, u"XOF 130.0"_s},
                                                   {u"XOF 5.0"_s, u"XOF 0.0"_s}};
}

// Records stored, changed and removed by another till move the open report's rows and cards,
// the report itself kept; a whole new collection makes it again.
void SaleReportsTest::aReportFollowsAnotherTill()
{
    QFETCH(Report, report);
    QFETCH(int, nameColumn);
    QFETCH(QString, newKey);
    QFETCH(QStringList, namesInserted);
    QFETCH(QList<QStringList>, cards);
    Shop shop;
    const std::string collection = collectionOf(report);
    shop.seed(collection.c_str(), "-K1", recordOf(report, "A", 100, 0));
    shop.seed(collection.c_str(), "-K2", recordOf(report, "B", 50, 20));
    std::unique_ptr<ReportView> view(makeReport(shop.app.context, report));
    showAndSettle(*view);
    const auto names = [&view, nameColumn] {
        QStringList shown;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            shown.append(view->model()->text(row, nameColumn));
        return shown;
    };
    // The journal's first card is the shop's balance, which none of the seeded records sets, so it
    // is dropped. The stock report has no cards and gives an empty list at every step.
    const auto cardsShown = [&view, report] {
        const QStringList values = view->cards() ? view->cards()->values() : QStringList();
        return report == Report::Journal ? values.mid(1) : values;
    };
    // The collection's name has a space, which a request path cannot hold: "Sales Transition"
    // becomes "Sales%20Transition".
    const std::string path =
        "/" + shop.owner.uid + "/" +
        QUrl::toPercentEncoding(QString::fromStdString(collection)).toStdString() + "/";
    QCOMPARE(cardsShown(), cards.at(0));
    // QPointers turn null when their object is deleted. A raw pointer could compare equal to a new
    // widget made at the same address and hide that the report had been built again.
    const QPointer<QWidget> card = view->slot()->card();
    const QPointer<ReportTableModel> model = view->model();
    const QPointer<ReportTableView> table = view->box()->table();
    // Asks for the same card, model and table objects, still visible, so it fails if the report
    // was rebuilt even when the new one shows the right rows.
    const auto kept = [&] {
        return card && view->slot()->card() == card && view->model() == model &&
               view->box()->table() == table && table->isVisible();
    };

    const Json stored = recordOf(report, "C", 70, 30);
    // Written with PUT as the signed-in owner, the way another till stores a record, and so
    // subject to the store's rules, unlike a seed.
    QCOMPARE(
        shop.store.send(shop.owner, "PUT", path + newKey.toStdString() + ".json", stored.dump())
            .status,
        200);
    QTRY_COMPARE_WITH_TIMEOUT(names(), namesInserted, 10000);
    // Row numbers follow the position and not the record: with a row inserted at the top, the ones
    // below are numbered again up to 3.
    QCOMPARE(view->model()->text(0, 0), u"1"_s);
    QCOMPARE(view->model()->text(2, 0), u"3"_s);
    // Read without a further wait once the names are right, so the cards have to move together
    // with the rows.
    QCOMPARE(cardsShown(), cards.at(1));
    QVERIFY(kept());

    // Past the rules, which keep a journal entry as it was first written.
    shop.seed(collection.c_str(), "-K1", recordOf(report, "A2", 300, 100));
    // The key stays "-K1", so the changed record keeps its place and only its name differs: C, B,
    // A becomes C, B, A2, and for the stock C, A, B becomes C, A2, B.
    QStringList changed = namesInserted;
    changed.replace(changed.indexOf(u"A"_s), u"A2"_s);
    QTRY_COMPARE_WITH_TIMEOUT(names(), changed, 10000);
    QCOMPARE(cardsShown(), cards.at(2));
    QVERIFY(kept());

    QCOMPARE(shop.store.send(shop.owner, "DELETE", path + "-K2.json").status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{u"C"_s, u"A2"_s}), 10000);
    // With B gone, A2 is the second row in every report, whichever side of it B stood on, and its
    // number has to be 2.
    QCOMPARE(view->model()->text(1, 0), u"2"_s);
    QCOMPARE(cardsShown(), cards.at(3));
    QVERIFY(kept());
    if (view->cards())
        QVERIFY(view->cards()->isVisible());

    // Replaces the collection as a whole: the records stored so far go and "-K9" alone remains.
    // This is the step at which the report is expected to be made again.
    shop.store.seed({shop.owner.uid, collection}, Json{{"-K9", recordOf(report, "Z", 5, 0)}});
    // Waiting for the old card to be deleted comes first; the view still counts as settled with
    // its old content, so asking that alone could pass too early.
    QTRY_VERIFY_WITH_TIMEOUT(card.isNull(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
    QCOMPARE(names(), QStringList{u"Z"_s});
    QCOMPARE(cardsShown(), cards.at(4));
    QVERIFY(view->box()->table()->isVisible());
}

void SaleReportsTest::amountsAndDatesAreNeverCut_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QList<int>>("columns"); // the columns whose text must show whole

    // For the sales these are the date, the amount, the due and the status. Names and invoices are
    // left out, as they may give way when room is short.
    QTest::newRow("Ventes") << u"Ventes"_s << QList<int>{1, 5, 6, 7};
    QTest::newRow("Stock actuel") << u"Stock actuel"_s << QList<int>{3, 4, 5, 6};
    QTest::newRow("Transactions quotidiennes")
        << u"Transactions quotidiennes"_s << QList<int>{2, 3, 4, 5, 6, 7, 8};
}

void SaleReportsTest::amountsAndDatesAreNeverCut()
{
    QFETCH(QString, tab);
    QFETCH(QList<int>, columns);
    Shop shop;
    shop.seed("Sales Transition", "-A", sale("Awa", 123456789, 23856729.5, false));
    shop.seed("Products", "-A", product("Riz", "99999", "9999"));
    Json json = entry("Encaissement", 123456789, 123456789, 23856729.5, 987654321);
    shop.seed("Daily Transaction", "-K1", json);
    // On a small screen the reports' pane is narrow: the page scrolls sideways instead.
    SaleReports screen(shop.app.context, tab);
    screen.resize(1024, 768);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.report() && settled(*screen.report()), 10000);
    ReportTableView* table = screen.report()->box()->table();
    QVERIFY(table->isVisible());
    const QFontMetrics heading(table->horizontalHeader()->font());
    for (int column : columns) {
        const QString header =
            table->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        QFont font = table->font();
        // Bold text is wider than plain text, so the weight the model asks for has to go into the
        // measure. A cell that gives no font yields a default one, which is not bold.
        font.setBold(table->model()->index(0, column).data(Qt::FontRole).value<QFont>().bold());
        const QString cell = screen.report()->model()->text(0, column);
        // The cells and the headings keep 6 pixels of padding on each side.
        QVERIFY2(table->columnWidth(column) >= QFontMetrics(font).horizontalAdvance(cell) + 12,
                 qPrintable(cell));
        QVERIFY2(table->columnWidth(column) >= heading.horizontalAdvance(header) + 12,
                 qPrintable(header));
    }
    int widths = 0;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        widths += table->columnWidth(column);
    // The columns together must fit the table's own viewport, so that no column is hidden behind a
    // scroll bar inside the table; it is the page around it that scrolls.
    QVERIFY(widths <= table->viewport()->width());
}

void SaleReportsTest::everyReportFitsTheFrame_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QSize>("window");

    // And the window where the reports' columns share the least room beside the tabs.
    QList<QSize> windows = frameWindows();
    windows.append(QSize(1280, 800));
    // Makes one row for each tab in each window, named after both, so that a failure tells at once
    // which report is too wide and where.
    for (const QString& tab : SaleReports::tabs()) {
        for (const QSize window : std::as_const(windows))
            QTest::addRow("%s, %s", qPrintable(tab), windowName(window).constData())
                << tab << window;
    }
}

void SaleReportsTest::everyReportFitsTheFrame()
{
    QFETCH(QString, tab);
    QFETCH(QSize, window);
    // The widest a shop meets: seven-digit amounts and names of 55 characters.
    const std::string name(55, 'W');
    Shop shop;
    shop.seed("Sales Transition", "-A", sale(name, 9876543.5, 8765432.5, false));
    shop.seed("Purchase Transition", "-A", purchase(name, 9876543.5, 8765432.5, false));
    shop.seed("Due Transaction", "-A", due(name, 9876543.5, 8765432.5, 1111111, false));
    shop.seed("Products", "-A", product(name, "9999999", "9999"));
    shop.seed("Daily Transaction", "-K1",
              entry("Encaissement", 9876543, 9876543, 8765432.5, 9999999.5));
    SaleReports screen(shop.app.context, tab);
    screen.resize(window);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.report() && settled(*screen.report()), 10000);
    // Lets the layout work that is still pending finish, since the checks below measure positions
    // and widths.
    QCoreApplication::processEvents();
    const MainFrame& frame = *screen.frame();
    QVERIFY2(keepsTheFrameWidth(frame),
             qPrintable(u"content area %1"_s.arg(frame.contentArea()->width())));
    // The tabs and a row's action are on screen together.
    for (const QString& shown : screen.shownTabs())
        QVERIFY(standsInside(frame, *screen.tabButton(shown)));
    const ReportTableView* table = screen.report()->box()->table();
    QVERIFY(lastColumnInside(frame, *table));
    // From kTabsBesideFrom on, the tabs stand beside the report and take part of its width; in a
    // narrower window they go above it.
    QCOMPARE(screen.tabsAbove(), window.width() < SaleReports::kTabsBesideFrom);
    // Every text shows whole: the figures, dates and invoices on one line, the names and the
    // other words on as many lines as they take, the row growing; a heading on one line
    // wherever the frame is wide.
    const QList<int> wrapping = tab == u"Stock actuel"_s                ? QList<int>{1, 2}
                                : tab == u"Transactions quotidiennes"_s ? QList<int>{1}
                                                                        : QList<int>{2, 3, 4};
    // cutHeading and cutCell give an empty text when all is shown, and otherwise one that serves
    // as the failure message. Row 0 is enough, as each collection holds a single record.
    const QAbstractItemModel* model = table->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString heading = cutHeading(*table, column, window.width() >= 1080);
        QVERIFY2(heading.isEmpty(), qPrintable(heading));
        const bool wraps = wrapping.contains(column);
        const QString cut = cutCell(*table, model->index(0, column), wraps, kReportCellTextRoom);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // A name never shrinks to a few letters a line.
        if (wraps)
            QVERIFY2(table->columnWidth(column) >= 90, qPrintable(QString::number(column)));
    }
}

// An invoice needs both the record embedded in the entry and the shop's profile; the details of an
// expense or an income need the record alone. When something needed is missing, the menu entry
// stays but is disabled.
void SaleReportsTest::printOpensByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<Embedded>("embedded");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("opens"); // the class name of what opens; empty: disabled

    const Embedded in = Embedded::Present;
    const Embedded out = Embedded::Absent;
    // className() includes the namespace, so the expected names have to carry "tq::".
    QTest::newRow("Vente") << u"Vente"_s << in << true << u"tq::SaleInvoice"_s;
    QTest::newRow("Vente without its sale") << u"Vente"_s << out << true << QString();
    QTest::newRow("Vente without the profile") << u"Vente"_s << in << false << QString();
    QTest::newRow("Achat") << u"Achat"_s << in << true << u"tq::PurchaseInvoice"_s;
    QTest::newRow("Achat without the profile") << u"Achat"_s << in << false << QString();
    QTest::newRow("Encaissement") << u"Encaissement"_s << in << true << u"tq::DueInvoice"_s;
    QTest::newRow("Paiement dû") << u"Paiement dû"_s << in << true << u"tq::DueInvoice"_s;
    QTest::newRow("Paiement dû without its record") << u"Paiement dû"_s << out << true << QString();
    QTest::newRow("Dépense") << u"Dépense"_s << in << true << u"tq::ExpenseDetails"_s;
    // The details show the record alone: they open before the profile has loaded.
    QTest::newRow("Dépense without the profile")
        << u"Dépense"_s << in << false << u"tq::ExpenseDetails"_s;
    QTest::newRow("Dépense without its expense") << u"Dépense"_s << out << true << QString();
    QTest::newRow("Dépense whose expense is unreadable")
        << u"Dépense"_s << Embedded::Unreadable << true << QString();
    QTest::newRow("Revenu") << u"Revenu"_s << in << true << u"tq::IncomeDetails"_s;
    QTest::newRow("Revenu without the profile")
        << u"Revenu"_s << in << false << u"tq::IncomeDetails"_s;
    QTest::newRow("Revenu without its income") << u"Revenu"_s << out << true << QString();
    QTest::newRow("Revenu whose income is unreadable")
        << u"Revenu"_s << Embedded::Unreadable << true << QString();
    // All five records are embedded in this entry and the profile is there, so it is the type
    // alone that keeps the print entry disabled.
    QTest::newRow("another type") << u"Transfert"_s << in << true << QString();
}

void SaleReportsTest::printOpensByType()
{
    QFETCH(QString, type);
    QFETCH(Embedded, embedded);
    QFETCH(bool, profile);
    QFETCH(QString, opens);
    Shop shop;
    Json json = entry(type.toStdString(), 10, 10, 0, 10);
    // The records are embedded together whatever the type, so the test also shows that the type,
    // and not the first record found, decides what opens.
    if (embedded == Embedded::Present) {
        json["saleTransactionModel"] = sale("A", 10, 0, true);
        json["purchaseTransactionModel"] = purchase("P", 10, 0, true);
        json["dueTransactionModel"] = due("D", 10, 10, 0, true);
        json["expenseModel"] = expense();
        json["incomeModel"] = income();
    } else if (embedded == Embedded::Unreadable) {
        // A string and an array stand where a record is expected: the keys are present, but what
        // they hold cannot be read. Only the expense and income rows use this case.
        json["expenseModel"] = "Repas";
        json["incomeModel"] = Json::array({1});
    }
    shop.seed("Daily Transaction", "-K1", json);
    shop.app.window.show();
    auto* view = new DailyTransaction(shop.app.context);
    shop.app.router.pushPage(view);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(shop.app.providers.profileDetailsProvider.data(), 10000);
    // The profile is dropped only after it has loaded. Otherwise a late reply could bring it back
    // in the middle of the test and enable the entry again.
    if (!profile)
        shop.app.providers.profileDetailsProvider.reset();
    // The damaged entry is the only one seeded, so the journal has no model. rowMenu and openPrint
    // must then answer null and false for row 0 instead of reaching for a record.
    if (embedded == Embedded::Unreadable) {
        // An entry whose record does not read is a damaged entry: skipped, counted, no row.
        QVERIFY(!view->model());
        QVERIFY(!view->rowMenu(0));
        QVERIFY(!view->openPrint(0));
        QVERIFY(view->skippedLabel()->isVisible());
        QCOMPARE(view->skippedLabel()->text(), u"Écritures illisibles non affichées : 1"_s);
        return;
    }

    QMenu* menu = view->rowMenu(0);
    QCOMPARE(menu->actions().size(), 1);
    QAction* print = menu->actions().constFirst();
    QCOMPARE(print->text(), u"Imprimer"_s);
    // The disabled entry and openPrint, called directly just below, have to agree: neither may
    // open anything, and the report stays the current page.
    QCOMPARE(print->isEnabled(), !opens.isEmpty());
    if (opens.isEmpty()) {
        QVERIFY(!view->openPrint(0));
        QCOMPARE(shop.app.router.current(), view);
        delete menu;
        return;
    }
    // popup() returns at once, where exec() would block the test, so the click can be sent to the
    // middle of the entry as a user's would be.
    menu->popup(QPoint(100, 100));
    QTRY_VERIFY(menu->isVisible());
    // The menu may delete itself once it has closed, so it is watched through a QPointer; deleted
    // or hidden, it counts as closed.
    QPointer<QMenu> shown(menu);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(print).center());
    // Choosing the entry closes the menu.
    QTRY_VERIFY(shown.isNull() || !shown->isVisible());
    // Two ways to open are told apart here: an invoice becomes the router's current page, while
    // the details are a modal window over the report, which stays the current page.
    auto* details = qobject_cast<MoneyDetails*>(QApplication::activeModalWidget());
    if (!details) {
        QCOMPARE(QString::fromLatin1(shop.app.router.current()->metaObject()->className()), opens);
        QVERIFY(shop.app.router.current()->isVisible());
        return;
    }
    // The details of the record embedded in the entry, over the report, until their close icon.
    QCOMPARE(QString::fromLatin1(details->metaObject()->className()), opens);
    QVERIFY(details->isVisible());
    QCOMPARE(details->values().at(1)->text(), type == u"Dépense"_s ? u"Repas"_s : u"Location"_s);
    QCOMPARE(details->values().at(5)->text(), u"50"_s);
    QCOMPARE(shop.app.router.current(), view);
    // Closing has to delete the details and not merely hide them: the pointer turns null only when
    // the object is gone.
    QPointer<MoneyDetails> open(details);
    details->closeButton()->click();
    QTRY_VERIFY(open.isNull());
    QCOMPARE(shop.app.router.current(), view);
    QVERIFY(view->isVisible());
}

void SaleReportsTest::printOpensTheInvoice_data()
{
    QTest::addColumn<Report>("report");
    QTest::addColumn<QString>("opens");
    QTest::newRow("sales") << Report::Sales << u"tq::SaleInvoice"_s;
    QTest::newRow("purchases") << Report::Purchases << u"tq::PurchaseInvoice"_s;
    QTest::newRow("dues") << Report::Dues << u"tq::DueInvoice"_s;
}

void SaleReportsTest::printOpensTheInvoice()
{
    QFETCH(Report, report);
    QFETCH(QString, opens);
    Shop shop;
    shop.seed(collectionOf(report), "-K1",
              report == Report::Sales       ? sale("A", 10, 0, true)
              : report == Report::Purchases ? purchase("P", 10, 0, true)
                                            : due("D", 10, 10, 0, true));
    shop.app.window.show();
    ReportView* view = makeReport(shop.app.context, report);
    shop.app.router.pushPage(view);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
    // The settled report does not mean that the profile has come, and without it openPrint(0)
    // answers false, as the end of this test shows.
    QTRY_VERIFY_WITH_TIMEOUT(shop.app.providers.profileDetailsProvider.data(), 10000);
    QVERIFY(view->openPrint(0));
    QCOMPARE(QString::fromLatin1(shop.app.router.current()->metaObject()->className()), opens);
    QVERIFY(shop.app.router.current()->isVisible());
    // Its "Annuler" comes back to the report.
    shop.app.router.pop();
    QCOMPARE(shop.app.router.current(), view);
    // Without the profile nothing opens.
    shop.app.providers.profileDetailsProvider.reset();
    // The menu is asked for again after the reset: whether its entry is enabled is worked out from
    // the profile as it is then, although the same row could be printed a moment ago.
    QVERIFY(!view->rowMenu(0)->actions().constFirst()->isEnabled());
    QVERIFY(!view->openPrint(0));
}

void SaleReportsTest::damagedRecordsAreCounted()
{
    Shop shop;
    shop.seed("Daily Transaction", "-K1", entry("Vente", 10, 10, 0, 10));
    // A text here, and an array and a number among the sales below: three shapes that are not a
    // record. They must be left out without costing the good record beside them its row.
    shop.seed("Daily Transaction", "-K2", "illisible");
    shop.seed("Sales Transition", "-K1", sale("A", 10, 0, true));
    shop.seed("Sales Transition", "-K2", Json::array({1, 2}));
    shop.seed("Sales Transition", "-K3", 7);
    DailyTransaction journal(shop.app.context);
    showAndSettle(journal);
    QCOMPARE(journal.model()->rowCount(), 1);
    QVERIFY(journal.skippedLabel()->isVisible());
    QCOMPARE(journal.skippedLabel()->text(), u"Écritures illisibles non affichées : 1"_s);

    SalesReportWidget sales(shop.app.context);
    showAndSettle(sales);
    QCOMPARE(sales.model()->rowCount(), 1);
    QCOMPARE(sales.skippedLabel()->text(), u"Ventes illisibles non affichées : 2"_s);

    PurchaseReportWidget purchases(shop.app.context);
    showAndSettle(purchases);
    // With nothing skipped the label is not made at all, so it is null here and not just hidden.
    QVERIFY(!purchases.skippedLabel());
}

void SaleReportsTest::theRoutesOpenTheScreens()
{
    // The role lacks the journal alone: the reports page opens for it, but the journal's own route
    // has to be refused.
    Shop shop(without({&Permissions::dailyTransActionPermission}));
    registerRoutes(shop.app.context);
    shop.app.window.show();
    // push() gives the page that was opened, and the reports screen is looked for inside it. A
    // null page, or a page without that screen, comes back as null.
    const auto open = [&shop](const QVariant& argument) {
        QWidget* page = shop.app.router.push(u"/reports"_s, argument);
        return page ? page->findChild<SaleReports*>() : nullptr;
    };
    QCOMPARE(open(QVariant())->selectedTab(), u"Ventes"_s);
    QCOMPARE(open(u"Dus"_s)->selectedTab(), u"Dus"_s);
    QCOMPARE(shop.app.router.resolve(u"/Daily_Traction"_s), Router::Outcome::Refused);
    // A missing argument becomes the text "null", the value tabsFollowTheRole uses to stand for
    // opening the page without one.
    QCOMPARE(reportArgumentOf(QVariant()), u"null"_s);

    // A second shop with its own store and full role, since the first one was signed in without
    // the journal.
    Shop owner;
    registerRoutes(owner.app.context);
    owner.app.window.show();
    QWidget* journal = owner.app.router.push(u"/Daily_Traction"_s);
    QVERIFY(journal && journal->findChild<DailyTransactionScreen*>());
}

// The tab the page opens on stays built while another is shown, and follows its records
// meanwhile: a tap back on it, or the page left on another tab and opened again, shows it at
// once, as a report made now would.
void SaleReportsTest::theFirstTabStaysBuiltWhileAnotherShows()
{
    Shop shop;
    shop.seed("Sales Transition", "-A", sale("Awa", 100, 0, true));
    const auto [page, screen] = shop.app.openOverAPage<SaleReports>(u"/reports"_s);
    QVERIFY(screen);
    QCOMPARE(screen->selectedTab(), u"Ventes"_s);
    // Held through a QPointer so that the checks below can tell that the report was kept alive
    // while hidden, and not deleted and made again.
    const QPointer<ReportView> sales = screen->report();
    QTRY_VERIFY_WITH_TIMEOUT(settled(*sales), 10000);

    screen->selectTab(u"Dus"_s);
    QVERIFY(screen->report() != sales.data());
    QVERIFY(sales && !sales->isVisible());
    QTRY_VERIFY(screen->report()->isVisible()); // shown by its layout at the next turn
    // Stored while the sales are hidden. Their model must reach two rows before the tab is shown
    // again, which proves that the hidden report goes on following its records.
    shop.seed("Sales Transition", "-B", sale("Binta", 250, 50, false));
    QTRY_COMPARE_WITH_TIMEOUT(sales->model()->rowCount(), 2, 10000);
    screen->selectTab(u"Ventes"_s);
    QCOMPARE(screen->report(), sales.data());
    QVERIFY(sales->box()->table()->isVisible());

    // Left on another tab: kept, and opened again on the first.
    screen->selectTab(u"Achats"_s);
    shop.app.router.pop();
    QCOMPARE(shop.app.router.keptPage(u"/reports"_s), page);
    QCOMPARE(shop.app.router.push(u"/reports"_s), page);
    // The page was left on "Achats" and yet opens on "Ventes": opening it again goes back to the
    // first tab, whose report is the same object as before.
    QCOMPARE(screen->selectedTab(), u"Ventes"_s);
    QCOMPARE(screen->report(), sales.data());
    QVERIFY(sales->box()->table()->isVisible());
    QVERIFY(sales->cards()->isVisible());
    // A report built from scratch out of the same records serves as the reference. Its cards and
    // cells must match those of the one that was updated while hidden: 2 sales, 50 unpaid, 350 in
    // all.
    std::unique_ptr<ReportView> fresh(makeReport(shop.app.context, Report::Sales));
    showAndSettle(*fresh);
    QCOMPARE(sales->cards()->values(), fresh->cards()->values());
    QCOMPARE(sales->model()->rowCount(), fresh->model()->rowCount());
    for (int r = 0; r < fresh->model()->rowCount(); ++r) {
        for (int c = 0; c < fresh->model()->columnCount(); ++c)
            QCOMPARE(sales->model()->text(r, c), fresh->model()->text(r, c));
    }
}

// Provides main() with a QApplication, which the widgets need, and runs the private slots in their
// declared order. The .moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(SaleReportsTest)
#include "sale_reports_test.moc"
