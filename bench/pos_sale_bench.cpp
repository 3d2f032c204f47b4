// Times the sale screen on a large catalogue, on the embedded store holding a whole shop: the
// grid alone and the whole screen opened until the cards show (read first, then already
// loaded), one character typed, a category or a level chosen, and a code scanned (its first
// character to the line shown in the cart).
//   tallyquill-bench-pos-sale --shop FILE.json [--runs N]

#include "app_bench.h"
#include "provider/provider_scope.h"
#include "ui/my_app.h"
#include "ui/sale/pos_sale.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/sale_pricing.h"
#include "ui/shell/app_context.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using tq::bench::Figures;
using tq::bench::keyOf;
using tq::bench::median;
using tq::bench::pause;
using tq::bench::queue;
using tq::bench::settle;
using tq::bench::since;
using tq::bench::type;

// A grid in the window, timed until its cards show; null when it never does.
QCoro::Task<tq::ProductGrid*> openGrid(tq::AppContext& app, QMainWindow& window, double& ms)
{
    QElapsedTimer clock;
    clock.start();
    auto* grid = new tq::ProductGrid(app);
    window.setCentralWidget(grid);
    grid->show();
    while (grid->shown() == tq::ProductGrid::Shown::Loading) {
        co_await pause(1);
        if (clock.elapsed() > 60000)
            co_return nullptr;
    }
    settle(window);
    ms = since(clock);
    co_return grid;
}

bool screenShowsCards(const tq::PosSale& screen)
{
    return screen.isReady() && screen.grid() != nullptr &&
           screen.grid()->shown() != tq::ProductGrid::Shown::Loading;
}

// A sale screen in the window, timed until its grid shows its cards; null when it never does.
QCoro::Task<tq::PosSale*> openScreen(tq::AppContext& app, QMainWindow& window, double& ms)
{
    QElapsedTimer clock;
    clock.start();
    auto* screen = new tq::PosSale(app);
    window.setCentralWidget(screen);
    screen->show();
    while (!screenShowsCards(*screen)) {
        co_await pause(1);
        if (clock.elapsed() > 60000)
            co_return nullptr;
    }
    settle(window);
    ms = since(clock);
    co_return screen;
}

// A product a scan adds a line for: in stock, no serial numbers, a valid retail price.
QStringList scannableCodes(const QList<tq::ProductModel>& products, int count)
{
    QStringList codes;
    for (const tq::ProductModel& p : products) {
        bool ok = false;
        const int stock = p.productStock.toInt(&ok);
        if (ok && stock > 2 && p.serialNumber.isEmpty() &&
            tq::salepricing::unitPrice(tq::salepricing::kRetail.toString(), p) &&
            !codes.contains(p.productCode))
            codes.append(p.productCode);
        if (codes.size() == count)
            break;
    }
    return codes;
}

