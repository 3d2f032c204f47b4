#include "core/money.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// GCC and Clang both have it; __extension__ keeps -Wpedantic quiet about a non-ISO type.
__extension__ typedef __int128 Wide;

constexpr qint64 kMaxUnits = Money::kMaxUnits;
constexpr qint64 kMaxHundredths = Money::kMaxHundredths;
// Above 2^53 a count of hundredths is no longer exact as a double.
constexpr qint64 kExactInDouble = qint64(1) << 53;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int digitValue(QChar c)
{
    return c.unicode() - u'0';
}

// Qt 6.4's French locale groups digits with U+202F; older habits use U+00A0 or a plain space.
bool isGroupSeparator(QChar c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F';
}

// `numerator` / `denominator` for a positive denominator, rounded as named.
Wide divide(Wide numerator, Wide denominator, Rounding rounding)
{
    Wide quotient = numerator / denominator;
    const Wide remainder = numerator % denominator;
    if (rounding == Rounding::HalfAwayFromZero) {
        const Wide twice = 2 * (remainder < 0 ? -remainder : remainder);
        if (twice >= denominator)
            quotient += numerator < 0 ? -1 : 1;
    }
    return quotient;
}

// A count worked out in 128 bits, when it lies within the bound.
std::optional<Money> bounded(Wide hundredths)
{
    if (hundredths > kMaxHundredths || hundredths < -Wide(kMaxHundredths))
        return std::nullopt;
    return Money::fromHundredths(static_cast<qint64>(hundredths));
}

// Appends one digit to a count of whole units; false once the count is beyond the limit, which
// no later digit can bring back.
bool pushDigit(qint64& units, QChar digit)
{
    units = units * 10 + digitValue(digit);
    return units <= kMaxUnits;
}

// Hundredths of the fraction written by `digits` (ASCII digits only), the third digit and
// those after it rounding half away from zero: exact, since the digits themselves are read.
int fractionHundredths(QStringView digits)
{
    int hundredths = 0;
    for (qsizetype i = 0; i < 2; ++i)
        hundredths = hundredths * 10 + (i < digits.size() ? digitValue(digits[i]) : 0);
    if (digits.size() > 2 && digits[2] >= u'5')
        ++hundredths;
    return hundredths;
}

std::optional<Money> assemble(bool negative, qint64 units, int fraction)
{
    const qint64 hundredths = units * 100 + fraction;
    if (hundredths > kMaxHundredths)
        return std::nullopt;
    return Money::fromHundredths(negative ? -hundredths : hundredths);
}

