/*
 * Runs the loss and profit report page against a local store seeded with sales, and compares what
 * it shows with figures worked out by hand. A Shop brings up the store, an owner account and a
 * signed-in app; the tests seed sales under chosen keys, make the screen, wait until it has
 * settled, then read its cards, table model and details dialog. Some tests go on changing the
 * store while the page shows, is hidden or is gone, and check whether its objects are kept or made
 * again. Loading is asynchronous, so a check on fresh data has to wait for it first.
 */
#include "ui/report/loss_profit_screen.h"

#include "ui/shell/provider_slot.h"
#include "ui/report/report_table.h"
#include "ui/frame_fit.h"
#include "ui/routes.h"
#include "ui/shell/main_frame.h"
#include "ui/shown_whole.h"
#include "ui/shell/side_bar_widget.h"
#include "ui/ui_test_support.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;
using tq::store::Json;

namespace {

// Builds one product line of a sale. The name doubles as the product id, and the prices are taken
// as Json so that a test can store them either as text ("150") or as numbers (50).
Json line(const std::string& name, qint64 quantity, const Json& salePrice,
          const Json& purchasePrice)
{
    // dump() turns the object into text, so the value returned is a JSON string holding JSON: the
    // product list is an array of strings, not of objects.
    return Json{{"product_name", name},   {"product_id", name},
                {"sub_total", salePrice}, {"productPurchasePrice", purchasePrice},
                {"quantity", quantity},   {"item_cart_index", 0}}
        .dump();
}

// Builds a sale record. Each one carries the same purchaseDate, so the row order the tests expect
// cannot come from the date. `lossProfit` is stored as given and is not worked out from `lines`,
// so a test wanting both to agree has to pass matching figures.
Json sale(const std::string& invoice, double total, double due, double lossProfit,
          Json lines = Json::array(), double discount = 0, std::optional<qint64> quantity = {})
{
    Json json = {{"customerName", "Client " + invoice},
                 {"customerPhone", "111"},
                 {"customerType", "Détaillant"},
                 {"invoiceNumber", invoice},
                 {"purchaseDate", "2026-03-04 10:00:00.000"},
                 {"paymentType", "Espèces"},
                 {"totalAmount", total},
                 {"discountAmount", discount},
                 {"lossProfit", lossProfit},
                 {"dueAmount", due},
                 {"returnAmount", 0},
                 {"productList", std::move(lines)}};
    // Left out altogether when not given, rather than stored as 0: the dialog is expected to show
    // an empty quantity in its "Total" row then.
    if (quantity)
        json["totalQuantity"] = *quantity;
    return json;
}

// One shop for one test: its own store, its owner's account and an app signed in to it, so that no
// sales are shared between tests.
struct Shop {
    explicit Shop(const Permissions& role = {})
        : owner(store.signUpOwner("owner@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        // The empty second argument leaves the shop to be the owner's own;
        // aFailedReadReplacesTheWholePage signs in again with another account's uid there.
        app.signIn(owner, {}, role);
    }
    // Stores a sale under `key` in the owner's data. Seeding a key that exists puts the new sale
    // in place of the old one, which is how the tests change a sale.
    void seed(const std::string& key, const Json& value)
    {
        store.seed({owner.uid, "Sales Transition", key}, value);
    }
    // Removed by another till.
    void remove(const std::string& key)
    {
        // This is a URL path, so the blank of "Sales Transition" has to be written %20, whereas
        // seed() passes the plain name as a path part.
        store.send(owner, "DELETE", "/" + owner.uid + "/Sales%20Transition/" + key + ".json");
    }

    // The order of these members matters: they are initialised from top to bottom, and `owner`
    // needs the running store while `app` needs both the folder and the store. They are destroyed
    // in reverse, so the app goes before the store it talks to.
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

// True once the slot has left its loading state and the report's box exists. The box is asked for
// as well because the tests use box() right afterwards without a check.
bool settled(const LossProfitScreen& screen)
{
    return screen.slot()->shown() != ProviderSlot::Shown::Loading && screen.box();
}

// Shows the screen as a window of its own, without the app's router, and runs the event loop for
// up to 10 seconds until the sales have come.
void showAndSettle(LossProfitScreen& screen, QSize size = {1440, 900})
{
    screen.resize(size);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(settled(screen), 10000);
}

// The texts of row `r`, one for each column and in column order, so that tests can pick columns by
// position: mid(7, 2) is the profit and the loss.
QStringList rowOf(const ReportTableModel* model, int r)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells.append(model->text(r, c));
    return cells;
}

QStringList texts(const QList<QLabel*>& labels)
{
    QStringList shown;
    for (const QLabel* label : labels)
        shown.append(label->text());
    return shown;
}

using Rows = QList<QStringList>;

// Why heading or cell `row` of `table` does not show whole (cells and headings keep 6 pixels
// of padding on each side), or an empty text; `cells` are the columns whose text is checked.
// The headings stand on one line where `oneLine`, else they may wrap at their blanks.
QString cutText(const ReportTableView* table, const ReportTableModel* model, int row,
                const QList<int>& cells, bool oneLine = true)
{
    // The widths are summed along the way because columns may each be wide enough for their text
    // and still not fit the table together.
    int widths = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        const int width = table->columnWidth(column);
        widths += width;
        // Headings are checked for each column, before the filter below: `cells` limits the cell
        // texts alone.
        if (const QString heading = cutHeading(*table, column, oneLine); !heading.isEmpty())
            return heading;
        if (!cells.contains(column))
            continue;
        // The "Total" row of the dialog is bold, and bold text is wider, so the text is measured
        // in the weight the model asks for. Where the model gives no font, the default QFont is
        // not bold.
        QFont font = table->font();
        font.setBold(model->index(row, column).data(Qt::FontRole).value<QFont>().bold());
        const QString cell = model->text(row, column);
        // The 12 is the padding of both sides: a text 70 pixels wide needs a column of at least
        // 82.
        if (width < QFontMetrics(font).horizontalAdvance(cell) + 12)
            return u"cell "_s + cell;
    }
    // Beyond the viewport's width the last columns would be reached by scrolling sideways, which
    // counts as cut here.
    if (widths > table->viewport()->width())
        return u"the columns are wider than the table"_s;
    return {};
}

} // namespace