QCoro::Task<int> run(tq::MyApp* root, std::string uid, int runs)
{
    tq::AppContext& app = root->context();
    const bool signedIn = co_await tq::bench::signInBench(root, uid);
    if (!signedIn)
        co_return 1;

    QMainWindow window;
    window.resize(1440, 900);
    window.show();

    Figures cold{"grid opened, products read first", {}};
    Figures warm{"grid opened, products already loaded", {}};
    Figures firstChar{"first character typed (\"6\": every card)", {}};
    Figures narrowing{"one more character (\"61\" to \"618\")", {}};
    Figures rare{"a character keeping few cards (\"0001\")", {}};
    Figures category{"a category chosen", {}};
    Figures level{"a price level chosen", {}};
    Figures screenCold{"sale screen opened, nothing loaded", {}};
    Figures screenWarm{"sale screen opened, providers loaded", {}};
    Figures typed{"screen: first character typed (\"6\")", {}};
    Figures keyed{"screen: a code typed key by key, then Enter", {}};
    Figures keyedEnter{"  of which Enter to the line in the cart", {}};
    Figures scan{"screen: a code scanned (keys queued at once)", {}};
    constexpr int kScans = 20; // over all the runs
    std::size_t products = 0;

    for (int i = 0; i < runs; ++i) {
        app.providers.productProvider.reset();
        double ms = 0;
        tq::ProductGrid* grid = co_await openGrid(app, window, ms);
        if (!grid) {
            std::fprintf(stderr, "the grid did not show\n");
            co_return 1;
        }
        cold.ms.push_back(ms);
        products = app.providers.productProvider.data()->records.size();
        // The first grid keeps the products loaded while the second opens.
        tq::ProviderWatch keep = app.providers.productProvider.watch();
        grid = co_await openGrid(app, window, ms);
        warm.ms.push_back(ms);

        const QString all = tq::salepricing::kAllCategories.toString();
        const QString retail = tq::salepricing::kRetail.toString();
        auto set = [&](const QString& search, const QString& cat, const QString& at) {
            grid->setFilter(search, cat, at);
            settle(window);
        };
        auto timed = [&](Figures& figures, const QString& search, const QString& cat,
                         const QString& at) {
            QElapsedTimer clock;
            clock.start();
            set(search, cat, at);
            figures.ms.push_back(since(clock));
        };
        {
            // Where a filter's time goes, every card kept.
            const QList<tq::ProductModel>& records = app.providers.productProvider.data()->records;
            QElapsedTimer clock;
            clock.start();
            QList<int> rows = tq::salepricing::gridRows(records, u"6"_s, all, retail);
            const double filtered = since(clock);
            grid->model()->setRows(records, std::move(rows), retail);
            const double reset = since(clock);
            QApplication::processEvents();
            const double events = since(clock);
            grid->view()->doItemsLayout();
            const double layout = since(clock);
            window.repaint();
            std::printf("  filter %.1f, model %.1f, events %.1f, layout %.1f, paint %.1f ms\n",
                        filtered, reset - filtered, events - reset, layout - events,
                        since(clock) - layout);
            grid->model()->setRows(records, {}, retail);
            settle(window);
        }
        timed(firstChar, u"6"_s, all, retail);
        set(u"61"_s, all, retail);
        timed(narrowing, u"618"_s, all, retail);
        set(u"000"_s, all, retail);
        timed(rare, u"0001"_s, all, retail);
        const QString name = app.providers.productProvider.data()->records.first().productCategory;
        timed(category, u""_s, name, retail);
        timed(level, u""_s, name, tq::salepricing::kDealer.toString());
        window.setCentralWidget(new QWidget);
        keep.reset();
        co_await pause(50);

        // The whole screen, every provider it reads forgotten first.
        tq::bench::forgetEverything(app);
        tq::PosSale* screen = co_await openScreen(app, window, ms);
        if (!screen) {
            std::fprintf(stderr, "the sale screen did not show its grid\n");
            co_return 1;
        }
        screenCold.ms.push_back(ms);
        // The screen just closed kept them: the next one finds them loaded.
        std::vector<tq::ProviderWatch> kept;
        for (tq::ProviderBase* provider : std::initializer_list<tq::ProviderBase*>{
                 &app.providers.profileDetailsProvider, &app.providers.productProvider,
                 &app.providers.categoryProvider, &app.providers.allCustomerProvider})
            kept.push_back(provider->watch());
        screen = co_await openScreen(app, window, ms);
        screenWarm.ms.push_back(ms);

        QLineEdit* field = screen->codeField();
        field->setFocus();
        {
            QElapsedTimer clock;
            clock.start();
            type(field, Qt::Key_6, u"6"_s);
            settle(window);
            typed.ms.push_back(since(clock));
        }
        field->clear();
        settle(window);
        const int scans = kScans * (i + 1) / runs - kScans * i / runs;
        const QStringList codes =
            scannableCodes(app.providers.productProvider.data()->records, std::max(scans, 3));
        for (const QString& code : codes.mid(0, 3)) {
            const qsizetype lines = screen->cart().size();
            QElapsedTimer clock;
            clock.start();
            for (QChar c : code)
                type(field, keyOf(c), QString(c));
            const double typedCode = since(clock);
            type(field, Qt::Key_Return, u"\r"_s);
            settle(window);
            keyedEnter.ms.push_back(since(clock) - typedCode);
            if (screen->cart().size() != lines + 1) {
                std::fprintf(stderr, "the code %s added no line\n", qPrintable(code));
                co_return 1;
            }
            keyed.ms.push_back(since(clock));
        }
        const auto units = [screen] {
            qint64 sum = 0;
            for (const tq::AddToCartModel& line : screen->cart())
                sum += line.quantity;
            return sum;
        };
        for (const QString& code : codes.mid(0, scans)) {
            const qint64 before = units();
            QElapsedTimer clock;
            clock.start();
            for (QChar c : code)
                queue(field, keyOf(c), QString(c));
            queue(field, Qt::Key_Return, u"\r"_s);
            // The keys, then what they queued behind them (the grid's filter).
            QApplication::processEvents();
            settle(window);
            if (!field->text().isEmpty() || units() != before + 1) {
                std::fprintf(stderr, "the scan of %s was not handled\n", qPrintable(code));
                co_return 1;
            }
            scan.ms.push_back(since(clock));
        }
        std::printf("run %d: grid cold %.1f ms, warm %.1f ms; screen cold %.1f ms, warm %.1f ms\n",
                    i + 1, cold.ms.back(), warm.ms.back(), screenCold.ms.back(),
                    screenWarm.ms.back());
        window.setCentralWidget(new QWidget);
        kept.clear();
        co_await pause(50);
    }
    std::printf("%zu products\n", products);
    std::printf("%zu scans\n", scan.ms.size());
    tq::bench::printFigures({cold, warm, firstChar, narrowing, rare, category, level, screenCold,
                             screenWarm, typed, keyed, keyedEnter, scan},
                            44);
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tq::bench::runAppBench(argc, argv, "tallyquill-bench-pos-sale", run);
}
