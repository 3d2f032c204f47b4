// Times the reports screen on a whole shop, on the embedded store: each tab of "/reports" from
// the tap on it, and "/Daily_Traction" from the sidebar, until its table shows, every provider
// forgotten first, with the bytes read from the store, the peak memory and the longest time the
// window did not answer; where a collection's read goes (the answer, the JSON decoding, the
// records, the report built on them); then the computation alone (cards and rows from loaded
// records) at 5,000 to 40,000 records; then records booked by another till while each report is
// shown, until they show.
//   tallyquill-bench-report --shop FILE.json [--runs N] [--data DIR] [--separate-store]

#include "app_bench.h"
#include "model/daily_transaction_model.h"
#include "model/product_model.h"
#include "model/transaction_model.h"
#include "provider/provider_scope.h"
#include "repository/collection_read.h"
#include "ui/my_app.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/report_figures.h"
#include "ui/report/report_table.h"
#include "ui/report/sale_reports.h"
#include "ui/shell/app_context.h"
#include "ui/shell/followed_rows.h"
#include "ui/shell/router.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using tq::bench::BlockMeter;
using tq::bench::forgetAll;
using tq::bench::median;
using tq::bench::pause;
using tq::bench::since;

// Sends out the events already queued, then paints the window at once instead of waiting for the
// next paint event. Called before a measure, it keeps earlier work out of the figures; called
// after one, it puts the final layout and painting into them.
void settle(QWidget& window)
{
    QApplication::processEvents();
    window.repaint();
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const QByteArray& field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The colon is part of the match, so a field cannot match a longer name that begins with
        // the same letters. For "VmRSS:   204800 kB" the text after the colon is trimmed to
        // "204800 kB", its first word is 204800, and dividing by 1024 gives 200.0.
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    // A field that is not found reads as 0, the same as a status file that cannot be opened.
    return 0;
}

