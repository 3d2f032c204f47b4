/*
 * Drives screens against a store and changes that store between the moment a row's menu or dialog
 * is taken and the moment it is used. A Shop holds the store, the signed-in app and its router,
 * and records are seeded under chosen keys that decide where they land in a list. Each test seeds,
 * opens a page, waits for its rows, takes the menu or dialog, changes the store and waits again
 * before acting. The second wait matters: acting before the page has followed the change would
 * prove nothing. listCases() describes the pages as data and functions, so that one test body
 * covers them all.
 */
#include "ui/money/money_test_support.h"
#include "ui/customer/party_list.h"
#include "ui/money/money_category.h"
#include "ui/money/money_list.h"
#include "ui/product/product_list.h"
#include "ui/purchase/purchase_list.h"
#include "ui/report/ledger_screen.h"
#include "ui/report/loss_profit_screen.h"
#include "ui/report/sale_reports.h"
#include "ui/roles/user_role_details.h"
#include "ui/roles/user_role_screen.h"
#include "ui/routes.h"
#include "ui/sale/sale_list.h"
#include "ui/shell/row_record.h"
#include "ui/ui_test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

// The lists follow the store: a record that another till stores or removes while a row's menu
// or a dialog opened from a row is open moves every row below it. What the row opened for stays
// what it acts on; a record gone meanwhile is acted on by nothing, with a message.

namespace {

// shows() searches by substring, so neither name may contain the other, or finding one record
// would count as finding both.
const std::string kTarget = "Awa";  // the record the menu is opened for
const std::string kOther = "Binta"; // stored meanwhile, before it in the list

// The time of day is fixed, so the two records of a test carry the same time and only their keys
// set them apart.
std::string today()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s).toStdString() + " 10:00:00.000";
}

// The name goes into the customer, phone, invoice number and article alike, so a page or invoice
// can be recognised by whichever of them it prints. The amounts agree with each other: one article
// at 100 gives a sub-total and total of 100, with nothing due and the sale marked as paid.
Json transaction(const std::string& name)
{
    // Stored below through dump(): the product list is an array of JSON strings, one per line of
    // the sale, not an array of nested objects.
    const Json line = {{"product_id", "R-" + name},
                       {"product_name", "Article " + name},
                       {"quantity", 1},
                       {"sub_total", "100"},
                       {"unit_price", "100"},
                       {"item_cart_index", 0}};
    return {{"customerName", name},
            {"customerPhone", "77" + name},
            {"customerType", "Détaillant"},
            {"invoiceNumber", name},
            {"purchaseDate", today()},
            {"paymentType", "Espèce (Cash)"},
            {"totalAmount", 100},
            {"discountAmount", 0},
            {"dueAmount", 0},
            {"returnAmount", 0},
            {"lossProfit", 0},
            {"isPaid", true},
            {"productList", Json::array({line.dump()})}};
}

Json purchase(const std::string& name)
{
    // A purchase has the fields of a sale, but its product list is emptied, so the name is left in
    // the party, phone and invoice fields only.
    Json record = transaction(name);
    record["productList"] = Json::array();
    return record;
}

// Customers and suppliers share the "Customers" collection and differ only in `type`, which is
// what the two party pages have to tell them apart. Amounts are stored as strings here, unlike the
// numbers of transaction().
Json party(const std::string& name, const std::string& type)
{
    return {{"customerName", name}, {"phoneNumber", "77" + name}, {"type", type},
            {"profilePicture", ""}, {"emailAddress", ""},         {"customerAddress", ""},
            {"due", "0"},           {"openingBalance", "0"},      {"remainedBalance", "0"}};
}

Json customer(const std::string& name)
{
    return party(name, "Détaillant");
}

Json supplier(const std::string& name)
{
    return party(name, "Fournisseur");
}

Json product(const std::string& name)
{
    return {{"productName", name},
            {"productCode", "R-" + name},
            {"productStock", "5"},
            {"productSalePrice", "100"},
            {"productCategory", "Épicerie"}};
}

// The name is carried by "expanseFor" alone, spelled with an "a" in the stored key, so a page
// shows the record only if it shows that field. For income() the field is "incomeFor".
Json expense(const std::string& name)
{
    return {{"expenseDate", today()}, {"category", "Loyer"}, {"account", ""},
            {"amount", "150"},        {"expanseFor", name},  {"paymentType", "Chèque"},
            {"referenceNo", ""},      {"note", ""}};
}

