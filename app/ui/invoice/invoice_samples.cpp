/*
 * Builds sale, purchase and due records in code and opens the matching invoice screen over one of
 * them, so that a screen can be shown without a stored transaction. invoiceSample checks the name,
 * resizes the window for two of the due names and returns a ProviderSlot on the shop profile. The
 * slot's callback goes through screenFor, which makes the record afresh and hands it to the screen
 * with the profile. Amounts within a record must agree, because the sheets compute some totals and
 * print others as given.
 */
#include "ui/invoice/invoice_samples.h"

#include "provider/provider_scope.h"
#include "ui/invoice/due_invoice.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/invoice/view_pdf.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

#include <QJsonArray>
#include <QStackedWidget>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// Without `serials` the line holds an empty array rather than no array; the sheet treats both
// alike and shows no serial text.
AddToCartModel cartLine(const QString& name, const QString& price, qint64 quantity,
                        const QStringList& serials = {})
{
    AddToCartModel line;
    line.product_name = name;
    line.sub_total = price;
    line.quantity = quantity;
    line.serialNumber = QJsonArray::fromStringList(serials);
    return line;
}

// The quantity is text here, unlike in a cart line: purchaseSheetContent parses it before
// multiplying.
ProductModel purchaseLine(const QString& name, const QString& price, const QString& quantity)
{
    ProductModel line;
    line.productName = name;
    line.productPurchasePrice = price;
    line.productStock = quantity;
    return line;
}

// The last return takes the three due names and would take an unknown one too, so invoiceSample
// must filter names first. The `false` given to the sale and purchase screens makes "Annuler"
// close just the page.
QWidget* screenFor(AppContext& app, const QString& name, const PersonalInformationModel& profile)
{
    if (name == u"saleInvoice"_s)
        return new SaleInvoice(app, sampleSale(), profile, false);
    if (name == u"purchaseInvoice"_s)
        return new PurchaseInvoice(app, samplePurchase(), profile, false);
    if (name == u"salePdf"_s)
        return new ViewSalePDF(app, sampleSale(), profile);
    return new DueInvoice(app, sampleDue(), profile);
}

} // namespace

SaleTransactionModel sampleSale()
{
    SaleTransactionModel sale;
    sale.customerName = u"Awa Traoré"_s;
    sale.customerPhone = u"70112233"_s;
    sale.customerType = u"Détaillant"_s;
    sale.invoiceNumber = u"1042"_s;
    sale.purchaseDate = u"2026-12-14 09:30:00.512"_s;
    sale.productList = QList<AddToCartModel>{
        // A line over 100,000, to see that large figures show whole.
        cartLine(u"Téléphone Tecno Spark 20"_s, u"85000"_s, 2, {u"IMEI-3581"_s, u"IMEI-3582"_s}),
        cartLine(u"Riz parfumé 5 kg"_s, u"4500"_s, 3),
        cartLine(u"Huile végétale 1 L"_s, u"1250"_s, 2),
        cartLine(u"Savon de Marseille"_s, u"350"_s, 6),
        // A name that wraps, and a seven-digit price.
        cartLine(u"Écouteurs sans fil à réduction de bruit, étui chargeur"_s, u"1300000"_s, 1),
    };
    // The lines add up to 170000 + 13500 + 2500 + 2100 + 1300000 = 1488100; VAT and service (2000)
    // cancel the discount, so the total equals the sub-total. Change a line and the total, due and
    // received amounts must follow.
    sale.vat = Money::fromWhole(1500);
    sale.serviceCharge = Money::fromWhole(500);
    sale.discountAmount = Money::fromWhole(2000);
    sale.totalAmount = Money::fromWhole(1488100);
    sale.dueAmount = Money::fromWhole(3100);
    sale.amountReceipt = Money::fromWhole(1485000);
    sale.paymentType = u"Espèce (Cash)"_s;
    sale.sellerName = u"Caisse 1"_s;
    return sale;
}

PurchaseTransactionModel samplePurchase()
{
    PurchaseTransactionModel purchase;
    purchase.customerName = u"Sotiba Distribution"_s;
    purchase.customerPhone = u"76554433"_s;
    purchase.customerType = u"Fournisseur"_s;
    purchase.invoiceNumber = u"318"_s;
    purchase.purchaseDate = u"2026-12-14 11:05:12.004"_s;
    purchase.productList = QList<ProductModel>{
        purchaseLine(u"Riz parfumé 5 kg"_s, u"3800"_s, u"20"_s),
        purchaseLine(u"Huile végétale 1 L"_s, u"950"_s, u"24"_s),
        purchaseLine(u"Sucre en morceaux"_s, u"600"_s, u"12"_s),
    };
    // 76000 + 22800 + 7200 = 106000, less 1000 gives the 105000 below; with 5000 due, the sheet
    // shows 100000 as paid.
    purchase.discountAmount = Money::fromWhole(1000);
    purchase.totalAmount = Money::fromWhole(105000);
    purchase.dueAmount = Money::fromWhole(5000);
    purchase.paymentType = u"Virement bancaire"_s;
    return purchase;
}

DueTransactionModel sampleDue()
{
    DueTransactionModel due;
    due.customerName = u"Awa Traoré"_s;
    due.customerPhone = u"70112233"_s;
    due.customerType = u"Détaillant"_s;
    due.invoiceNumber = u"57"_s;
    due.purchaseDate = u"2026-12-14 16:45:03.120"_s;
    due.totalDue = Money::fromWhole(500);
    due.payDueAmount = Money::fromWhole(300);
    due.dueAmountAfterPay = Money::fromWhole(200);
    due.paymentType = u"Espèce (Cash)"_s;
    return due;
}

QWidget* invoiceSample(AppContext& app, const QString& name)
{
    static const QStringList names = {u"saleInvoice"_s,      u"purchaseInvoice"_s,  u"dueInvoice"_s,
                                      u"dueInvoiceTablet"_s, u"dueInvoiceNarrow"_s, u"salePdf"_s};
    if (!names.contains(name))
        return nullptr;
    if (QWidget* window = app.router.view()->window()) {
        if (name == u"dueInvoiceTablet"_s)
            window->resize(900, 900);
        else if (name == u"dueInvoiceNarrow"_s)
            window->resize(700, 900);
    }
    Provider<PersonalInformationModel>& profile = app.providers.profileDetailsProvider;
    // The callback holds `app` and the provider by reference, so both must outlive the slot;
    // `name` is captured by value because the caller's string may be gone when it runs.
    return new ProviderSlot(
        {&profile}, [&app, &profile, name] { return screenFor(app, name, *profile.data()); });
}

} // namespace tq
