/*
 * Builds a real sale screen and drives it through its own controls until it shows the state asked
 * for by name. The screen is returned at once, while the filling waits for provider signals until
 * both the products and the screen are ready, and then runs a single time. One path scans
 * products, adds a serial line and types the charges; the other opens the serial picker and sends
 * it a code.
 */
#include "ui/sale/pos_sale_sample.h"

#include "provider/provider_scope.h"
#include "ui/sale/cart_panel.h"
#include "ui/sale/pos_sale.h"
#include "ui/sale/sale_pricing.h"
#include "ui/sale/serial_picker.h"
#include "ui/shell/app_context.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// setText alone emits textChanged but not textEdited, which Qt keeps for user input, so the signal
// is sent by hand for handlers that listen to it.
void type(QLineEdit* entry, const QString& text)
{
    entry->setText(text);
    Q_EMIT entry->textEdited(text);
}

// Fills the cart once the products are there, as a cashier would; with `pay`, then presses
// "Paiement", which opens the payment page over the screen.
void fill(PosSale* screen, const QList<ProductModel>& products, bool pay)
{
    QList<const ProductModel*> plain;
    const ProductModel* serial = nullptr;
    for (const ProductModel& product : products) {
        // Kept are up to four plain products and the first one with serial numbers; those without
        // a retail price, a code or stock are passed over.
        const std::optional<Money> price =
            salepricing::unitPrice(QStringView(salepricing::kRetail).toString(), product);
        if (!price || product.productStock == u"0"_s || product.productCode.isEmpty())
            continue;
        if (product.serialNumber.isEmpty() && plain.size() < 4)
            plain.append(&product);
        else if (!product.serialNumber.isEmpty() && !serial)
            serial = &product;
    }
    // The first product is submitted twice and the others once, so four plain products make five
    // scans.
    for (int i = 0; i < plain.size(); ++i) {
        for (int times = 0; times < (i == 0 ? 2 : 1); ++times) {
            screen->codeField()->setText(plain[i]->productCode);
            screen->onCodeSubmitted();
        }
    }
    // A shop without serial numbers still shows what a serial line looks like.
    ProductModel withSerials;
    // A copy, so the changed code, name and numbers below never reach the provider's record.
    if (serial)
        withSerials = *serial;
    else if (!plain.isEmpty())
        withSerials = *plain.last();
    if (!serial && !withSerials.productCode.isEmpty()) {
        withSerials.productCode += u"-SN"_s;
        withSerials.productName += u" (série)"_s;
        withSerials.serialNumber = {u"SN-240118-001"_s, u"SN-240118-002"_s};
    }
    if (!withSerials.productCode.isEmpty()) {
        const QStringList picked = withSerials.serialNumber.mid(0, 2);
        const std::optional<Money> price =
            salepricing::unitPrice(QStringView(salepricing::kRetail).toString(), withSerials);
        // This line goes straight into the cart without the picker, which is why the panel is
        // redrawn by hand afterwards.
        screen->saleCart().submitSerials(withSerials, price.value_or(Money()), picked);
    }
    CartPanel* panel = screen->cartPanel();
    panel->redraw();
    type(panel->serviceEntry(), u"500"_s);
    type(panel->vatPercentEntry(), u"18"_s);
    type(panel->discountPercentEntry(), u"5"_s);
    if (pay)
        panel->paymentButton()->click();
}

// A scanner's code read into the serial picker of the first product with serial numbers that
// names none of them, late enough for the picture to show what the picker says.
void scanIntoPicker(PosSale* screen, const QList<ProductModel>& products)
{
    for (const ProductModel& product : products) {
        if (product.serialNumber.isEmpty() || product.productStock == u"0"_s)
            continue;
        screen->codeField()->setText(product.productCode);
        screen->onCodeSubmitted();
        break;
    }
    // With the screen as context the timer does nothing once the screen is gone; the picker is
    // looked up only then, as none may be open.
    QTimer::singleShot(1500, screen, [screen] {
        if (SerialPicker* picker = screen->serialPicker()) {
            picker->searchField()->setText(u"6151234567890"_s);
            Q_EMIT picker->searchField()->returnPressed();
        }
    });
}

} // namespace

QWidget* posSaleSample(AppContext& app, const QString& name)
{
    const bool pay = name == u"pos-payment"_s;
    if (name != u"pos-cart"_s && name != u"pos-serial-scan"_s && !pay)
        return nullptr;
    // The screen has no parent, so the caller owns it.
    auto* screen = new PosSale(app);
    Provider<RecordList<ProductModel>>& provider = app.providers.productProvider;
    // Each connection stores its own copy of the lambda, so the flag is shared; a plain captured
    // bool would let each copy fill the cart once.
    auto done = std::make_shared<bool>(false);
    const bool scan = name == u"pos-serial-scan"_s;
    // Either signal may come last, so both run the same check and the one that finds everything
    // ready does the work.
    const auto fillOnce = [screen, &provider, done, scan, pay] {
        if (*done || !provider.data() || !screen->isReady())
            return;
        *done = true;
        if (scan)
            scanIntoPicker(screen, provider.data()->records);
        else
            fill(screen, provider.data()->records, pay);
    };
    QObject::connect(&provider, &ProviderBase::changed, screen, fillOnce);
    QObject::connect(&app.providers.profileDetailsProvider, &ProviderBase::changed, screen,
                     fillOnce);
    return screen;
}

} // namespace tq