Json income(const std::string& name)
{
    return {{"incomeDate", today()}, {"category", "Loyer"}, {"account", ""},
            {"amount", "150"},       {"incomeFor", name},   {"paymentType", "Chèque"},
            {"referenceNo", ""},     {"note", ""}};
}

Json category(const std::string& name)
{
    return {{"categoryName", name}, {"categoryDescription", ""}};
}

// A page without a model yet counts as having no rows, which lets the waiting loops poll from the
// moment the page is opened.
int rowsOf(const QAbstractItemModel* model)
{
    return model != nullptr ? model->rowCount() : 0;
}

// One list with a row menu: how it opens, how many rows it shows, and its menu of row 0.
struct ListCase {
    // Either a route of the router or one of the two category names, written without a leading
    // slash, that Shop::open() turns into a page itself.
    QString route;
    std::string collection;
    // Called with kTarget for the record under test and with kOther for the one stored later, so
    // both have the same shape.
    Json (*record)(const std::string&);
    // Decides which key pushes the first record down: a later one when true, an earlier one when
    // false.
    bool newestFirst; // else in the store's order
    // Empty picks the first entry of the menu, whatever its text.
    QString entry;    // the menu entry chosen
    // Polled while the page is still loading, so it must return 0 rather than fail when the page
    // or its model is absent.
    std::function<int(Router&)> rows;
    // Called only once a row is known to be there, so it does not check for a missing page.
    std::function<QMenu*(Router&)> menu;
};

template <typename T> std::function<int(Router&)> modelRows()
{
    return [](Router& router) {
        T* page = top<T>(router);
        return page != nullptr ? rowsOf(page->model()) : 0;
    };
}

// Dereferences the page unchecked: the caller must first have seen a row through the matching rows
// function, which proves that the page is on top.
template <typename T> std::function<QMenu*(Router&)> menuOf()
{
    return [](Router& router) {
        return top<T>(router)->rowMenu(0);
    };
}

// Party pages expose a table widget instead of a model, and that table may be null. A null table
// counts as no rows, so waiting for 0 succeeds whether the table is emptied or dropped.
std::function<int(Router&)> partyRows()
{
    return [](Router& router) {
        PartyList* page = top<PartyList>(router);
        return page != nullptr && page->table() != nullptr ? page->table()->rowCount() : 0;
    };
}

// The sales report sits one level deeper than the other lists: the page on top is SaleReports, and
// both the model and the row menu come from its report(), which is checked for null while polling.
ListCase reportCase(const QString& entry)
{
    return {u"/reports"_s,
            "Sales Transition",
            transaction,
            true,
            entry,
            [](Router& router) {
                SaleReports* page = top<SaleReports>(router);
                return page != nullptr && page->report() ? rowsOf(page->report()->model()) : 0;
            },
            [](Router& router) {
                return top<SaleReports>(router)->report()->rowMenu(0);
            }};
}

// Built once and kept for the whole run, so the row names and the references to cases that the
// tests hold stay valid.
const QList<QPair<const char*, ListCase>>& listCases()
{
    static const QList<QPair<const char*, ListCase>> cases = {
        {"sales, Imprimer",
         {u"/saleList"_s, "Sales Transition", transaction, true, u"Imprimer"_s,
          modelRows<SaleList>(), menuOf<SaleList>()}},
        {"sales, Modifier",
         {u"/saleList"_s, "Sales Transition", transaction, true, u"Modifier"_s,
          modelRows<SaleList>(), menuOf<SaleList>()}},
        {"purchases, Imprimer",
         {u"/purchaseList"_s, "Purchase Transition", purchase, true, u"Imprimer"_s,
          modelRows<PurchaseList>(), menuOf<PurchaseList>()}},
        {"purchases, Modifier",
         {u"/purchaseList"_s, "Purchase Transition", purchase, true, u"Modifier"_s,
          modelRows<PurchaseList>(), menuOf<PurchaseList>()}},
        {"customers, Modifier",
         {u"/customerList"_s, "Customers", customer, false, u"Modifier"_s, partyRows(),
          menuOf<PartyList>()}},
        {"suppliers, Modifier",
         {u"/supplier"_s, "Customers", supplier, false, u"Modifier"_s, partyRows(),
          menuOf<PartyList>()}},
        {"products, Modifier",
         {u"/product"_s, "Products", product, false, u"Modifier"_s, modelRows<Product>(),
          menuOf<Product>()}},
        {"expenses, Voir",
         {u"/expenses"_s, "Expense", expense, true, u"Voir"_s, modelRows<MoneyList>(),
          menuOf<MoneyList>()}},
        {"expenses, Modifier",
         {u"/expenses"_s, "Expense", expense, true, u"Modifier"_s, modelRows<MoneyList>(),
          menuOf<MoneyList>()}},
        {"income, Voir",
         {u"/Income"_s, "Income", income, true, u"Voir"_s, modelRows<MoneyList>(),
          menuOf<MoneyList>()}},
        {"expense categories, Modifier",
         {u"expenseCategory"_s, "Expense Category", category, true, QString(),
          modelRows<MoneyCategoryPage>(), menuOf<MoneyCategoryPage>()}},
        {"income categories, Modifier",
         {u"incomeCategory"_s, "Income Category", category, true, QString(),
          modelRows<MoneyCategoryPage>(), menuOf<MoneyCategoryPage>()}},
        {"sales report, Imprimer", reportCase(u"Imprimer"_s)},
    };
    return cases;
}

