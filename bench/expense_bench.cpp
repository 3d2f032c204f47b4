// Times the expense list on the embedded store holding a whole shop: opening it from the
// sidebar until its table shows, a keystroke in its search, a change of its range, and
// "Enregistrer" on the new-expense form until the list shows the new row, with the bytes read
// from the store for it; then the filter and the total alone over 1,000, 2,000 and 4,000
// records.
//   tallyquill-bench-expense --shop FILE.json [--runs N]

#include "app_bench.h"
#include "provider/provider_scope.h"
#include "ui/money/money_entry_form.h"
#include "ui/money/money_list.h"
#include "ui/my_app.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/router.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using tq::bench::median;
using tq::bench::pause;
using tq::bench::since;

// The page itself is tried first and its children next, because the router may hold the wanted
// screen inside a wrapping page. Null when no page is shown or when it holds no T.
template <typename T> T* topPage(tq::Router& router)
{
    QWidget* page = router.current();
    if (page == nullptr)
        return nullptr;
    if (auto* own = qobject_cast<T*>(page))
        return own;
    return page->findChild<T*>();
}

// Gives back the list as soon as it has left Loading, in whatever state that leaves it, so a
// caller that needs rows must still check for Shown::Entries. Null when the page on top holds no
// list.
QCoro::Task<tq::MoneyList*> openList(tq::AppContext& app)
{
    app.router.openFromSidebar(u"/expenses"_s);
    tq::MoneyList* list = topPage<tq::MoneyList>(app.router);
    // Each pause hands control back to the event loop; without it the load could not progress and
    // the state would never change.
    while (list != nullptr && list->shown() == tq::MoneyList::Shown::Loading)
        co_await pause(1);
    QApplication::processEvents(); // laid out and painted
    co_return list;
}

// The filter and the total of a keystroke over `n` records, alone.
void linear()
{
    std::printf("filter and total (median of 51):\n");
    for (int n : {1000, 2000, 4000}) {
        QList<tq::MoneyEntry> entries;
        for (int i = 0; i < n; ++i) {
            tq::MoneyEntry e;
            // The dates run over 60 days back from 1 December: offsets 1 to 30 fall in November
            // and the others outside it, so each full cycle of 60 puts 30 records in the range
            // below, 10 of them with the party "Taxi" (offsets 3, 6, ... 30).
            e.date = QDate(2026, 12, 1).addDays(-(i % 60)).toString(u"yyyy-MM-dd"_s) +
                     u" 10:00:00.000"_s;
            e.party = i % 3 == 0 ? u"Taxi"_s : u"Propriétaire"_s;
            e.category = i % 2 == 0 ? u"Transport"_s : u"Loyer"_s;
            e.amount = QString::number(500 + i);
            entries.append(e);
        }
        // Prepared once, ahead of the clock, so the times hold only the filter and the total.
        const QList<tq::moneylist::Listed> records = tq::moneylist::listed(entries);
        const tq::moneylist::DayRange range{QDate(2026, 11, 1), QDate(2026, 11, 30)};
        std::vector<double> ms;
        qsizetype kept = 0;
        for (int r = 0; r < 51; ++r) {
            QElapsedTimer clock;
            clock.start();
            // Both results go into the printed count, so neither call is idle work. Per round it
            // is the rows kept, plus one when the total is positive.
            kept += tq::moneylist::shownRows(records, range, u"Tax"_s).size();
            kept += tq::moneylist::total(records, range).hundredths() > 0 ? 1 : 0;
            ms.push_back(since(clock));
        }
        std::printf("  %5d records: %.3f ms (%lld kept)\n", n, median(ms),
                    static_cast<long long>(kept / 51));
    }
}