// Starts the peak resident memory afresh from what is resident now.
void resetPeak()
{
    // Writing 5 to this file makes the kernel set VmHWM back to the current resident size. If the
    // file cannot be opened, VmHWM keeps the highest value since the process started, and the
    // peaks computed from it cover more than the one opening.
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The figures of one report over its runs. `measure` adds one value to each vector per run, so the
// same index means the same run in all four; a run that times out adds nothing.
struct Opening {
    // From just before the tap until the table has been painted.
    std::vector<double> ms;
    std::vector<qint64> bytes;
    std::vector<double> peakMb; // above what was resident before the tap
    std::vector<double> blockMs;
    // Taken from the last run only, since each run overwrites it.
    int rows = 0;
};

// True once the report has something final on screen: its slot has left Loading and either the
// table or the view for an empty report is visible. A null report counts as not shown yet, so
// callers can poll before the page exists.
bool shows(const tq::ReportView* report)
{
    if (report == nullptr || report->slot()->shown() == tq::ProviderSlot::Shown::Loading)
        return false;
    // The box and the empty view can each be null, so each is tested before it is asked whether it
    // is visible.
    return (report->box() && report->box()->table()->isVisible()) ||
           (report->emptyView() && report->emptyView()->isVisible());
}

// One opening: `tap` starts it and gives the report whose table is awaited.
QCoro::Task<bool> measure(tq::AppContext& app, tq::bench::ReadMeter& meter, BlockMeter& block,
                          Opening& figures, std::function<tq::ReportView*()> tap,
                          std::function<tq::ReportView*()> reportNow)
{
    QWidget& window = *app.router.view()->window();
    // The order matters: the counter is cleared and leftover events are handled first, then the
    // resident size is noted and the peak reset, and the clock starts last, so that none of this
    // preparation is timed.
    meter.reset();
    settle(window);
    const double before = statusMb("VmRSS");
    resetPeak();
    block.start();
    QElapsedTimer clock;
    clock.start();
    // The tap runs inside the timed span, so whatever it does synchronously counts in the opening.
    tq::ReportView* report = tap();
    while (!shows(report)) {
        // Suspending lets the event loop run, without which the load could not progress. It also
        // sets the resolution of the result at about one millisecond.
        co_await pause(1);
        // Asked for again on each turn, because the report may not exist right after the tap or
        // may be another object by now.
        report = reportNow();
        // After two minutes the opening is given up. The block meter is stopped first because the
        // caller uses the same one for its other runs.
        if (clock.elapsed() > 120000) {
            block.stop();
            co_return false;
        }
    }
    settle(window);
    // The clock is read before the other meters, so that reading /proc does not add to the time.
    figures.ms.push_back(since(clock));
    figures.blockMs.push_back(block.stop());
    figures.bytes.push_back(meter.total());
    // The high-water mark since `resetPeak`, less what was resident before the tap: 260 MB at the
    // peak over 200 MB before gives 60.
    figures.peakMb.push_back(statusMb("VmHWM") - before);
    figures.rows = report->model() ? report->model()->rowCount() : 0;
    // `shows` also accepts states other than Card, so that the wait ends; here they make the run
    // fail. The figures have been added by then, but the callers stop at a false result and do not
    // print them.
    co_return report->slot()->shown() == tq::ProviderSlot::Shown::Card;
}

// Prints one line of the table. The first run has its own column beside the median, since it can
// include work that later runs no longer need. Needs at least one run in `f`, as it takes the
// first and the largest time. Bytes read are divided by 1e6, while memory comes from `statusMb` in
// units of 1024 kB.
void printOpening(const QString& name, const Opening& f)
{
    std::printf("%-28s %9.1f %9.1f %9.1f %9.1f %8.1f %8.1f %7d\n", qPrintable(name), f.ms.front(),
                median(f.ms), *std::max_element(f.ms.begin(), f.ms.end()),
                double(median(f.bytes)) / 1e6, median(f.peakMb), median(f.blockMs), f.rows);
}

// Measures each tab `runs` times, then "/Daily_Traction" as often, with all providers forgotten
// before each run. Returns false at the first opening that fails, which leaves the remaining
// reports unmeasured.
QCoro::Task<bool> openings(tq::AppContext& app, tq::bench::ReadMeter& meter, int runs)
{
    BlockMeter block;
    std::printf("\n%-28s %9s %9s %9s %9s %8s %8s %7s\n", "opened, nothing loaded", "first ms",
                "median", "max", "read MB", "peak MB", "block ms", "rows");
    for (const QString& tab : tq::SaleReports::tabs()) {
        Opening figures;
        for (int i = 0; i < runs; ++i) {
            // The screen on no tab reads no report; the tap starts the one measured.
            QWidget* page = app.router.openFromSidebar(u"/reports"_s, u"xyz"_s);
            // A report already present here would start its read before the clock does, so that
            // ends the benchmark instead of giving a figure that is too low.
            auto* screen = page ? page->findChild<tq::SaleReports*>() : nullptr;
            if (screen == nullptr || screen->report() != nullptr)
                co_return false;
            // Comes after the switch to no tab, so that no report on screen asks for its records
            // again before the tap.
            co_await forgetAll(app);
            const bool ok = co_await measure(
                app, meter, block, figures,
                [screen, tab] {
                    screen->tabButton(tab)->click();
                    return screen->report();
                },
                [screen] { return screen->report(); });
            if (!ok) {
                std::fprintf(stderr, "%s did not show its table\n", qPrintable(tab));
                co_return false;
            }
        }
        printOpening(tab, figures);
    }
    Opening figures;
    for (int i = 0; i < runs; ++i) {
        app.router.openFromSidebar(u"/reports"_s, u"xyz"_s);
        co_await forgetAll(app);
        tq::DailyTransactionScreen* screen = nullptr;
        // Looks the screen up in the router's current page at each call, because the page is
        // opened by the tap itself and cannot be captured beforehand as the tabs' screen is.
        const auto current = [&app, &screen]() -> tq::ReportView* {
            QWidget* page = app.router.current();
            screen = page ? page->findChild<tq::DailyTransactionScreen*>() : nullptr;
            return screen ? screen->report() : nullptr;
        };
        const bool ok = co_await measure(
            app, meter, block, figures,
            [&app, current] {
                app.router.openFromSidebar(u"/Daily_Traction"_s);
                return current();
            },
            current);
        if (!ok) {
            std::fprintf(stderr, "/Daily_Traction did not show its table\n");
            co_return false;
        }
    }
    printOpening(u"/Daily_Traction"_s, figures);
    co_return true;
}

// Where a whole read of `collection` goes: the store's answer, then on one thread the JSON
// decoded and the records read from it, then the provider's own decoding (on the thread pool)
// and how long it held the window.
template <typename T>
QCoro::Task<bool> readParts(tq::AppContext& app, tq::RestClient& rest, const QString& collection,
                            int runs)
{
    BlockMeter block;
    // `answer` and `pooled` are elapsed times, with `answerHeld` and `held` the window's blocked
    // time during each. `json` and `records` need no such partner: they run on this thread, so all
    // of their time holds the window.
    std::vector<double> answer, answerHeld, json, records, pooled, held;
    qint64 bytes = 0;
    qsizetype count = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        block.start();
        const tq::Result<tq::RestReply> reply =
            co_await tq::collectionread::fetch(rest, app.state, collection);
        answerHeld.push_back(block.stop());
        // Both a request that failed and a reply with an error status end the read, as neither has
        // records to time.
        if (!reply || !reply.value().isOk())
            co_return false;
        answer.push_back(since(clock));
        const QByteArray body = reply.value().body;
        bytes = body.size();

        clock.restart();
        // Decoded here in one synchronous call, apart from the records, to split the cost that the
        // provider's own decoding below pays as a whole.
        const QJsonDocument document = QJsonDocument::fromJson(body);
        json.push_back(since(clock));
        clock.restart();
        const tq::Result<tq::RecordList<T>> read =
            tq::collectionread::readRecords<T>(document.object(), collection);
        records.push_back(since(clock));
        if (!read)
            co_return false;
        count = read.value().records.size();

        // The same body is decoded a second time, now the way the provider does it. The difference
        // between `pooled` and `held` shows how much of the work stays off the window's thread.
        block.start();
        clock.restart();
        const tq::Result<tq::RecordList<T>> decoded = co_await tq::collectionread::decodeRecords<T>(
            body, collection, [](const T&) { return true; });
        pooled.push_back(since(clock));
        held.push_back(block.stop());
        // The filter passed above accepts all records, so both ways of decoding must give the same
        // number. A difference would mean that the two times are not for the same work.
        if (!decoded || decoded.value().records.size() != count)
            co_return false;
    }
    // The size and the record count are those of the last run; the times are medians over all
    // runs.
    std::printf("%-22s %6.1f %7lld %8.1f %6.1f %8.1f %8.1f %8.1f %6.1f\n", qPrintable(collection),
                double(bytes) / 1e6, static_cast<long long>(count), median(answer),
                median(answerHeld), median(json), median(records), median(pooled), median(held));
    co_return true;
}

