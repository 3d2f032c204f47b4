// What the sale list and the purchase list show alike, each test run on both pages.
#include "ui/sale/transaction_list.h"

#include "http/fault_hooks.h"
#include "ui/frame_fit.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/purchase/purchase_edit.h"
#include "ui/routes.h"
#include "ui/sale/sale_edit.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/side_bar_widget.h"
#include "ui/shell/theme.h"
#include "ui/shell/top_bar.h"
#include "ui/shown_whole.h"
#include "side_rows.h"
#include "ui/ui_test_support.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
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

// One of the two pages and what tells its records apart.
struct ListSide {
    // Both sides are filled in by position, so a field moved or added here has to move in both
    // initialisers of sideOf().
    QString route;
    std::string collection;
    std::string partyName; // of the records, before their invoice number
    std::string partyPhone;
    std::string partyType;
    QString emptyText;
    QString skippedText;
    QString dueHeader;
    QString unpaid;      // the status of a record not paid
    int cellLines = 1;   // a cell wraps to this many lines before it is cut
    QString failureName; // of the failure's label
    // Spoils one field of a good record so that the list cannot read it: the sale side drops the
    // customer's name, the purchase side puts text where the total's number belongs.
    void (*damage)(Json& record);
    bool (*isInvoice)(QWidget* page);
    // The invoice number of the record an edit page holds, "" on another page.
    QString (*editedNumber)(QWidget* page);

    // Without a value in `paid` the flag is left out altogether, which is not the same as false:
    // the list then has to decide from the due. The invoice number is added to the party's name,
    // so invoice "5" of a sale belongs to "Client 5" and a row can be recognised by either column.
    Json record(const std::string& invoice, const std::string& date, double total, double due,
                std::optional<bool> paid) const
    {
        Json r = {{"customerName", partyName + " " + invoice},
                  {"customerPhone", partyPhone},
                  {"customerType", partyType},
                  {"invoiceNumber", invoice},
                  {"purchaseDate", date},
                  {"totalAmount", total},
                  {"dueAmount", due},
                  {"returnAmount", 0},
                  {"discountAmount", 0},
                  {"paymentType", "Espèce (Cash)"},
                  {"productList", Json::array()}};
        // The two collections differ in one field only: a sale bears its profit, a purchase the
        // name of its seller.
        if (route == u"/saleList"_s)
            r["lossProfit"] = 0;
        else
            r["sellerName"] = "Admin";
        if (paid)
            r["isPaid"] = *paid;
        return r;
    }
};

// Any name but "sale" gives the purchase side. The sides are static, so the reference a Shop keeps
// to one stays good for the whole run.
const ListSide& sideOf(const QString& name)
{
    static const ListSide sale{
        u"/saleList"_s,
        "Sales Transition",
        "Client",
        "111",
        "Détaillant",
        u"Aucune transaction de vente trouvée"_s,
        u"Ventes illisibles non affichées : 1"_s,
        u"Du"_s,
        u"Du"_s,
        1,
        u"saleListFailure"_s,
        [](Json& record) { record.erase("customerName"); },
        [](QWidget* page) { return qobject_cast<SaleInvoice*>(page) != nullptr; },
        [](QWidget* page) {
            // The cast gives null on any other page, and the empty text returned then can match no
            // seeded invoice number.
            auto* edit = qobject_cast<SaleEdit*>(page);
            return edit != nullptr ? edit->storedSale().invoiceNumber : QString();
        },
    };
    static const ListSide purchase{
        u"/purchaseList"_s,
        "Purchase Transition",
        "Fournisseur",
        "7700",
        "Fournisseur",
        u"Aucune transaction d'achat trouvée"_s,
        u"Achats illisibles non affichés : 1"_s,
        u"dû"_s,
        u"Dû"_s,
        2,
        u"purchaseListFailure"_s,
        [](Json& record) { record["totalAmount"] = "beaucoup"; },
        [](QWidget* page) { return qobject_cast<PurchaseInvoice*>(page) != nullptr; },
        [](QWidget* page) {
            auto* edit = qobject_cast<PurchaseEdit*>(page);
            return edit != nullptr ? edit->storedPurchase().invoiceNumber : QString();
        },
    };
    return name == u"sale"_s ? sale : purchase;
}

