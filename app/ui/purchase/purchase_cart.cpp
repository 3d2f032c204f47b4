/*
 * Keeps the lines and the discount of a purchase, and works out its amounts, refusals and final
 * record from them. No amount is cached: quantities and totals are read again from the text in the
 * lines when asked for. total() builds on lineTotal() and quantityOf(), and the refusals and
 * purchaseRecord() build on total(). purchaseRecord() checks nothing itself, so paymentRefusal()
 * has to be asked before it. Methods that take a row index the list directly, except
 * priceRefusal() and serialsHeldElsewhere(), which accept a row that is gone.
 */
#include "ui/purchase/purchase_cart.h"

#include "core/text.h"
#include "routine/purchase_storing.h"
#include "ui/product/product_checks.h"
#include "ui/trade/trade_record.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

QString message(QStringView text)
{
    return text.toString();
}

} // namespace

int PurchaseCart::lineOf(const QString& productCode) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].productCode == productCode)
            return i;
    }
    return -1;
}

void PurchaseCart::add(const ProductModel& product, bool keepSerials)
{
    // Lines are merged by product code, while the catalogue lookups further down go by store key.
    const int row = lineOf(product.productCode);
    if (row >= 0) {
        ProductModel& line = m_lines[row];
        // A stored text that is no quantity counts 0 here, so it becomes "1". The existing line
        // keeps its serial numbers as they are, even with `keepSerials`.
        line.productStock = QString::number(quantityOf(row) + 1);
        return;
    }
    ProductModel line = product;
    line.productStock = u"1"_s;
    if (!keepSerials)
        line.serialNumber.clear();
    m_lines.append(line);
}

QString PurchaseCart::setQuantity(int row, const QString& text)
{
    const qint64 value = text::wholeOrZero(text);
    // The total is passed as a function so that it can be worked out with the new quantity in the
    // line; a figure taken beforehand would be that of the old cart.
    return SaleCart::setWithinTotal(m_lines[row].productStock,
                                    QString::number(value == 0 ? 1 : value),
                                    [this] { return total(); });
}

void PurchaseCart::remove(int row)
{
    // The lines after this one move up by one, so a row number taken before the call may then name
    // another line.
    m_lines.removeAt(row);
}

void PurchaseCart::applyEdit(int row, const LineEdit& edit)
{
    ProductModel& line = m_lines[row];
    line.productPurchasePrice = edit.purchasePrice.trimmed();
    line.productSalePrice = edit.salePrice.trimmed();
    line.productDealerPrice = edit.dealerPrice.trimmed();
    line.productWholeSalePrice = edit.wholeSalePrice.trimmed();
    // Replaces the whole list, so the editor must hand back the numbers to keep along with the new
    // ones.
    line.serialNumber = edit.serials;
}

qint64 PurchaseCart::quantityOf(int row) const
{
    return PurchaseStoring::lineQuantity(m_lines.at(row)).value_or(0);
}

Money PurchaseCart::lineTotal(int row) const
{
    const std::optional<Money> price = PurchaseStoring::linePrice(m_lines.at(row));
    // The two failures differ: an unreadable price gives 0, so the other lines still add up, while
    // a product beyond the bound gives tooLarge(), which the refusals test. A price of 500 and a
    // quantity of 3 give 1500.
    return price ? price->times(quantityOf(row)).value_or(Money::tooLarge()) : Money();
}

Money PurchaseCart::total() const
{
    Money sum;
    for (int i = 0; i < m_lines.size(); ++i)
        sum += lineTotal(i);
    return sum;
}

PurchaseCart::EntryEffect PurchaseCart::setDiscountPercent(const QString& text)
{
    // What is kept is an amount of money, not the percentage, so lines changed later do not
    // rescale it.
    return SaleCart::discountFromPercent(text, total(), m_discount, discountRefusal());
}

PurchaseCart::EntryEffect PurchaseCart::setDiscountAmount(const QString& text)
{
    return SaleCart::discountFromAmount(text, total(), m_discount, discountRefusal());
}