// The sales tab and "/Daily_Traction" opened with their records and the profile already
// loaded: the report built on them, laid out and painted.
QCoro::Task<bool> openedOnLoaded(tq::AppContext& app, tq::bench::ReadMeter& meter, int runs)
{
    BlockMeter block;
    // Held until the function ends, so that the three providers keep a watcher while the screens
    // that use them come and go between runs.
    std::vector<tq::ProviderWatch> watches;
    watches.push_back(app.providers.transitionProvider.watch());
    watches.push_back(app.providers.dailyTransactionProvider.watch());
    watches.push_back(app.providers.profileDetailsProvider.watch());
    while (!app.providers.transitionProvider.data() ||
           !app.providers.dailyTransactionProvider.data() ||
           !app.providers.profileDetailsProvider.data())
        co_await pause(5);
    std::printf("\n%-28s %9s %9s %9s %9s %8s %8s %7s\n", "opened, records loaded", "first ms",
                "median", "max", "read MB", "peak MB", "block ms", "rows");
    const QStringList tabs = {u"Ventes"_s, u"Transactions quotidiennes"_s};
    // One entry per tab, in the order of `tabs`, since the runs alternate between the tabs and
    // each result has to be kept until the end.
    std::vector<Opening> tabbed(tabs.size());
    Opening journal;
    for (int i = 0; i < runs; ++i) {
        bool ok = true;
        // The `ok` in the condition stops the tabs at the first failure, so that a later success
        // cannot overwrite it.
        for (qsizetype t = 0; t < tabs.size() && ok; ++t) {
            QWidget* page = app.router.openFromSidebar(u"/reports"_s, u"xyz"_s);
            auto* screen = page ? page->findChild<tq::SaleReports*>() : nullptr;
            // Gives the work left over from changing pages time to finish before the next opening
            // is timed.
            co_await pause(100);
            const QString tab = tabs.at(t);
            ok = screen && co_await measure(
                               app, meter, block, tabbed[std::size_t(t)],
                               [screen, tab] {
                                   screen->tabButton(tab)->click();
                                   return screen->report();
                               },
                               [screen] { return screen->report(); });
        }
        // Goes back to "/reports" on no tab, so that the journal is opened from the same starting
        // point as the tabs.
        app.router.openFromSidebar(u"/reports"_s, u"xyz"_s);
        co_await pause(100);
        const auto current = [&app]() -> tq::ReportView* {
            QWidget* top = app.router.current();
            auto* daily = top ? top->findChild<tq::DailyTransactionScreen*>() : nullptr;
            return daily ? daily->report() : nullptr;
        };
        ok = ok && co_await measure(
                       app, meter, block, journal,
                       [&app, current] {
                           app.router.openFromSidebar(u"/Daily_Traction"_s);
                           return current();
                       },
                       current);
        if (!ok)
            co_return false;
    }
    // "/reports" left on another tab, then opened again: the page is kept and shows "Ventes".
    Opening back;
    const auto reportsNow = [&app]() -> tq::ReportView* {
        QWidget* top = app.router.current();
        auto* reports = top ? top->findChild<tq::SaleReports*>() : nullptr;
        return reports ? reports->report() : nullptr;
    };
    for (int i = 0; i < runs; ++i) {
        QWidget* page = app.router.openFromSidebar(u"/reports"_s);
        auto* screen = page ? page->findChild<tq::SaleReports*>() : nullptr;
        // The report must be on screen before the tab is changed, so that the return measured
        // below is to a page that has already shown it.
        while (screen && !shows(screen->report()))
            co_await pause(5);
        if (screen)
            screen->tabButton(u"Dus"_s)->click();
        co_await pause(100);
        // Leaves "/reports" while "Dus" is selected. The timed tap then covers both the return to
        // the page and the change back to its first report.
        app.router.openFromSidebar(u"/Daily_Traction"_s);
        co_await pause(100);
        if (!screen || !co_await measure(
                           app, meter, block, back,
                           [&app, reportsNow] {
                               app.router.openFromSidebar(u"/reports"_s);
                               return reportsNow();
                           },
                           reportsNow))
            co_return false;
    }
    // Printed only now because the runs were interleaved; a failure above therefore prints no line
    // of this table.
    for (qsizetype t = 0; t < tabs.size(); ++t)
        printOpening(tabs.at(t), tabbed[std::size_t(t)]);
    printOpening(u"/Daily_Traction"_s, journal);
    printOpening(u"/reports left on \"Dus\""_s, back);
    co_return true;
}

