/*
 * Opens the sale list, and for live changes the purchase list too, in a signed-in shop and checks
 * the rows their tables show. Records are seeded straight into a running store, the route is
 * pushed, and cells are read through the table's model once the list is no longer loading. One
 * test compares the text of a single table row per data row; the other writes to the store behind
 * the open list and waits for the rows to follow. A data row builds its own shop, so nothing
 * carries over to the next.
 */
#include "ui/sale/sale_list.h"

#include "http/fault_hooks.h"
#include "ui/routes.h"
#include "ui/shell/theme.h"
#include "ui/shown_whole.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QPointer>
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

// With `paid` empty the record has no isPaid key at all, which is not the same as false: D and C
// in rows() show the two cases. Amounts go in as JSON numbers, so 150 has to gain its point zero
// on the way to the table.
Json sale(const std::string& invoice, const std::string& date, double total, double due,
          std::optional<bool> paid)
{
    Json record = {{"customerName", "Client " + invoice},
                   {"customerPhone", "111"},
                   {"customerType", "Détaillant"},
                   {"invoiceNumber", invoice},
                   {"purchaseDate", date},
                   {"totalAmount", total},
                   {"dueAmount", due},
                   {"returnAmount", 0},
                   {"discountAmount", 0},
                   {"lossProfit", 0},
                   {"paymentType", "Espèce (Cash)"},
                   {"productList", Json::array()}};
    if (paid)
        record["isPaid"] = *paid;
    return record;
}

// A signed-in shop whose sales are seeded before the list opens.
struct Shop {
    Shop()
        : store(faultySettings(faults))
        , owner(store.signUpOwner("ventes@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        app.signIn(owner);
        registerRoutes(app.context);
        app.window.show();
    }
    void seedSale(const std::string& key, const Json& record)
    {
        store.seed({owner.uid, "Sales Transition", key}, record);
    }
    // "/saleList" as the sidebar opens it, once its sales are read.
    SaleList* open()
    {
        // The list sits somewhere inside the pushed widget, so it is searched for among the
        // children. Null stands for no widget, no list in it, or ten seconds of loading, so
        // callers check it first.
        QWidget* opened = app.router.push(u"/saleList"_s);
        auto* list = opened != nullptr ? opened->findChild<SaleList*>() : nullptr;
        if (list == nullptr ||
            !QTest::qWaitFor([list] { return list->shown() != SaleList::Shown::Loading; }, 10000))
            return nullptr;
        return list;
    }

    // Members are built in this order whatever the constructor's list says: the store needs the
    // faults, the account the store, the app both the store and the directory. They are destroyed
    // in reverse, so the app goes before what it uses.
    const std::shared_ptr<FaultHooks> faults = std::make_shared<FaultHooks>();
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

QString cell(const SaleList* list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}

} // namespace

// What another till writes while a list is shown.
enum class Write { Stored, Changed, Removed, Whole };

class SaleListTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void rows_data();
    void rows();
    void followsAnotherTill_data();
    void followsAnotherTill();
};

void SaleListTest::rows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells"); // date, invoice, name, type, total, due, status

    // The type column holds the record's paymentType; customerType, "Détaillant", is not among the
    // cells.
    const QString cash = u"Espèce (Cash)"_s;
    QTest::newRow("newest first: the last stored is row 1")
        << 0 << QStringList{u"2024-03-09"_s, u"E"_s,   u"Client E"_s, cash,
                            u"80.0"_s,       u"0.0"_s, u"Payé"_s};
    // D and E are both stored without a flag, so the due decides: 25 gives "Du" here, 0 gives
    // "Payé" for E above.
    QTest::newRow("no paid flag, something due")
        << 1
        << QStringList{u"2024-03-08"_s, u"D"_s, u"Client D"_s, cash, u"90.0"_s, u"25.0"_s, u"Du"_s};
    // A flag that is there wins over the due: C owes 0 and still reads "Du". Its date has eight
    // characters, fewer than the ten of a full day, and must come out uncut.
    QTest::newRow("flag false with nothing due; a short date whole")
        << 2
        << QStringList{u"2024-3-7"_s, u"C"_s, u"Client C"_s, cash, u"300.5"_s, u"0.0"_s, u"Du"_s};
    QTest::newRow("flag false with a due")
        << 3 << QStringList{u"2024-03-06"_s, u"B"_s,    u"Client B"_s, cash,
                            u"200.0"_s,      u"50.0"_s, u"Du"_s};
    QTest::newRow("oldest last; 150 and 0 with their point zero; the date's day part")
        << 4 << QStringList{u"2024-03-05"_s, u"A"_s,   u"Client A"_s, cash,
                            u"150.0"_s,      u"0.0"_s, u"Payé"_s};
}

