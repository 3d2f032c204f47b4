// Times the storing of sales on the store holding a whole shop: from "Soumettre" on the payment
// page to the sale invoice shown, and the bytes read from the store for it; then what follows
// each sale behind the invoice (reloads, stream events), per collection, until every provider
// has settled and nothing more comes. Two stacks: the sale screen alone under the payment page,
// and the dashboard beneath it as on the road of a day, timed as well until its figures show
// the sale (its providers hold it), and after each, back on the dashboard until its cards show
// it. Then, on the second stack, sales stored one after the other without waiting for what
// follows each (a quick cashier).
//   tallyquill-bench-sale --shop FILE.json [--sales N] [--dashboard-sales M] [--stall-sales K]
//                         [--data DIR] [--separate-store]

#include "app_bench.h"
#include "provider/provider_scope.h"
#include "ui/my_app.h"
#include "ui/report/dashboard_cards.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/home_screen.h"
#include "ui/sale/pos_sale.h"
#include "ui/sale/sale_cart.h"
#include "ui/sale/sale_pricing.h"
#include "ui/sale/show_payment_pop_up.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using tq::Money;

namespace {

using namespace tq::bench;

struct Goods {
    QList<tq::ProductModel> products; // sellable at retail, without serial numbers
    QList<tq::CustomerModel> buyers;  // with a due the sale can raise
};

Goods goodsOf(const tq::ProviderScope& providers)
{
    Goods goods;
    for (const tq::ProductModel& p : providers.productProvider.data()->records) {
        bool ok = false;
        const int stock = p.productStock.toInt(&ok);
        if (ok && stock > 0 && p.serialNumber.isEmpty() &&
            tq::salepricing::unitPrice(tq::salepricing::kRetail.toString(), p))
            goods.products.append(p);
    }
    for (const tq::CustomerModel& c : providers.allCustomerProvider.data()->records) {
        bool ok = false;
        c.dueAmount.toLongLong(&ok);
        if (ok && c.type == u"Détaillant"_s)
            goods.buyers.append(c);
    }
    return goods;
}

// Sale `i`: one or two products; every fourth one to a stored customer, leaving a due.
tq::SaleCheckout checkoutOf(const Goods& goods, int i, qint64 counter, Money* received)
{
    tq::SaleCart cart;
    const int lines = 1 + i % 2;
    for (int l = 0; l < lines; ++l) {
        const tq::ProductModel& p = goods.products[(i * 2 + l) % goods.products.size()];
        cart.addOne(p, *tq::salepricing::unitPrice(tq::salepricing::kRetail.toString(), p));
    }
    tq::SaleCheckout checkout;
    const bool credit = i % 4 == 3 && !goods.buyers.isEmpty();
    checkout.customer =
        credit ? goods.buyers[i % goods.buyers.size()] : tq::PosSale::walkInCustomer(QString());
    checkout.sale =
        cart.saleRecord(checkout.customer, counter,
                        QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s));
    *received = credit ? *checkout.sale.totalAmount.scaled(1, 2, tq::Rounding::HalfAwayFromZero)
                       : checkout.sale.totalAmount;
    return checkout;
}

using Card = tq::DashboardBody::Card;

// What the dashboard's "Ventes totales" card shows; empty while it shows no card.
QString totalSalesShown(const tq::DashboardBody& body)
{
    const tq::ProviderSlot* slot = body.slot(Card::TotalSales);
    const auto* card = slot != nullptr && slot->shown() == tq::ProviderSlot::Shown::Card
                           ? qobject_cast<const tq::TotalCountWidget*>(slot->card())
                           : nullptr;
    return card != nullptr ? card->valueText() : QString();
}

qsizetype salesHeld(const tq::ProviderScope& providers)
{
    const auto* sales = providers.transitionProvider.data();
    return sales != nullptr ? sales->records.size() : 0;
}