// Lets Json be a column of test data, as in theDialogWorksOutEachLine_data(). The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(tq::store::Json)

class LossProfitScreenTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests and sends the standard paths to test locations, so that the
    // user's own settings and data are not touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void withoutSalesTheCardsReadZero();
    // A slot ending in _data is not run as a test: Qt Test calls it to fill the rows for the test
    // of the same name.
    void theStoredResultsSplitBySign_data();
    void theStoredResultsSplitBySign();
    void whatWasPaidIsTheAmountLessTheDue();
    void theDialogWorksOutEachLine_data();
    void theDialogWorksOutEachLine();
    void theHeadingsAndFiguresShowWhole_data();
    void theHeadingsAndFiguresShowWhole();
    void theWidestFiguresShowWhole_data();
    void theWidestFiguresShowWhole();
    void manySalesShowAsCountedInOnePass();
    void anotherTillsSalesAreFollowed();
    void theFirstSaleMakesThePageAgain();
    void aPageLeftFollowsWhatComesMeanwhile();
    void damagedSalesAreCounted();
    void aFailedReadReplacesTheWholePage();
    void theRouteOpensTheScreen();
    void aPageGoneLeavesItsRowsOnlyToTheSameSales();
};

// An empty store is not an error: the sidebar, the cards and the box with its heading stay, and a
// message takes the place of the table.
void LossProfitScreenTest::withoutSalesTheCardsReadZero()
{
    Shop shop;
    LossProfitScreen screen(shop.app.context);
    showAndSettle(screen, {1024, 768});
    QVERIFY(screen.frame()->sideBar()->isVisible());
    QVERIFY(screen.cards()->isVisible());
    // The order is that of the labels below: number of sales, unpaid, total amount, total profit,
    // total loss. Later tests pick cards by these positions.
    QCOMPARE(screen.cards()->values(),
             (QStringList{u"0"_s, u"XOF 0.0"_s, u"XOF 0.0"_s, u"XOF 0.0"_s, u"XOF 0.0"_s}));
    QCOMPARE(screen.cards()->labels(),
             (QStringList{u"Vente totale"_s, u"Non payé"_s, u"Montant total"_s, u"Bénéfice total"_s,
                          u"Perte totale"_s}));
    QVERIFY(screen.box()->heading()->isVisible());
    QCOMPARE(screen.box()->heading()->text(), u"Perte/Bénéfice"_s);
    QVERIFY(screen.emptyView() && screen.emptyView()->isVisible());
    QCOMPARE(screen.emptyView()->findChild<QLabel*>(u"noDataMessage"_s)->text(),
             u"Aucune transaction trouvée"_s);
    QVERIFY(!screen.box()->table()->isVisible());
}

// Each row gives the stored results and what the cards, the table and the dialog of the newest
// sale make of them. The minus sign stays in the table's loss cell and is dropped in the cards and
// the dialog.
void LossProfitScreenTest::theStoredResultsSplitBySign_data()
{
    QTest::addColumn<QList<double>>("results"); // in store order
    QTest::addColumn<QStringList>("cards");     // "Bénéfice total", "Perte totale"
    QTest::addColumn<Rows>("cells");            // "Profit(+)" and "Perte(-)", newest first
    QTest::addColumn<bool>("loss");             // the newest sale's result box
    QTest::addColumn<QString>("result");

    // Zero falls on the profit side: the profit cell reads "0.0" and the loss cell is empty, not
    // zero.
    QTest::newRow("0 is a profit") << QList<double>{0} << QStringList{u"XOF 0.0"_s, u"XOF 0.0"_s}
                                   << Rows{{u"0.0"_s, QString()}} << false << u"0.0"_s;
    QTest::newRow("300") << QList<double>{300} << QStringList{u"XOF 300.0"_s, u"XOF 0.0"_s}
                         << Rows{{u"300.0"_s, QString()}} << false << u"300.0"_s;
    QTest::newRow("-120") << QList<double>{-120} << QStringList{u"XOF 0.0"_s, u"XOF 120.0"_s}
                          << Rows{{QString(), u"-120.0"_s}} << true << u"120.0"_s;
    // Stored as 300, then -120; the newest comes first, so the loss is the top row and the dialog
    // opened from that row shows 120.0. The cards do not offset the two against each other.
    QTest::newRow("300 and -120") << QList<double>{300, -120}
                                  << QStringList{u"XOF 300.0"_s, u"XOF 120.0"_s}
                                  << Rows{{QString(), u"-120.0"_s}, {u"300.0"_s, QString()}} << true
                                  << u"120.0"_s;
}

