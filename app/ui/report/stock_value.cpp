/*
 * Reads the stock and sale price that a product record keeps as text and works out stock values in
 * integer hundredths. An overflow at any step gives an empty result, which a list's total passes
 * on and stockValueText() shows as a dash.
 */
#include "ui/report/stock_value.h"

#include "core/text.h"

#include <QtNumeric>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

qint64 stockOf(const ProductModel& product)
{
    return text::parseStoredWhole(product.productStock).value_or(0);
}

bool isLowStock(const ProductModel& product, qint64 bound)
{
    return stockOf(product) < bound;
}

std::optional<Money> stockValue(const ProductModel& product)
{
    const Money price =
        Money::parse(product.productSalePrice, Money::Grammar::Stored).value_or(Money());
    const qint64 stock = std::max<qint64>(stockOf(product), 0);
    qint64 hundredths = 0;
    if (qMulOverflow(price.hundredths(), stock, &hundredths))
        return std::nullopt;
    // A price of 12.50 with a stock of 3 gives 1250 × 3 = 3750 hundredths, that is 37.50, which
    // rounds to 38.
    return Money::fromHundredths(hundredths).rounded(0, Rounding::HalfAwayFromZero);
}

std::optional<Money> stockValue(const QList<ProductModel>& products)
{
    qint64 sum = 0;
    for (const ProductModel& product : products) {
        const std::optional<Money> value = stockValue(product);
        if (!value || qAddOverflow(sum, value->hundredths(), &sum))
            return std::nullopt;
    }
    return Money::fromHundredths(sum);
}

QString stockValueText(const std::optional<Money>& value)
{
    return value ? u"XOF "_s + value->toString() : u"—"_s;
}

} // namespace tq
