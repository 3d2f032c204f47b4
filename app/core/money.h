#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace tq {

// How a value that falls between two representable ones is brought onto one of them.
enum class Rounding {
    HalfAwayFromZero, // 12.5 → 13, -2.5 → -3
    TowardZero,       // 12.9 → 12, -2.9 → -2
};

// An amount of money: a whole count of hundredths of a franc. Built from text or from the
// numbers the records hold, never from a double, so sums never carry binary residue.
//
// Amounts stay within ±10^15 francs (kMaxUnits), far inside 64 bits: parse and fromJson give
// none beyond it, and the products (times, percent, scaled) give none for a result beyond it.
// A sum never wraps either: one that leaves the bound is "too large" (isTooLarge()), and stays
// so whatever is added after it, for the screens and routines to refuse ("Montant trop grand").
class Money final {
public:
    static constexpr qint64 kMaxUnits = 1'000'000'000'000'000; // 10^15
    static constexpr qint64 kMaxHundredths = kMaxUnits * 100;

    // Which texts an amount is read from.
    enum class Grammar {
        // What a user types: trimmed; "." or "," as the decimal mark; a plain space, U+00A0 or
        // U+202F between groups of three digits; at most two decimals.
        Typed,
        // What a record holds as text: an optional "-", digits, an optional "." and digits;
        // more than two decimals are rounded half away from zero (other programs store
        // residue such as 84.10000000000002).
        Stored,
    };

    // How an amount is written.
    enum class Format {
        Shortest,    // fewest decimals, a whole amount keeps ".0": "126.0", "125.5", "12.25"
        OneDecimal,  // exactly one decimal, rounded half away from zero: "12.3"
        TwoDecimals, // "12.30"
    };

    constexpr Money() = default;
    static constexpr Money fromHundredths(qint64 hundredths) { return Money(hundredths); }
    // Beyond the bound, too large.
    static constexpr Money fromWhole(qint64 units)
    {
        return units > kMaxUnits || units < -kMaxUnits ? tooLarge() : Money(units * 100);
    }

    // None for anything outside the grammar: "", "NaN", "Infinity", "1e3", "12abc", a value
    // beyond ±10^15, and in the typed grammar more than two decimals.
    static std::optional<Money> parse(QStringView text, Grammar grammar);
    // A stored value: a JSON number (rounded half away from zero to hundredths, from its
    // shortest decimal form) or a text in the stored grammar. None for any other kind.
    static std::optional<Money> fromJson(const QJsonValue& value);

    constexpr qint64 hundredths() const { return m_hundredths; }
    // Beyond ±kMaxUnits: a sum that left the bound, never a figure to show or store.
    constexpr bool isTooLarge() const
    {
        return m_hundredths > kMaxHundredths || m_hundredths < -kMaxHundredths;
    }
    constexpr bool isWhole() const { return m_hundredths % 100 == 0; }
    qint64 toWhole(Rounding rounding) const;
    // To `decimals` (0, 1 or 2) places.
    Money rounded(int decimals, Rounding rounding) const;

    QString toString(Format format = Format::Shortest) const;
    // A JSON number: whole amounts as integers, others as the nearest double of the decimal.
    QJsonValue toJson() const;

    constexpr Money operator-() const { return isTooLarge() ? tooLarge() : Money(-m_hundredths); }
    constexpr Money operator+(Money other) const { return sum(other, false); }
    constexpr Money operator-(Money other) const { return sum(other, true); }
    constexpr Money& operator+=(Money other) { return *this = *this + other; }
    constexpr Money& operator-=(Money other) { return *this = *this - other; }
    // A unit price times a whole quantity: exact; none beyond the bound.
    std::optional<Money> times(qint64 quantity) const;
    // `rate` percent of this amount (rate 18.5 → 18.5 %), rounded to hundredths as named;
    // none beyond the bound.
    std::optional<Money> percent(Money rate, Rounding rounding) const;
    // This amount times `numerator` / `denominator`, rounded to hundredths as named; none
    // beyond the bound.
    std::optional<Money> scaled(qint64 numerator, qint64 denominator, Rounding rounding) const;
    // What every sum beyond the bound stands at (one hundredth past it), for a result that
    // must stay a Money: too large, and so it stays.
    static constexpr Money tooLarge() { return Money(kMaxHundredths + 1); }
    // The French refusal of an amount beyond the bound.
    static QString tooLargeMessage();

    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 hundredths)
        : m_hundredths(hundredths)
    {
    }
    // This amount plus or minus `other`; too large once either operand is, or the result is
    // beyond the bound. Two amounts within the bound sum to at most twice it: no wrap.
    constexpr Money sum(Money other, bool subtract) const
    {
        if (isTooLarge() || other.isTooLarge())
            return tooLarge();
        const Money result(subtract ? m_hundredths - other.m_hundredths
                                    : m_hundredths + other.m_hundredths);
        return result.isTooLarge() ? tooLarge() : result;
    }

    qint64 m_hundredths = 0;
};

} // namespace tq