void LossProfitScreenTest::theStoredResultsSplitBySign()
{
    QFETCH(QList<double>, results);
    QFETCH(QStringList, cards);
    QFETCH(Rows, cells);
    QFETCH(bool, loss);
    QFETCH(QString, result);
    Shop shop;
    // Keys count from -S0 and invoices from 1, both rising together, so the newest sale has the
    // highest invoice number.
    for (int i = 0; i < results.size(); ++i)
        shop.seed("-S" + std::to_string(i), sale(std::to_string(i + 1), 100, 0, results.at(i)));
    LossProfitScreen screen(shop.app.context);
    showAndSettle(screen);

    // Checks the model against the rules of Qt's item models, and goes on doing so for changes
    // made while it lives.
    QAbstractItemModelTester tester(screen.model());
    // Cards 3 and 4 are the total profit and the total loss.
    QCOMPARE(screen.cards()->values().mid(3), cards);
    QCOMPARE(screen.cards()->values()[0], QString::number(results.size()));
    QVERIFY(screen.box()->table()->isVisible());
    QStringList headers;
    for (int c = 0; c < screen.model()->columnCount(); ++c)
        headers.append(screen.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    QCOMPARE(headers, (QStringList{QString(), u"Date"_s, u"Facture"_s, u"Nom"_s,
                                   u"Montant de vente"_s, u"Payer le montant"_s, u"Montant dû"_s,
                                   u"Profit(+)"_s, u"Perte(-)"_s, u"Action"_s}));
    QCOMPARE(screen.model()->rowCount(), int(cells.size()));
    for (int r = 0; r < cells.size(); ++r) {
        const QStringList row = rowOf(screen.model(), r);
        QCOMPARE(row.mid(7, 2), cells.at(r));
        // The position counts from the top while the invoice counts from the oldest: with two
        // sales the top row has position 1 and invoice 2.
        QCOMPARE(row[0], QString::number(r + 1));
        QCOMPARE(row[2], QString::number(results.size() - r)); // newest first
        QCOMPARE(row[9], u"Montrer >"_s);
    }

    // An item view takes its mouse events on the viewport, and visualRect() is in viewport
    // coordinates, so the click goes there and not to the table. Column 9 is "Montrer >".
    QTest::mouseClick(screen.box()->table()->viewport(), Qt::LeftButton, {},
                      screen.box()->table()->visualRect(screen.model()->index(0, 9)).center());
    LossProfitDetails* dialog = screen.details();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->width(), 820);
    QVERIFY(dialog->resultBox()->isVisible());
    QCOMPARE(dialog->isLoss(), loss);
    QCOMPARE(dialog->resultLabel()->text(), loss ? u"Perte totale"_s : u"Bénéfice total"_s);
    QCOMPARE(dialog->resultValue()->text(), result);
    dialog->closeButton()->click();
    // The dialog need not be gone as soon as the button is clicked, so the check runs the event
    // loop until details() gives null.
    QTRY_VERIFY(!screen.details());
}

// The paid amount is not stored but derived: 500 sold with 200 still due leaves 300 paid.
void LossProfitScreenTest::whatWasPaidIsTheAmountLessTheDue()
{
    Shop shop;
    shop.seed("-S1", sale("1", 500, 200, 50));
    LossProfitScreen screen(shop.app.context);
    showAndSettle(screen);
    // Columns 1 to 6: the stored date without its time, the invoice, the name, the amount, what
    // was paid and what is due.
    QCOMPARE(
        rowOf(screen.model(), 0).mid(1, 6),
        (QStringList{u"2026-03-04"_s, u"1"_s, u"Client 1"_s, u"500.0"_s, u"300.0"_s, u"200.0"_s}));
    // The second card holds the 200 still due and the third the full 500, due part included.
    QCOMPARE(screen.cards()->values().mid(0, 3),
             (QStringList{u"1"_s, u"XOF 200.0"_s, u"XOF 500.0"_s}));
}

