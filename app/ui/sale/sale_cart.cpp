/*
 * Holds the lines of a sale and its three amounts, and checks each entry before it counts. Totals
 * are worked out from the lines at every call, so no stored sum needs updating after a change.
 * Entries that could push the total out of range go through setWithinTotal(), which puts the old
 * value back. A refused price, charge or VAT therefore leaves the cart as it was, while a refused
 * discount falls to 0. Line changes do not touch the amounts, so paymentRefusal() has to look at
 * the whole again before saleRecord() is used.
 */
#include "ui/sale/sale_cart.h"

#include "core/text.h"
#include "ui/trade/trade_record.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// Halves go away from zero, so a negative half rounds down: -2.5 becomes -3.
constexpr Rounding kHalfUp = Rounding::HalfAwayFromZero;

QString message(QStringView text)
{
    return text.toString();
}

} // namespace

QString SaleCart::priceText(Money price)
{
    if (price.isWhole())
        return QString::number(price.toWhole(Rounding::TowardZero));
    return price.toString(Money::Format::Shortest);
}

// Works on counts of hundredths: 5.00 over 40.00 is 500 × 1000 / 4000 = 125 tenths of a per cent,
// and times(10) turns that into 1250 hundredths, "12.5". A result that does not fit gives the
// too-large message in place of a number.
QString SaleCart::percentText(Money part, Money base)
{
    if (base.hundredths() == 0)
        return u"0.0"_s;
    // Tenths of a per cent, rounded once.
    const std::optional<Money> tenths = part.scaled(1000, base.hundredths(), kHalfUp);
    const std::optional<Money> rate = tenths ? tenths->times(10) : std::nullopt;
    return rate ? rate->toString(Money::Format::OneDecimal) : Money::tooLargeMessage();
}

// 10.00 at 12.45 % is 1000 × 1245 / 100000 = 12.45, so 12 tenths, or 1.20. Rounding to hundredths
// first would give 1.25 and then 1.3.
Money SaleCart::percentOf(Money base, Money rate)
{
    // base × rate / 100 counted in tenths directly, so that a half is rounded only once.
    const std::optional<Money> tenths = base.scaled(rate.hundredths(), 100'000, kHalfUp);
    const std::optional<Money> part = tenths ? tenths->times(10) : std::nullopt;
    return part.value_or(Money::tooLarge());
}

// One trailing mark is cut, no more, and what is left must parse. Unreadable and negative texts
// both give no value, so callers have one message for the two.
std::optional<Money> SaleCart::parseEntry(const QString& text)
{
    QString typed = text.trimmed();
    if (typed.endsWith(u'.') || typed.endsWith(u','))
        typed.chop(1);
    const std::optional<Money> value = Money::parse(typed, Money::Grammar::Typed);
    if (!value || *value < Money())
        return std::nullopt;
    return value;
}

// Every path writes `discount`, a refusal included, so an old discount never survives a bad entry.
// A rate of exactly 100 passes. The result is capped by the base and lowers the total, which is
// why setWithinTotal() is not needed here.
SaleCart::EntryEffect SaleCart::discountFromPercent(const QString& text, Money base,
                                                    Money& discount, const QString& refusal)
{
    if (text.isEmpty()) {
        discount = Money();
        return {{}, u"0"_s};
    }
    const std::optional<Money> rate = parseEntry(text);
    if (!rate || *rate > Money::fromWhole(100)) {
        discount = Money();
        return {refusal, QString(), true};
    }
    discount = percentOf(base, *rate);
    return {{}, discount.toString(Money::Format::Shortest)};
}

// An amount equal to the base passes; over a base of 0 only 0 does. For 30 on a base of 200 the
// paired entry shows "15.0".
SaleCart::EntryEffect SaleCart::discountFromAmount(const QString& text, Money base, Money& discount,
                                                   const QString& refusal)
{
    if (text.isEmpty()) {
        discount = Money();
        return {{}, u"0"_s};
    }
    const std::optional<Money> amount = parseEntry(text);
    if (!amount || *amount > base) {
        discount = Money();
        return {refusal, QString(), true};
    }
    discount = *amount;
    return {{}, percentText(discount, base)};
}

// The product code is what ties a product to its line. Should two lines carry the same code, the
// first is the one found.
int SaleCart::lineOf(const QString& productCode) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].product_id.toString() == productCode)
            return i;
    }
    return -1;
}

// makeLine() stores an empty array for a product without serial numbers, so having an array is not
// enough: it must hold something.
bool SaleCart::isSerialLine(int row) const
{
    const std::optional<QJsonArray>& serials = m_lines.at(row).serialNumber;
    return serials && !serials->isEmpty();
}

QStringList SaleCart::serialsOf(int row) const
{
    QStringList serials;
    if (const std::optional<QJsonArray>& stored = m_lines.at(row).serialNumber) {
        for (const QJsonValue& serial : *stored)
            serials.append(serial.toString());
    }
    return serials;
}

