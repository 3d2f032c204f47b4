// Times the ledger and the loss and profit screens on the store holding a whole shop: each
// opened from the sidebar until its table shows (nothing followed, with the longest time the
// window's thread was held, then with its lists followed, against a plain GET of what it read),
// a change of party type, the details of the party with the most sales and a change of their
// period; sales booked by another till while each is shown, until they show; then the ledger's
// computation alone (cards, party totals, rows) over 5,000 to 40,000 sales with 250 to 2,000
// parties.
//   tallyquill-bench-ledger --shop FILE.json [--runs N] [--data DIR] [--separate-store]

#include "app_bench.h"
#include "provider/provider_scope.h"
#include "ui/my_app.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/ledger_screen.h"
#include "ui/report/loss_profit_screen.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

#include <QApplication>
#include <QPointer>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using tq::bench::forgetAll;
using tq::bench::median;
using tq::bench::pause;
using tq::bench::since;

template <typename T> T* topPage(tq::Router& router)
{
    QWidget* page = router.current();
    if (page == nullptr)
        return nullptr;
    if (auto* own = qobject_cast<T*>(page))
        return own;
    return page->findChild<T*>();
}

// Opens `route` from the sidebar and waits until the screen's table (or its empty state) shows.
template <typename T> QCoro::Task<T*> open(tq::AppContext& app, QString route)
{
    app.router.openFromSidebar(route);
    T* screen = topPage<T>(app.router);
    while (screen != nullptr && screen->slot()->shown() == tq::ProviderSlot::Shown::Loading)
        co_await pause(1);
    QApplication::processEvents(); // laid out and painted
    co_return screen;
}

template <typename T> void printSpread(const char* what, const std::vector<T>& values)
{
    std::printf("%s median %.1f ms, max %.1f ms", what, median(values),
                *std::max_element(values.begin(), values.end()));
}

// Each run opens the screen with nothing followed, then again with its lists still followed,
// then reads the collections of the first opening by a plain GET, all at once.
template <typename T>
QCoro::Task<std::vector<double>> openings(tq::AppContext& app, tq::bench::ReadMeter& meter,
                                          QString node, QString route, int runs, const char* name)
{
    tq::bench::BlockMeter block;
    std::vector<double> times, held, live, liveHeld, fresh, drops, gets;
    QStringList collections;
    qint64 wire = 0;
    for (int i = 0; i < runs; ++i) {
        co_await forgetAll(app);
        meter.reset();
        block.start();
        QElapsedTimer clock;
        clock.start();
        T* screen = co_await open<T>(app, route);
        if (screen == nullptr || !screen->box()) {
            block.stop();
            std::fprintf(stderr, "%s did not open\n", name);
            co_return {};
        }
        times.push_back(since(clock));
        held.push_back(block.stop());
        const QMap<QString, qint64> read = meter.byCollection();
        collections = tq::bench::collectionsOf(read);
        wire = meter.wire();
        const int rows = screen->model()->rowCount();
        app.router.pop();
        co_await pause(50); // the lists stay followed a while: the next opening reads nothing

        block.start();
        clock.restart();
        screen = co_await open<T>(app, route);
        live.push_back(since(clock));
        liveHeld.push_back(block.stop());
        app.router.pop();
        co_await pause(50);

        // The page gone, its lists still followed: built anew on the records in hand, as when
        // another screen follows them or the page was left over a minute ago.
        // Dropping it holds the window as long as freeing what it holds takes there.
        clock.restart();
        app.router.dropKeptPages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drops.push_back(since(clock));
        co_await pause(50);
        clock.restart();
        screen = co_await open<T>(app, route);
        fresh.push_back(since(clock));
        app.router.pop();
        co_await pause(50);
        gets.push_back(co_await tq::bench::plainGetOf(app, node, read));
        std::printf("%s opening %d: %.1f ms (held %.1f ms), its lists followed %.1f ms (held %.1f "
                    "ms), plain GET %.1f ms, %d rows\n",
                    name, i + 1, times.back(), held.back(), live.back(), liveHeld.back(),
                    gets.back(), rows);
    }
    std::printf("%s opening, nothing followed: first %.1f ms,", name, times.front());
    printSpread("", times);
    printSpread("; the window's thread held", held);
    std::printf("; %.1f MB on the wire\n", double(wire) / 1e6);
    std::printf("%s opening, its lists followed:", name);
    printSpread("", live);
    printSpread("; held", liveHeld);
    printSpread("; built anew on them", fresh);
    printSpread("; the kept page dropped", drops);
    std::printf("\nplain GET of %s all at once: median %.1f ms; the opening is %.2f x that\n",
                qPrintable(collections.join(u", "_s)), median(gets), median(times) / median(gets));
    // The same screen made again from the lists in hand (a whole new value of the sales): what
    // of an opening is not the reads.
    T* screen = co_await open<T>(app, route);
    tq::Provider<tq::RecordList<tq::SaleTransactionModel>>& sales =
        app.providers.transitionProvider;
    std::vector<double> builds;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        Q_EMIT sales.recordsChanged({});
        Q_EMIT sales.changed();
        QApplication::processEvents();
        builds.push_back(since(clock));
    }
    std::printf("%s made again from loaded lists: median %.1f ms (%d rows)\n", name, median(builds),
                screen->model()->rowCount());
    // The newest sale named as changed, as a stream names another till's write: followed by a
    // screen that follows its records, else made again.
    if (sales.data() && !sales.data()->records.isEmpty()) {
        const QStringList keys{sales.data()->records.constLast().storeKey};
        std::vector<double> follows;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            Q_EMIT sales.recordsChanged(keys);
            Q_EMIT sales.changed();
            QApplication::processEvents();
            follows.push_back(since(clock));
        }
        std::printf("%s after a change of one sale: median %.2f ms (max %.2f)\n", name,
                    median(follows), *std::max_element(follows.begin(), follows.end()));
    }
    app.router.pop();
    co_await pause(50);
    co_return times;
}

