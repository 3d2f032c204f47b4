// Times the storing of purchases on the embedded store holding a whole shop: from "Soumettre"
// on the purchase payment page to the purchase invoice shown, and the bytes read from the store
// for it; then the reloads behind the invoice until every provider has settled. The purchase
// screen lies beneath the payment page; each purchase has five lines. Then, on the purchase
// screen, one character typed in the code field and 20 codes scanned.
//   tallyquill-bench-purchase --shop FILE.json [--purchases N]

#include "app_bench.h"
#include "core/text.h"
#include "provider/provider_scope.h"
#include "routine/purchase_storing.h"
#include "ui/my_app.h"
#include "ui/purchase/purchase.h"
#include "ui/purchase/purchase_cart.h"
#include "ui/purchase/purchase_show_payment_pop_up.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSet>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tq::bench;
using tq::Money;

namespace {

constexpr int kLines = 5;
constexpr int kScans = 20;

struct Goods {
    QList<tq::ProductModel> products;   // with a whole stock, a purchase price and no serials
    QList<tq::CustomerModel> suppliers; // with a whole due the purchase can raise
};

Goods goodsOf(const tq::ProviderScope& providers)
{
    Goods goods;
    for (const tq::ProductModel& p : providers.productProvider.data()->records) {
        if (tq::text::parseStoredWhole(p.productStock) && p.serialNumber.isEmpty() &&
            tq::PurchaseStoring::linePrice(p))
            goods.products.append(p);
    }
    for (const tq::CustomerModel& c : providers.allCustomerProvider.data()->records) {
        if (c.type == u"Fournisseur"_s && tq::text::parseStoredWhole(c.dueAmount))
            goods.suppliers.append(c);
    }
    return goods;
}

// Purchase `i`: five products from one supplier; every fourth one leaves half of it due.
tq::PurchaseCheckout checkoutOf(const Goods& goods, int i, qint64 counter, Money* received)
{
    tq::PurchaseCart cart;
    for (int l = 0; l < kLines; ++l) {
        cart.add(goods.products[(i * kLines + l) % goods.products.size()]);
        cart.setQuantity(l, QString::number(1 + (i + l) % 7));
    }
    tq::PurchaseCheckout checkout;
    checkout.supplier = goods.suppliers[i % goods.suppliers.size()];
    checkout.purchase =
        cart.purchaseRecord(checkout.supplier, counter,
                            QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s));
    const bool credit = i % 4 == 3;
    *received = credit ? *checkout.purchase.totalAmount.scaled(1, 2, tq::Rounding::HalfAwayFromZero)
                       : checkout.purchase.totalAmount;
    return checkout;
}

// One purchase: the payment page over the purchase screen, "Soumettre", the invoice, and its
// "Annuler", which leaves a fresh purchase screen.
QCoro::Task<bool> buyOne(tq::AppContext& app, ReadMeter& meter, const Goods& goods, int i,
                         Phase* phase)
{
    const qint64 counter = app.providers.profileDetailsProvider.data()->purchaseInvoiceCounter;
    Money received;
    const tq::PurchaseCheckout checkout = checkoutOf(goods, i, counter, &received);
    const bool stored = co_await payAndStore<tq::PurchaseShowPaymentPopUp>(
        app, meter, QStringView(tq::Purchase::kPaymentRoute).toString(), checkout,
        received.toString(Money::Format::Shortest), phase);
    co_return stored;
}

// The purchase screen's grid and code field on the catalogue: one character typed (every card
// kept), and codes scanned (their keys and Enter queued at once, as a scanner sends them) until
// the line is in the cart and the window painted.
QCoro::Task<bool> timeTheScreen(tq::AppContext& app, QWidget& window, const Goods& goods)
{
    QWidget* top = app.router.current();
    auto* screen = qobject_cast<tq::Purchase*>(top);
    if (screen == nullptr && top != nullptr)
        screen = top->findChild<tq::Purchase*>();
    if (screen == nullptr)
        co_return false;
    while (!screen->isReady())
        co_await pause(1);
    settle(window);
    QLineEdit* field = screen->codeField();
    field->setFocus();
    std::vector<double> typed;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        type(field, Qt::Key_6, u"6"_s);
        settle(window);
        typed.push_back(since(clock));
        field->clear();
        settle(window);
    }
    std::vector<double> scans;
    QSet<QString> scanned;
    for (const tq::ProductModel& product : goods.products) {
        if (int(scans.size()) == kScans)
            break;
        if (product.productCode.isEmpty() || scanned.contains(product.productCode))
            continue;
        scanned.insert(product.productCode);
        const int lines = screen->cart().lineCount();
        QElapsedTimer clock;
        clock.start();
        for (QChar c : product.productCode)
            queue(field, keyOf(c), QString(c));
        queue(field, Qt::Key_Return, u"\r"_s);
        QApplication::processEvents();
        settle(window);
        if (!field->text().isEmpty() || screen->cart().lineCount() != lines + 1) {
            std::fprintf(stderr, "the scan of %s added no line\n", qPrintable(product.productCode));
            co_return false;
        }
        scans.push_back(since(clock));
    }
    std::printf("\npurchase screen, %lld products\n",
                static_cast<long long>(app.providers.productProvider.data()->records.size()));
    std::printf("  first character typed (\"6\"): median %.1f ms, max %.1f ms (5 times)\n",
                median(typed), *std::max_element(typed.begin(), typed.end()));
    // The cart grows by a line a scan: the first and the last show what its rows cost.
    std::printf("  a code scanned, to its line in the cart: median %.1f ms, max %.1f ms (%zu "
                "scans; the first %.1f ms, the last %.1f ms)\n",
                median(scans), *std::max_element(scans.begin(), scans.end()), scans.size(),
                scans.front(), scans.back());
    co_return true;
}

QCoro::Task<int> run(tq::MyApp* root, std::string uid, int)
{
    const int purchases = std::max(1, option("--purchases", 1000));
    tq::AppContext& app = root->context();
    ReadMeter meter(app.network);
    const QString route = u"/purchase"_s;
    const bool opened = co_await openAlone(root, uid, meter, route, "purchase screen");
    if (!opened)
        co_return 1;
    const Goods goods = goodsOf(app.providers);
    if (goods.products.size() < kLines || goods.suppliers.isEmpty()) {
        std::fprintf(stderr, "the shop has too few products or no supplier\n");
        co_return 1;
    }
    std::printf("%lld products, %lld purchases stored before; %lld products and %lld suppliers "
                "used\n",
                static_cast<long long>(app.providers.productProvider.data()->records.size()),
                static_cast<long long>(
                    app.providers.profileDetailsProvider.data()->purchaseInvoiceCounter - 1),
                static_cast<long long>(goods.products.size()),
                static_cast<long long>(goods.suppliers.size()));

    Phase figures("purchase screen beneath");
    for (int i = 0; i < purchases; ++i) {
        if (!co_await buyOne(app, meter, goods, i, &figures)) {
            std::fprintf(stderr, "purchase %d was not stored\n", i + 1);
            co_return 1;
        }
        if ((i + 1) % 100 == 0)
            std::printf("  %d purchases, median %.1f ms\n", i + 1, median(figures.ms));
    }
    figures.print("purchase");
    if (!co_await timeTheScreen(app, root->window(), goods)) {
        std::fprintf(stderr, "the purchase screen could not be timed\n");
        co_return 1;
    }
    std::printf("\n%lld purchases stored in all\n",
                static_cast<long long>(
                    app.providers.profileDetailsProvider.data()->purchaseInvoiceCounter - 1));
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tq::bench::runAppBench(argc, argv, "tallyquill-bench-purchase", run);
}