QString PurchaseCart::paymentRefusal(bool hasSupplier, const QList<ProductModel>& catalogue) const
{
    if (m_lines.isEmpty())
        return message(salecart::kEmptyCart);
    if (!hasSupplier)
        return message(purchasecart::kNoSupplier);
    if (total().isTooLarge())
        return Money::tooLargeMessage();
    // An unreadable price counted as 0 in the total above, so the amount check let it through; it
    // is caught here, with the product's name.
    for (const ProductModel& line : m_lines) {
        if (!PurchaseStoring::linePrice(line))
            return message(purchasecart::kPriceNotNumber) + u" ("_s + line.productName + u')';
    }
    for (int row = 0; row < m_lines.size(); ++row) {
        const ProductModel& line = m_lines.at(row);
        const auto product =
            std::find_if(catalogue.cbegin(), catalogue.cend(),
                         [&line](const ProductModel& p) { return p.storeKey == line.storeKey; });
        // The catalogue is asked too, because a line whose serial numbers were never entered looks
        // like one that needs none. A product no longer in the catalogue is judged by its line
        // alone. Three pieces with two numbers are refused.
        const bool serialProduct = product != catalogue.cend() && !product->serialNumber.isEmpty();
        if ((serialProduct || !line.serialNumber.isEmpty()) &&
            line.serialNumber.size() != quantityOf(row))
            return u"Le nombre de numéros de série de %1 doit être égal à la quantité"_s.arg(
                line.productName);
    }
    // The discount stays as entered while lines change: it may now exceed the cart.
    if (m_discount > total() || toPay() < Money())
        return discountRefusal();
    return {};
}

QString PurchaseCart::editRefusal() const
{
    // Neither the supplier, nor unreadable prices, nor the count of serial numbers is looked at
    // here, unlike in paymentRefusal().
    if (m_lines.isEmpty())
        return message(salecart::kEmptyCart);
    if (total().isTooLarge())
        return Money::tooLargeMessage();
    if (m_discount > total() || toPay() < Money())
        return discountRefusal();
    return {};
}

QString PurchaseCart::discountRefusal() const
{
    return m_discountError.isEmpty() ? message(purchasecart::kInvalidDiscount) : m_discountError;
}

PurchaseTransactionModel PurchaseCart::purchaseRecord(const CustomerModel& supplier,
                                                      qint64 invoiceCounter,
                                                      const QString& purchaseDate) const
{
    auto purchase = tradeRecord<PurchaseTransactionModel>(supplier, invoiceCounter, purchaseDate);
    // The amount is net of the discount: lines worth 2000 with a discount of 200 are recorded as
    // 1800 and 200.
    purchase.totalAmount = toPay();
    purchase.discountAmount = m_discount;
    purchase.productList = m_lines;
    return purchase;
}

QString PurchaseCart::purchasePriceError(const QString& text)
{
    if (text::isEmptyOrNull(text.trimmed()))
        return message(purchasecart::kNoPurchasePrice);
    return productchecks::isPriceText(text.trimmed()) ? QString()
                                                      : message(purchasecart::kPriceNotNumber);
}

QString PurchaseCart::salePriceError(const QString& text)
{
    if (text::isEmptyOrNull(text.trimmed()))
        return message(purchasecart::kNoSalePrice);
    return productchecks::isPriceText(text.trimmed()) ? QString()
                                                      : message(purchasecart::kPriceNotNumber);
}

QString PurchaseCart::optionalPriceError(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (text::isEmptyOrNull(trimmed) || productchecks::isPriceText(trimmed))
        return {};
    return message(purchasecart::kPriceNotNumber);
}

QString PurchaseCart::serialError(const QStringList& serials, const QString& text,
                                  const QStringList& heldElsewhere)
{
    // Both sides of each comparison go through duplicateKey(), so spellings it treats alike count
    // as one number. The editor's own list comes first, and its message wins when a number is in
    // both.
    const QString key = text::duplicateKey(text.trimmed());
    for (const QString& serial : serials) {
        if (text::duplicateKey(serial) == key)
            return message(purchasecart::kSerialTaken);
    }
    for (const QString& serial : heldElsewhere) {
        if (text::duplicateKey(serial.trimmed()) == key)
            return message(purchasecart::kSerialHeld);
    }
    return {};
}

QString PurchaseCart::priceRefusal(int row, const QString& purchasePrice) const
{
    if (row < 0 || row >= m_lines.size())
        return {};
    // The price is tried on a copy, so the real cart stays untouched while the owner is still
    // typing. An unreadable price counts 0 and passes here; purchasePriceError() is the check that
    // refuses it.
    PurchaseCart edited = *this;
    edited.m_lines[row].productPurchasePrice = purchasePrice.trimmed();
    return edited.total().isTooLarge() ? Money::tooLargeMessage() : QString();
}

QStringList PurchaseCart::serialsHeldElsewhere(int row, const QList<ProductModel>& catalogue) const
{
    QStringList held;
    for (int i = 0; i < m_lines.size(); ++i) {
        // With a row of -1 no line is skipped, so the numbers of the whole cart count as held.
        if (i != row)
            held += m_lines.at(i).serialNumber;
    }
    if (row < 0 || row >= m_lines.size())
        return held;
    const QString key = m_lines.at(row).storeKey;
    const auto product = std::find_if(catalogue.cbegin(), catalogue.cend(),
                                      [&key](const ProductModel& p) { return p.storeKey == key; });
    if (product != catalogue.cend())
        held += product->serialNumber;
    return held;
}

} // namespace tq