// A signed-in shop whose records are seeded before the list opens.
struct Shop {
    // The members are built in the order they are declared, not the order written here: the hooks
    // and the directory must stay declared before the store and the app, which are built from
    // them. The owner is signed in and the routes are registered before the window shows, so that
    // open() can push a page at once.
    explicit Shop(const ListSide& side)
        : side(side)
        , store(faultySettings(faults))
        , owner(store.signUpOwner("liste@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        app.signIn(owner);
        registerRoutes(app.context);
        app.window.show();
    }
    // Writes one record under its key and leaves the others alone. A null `record` takes the
    // stored one away, which is how a removal by another till is played.
    void seed(const std::string& key, const Json& record)
    {
        store.seed({owner.uid, side.collection, key}, record);
    }
    // The page as the sidebar opens it, once its records are read.
    TransactionList* open()
    {
        // Waits for the end of loading, not for records: an empty list or a failed read comes back
        // as well, and the test has to check shown() itself. Null means that the route opened no
        // such list or that 10 seconds were not enough.
        QWidget* opened = app.router.push(side.route);
        auto* list = opened != nullptr ? opened->findChild<TransactionList*>() : nullptr;
        if (list == nullptr ||
            !QTest::qWaitFor([list] { return list->shown() != TransactionList::Shown::Loading; },
                             10000))
            return nullptr;
        return list;
    }

    // Held by reference, so it must outlive the shop; sideOf() returns one that does.
    const ListSide& side;
    // Shared with the store's settings, so a fault armed here by a test reaches the store already
    // running.
    const std::shared_ptr<FaultHooks> faults = std::make_shared<FaultHooks>();
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

// What another till writes while a list is shown.
enum class Write { Stored, Changed, Removed, Whole };

} // namespace

// Each test builds a Shop of its own, so no record or fault passes from one data row to the next.
// The tests whose data comes from sideRows() fetch nothing but the side.
class TransactionListTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sends the standard paths to Qt's test locations, so that a run leaves the user's own
    // settings and data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void rows_data();
    void rows();
    void followsAnotherTill_data();
    void followsAnotherTill();
    void aHiddenListRebuildsWhenItShows_data() { sideRows(); }
    void aHiddenListRebuildsWhenItShows();
    void aNarrowWindowScrollsSideways_data() { sideRows(); }
    void aNarrowWindowScrollsSideways();
    void emptyStateHasNoHeader_data() { sideRows(); }
    void emptyStateHasNoHeader();
    void unreadableRecordsAreCounted_data() { sideRows(); }
    void unreadableRecordsAreCounted();
    void aFailedReadKeepsTheFrame_data() { sideRows(); }
    void aFailedReadKeepsTheFrame();
    void menuWaitsForTheProfile_data() { sideRows(); }
    void menuWaitsForTheProfile();
    void theWidestRowsShowWhole_data();
    void theWidestRowsShowWhole();
};

// Each data row checks one line of the same six records, with the values expected there. The
// records are seeded oldest first and shown newest first, so invoice n is expected at row 6 - n:
// invoice 6 at row 0, invoice 1 at row 5.
void TransactionListTest::rows_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("invoice"); // the party's name is the side's, then this number
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("paid");

    for (const QString& side : {u"sale"_s, u"purchase"_s}) {
        const QByteArray route = sideOf(side).route.toUtf8();
        // Captures by reference, which holds because the lambda is only called within this turn of
        // the loop.
        const auto add = [&route, &side](const char* name, int row, const QString& date,
                                         const QString& invoice, const QString& total,
                                         const QString& due, bool paid) {
            QTest::addRow("%s: %s", route.data(), name)
                << side << row << date << invoice << total << due << paid;
        };
        add("newest first: the last stored is row 1; no flag, nothing due", 0, u"2024-03-09"_s,
            u"6"_s, u"80.0"_s, u"0.0"_s, true);
        // With no flag the due decides: 25 is still owed, so the record counts as unpaid, while
        // the row before it owes 0 and counts as paid.
        add("no paid flag, something due", 1, u"2024-03-08"_s, u"5"_s, u"90.0"_s, u"25.0"_s, false);
        // Compared as text, "2024-3-7" would come out newest of all, since "3" is above "0". Its
        // place at row 2, below 2024-03-08, shows that the order does not rest on the date's text.
        add("flag false with nothing due; a short date whole", 2, u"2024-3-7"_s, u"4"_s, u"300.5"_s,
            u"0.0"_s, false);
        // The flag wins over the due: this record and the next both owe 50, and only the flag
        // tells them apart. They also share a day, so the later hour has to come first.
        add("flag true whatever its due", 3, u"2024-03-06"_s, u"3"_s, u"200.0"_s, u"50.0"_s, true);
        add("flag false with a due", 4, u"2024-03-06"_s, u"2"_s, u"200.0"_s, u"50.0"_s, false);
        add("oldest last; 150 and 0 with their point zero; the date's day part", 5, u"2024-03-05"_s,
            u"1"_s, u"150.0"_s, u"0.0"_s, true);
    }
}