// Every text a page or dialog shows: labels, fields, drop-downs and table cells.
QStringList textsOf(const QWidget* widget)
{
    // The search goes through all descendants and does not ask whether they are visible. A hidden
    // label holding the wrong record's name is therefore found too, which makes a check that a
    // name is absent stricter.
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        texts.append(label->text());
    for (const QLineEdit* field : widget->findChildren<QLineEdit*>())
        texts.append(field->text());
    // Only the chosen item is taken, not the other choices in the list.
    for (const QComboBox* box : widget->findChildren<QComboBox*>())
        texts.append(box->currentText());
    for (const QAbstractItemView* view : widget->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        // The model test sits in the loop condition, so a view without a model adds nothing.
        for (int r = 0; model != nullptr && r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c)
                texts.append(model->index(r, c).data().toString());
        }
    }
    return texts;
}

bool shows(const QWidget* widget, const std::string& name)
{
    // A match inside a longer text is enough: "77Awa" or "Article Awa" both count as showing
    // "Awa".
    const QString text = QString::fromStdString(name);
    const QStringList texts = textsOf(widget);
    return std::any_of(texts.cbegin(), texts.cend(),
                       [&text](const QString& shown) { return shown.contains(text); });
}

// What an action opened: the page pushed over `before`, else the dialog shown.
QWidget* openedOver(Router& router, QWidget* before)
{
    // A pushed page wins over a dialog. If the page is unchanged, the first visible dialog of the
    // application is returned, so no other dialog may be open when the action runs.
    if (router.current() != before)
        return router.current();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(window) != nullptr && window->isVisible())
            return window;
    }
    return nullptr;
}

QAction* entryOf(QMenu* menu, const QString& text)
{
    const QList<QAction*> actions = menu->actions();
    // value(0) gives null for a menu without entries, where at(0) would assert. An unknown text
    // also ends in null.
    if (text.isEmpty())
        return actions.value(0);
    for (QAction* action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The order of the members is their order of construction: the account needs the store, and the
// app needs both the store and the directory for its settings file. Destruction runs backwards, so
// the app goes before the store and directory that it uses.
struct Shop {
    QTemporaryDir dir;
    RunningStore store;
    Account owner = store.signUpOwner("patron@example.com");
    TestApp app{store, dir.filePath(u"till.ini"_s)};

    Shop()
    {
        app.signIn(owner);
        registerRoutes(app.context);
        // A page inside a hidden window is never visible, and the tests check isVisible() on what
        // they open.
        app.window.show();
    }
    // Records live under the owner's uid, then the collection, then the key. Writing to an
    // existing key replaces the record there.
    void seed(const std::string& collection, const std::string& key, const Json& value)
    {
        store.seed({owner.uid, collection, key}, value);
    }
    // The route, or the category page that the money lists open.
    void open(const QString& route)
    {
        // These two pages are pushed as widgets; other names go to the router as routes.
        if (route == u"expenseCategory"_s)
            app.router.pushPage(new ExpenseCategory(app.context));
        else if (route == u"incomeCategory"_s)
            app.router.pushPage(new IncomeCategory(app.context));
        else
            app.router.push(route);
    }
};

} // namespace

class RowActionsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sends the standard paths to test locations, so a run leaves the user's own settings and data
    // alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void menuKeepsItsRecord_data();
    void menuKeepsItsRecord();
    void partyRemovedUnderItsConfirmation();
    void roleRemovedUnderItsDetails();
    void detailsKeepTheirRecord_data();
    void detailsKeepTheirRecord();
};

