/*
 * Checks the purchase list page against a running test store, from stored JSON records to the text
 * in its table cells. Each test builds its own Shop, seeds purchases under the owner's account,
 * and then opens the page by its route and waits until it has left its loading state. The
 * data-driven test reads one row back per data set and compares its cells, the headers and the row
 * height. The other test narrows the window and expects the page to scroll sideways instead of
 * squeezing the table.
 */
#include "ui/purchase/purchase_list.h"

#include "http/fault_hooks.h"
#include "ui/routes.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/side_bar_widget.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// With `paid` empty the record has no "isPaid" key at all, which is a different case from a stored
// false: the status then has to come from the due amount.
Json purchase(const std::string& invoice, const std::string& date, double total, double due,
              std::optional<bool> paid)
{
    Json record = {{"customerName", "Fournisseur " + invoice},
                   {"customerPhone", "7700"},
                   {"customerType", "Fournisseur"},
                   {"invoiceNumber", invoice},
                   {"purchaseDate", date},
                   {"totalAmount", total},
                   {"dueAmount", due},
                   {"returnAmount", 0},
                   {"discountAmount", 0},
                   {"paymentType", "Espèce (Cash)"},
                   {"sellerName", "Admin"},
                   {"productList", Json::array()}};
    if (paid)
        record["isPaid"] = *paid;
    return record;
}

// A signed-in shop whose purchases are seeded before the list opens.
struct Shop {
    // Members are built in the order they are declared, so `faults` and `dir` must stay above
    // `store` and `app`, whose constructors use them.
    Shop()
        : store(faultySettings(faults))
        , owner(store.signUpOwner("achats@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        app.signIn(owner);
        registerRoutes(app.context);
        app.window.show();
    }
    void seedPurchase(const std::string& key, const Json& record)
    {
        store.seed({owner.uid, "Purchase Transition", key}, record);
    }
    // "/purchaseList" as the sidebar opens it, once its purchases are read.
    PurchaseList* open()
    {
        // A route that opens nothing, a page without the list and a list still loading after ten
        // seconds all give null, so callers check the pointer before using it.
        QWidget* opened = app.router.push(u"/purchaseList"_s);
        auto* list = opened != nullptr ? opened->findChild<PurchaseList*>() : nullptr;
        if (list == nullptr ||
            !QTest::qWaitFor([list] { return list->shown() != PurchaseList::Shown::Loading; },
                             10000))
            return nullptr;
        return list;
    }

    const std::shared_ptr<FaultHooks> faults = std::make_shared<FaultHooks>();
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

// An index outside the model gives an invalid QVariant and so an empty string, not a crash.
QString cell(const PurchaseList* list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}

} // namespace

class PurchaseListTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode moves the standard paths to separate test locations, so a run leaves the user's
    // own files alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void rows_data();
    void rows();
    void aNarrowWindowScrollsSideways();
};

void PurchaseListTest::rows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells"); // date, invoice, name, type, total, due, status

    const QString cash = u"Espèce (Cash)"_s;
    // Seeded last as -P5: without a flag, a due of 0 reads as paid.
    QTest::newRow("newest first: the last stored is row 1; no flag, nothing due")
        << 0 << QStringList{u"2024-03-09"_s, u"5"_s,   u"Fournisseur 5"_s, cash,
                            u"80.0"_s,       u"0.0"_s, u"Payé"_s};
    // The same missing flag with 25 due reads as owing.
    QTest::newRow("no paid flag, something due")
        << 1 << QStringList{u"2024-03-08"_s, u"4"_s, u"Fournisseur 4"_s, cash, u"90.0"_s,
                            u"25.0"_s,       u"Dû"_s};
    // A stored false wins over a due of 0, so the status stays "Dû"; "2024-3-7" is shorter than a
    // padded date and must not be cut or padded.
    QTest::newRow("flag false with nothing due; a short date whole")
        << 2 << QStringList{u"2024-3-7"_s, u"3"_s, u"Fournisseur 3"_s, cash, u"300.5"_s,
                            u"0.0"_s,      u"Dû"_s};
    // A stored true wins as well: 50 is still due, yet the status is "Payé".
    QTest::newRow("flag true whatever its due")
        << 3 << QStringList{u"2024-03-06"_s, u"2"_s,    u"Fournisseur 2"_s, cash,
                            u"200.0"_s,      u"50.0"_s, u"Payé"_s};
    QTest::newRow("oldest last; 150 and 0 with their point zero; the date's day part")
        << 4 << QStringList{u"2024-03-05"_s, u"1"_s,   u"Fournisseur 1"_s, cash,
                            u"150.0"_s,      u"0.0"_s, u"Payé"_s};
}