// The dashboard beneath holds the sale about to be stored: its sales provider holds one sale
// more than now. (Hidden, its cards are made again only once it shows.)
std::function<bool()> dashboardHoldsNextSale(tq::AppContext& app)
{
    const qsizetype before = salesHeld(app.providers);
    tq::ProviderScope* providers = &app.providers;
    return [providers, before] {
        return salesHeld(*providers) > before;
    };
}

// Back on the dashboard after a sale: from the sale screen closed until every card shows its
// figures, "Ventes totales" another one than `shownBefore`, and the window painted; then the
// sale screen opened again over it, its providers settled. Below 0 when the cards did not come
// within 120 s. `held` gets how long the sale screen's closing held the window's thread (the
// hidden cards are made again as the dashboard shows).
QCoro::Task<double> backOnDashboard(tq::AppContext& app, QWidget& window,
                                    const tq::DashboardBody* body, QString shownBefore,
                                    double* held)
{
    QElapsedTimer clock;
    clock.start();
    app.router.pop();
    *held = since(clock);
    while (!everyCardShown(*body) || totalSalesShown(*body) == shownBefore) {
        co_await pause(0);
        if (clock.elapsed() > 120000)
            co_return -1.0;
    }
    settle(window);
    const double ms = since(clock);
    app.router.push(u"/posSale"_s);
    if (!co_await settled(app.providers, 120000))
        co_return -1.0;
    co_return ms;
}
// One sale on the stack as it stands: the payment page over it, "Soumettre", the invoice, and
// its "Annuler", which leaves a fresh sale screen.
QCoro::Task<bool> sellOne(tq::AppContext& app, ReadMeter& meter, const Goods& goods, int i,
                          Phase* phase, const Aftermath* after = nullptr)
{
    const qint64 counter = app.providers.profileDetailsProvider.data()->saleInvoiceCounter;
    Money received;
    const tq::SaleCheckout checkout = checkoutOf(goods, i, counter, &received);
    const bool stored = co_await payAndStore<tq::ShowPaymentPopUp>(
        app, meter, QStringView(tq::PosSale::kPaymentRoute).toString(), checkout,
        received.toString(Money::Format::Shortest), phase, after);
    co_return stored;
}

void printMemory(const char* when)
{
    std::printf("memory %s: this process VmRSS %.1f MB, VmHWM %.1f MB", when,
                double(processMemory("VmRSS")) / 1e6, double(processMemory("VmHWM")) / 1e6);
    if (benchStore().pid != 0)
        std::printf("; the store's process VmRSS %.1f MB",
                    double(processMemory("VmRSS", benchStore().pid)) / 1e6);
    std::printf("\n");
}

