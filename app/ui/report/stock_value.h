#pragma once

#include "core/money.h"
#include "model/product_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace tq {

// The low-stock bounds: the dashboard warns earlier than the current-stock report.
inline constexpr qint64 kDashboardLowStock = 100;
inline constexpr qint64 kReportLowStock = 50;

// A product's stock as a signed whole number: a till may sell below zero, and such a stock
// must show as low. A stock that is no whole number reads as 0.
qint64 stockOf(const ProductModel& product);
// Whether the stock is below `bound`.
bool isLowStock(const ProductModel& product, qint64 bound);

// The value of a product's stock at its sale price: price × stock in whole francs, halves
// away from zero, a stock below zero counting as none and an unreadable price or stock as 0.
// None when the product is beyond what an amount can hold.
std::optional<Money> stockValue(const ProductModel& product);
// The sum of the products' values, each whole as the current-stock report shows it, so that
// the dashboard and the report agree; none when any product, or the sum, is beyond range.
std::optional<Money> stockValue(const QList<ProductModel>& products);
// "XOF 1250.0", or a dash for a value beyond range.
QString stockValueText(const std::optional<Money>& value);

} // namespace tq
