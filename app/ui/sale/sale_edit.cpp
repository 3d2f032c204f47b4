/*
 * Reopens a stored sale for editing. The saleedit functions work without any widget: they match
 * the stored lines to the catalogue, price them again, and turn an edited cart back into a sale.
 * SaleEdit keeps its own copy of the sale and one cart, which the panel, the adding helper and the
 * payment page all work on. makeCartPanel has to run before pageBuilt, which fills the panel's
 * fields, while loadCart brings in the lines once products are at hand. The stored copy is only
 * read after construction, so it stays the base for the opening percentages and for the amount
 * already paid.
 */
#include "ui/sale/sale_edit.h"

#include "core/text.h"
#include "provider/provider_scope.h"
#include "ui/sale/cart_panel.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/sale_header.h"
#include "ui/sale/sale_pricing.h"
#include "ui/sale/show_edit_payment_pop_up.h"
#include "ui/shell/app_context.h"
#include "ui/shell/calc_button.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace saleedit {

namespace {

// A stored line's product code: other programs may have stored it as a number.
QString codeOf(const AddToCartModel& line)
{
    // toString() alone gives an empty text for a JSON number, so a code stored as 4021 goes
    // through a variant to become "4021" and can match the catalogue.
    return line.product_id.isString() ? line.product_id.toString()
                                      : line.product_id.toVariant().toString();
}

// Used for the dealer and wholesale prices only; an empty sale or purchase price reaches readPrice
// as it is.
QString orZero(const QString& price)
{
    return text::isEmptyOrNull(price) ? u"0"_s : price;
}

} // namespace

QString level(const QString& customerType)
{
    return salepricing::effectiveLevel(customerType);
}

std::optional<Money> rebuiltPrice(const QString& customerType, const ProductModel& product)
{
    // The default for types that match no branch below.
    const QString* price = &product.productSalePrice;
    // Declared outside the branches because price may point at it until readPrice has run.
    QString zeroed;
    if (customerType.contains(salepricing::kRetail)) {
        price = &product.productSalePrice;
    } else if (customerType.contains(salepricing::kDealer)) {
        zeroed = orZero(product.productDealerPrice);
        price = &zeroed;
    } else if (customerType.contains(salepricing::kWholesale)) {
        zeroed = orZero(product.productWholeSalePrice);
        price = &zeroed;
    } else if (customerType.contains(u"Fournisseur"_s)) {
        price = &product.productPurchasePrice;
    }
    return salepricing::readPrice(*price);
}

QList<AddToCartModel> rebuildLines(const SaleTransactionModel& stored,
                                   const QList<ProductModel>& products)
{
    if (!stored.productList)
        return {};
    const QList<AddToCartModel>& lines = *stored.productList;
    // Kept parallel to lines, so the line places in the order below index both lists.
    QStringList codes;
    codes.reserve(lines.size());
    for (const AddToCartModel& line : lines)
        codes.append(codeOf(line));
    // With stored lines B, X, A and a catalogue of A, B, found is (0,2), (1,0) and gone is 1, so
    // the cart reads A, B, X.
    const StoredOrder order = storedOrder(codes, products);

    QList<AddToCartModel> rebuilt;
    rebuilt.reserve(lines.size());
    for (const auto& [productAt, lineAt] : order.found) {
        const ProductModel& product = products.at(productAt);
        const AddToCartModel& was = lines.at(lineAt);
        const Money price = rebuiltPrice(stored.customerType, product).value_or(was.unitPrice());
        AddToCartModel line = SaleCart::makeLine(product, price, {});
        line.quantity = was.quantity;
        // A stock text that is no whole number counts as 0.
        line.stock = text::parseStoredWhole(product.productStock.trimmed()).value_or(0);
        // The purchase price stays the one of the sale, although the selling price is today's.
        line.productPurchasePrice = was.productPurchasePrice;
        line.serialNumber = was.serialNumber.value_or(QJsonArray());
        line.product_brand_name = product.brandName;
        rebuilt.append(line);
    }
    // Each of these starts as a copy, so fields not reset here, such as the quantity, keep their
    // stored value.
    for (const int lineAt : order.gone) {
        // No catalogue price: the price it was sold at, and nothing in stock.
        AddToCartModel line = lines.at(lineAt);
        line.sub_total = SaleCart::priceText(line.unitPrice());
        line.item_cart_index = -1;
        line.stock = 0;
        line.serialNumber = line.serialNumber.value_or(QJsonArray());
        line.storeKey.clear();
        rebuilt.append(line);
    }
    return rebuilt;
}