void RowActionsTest::menuKeepsItsRecord_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<bool>("removed"); // else another record comes before it

    // Each list gives two rows, so the thirteen cases make twenty-six runs. The index is passed
    // rather than the case, and the test looks the case up again.
    for (int i = 0; i < listCases().size(); ++i) {
        const char* name = listCases().at(i).first;
        QTest::addRow("%s: a record stored before it", name) << i << false;
        QTest::addRow("%s: the record removed", name) << i << true;
    }
}

void RowActionsTest::menuKeepsItsRecord()
{
    QFETCH(int, list);
    QFETCH(bool, removed);
    const ListCase& shown = listCases().at(list).second;
    Shop shop;
    shop.seed(shown.collection, "-M", shown.record(kTarget));
    shop.open(shown.route);
    Router& router = shop.app.router;
    QTRY_COMPARE_WITH_TIMEOUT(shown.rows(router), 1, 10000);
    // The profile arrives separately from the rows, so seeing a row does not mean that it is
    // loaded; both are awaited before the menu is taken.
    QTRY_VERIFY_WITH_TIMEOUT(shop.app.providers.profileDetailsProvider.data() != nullptr, 10000);

    QMenu* menu = shown.menu(router);
    QVERIFY(menu != nullptr);
    // The pointer turns null if the action is deleted, so the second check further down proves
    // that the menu outlived the change to its list.
    QPointer<QAction> entry = entryOf(menu, shown.entry);
    QVERIFY(entry);
    QTRY_VERIFY_WITH_TIMEOUT(entry->isEnabled(), 10000);

    if (removed) {
        // A null value removes the record at that key.
        shop.store.seed({shop.owner.uid, shown.collection, "-M"}, Json());
        QTRY_COMPARE_WITH_TIMEOUT(shown.rows(router), 0, 10000);
    } else {
        // A later key is the newer record, shown first where the newest comes first.
        shop.seed(shown.collection, shown.newestFirst ? "-Z" : "-A", shown.record(kOther));
        // The target has now moved from row 0 to row 1: "-Z" comes before "-M" where the newest is
        // first, "-A" where the store's order holds. A menu that remembered the row number would
        // open the other record.
        QTRY_COMPARE_WITH_TIMEOUT(shown.rows(router), 2, 10000);
    }
    // Taken before the trigger, as openedOver() recognises a new page by comparing with it. The
    // result is read at once, so the entry has to open its page or dialog within trigger().
    QWidget* before = router.current();
    QVERIFY(entry);
    entry->trigger();
    QWidget* opened = openedOver(router, before);
    if (removed) {
        QVERIFY(opened == nullptr);
        QCOMPARE(shop.app.overlay.kind(), Overlay::Kind::Error);
        QCOMPARE(shop.app.overlay.text(), rowrecord::goneText());
        return;
    }
    QVERIFY(opened != nullptr);
    QVERIFY(opened->isVisible());
    // On failure the message lists every text found, which tells a wrong record from an empty
    // page.
    QVERIFY2(shows(opened, kTarget), qPrintable(textsOf(opened).join(u" | "_s)));
    QVERIFY(!shows(opened, kOther));
}

// "Supprimer" then, while the confirmation is open, another till removes the party: the
// confirmation says so and reports no removal of its own.
void RowActionsTest::partyRemovedUnderItsConfirmation()
{
    Shop shop;
    shop.seed("Customers", "-M", customer(kTarget));
    shop.open(u"/customerList"_s);
    Router& router = shop.app.router;
    QTRY_COMPARE_WITH_TIMEOUT(partyRows()(router), 1, 10000);
    QMenu* menu = top<PartyList>(router)->rowMenu(0);
    entryOf(menu, u"Supprimer"_s)->trigger();
    // The current page is passed as its own predecessor, so openedOver() goes straight on to look
    // for a dialog.
    auto* confirmation = qobject_cast<QDialog*>(openedOver(router, router.current()));
    QVERIFY(confirmation != nullptr);
    QVERIFY(confirmation->isVisible());

    shop.store.seed({shop.owner.uid, "Customers", "-M"}, Json());
    // Waiting for the row to go ensures that the page knows of the removal before the button is
    // pressed.
    QTRY_COMPARE_WITH_TIMEOUT(partyRows()(router), 0, 10000);
    QPushButton* remove = nullptr;
    for (QPushButton* button : confirmation->findChildren<QPushButton*>()) {
        if (button->text().contains(u"Supprimer"_s))
            remove = button;
    }
    QVERIFY(remove != nullptr);
    remove->click();
    // Read without waiting: the click itself must set the message and close the confirmation.
    QCOMPARE(shop.app.overlay.text(), rowrecord::goneText());
    QVERIFY(!confirmation->isVisible());
}