// `records` repeated or cut to `n`.
template <typename T> QList<T> sized(const QList<T>& records, int n)
{
    QList<T> out;
    out.reserve(n);
    // Appends whole copies while they fit, then a part: with 12,000 records and `n` at 40,000 it
    // adds 12,000 three times and then 4,000. An empty list is returned empty, as the loop would
    // otherwise never end. Repeated records are identical, ids included.
    while (!records.isEmpty() && out.size() < n)
        out.append(records.mid(0, std::min<qsizetype>(records.size(), n - out.size())));
    return out;
}

// Gives a pointer into the provider's own data, or null while nothing is loaded. It is good only
// as long as the provider keeps that data, so the callers test it or copy from it at once and do
// not store it.
template <typename T> const QList<T>* loaded(const tq::Provider<tq::RecordList<T>>& provider)
{
    return provider.data() ? &provider.data()->records : nullptr;
}

// The stock report has no cards.
struct NoCards {
    void add(const tq::StockEntry&, int) {}
};
// A report's rows and cards made of `records`, as when it opens.
template <typename Cards, typename Row, typename R>
qsizetype reportRows(const QList<R>& records, Row (*make)(const R&),
                     tq::RowOrder order = tq::RowOrder::NewestFirst)
{
    tq::FollowedRows<Row> rows(order);
    // Wrapping each result in an optional fits the interface of `reset`, which lets a record give
    // no row. Here every record gives one.
    rows.reset(records, [make](const R& record) { return std::optional<Row>(make(record)); });
    Cards cards;
    for (const Row& row : rows.rows())
        cards.add(row, 1);
    // The row count is returned so that the caller has a result to use, which keeps the work from
    // being optimized away.
    return rows.size();
}

