/*
 * Checks, against a running test store, that screens count the stored records they can't read and
 * show stored text literally. Each test row builds a Shop, which signs up an owner, seeds one set
 * of records and opens the screen under test. The tests wait for the page's watched providers to
 * answer, then inspect the page's widgets. Because the seeded name also fills other text fields,
 * one string reaches the products, parties, sales, purchases, expenses and roles.
 */
#include "ui/routes.h"
#include "ui/shell/text_widgets.h"
#include "ui/ui_test_support.h"

#include <QAbstractItemView>
#include <QDate>
#include <QLabel>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

// What the lists show of the shop's stored records: the damaged ones they leave out are
// counted under their titles, and every stored text shows as typed, never as markup.

namespace {

// Read as rich text, this would turn into a bold x and an image instead of the typed characters,
// so finding the tags whole in a widget's text is not enough: the widget's format matters too.
const std::string kMarkup = "<b>x</b><img src=\"qrc:/images/quillmark.png\">";

// The code "R1" is the one the sale's product line refers to, so the two must change together.
Json product(const std::string& name, const std::string& price)
{
    return {{"productName", name},
            {"productCode", "R1"},
            {"productStock", "5"},
            {"productSalePrice", price},
            {"productCategory", "General"}};
}

Json party(const std::string& name, const std::string& type)
{
    return {{"customerName", name}, {"phoneNumber", "771234567"}, {"type", type},
            {"profilePicture", ""}, {"emailAddress", "a@b.sn"},   {"customerAddress", ""},
            {"due", "150"},         {"openingBalance", "0"},      {"remainedBalance", "0"}};
}

// Dated at 10:00 on the current day, so the sale belongs to any period that includes today. Each
// productList entry is itself a JSON text, made with dump(), not a nested object.
Json saleOf(const std::string& customer)
{
    const std::string now =
        QDate::currentDate().toString(u"yyyy-MM-dd"_s).toStdString() + " 10:00:00.000";
    return {{"customerName", customer},
            {"customerPhone", "771234567"},
            {"purchaseDate", now},
            {"totalAmount", 300},
            {"discountAmount", 0},
            {"lossProfit", 0},
            {"dueAmount", 0},
            {"returnAmount", 0},
            {"productList",
             Json::array(
                 {Json({{"product_id", "R1"}, {"quantity", 2}, {"item_cart_index", 0}}).dump()})}};
}

Json expenseOf(const std::string& name)
{
    const std::string now =
        QDate::currentDate().toString(u"yyyy-MM-dd"_s).toStdString() + " 10:00:00.000";
    return {{"expenseDate", now},  {"category", name},   {"account", ""},
            {"amount", "150"},     {"expanseFor", name}, {"paymentType", "Chèque"},
            {"referenceNo", name}, {"note", name}};
}

// The databaseId ties the role to the owner's shop. Every permission listed is granted.
Json roleOf(const Account& owner, const std::string& title)
{
    Json role = {{"email", "caisse@example.com"}, {"userTitle", title}, {"databaseId", owner.uid}};
    for (const char* key : {"salePermission", "partiesPermission", "purchasePermission",
                            "productPermission", "profileEditPermission", "addExpensePermission",
                            "lossProfitPermission", "dueListPermission", "stockPermission",
                            "reportsPermission", "salesListPermission", "purchaseListPermission"})
        role[key] = true;
    return role;
}

// Seeds one readable record of each kind, named `name`; with `damaged`, also a record of each
// kind that no reader can read.
void seedShop(RunningStore& store, const Account& owner, const std::string& name, bool damaged)
{
    // The name is passed as the sale price too, so the price field also carries the markup in the
    // markup test.
    store.seed({owner.uid, "Products", "-A"}, product(name, name));
    store.seed({owner.uid, "Customers", "-C1"}, party(name, "Détaillant"));
    store.seed({owner.uid, "Customers", "-C2"}, party(name, "Fournisseur"));
    store.seed({owner.uid, "Sales Transition", "-S1"}, saleOf(name));
    store.seed({owner.uid, "Expense", "-E1"}, expenseOf(name));
    // A purchase takes the same fields as a sale, with its product list emptied.
    Json purchase = saleOf(name);
    purchase["productList"] = Json::array();
    store.seed({owner.uid, "Purchase Transition", "-P1"}, purchase);
    store.seed({"Admin Panel", "User Role", "roleKeyOfTheCashier0000001"}, roleOf(owner, name));
    if (!damaged)
        return;
    // A bare JSON string stands where the readable records hold an object. The single damaged
    // entry under Customers has no type, so it can't be told to be a customer or a supplier.
    for (const char* collection : {"Products", "Customers", "Sales Transition"})
        store.seed({owner.uid, collection, "-Z"}, Json("damaged"));
    // This role still names the owner's shop but lacks the e-mail, title and permissions that
    // roleOf fills in.
    store.seed({"Admin Panel", "User Role", "roleKeyOfTheCashier0000002"},
               {{"databaseId", owner.uid}});
}

// Member order matters: the owner's initializer calls the store, so the store must be declared
// first. Destruction runs in reverse, so the app goes before the store and the folder it was
// given.
struct Shop {
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    std::unique_ptr<TestApp> app;