void PurchaseListTest::rows()
{
    QFETCH(int, row);
    QFETCH(QStringList, cells);

    Shop shop;
    shop.seedPurchase("-P1", purchase("1", "2024-03-05 14:22:10.123456", 150, 0, true));
    shop.seedPurchase("-P2", purchase("2", "2024-03-06 09:00:00.000000", 200, 50, true));
    shop.seedPurchase("-P3", purchase("3", "2024-3-7", 300.5, 0, false));
    shop.seedPurchase("-P4", purchase("4", "2024-03-08 10:00:00.000000", 90, 25, std::nullopt));
    shop.seedPurchase("-P5", purchase("5", "2024-03-09 10:00:00.000000", 80, 0, std::nullopt));
    PurchaseList* list = shop.open();
    QVERIFY(list);
    QCOMPARE(list->shown(), PurchaseList::Shown::Records);
    QVERIFY(list->table()->isVisible());
    QVERIFY(!list->emptyView()->isVisible());
    QVERIFY(!list->skippedLabel()->isVisible());
    QVERIFY(list->frame()->sideBar()->isVisible());
    QCOMPARE(list->model()->rowCount(), 5);
    QCOMPARE(cell(list, row, PurchaseListModel::Position), QString::number(row + 1));
    QStringList shown;
    // Walks the columns from Date to Status, both included, so those enum values must stay
    // consecutive and in the order of the expected cells.
    for (int column = PurchaseListModel::Date; column <= PurchaseListModel::Status; ++column)
        shown.append(cell(list, row, column));
    QCOMPARE(shown, cells);
    QStringList headers;
    for (int column = 0; column < list->model()->columnCount(); ++column)
        headers.append(
            list->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    // The first and the last of the nine columns have no heading. The parentheses keep the commas
    // of the braced list from splitting the macro's arguments.
    QCOMPARE(headers,
             (QStringList{QString(), u"Date"_s, u"Facture"_s, u"Nom"_s, u"Type de paiement"_s,
                          u"Montant"_s, u"dû"_s, u"Status"_s, QString()}));
    // Cells wrap to two lines before they are cut.
    QVERIFY(list->table()->wordWrap());
    QVERIFY(list->table()->rowHeight(0) >= 2 * list->table()->fontMetrics().lineSpacing());
}

void PurchaseListTest::aNarrowWindowScrollsSideways()
{
    Shop shop;
    shop.seedPurchase("-P1", purchase("1", "2024-03-05 10:00:00.000000", 100, 0, true));
    // Resized before the page opens, so the page is laid out at this width from the start.
    shop.app.window.resize(1000, 700);
    PurchaseList* list = shop.open();
    QVERIFY(list);
    // Of the window's 1000 pixels, 160 stay outside the content area.
    QTRY_COMPARE(list->frame()->contentArea()->width(), 840);
    // A maximum above 0 means that the page is wider than its viewport; layout settles in the
    // event loop, hence the retry.
    QTRY_VERIFY(list->frame()->page()->horizontalScrollBar()->maximum() > 0);
    QVERIFY(list->table()->isVisible());
}

// The class with Q_OBJECT is defined in a .cpp, so the generated .moc has to be included below it.
QTEST_MAIN(PurchaseListTest)
#include "purchase_list_test.moc"
