// Times the sale list and the sale edit screen on a whole shop, on the embedded store: the list
// opened until its first rows show (every provider forgotten first, then with the sales and the
// profile already loaded), a scroll from the first row to the last, page by page, and an edit of
// 50 lines opened until its cart shows (the products read first, then already loaded); then the
// purchase list opened the same two ways.
//   tallyquill-bench-sale-list --shop FILE.json [--runs N]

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
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using tq::bench::pause;

void settle(QWidget& window)
{
    QApplication::processEvents();
    window.repaint();
}

struct Figures {
    const char* name;
    std::vector<double> ms;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void print(const std::vector<Figures>& all)
{
    std::printf("\n%-46s %10s %10s %10s\n", "step", "min ms", "median ms", "max ms");
    for (const Figures& f : all) {
        if (f.ms.empty())
            continue;
        std::printf("%-46s %10.1f %10.1f %10.1f\n", f.name,
                    *std::min_element(f.ms.begin(), f.ms.end()), median(f.ms),
                    *std::max_element(f.ms.begin(), f.ms.end()));
    }
}

double since(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

template <class List>
QCoro::Task<List*> openList(tq::AppContext& app, QMainWindow& window, double& ms)
{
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
    const bool signedIn = co_await tq::bench::signInBench(root, uid);
    if (!signedIn)
        co_return 1;

    QMainWindow window;
    window.resize(1440, 900);
    window.show();

    Figures listCold{"sale list opened, nothing loaded", {}};
    Figures listWarm{"sale list opened, sales and profile loaded", {}};
    Figures scroll{"scroll from the first row to the last", {}};
    Figures editCold{"edit of 50 lines opened, products read first", {}};
    Figures editWarm{"edit of 50 lines opened, products loaded", {}};
    Figures editBuilt{"  of which the screen built, cart included", {}};
    Figures purchasesCold{"purchase list opened, nothing loaded", {}};
    Figures purchasesWarm{"purchase list, purchases and profile loaded", {}};
    int rows = 0;
    int purchases = 0;
    int pages = 0;
    std::size_t products = 0;

    for (int i = 0; i < runs; ++i) {
        for (tq::ProviderBase* provider : app.providers.all())
            provider->reset();
        double ms = 0;
        tq::SaleList* list = co_await openList<tq::SaleList>(app, window, ms);
        if (!list || list->shown() != tq::SaleList::Shown::Records) {
            std::fprintf(stderr, "the sale list did not show its sales\n");
            co_return 1;
        }
        listCold.ms.push_back(ms);
        std::vector<tq::ProviderWatch> kept;
        kept.push_back(app.providers.transitionProvider.watch());
        kept.push_back(app.providers.profileDetailsProvider.watch());
        list = co_await openList<tq::SaleList>(app, window, ms);
        listWarm.ms.push_back(ms);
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
        const tq::ProviderWatch profile = app.providers.profileDetailsProvider.watch();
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
        const tq::ProviderWatch keep = app.providers.productProvider.watch();
        edit = co_await openEdit(app, window, sale, ms, built);
        editWarm.ms.push_back(ms);
        editBuilt.ms.push_back(built);
        std::printf("run %d: list cold %.1f ms, warm %.1f ms; edit cold %.1f ms, warm %.1f ms\n",
                    i + 1, listCold.ms.back(), listWarm.ms.back(), editCold.ms.back(),
                    editWarm.ms.back());
        window.setCentralWidget(new QWidget);
        co_await pause(50);

        for (tq::ProviderBase* provider : app.providers.all())
            provider->reset();
        tq::PurchaseList* bought = co_await openList<tq::PurchaseList>(app, window, ms);
        if (!bought || bought->shown() != tq::PurchaseList::Shown::Records) {
            std::fprintf(stderr, "the purchase list did not show its purchases\n");
            co_return 1;
        }
        purchasesCold.ms.push_back(ms);
        std::vector<tq::ProviderWatch> held;
        held.push_back(app.providers.purchaseTransitionProvider.watch());
        held.push_back(app.providers.profileDetailsProvider.watch());
        bought = co_await openList<tq::PurchaseList>(app, window, ms);
        purchasesWarm.ms.push_back(ms);
        purchases = bought->model()->rowCount();
        std::printf("run %d: purchase list cold %.1f ms, warm %.1f ms\n", i + 1,
                    purchasesCold.ms.back(), purchasesWarm.ms.back());
        window.setCentralWidget(new QWidget);
        co_await pause(50);
    }
    std::printf("%d sales (%d pages scrolled), %d purchases, %zu products\n", rows, pages,
                purchases, products);
    print(
        {listCold, listWarm, scroll, editCold, editWarm, editBuilt, purchasesCold, purchasesWarm});
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tq::bench::runAppBench(argc, argv, "tallyquill-bench-sale-list", run);
}