// The sales to store: "--sales N" (1,000 by default) with the sale screen alone beneath, then
// "--dashboard-sales M" (10 by default) with the dashboard beneath it, then "--stall-sales K"
// (none by default) on the same stack, each started as soon as the invoice of the one before
// is closed.
QCoro::Task<int> run(tq::MyApp* root, std::string uid, int)
{
    const int sales = option("--sales", 1000);
    const int dashboardSales = option("--dashboard-sales", 10);
    const int stallSales = option("--stall-sales", 0);
    tq::AppContext& app = root->context();
    ReadMeter meter(app.network);
    // The sale screen alone.
    const QString route = u"/posSale"_s;
    const bool opened = co_await openAlone(root, uid, meter, route, "sale screen");
    if (!opened)
        co_return 1;
    const Goods goods = goodsOf(app.providers);
    std::printf(
        "%lld products, %lld sales stored before; %lld products and %lld buyers used\n",
        static_cast<long long>(app.providers.productProvider.data()->records.size()),
        static_cast<long long>(app.providers.profileDetailsProvider.data()->saleInvoiceCounter - 1),
        static_cast<long long>(goods.products.size()), static_cast<long long>(goods.buyers.size()));

    printMemory("with the sale screen loaded");

    // Each stack starts with a sale that is not counted, one that leaves a due (so that it
    // changes a customer too): what was still on its way from the loads comes with it (a
    // stream's last bytes are told with its next event).
    int next = 0;
    Phase warmUp("not counted");
    Phase alone("sale screen beneath");
    for (int i = -1; i < sales; ++i) {
        if (!co_await sellOne(app, meter, goods, i < 0 ? 3 : next++, i < 0 ? &warmUp : &alone)) {
            std::fprintf(stderr, "sale %d was not stored\n", next);
            co_return 1;
        }
        if ((i + 1) % 100 == 0 && i > 0)
            std::printf("  %d sales, median %.1f ms\n", i + 1, median(alone.ms));
    }

    // The road of a day: the dashboard beneath the sale screen.
    app.router.resetTo(u"/dashBoard"_s);
    app.router.push(u"/posSale"_s);
    const auto* home = root->window().findChild<tq::MtHomeScreen*>();
    const tq::DashboardBody* body = home != nullptr ? home->body() : nullptr;
    QElapsedTimer opening;
    opening.start();
    bool loaded = false;
    while (body != nullptr && opening.elapsed() < 300000) {
        if (everyCardShown(*body)) {
            loaded = co_await settled(app.providers, 300000);
            break;
        }
        co_await pause(1);
    }
    if (!loaded) {
        std::fprintf(stderr, "the dashboard did not load\n");
        co_return 1;
    }
    std::printf("dashboard loaded beneath the sale screen in %.0f ms\n", since(opening));
    printMemory("with the dashboard loaded");
    Phase day("dashboard and sale screen beneath");
    std::vector<double> backMs;
    std::vector<double> heldMs;
    for (int i = -1; i < dashboardSales; ++i) {
        const QString shownBefore = totalSalesShown(*body);
        const Aftermath after{dashboardHoldsNextSale(app), true, 150};
        if (!co_await sellOne(app, meter, goods, i < 0 ? 3 : next++, i < 0 ? &warmUp : &day,
                              &after)) {
            std::fprintf(stderr, "sale %d was not stored\n", next);
            co_return 1;
        }
        double held = 0;
        const double back = co_await backOnDashboard(app, root->window(), body, shownBefore, &held);
        if (back < 0) {
            std::fprintf(stderr, "the dashboard did not show sale %d\n", next);
            co_return 1;
        }
        if (i >= 0) {
            backMs.push_back(back);
            heldMs.push_back(held);
        }
    }
    printMemory("after the sales with the dashboard beneath");

    // A quick cashier: the next sale as soon as the invoice is closed.
    Phase stall("dashboard beneath, each sale started at once");
    const Aftermath atOnce{{}, false, 0};
    for (int i = 0; i < stallSales; ++i) {
        if (!co_await sellOne(app, meter, goods, next++, &stall, &atOnce)) {
            std::fprintf(stderr, "sale %d was not stored\n", next);
            co_return 1;
        }
    }
    if (stallSales > 0) {
        if (!co_await settled(app.providers, 300000))
            std::fprintf(stderr, "the providers did not settle after the quick sales\n");
        printMemory("after the quick sales");
    }
    alone.print("sale");
    day.print("sale");
    if (!backMs.empty())
        std::printf("  back on the dashboard until its cards show the sale: median %.1f ms, p90 "
                    "%.1f ms, max %.1f ms\n",
                    median(backMs), percentile(backMs, 0.9),
                    *std::max_element(backMs.begin(), backMs.end()));
    if (!heldMs.empty())
        std::printf("  of it, the window's thread held by the cards made again as the dashboard "
                    "shows: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
                    median(heldMs), percentile(heldMs, 0.9),
                    *std::max_element(heldMs.begin(), heldMs.end()));
    stall.print("sale");
    std::printf("\n%lld sales stored in all\n",
                static_cast<long long>(
                    app.providers.profileDetailsProvider.data()->saleInvoiceCounter - 1));
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tq::bench::runAppBench(argc, argv, "tallyquill-bench-sale", run);
}