// `sub_total` takes the price of one unit, not price times quantity, and setPrice() later writes
// the same field. The stock is a copy taken now, and later quantity checks compare with this copy.
// An unreadable purchase price is stored as 0.
AddToCartModel SaleCart::makeLine(const ProductModel& product, Money unitPrice,
                                  const QStringList& serials)
{
    AddToCartModel line;
    line.uuid = QJsonValue();
    line.product_id = product.productCode;
    line.product_name = product.productName;
    line.product_brand_name = QJsonValue();
    line.unit_price = QJsonValue();
    line.sub_total = priceText(unitPrice);
    line.unique_check = QJsonValue();
    line.quantity = serials.isEmpty() ? 1 : serials.size();
    line.item_cart_index = -1;
    line.stock = text::wholeOrZero(product.productStock);
    line.productPurchasePrice =
        Money::parse(product.productPurchasePrice.trimmed(), Money::Grammar::Stored)
            .value_or(Money())
            .toJson();
    line.product_details = QJsonValue();
    line.serialNumber = QJsonArray::fromStringList(serials);
    line.storeKey = product.storeKey;
    return line;
}

// Replaces all three amounts with no check. clear() empties the lines alone and leaves these
// standing.
void SaleCart::setAmounts(Money serviceCharge, Money vat, Money discount)
{
    m_service = serviceCharge;
    m_vat = vat;
    m_discount = discount;
}

QString SaleCart::addOne(const ProductModel& product, Money unitPrice)
{
    return add(product, unitPrice, true);
}

QString SaleCart::addOneUnchecked(const ProductModel& product, Money unitPrice)
{
    return add(product, unitPrice, false);
}

// A line already there keeps its own price; `unitPrice` serves a new line only. With a stock of 3,
// a line at 2 rises to 3 and is refused after that; a line without a stock counts as 0. The "0"
// test on a new line holds whatever `withinStock` says.
QString SaleCart::add(const ProductModel& product, Money unitPrice, bool withinStock)
{
    const int row = lineOf(product.productCode);
    if (row >= 0) {
        AddToCartModel& line = m_lines[row];
        if (withinStock && line.quantity >= line.stock.value_or(0))
            return message(salecart::kOutOfStock);
        ++line.quantity;
        return {};
    }
    if (product.productStock == u"0"_s)
        return message(salecart::kProductOutOfStock);
    m_lines.append(makeLine(product, unitPrice, {}));
    return {};
}

// The list replaces the line's own, so it must hold the numbers to keep as well: a line with A and
// B given B, C, D ends with those three and a quantity of 3. The price of an existing line stays.
QString SaleCart::submitSerials(const ProductModel& product, Money unitPrice,
                                const QStringList& serials)
{
    if (serials.isEmpty())
        return message(salecart::kPickSerial);
    const int row = lineOf(product.productCode);
    if (row >= 0) {
        AddToCartModel& line = m_lines[row];
        line.serialNumber = QJsonArray::fromStringList(serials);
        line.quantity = serials.size();
        return {};
    }
    if (product.productStock == u"0"_s)
        return message(salecart::kProductOutOfStock);
    m_lines.append(makeLine(product, unitPrice, serials));
    return {};
}

// The quantity grows by the number added instead of being set to the list's length, so a quantity
// that differs from the list keeps its difference. Duplicates are not filtered here; openPicker()
// leaves out the numbers already on the line.
QString SaleCart::appendSerials(const ProductModel& product, Money unitPrice,
                                const QStringList& serials)
{
    const int row = lineOf(product.productCode);
    if (row >= 0) {
        AddToCartModel& line = m_lines[row];
        QJsonArray kept = line.serialNumber.value_or(QJsonArray());
        for (const QString& serial : serials)
            kept.append(serial);
        line.serialNumber = kept;
        line.quantity += serials.size();
        return {};
    }
    if (product.productStock == u"0"_s)
        return message(salecart::kSerialOutOfStock);
    m_lines.append(makeLine(product, unitPrice, serials));
    return {};
}

// The quantity stops at 1; a line leaves the cart through remove().
void SaleCart::minus(int row)
{
    AddToCartModel& line = m_lines[row];
    line.quantity = line.quantity < 2 ? 1 : line.quantity - 1;
}

// `error` must point to a string; it is written on a refusal only.
std::optional<qint64> SaleCart::plus(int row, QString* error)
{
    AddToCartModel& line = m_lines[row];
    if (line.quantity >= line.stock.value_or(0)) {
        *error = message(salecart::kOutOfStock);
        return std::nullopt;
    }
    ++line.quantity;
    return line.quantity;
}