void TransactionListTest::rows()
{
    QFETCH(QString, side);
    QFETCH(int, row);
    QFETCH(QString, date);
    QFETCH(QString, invoice);
    QFETCH(QString, total);
    QFETCH(QString, due);
    QFETCH(bool, paid);

    Shop shop(sideOf(side));
    const ListSide& on = shop.side;
    // Keys and dates rise together, so the expected rows hold whether the list goes by the one or
    // by the other.
    shop.seed("-R1", on.record("1", "2024-03-05 14:22:10.123456", 150, 0, true));
    shop.seed("-R2", on.record("2", "2024-03-06 09:00:00.000000", 200, 50, false));
    shop.seed("-R3", on.record("3", "2024-03-06 12:00:00.000000", 200, 50, true));
    shop.seed("-R4", on.record("4", "2024-3-7", 300.5, 0, false));
    shop.seed("-R5", on.record("5", "2024-03-08 10:00:00.000000", 90, 25, std::nullopt));
    shop.seed("-R6", on.record("6", "2024-03-09 10:00:00.000000", 80, 0, std::nullopt));
    TransactionList* list = shop.open();
    QVERIFY(list);
    QCOMPARE(list->shown(), TransactionList::Shown::Records);
    QVERIFY(list->table()->isVisible());
    QVERIFY(!list->emptyView()->isVisible());
    QVERIFY(!list->skippedLabel()->isVisible());
    QVERIFY(list->frame()->sideBar()->isVisible());
    const QAbstractItemModel* model = list->table()->model();
    QCOMPARE(model->rowCount(), 6);
    using Column = TransactionListModelBase::Column;
    // The position is counted from 1 and belongs to the row, not to the record.
    QCOMPARE(model->index(row, Column::Position).data().toString(), QString::number(row + 1));
    QStringList shown;
    // Relies on the columns from Date to Status being adjacent, in the order of the list compared
    // below. The position is checked above, and the menu column holds no text of the record.
    for (int column = Column::Date; column <= Column::Status; ++column)
        shown.append(model->index(row, column).data().toString());
    const QString name = QString::fromStdString(on.partyName) + u' ' + invoice;
    QCOMPARE(shown, (QStringList{date, invoice, name, u"Espèce (Cash)"_s, total, due,
                                 paid ? u"Payé"_s : on.unpaid}));
    // All nine headers are read, the first and the last being empty: those of the position and of
    // the row's menu.
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers.append(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    QCOMPARE(headers,
             (QStringList{QString(), u"Date"_s, u"Facture"_s, u"Nom"_s, u"Type de paiement"_s,
                          u"Montant"_s, on.dueHeader, u"Status"_s, QString()}));
    // Cells wrap to the side's lines before they are cut.
    QCOMPARE(list->table()->wordWrap(), on.cellLines > 1);
    // Room for one line of text in a sale's row and for two in a purchase's, by the table's own
    // font.
    QVERIFY(list->table()->rowHeight(0) >=
            on.cellLines * list->table()->fontMetrics().lineSpacing());
}

void TransactionListTest::followsAnotherTill_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("seeded"); // records stored before the list opens
    QTest::addColumn<Write>("change");
    QTest::addColumn<QStringList>("invoices"); // the rows' invoice numbers after it
    QTest::addColumn<bool>("made");            // whether the rows are made again

    for (const QString& side : {u"sale"_s, u"purchase"_s}) {
        const QByteArray list = sideOf(side).route.toUtf8();
        QTest::addRow("%s: stored, the newest first", list.data())
            << side << 2 << Write::Stored << QStringList{u"3"_s, u"2"_s, u"1"_s} << false;
        // With nothing seeded the list opens empty, yet its model is already there with 0 rows:
        // the first record has to be inserted into it without a reset.
        QTest::addRow("%s: stored into the empty list", list.data())
            << side << 0 << Write::Stored << QStringList{u"3"_s} << false;
        QTest::addRow("%s: changed in its row", list.data())
            << side << 2 << Write::Changed << QStringList{u"2"_s, u"1"_s} << false;
        QTest::addRow("%s: removed", list.data())
            << side << 2 << Write::Removed << QStringList{u"1"_s} << false;
        // The whole collection is replaced, so invoices 1 and 2 go and only 9 is left. This is the
        // one change for which a reset is expected.
        QTest::addRow("%s: a whole new value", list.data())
            << side << 2 << Write::Whole << QStringList{u"9"_s} << true;
    }
}