// The dialog works from the product lines, each giving quantity x (sale price - purchase price),
// put under profit or loss by its sign. The summary lists the profit, the loss and the discount,
// the last two written with a minus.
void LossProfitScreenTest::theDialogWorksOutEachLine_data()
{
    QTest::addColumn<Json>("stored");
    QTest::addColumn<Rows>("rows"); // the lines, then "Total"
    QTest::addColumn<QStringList>("summary");
    QTest::addColumn<QString>("title");

    // Riz gives 2 x (150 - 100) = 100 profit and Sucre 1 x (80 - 90) = 10 loss. With the discount
    // of 20 that makes 100 - 10 - 20 = 70, the result stored with the sale.
    const Json twoLines = Json::array({line("Riz", 2, "150", "100"), line("Sucre", 1, "80", "90")});
    QTest::newRow("two lines and a discount")
        << sale("12", 360, 0, 70, twoLines, 20, 3)
        << Rows{{u"Riz"_s, u"2"_s, u"100"_s, u"150"_s, u"100.0"_s, QString()},
                {u"Sucre"_s, u"1"_s, u"90"_s, u"80"_s, QString(), u"10.0"_s},
                {u"Total"_s, u"3"_s, QString(), QString(), u"100.0"_s, u"10.0"_s}}
        << QStringList{u"100.0"_s, u"- 10.0"_s, u"- 20.0"_s} << u"Facture: 12 - Client 12"_s;
    // In binary floating point 0.1 x 3 comes out a little above 0.3, so this row checks that the
    // figure is shown rounded. A purchase price of "0" is a real price, not a missing one.
    QTest::newRow("0.1 x 3 bought at 0")
        << sale("13", 0.3, 0, 0.3, Json::array({line("Bonbon", 3, "0.1", "0")}), 0, 3)
        << Rows{{u"Bonbon"_s, u"3"_s, u"0"_s, u"0.1"_s, u"0.3"_s, QString()},
                {u"Total"_s, u"3"_s, QString(), QString(), u"0.3"_s, u"0.0"_s}}
        << QStringList{u"0.3"_s, u"- 0.0"_s, u"- 0.0"_s} << u"Facture: 13 - Client 13"_s;
    // A price stored as a number is shown with one decimal, 50 as "50.0", while a price stored as
    // text keeps its text, "150" in the first row.
    QTest::newRow("numbers as stored prices")
        << sale("14", 50, 0, 10, Json::array({line("Lait", 1, 50, 40)}), 0, 1)
        << Rows{{u"Lait"_s, u"1"_s, u"40.0"_s, u"50.0"_s, u"10.0"_s, QString()},
                {u"Total"_s, u"1"_s, QString(), QString(), u"10.0"_s, u"0.0"_s}}
        << QStringList{u"10.0"_s, u"- 0.0"_s, u"- 0.0"_s} << u"Facture: 14 - Client 14"_s;
    // A line whose price does not read shows its texts and counts in no total.
    QTest::newRow("a line that does not read")
        << sale("15", 90, 0, 5,
                Json::array({line("Huile", 1, "abc", "100"), line("Sel", 1, "10", "5")}), 0, 2)
        << Rows{{u"Huile"_s, u"1"_s, u"100"_s, u"abc"_s, QString(), QString()},
                {u"Sel"_s, u"1"_s, u"5"_s, u"10"_s, u"5.0"_s, QString()},
                {u"Total"_s, u"2"_s, QString(), QString(), u"5.0"_s, u"0.0"_s}}
        << QStringList{u"5.0"_s, u"- 0.0"_s, u"- 0.0"_s} << u"Facture: 15 - Client 15"_s;
    // Without lines: the heading row and "Total"; without a stored quantity its cell is empty.
    QTest::newRow("a sale without lines")
        << sale("16", 10, 0, 0)
        << Rows{{u"Total"_s, QString(), QString(), QString(), u"0.0"_s, u"0.0"_s}}
        << QStringList{u"0.0"_s, u"- 0.0"_s, u"- 0.0"_s} << u"Facture: 16 - Client 16"_s;
}

