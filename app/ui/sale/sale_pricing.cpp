#include "ui/sale/sale_pricing.h"

#include "core/text.h"

using namespace Qt::StringLiterals;

namespace tq::salepricing {

namespace {

QString orZero(const QString& price)
{
    return text::isEmptyOrNull(price) ? u"0"_s : price;
}

// More than two decimals that are not all zeros: the stored grammar would round them away.
bool hasExtraDecimals(QStringView price)
{
    const qsizetype point = price.indexOf(u'.');
    if (point < 0)
        return false;
    QStringView decimals = price.sliced(point + 1);
    while (decimals.endsWith(u'0'))
        decimals.chop(1);
    return decimals.size() > 2;
}

// The price field of `level` as the record holds it; none for a text that is no level.
const QString* storedPriceAt(const QString& level, const ProductModel& product)
{
    if (level == kRetail)
        return &product.productSalePrice;
    if (level == kWholesale)
        return &product.productWholeSalePrice;
    if (level == kDealer)
        return &product.productDealerPrice;
    return nullptr;
}

} // namespace

QString productPriceChecker(const QString& level, const ProductModel& product)
{
    const QString* stored = storedPriceAt(level, product);
    if (stored == nullptr)
        return {};
    // Only the retail price stays as it is when empty.
    return level == kRetail ? *stored : orZero(*stored);
}

bool isPriceLevel(const QString& text)
{
    return text == kRetail || text == kWholesale || text == kDealer;
}

QString effectiveLevel(const QString& customerType)
{
    return isPriceLevel(customerType) ? customerType : kRetail.toString();
}

QList<int> gridRows(const QList<ProductModel>& products, const QString& search,
                    const QString& category, const QString& level)
{
    const bool allCategories = category == kAllCategories;
    QList<int> rows;
    for (int i = 0; i < products.size(); ++i) {
        const ProductModel& product = products.at(i);
        const bool kept = allCategories ? product.productCode.contains(search, Qt::CaseSensitive)
                                        : product.productCategory == category;
        if (kept && productPriceChecker(level, product) != QStringView(u"0"))
            rows.append(i);
    }
    return rows;
}

std::optional<Money> unitPrice(const QString& level, const ProductModel& product)
{
    // A price the record leaves empty or does not hold at all is no price, though the grid
    // counts it as "0" at the wholesale and dealer levels: the shop never set it.
    const QString* stored = storedPriceAt(level, product);
    if (stored == nullptr)
        return std::nullopt;
    return readPrice(*stored);
}

std::optional<Money> readPrice(const QString& text)
{
    const QString price = text.trimmed();
    if (text::isEmptyOrNull(price))
        return std::nullopt;
    std::optional<Money> amount;
    if (!hasExtraDecimals(price))
        amount = Money::parse(price, Money::Grammar::Stored);
    // Prices typed elsewhere may keep their group blanks or a decimal comma.
    if (!amount)
        amount = Money::parse(price, Money::Grammar::Typed);
    if (!amount || *amount < Money())
        return std::nullopt;
    return amount;
}

} // namespace tq::salepricing