std::optional<Money> parseTyped(QStringView text)
{
    text = text.trimmed();
    const qsizetype size = text.size();
    qsizetype pos = 0;
    const bool negative = pos < size && text[pos] == u'-';
    if (negative)
        ++pos;

    qint64 units = 0;
    qsizetype integerDigits = 0;
    qsizetype groupDigits = 0;
    bool grouped = false;
    for (; pos < size; ++pos) {
        const QChar c = text[pos];
        if (isDigit(c)) {
            if (!pushDigit(units, c))
                return std::nullopt;
            ++integerDigits;
            ++groupDigits;
        } else if (isGroupSeparator(c)) {
            // The first group has one to three digits, every later one three.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3)
        return std::nullopt;

    QStringView fraction;
    if (pos < size) {
        if (text[pos] != u'.' && text[pos] != u',')
            return std::nullopt;
        fraction = text.sliced(pos + 1);
        if (fraction.size() > 2 || !std::all_of(fraction.begin(), fraction.end(), isDigit))
            return std::nullopt;
    }
    // "5." and ",5" are what a hurried cashier types; a mark alone or a bare sign is nothing.
    if (integerDigits == 0 && fraction.isEmpty())
        return std::nullopt;
    return assemble(negative, units, fractionHundredths(fraction));
}

std::optional<Money> parseStored(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype pos = 0;
    const bool negative = pos < size && text[pos] == u'-';
    if (negative)
        ++pos;

    qint64 units = 0;
    const qsizetype integerStart = pos;
    for (; pos < size && isDigit(text[pos]); ++pos) {
        if (!pushDigit(units, text[pos]))
            return std::nullopt;
    }
    if (pos == integerStart)
        return std::nullopt;

    QStringView fraction;
    if (pos < size) {
        if (text[pos] != u'.')
            return std::nullopt;
        fraction = text.sliced(pos + 1);
        if (fraction.isEmpty() || !std::all_of(fraction.begin(), fraction.end(), isDigit))
            return std::nullopt;
    }
    return assemble(negative, units, fractionHundredths(fraction));
}

QString written(qint64 hundredths, int decimals)
{
    // Unsigned, so that the magnitude of the most negative count cannot overflow.
    const quint64 magnitude =
        hundredths < 0 ? 0 - static_cast<quint64>(hundredths) : static_cast<quint64>(hundredths);
    QString text = QString::number(magnitude / 100);
    const quint64 cents = magnitude % 100;
    if (decimals == 1)
        text += u'.' + QString::number(cents / 10);
    else if (decimals == 2)
        text += u'.' + QString::number(cents).rightJustified(2, u'0');
    return hundredths < 0 ? u'-' + text : text;
}

} // namespace

std::optional<Money> Money::parse(QStringView text, Grammar grammar)
{
    switch (grammar) {
    case Grammar::Typed:
        return parseTyped(text);
    case Grammar::Stored:
        return parseStored(text);
    }
    return std::nullopt;
}

std::optional<Money> Money::fromJson(const QJsonValue& value)
{
    if (value.isString())
        return parse(value.toString(), Grammar::Stored);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Also false for NaN; nothing beyond the limit can round back within it.
    if (!(std::fabs(number) <= static_cast<double>(kMaxUnits)))
        return std::nullopt;
    // The shortest text that reads back as this double is what the sender wrote: 1.005, not
    // the 1.00499999999999989... the double actually holds.
    return parse(QString::number(number, 'f', QLocale::FloatingPointShortest), Grammar::Stored);
}

qint64 Money::toWhole(Rounding rounding) const
{
    return static_cast<qint64>(divide(m_hundredths, 100, rounding));
}

Money Money::rounded(int decimals, Rounding rounding) const
{
    // Fewer than none is taken as none, more than two leaves the amount as it is; a too large
    // one stays too large.
    if (decimals >= 2 || isTooLarge())
        return *this;
    const qint64 step = decimals <= 0 ? 100 : 10;
    return Money(static_cast<qint64>(divide(m_hundredths, step, rounding) * step));
}

QString Money::toString(Format format) const
{
    switch (format) {
    case Format::Shortest:
        if (m_hundredths % 100 == 0)
            return written(m_hundredths, 0) + u".0"_s;
        return written(m_hundredths, m_hundredths % 10 == 0 ? 1 : 2);
    case Format::OneDecimal:
        return written(rounded(1, Rounding::HalfAwayFromZero).m_hundredths, 1);
    case Format::TwoDecimals:
        return written(m_hundredths, 2);
    }
    return {};
}

QJsonValue Money::toJson() const
{
    if (isWhole())
        return QJsonValue(m_hundredths / 100);
    // Dividing two exact doubles gives the double nearest the decimal; beyond 2^53 the count
    // itself is not exact, and reading the decimal text is the correctly rounded way.
    if (m_hundredths > -kExactInDouble && m_hundredths < kExactInDouble)
        return QJsonValue(static_cast<double>(m_hundredths) / 100.0);
    return QJsonValue(toString(Format::TwoDecimals).toDouble());
}

std::optional<Money> Money::times(qint64 quantity) const
{
    if (isTooLarge())
        return std::nullopt;
    // Both factors fit in 64 bits, so their product fits in 128.
    return bounded(static_cast<Wide>(m_hundredths) * quantity);
}

std::optional<Money> Money::percent(Money rate, Rounding rounding) const
{
    if (isTooLarge() || rate.isTooLarge())
        return std::nullopt;
    // Both are hundredths: a * r / 100 for the rate's scale, / 100 for "per cent".
    return bounded(divide(static_cast<Wide>(m_hundredths) * rate.m_hundredths, 10'000, rounding));
}

std::optional<Money> Money::scaled(qint64 numerator, qint64 denominator, Rounding rounding) const
{
    if (isTooLarge())
        return std::nullopt;
    // No share of nothing: a zero denominator (an empty total) scales to zero.
    if (denominator == 0)
        return Money();
    Wide product = static_cast<Wide>(m_hundredths) * numerator;
    Wide divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    return bounded(divide(product, divisor, rounding));
}

QString Money::tooLargeMessage()
{
    return u"Montant trop grand"_s;
}

} // namespace tq