void LossProfitScreenTest::theDialogWorksOutEachLine()
{
    QFETCH(Json, stored);
    QFETCH(Rows, rows);
    QFETCH(QStringList, summary);
    QFETCH(QString, title);
    Shop shop;
    shop.seed("-S1", stored);
    LossProfitScreen screen(shop.app.context);
    showAndSettle(screen, {1024, 768});
    // Opens the details of row 0 directly; the click on "Montrer >" is covered by
    // theStoredResultsSplitBySign().
    LossProfitDetails* dialog = screen.showDetails(0);
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->title()->isVisible());
    QCOMPARE(dialog->title()->text(), title);
    QVERIFY(dialog->table()->isVisible());
    QAbstractItemModelTester tester(dialog->model());
    QStringList headers;
    for (int c = 0; c < dialog->model()->columnCount(); ++c)
        headers.append(dialog->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    QCOMPARE(headers, (QStringList{u"Nom de l'article"_s, u"Quantité"_s, u"Prix d'achat"_s,
                                   u"Prix de vente"_s, u"Profit"_s, u"Perte"_s}));
    QCOMPARE(dialog->model()->rowCount(), int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(rowOf(dialog->model(), r), rows.at(r));
    // The last row is "Total", and the model marks it bold through its font role, which cutText()
    // also relies on to measure it.
    const QModelIndex total = dialog->model()->index(int(rows.size()) - 1, 0);
    QVERIFY(dialog->model()->data(total, Qt::FontRole).value<QFont>().bold());
    // The profit, the loss and the discount, in the order the dialog lists them.
    QCOMPARE(texts(dialog->summaryValues()), summary);
    for (QLabel* value : dialog->summaryValues())
        QVERIFY(value->isVisible());
}

void LossProfitScreenTest::theHeadingsAndFiguresShowWhole_data()
{
    QTest::addColumn<QSize>("size");

    // On the small screen the headings wider than their figures wrap at their blanks: on one
    // line the nine columns of figures, dates, invoices and "Montrer >" alone would be wider
    // than the frame leaves the table, with nothing left for the names.
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1440x900") << QSize(1440, 900);
}

void LossProfitScreenTest::theHeadingsAndFiguresShowWhole()
{
    QFETCH(QSize, size);
    Shop shop;
    // The dialog's widest profit comes from this line: 9999 x (98765.5 - 12345.5) = 864113580.
    const Json lines = Json::array({line("Riz", 9999, "12345.5", "98765.5")});
    // One sale is a large loss and the other a large profit, so that both result columns hold a
    // nine-digit figure at once. The paid amount here is 123456789.5 - 23856729.5 = 99600060.
    shop.seed("-S1", sale("123456", 123456789.5, 23856729.5, -864197532.5, lines, 0, 9999));
    shop.seed("-S2", sale("123457", 987654321.5, 0, 864197532.5));
    shop.app.window.resize(size);
    shop.app.window.show();
    auto* screen = new LossProfitScreen(shop.app.context);
    // Unlike showAndSettle(), this puts the page into the app's window, so that the table gets the
    // width it has in use.
    shop.app.router.pushPage(screen);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen), 10000);
    ReportTableView* table = screen->box()->table();
    QVERIFY(table->isVisible());
    // The date, the amount, the paid and due amounts, the profit and the loss. The name is left
    // out, as it may wrap.
    const QList<int> figures{1, 4, 5, 6, 7, 8};
    // At 1024 the headings may wrap at their blanks; from 1080 on each has to stand on one line.
    const bool oneLine = size.width() >= 1080;
    for (int row = 0; row < screen->model()->rowCount(); ++row) {
        const QString cut = cutText(table, screen->model(), row, figures, oneLine);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // Looks for the sale with product lines by its invoice instead of relying on the row order;
    // without lines the dialog would have just its "Total" row to measure.
    const int withLines = screen->model()->text(0, 2) == u"123456"_s ? 0 : 1;
    LossProfitDetails* dialog = screen->showDetails(withLines);
    QVERIFY(dialog && dialog->table()->isVisible());
    for (int row = 0; row < dialog->model()->rowCount(); ++row) {
        // Column 0 is the product's name and is not checked. The headings must stand on one line
        // at both window sizes, since `oneLine` is left at its default.
        const QString cut = cutText(dialog->table(), dialog->model(), row, {1, 2, 3, 4, 5});
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
}

void LossProfitScreenTest::theWidestFiguresShowWhole_data()
{
    // The rows come from a shared helper; the test reads the window size from their `window`
    // column.
    addWindowRows();
}

// A shop of 20,000 sales of seven-digit amounts, by parties of 55-character names and 10-digit
// phones: the page keeps the frame's width with "Montrer >" inside, the cards' figures, the
// headings, the positions up to 20000, the dates, the invoices and the amounts stand whole on
// one line, and a name wraps within its row.
void LossProfitScreenTest::theWidestFiguresShowWhole()
{
    QFETCH(QSize, window);
    constexpr int count = 20000;
    Shop shop;
    Json records = Json::object();
    for (int i = 1; i <= count; ++i) {
        // Even sales are losses with nothing due, odd ones are profits with 8765432.5 due, so the
        // sums grow large on both sides: the 10000 odd sales alone make 12345675000 of profit.
        const bool loss = i % 2 == 0;
        Json record =
            sale(std::to_string(i), 9876543.5, loss ? 0 : 8765432.5, loss ? -1234567.5 : 1234567.5);
        record["customerName"] = "Établissements Commerciaux Ouest-Africains Diallo & Fils";
        record["customerPhone"] = "0505050505";
        // The offset gives each key seven digits, so that sorting the keys as text keeps the sales
        // in number order; without it "-S10" would come before "-S2".
        records["-S" + std::to_string(1000000 + i)] = std::move(record);
    }
    // All the sales are stored in one write, as one object of records, instead of 20000 separate
    // ones.
    shop.store.seed({shop.owner.uid, "Sales Transition"}, records);
    shop.app.window.resize(window);
    shop.app.window.show();
    auto* screen = new LossProfitScreen(shop.app.context);
    shop.app.router.pushPage(screen);
    // Twice the usual wait, since 20000 sales have to be read and laid out.
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen), 20000);
    // Lets the events still queued, such as layout changes, run before widths are measured.
    QCoreApplication::processEvents();
    const MainFrame& frame = *screen->frame();
    QVERIFY2(keepsTheFrameWidth(frame),
             qPrintable(u"content area %1"_s.arg(frame.contentArea()->width())));
    // Found by object name, so the labels of the figures in the cards have to keep the name
    // "cardValue".
    for (QLabel* value : screen->cards()->findChildren<QLabel*>(u"cardValue"_s)) {
        QVERIFY(value->isVisible());
        QVERIFY2(showsWhole(value), qPrintable(shownWholeReport(value)));
    }
    const ReportTableView* table = screen->box()->table();
    QVERIFY(lastColumnInside(frame, *table));
    const QAbstractItemModel* model = table->model();
    QCOMPARE(model->rowCount(), count);
    // The position in the last row is the longest of the table, five digits.
    QCOMPARE(model->index(count - 1, 0).data().toString(), u"20000"_s);
    // In the narrow frame the headings wider than their figures wrap at their blanks.
    const bool oneLine = window.width() >= 1080;
    // The name column, whose cells alone may take more than one line in the check below.
    constexpr int name = 3;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString cut = cutHeading(*table, column, oneLine);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // The top two rows are sales 20000 and 19999, a loss and a profit, so both kinds are
        // measured; the last row has the longest position. Measuring all 20000 rows would add no
        // new widths of amounts.
        for (int row : {0, 1, count - 1}) {
            const QString cell =
                cutCell(*table, model->index(row, column), column == name, kReportCellTextRoom);
            QVERIFY2(cell.isEmpty(), qPrintable(cell));
        }
    }
}

