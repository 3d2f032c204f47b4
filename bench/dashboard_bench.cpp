// Times the landing on the dashboard: from the sign-in request until every card of the
// dashboard shows its figures, on the store holding a whole shop; and the opening alone (from
// the route pushed, signed in) against a plain GET of the same collections from the same store
// with the same token, all at once and one after the other. With each run, the bytes read per
// collection and the program's memory above what it held before the sign-in.
//   tallyquill-bench-dashboard --shop FILE.json [--runs N] [--data DIR] [--separate-store]

#include "app_bench.h"
#include "cloud/auth_session.h"
#include "ui/my_app.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/home_screen.h"
#include "ui/shell/theme.h"
#include "ui/shell/top_bar.h"

#include <QApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using tq::bench::collectionsOf;
using tq::bench::pause;
using tq::bench::plainGet;
using tq::bench::processMemory;

using Card = tq::DashboardBody::Card;
const QList<QPair<Card, QString>> kCards = {
    {Card::TotalSales, u"ventes"_s},           {Card::TotalPurchases, u"achats"_s},
    {Card::Customers, u"clients"_s},           {Card::LastDues, u"encaissements"_s},
    {Card::TopProducts, u"produits vendus"_s}, {Card::Inventory, u"inventaire"_s},
};

double megabytes(qint64 bytes)
{
    return static_cast<double>(bytes) / 1e6;
}

QCoro::Task<int> run(tq::MyApp* root, std::string uid, int runs)
{
    tq::AppContext& app = root->context();
    tq::bench::ReadMeter meter(app.network);
    meter.followStreamsOf(app.providers);
    std::vector<double> whole;
    std::vector<double> opened;
    std::vector<double> atOnce;
    std::vector<double> oneByOne;
    co_await pause(200); // the window shown and idle
    const qint64 baseline = processMemory("VmRSS");
    std::printf("memory before the first sign-in: VmRSS %.1f MB%s\n", megabytes(baseline),
                tq::bench::benchStore().pid == 0 ? " (the embedded store included)" : "");
    for (int i = 0; i < runs; ++i) {
        std::ofstream("/proc/self/clear_refs") << "5"; // this run's peak
        const qint64 before = processMemory("VmRSS");
        QElapsedTimer clock;
        clock.start();
        const bool signedIn = co_await tq::bench::signInBench(root, uid);
        if (!signedIn)
            co_return 1;
        meter.reset();
        QElapsedTimer opening;
        opening.start();
        // How long the window's thread is held at a time while the dashboard opens: the gaps
        // between the ticks of a timer due every millisecond.
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        double lastTick = 0;
        double longestHeld = 0;
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const double now = tq::bench::since(opening);
            longestHeld = std::max(longestHeld, now - lastTick);
            lastTick = now;
        });
        tick.start();
        // The guard may wrap the screen in a page of its own.
        QWidget* page = app.router.push(u"/dashBoard"_s);
        auto* screen = qobject_cast<tq::MtHomeScreen*>(page);
        if (!screen && page)
            screen = page->findChild<tq::MtHomeScreen*>();
        if (!screen) {
            std::fprintf(stderr, "the dashboard did not open\n");
            co_return 1;
        }
        QStringList ready;
        while (!tq::bench::everyCardShown(*screen->body())) {
            co_await pause(1);
            for (const auto& [card, name] : kCards) {
                const tq::ProviderSlot* slot = screen->body()->slot(card);
                if (slot && slot->shown() == tq::ProviderSlot::Shown::Card &&
                    !ready.contains(name)) {
                    ready.append(name);
                    std::printf("  %s: %lld ms\n", qPrintable(name),
                                static_cast<long long>(clock.elapsed()));
                }
            }
        }
        QApplication::processEvents(); // the cards are laid out and painted
        opened.push_back(tq::bench::since(opening));
        whole.push_back(tq::bench::since(clock));
        const QMap<QString, qint64> read = meter.byCollection();
        const qint64 wire = meter.wire();
        const int answers = meter.requests();
        const qint64 held = processMemory("VmRSS");
        const qint64 peak = processMemory("VmHWM");
        tick.stop();
        std::printf("run %d: %.0f ms from the sign-in, %.0f ms from the route; the window's "
                    "thread held at most %.0f ms at a time\n",
                    i + 1, whole.back(), opened.back(), longestHeld);

        // The same collections from the same store, read plainly with this session's token;
        // their answers' sizes are the JSON the program holds.
        const tq::Result<QString> token = co_await app.session.idToken();
        const QStringList collections = collectionsOf(read);
        if (!token || collections.isEmpty()) {
            std::fprintf(stderr, "nothing to read plainly\n");
            co_return 1;
        }
        const QString node = QString::fromStdString(uid);
        QList<qint64> together;
        atOnce.push_back(plainGet(node, token.value(), collections, true, &together));
        QList<qint64> sizes;
        oneByOne.push_back(plainGet(node, token.value(), collections, false, &sizes));
        qint64 json = 0;
        for (qsizetype c = 0; c < collections.size(); ++c) {
            json += sizes.value(c);
            std::printf("    %-24s %10.2f MB\n", qPrintable(collections[c]),
                        megabytes(sizes.value(c)));
        }
        // (A stream's progress is told at most every 100 ms: the wire is the figure to take.)
        std::printf("  %.1f MB of JSON; the program read %.1f MB on the wire, %d answers ended\n",
                    megabytes(json), megabytes(wire), answers);
        std::printf("  plain GET: %.0f ms all at once, %.0f ms one after the other\n",
                    atOnce.back(), oneByOne.back());
        std::printf("  memory above what was resident before the sign-in: %.1f MB held (%.2f x "
                    "the JSON), %.1f MB at the peak (%.2f x)%s\n",
                    megabytes(held - before), double(held - before) / double(std::max(json, 1LL)),
                    megabytes(peak - before), double(peak - before) / double(std::max(json, 1LL)),
                    i == 0 ? "" : " (later runs reuse what the first gave back)");
        if (tq::bench::benchStore().pid != 0)
            std::printf("  the store's process: VmRSS %.1f MB, VmHWM %.1f MB\n",
                        megabytes(processMemory("VmRSS", tq::bench::benchStore().pid)),
                        megabytes(processMemory("VmHWM", tq::bench::benchStore().pid)));
        tq::signOut(app);
        co_await pause(50);
        std::printf("  memory after the sign-out: VmRSS %.1f MB\n",
                    megabytes(processMemory("VmRSS")));
    }
    const auto median = [](const std::vector<double>& v) {
        return tq::bench::median(v);
    };
    std::printf("median: %.0f ms from the sign-in, %.0f ms from the route\n", median(whole),
                median(opened));
    if (!atOnce.empty())
        std::printf("plain GET median: %.0f ms all at once, %.0f ms one after the other; the "
                    "opening is %.2f x the first, %.2f x the second\n",
                    median(atOnce), median(oneByOne), median(opened) / median(atOnce),
                    median(opened) / median(oneByOne));
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tq::bench::runAppBench(argc, argv, "tallyquill-bench-dashboard", run);
}
