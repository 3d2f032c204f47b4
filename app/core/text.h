#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tq::text {

// Empty, or the text "null" that an absent stored value reads as.
bool isEmptyOrNull(QStringView text);
// At least one character, each of them 0 to 9.
bool isDigits(QStringView text);
// The characters 0 to 9 of `text`, in order.
QString digitsOnly(QStringView text);
// `text` without any white space.
QString removeWhiteSpace(QStringView text);

// Whole numbers, by the two grammars of Money::Grammar; a fraction, an exponent, "NaN" or a
// value beyond ±10^15 gives none.
std::optional<qint64> parseTypedWhole(QStringView text);
std::optional<qint64> parseStoredWhole(QStringView text);
// The value when the text is digits only, otherwise 0.
qint64 wholeOrZero(QStringView text);

// The key under which names, codes, serial numbers and phone numbers are compared for
// duplicates: absent or "null" gives ""; otherwise every match of "\s+\b|\b\s" is removed
// (blanks standing next to a letter, digit or underscore) and the rest is put in lower case.
QString duplicateKey(const std::optional<QString>& text);
QString duplicateKey(const QString& text);

} // namespace tq::text