void SaleListTest::rows()
{
    QFETCH(int, row);
    QFETCH(QStringList, cells);

    Shop shop;
    shop.seedSale("-S1", sale("A", "2024-03-05 14:22:10.123456", 150, 0, true));
    shop.seedSale("-S2", sale("B", "2024-03-06 09:00:00.000000", 200, 50, false));
    shop.seedSale("-S3", sale("C", "2024-3-7", 300.5, 0, false));
    shop.seedSale("-S4", sale("D", "2024-03-08 10:00:00.000000", 90, 25, std::nullopt));
    shop.seedSale("-S5", sale("E", "2024-03-09 10:00:00.000000", 80, 0, std::nullopt));
    SaleList* list = shop.open();
    QVERIFY(list);
    QCOMPARE(list->shown(), SaleList::Shown::Records);
    // isVisible() is true only when the ancestors are shown as well, which is why Shop shows its
    // window.
    QVERIFY(list->table()->isVisible());
    QVERIFY(!list->emptyView()->isVisible());
    QVERIFY(!list->skippedLabel()->isVisible());
    QCOMPARE(list->model()->rowCount(), 5);
    QCOMPARE(cell(list, row, SaleListModel::Position), QString::number(row + 1));
    QStringList shown;
    // Walks the columns by number, so Date to Status must stay seven neighbours in the order of
    // the expected cells.
    for (int column = SaleListModel::Date; column <= SaleListModel::Status; ++column)
        shown.append(cell(list, row, column));
    QCOMPARE(shown, cells);
    QCOMPARE(list->model()->headerData(SaleListModel::Total, Qt::Horizontal, Qt::DisplayRole),
             QVariant(u"Montant"_s));
}

void SaleListTest::followsAnotherTill_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("seeded"); // records stored before the list opens
    QTest::addColumn<Write>("change");
    QTest::addColumn<QStringList>("invoices"); // the rows' invoice numbers after it
    QTest::addColumn<bool>("made");            // whether the rows are made again

    for (const QString& route : {u"/saleList"_s, u"/purchaseList"_s}) {
        const QByteArray list = route.toUtf8();
        QTest::addRow("%s: stored, the newest first", list.data())
            << route << 2 << Write::Stored << QStringList{u"3"_s, u"2"_s, u"1"_s} << false;
        QTest::addRow("%s: stored into the empty list", list.data())
            << route << 0 << Write::Stored << QStringList{u"3"_s} << false;
        QTest::addRow("%s: changed in its row", list.data())
            << route << 2 << Write::Changed << QStringList{u"2"_s, u"1"_s} << false;
        QTest::addRow("%s: removed", list.data())
            << route << 2 << Write::Removed << QStringList{u"1"_s} << false;
        QTest::addRow("%s: a whole new value", list.data())
            << route << 2 << Write::Whole << QStringList{u"9"_s} << true;
    }
}

