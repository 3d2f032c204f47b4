#pragma once

#include "core/money.h"
#include "model/product_model.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tq::salepricing {

// The price levels of the sale screens, and the category entry that stands for all of them.
inline constexpr QStringView kRetail = u"Détaillant";
inline constexpr QStringView kWholesale = u"Grossiste";
inline constexpr QStringView kDealer = u"Marchand";
inline constexpr QStringView kAllCategories = u"Catégories";

// The unit price text of `product` at `level`: the sale price as stored for "Détaillant", the
// wholesale or dealer price for "Grossiste" or "Marchand" ("0" when it is empty or absent), a
// null text for any other level.
QString productPriceChecker(const QString& level, const ProductModel& product);
bool isPriceLevel(const QString& text);
// The level a customer of `customerType` buys at: the type when it is a price level,
// otherwise "Détaillant", so that every customer is priced.
QString effectiveLevel(const QString& customerType);

// The positions in `products`, in their order, of the cards the grid shows: with the category
// "Catégories" the codes containing `search` (exact case), otherwise the products of that
// category whatever the search; in both cases none whose price at `level` is the text "0" (a
// text that is no level, such as "", hides none).
QList<int> gridRows(const QList<ProductModel>& products, const QString& search,
                    const QString& category, const QString& level);

// The unit price at `level` as an amount: a decimal of 0 or more with at most two decimals;
// none for an empty, missing, negative or non-numeric price, which cannot be sold ("Prix
// invalide").
std::optional<Money> unitPrice(const QString& level, const ProductModel& product);
// A stored price text read as that amount, by the same rule.
std::optional<Money> readPrice(const QString& text);

} // namespace tq::salepricing
