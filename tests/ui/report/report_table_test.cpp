#include "ui/report/report_table.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// A page as the screens lay one out: cards above, the report's box taking the rest.
struct Page {
    QScrollArea area;
    ReportTableModel* model;
    ReportTableView* table = nullptr;
    QWidget* cards;

    Page(int rows, int lines, const QString& name)
        : model(new ReportTableModel({{QString()}, {u"Nom"_s}, {u"Montant"_s, true}}))
        , cards(new QWidget)
    {
        model->setRows(rows, [name](int r, int c, int role) -> QVariant {
            if (role != Qt::DisplayRole)
                return {};
            return c == 0   ? QVariant(QString::number(r + 1))
                   : c == 1 ? QVariant(name)
                            : QVariant(u"1250"_s);
        });
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        cards->setFixedHeight(120);
        column->addWidget(cards);
        auto* box = new ReportBox(u"Rapport"_s, nullptr, model, lines, QString());
        table = box->table();
        table->fitPositionColumn();
        table->fitColumn(2, u"000000"_s);
        column->addWidget(box, 1);
        column->addStretch(0);
        area.setWidgetResizable(true);
        area.setWidget(content);
    }
};

} // namespace

class ReportTableTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reachesTheLastRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lines");
        // Held whole, either would pass the tallest height a widget may take.
        QTest::newRow("four lines") << 200'000 << 4;
        QTest::newRow("two lines") << 400'000 << 2;
    }

    // A long table scrolls itself to its last row, which then stands in sight; the page keeps
    // the window's height.
    void reachesTheLastRow()
    {
        QFETCH(int, rows);
        QFETCH(int, lines);
        Page page(rows, lines, u"Client"_s);
        page.area.resize(900, 700);
        page.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        QVERIFY(page.table->isVisible());
        QVERIFY(page.table->verticalScrollBar()->isVisible());
        QVERIFY(page.area.widget()->height() <= page.area.viewport()->height());
        QVERIFY(page.table->height() > 300); // it fills the rest of the page

        page.table->scrollToBottom();
        QApplication::processEvents();
        const QModelIndex last = page.model->index(rows - 1, 1);
        const QRect cell = page.table->visualRect(last);
        QVERIFY2(
            page.table->viewport()->rect().contains(cell),
            qPrintable(
                u"%1,%2 %3x%4"_s.arg(cell.x()).arg(cell.y()).arg(cell.width()).arg(cell.height())));
        QCOMPARE(page.model->text(rows - 1, 0), QString::number(rows));
    }

    // A long name makes the rows in sight grow, the last one still whole once scrolled to.
    void growsTheRowsInSight()
    {
        const QString name =
            u"Établissements commerciaux réunis de la grande avenue "_s.repeated(6);
        Page page(50'000, 2, name);
        page.area.resize(700, 600);
        page.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        const int base = page.table->verticalHeader()->defaultSectionSize();
        QVERIFY(page.table->rowHeight(0) > base);
        page.table->scrollToBottom();
        QApplication::processEvents();
        const int last = page.model->rowCount() - 1;
        QVERIFY(page.table->rowHeight(last) > base);
        QVERIFY(page.table->viewport()->rect().contains(
            page.table->visualRect(page.model->index(last, 1))));
        // The rows far from sight were never measured.
        QCOMPARE(page.table->rowHeight(last / 2), base);
    }

    // A table measured whole, shown with its page in one turn: its rows are measured at the
    // widths the header spreads, not at those it had before (where every name wraps); a row
    // holds two lines.
    void measuresAtTheSpreadWidths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("grows");
        QTest::newRow("a line at that width") << u"Établissements Konan et fils"_s << false;
        QTest::newRow("longer than the column")
            << u"Établissements commerciaux réunis de la grande avenue "_s.repeated(8) << true;
    }

    void measuresAtTheSpreadWidths()
    {
        QFETCH(QString, name);
        QFETCH(bool, grows);
        Page page(300, 2, name);
        page.area.resize(1200, 700);
        page.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        QApplication::processEvents();
        QVERIFY(page.table->isVisible());
        const int base = page.table->verticalHeader()->defaultSectionSize();
        for (const int row : {0, 150, 299}) {
            if (grows)
                QVERIFY(page.table->rowHeight(row) > base);
            else
                QCOMPARE(page.table->rowHeight(row), base);
        }
    }

    // A short table is as tall as its rows, the rest of the page staying below it; a small
    // window scrolls the page to show the cards, the table keeping some rows in sight.
    void shortTableAndSmallWindow()
    {
        Page few(3, 2, u"Client"_s);
        few.area.resize(900, 700);
        few.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&few.area));
        QVERIFY(!few.table->verticalScrollBar()->isVisible());
        const int rows = few.table->horizontalHeader()->height() + 3 * few.table->rowHeight(0);
        QVERIFY(few.table->height() >= rows);
        QVERIFY(few.table->height() <= rows + 4);

        Page many(5'000, 2, u"Client"_s);
        many.area.resize(900, 260);
        many.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&many.area));
        QApplication::processEvents();
        QVERIFY(many.area.verticalScrollBar()->isVisible());
        QVERIFY(many.table->height() >= 4 * many.table->rowHeight(0));
        QVERIFY(many.table->verticalScrollBar()->isVisible());
    }

    // A row that comes with a longer figure widens its column, one that goes narrows none; the
    // positions widen at the thousandth row.
    void widensForTheRowsThatCome()
    {
        QStringList amounts(999, u"12.5"_s);
        auto* model = new ReportTableModel({{QString()}, {u"Nom"_s}, {u"Montant"_s, true}});
        model->setRows(int(amounts.size()), [&amounts](int r, int c, int role) -> QVariant {
            if (role != Qt::DisplayRole || r < 0 || r >= amounts.size())
                return {};
            return c == 0 ? QVariant(QString::number(r + 1))
                          : QVariant(c == 1 ? u"Client"_s : amounts.at(r));
        });
        ReportTableView table(model, 2);
        table.fitPositionColumn();
        table.fitColumnToCells(2);
        table.resize(900, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const int position = table.columnWidth(0);
        const int amount = table.columnWidth(2);

        amounts.prepend(u"98765432.5"_s);
        model->insertRowsAt(0, 1);
        table.fitColumnsToRow(0);
        const QFontMetrics metrics(table.font());
        QVERIFY(table.columnWidth(2) >= metrics.horizontalAdvance(u"98765432.5"_s) + 12);
        QVERIFY(table.columnWidth(0) > position);

        const int wide = table.columnWidth(2);
        amounts.removeFirst();
        model->removeRowsAt(0, 1);
        QCOMPARE(table.columnWidth(2), wide);
        QVERIFY(wide > amount);
    }

    // Columns that share the width: the header spreads them a turn after the table's own
    // resize. Widened, then narrowed, the heading row is that of a table shown at that width
    // (one line where there is room, the long headings wrapped where there is none).
    void headingsFollowSharedColumns()
    {
        const auto shown = [](int width) {
            auto* model = new ReportTableModel({{QString()},
                                                {u"Nom"_s},
                                                {u"Type de la partie"_s},
                                                {u"Montant total"_s},
                                                {u"Montant dû"_s}});
            model->setRows(3, [](int, int, int) { return QVariant(); });
            auto table = std::make_unique<ReportTableView>(model, 2);
            table->fixColumn(0, 48);
            table->resize(width, 300);
            table->show();
            return table;
        };
        const auto heading = [](const ReportTableView& table) {
            return table.horizontalHeader()->height();
        };
        std::unique_ptr<ReportTableView> narrow = shown(260);
        std::unique_ptr<ReportTableView> wide = shown(1100);
        QVERIFY(QTest::qWaitForWindowExposed(wide.get()));
        QTRY_VERIFY(heading(*narrow) > heading(*wide));

        std::unique_ptr<ReportTableView> table = shown(260);
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        QTRY_COMPARE(heading(*table), heading(*narrow));
        table->resize(1100, 300);
        QTRY_COMPARE(heading(*table), heading(*wide));
        QTest::qWait(50); // nothing comes after to wrap them again
        QCOMPARE(heading(*table), heading(*wide));
        table->resize(260, 300);
        QTRY_COMPARE(heading(*table), heading(*narrow));
        QTest::qWait(50);
        QCOMPARE(heading(*table), heading(*narrow));
    }
};

QTEST_MAIN(ReportTableTest)
#include "report_table_test.moc"