// Sales booked by another till while `route` is shown, its lists loaded, each timed until the
// row of the sale's party changes (`byParty`) or the table has one more row.
template <typename T>
QCoro::Task<bool> arrivals(tq::AppContext& app, tq::bench::OtherTill& till, QString route,
                           bool byParty, int runs)
{
    co_await forgetAll(app); // nothing followed but what the screen shows
    QPointer<QWidget> screen = co_await open<T>(app, route);
    // Named: GCC 12 may destroy a temporary argument of a coroutine twice.
    const QString party = byParty ? till.saleParty() : QString();
    const bool shown = co_await tq::bench::bookUnder(app, till, tq::bench::OtherTill::Record::Sale,
                                                     route, screen, party, runs);
    if (!shown)
        co_return false;
    app.router.pop();
    co_await pause(50);
    co_return true;
}

// Scrolls `table` to its last row at once, then by steps of a wheel's turn and of a page from
// there and from its middle, each step timed until the table is painted again.
void scrolling(QTableView& table)
{
    QScrollBar* bar = table.verticalScrollBar();
    const auto step = [&](int to) {
        QElapsedTimer clock;
        clock.start();
        bar->setValue(to);
        QApplication::processEvents();
        table.viewport()->repaint();
        return since(clock);
    };
    const int rows = table.model()->rowCount();
    const double toEnd = step(bar->maximum());
    const QRect last = table.visualRect(table.model()->index(rows - 1, 1));
    std::vector<double> wheel;
    std::vector<double> pages;
    for (const int from : {bar->maximum(), bar->maximum() / 2}) {
        step(from);
        for (int i = 0; i < 20; ++i)
            wheel.push_back(step(bar->value() - 120));
        for (int i = 0; i < 20; ++i)
            pages.push_back(step(bar->value() - bar->pageStep()));
    }
    std::printf("loss and profit scrolled, %d rows: to the end %.1f ms (last row %s), a wheel's "
                "turn median %.1f ms (max %.1f), a page median %.1f ms (max %.1f)\n",
                rows, toEnd, table.viewport()->rect().contains(last) ? "in sight" : "OUT OF SIGHT",
                median(wheel), *std::max_element(wheel.begin(), wheel.end()), median(pages),
                *std::max_element(pages.begin(), pages.end()));
}