// Times the building of rows and cards without store, decoding or painting. It waits until all
// five collections are loaded, then for each report and size prepares a list outside the clock and
// times only the computation on it.
QCoro::Task<void> computation(tq::AppContext& app)
{
    tq::ProviderScope& p = app.providers;
    std::vector<tq::ProviderWatch> watches;
    watches.push_back(p.transitionProvider.watch());
    watches.push_back(p.purchaseTransitionProvider.watch());
    watches.push_back(p.dueTransactionProvider.watch());
    watches.push_back(p.productProvider.watch());
    watches.push_back(p.dailyTransactionProvider.watch());
    while (!loaded(p.transitionProvider) || !loaded(p.purchaseTransitionProvider) ||
           !loaded(p.dueTransactionProvider) || !loaded(p.productProvider) ||
           !loaded(p.dailyTransactionProvider))
        co_await pause(5);

    // `prepare` fills one of the lists below with the given number of records and is not timed;
    // `compute` works on that list and is. The lambdas capture those lists by reference, so the
    // lists are declared before `rows` and outlive it.
    struct Row {
        const char* name;
        std::function<void(int)> prepare;
        std::function<void()> compute;
    };
    QList<tq::SaleTransactionModel> sales;
    QList<tq::PurchaseTransactionModel> purchases;
    QList<tq::DueTransactionModel> dues;
    QList<tq::ProductModel> products;
    QList<tq::DailyTransactionModel> journal;
    // Collects the results of all computations, so that the compiler has to carry them out.
    qsizetype sink = 0;
    const std::vector<Row> rows = {
        {"sales report", [&](int n) { sales = sized(*loaded(p.transitionProvider), n); },
         [&] {
             sink += reportRows<tq::TransactionTotals>(sales, &tq::saleEntry);
         }},
        {"purchase report",
         [&](int n) { purchases = sized(*loaded(p.purchaseTransitionProvider), n); },
         [&] {
             sink += reportRows<tq::TransactionTotals>(purchases, &tq::purchaseEntry);
         }},
        {"due report", [&](int n) { dues = sized(*loaded(p.dueTransactionProvider), n); },
         [&] {
             sink += reportRows<tq::TransactionTotals>(dues, &tq::dueEntry);
         }},
        {"current stock", [&](int n) { products = sized(*loaded(p.productProvider), n); },
         [&] {
             sink += reportRows<NoCards>(products, &tq::stockEntry, tq::RowOrder::StoreOrder);
         }},
        {"daily transactions",
         [&](int n) { journal = sized(*loaded(p.dailyTransactionProvider), n); },
         [&] {
             sink += reportRows<tq::JournalTotals>(journal, &tq::journalEntry);
         }},
    };
    // Each size is twice the one before, which the ratios printed at the end of a line rely on.
    const std::vector<int> sizes = {5000, 10000, 20000, 40000};
    // Written over before a cold run, so that no record is left in the processor's caches.
    std::vector<char> evict(64 * 1024 * 1024);
    for (const bool cold : {false, true}) {
        std::printf("\n%-26s", cold ? "computation, caches emptied" : "computation, caches warm");
        for (int n : sizes)
            std::printf(" %9d", n);
        std::printf("   each doubling (median of 21)\n");
        for (const Row& row : rows) {
            std::vector<double> medians;
            for (int n : sizes) {
                // Done once per size; the 21 runs that follow work on the same list.
                row.prepare(n);
                std::vector<double> ms;
                for (int r = 0; r < 21; ++r) {
                    if (cold) {
                        // Touches one byte in each 64, the usual length of a cache line, which
                        // makes 1,048,576 writes over the 64 MB. Adding `r + 1`, from 1 to 21,
                        // changes the byte each time.
                        for (std::size_t b = 0; b < evict.size(); b += 64)
                            evict[b] = char(evict[b] + r + 1);
                    }
                    // Started after the caches have been overwritten, so that this is not part of
                    // the cold figure.
                    QElapsedTimer clock;
                    clock.start();
                    row.compute();
                    ms.push_back(since(clock));
                }
                medians.push_back(median(ms));
            }
            std::printf("%-26s", row.name);
            for (double m : medians)
                std::printf(" %6.2f ms", m);
            std::printf("  ");
            // The time at each size over that at half the size, three ratios in all. About 2 means
            // the time grows in step with the records, and about 4 that it grows with their
            // square: 3 ms at 5,000 and 6 ms at 10,000 print 2.00.
            for (std::size_t i = 1; i < medians.size(); ++i)
                std::printf(" %.2f", medians[i] / medians[i - 1]);
            std::printf("\n");
        }
        // Uses a byte that the loop above writes, so that those writes cannot be dropped. It adds
        // 0 after the warm pass; after the cold one, 20 combinations of report and size have each
        // added 231, and 4,620 wraps to 12.
        sink += evict[4096];
    }
    // Does not happen, as the row counts are not negative and the bytes add 12. The test exists so
    // that `sink` is read.
    if (sink < 0)
        std::printf("%lld\n", static_cast<long long>(sink));
}