// The list shown, another till writes to the store: the rows follow the records the change
// names, the table and its rows stay; only a whole new value makes the rows again.
void TransactionListTest::followsAnotherTill()
{
    QFETCH(QString, side);
    QFETCH(int, seeded);
    QFETCH(Write, change);
    QFETCH(QStringList, invoices);
    QFETCH(bool, made);

    Shop shop(sideOf(side));
    const std::string& collection = shop.side.collection;
    // The invoice number is also the day: record(3, 0) is dated 2024-03-03 and paid, since nothing
    // is due. The date is put together with a single digit, so the number must stay between 1 and
    // 9.
    const auto record = [&shop](int invoice, double due) {
        return shop.side.record(std::to_string(invoice),
                                "2024-03-0" + std::to_string(invoice) + " 10:00:00", 100, due,
                                due == 0);
    };
    for (int i = 1; i <= seeded; ++i)
        shop.seed("-K" + std::to_string(i), record(i, 0));
    QWidget* opened = shop.app.router.push(shop.side.route);
    QVERIFY(opened != nullptr);
    auto* list = opened->findChild<TransactionList*>();
    QVERIFY(list != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(list->shown() != TransactionList::Shown::Loading, 10000);
    // These pointers turn null if the page deletes its table or its model, which is how the test
    // can tell further down that the same objects are still in use.
    QPointer<QTableView> table = list->table();
    QPointer<QAbstractItemModel> model = table->model();
    QCOMPARE(model->rowCount(), seeded);
    int resets = 0;
    // Connected once the first records are in, so the resets of the opening do not count.
    connect(model, &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });

    using Column = TransactionListModelBase::Column;
    Json stored = record(3, 0);
    // A name on three lines in the purchase list, where the row grows to hold it.
    stored["customerName"] = "Établissements Commerciaux Ouest-Africains Diallo & Fils Import";
    switch (change) {
    case Write::Stored:
        shop.seed("-K3", stored);
        break;
    case Write::Changed:
        // Two separate writes, the flag last. After the first one the record owes 40 but is still
        // flagged paid, so its status only turns with the second.
        shop.store.seed({shop.owner.uid, collection, "-K2", "dueAmount"}, 40);
        shop.store.seed({shop.owner.uid, collection, "-K2", "isPaid"}, false);
        break;
    case Write::Removed:
        // A null value removes the record from the store.
        shop.seed("-K2", Json());
        break;
    case Write::Whole:
        // Written at the collection itself and not at a key below it, so whatever was stored there
        // before is replaced.
        shop.store.seed({shop.owner.uid, collection}, {{"-K9", record(9, 0)}});
        break;
    }
    // Read afresh on each call, because the check below repeats it until the change has arrived.
    const auto shown = [model] {
        QStringList numbers;
        for (int row = 0; row < model->rowCount(); ++row)
            numbers.append(model->index(row, Column::Invoice).data().toString());
        return numbers;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(), invoices, 10000);
    // A changed record keeps its invoice number, so the wait above is over at once and proves
    // nothing. The status turns only with the second write, so once it shows, the due of the first
    // is there too.
    if (change == Write::Changed)
        QTRY_COMPARE(model->index(0, Column::Status).data().toString(), shop.side.unpaid);
    // Checked only after the rows have settled, when a reset caused by the change would already
    // have been counted.
    QCOMPARE(resets > 0, made);
    QVERIFY(table && model && table->model() == model);
    QVERIFY(table->isVisible());
    QCOMPARE(list->shown(), TransactionList::Shown::Records);
    // A row added on top moves the older ones down, and their positions must follow: 1, 2, 3
    // again, with no gap or repeat.
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(model->index(row, Column::Position).data().toString(), QString::number(row + 1));
    if (change == Write::Changed) {
        QCOMPARE(model->index(0, Column::Due).data().toString(), u"40.0"_s);
        // Row 0 is the changed record, now unpaid; row 1 is the untouched one, which must keep the
        // colour of a paid record.
        QCOMPARE(model->index(0, Column::Status).data(Qt::ForegroundRole).value<QColor>(),
                 theme::danger());
        QCOMPARE(model->index(1, Column::Status).data(Qt::ForegroundRole).value<QColor>(),
                 theme::success());
    }
    // Only the purchase list wraps its cells, so only there does the long name have to stand
    // whole. The helper returns a text describing what is cut, empty if nothing is.
    if (change == Write::Stored && shop.side.cellLines > 1) {
        const QString cut = cutCell(*table, model->index(0, Column::Name), true);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
}

// A list kept hidden while another till replaces its records makes its rows once it shows
// again, not at each reload meanwhile.
void TransactionListTest::aHiddenListRebuildsWhenItShows()
{
    QFETCH(QString, side);
    Shop shop(sideOf(side));
    shop.seed("-K1", shop.side.record("1", "2024-03-01 10:00:00", 100, 0, true));
    TransactionList* list = shop.open();
    QVERIFY(list != nullptr);
    QPointer<QAbstractItemModel> model = list->table()->model();
    QCOMPARE(model->rowCount(), 1);
    int resets = 0;
    // Counts from the opened list on: one reset is expected in the whole test, and only once the
    // window is back.
    connect(model, &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });

    // The two providers are of different classes, so one branch is cast to the common base for the
    // conditional to have a single type. The result is a reference to the provider itself, not a
    // copy.
    ProviderBase& provider = side == u"sale"_s
                                 ? static_cast<ProviderBase&>(shop.app.providers.transitionProvider)
                                 : shop.app.providers.purchaseTransitionProvider;
    int arrived = 0;
    // Tells when the new records have reached the provider. Without it, finding no reset below
    // could merely mean that nothing had arrived yet.
    connect(&provider, &ProviderBase::changed, this, [&arrived] { ++arrived; });
    shop.app.window.hide();
    // One write replaces the collection: record 1 goes, 8 and 9 come. The row count alone would
    // tell the old rows from the new, 1 against 2.
    shop.store.seed({shop.owner.uid, shop.side.collection},
                    {{"-K8", shop.side.record("8", "2024-03-08 10:00:00", 100, 0, true)},
                     {"-K9", shop.side.record("9", "2024-03-09 10:00:00", 100, 0, true)}});
    QTRY_VERIFY_WITH_TIMEOUT(arrived > 0, 10000);
    QCOMPARE(resets, 0);
    // While hidden, the model still holds the old row, although the provider already has the new
    // records.
    QCOMPARE(model->rowCount(), 1);

    shop.app.window.show();
    QTRY_COMPARE(resets, 1);
    using Column = TransactionListModelBase::Column;
    QCOMPARE(model->index(0, Column::Invoice).data().toString(), u"9"_s);
    QCOMPARE(model->index(1, Column::Invoice).data().toString(), u"8"_s);
    QVERIFY(list->table()->isVisible());
    QCOMPARE(list->shown(), TransactionList::Shown::Records);
}