    // The records are seeded before sign-in, so they are already stored when the app first reads.
    // Routes are registered before the push that needs them, and the window is shown because the
    // tests rely on isVisible(), which is false inside a hidden window.
    Shop(const std::string& name, bool damaged, const QString& route)
        : owner(store.signUpOwner("owner@example.com"))
    {
        seedShop(store, owner, name, damaged);
        app = std::make_unique<TestApp>(store, dir.filePath(u"till.ini"_s));
        app->signIn(owner);
        registerRoutes(app->context);
        app->window.show();
        app->router.push(route);
    }

    QWidget* page() const { return app->router.current(); }
};

// Whether every provider the page watches has answered.
bool loaded(const TestApp& app)
{
    for (ProviderBase* provider : const_cast<TestApp&>(app).providers.all()) {
        // Unwatched providers are skipped, as nothing on the page waits for them. A watched one in
        // any state other than Data, a failure included, keeps this false until the caller's
        // timeout. With no watchers at all the result is true, so callers also wait for the
        // widgets themselves.
        if (provider->watcherCount() > 0 && provider->state() != ProviderBase::State::Data)
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs initTestCase once, then each test slot once per row supplied by the slot of the
// same name ending in _data.
class StoredRecordsScreensTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points the standard paths at separate test locations, away from the user's own
    // files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void damagedRecordsAreCounted_data();
    void damagedRecordsAreCounted();
    void storedMarkupShowsAsTyped_data();
    void storedMarkupShowsAsTyped();
};

void StoredRecordsScreensTest::damagedRecordsAreCounted_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("shown");

    // The customer and supplier lists each expect this text from the same damaged record under
    // Customers.
    const QString one = u"1 enregistrement illisible non affiché"_s;
    // The dashboard reads the products, the parties and the sales: one damaged in each.
    for (const auto& [route, shown] :
         {std::pair{u"/dashBoard"_s, u"3 enregistrements illisibles non affichés"_s},
          {u"/product"_s, one},
          {u"/mProduct"_s, one},
          {u"/customerList"_s, one},
          {u"/supplier"_s, one},
          {u"/Due_List"_s, one},
          {u"/user_role"_s, one}}) {
        QTest::addRow("%s, a damaged record", qPrintable(route)) << route << true << shown;
        // The empty text is only a filler: the undamaged branch checks the hidden note and its
        // zero count.
        QTest::addRow("%s, none damaged", qPrintable(route)) << route << false << QString();
    }
}

void StoredRecordsScreensTest::damagedRecordsAreCounted()
{
    QFETCH(QString, route);
    QFETCH(bool, damaged);
    QFETCH(QString, shown);
    Shop shop("Awa", damaged, route);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(*shop.app), 10000);
    // The note is looked up only after this wait, so the pointer used below can't be null.
    QTRY_VERIFY_WITH_TIMEOUT(shop.page()->findChild<SkippedRecordsNote*>() != nullptr, 10000);
    const auto* note = shop.page()->findChild<SkippedRecordsNote*>();
    if (damaged) {
        QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), 10000);
        QCOMPARE(note->text(), shown);
    } else {
        QVERIFY(!note->isVisible());
        QCOMPARE(note->count(), 0);
    }
}

