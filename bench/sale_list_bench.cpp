// Times the sale list and the sale edit screen on a whole shop: the list opened until its first
// rows show (every provider forgotten first, with the longest time the window's thread was held
// and a plain GET of what it read, then with the sales and the profile already loaded), a scroll
// from the first row to the last, page by page, and an edit of 50 lines opened until its cart
// shows (the products read first, then already loaded); then the purchase list opened the same
// two ways; then sales and purchases booked by another till while each list is shown, until
// they show.
//   tallyquill-bench-sale-list --shop FILE.json [--runs N] [--data DIR] [--separate-store]

#include "app_bench.h"
#include "provider/provider_scope.h"
#include "ui/my_app.h"
#include "ui/purchase/purchase_list.h"
#include "ui/sale/cart_panel.h"
#include "ui/sale/sale_edit.h"
#include "ui/sale/sale_list.h"
#include "ui/shell/app_context.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using tq::bench::Figures;
using tq::bench::median;
using tq::bench::pause;
using tq::bench::settle;
using tq::bench::since;

// `held`, when given, is the longest the window's thread was held during the opening.
template <class List>
QCoro::Task<List*> openList(tq::AppContext& app, QMainWindow& window, double& ms,
                            double* held = nullptr)
{
    tq::bench::BlockMeter block;
    block.start();
    QElapsedTimer clock;
    clock.start();
    auto* list = new List(app);
    window.setCentralWidget(list);
    list->show();
    while (list->shown() == List::Shown::Loading) {
        co_await pause(1);
        if (clock.elapsed() > 60000)
            co_return nullptr;
    }
    settle(window);
    ms = since(clock);
    if (held != nullptr)
        *held = block.stop();
    co_return list;
}

// Records booked by another till while the list is shown, its records loaded, each timed until
// the list has one more row.
template <class List>
QCoro::Task<bool> arrivals(tq::AppContext& app, QMainWindow& window, tq::bench::OtherTill& till,
                           tq::bench::OtherTill::Record record, QString name, int runs)
{
    tq::bench::forgetEverything(app); // nothing followed but what the list shows
    double ms = 0;
    QPointer<QWidget> list = co_await openList<List>(app, window, ms);
    const QString anyRow; // named: GCC 12 may destroy a temporary argument of a coroutine twice
    if (!co_await tq::bench::bookUnder(app, till, record, name, list, anyRow, runs))
        co_return false;
    window.setCentralWidget(new QWidget);
    co_await pause(50);
    co_return true;
}

// A list's openings: with nothing loaded, against a plain GET of what it read, then with its
// records and the profile loaded.
struct ListOpenings {
    Figures cold;
    Figures coldHeld;
    Figures get;
    Figures warm;
    Figures warmHeld;
};

// Opens the list with every provider forgotten, then again with `keep` watched (held in
// `kept`), adding the figures to `f`; the list opened last, null when it showed no records.
template <class List>
QCoro::Task<List*> openTwice(tq::AppContext& app, QMainWindow& window, tq::bench::ReadMeter& meter,
                             QString node, ListOpenings& f, QList<tq::ProviderBase*> keep,
                             std::vector<tq::ProviderWatch>& kept)
{
    tq::bench::forgetEverything(app);
    double ms = 0;
    double held = 0;
    meter.reset();
    List* list = co_await openList<List>(app, window, ms, &held);
    if (!list || list->shown() != List::Shown::Records)
        co_return nullptr;
    f.cold.ms.push_back(ms);
    f.coldHeld.ms.push_back(held);
    const QMap<QString, qint64> read = meter.byCollection();
    for (tq::ProviderBase* provider : keep)
        kept.push_back(provider->watch());
    list = co_await openList<List>(app, window, ms, &held);
    f.warm.ms.push_back(ms);
    f.warmHeld.ms.push_back(held);
    f.get.ms.push_back(co_await tq::bench::plainGetOf(app, node, read));
    co_return list;
}

// A stored sale of 50 lines spread over the catalogue.
tq::SaleTransactionModel saleOf50(const QList<tq::ProductModel>& products)
{
    tq::SaleTransactionModel sale;
    sale.customerName = u"Banc"_s;
    sale.customerType = u"Détaillant"_s;
    sale.invoiceNumber = u"1"_s;
    sale.purchaseDate = u"2026-11-30 10:00:00.000000"_s;
    QList<tq::AddToCartModel> lines;
    const qsizetype step = std::max<qsizetype>(1, products.size() / 50);
    for (qsizetype i = 0; i < products.size() && lines.size() < 50; i += step) {
        tq::AddToCartModel line;
        line.product_id = products.at(i).productCode;
        line.product_name = products.at(i).productName;
        line.sub_total = u"100"_s;
        line.quantity = 2;
        lines.append(line);
        sale.totalAmount += tq::Money::fromWhole(200);
    }
    sale.productList = lines;
    return sale;
}

QCoro::Task<tq::SaleEdit*> openEdit(tq::AppContext& app, QMainWindow& window,
                                    const tq::SaleTransactionModel& sale, double& ms, double& built)
{
    QElapsedTimer clock;
    clock.start();
    auto* edit = new tq::SaleEdit(app, sale);
    built = since(clock);
    window.setCentralWidget(edit);
    edit->show();
    while (!edit->isLoaded()) {
        co_await pause(1);
        if (clock.elapsed() > 60000)
            co_return nullptr;
    }
    settle(window);
    ms = since(clock);
    co_return edit;
}