// The content area keeps its width in a narrow window: the page scrolls sideways to it.
void TransactionListTest::aNarrowWindowScrollsSideways()
{
    QFETCH(QString, side);
    Shop shop(sideOf(side));
    shop.seed("-R1", shop.side.record("1", "2024-03-05 10:00:00.000000", 100, 0, true));
    // Resized before the page opens, so the list is laid out in the narrow window from the start.
    shop.app.window.resize(1000, 700);
    TransactionList* list = shop.open();
    QVERIFY(list);
    QTRY_COMPARE(list->frame()->contentArea()->width(), 840);
    // A scroll bar with a maximum of 0 has nowhere to go; above 0, the page is wider than what is
    // seen of it.
    QTRY_VERIFY(list->frame()->page()->horizontalScrollBar()->maximum() > 0);
    QVERIFY(list->table()->isVisible());
}

// Nothing is seeded, so the collection does not exist in the store. That has to count as an empty
// list and not as a failed read, and the message takes the place of the whole table, headers
// included.
void TransactionListTest::emptyStateHasNoHeader()
{
    QFETCH(QString, side);
    Shop shop(sideOf(side));
    TransactionList* list = shop.open();
    QVERIFY(list);
    QCOMPARE(list->shown(), TransactionList::Shown::Empty);
    QVERIFY(list->emptyView()->isVisible());
    QVERIFY(!list->table()->isVisible());
    auto* message = list->emptyView()->findChild<QLabel*>(u"noDataMessage"_s);
    QVERIFY(message && message->isVisible());
    QCOMPARE(message->text(), shop.side.emptyText);
    QVERIFY(list->frame()->isVisible());
}