// Enough sales to be counted in parts side by side: the cards, the rows and the columns fitted
// to the longest invoice and amounts are those of a count in one pass, whichever part holds
// the longest (the newest of equal ones).
void LossProfitScreenTest::manySalesShowAsCountedInOnePass()
{
    constexpr int count = 20000;
    Shop shop;
    Json records = Json::object();
    for (int i = 1; i <= count; ++i) {
        std::string invoice = std::to_string(i);
        if (i == 3 || i == count - 3)
            invoice = "LONGEST-" + std::to_string(i); // as long as each other
        // One sale near the old end has by far the widest amount, so its column comes out too
        // narrow if the part holding it is left out of the fit.
        const double total = i == 5 ? 987654321.5 : 1000 + i % 97;
        // The widest loss sits near the new end instead, in sale 19999. Among the others,
        // multiples of 3 are losses or zero and the rest are profits or zero.
        const double lossProfit = i == count - 1 ? -12345678.25 : (i % 3 == 0 ? -(i % 50) : i % 70);
        records["-S" + std::to_string(1000000 + i)] =
            sale(invoice, total, i % 4 == 0 ? 30 : 0, lossProfit);
    }
    shop.store.seed({shop.owner.uid, "Sales Transition"}, records);
    // Collects what a page shows when the sales are counted with the given number of threads: the
    // cards, some rows and the width of each column. `pool` is declared before the screen, so it
    // outlives it.
    const auto shown = [&shop](int threads) {
        const PoolThreads pool(threads);
        LossProfitScreen screen(shop.app.context);
        showAndSettle(screen);
        QStringList seen = screen.cards()->values();
        // Both ends of the table and the two rows in its middle, where parts counted separately
        // are likely to meet. Row r holds sale 20000 - r, so row 1 is the widest loss.
        for (int r : {0, 1, count / 2 - 1, count / 2, count - 4, count - 2, count - 1})
            seen.append(rowOf(screen.model(), r).join(u'|'));
        for (int c = 0; c < screen.model()->columnCount(); ++c)
            seen.append(QString::number(screen.box()->table()->columnWidth(c)));
        return seen;
    };
    // Four threads must give the same as one, down to the column widths.
    QCOMPARE(shown(4), shown(1));
}

// While the screen shows, the sales another till stores, changes or removes rework their rows
// and the cards; the page, its table and its model stay the same objects.
void LossProfitScreenTest::anotherTillsSalesAreFollowed()
{
    Shop shop;
    shop.seed("-S1", sale("1", 100, 0, 10));
    shop.seed("-S2", sale("2", 200, 50, -20));
    LossProfitScreen screen(shop.app.context);
    showAndSettle(screen);
    // A QPointer turns null when its object is deleted, so a page made anew cannot pass for the
    // old one by landing at the same address.
    const QPointer<MainFrame> frame = screen.frame();
    const QPointer<ReportCards> cards = screen.cards();
    const QPointer<ReportTableModel> model = screen.model();
    ReportTableView* table = screen.box()->table();
    // Reads the invoice column from top to bottom, newest sale first.
    const auto invoices = [&screen] {
        QStringList shown;
        for (int r = 0; r < screen.model()->rowCount(); ++r)
            shown.append(screen.model()->text(r, 2));
        return shown;
    };
    // True while the screen still has the frame, cards, model and table it started with, so that
    // an update in place can be told from a page made again.
    const auto same = [&] {
        return frame == screen.frame() && cards == screen.cards() && model == screen.model() &&
               table == screen.box()->table();
    };

    // The third sale brings the amounts to 100 + 200 + 300 = 600, the due to 50 + 100 = 150 and
    // the profit to 10 + 30 = 40; the loss stays 20.
    shop.seed("-S3", sale("3", 300, 100, 30));
    QTRY_COMPARE_WITH_TIMEOUT(invoices(), (QStringList{u"3"_s, u"2"_s, u"1"_s}), 10000);
    QVERIFY(same());
    QVERIFY(table->isVisible());
    QCOMPARE(rowOf(model, 0),
             (QStringList{u"1"_s, u"2026-03-04"_s, u"3"_s, u"Client 3"_s, u"300.0"_s, u"200.0"_s,
                          u"100.0"_s, u"30.0"_s, QString(), u"Montrer >"_s}));
    // The oldest sale has moved down a row, and its position must follow from 2 to 3.
    QCOMPARE(model->text(2, 0), u"3"_s);
    QCOMPARE(cards->values(),
             (QStringList{u"3"_s, u"XOF 150.0"_s, u"XOF 600.0"_s, u"XOF 40.0"_s, u"XOF 20.0"_s}));

    // A wider amount widens its column: it shows whole.
    shop.seed("-S1", sale("1", 123456789.5, 0, -5));
    // Sale 1 turns from a profit of 10 into a loss of 5: the old figure has to leave the profit
    // card (40 to 30) as the new one enters the loss card (20 to 25). The total becomes
    // 123456789.5 + 200 + 300.
    QTRY_COMPARE_WITH_TIMEOUT(model->text(2, 4), u"123456789.5"_s, 10000);
    QVERIFY(same());
    QCOMPARE(model->text(2, 8), u"-5.0"_s);
    QCOMPARE(cards->values(), (QStringList{u"3"_s, u"XOF 150.0"_s, u"XOF 123457289.5"_s,
                                           u"XOF 30.0"_s, u"XOF 25.0"_s}));
    QCOMPARE(cutText(table, model, 2, {1, 4, 5, 6, 7, 8}), QString());

    // Taking out sale 2 takes its 200, its 50 due and its loss of 20 out of the cards again, and
    // sale 1 moves up to position 2.
    shop.remove("-S2");
    QTRY_COMPARE_WITH_TIMEOUT(invoices(), (QStringList{u"3"_s, u"1"_s}), 10000);
    QVERIFY(same());
    QCOMPARE(model->text(1, 0), u"2"_s);
    QCOMPARE(cards->values(), (QStringList{u"2"_s, u"XOF 100.0"_s, u"XOF 123457089.5"_s,
                                           u"XOF 30.0"_s, u"XOF 5.0"_s}));

    // The details of a sale stay as opened while the sale changes under them.
    LossProfitDetails* details = screen.showDetails(0);
    QVERIFY(details && details->isVisible());
    shop.seed("-S3", sale("3", 300, 100, -70));
    QTRY_COMPARE_WITH_TIMEOUT(model->text(0, 8), u"-70.0"_s, 10000);
    QCOMPARE(screen.details(), details);
    QVERIFY(details->isVisible());
    // The table already reads -70.0 for this sale, while the open dialog keeps the 30 it was
    // opened with.
    QCOMPARE(details->resultValue()->text(), u"30.0"_s);
    QVERIFY(same());
}