// The row of the party with the most sales.
int busiestRow(const tq::LedgerScreen& screen, const tq::ProviderScope& providers)
{
    QHash<QString, int> counts;
    for (const tq::SaleTransactionModel& sale : providers.transitionProvider.data()->records)
        ++counts[sale.customerPhone];
    const QList<tq::CustomerModel>& parties = providers.allCustomerProvider.data()->records;
    int best = 0;
    int most = -1;
    for (int row = 0; row < screen.model()->rowCount(); ++row) {
        const tq::CustomerModel& party = parties.at(row);
        if (party.type != u"Fournisseur"_s && counts.value(party.phoneNumber) > most) {
            most = counts.value(party.phoneNumber);
            best = row;
        }
    }
    return best;
}

// The ledger's figures over `sales` sales and `parties` parties, one in ten a supplier with
// a purchase for every twenty sales.
void linear()
{
    std::printf("cards, party totals and rows (median of 31):\n");
    const QStringList types = {u"Détaillant"_s, u"Marchand"_s, u"Grossiste"_s};
    for (const auto& [n, p] : {std::pair{5000, 250}, std::pair{10000, 500}, std::pair{20000, 1000},
                               std::pair{40000, 2000}}) {
        QList<tq::CustomerModel> parties;
        for (int i = 0; i < p; ++i) {
            tq::CustomerModel party;
            party.customerName = u"Partie %1"_s.arg(i);
            party.phoneNumber = u"07%1"_s.arg(i, 8, 10, QChar(u'0'));
            party.type = i % 10 == 0 ? u"Fournisseur"_s : types.at(i % 3);
            party.dueAmount = QString::number(i * 25);
            parties.append(party);
        }
        QList<tq::SaleTransactionModel> sales;
        for (int i = 0; i < n; ++i) {
            tq::SaleTransactionModel sale;
            const bool walkIn = i % 3 == 0;
            const tq::CustomerModel& party = parties.at((i * 7) % p);
            sale.customerPhone = walkIn ? u"00"_s : party.phoneNumber;
            sale.customerType = walkIn ? types.at(0) : party.type;
            sale.totalAmount = tq::Money::fromWhole(1000 + i % 500);
            sale.dueAmount = tq::Money::fromWhole(i % 4 == 0 ? 200 : 0);
            sales.append(sale);
        }
        QList<tq::PurchaseTransactionModel> purchases;
        for (int i = 0; i < n / 20; ++i) {
            tq::PurchaseTransactionModel purchase;
            purchase.customerPhone = parties.at((i * 10) % p).phoneNumber;
            purchase.totalAmount = tq::Money::fromWhole(50000);
            purchases.append(purchase);
        }
        std::vector<double> ms;
        qsizetype rows = 0;
        for (int r = 0; r < 31; ++r) {
            QElapsedTimer clock;
            clock.start();
            const tq::LedgerFigures figures(parties, sales, purchases);
            const tq::LedgerCards cards = figures.cards(u"Tout"_s);
            rows = figures.rows(parties, u"Tout"_s).size();
            ms.push_back(since(clock));
            if (!cards.totalSale)
                std::printf("no cards\n");
        }
        std::printf("  %6d sales, %5d parties: %.2f ms (%lld rows)\n", n, p, median(ms),
                    static_cast<long long>(rows));
    }
}

