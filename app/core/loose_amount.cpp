#include "core/loose_amount.h"

#include <QJsonValue>
#include <QLocale>

namespace tq::text {

std::optional<Money> parseLooseAmount(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (std::optional<Money> plain = Money::parse(trimmed, Money::Grammar::Stored))
        return plain;
    bool ok = false;
    const double number = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    // A JSON number is read with the same rounding and limits.
    return Money::fromJson(QJsonValue(number));
}

Money looseAmountOrZero(QStringView text)
{
    return parseLooseAmount(text).value_or(Money());
}

} // namespace tq::text