// The list shown, another till writes to the store: the rows follow the records the change
// names, the table and its rows stay; only a whole new value makes the rows again.
void SaleListTest::followsAnotherTill()
{
    QFETCH(QString, route);
    QFETCH(int, seeded);
    QFETCH(Write, change);
    QFETCH(QStringList, invoices);
    QFETCH(bool, made);

    Shop shop;
    const bool sales = route == u"/saleList"_s;
    const std::string collection = sales ? "Sales Transition" : "Purchase Transition";
    // One digit fits in the date: invoice 3 is dated 2024-03-03, invoice 9 is 2024-03-09. The
    // record counts as paid exactly when nothing is due, and the same shape serves both
    // collections.
    const auto record = [](int invoice, double due) {
        return sale(std::to_string(invoice), "2024-03-0" + std::to_string(invoice) + " 10:00:00",
                    100, due, due == 0);
    };
    for (int i = 1; i <= seeded; ++i)
        shop.store.seed({shop.owner.uid, collection, "-K" + std::to_string(i)}, record(i, 0));
    QWidget* opened = shop.app.router.push(route);
    QVERIFY(opened != nullptr);
    auto* list = opened->findChild<TransactionList*>();
    QVERIFY(list != nullptr);
    // Loading has to be over before the model is kept and its resets are counted, or the first
    // fill could be taken for a change.
    QTRY_VERIFY_WITH_TIMEOUT(list->shown() != TransactionList::Shown::Loading, 10000);
    // A QPointer turns null when its object is deleted, so the check near the end can tell whether
    // this very table and model outlived the write.
    QPointer<QTableView> table = list->table();
    QPointer<QAbstractItemModel> model = table->model();
    QCOMPARE(model->rowCount(), seeded);
    int resets = 0;
    connect(model, &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });

    using Column = TransactionListModelBase::Column;
    const QString unpaid = sales ? u"Du"_s : u"Dû"_s;
    Json stored = record(3, 0);
    // A name on three lines in the purchase list, where the row grows to hold it.
    stored["customerName"] = "Établissements Commerciaux Ouest-Africains Diallo & Fils Import";
    switch (change) {
    case Write::Stored:
        shop.store.seed({shop.owner.uid, collection, "-K3"}, stored);
        break;
    case Write::Changed:
        // Two writes to single fields, not to the record, so the list may show the new due for a
        // moment with the old flag.
        shop.store.seed({shop.owner.uid, collection, "-K2", "dueAmount"}, 40);
        shop.store.seed({shop.owner.uid, collection, "-K2", "isPaid"}, false);
        break;
    case Write::Removed:
        shop.store.seed({shop.owner.uid, collection, "-K2"}, Json());
        break;
    case Write::Whole:
        // Written at the collection's own path, this replaces -K1 and -K2 together and leaves only
        // -K9.
        shop.store.seed({shop.owner.uid, collection}, {{"-K9", record(9, 0)}});
        break;
    }
    const auto shown = [model] {
        QStringList numbers;
        for (int row = 0; row < model->rowCount(); ++row)
            numbers.append(model->index(row, Column::Invoice).data().toString());
        return numbers;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(), invoices, 10000);
    // A change leaves the invoices at 2 and 1, so the wait above can pass before anything has
    // arrived. The status does turn, so it is what the checks on row 0 wait for.
    if (change == Write::Changed)
        QTRY_COMPARE(model->index(0, Column::Status).data().toString(), unpaid);
    QCOMPARE(resets > 0, made);
    QVERIFY(table && model && table->model() == model);
    QVERIFY(table->isVisible());
    QCOMPARE(list->shown(), TransactionList::Shown::Records);
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(model->index(row, Column::Position).data().toString(), QString::number(row + 1));
    if (change == Write::Changed) {
        QCOMPARE(model->index(0, Column::Due).data().toString(), u"40.0"_s);
        // Row 0 is the changed -K2; row 1 is -K1, still paid, so its colour shows that the change
        // stayed in its own row.
        QCOMPARE(model->index(0, Column::Status).data(Qt::ForegroundRole).value<QColor>(),
                 theme::danger());
        QCOMPARE(model->index(1, Column::Status).data(Qt::ForegroundRole).value<QColor>(),
                 theme::success());
    }
    if (change == Write::Stored && !sales) {
        // An empty answer means the name in row 0, the new record, is shown in full; otherwise the
        // text becomes the failure message.
        const QString cut = cutCell(*table, model->index(0, Column::Name), true);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
}

QTEST_MAIN(SaleListTest)
#include "sale_list_test.moc"