// A table going from no row to rows swaps the empty picture for it: the page is made again.
void LossProfitScreenTest::theFirstSaleMakesThePageAgain()
{
    Shop shop;
    LossProfitScreen screen(shop.app.context);
    showAndSettle(screen);
    QVERIFY(screen.emptyView() && screen.emptyView()->isVisible());
    // Kept to tell the old model from the new one; it turns null if the old model is deleted with
    // its page.
    const QPointer<ReportTableModel> before = screen.model();
    shop.seed("-S1", sale("1", 100, 0, 10));
    // model() is tested for null first, because the page is being replaced while this waits.
    QTRY_VERIFY_WITH_TIMEOUT(screen.model() && screen.model()->rowCount() == 1, 10000);
    QVERIFY(screen.model() != before.data());
    QVERIFY(!screen.emptyView());
    QVERIFY(screen.box()->table()->isVisible());
    QCOMPARE(screen.cards()->values()[0], u"1"_s);
}

// Left, the page is kept a while and follows the sales meanwhile, a whole new list of them
// too: opened again it is the same page, showing what a page made now shows.
void LossProfitScreenTest::aPageLeftFollowsWhatComesMeanwhile()
{
    Shop shop;
    shop.seed("-S1", sale("1", 100, 0, 10));
    shop.seed("-S2", sale("2", 200, 50, -20));
    // `page` is the widget the router handles and `screen` the report in it; the page is compared
    // by pointer later on.
    const auto [page, screen] = shop.app.openOverAPage<LossProfitScreen>(u"/Loss_Profit"_s);
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen), 10000);
    // Going back hides the page without destroying it: the router still finds it under its route.
    shop.app.router.pop();
    QCOMPARE(shop.app.router.keptPage(u"/Loss_Profit"_s), page);
    QVERIFY(!screen->isVisible());

    shop.seed("-S3", sale("3", 300, 100, 30));
    shop.seed("-S1", sale("1", 150, 0, -5));
    // Single changes reach the page even while it is hidden: first the new sale is waited for,
    // then the new amount of sale 1, which as the oldest is in row 2.
    QTRY_COMPARE_WITH_TIMEOUT(screen->model()->rowCount(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(screen->model()->text(2, 4), u"150.0"_s, 10000);
    // A whole new list, which a hidden page does not follow: made again once shown.
    shop.app.providers.transitionProvider.refresh();
    shop.remove("-S2");
    // Waits on the provider's own records and not on the page, which is still hidden here. data()
    // is tested first, as it may be null while the list is read again.
    QTRY_VERIFY_WITH_TIMEOUT(shop.app.providers.transitionProvider.data() &&
                                 shop.app.providers.transitionProvider.data()->records.size() == 2,
                             10000);

    // Opening the route again must give back the same widget, not a new one.
    QCOMPARE(shop.app.router.push(u"/Loss_Profit"_s), page);
    // The row count is waited for too, because the page could count as settled while still showing
    // the three sales from before.
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen) && screen->model()->rowCount() == 2, 10000);
    QVERIFY(screen->box()->table()->isVisible());
    QVERIFY(screen->cards()->isVisible());
    LossProfitScreen fresh(shop.app.context);
    showAndSettle(fresh);
    // The reopened page is compared with one made just now from the same sales, so figures left
    // over from before the refresh would show up.
    QCOMPARE(shownFigures(*screen), shownFigures(fresh));
}