// A role removed by another till while its details are open: "Mettre à jour" makes no
// fragment of it anew.
void RowActionsTest::roleRemovedUnderItsDetails()
{
    Shop shop;
    // Signing up the sub-user is what gives the screen its single role row.
    const Account sub = shop.store.signUpSubUser(shop.owner, "caisse@example.com");
    shop.open(u"/user_role"_s);
    Router& router = shop.app.router;
    UserRoleScreen* screen = top<UserRoleScreen>(router);
    QVERIFY(screen != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(screen->table() != nullptr && screen->table()->rowCount() == 1, 10000);
    auto* details = qobject_cast<UserRoleDetails*>(screen->openDetails(0));
    QVERIFY(details != nullptr);
    QVERIFY(details->isVisible());

    // Roles are kept under a common path by the sub-user's uid, not under the owner's, so
    // Shop::seed() cannot reach them.
    shop.store.seed({"Admin Panel", "User Role", sub.uid}, Json());
    // With its last role gone the screen has no table at all, so the wait is for null and not for
    // a count of 0.
    QTRY_VERIFY_WITH_TIMEOUT(screen->table() == nullptr, 10000);
    // The update has to end in failure, and the message must be there by the time it has ended.
    QVERIFY(!finish(details->update()));
    QCOMPARE(shop.app.overlay.text(), rowrecord::goneText());
}

void RowActionsTest::detailsKeepTheirRecord_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("the ledger's Montrer >") << u"/ledger"_s;
    QTest::newRow("loss and profit's Montrer >") << u"/Loss_Profit"_s;
}

// "Montrer >" opens the details of its row; a sale stored meanwhile before it leaves them on
// their record, and the ledger's details print it.
void RowActionsTest::detailsKeepTheirRecord()
{
    QFETCH(QString, route);
    const bool ledger = route == u"/ledger"_s;
    Shop shop;
    // A party and a sale of the same name are stored, so both screens can start from the same data
    // and show one row each.
    shop.seed("Customers", "-M", customer(kTarget));
    shop.seed("Sales Transition", "-M", transaction(kTarget));
    shop.open(route);
    Router& router = shop.app.router;
    const auto rows = [&router, ledger] {
        if (ledger) {
            LedgerScreen* page = top<LedgerScreen>(router);
            return page != nullptr ? rowsOf(page->model()) : 0;
        }
        LossProfitScreen* page = top<LossProfitScreen>(router);
        return page != nullptr ? rowsOf(page->model()) : 0;
    };
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(shop.app.providers.profileDetailsProvider.data() != nullptr, 10000);
    // The cast gives both branches of the conditional the same pointer type, QDialog.
    QDialog* details = ledger ? static_cast<QDialog*>(top<LedgerScreen>(router)->showDetails(0))
                              : top<LossProfitScreen>(router)->showDetails(0);
    QVERIFY(details != nullptr);
    QVERIFY(details->isVisible());
    QVERIFY(shows(details, kTarget));

    // Each key puts the new record first in its own order: "-A" sorts before "-M" among the
    // parties, and "-Z" is the newer sale.
    shop.seed("Customers", "-A", customer(kOther));
    shop.seed("Sales Transition", "-Z", transaction(kOther));
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 2, 10000);
    QVERIFY(details->isVisible());
    QVERIFY(shows(details, kTarget));
    QVERIFY(!shows(details, kOther));
    // The row menu checked below belongs to the ledger's details alone.
    if (!ledger)
        return;
    auto* ledgerDetails = qobject_cast<LedgerDetailsDialog*>(details);
    QMenu* menu = ledgerDetails->rowMenu(0);
    QVERIFY(menu != nullptr);
    QWidget* before = router.current();
    // The invoice must be pushed as a page during the trigger, since the current page is read
    // straight after and compared with the one before.
    menu->actions().at(0)->trigger();
    QWidget* invoice = router.current();
    QVERIFY(invoice != before);
    QVERIFY(invoice->isVisible());
    QVERIFY(shows(invoice, kTarget));
}

QTEST_MAIN(RowActionsTest)
#include "row_actions_test.moc"
