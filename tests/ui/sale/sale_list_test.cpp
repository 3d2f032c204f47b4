#include "ui/sale/sale_list.h"

#include "http/fault_hooks.h"
#include "ui/purchase/purchase_list.h"
#include "ui/frame_fit.h"
#include "ui/shown_whole.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/routes.h"
#include "ui/sale/sale_edit.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/theme.h"
#include "ui/shell/side_bar_widget.h"
#include "ui/shell/top_bar.h"
#include "ui/ui_test_support.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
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

StoreSettings faultySettings(const std::shared_ptr<FaultHooks>& faults)
{
    StoreSettings settings = testSettings();
    settings.faults = faults;
    return settings;
}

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
        QWidget* opened = app.router.push(u"/saleList"_s);
        auto* list = opened != nullptr ? opened->findChild<SaleList*>() : nullptr;
        if (list == nullptr ||
            !QTest::qWaitFor([list] { return list->shown() != SaleList::Shown::Loading; }, 10000))
            return nullptr;
        return list;
    }

    const std::shared_ptr<FaultHooks> faults = std::make_shared<FaultHooks>();
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

// What another till writes while a list is shown.
enum class Write { Stored, Changed, Removed, Whole };

QString cell(const SaleList* list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}

} // namespace

class SaleListTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void rows_data();
    void rows();
    void emptyStateHasNoHeader();
    void unreadableSalesAreCounted();
    void aFailedReadKeepsTheFrame();
    void menuWaitsForTheProfile();
    void theWidestRowsShowWhole_data();
    void theWidestRowsShowWhole();
    void followsAnotherTill_data();
    void followsAnotherTill();
};

void SaleListTest::rows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells"); // date, invoice, name, type, total, due, status

    const QString cash = u"Espèce (Cash)"_s;
    QTest::newRow("newest first: the last stored is row 1")
        << 0 << QStringList{u"2024-03-09"_s, u"E"_s,   u"Client E"_s, cash,
                            u"80.0"_s,       u"0.0"_s, u"Payé"_s};
    QTest::newRow("no paid flag, something due")
        << 1
        << QStringList{u"2024-03-08"_s, u"D"_s, u"Client D"_s, cash, u"90.0"_s, u"25.0"_s, u"Du"_s};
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
    QVERIFY(list->table()->isVisible());
    QVERIFY(!list->emptyView()->isVisible());
    QVERIFY(!list->skippedLabel()->isVisible());
    QCOMPARE(list->model()->rowCount(), 5);
    QCOMPARE(cell(list, row, SaleListModel::Position), QString::number(row + 1));
    QStringList shown;
    for (int column = SaleListModel::Date; column <= SaleListModel::Status; ++column)
        shown.append(cell(list, row, column));
    QCOMPARE(shown, cells);
    QCOMPARE(list->model()->headerData(SaleListModel::Total, Qt::Horizontal, Qt::DisplayRole),
             QVariant(u"Montant"_s));
}

void SaleListTest::emptyStateHasNoHeader()
{
    Shop shop;
    SaleList* list = shop.open();
    QVERIFY(list);
    QCOMPARE(list->shown(), SaleList::Shown::Empty);
    QVERIFY(list->emptyView()->isVisible());
    QVERIFY(!list->table()->isVisible());
    auto* message = list->emptyView()->findChild<QLabel*>(u"noDataMessage"_s);
    QVERIFY(message && message->isVisible());
    QCOMPARE(message->text(), u"Aucune transaction de vente trouvée"_s);
    QVERIFY(list->frame()->isVisible());
}

void SaleListTest::unreadableSalesAreCounted()
{
    Shop shop;
    shop.seedSale("-S1", sale("1", "2024-03-05 10:00:00.000000", 100, 0, true));
    Json damaged = sale("2", "2024-03-06 10:00:00.000000", 100, 0, true);
    damaged.erase("customerName");
    shop.seedSale("-S2", damaged);
    SaleList* list = shop.open();
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 1);
    QVERIFY(list->skippedLabel()->isVisible());
    QCOMPARE(list->skippedLabel()->text(), u"Ventes illisibles non affichées : 1"_s);
}

// Only the card shows the failure: the sidebar and the top bar stay, so that the owner can
// leave the page while the store is away.
void SaleListTest::aFailedReadKeepsTheFrame()
{
    Shop shop;
    shop.faults->refuseNextRead(503, "Sales Transition");
    SaleList* list = shop.open();
    QVERIFY(list);
    QCOMPARE(list->shown(), SaleList::Shown::Failed);
    QVERIFY(!list->failureText().isEmpty());
    auto* failure = list->findChild<QLabel*>(u"saleListFailure"_s);
    QVERIFY(failure != nullptr);
    QVERIFY(failure->isVisible());
    QCOMPARE(failure->text(), list->failureText());
    QVERIFY(list->frame()->isVisible());
    QVERIFY(list->frame()->sideBar()->isVisible());
    QVERIFY(list->frame()->topBar()->isVisible());
    QVERIFY(!list->table()->isVisible());
    QVERIFY(!list->emptyView()->isVisible());
}