QCoro::Task<int> run(tq::MyApp* root, std::string uid, int runs)
{
    tq::AppContext& app = root->context();
    tq::bench::ReadMeter meter(app.network);
    meter.followStreamsOf(app.providers);
    const bool signedIn = co_await tq::bench::signInBench(root, uid);
    if (!signedIn)
        co_return 1;
    const QString node = QString::fromStdString(uid);

    QMainWindow window;
    window.resize(1440, 900);
    window.show();

    ListOpenings sales{{"sale list opened, nothing loaded", {}},
                       {"  the window's thread held", {}},
                       {"  plain GET of what it read, all at once", {}},
                       {"sale list opened, sales and profile loaded", {}},
                       {"  the window's thread held", {}}};
    Figures scroll{"scroll from the first row to the last", {}};
    Figures editCold{"edit of 50 lines opened, products read first", {}};
    Figures editWarm{"edit of 50 lines opened, products loaded", {}};
    Figures editBuilt{"  of which the screen built, cart included", {}};
    ListOpenings bought{{"purchase list opened, nothing loaded", {}},
                        {"  the window's thread held", {}},
                        {"  plain GET of what it read, all at once", {}},
                        {"purchase list, purchases and profile loaded", {}},
                        {"  the window's thread held", {}}};
    int rows = 0;
    int purchases = 0;
    int pages = 0;
    std::size_t products = 0;

    for (int i = 0; i < runs; ++i) {
        double ms = 0;
        const QList<tq::ProviderBase*> saleReads = {&app.providers.transitionProvider,
                                                    &app.providers.profileDetailsProvider};
        std::vector<tq::ProviderWatch> kept;
        tq::SaleList* list =
            co_await openTwice<tq::SaleList>(app, window, meter, node, sales, saleReads, kept);
        if (list == nullptr) {
            std::fprintf(stderr, "the sale list did not show its sales\n");
            co_return 1;
        }
        rows = list->model()->rowCount();

        QScrollBar* bar = list->table()->verticalScrollBar();
        QElapsedTimer clock;
        clock.start();
        pages = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            settle(window);
            ++pages;
        }
        scroll.ms.push_back(since(clock));

        // The edit screen, its products forgotten, then kept.
        window.setCentralWidget(new QWidget);
        app.providers.productProvider.reset();
        tq::ProviderWatch profile = app.providers.profileDetailsProvider.watch();
        tq::ProviderWatch products0 = app.providers.productProvider.watch();
        while (!app.providers.productProvider.data())
            co_await pause(1);
        const tq::SaleTransactionModel sale =
            saleOf50(app.providers.productProvider.data()->records);
        products = app.providers.productProvider.data()->records.size();
        products0.reset();
        app.providers.productProvider.reset();
        double built = 0;
        tq::SaleEdit* edit = co_await openEdit(app, window, sale, ms, built);
        if (!edit || edit->cart().size() != 50) {
            std::fprintf(stderr, "the edit did not show its 50 lines\n");
            co_return 1;
        }
        editCold.ms.push_back(ms);
        tq::ProviderWatch keep = app.providers.productProvider.watch();
        edit = co_await openEdit(app, window, sale, ms, built);
        editWarm.ms.push_back(ms);
        editBuilt.ms.push_back(built);
        std::printf("run %d: list cold %.1f ms, warm %.1f ms; edit cold %.1f ms, warm %.1f ms\n",
                    i + 1, sales.cold.ms.back(), sales.warm.ms.back(), editCold.ms.back(),
                    editWarm.ms.back());
        window.setCentralWidget(new QWidget);
        co_await pause(50);

        // What the sale list and the edit watched would load again beside the purchases.
        kept.clear();
        profile.reset();
        keep.reset();
        const QList<tq::ProviderBase*> purchaseReads = {&app.providers.purchaseTransitionProvider,
                                                        &app.providers.profileDetailsProvider};
        std::vector<tq::ProviderWatch> watched;
        tq::PurchaseList* purchaseList = co_await openTwice<tq::PurchaseList>(
            app, window, meter, node, bought, purchaseReads, watched);
        if (purchaseList == nullptr) {
            std::fprintf(stderr, "the purchase list did not show its purchases\n");
            co_return 1;
        }
        purchases = purchaseList->model()->rowCount();
        std::printf("run %d: purchase list cold %.1f ms, warm %.1f ms\n", i + 1,
                    bought.cold.ms.back(), bought.warm.ms.back());
        window.setCentralWidget(new QWidget);
        co_await pause(50);
    }
    std::printf("%d sales (%d pages scrolled), %d purchases, %zu products\n", rows, pages,
                purchases, products);
    tq::bench::printFigures({sales.cold, sales.coldHeld, sales.get, sales.warm, sales.warmHeld,
                             scroll, editCold, editWarm, editBuilt, bought.cold, bought.coldHeld,
                             bought.get, bought.warm, bought.warmHeld},
                            46);
    std::printf("cold opening / plain GET at once (medians): sale list %.2f x, purchase list "
                "%.2f x\n",
                median(sales.cold.ms) / median(sales.get.ms),
                median(bought.cold.ms) / median(bought.get.ms));

    const std::shared_ptr<tq::bench::OtherTill> till =
        co_await tq::bench::OtherTill::open(root, node);
    if (!till)
        co_return 1;
    tq::bench::Arrivals::printHead();
    using Record = tq::bench::OtherTill::Record;
    const QString saleRoute = u"/saleList"_s;
    const QString purchaseRoute = u"/purchaseList"_s;
    if (!co_await arrivals<tq::SaleList>(app, window, *till, Record::Sale, saleRoute, runs) ||
        !co_await arrivals<tq::PurchaseList>(app, window, *till, Record::Purchase, purchaseRoute,
                                             runs)) {
        std::fprintf(stderr, "a record from the other till did not show\n");
        co_return 1;
    }
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tq::bench::runAppBench(argc, argv, "tallyquill-bench-sale-list", run);
}