void LossProfitScreenTest::damagedSalesAreCounted()
{
    Shop shop;
    shop.seed("-S1", sale("1", 100, 0, 10));
    // An array where a record should be: such an entry gets no row and is counted in the label
    // instead, and the good sale beside it is still shown.
    shop.seed("-S2", Json::array({1, 2}));
    LossProfitScreen screen(shop.app.context);
    showAndSettle(screen);
    QCOMPARE(screen.model()->rowCount(), 1);
    QVERIFY(screen.skippedLabel() && screen.skippedLabel()->isVisible());
    QCOMPARE(screen.skippedLabel()->text(), u"Ventes illisibles non affichées : 1"_s);
}

// The owner is signed in but pointed at another account's shop, so the sales cannot be read and
// the slot has to show its error.
void LossProfitScreenTest::aFailedReadReplacesTheWholePage()
{
    Shop shop;
    const Account other = shop.store.signUpOwner("other@example.com");
    shop.app.signIn(shop.owner, QString::fromStdString(other.uid));
    LossProfitScreen screen(shop.app.context);
    // Shown by hand rather than with showAndSettle(), which would wait for a report box that an
    // error page is not expected to have.
    screen.resize(1024, 768);
    screen.show();
    QTRY_COMPARE_WITH_TIMEOUT(screen.slot()->shown(), ProviderSlot::Shown::Error, 10000);
    QVERIFY(!screen.slot()->errorText().isEmpty());
    // The sidebar goes with the rest of the page.
    QVERIFY(!screen.frame());
    QVERIFY(!screen.findChild<SideBarWidget*>());
}

void LossProfitScreenTest::theRouteOpensTheScreen()
{
    Shop shop;
    registerRoutes(shop.app.context);
    shop.app.window.show();
    QWidget* page = shop.app.router.push(u"/Loss_Profit"_s);
    QVERIFY(page);
    // The route may give the screen itself or a page holding it; both are accepted.
    auto* screen = qobject_cast<LossProfitScreen*>(page);
    if (!screen)
        screen = page->findChild<LossProfitScreen*>();
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen), 10000);
    QVERIFY(screen->isVisible());

    // The role is passed at sign-in, so a second shop is made for it. Without the loss and profit
    // permission the same route must be refused.
    Permissions role;
    role.lossProfitPermission = false;
    Shop clerk(role);
    registerRoutes(clerk.app.context);
    QCOMPARE(clerk.app.router.resolve(u"/Loss_Profit"_s), Router::Outcome::Refused);
}

// A page that goes leaves its rows to the next page made on the same sales; a sale booked or
// changed meanwhile has the next page make them again.
void LossProfitScreenTest::aPageGoneLeavesItsRowsOnlyToTheSameSales()
{
    Shop shop;
    shop.seed("-S1", sale("1", 100, 0, 10));
    shop.seed("-S2", sale("2", 200, 50, -20));
    ProviderBase& sales = shop.app.context.providers.transitionProvider;
    // Has to be a named variable although it is not read again: a temporary would end at once and
    // the watch with it.
    const ProviderWatch followed = sales.watch(); // another screen follows the sales all along
    // The rows left behind are looked up as a child object of the provider, by name, so that name
    // has to match the one the screen gives them.
    const auto kept = [&sales] {
        return sales.findChild<QObject*>(u"keptLossProfitRows"_s) != nullptr;
    };
    // The cards and all the rows as text, so that two pages can be compared in one go.
    const auto shown = [](const LossProfitScreen& screen) {
        QStringList rows = screen.cards()->values();
        for (int r = 0; r < screen.model()->rowCount(); ++r)
            rows.append(rowOf(screen.model(), r).join(u'|'));
        return rows;
    };
    auto page = std::make_unique<LossProfitScreen>(shop.app.context);
    showAndSettle(*page);
    const QStringList first = shown(*page);
    // Destroying the page is what leaves the rows behind, hence the check right after it; the next
    // page must then show the same figures.
    page.reset();
    QVERIFY(kept());
    page = std::make_unique<LossProfitScreen>(shop.app.context);
    showAndSettle(*page);
    QCOMPARE(shown(*page), first);
    QVERIFY(page->box()->table()->isVisible());

    // One change adds a sale and the other replaces an existing one; both have to make the rows
    // left behind out of date.
    const std::pair<std::string, Json> changes[] = {{"-S3", sale("3", 300, 100, 30)},
                                                    {"-S1", sale("1", 150, 0, -5)}};
    for (const auto& [key, value] : changes) {
        // The page goes first, so that the change arrives while nothing but the rows left behind
        // could hold the old figures. They must be dropped by the change itself, before another
        // page is made.
        page.reset();
        QVERIFY(kept());
        shop.seed(key, value);
        QTRY_VERIFY_WITH_TIMEOUT(!kept(), 10000);
        page = std::make_unique<LossProfitScreen>(shop.app.context);
        showAndSettle(*page);
        // A second page on the same sales, made while the first still stands, has to show the same
        // figures.
        LossProfitScreen fresh(shop.app.context);
        showAndSettle(fresh);
        QCOMPARE(shown(*page), shown(fresh));
    }
    // Both changes have added up by now: sale 3 is there, and sale 1, the oldest and so in row 2,
    // has its new amount.
    QCOMPARE(page->model()->rowCount(), 3);
    QCOMPARE(page->model()->text(2, 4), u"150.0"_s);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it.
QTEST_MAIN(LossProfitScreenTest)
#include "loss_profit_screen_test.moc"