QCoro::Task<int> run(tq::MyApp* root, std::string uid, int runs)
{
    tq::AppContext& app = root->context();
    tq::bench::ReadMeter meter(app.network);
    meter.followStreamsOf(app.providers);
    if (!co_await tq::bench::signInBench(root, uid))
        co_return 1;
    const QString node = QString::fromStdString(uid);

    const QString ledgerRoute = u"/ledger"_s;
    const QString lossProfitRoute = u"/Loss_Profit"_s;
    if ((co_await openings<tq::LedgerScreen>(app, meter, node, ledgerRoute, runs, "ledger"))
            .empty())
        co_return 1;
    tq::LedgerScreen* ledger = co_await open<tq::LedgerScreen>(app, u"/ledger"_s);
    while (!ledger->canShowDetails(0))
        co_await pause(5);
    std::vector<double> types;
    for (int round = 0; round < runs; ++round) {
        for (const QString& type : tq::ledgerPartyTypes().mid(1) + QStringList{u"Tout"_s}) {
            QElapsedTimer clock;
            clock.start();
            ledger->selectType(type);
            QApplication::processEvents();
            types.push_back(since(clock));
        }
    }
    std::printf("type change: median %.2f ms (max %.2f)\n", median(types),
                *std::max_element(types.begin(), types.end()));
    // Left on another type, the page is kept and opened again on every party.
    std::vector<double> back;
    for (int i = 0; i < runs; ++i) {
        ledger->selectType(u"Fournisseur"_s);
        app.router.pop();
        co_await pause(50);
        QElapsedTimer clock;
        clock.start();
        ledger = co_await open<tq::LedgerScreen>(app, u"/ledger"_s);
        back.push_back(since(clock));
    }
    std::printf("ledger left on \"Fournisseur\", opened again: median %.1f ms (max %.1f)\n",
                median(back), *std::max_element(back.begin(), back.end()));

    const int row = busiestRow(*ledger, app.providers);
    std::vector<double> dialogs;
    std::vector<double> periods;
    int listed = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        tq::LedgerDetailsDialog* dialog = ledger->showDetails(row);
        QApplication::processEvents();
        dialogs.push_back(since(clock));
        listed = dialog->model()->rowCount();
        for (const QString& period : {u"7"_s, u"15"_s, u"30"_s, u"Tout"_s}) {
            QElapsedTimer step;
            step.start();
            dialog->choosePeriod(period);
            QApplication::processEvents();
            periods.push_back(since(step));
        }
        dialog->close();
        co_await pause(20);
    }
    std::printf("details of the busiest party (%d sales): median %.1f ms (max %.1f)\n", listed,
                median(dialogs), *std::max_element(dialogs.begin(), dialogs.end()));
    std::printf("period change: median %.2f ms (max %.2f)\n", median(periods),
                *std::max_element(periods.begin(), periods.end()));
    app.router.pop();
    co_await pause(50);

    if ((co_await openings<tq::LossProfitScreen>(app, meter, node, lossProfitRoute, runs,
                                                 "loss and profit"))
            .empty())
        co_return 1;
    tq::LossProfitScreen* lossProfit = co_await open<tq::LossProfitScreen>(app, u"/Loss_Profit"_s);
    std::vector<double> details;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        tq::LossProfitDetails* dialog = lossProfit->showDetails(i);
        QApplication::processEvents();
        details.push_back(since(clock));
        dialog->close();
        co_await pause(20);
    }
    std::printf("loss and profit details: median %.1f ms\n", median(details));
    scrolling(*lossProfit->box()->table());
    app.router.pop();
    co_await pause(50);

    const std::shared_ptr<tq::bench::OtherTill> till =
        co_await tq::bench::OtherTill::open(root, node);
    if (!till)
        co_return 1;
    tq::bench::Arrivals::printHead();
    if (!co_await arrivals<tq::LedgerScreen>(app, *till, ledgerRoute, true, runs) ||
        !co_await arrivals<tq::LossProfitScreen>(app, *till, lossProfitRoute, false, runs)) {
        std::fprintf(stderr, "a sale from the other till did not show\n");
        co_return 1;
    }
    linear();
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tq::bench::runAppBench(argc, argv, "tallyquill-bench-ledger", run);
}