// Records booked by another till while a report is shown, its records loaded (and nothing else
// followed), each timed until its table has one more row or, for "Stock actuel", the row of the
// sale's product changes.
QCoro::Task<bool> arrivals(tq::AppContext& app, tq::bench::OtherTill& till, int runs)
{
    using Record = tq::bench::OtherTill::Record;
    // One case to time: the report on show, the kind of record the other till books, and how its
    // arrival is recognised.
    struct Shown {
        QString tab; // "" for "/Daily_Traction"
        Record record;
        // True where a sale changes an existing row instead of adding one, so that the row of the
        // product has to be watched and not the number of rows.
        bool byProduct;
    };
    const std::vector<Shown> screens = {
        {u"Ventes"_s, Record::Sale, false},
        {u"Achats"_s, Record::Purchase, false},
        {u"Stock actuel"_s, Record::Sale, true},
        {u"Transactions quotidiennes"_s, Record::Sale, false},
        {QString(), Record::Sale, false},
    };
    tq::bench::Arrivals::printHead();
    for (const Shown& shown : screens) {
        QWidget* page = app.router.openFromSidebar(u"/reports"_s, u"xyz"_s);
        auto* screen = page ? page->findChild<tq::SaleReports*>() : nullptr;
        if (screen == nullptr)
            co_return false;
        // Forgotten while the screen is on no tab, so that only the report opened next loads its
        // records.
        co_await forgetAll(app);
        // Becomes null by itself if the page is destroyed while this coroutine is suspended, where
        // a plain pointer would dangle.
        QPointer<QWidget> under;
        if (shown.tab.isEmpty()) {
            app.router.openFromSidebar(u"/Daily_Traction"_s);
            under = app.router.current();
        } else {
            screen->tabButton(shown.tab)->click();
            under = screen;
        }
        // The first load must be over before anything is booked, or the new record could arrive
        // with it and there would be no change to time. The wait also ends if the page is gone.
        while (!under.isNull() && tq::bench::shownTable(under.data()) == nullptr)
            co_await pause(5);
        const QString name = shown.tab.isEmpty() ? u"/Daily_Traction"_s : shown.tab;
        // Named: GCC 12 may destroy a temporary argument of a coroutine twice.
        const QString product = shown.byProduct ? till.saleProduct() : QString();
        if (!co_await tq::bench::bookUnder(app, till, shown.record, name, under, product, runs))
            co_return false;
    }
    co_return true;
}

