// Times the storing of sales on the embedded store holding a whole shop: from "Soumettre" on
// the payment page to the sale invoice shown, and the bytes read from the store for it; then
// the reloads that follow each sale in the background, per collection, until every provider
// has settled. Two stacks: the sale screen alone under the payment page, and the dashboard
// beneath it as on the road of a day (its providers reload after each sale too).
//   tallyquill-bench-sale --shop FILE.json [--sales N] [--dashboard-sales M]

#include "app_bench.h"
#include "provider/provider_scope.h"
#include "ui/my_app.h"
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
    *received = credit ? checkout.sale.totalAmount.scaled(1, 2, tq::Rounding::HalfAwayFromZero)
                       : checkout.sale.totalAmount;
    return checkout;
}

// One sale on the stack as it stands: the payment page over it, "Soumettre", the invoice, and
// its "Annuler", which leaves a fresh sale screen.
QCoro::Task<bool> sellOne(tq::AppContext& app, ReadMeter& meter, const Goods& goods, int i,
                          Phase* phase)
{
    const qint64 counter = app.providers.profileDetailsProvider.data()->saleInvoiceCounter;
    Money received;
    const tq::SaleCheckout checkout = checkoutOf(goods, i, counter, &received);
    const bool stored = co_await payAndStore<tq::ShowPaymentPopUp>(
        app, meter, QStringView(tq::PosSale::kPaymentRoute).toString(), checkout,
        received.toString(Money::Format::Shortest), phase);
    co_return stored;
}

// The sales to store: "--sales N" (1,000 by default) with the sale screen alone beneath, then
// "--dashboard-sales M" (10 by default) with the dashboard beneath it.
QCoro::Task<int> run(tq::MyApp* root, std::string uid, int)
{
    const int sales = std::max(1, option("--sales", 1000));
    const int dashboardSales = option("--dashboard-sales", 10);
    tq::AppContext& app = root->context();
    fixPrinters(app.providers);
    const bool signedIn = co_await signInBench(root, uid);
    if (!signedIn)
        co_return 1;
    ReadMeter meter(app.network);

    // The sale screen alone: the sign-in page at the bottom watches nothing.
    app.router.resetTo(u"/login"_s);
    app.router.push(u"/posSale"_s);
    if (!co_await settled(app.providers, 60000) || !app.providers.productProvider.data() ||
        !app.providers.allCustomerProvider.data()) {
        std::fprintf(stderr, "the sale screen did not load\n");
        co_return 1;
    }
    const Goods goods = goodsOf(app.providers);
    std::printf(
        "%lld products, %lld sales stored before; %lld products and %lld buyers used\n",
        static_cast<long long>(app.providers.productProvider.data()->records.size()),
        static_cast<long long>(app.providers.profileDetailsProvider.data()->saleInvoiceCounter - 1),
        static_cast<long long>(goods.products.size()), static_cast<long long>(goods.buyers.size()));

    Phase alone{"sale screen beneath", {}, {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < sales; ++i) {
        if (!co_await sellOne(app, meter, goods, i, &alone)) {
            std::fprintf(stderr, "sale %d was not stored\n", i + 1);
            co_return 1;
        }
        if ((i + 1) % 100 == 0)
            std::printf("  %d sales, median %.1f ms\n", i + 1, median(alone.ms));
    }

    // The road of a day: the dashboard beneath the sale screen.
    app.router.resetTo(u"/dashBoard"_s);
    app.router.push(u"/posSale"_s);
    if (!co_await settled(app.providers, 120000)) {
        std::fprintf(stderr, "the dashboard did not load\n");
        co_return 1;
    }
    Phase day{"dashboard and sale screen beneath", {}, {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < dashboardSales; ++i) {
        if (!co_await sellOne(app, meter, goods, sales + i, &day)) {
            std::fprintf(stderr, "sale %d was not stored\n", sales + i + 1);
            co_return 1;
        }
    }
    alone.print("sale");
    day.print("sale");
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