QCoro::Task<int> run(tq::MyApp* root, std::string uid, int runs)
{
    tq::AppContext& app = root->context();
    tq::bench::ReadMeter meter(app.network);
    meter.followStreamsOf(app.providers);
    if (!co_await tq::bench::signInBench(root, uid))
        co_return 1;

    std::vector<double> opening;
    // Nothing is forgotten between rounds, so later openings may reuse what the first one loaded;
    // that is why the first is also printed apart from the median.
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        tq::MoneyList* list = co_await openList(app);
        if (list == nullptr || list->shown() != tq::MoneyList::Shown::Entries) {
            std::fprintf(stderr, "the expense list did not open\n");
            co_return 1;
        }
        opening.push_back(since(clock));
        std::printf("opening %d: %.1f ms, %d rows\n", i + 1, opening.back(),
                    list->model()->rowCount());
        app.router.pop();
        co_await pause(50);
    }
    std::printf("opening: first %.1f ms, median %.1f ms\n", opening.front(), median(opening));

    // This one list stays open for all the steps on screen that follow: the search, the ranges and
    // the saves.
    tq::MoneyList* list = co_await openList(app);
    // The search over every stored expense: the list opens on this month, which holds few.
    list->setFromDay(QDate::currentDate().addYears(-1));
    list->setToDay(QDate::currentDate());
    // Handles what the wider range caused before any clock starts, so that the first keystroke
    // does not pay for it.
    QApplication::processEvents();
    std::printf("rows over the last year: %d\n", list->model()->rowCount());
    std::vector<double> keys;
    // Six times are taken; median() reads index 6 / 2 = 3 of the sorted values, the upper of the
    // two middle ones.
    for (const QString& text : {u"T"_s, u"Ta"_s, u"Tax"_s, u"Taxi"_s, u"Tax"_s, QString()}) {
        QElapsedTimer clock;
        clock.start();
        list->setSearchText(text);
        QApplication::processEvents();
        keys.push_back(since(clock));
    }
    std::printf("keystroke: median %.2f ms (max %.2f)\n", median(keys),
                *std::max_element(keys.begin(), keys.end()));
    std::vector<double> ranges;
    for (const QString& option : tq::moneylist::monthOptions()) {
        QElapsedTimer clock;
        clock.start();
        list->chooseMonth(option);
        QApplication::processEvents();
        ranges.push_back(since(clock));
    }
    {
        // From this month to the whole year and back: every row in, then out.
        QElapsedTimer clock;
        clock.start();
        list->setFromDay(QDate::currentDate().addYears(-1));
        QApplication::processEvents();
        ranges.push_back(since(clock));
        clock.restart();
        // Also leaves the list on the current month for the saves, whose check needs the new row
        // to fall within the range shown.
        list->chooseMonth(u"Ce mois-ci"_s);
        QApplication::processEvents();
        ranges.push_back(since(clock));
    }
    std::printf("range change: median %.2f ms (max %.2f)\n", median(ranges),
                *std::max_element(ranges.begin(), ranges.end()));

    std::vector<double> saves;
    std::vector<qint64> bytes;
    QMap<QString, qint64> byCollection;
    for (int i = 0; i < runs; ++i) {
        list->openNew();
        tq::MoneyEntryForm* form = topPage<tq::MoneyEntryForm>(app.router);
        if (form == nullptr) {
            std::fprintf(stderr, "the new-expense form did not open\n");
            co_return 1;
        }
        form->partyField()->setText(u"Banc d'essai"_s);
        form->amountField()->setText(QString::number(1000 + i));
        const int before = list->model()->rowCount();
        // Reset once the form is open and filled in, so that the bytes counted are those arriving
        // from the save on.
        meter.reset();
        QElapsedTimer clock;
        clock.start();
        const bool saved = co_await form->save();
        QApplication::processEvents();
        const double ms = since(clock);
        // The list gets no further wait: the row must be in once save() has finished and the
        // pending events are handled. Exactly one more row is accepted.
        if (!saved || list->model()->rowCount() != before + 1) {
            std::fprintf(stderr, "the expense was not stored and listed\n");
            co_return 1;
        }
        saves.push_back(ms);
        bytes.push_back(meter.total());
        // Summed over all the runs here, and divided by their number when printed.
        for (auto it = meter.byCollection().begin(); it != meter.byCollection().end(); ++it)
            byCollection[it.key()] += it.value();
        std::printf("save %d: %.1f ms, %lld bytes in %d requests\n", i + 1, ms,
                    static_cast<long long>(meter.total()), meter.requests());
        // The next round opens its form from this list, so it waits until the list is the page on
        // top again.
        while (topPage<tq::MoneyList>(app.router) != list)
            co_await pause(10);
    }
    std::printf("save: median %.1f ms, median %lld bytes\n", median(saves),
                static_cast<long long>(median(bytes)));
    // A mean per save, unlike the medians above, cut to whole bytes: 1001 bytes over 5 runs print
    // as 200.
    for (auto it = byCollection.begin(); it != byCollection.end(); ++it)
        std::printf("  %-24s %10lld bytes per save\n", qPrintable(it.key()),
                    static_cast<long long>(it.value() / runs));
    linear();
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tq::bench::runAppBench(argc, argv, "tallyquill-bench-expense", run);
}