void StoredRecordsScreensTest::storedMarkupShowsAsTyped_data()
{
    QTest::addColumn<QString>("route");
    for (const QString& route :
         {u"/dashBoard"_s, u"/product"_s, u"/mProduct"_s, u"/customerList"_s, u"/supplier"_s,
          u"/Due_List"_s, u"/user_role"_s, u"/posSale"_s, u"/saleList"_s, u"/purchase"_s,
          u"/expenses"_s, u"/reports"_s, u"/purchaseList"_s, u"/ledger"_s, u"/Loss_Profit"_s})
        QTest::newRow(qPrintable(route)) << route;
}

void StoredRecordsScreensTest::storedMarkupShowsAsTyped()
{
    QFETCH(QString, route);
    // No damaged records here: only readable ones carry the markup.
    Shop shop(kMarkup, false, route);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(*shop.app), 10000);
    const QString markup = QString::fromStdString(kMarkup);
    int shownAsText = 0;
    QStringList markupTips;
    // Runs again at each retry, so it clears its results first; otherwise cells would be counted
    // twice and outdated tips kept. It looks in visible labels and in the cells of item views,
    // whose text is not held in labels.
    const auto seen = [&] {
        shownAsText = 0;
        markupTips.clear();
        for (const QLabel* label : shop.page()->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().contains(markup))
                ++shownAsText;
        }
        for (const QAbstractItemView* view : shop.page()->findChildren<QAbstractItemView*>()) {
            const QAbstractItemModel* model = view->model();
            // A view may have no model yet. Only top-level rows are walked.
            for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    if (index.data().toString().contains(markup))
                        ++shownAsText;
                    // A cell's tool tip holding the markup as it stands is read as markup.
                    if (index.data(Qt::ToolTipRole).toString().contains(markup))
                        markupTips.append(index.data(Qt::ToolTipRole).toString());
                }
            }
        }
        return shownAsText > 0;
    };
    // The markup must be found somewhere before the format checks, which would otherwise pass on a
    // page that shows none of the seeded text.
    QTRY_VERIFY_WITH_TIMEOUT(seen(), 10000);
    // Holds the tips from the last call of seen(). An escaped tip passes, since "&lt;b&gt;" does
    // not contain "<b>".
    QVERIFY2(markupTips.isEmpty(),
             qPrintable(u"cells whose tool tip is read as markup: "_s + markupTips.join(u" | "_s)));
    // Hidden labels are checked here too, unlike in seen(). QLabel's default format guesses from
    // the text, so a label holding markup must be set to plain text explicitly.
    for (const QLabel* label : shop.page()->findChildren<QLabel*>()) {
        if (label->text().contains(markup))
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
    // A tool tip that holds the markup as it stands is read as markup.
    for (const QWidget* widget : shop.page()->findChildren<QWidget*>())
        QVERIFY2(!widget->toolTip().contains(markup), qPrintable(widget->toolTip()));
    for (const QTableWidget* table : shop.page()->findChildren<QTableWidget*>()) {
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                // item() returns null for a cell that was never given an item.
                const QTableWidgetItem* item = table->item(row, column);
                if (item != nullptr)
                    QVERIFY2(!item->toolTip().contains(markup), qPrintable(item->toolTip()));
            }
        }
    }
}

// The moc output is included after this because the Q_OBJECT class is declared in a source file,
// not a header.
QTEST_MAIN(StoredRecordsScreensTest)
#include "stored_records_screens_test.moc"