// One good record and one spoiled: the good one keeps its row, and the other is left out but
// counted in the label, which therefore ends in 1.
void TransactionListTest::unreadableRecordsAreCounted()
{
    QFETCH(QString, side);
    Shop shop(sideOf(side));
    shop.seed("-R1", shop.side.record("1", "2024-03-05 10:00:00.000000", 100, 0, true));
    Json damaged = shop.side.record("2", "2024-03-06 10:00:00.000000", 100, 0, true);
    // Changes the JSON in place, so it has to come before the seeding.
    shop.side.damage(damaged);
    shop.seed("-R2", damaged);
    TransactionList* list = shop.open();
    QVERIFY(list);
    QCOMPARE(list->table()->model()->rowCount(), 1);
    QVERIFY(list->skippedLabel()->isVisible());
    QCOMPARE(list->skippedLabel()->text(), shop.side.skippedText);
}

// Only the card shows the failure: the sidebar and the top bar stay, so that the owner can
// leave the page while the store is away.
void TransactionListTest::aFailedReadKeepsTheFrame()
{
    QFETCH(QString, side);
    Shop shop(sideOf(side));
    // Armed before the page opens, since it is the opening that reads the collection.
    shop.faults->refuseNextRead(503, shop.side.collection);
    TransactionList* list = shop.open();
    QVERIFY(list);
    // open() returns here too, as a failed list is no longer loading.
    QCOMPARE(list->shown(), TransactionList::Shown::Failed);
    QVERIFY(!list->failureText().isEmpty());
    auto* failure = list->findChild<QLabel*>(shop.side.failureName);
    QVERIFY(failure != nullptr);
    QVERIFY(failure->isVisible());
    QCOMPARE(failure->text(), list->failureText());
    QVERIFY(list->frame()->isVisible());
    QVERIFY(list->frame()->sideBar()->isVisible());
    QVERIFY(list->frame()->topBar()->isVisible());
    QVERIFY(!list->table()->isVisible());
    QVERIFY(!list->emptyView()->isVisible());
}

// Printing and editing need the profile. Its read is refused first, to see both entries disabled
// and both direct calls return null, and then repeated, to see the same menu come alive and lead
// to the right pages.
void TransactionListTest::menuWaitsForTheProfile()
{
    QFETCH(QString, side);
    Shop shop(sideOf(side));
    shop.seed("-R1", shop.side.record("7", "2024-03-05 10:00:00.000000", 100, 0, true));
    // Only the profile's read is refused, so the list itself still opens with its record.
    shop.faults->refuseNextRead(503, "Personal Information");
    TransactionList* list = shop.open();
    QVERIFY(list);
    ProviderBase& profile = shop.app.providers.profileDetailsProvider;
    // Waits for the failure itself, so that the checks below meet a profile that could not be read
    // and not one still on its way.
    QVERIFY(QTest::qWaitFor([&profile] { return profile.state() == ProviderBase::State::Error; },
                            10000));

    QMenu* menu = list->rowMenu(0);
    // A copy of the pointers to the menu's actions: the checks after the refresh look at these
    // same objects, so a menu merely built anew would not satisfy them.
    const QList<QAction*> entries = menu->actions();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]->text(), u"Imprimer"_s);
    QCOMPARE(entries[1]->text(), u"Modifier"_s);
    QVERIFY(!entries[0]->isEnabled());
    QVERIFY(!entries[1]->isEnabled());
    // The disabled entries are not the only guard: opening a page directly has to be refused as
    // well.
    QVERIFY(list->openInvoice(0) == nullptr);
    QVERIFY(list->openEdit(0) == nullptr);

    // The profile comes: the open menu's entries follow it.
    profile.refresh();
    // The wait must come before the trigger, because a disabled action ignores it.
    QVERIFY(QTest::qWaitFor([&entries] { return entries[0]->isEnabled(); }, 10000));
    QVERIFY(entries[1]->isEnabled());
    entries[0]->trigger();
    QWidget* invoice = shop.app.router.current();
    QVERIFY(shop.side.isInvoice(invoice));
    QVERIFY(invoice->isVisible());
    // Opened from the list, "Annuler" only closes the invoice.
    QPushButton* cancel = static_cast<InvoicePage*>(invoice)->button(u"Annuler"_s);
    QVERIFY(cancel);
    cancel->click();
    QTRY_VERIFY(list->isVisible());

    menu = list->rowMenu(0);
    menu->actions().at(1)->trigger();
    QWidget* edit = shop.app.router.current();
    // The number is empty on any page but the side's edit page, so this one comparison checks both
    // the kind of page and the record it holds.
    QCOMPARE(shop.side.editedNumber(edit), u"7"_s);
    QVERIFY(edit->isVisible());
}