// Runs the parts in a fixed order and returns 0, or 1 at the first part that fails. `uid` is taken
// by value so that the coroutine has its own copy across its suspensions.
QCoro::Task<int> run(tq::MyApp* root, std::string uid, int runs)
{
    tq::AppContext& app = root->context();
    tq::bench::ReadMeter meter(app.network);
    meter.followStreamsOf(app.providers);
    if (!co_await tq::bench::signInBench(root, uid))
        co_return 1;
    std::printf("resident after sign-in: %.1f MB\n", statusMb("VmRSS"));

    if (!co_await openings(app, meter, runs))
        co_return 1;

    // Leaves the reports on no tab with nothing loaded, so that no screen's own loading runs
    // beside the reads timed below.
    app.router.openFromSidebar(u"/reports"_s, u"xyz"_s);
    co_await forgetAll(app);
    std::printf("\n%-22s %6s %7s %8s %6s %8s %8s %8s %6s\n", "read, median (ms)", "MB", "records",
                "answer", "held", "JSON", "records", "pool", "held");
    tq::RestClient& rest = root->clients().rest;
    // From the second collection on, each read is guarded by `ok`, so the first failure skips the
    // rest and is reported once below.
    bool ok = co_await readParts<tq::SaleTransactionModel>(app, rest, u"Sales Transition"_s, runs);
    ok = ok && co_await readParts<tq::PurchaseTransactionModel>(app, rest, u"Purchase Transition"_s,
                                                                runs);
    ok = ok && co_await readParts<tq::DueTransactionModel>(app, rest, u"Due Transaction"_s, runs);
    ok = ok && co_await readParts<tq::ProductModel>(app, rest, u"Products"_s, runs);
    ok = ok &&
         co_await readParts<tq::DailyTransactionModel>(app, rest, u"Daily Transaction"_s, runs);
    if (!ok) {
        std::fprintf(stderr, "a collection did not read\n");
        co_return 1;
    }
    if (!co_await openedOnLoaded(app, meter, runs)) {
        std::fprintf(stderr, "a report on loaded records did not show\n");
        co_return 1;
    }
    co_await computation(app);

    const QString node = QString::fromStdString(uid);
    // The other till comes last because it books new records, which would change the shop for the
    // measures above. `arrivals` takes it by reference, so this pointer keeps it alive until that
    // has finished.
    const std::shared_ptr<tq::bench::OtherTill> till =
        co_await tq::bench::OtherTill::open(root, node);
    if (!till || !co_await arrivals(app, *till, runs)) {
        std::fprintf(stderr, "a record from the other till did not show\n");
        co_return 1;
    }
    co_return 0;
}

} // namespace

// All measuring is in `run`, which is handed over as a function; the process exits with what
// `runAppBench` returns.
int main(int argc, char** argv)
{
    return tq::bench::runAppBench(argc, argv, "tallyquill-bench-report", run);
}
