// Times the storing of sales on the embedded store holding a whole shop: from "Soumettre" on
// the payment page to the sale invoice shown, and the bytes read from the store for it; then
// the reloads that follow each sale in the background, per collection, until every provider
// has settled. Two stacks: the sale screen alone under the payment page, and the dashboard
// beneath it as on the road of a day (its providers reload after each sale too).
//   tallyquill-bench-sale --shop FILE.json [--sales N] [--dashboard-sales M]

#include "app_bench.h"
#include "document/receipt_printer.h"
#include "provider/provider_scope.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/my_app.h"
#include "ui/sale/pos_sale.h"
#include "ui/sale/sale_cart.h"
#include "ui/sale/sale_pricing.h"
#include "ui/sale/show_payment_pop_up.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

#include <QApplication>
#include <QChildEvent>
#include <QHash>
#include <QPointer>
#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using tq::Money;

namespace {

double since(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? T() : values[values.size() / 2];
}

template <typename T> T percentile(std::vector<T> values, double p)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return T();
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * p))];
}

using tq::bench::ReadMeter;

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

bool anyLoading(tq::ProviderScope& providers)
{
    for (tq::ProviderBase* provider : providers.all()) {
        if (provider->isLoading())
            return true;
    }
    return false;
}

QCoro::Task<bool> settled(tq::ProviderScope& providers, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (anyLoading(providers)) {
        co_await tq::bench::pause(1);
        if (clock.elapsed() > timeoutMs)
            co_return false;
    }
    co_return true;
}

struct Phase {
    const char* name;
    std::vector<double> ms;
    std::vector<qint64> bytes; // until the invoice shows
    std::vector<int> requests; // until the invoice shows
    QMap<QString, qint64> bytesBy;
    std::vector<double> settleMs;   // the background reloads after it
    std::vector<qint64> background; // their bytes
    QMap<QString, qint64> backgroundBy;
};

void print(const Phase& phase)
{
    if (phase.ms.empty())
        return;
    std::printf("\n%s: %zu sales\n", phase.name, phase.ms.size());
    std::printf("  Soumettre -> invoice shown: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
                median(phase.ms), percentile(phase.ms, 0.9),
                *std::max_element(phase.ms.begin(), phase.ms.end()));
    std::printf("  read until the invoice shows: median %lld bytes in %d requests\n",
                static_cast<long long>(median(phase.bytes)), median(phase.requests));
    for (auto it = phase.bytesBy.begin(); it != phase.bytesBy.end(); ++it)
        std::printf("    %-24s %12lld bytes per sale\n", qPrintable(it.key()),
                    static_cast<long long>(it.value() / qint64(phase.ms.size())));
    std::printf("  background reloads: median %.1f ms, median %lld bytes per sale\n",
                median(phase.settleMs), static_cast<long long>(median(phase.background)));
    for (auto it = phase.backgroundBy.begin(); it != phase.backgroundBy.end(); ++it)
        std::printf("    %-24s %12lld bytes per sale\n", qPrintable(it.key()),
                    static_cast<long long>(it.value() / qint64(phase.ms.size())));
}

// One sale on the stack as it stands: the payment page over it, "Soumettre", the invoice, and
// its "Annuler", which leaves a fresh sale screen.
QCoro::Task<bool> sellOne(tq::AppContext& app, ReadMeter& meter, const Goods& goods, int i,
                          Phase* phase)
{
    const qint64 counter = app.providers.profileDetailsProvider.data()->saleInvoiceCounter;
    Money received;
    const tq::SaleCheckout checkout = checkoutOf(goods, i, counter, &received);
    QWidget* opened = app.router.push(QStringView(tq::PosSale::kPaymentRoute).toString(),
                                      QVariant::fromValue(checkout));
    auto* page = opened != nullptr ? opened->findChild<tq::ShowPaymentPopUp*>() : nullptr;
    if (page == nullptr)
        co_return false;
    while (!page->isReady())
        co_await tq::bench::pause(1);
    page->receivedField()->setText(received.toString(Money::Format::Shortest));
    QApplication::processEvents();

    meter.reset();
    // What was read when the invoice opens; the reloads it starts come after.
    QMap<QString, qint64> read;
    int requests = 0;
    QObject context;
    QObject::connect(&app.router, &tq::Router::currentChanged, &context,
                     [&meter, &read, &requests](QWidget* shown) {
                         if (qobject_cast<tq::SaleInvoice*>(shown) != nullptr) {
                             read = meter.byCollection();
                             requests = meter.requests();
                         }
                     });
    QElapsedTimer clock;
    clock.start();
    page->submitButton()->click();
    tq::SaleInvoice* invoice = nullptr;
    while ((invoice = qobject_cast<tq::SaleInvoice*>(app.router.current())) == nullptr) {
        co_await tq::bench::pause(0);
        if (clock.elapsed() > 30000)
            co_return false;
    }
    QApplication::processEvents();
    invoice->repaint();
    phase->ms.push_back(since(clock));
    qint64 bytes = 0;
    for (auto it = read.begin(); it != read.end(); ++it) {
        phase->bytesBy[it.key()] += it.value();
        bytes += it.value();
    }
    phase->bytes.push_back(bytes);
    phase->requests.push_back(requests);

    // What reloads behind the invoice, until it has all come.
    QElapsedTimer background;
    background.start();
    invoice->button(u"Annuler"_s)->click();
    if (!co_await settled(app.providers, 120000))
        co_return false;
    phase->settleMs.push_back(since(background));
    qint64 behind = 0;
    for (auto it = meter.byCollection().begin(); it != meter.byCollection().end(); ++it) {
        const qint64 after = it.value() - read.value(it.key());
        if (after > 0)
            phase->backgroundBy[it.key()] += after;
        behind += after;
    }
    phase->background.push_back(behind);
    co_return true;
}

// The sales to store: "--sales N" (1,000 by default) with the sale screen alone beneath, then
// "--dashboard-sales M" (10 by default) with the dashboard beneath it.
int option(const char* name, int fallback)
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QString::fromLatin1(name));
    return at < 0 ? fallback : std::max(0, arguments.value(at + 1).toInt());
}

QCoro::Task<int> run(tq::MyApp* root, std::string uid, int)
{
    const int sales = std::max(1, option("--sales", 1000));
    const int dashboardSales = option("--dashboard-sales", 10);
    tq::AppContext& app = root->context();
    // A fixed printer list, so that the receipt printer lookup costs the same on every machine.
    new tq::LoadPrinter(
        [] {
            return QList<tq::PrinterDesc>{{u"Bureau"_s, u"HP LaserJet"_s, true, true},
                                          {u"Caisse"_s, u"EPSON TM-T20"_s, false, true}};
        },
        [](const QString&, const tq::TicketContent&) { return tq::Result<tq::Done>(tq::Done{}); },
        &app.providers);
    const bool signedIn = co_await tq::bench::signInBench(root, uid);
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
    print(alone);
    print(day);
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