void TransactionListTest::theWidestRowsShowWhole_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QSize>("window");
    for (const QSize& window : {QSize(1024, 768), QSize(1440, 900)}) {
        for (const QString& side : {u"sale"_s, u"purchase"_s})
            QTest::addRow("%s at %dx%d", qPrintable(sideOf(side).route), window.width(),
                          window.height())
                << side << window;
    }
}

// A shop of 20,000 records of eight-digit amounts and long names: the positions up to 20000,
// the dates, the invoice numbers and the amounts stand whole in their columns.
void TransactionListTest::theWidestRowsShowWhole()
{
    QFETCH(QString, side);
    QFETCH(QSize, window);
    constexpr int count = 20000;
    Shop shop(sideOf(side));
    shop.app.window.resize(window);
    const bool sales = side == u"sale"_s;
    Json records = Json::object();
    // Adding 100000 gives every key six digits, from -R100001 to -R120000, so that their order as
    // text is also their order as numbers.
    for (int i = 1; i <= count; ++i) {
        Json record = shop.side.record(std::to_string(i), "2026-12-16 10:00:00.000000", 99999999.5,
                                       12345678.5, false);
        record["customerName"] = "Établissements Commerciaux Ouest-Africains Diallo & Fils";
        records["-R" + std::to_string(100000 + i)] = std::move(record);
    }
    // All the records go in with a single write, before the page opens, and not with 20,000
    // separate ones.
    shop.store.seed({shop.owner.uid, shop.side.collection}, records);
    // Opened without open(), which gives up after 10 seconds; this many records are given 20.
    QWidget* opened = shop.app.router.push(shop.side.route);
    QVERIFY(opened != nullptr);
    TransactionList* list = opened->findChild<TransactionList*>();
    QVERIFY(list != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(list->shown() == TransactionList::Shown::Records, 20000);
    QTableView* table = list->table();
    QVERIFY(table->isVisible());
    const QAbstractItemModel* model = table->model();
    QCOMPARE(model->rowCount(), count);
    using Column = TransactionListModelBase::Column;
    // The positions shown there are 1, 999, 1000 and 20000: both ends of the list, and the step
    // from three digits to four.
    for (int row : {0, 998, 999, count - 1}) {
        for (int column :
             {Column::Position, Column::Date, Column::Invoice, Column::Total, Column::Due}) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data().toString();
            const QFont font = index.data(Qt::FontRole).value<QFont>();
            // The cells keep 6 pixels of padding on each side, and the view 3 more.
            const int width = QFontMetrics(font).horizontalAdvance(text) + 18;
            // On a failure the message gives the text, the column's width and the width it needs.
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
    // Adds up every column, the menu's included. A sum above the viewport's width would push the
    // last columns out of sight.
    for (int column = 0; column < model->columnCount(); ++column)
        widths += table->columnWidth(column);
    QVERIFY(widths <= table->viewport()->width());
    // The row's menu column is shown, inside the table and the content area.
    QVERIFY(lastColumnInside(*list->frame(), *table));
}

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it has to
// be included after it; without that include the test would not link.
QTEST_MAIN(TransactionListTest)
#include "transaction_list_test.moc"