void SaleListTest::menuWaitsForTheProfile()
{
    Shop shop;
    shop.seedSale("-S1", sale("7", "2024-03-05 10:00:00.000000", 100, 0, true));
    shop.faults->refuseNextRead(503, "Personal Information");
    SaleList* list = shop.open();
    QVERIFY(list);
    ProviderBase& profile = shop.app.providers.profileDetailsProvider;
    QVERIFY(QTest::qWaitFor([&profile] { return profile.state() == ProviderBase::State::Error; },
                            10000));

    QMenu* menu = list->rowMenu(0);
    const QList<QAction*> entries = menu->actions();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]->text(), u"Imprimer"_s);
    QCOMPARE(entries[1]->text(), u"Modifier"_s);
    QVERIFY(!entries[0]->isEnabled());
    QVERIFY(!entries[1]->isEnabled());
    QVERIFY(list->openInvoice(0) == nullptr);
    QVERIFY(list->openEdit(0) == nullptr);

    // The profile comes: the open menu's entries follow it.
    profile.refresh();
    QVERIFY(QTest::qWaitFor([&entries] { return entries[0]->isEnabled(); }, 10000));
    QVERIFY(entries[1]->isEnabled());
    entries[0]->trigger();
    auto* invoice = qobject_cast<SaleInvoice*>(shop.app.router.current());
    QVERIFY(invoice);
    QVERIFY(invoice->isVisible());
    shop.app.router.pop();
    QVERIFY(list->isVisible());

    menu = list->rowMenu(0);
    menu->actions().at(1)->trigger();
    auto* edit = qobject_cast<SaleEdit*>(shop.app.router.current());
    QVERIFY(edit);
    QCOMPARE(edit->storedSale().invoiceNumber, u"7"_s);
    QVERIFY(edit->isVisible());
}

void SaleListTest::theWidestRowsShowWhole_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QSize>("window");
    for (const QSize& window : {QSize(1024, 768), QSize(1440, 900)}) {
        for (const QString& route : {u"/saleList"_s, u"/purchaseList"_s})
            QTest::addRow("%s at %dx%d", qPrintable(route), window.width(), window.height())
                << route << window;
    }
}

// A shop of 20,000 records of eight-digit amounts and long names: the positions up to 20000,
// the dates, the invoice numbers and the amounts stand whole in their columns.
void SaleListTest::theWidestRowsShowWhole()
{
    QFETCH(QString, route);
    QFETCH(QSize, window);
    constexpr int count = 20000;
    Shop shop;
    shop.app.window.resize(window);
    const bool sales = route == u"/saleList"_s;
    Json records = Json::object();
    for (int i = 1; i <= count; ++i) {
        Json record =
            sale(std::to_string(i), "2026-12-16 10:00:00.000000", 99999999.5, 12345678.5, false);
        record["customerName"] = "Établissements Commerciaux Ouest-Africains Diallo & Fils";
        records["-R" + std::to_string(100000 + i)] = std::move(record);
    }
    shop.store.seed({shop.owner.uid, sales ? "Sales Transition" : "Purchase Transition"}, records);
    QWidget* opened = shop.app.router.push(route);
    QVERIFY(opened != nullptr);
    TransactionList* list = opened->findChild<TransactionList*>();
    QVERIFY(list != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(list->shown() == TransactionList::Shown::Records, 20000);
    QTableView* table = list->table();
    QVERIFY(table->isVisible());
    const QAbstractItemModel* model = table->model();
    QCOMPARE(model->rowCount(), count);
    using Column = TransactionListModelBase::Column;
    for (int row : {0, 998, 999, count - 1}) {
        for (int column :
             {Column::Position, Column::Date, Column::Invoice, Column::Total, Column::Due}) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data().toString();
            const QFont font = index.data(Qt::FontRole).value<QFont>();
            // The cells keep 6 pixels of padding on each side, and the view 3 more.
            const int width = QFontMetrics(font).horizontalAdvance(text) + 18;
            QVERIFY2(
                table->columnWidth(column) >= width,
                qPrintable(u"%1: %2 < %3"_s.arg(text).arg(table->columnWidth(column)).arg(width)));
        }
    }
    // The purchase list wraps its cells: a name stands whole on its lines, the row growing.
    if (!sales) {
        for (int row : {0, 999, count - 1}) {
            // Rows are measured as they come into sight.
            table->scrollTo(model->index(row, Column::Name));
            const QString cut = cutCell(*table, model->index(row, Column::Name), true);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
    }
    QCOMPARE(model->index(count - 1, Column::Position).data().toString(), u"20000"_s);
    // The columns stay within the table, which stays within the page.
    int widths = 0;
    for (int column = 0; column < model->columnCount(); ++column)
        widths += table->columnWidth(column);
    QVERIFY(widths <= table->viewport()->width());
    // The row's menu column is shown, inside the table and the content area.
    QVERIFY(lastColumnInside(*list->frame(), *table));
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
    QTRY_VERIFY_WITH_TIMEOUT(list->shown() != TransactionList::Shown::Loading, 10000);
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
        shop.store.seed({shop.owner.uid, collection, "-K2", "dueAmount"}, 40);
        shop.store.seed({shop.owner.uid, collection, "-K2", "isPaid"}, false);
        break;
    case Write::Removed:
        shop.store.seed({shop.owner.uid, collection, "-K2"}, Json());
        break;
    case Write::Whole:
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
        QCOMPARE(model->index(0, Column::Status).data(Qt::ForegroundRole).value<QColor>(),
                 theme::danger());
        QCOMPARE(model->index(1, Column::Status).data(Qt::ForegroundRole).value<QColor>(),
                 theme::success());
    }
    if (change == Write::Stored && !sales) {
        const QString cut = cutCell(*table, model->index(0, Column::Name), true);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
}

QTEST_MAIN(SaleListTest)
#include "sale_list_test.moc"
