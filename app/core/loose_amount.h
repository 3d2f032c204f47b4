#pragma once

#include "core/money.h"

#include <QStringView>

#include <optional>

namespace tq::text {

// A stored amount read leniently, as records written by other programs may hold it: trimmed,
// with a sign, a decimal point and an exponent (" 150 ", "1e3"), rounded half away from zero
// to hundredths. None for a text that does not read as a finite number within Money's range.
std::optional<Money> parseLooseAmount(QStringView text);
// The same, 0 for a text that does not read.
Money looseAmountOrZero(QStringView text);

} // namespace tq::text