// Indexes the catalogue once, then looks up each line; every line ends in exactly one of the two
// lists.
StoredOrder storedOrder(const QStringList& lineCodes, const QList<ProductModel>& products)
{
    // The first product of each code, by its place in the catalogue.
    QHash<QString, int> firstOfCode;
    firstOfCode.reserve(products.size());
    for (int i = 0; i < products.size(); ++i) {
        // When two products share a code the earlier one wins, as in saleheader::submitCode.
        if (!firstOfCode.contains(products.at(i).productCode))
            firstOfCode.insert(products.at(i).productCode, i);
    }
    StoredOrder order;
    for (int i = 0; i < lineCodes.size(); ++i) {
        const auto at = firstOfCode.constFind(lineCodes.at(i));
        if (at != firstOfCode.cend())
            order.found.append({*at, i});
        else
            order.gone.append(i);
    }
    // Pairs were appended in stored order, and the stable sort keeps it within one product: (1,0),
    // (0,1), (1,2) becomes (0,1), (1,0), (1,2).
    std::stable_sort(
        order.found.begin(), order.found.end(),
        [](const QPair<int, int>& a, const QPair<int, int>& b) { return a.first < b.first; });
    return order;
}

Money storedSubtotal(const SaleTransactionModel& stored)
{
    // Undoes the total: 1000 + 180 VAT + 50 service - 100 discount is 1130, and 1130 - 180 - 50 +
    // 100 gives 1000 again.
    return stored.totalAmount - stored.vat - stored.serviceCharge + stored.discountAmount;
}

SaleTransactionModel editedSale(const SaleTransactionModel& stored, const SaleCart& cart)
{
    // Starts empty rather than as a copy of stored, so what copyHeading and the lines below do not
    // set keeps its default.
    SaleTransactionModel sale;
    editscreen::copyHeading(stored, sale);
    sale.vat = cart.vat();
    sale.serviceCharge = cart.serviceCharge();
    sale.discountAmount = cart.discount();
    sale.totalAmount = cart.total();
    sale.productList = cart.lines();
    return sale;
}

} // namespace saleedit

namespace {

CartPanelTexts cartTexts()
{
    CartPanelTexts texts;
    texts.quantity = u"Quantity"_s;
    texts.price = u"Price"_s;
    texts.serviceHint = u"Entrez le montant"_s;
    texts.vat = u"TVA / TPS"_s;
    texts.discount = u"Remise"_s;
    texts.total = u"Sous-total"_s;
    texts.payment = u"Payment"_s;
    texts.note = QStringView(saleedit::kPricesNote).toString();
    // The stock the sale screen guards is not changed here: a serial line's count is typed.
    texts.serialCountOpensPicker = false;
    return texts;
}

} // namespace

// The base is initialised before the members, so it reads saleTransaction before the move into
// m_stored; m_level then has to read m_stored.
SaleEdit::SaleEdit(AppContext& app, SaleTransactionModel saleTransaction, QWidget* parent)
    : EditScreen(app,
                 {u"saleEdit"_s, editscreen::record(saleTransaction), u"Dashboard"_s,
                  u"Bienvenu "_s, saleedit::level(saleTransaction.customerType),
                  editscreen::gridTexts(false)},
                 parent)
    , m_stored(std::move(saleTransaction))
    , m_level(saleedit::level(m_stored.customerType))
    , m_adding(*this, app, m_cart, m_level, SaleAdding::Kind::Edit, [this] { return codeField(); })
{
    m_cart.setAmounts(m_stored.serviceCharge, m_stored.vat, m_stored.discountAmount);
    // Called here and not in the base constructor, where virtual calls would not reach the
    // overrides of this class and m_cart would not exist yet.
    start();
}

SaleEdit::~SaleEdit() = default;

TradeCartPanel* SaleEdit::makeCartPanel()
{
    m_cartPanel = new CartPanel(m_cart, m_app.overlay, nullptr, cartTexts());
    // m_adding is constructed before there is a panel, so it gets it here.
    m_adding.setPanel(m_cartPanel);
    return m_cartPanel;
}

void SaleEdit::pageBuilt()
{
    // The amounts of the stored sale, the % fields worked out on its own subtotal.
    const Money base = saleedit::storedSubtotal(m_stored);
    m_cartPanel->serviceEntry()->setText(m_stored.serviceCharge.toString());
    m_cartPanel->vatAmountEntry()->setText(m_stored.vat.toString());
    // The cart's lines are priced anew, so its subtotal would give another rate: 180 is 18 % of a
    // stored 1000 but 15 % of 1200.
    m_cartPanel->vatPercentEntry()->setText(SaleCart::percentText(m_stored.vat, base));
    m_cartPanel->discountAmountEntry()->setText(m_stored.discountAmount.toString());
    m_cartPanel->discountPercentEntry()->setText(
        SaleCart::percentText(m_stored.discountAmount, base));
    m_cartPanel->refreshTotals();
}

// Rebuilds from m_stored, not from the cart, so edits already made to the lines are not carried
// over.
void SaleEdit::loadCart(const QList<ProductModel>& products)
{
    m_cart.setLines(saleedit::rebuildLines(m_stored, products));
}

// The edited sale is worked out at the call, so the page gets the cart as it stands then.
QWidget* SaleEdit::paymentPage()
{
    return new ShowEditPaymentPopUp(m_app, saleedit::editedSale(m_stored, m_cart), m_stored,
                                    saleedit::previousPaid(m_stored));
}

} // namespace tq
