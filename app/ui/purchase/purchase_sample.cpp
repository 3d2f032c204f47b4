#include "ui/purchase/purchase_sample.h"

#include "provider/provider_scope.h"
#include "ui/purchase/purchase.h"
#include "ui/purchase/purchase_cart_panel.h"
#include "ui/shell/app_context.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// Fills the cart once the products and the suppliers are there, as a buyer would; with
// `pay`, then presses "Paiement", which opens the payment page over the screen.
void fill(Purchase* screen, const QList<ProductModel>& products, bool pay)
{
    QComboBox* suppliers = screen->supplierBox();
    if (suppliers->count() > 0)
        screen->onSupplierChosen(0);
    int added = 0;
    for (const ProductModel& product : products) {
        // The page refuses a line whose product has serial numbers without as many of them.
        if (product.productCode.isEmpty() || added == 4 || (pay && !product.serialNumber.isEmpty()))
            continue;
        for (int times = 0; times < (added == 0 ? 3 : 1); ++times) {
            screen->codeField()->setText(product.productCode);
            screen->onCodeSubmitted();
        }
        ++added;
    }
    PurchaseCart& cart = screen->cart();
    if (cart.lineCount() > 1) {
        const ProductModel& line = cart.lines().at(1);
        PurchaseCart::LineEdit edit{line.productPurchasePrice,
                                    line.productSalePrice,
                                    line.productDealerPrice,
                                    line.productWholeSalePrice,
                                    {u"SN-240118-001"_s, u"SN-240118-002"_s}};
        cart.setQuantity(1, u"2"_s);
        cart.applyEdit(1, edit);
    }
    PurchaseCartPanel* panel = screen->cartPanel();
    panel->redraw();
    panel->discountPercentEntry()->setText(u"5"_s);
    Q_EMIT panel->discountPercentEntry()->textEdited(u"5"_s);
    if (pay)
        panel->paymentButton()->click();
}

} // namespace

QWidget* purchaseSample(AppContext& app, const QString& name)
{
    const bool pay = name == u"purchase-payment"_s;
    if (name != u"purchase-cart"_s && !pay)
        return nullptr;
    auto* screen = new Purchase(app);
    ProviderScope& providers = app.providers;
    auto done = std::make_shared<bool>(false);
    const auto fillOnce = [screen, &providers, done, pay] {
        if (*done || !providers.productProvider.data() || !providers.allCustomerProvider.data() ||
            !screen->isReady())
            return;
        *done = true;
        // After the screen's own handlers of the same change have filled its lists.
        QTimer::singleShot(0, screen, [screen, &providers, pay] {
            if (providers.productProvider.data())
                fill(screen, providers.productProvider.data()->records, pay);
        });
    };
    for (ProviderBase* provider : {static_cast<ProviderBase*>(&providers.productProvider),
                                   static_cast<ProviderBase*>(&providers.allCustomerProvider),
                                   static_cast<ProviderBase*>(&providers.profileDetailsProvider)})
        QObject::connect(provider, &ProviderBase::changed, screen, fillOnce);
    return screen;
}

} // namespace tq