// A refusal leaves the line's quantity as it was. The stock itself is allowed: with a stock of 5,
// 5 passes and 6 does not.
QString SaleCart::typeQuantity(int row, const QString& text)
{
    AddToCartModel& line = m_lines[row];
    const qint64 value = text::wholeOrZero(text);
    if (value > line.stock.value_or(0))
        return message(salecart::kOutOfStock);
    // The total is passed as a function because it has to be computed after the new quantity is in
    // place.
    return setWithinTotal(line.quantity, value == 0 ? 1 : value, [this] { return total(); });
}

void SaleCart::submitQuantity(int row, const QString& text)
{
    const qint64 value = text::wholeOrZero(text);
    m_lines[row].quantity = value == 0 ? 1 : value;
}

// An emptied field counts as a price of 0 at once, while an unreadable one keeps the previous
// price.
QString SaleCart::setPrice(int row, const QString& text)
{
    if (text.isEmpty()) {
        m_lines[row].sub_total = u"0"_s;
        return {};
    }
    const std::optional<Money> price = parseEntry(text);
    if (!price)
        return message(salecart::kInvalidPrice);
    return setWithinTotal(m_lines[row].sub_total, QJsonValue(priceText(*price)),
                          [this] { return total(); });
}

// The lines below move up by one, so row numbers taken earlier no longer fit.
void SaleCart::remove(int row)
{
    m_lines.removeAt(row);
}

Money SaleCart::unitPriceOf(int row) const
{
    return m_lines.at(row).unitPrice();
}

Money SaleCart::lineTotal(int row) const
{
    return m_lines.at(row).lineTotal();
}

Money SaleCart::subtotal() const
{
    Money sum;
    for (int i = 0; i < m_lines.size(); ++i)
        sum += lineTotal(i);
    return sum;
}

QString SaleCart::setServiceCharge(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        m_service = Money();
        return {};
    }
    const std::optional<Money> value = parseEntry(text);
    if (!value)
        return message(salecart::kInvalidAmount);
    return setWithinTotal(m_service, *value, [this] { return total(); });
}

SaleCart::EntryEffect SaleCart::setVatPercent(const QString& text)
{
    if (text.isEmpty()) {
        m_vat = Money();
        return {{}, u"0"_s};
    }
    const std::optional<Money> rate = parseEntry(text);
    if (!rate)
        return {message(salecart::kInvalidAmount), std::nullopt};
    if (QString error =
            setWithinTotal(m_vat, percentOf(subtotal(), *rate), [this] { return total(); });
        !error.isEmpty())
        return {error, std::nullopt};
    return {{}, m_vat.toString(Money::Format::Shortest)};
}

SaleCart::EntryEffect SaleCart::setVatAmount(const QString& text)
{
    if (text.isEmpty()) {
        m_vat = Money();
        return {{}, u"0"_s};
    }
    const std::optional<Money> amount = parseEntry(text);
    if (!amount)
        return {message(salecart::kInvalidAmount), std::nullopt};
    if (QString error = setWithinTotal(m_vat, *amount, [this] { return total(); });
        !error.isEmpty())
        return {error, std::nullopt};
    // With a subtotal of 0 this reads "0.0", whatever the amount.
    return {{}, percentText(m_vat, subtotal())};
}

SaleCart::EntryEffect SaleCart::setDiscountPercent(const QString& text)
{
    return discountFromPercent(text, subtotal(), m_discount, message(salecart::kInvalidDiscount));
}

SaleCart::EntryEffect SaleCart::setDiscountAmount(const QString& text)
{
    return discountFromAmount(text, subtotal(), m_discount, message(salecart::kInvalidDiscount));
}

// May turn negative when lines are removed after a discount was entered; paymentRefusal() catches
// that.
Money SaleCart::total() const
{
    return subtotal() + m_service - m_discount + m_vat;
}

// The subtotal is compared as well as the sign of the total: a discount of 50 over lines now worth
// 40 still totals 10 with a service charge of 20, and must be refused.
QString SaleCart::paymentRefusal() const
{
    if (m_lines.isEmpty())
        return message(salecart::kEmptyCart);
    // Tested before the comparisons below, which mean nothing for a total out of range.
    if (total().isTooLarge())
        return Money::tooLargeMessage();
    // The amounts stay as entered while lines change: the discount may now exceed the cart.
    if (m_discount > subtotal() || total() < Money())
        return message(salecart::kInvalidDiscount);
    return {};
}

// Checks nothing itself, so paymentRefusal() has to pass first. The total alone is rounded; the
// other amounts go in as entered, and adding them up can differ slightly from it.
SaleTransactionModel SaleCart::saleRecord(const CustomerModel& customer, qint64 invoiceCounter,
                                          const QString& purchaseDate) const
{
    auto sale = tradeRecord<SaleTransactionModel>(customer, invoiceCounter, purchaseDate);
    sale.serviceCharge = m_service;
    sale.discountAmount = m_discount;
    sale.vat = m_vat;
    sale.totalAmount = total().rounded(1, kHalfUp);
    sale.productList = m_lines;
    return sale;
}

} // namespace tq
