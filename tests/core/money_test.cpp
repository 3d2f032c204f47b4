/*
 * Checks row by row how Money reads, rounds, writes, multiplies and sums amounts that are counted
 * in hundredths. Each operation has a slot ending in _data that fills a table, and a slot of the
 * same name without it that QTest runs once for each row. Columns have to be fetched by the name
 * and type they were added with. Parsing, percentages and products answer an input they refuse
 * with an empty optional, while a sum past the bound turns into a too-large value that lasts.
 * Slots share only constants, so none depends on another having run first.
 */
#include "core/money.h"

#include "core/money_printer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// Builds the amounts in the tables from a bare count, so 12600 is 126 francs. The bound is not
// applied here: one toString row passes the lowest qint64 and expects all its digits back.
Money m(qint64 hundredths)
{
    return Money::fromHundredths(hundredths);
}

// Expected value of the rows whose input is refused. It has the exact column type, which QTest
// checks when a value is streamed into a row; a bare std::nullopt would not match.
const std::optional<Money> kNone;

// The bound itself is still a valid amount. As 10^17 hundredths it leaves little room in a qint64,
// which ends near 9.22 * 10^18: 92 such amounts can be added, the 93rd wraps.
constexpr qint64 kLimitHundredths = 100'000'000'000'000'000; // 10^15 francs

// A JSON document holds an array or an object at its top, not a bare number, so the value is
// wrapped in an array. That is why the expected texts in toJson_data have brackets.
QByteArray jsonText(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

} // namespace

class MoneyTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs the two slots by name: renaming one without the other leaves the check without
    // its rows.
    void parseTyped_data();
    void parseTyped();
    void parseStored_data();
    void parseStored();
    void fromJson_data();
    void fromJson();
    void toWhole_data();
    void toWhole();
    void rounded_data();
    void rounded();
    void toString_data();
    void toString();
    void toJson_data();
    void toJson();
    void percent_data();
    void percent();
    void scaled_data();
    void scaled();
    void times_data();
    void times();
    void sumsNeverWrap_data();
    void sumsNeverWrap();
};

void MoneyTest::parseTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Money>>("expected");

    QTest::newRow("whole") << u"126"_s << std::optional(m(12600));
    // One digit after the mark counts tenths: 12.5 is 12 * 100 + 50 = 1250 hundredths. Point and
    // comma are both accepted in typed text.
    QTest::newRow("point mark") << u"12.5"_s << std::optional(m(1250));
    QTest::newRow("comma mark") << u"12,25"_s << std::optional(m(1225));
    QTest::newRow("trimmed") << u"  42 \t"_s << std::optional(m(4200));
    QTest::newRow("negative") << u"-3,5"_s << std::optional(m(-350));
    // There is a single zero: a minus sign before it must not give a value that compares unequal
    // to m(0).
    QTest::newRow("minus zero is zero") << u"-0"_s << std::optional(m(0));
    QTest::newRow("leading zeros") << u"007"_s << std::optional(m(700));
    QTest::newRow("mark without decimals") << u"5."_s << std::optional(m(500));
    QTest::newRow("comma without units") << u",5"_s << std::optional(m(50));
    QTest::newRow("point without units") << u".5"_s << std::optional(m(50));
    // The sign has to be kept apart from the units, which are missing here; a sign carried by the
    // units alone would be lost and give +5.
    QTest::newRow("negative without units") << u"-,05"_s << std::optional(m(-5));
    // Separators are optional, but once used they must cut the units into groups of three, with
    // one to three digits in the first group. Plain, no-break and narrow no-break spaces all count
    // as separators.
    QTest::newRow("plain space groups") << u"1 234 567,5"_s << std::optional(m(123456750));
    QTest::newRow("no-break space groups") << u"1\u00A0234"_s << std::optional(m(123400));
    QTest::newRow("narrow no-break space groups")
        << u"12\u202F345\u202F678,90"_s << std::optional(m(1234567890));
    // The bound is inclusive on both sides: exactly 10^15 is accepted, with or without separators
    // and decimals.
    QTest::newRow("limit") << u"1 000 000 000 000 000"_s << std::optional(m(kLimitHundredths));
    QTest::newRow("negative limit")
        << u"-1000000000000000,00"_s << std::optional(m(-kLimitHundredths));

    // From here on each text is refused. Empty input gives no amount, which callers can tell from
    // a typed zero.
    QTest::newRow("empty") << QString() << kNone;
    // Trimming covers the no-break space too, so nothing is left to read.
    QTest::newRow("blanks only") << u" \u00A0 "_s << kNone;
    QTest::newRow("sign only") << u"-"_s << kNone;
    QTest::newRow("mark only") << u","_s << kNone;
    // Typed text with a third decimal is refused and not rounded, unlike stored text, where 0.125
    // becomes 13 hundredths.
    QTest::newRow("three decimals") << u"1,234"_s << kNone;
    QTest::newRow("two marks") << u"1.234,5"_s << kNone;
    QTest::newRow("group of two") << u"12 34"_s << kNone;
    QTest::newRow("group of four") << u"1 2345"_s << kNone;
    // Seven digits without any separator would be fine; the single separator makes the leading
    // group of four wrong.
    QTest::newRow("first group of four") << u"1234 567"_s << kNone;
    QTest::newRow("two separators in a row") << u"1  234"_s << kNone;
    QTest::newRow("separator before the mark") << u"1 234 ,5"_s << kNone;
    QTest::newRow("separator in the decimals") << u"1,2 5"_s << kNone;
    QTest::newRow("separator after the sign") << u"- 5"_s << kNone;
    // A tab is trimmed at the ends, as in the row "trimmed", but does not separate groups.
    QTest::newRow("tab between groups") << u"1\t234"_s << kNone;
    QTest::newRow("plus sign") << u"+5"_s << kNone;
    QTest::newRow("two signs") << u"--5"_s << kNone;
    QTest::newRow("sign after the digits") << u"5-"_s << kNone;
    QTest::newRow("trailing letters") << u"12abc"_s << kNone;
    QTest::newRow("NaN") << u"NaN"_s << kNone;
    QTest::newRow("nan") << u"nan"_s << kNone;
    QTest::newRow("Infinity") << u"Infinity"_s << kNone;
    QTest::newRow("inf") << u"inf"_s << kNone;
    // A floating-point parser would read this as 1000. The grammar takes digits, one mark, a
    // leading minus and separators, nothing else.
    QTest::newRow("exponent") << u"1e3"_s << kNone;
    QTest::newRow("hexadecimal") << u"0x10"_s << kNone;
    // These are Arabic-Indic digits, for which QChar::isDigit() is true. Only 0 to 9 may count as
    // digits here.
    QTest::newRow("other script digits") << u"\u0661\u0662"_s << kNone;
    QTest::newRow("beyond the limit") << u"1000000000000001"_s << kNone;
    // The units alone are within the bound, so the check has to include the decimals: 10^17 + 1
    // hundredths is one too many.
    QTest::newRow("beyond the limit by a hundredth") << u"1000000000000000,01"_s << kNone;
    // More digits than a qint64 can hold. The overflow must be noticed while reading, since a
    // wrapped count could land back inside the bound.
    QTest::newRow("far beyond the limit") << u"99999999999999999999999"_s << kNone;
}

void MoneyTest::parseTyped()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Money>, expected);
    const std::optional<Money> parsed = Money::parse(text, Money::Grammar::Typed);
    // Presence is compared first. QCOMPARE leaves the slot when it fails, so the dereference below
    // is reached only when both sides hold an amount.
    QCOMPARE(parsed.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*parsed, *expected);
}

void MoneyTest::parseStored_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Money>>("expected");

    QTest::newRow("whole") << u"150"_s << std::optional(m(15000));
    QTest::newRow("two decimals") << u"12.25"_s << std::optional(m(1225));
    QTest::newRow("negative") << u"-7.5"_s << std::optional(m(-750));
    // Stored text may carry the residue of binary arithmetic. Decimals past the second are
    // rounded, here 8410.000000000002 to 8410.
    QTest::newRow("binary residue") << u"84.10000000000002"_s << std::optional(m(8410));
    // 0.125 is 12.5 hundredths. A half goes away from zero, giving 13 here and -13 in the next
    // row.
    QTest::newRow("half rounds up") << u"0.125"_s << std::optional(m(13));
    QTest::newRow("negative half rounds away from zero") << u"-0.125"_s << std::optional(m(-13));
    // The double nearest to 2.675 lies slightly below it and would round to 267. Rounding the
    // written digits gives 267.5, hence 268.
    QTest::newRow("digits, not a double") << u"2.675"_s << std::optional(m(268));
    // Rounding must happen in one step: 100.49999999 gives 100, but going through three decimals
    // first would make it 1.005 and then 101.
    QTest::newRow("just below half") << u"1.0049999999"_s << std::optional(m(100));
    // 999.5 hundredths rounds to 1000, so the carry runs through both decimals and on into the
    // units.
    QTest::newRow("rounding carries into the units") << u"9.995"_s << std::optional(m(1000));
    QTest::newRow("minus zero is zero") << u"-0"_s << std::optional(m(0));
    QTest::newRow("negative rounding to zero") << u"-0.001"_s << std::optional(m(0));
    // A guard on the number of digits must not count leading zeros, or this small amount would be
    // refused as too long.
    QTest::newRow("many leading zeros")
        << u"0000000000000000000000012.5"_s << std::optional(m(1250));
    QTest::newRow("limit") << u"1000000000000000"_s << std::optional(m(kLimitHundredths));
    // The bound is applied after rounding: 99999999999999999.5 hundredths rounds up to exactly
    // 10^17, which is allowed.
    QTest::newRow("rounding up to the limit")
        << u"999999999999999.995"_s << std::optional(m(kLimitHundredths));

    QTest::newRow("empty") << QString() << kNone;
    // Stored text is read more strictly than typed text outside the decimals: no trimming, no
    // separators, no comma, and digits on both sides of the mark.
    QTest::newRow("leading blank") << u" 12"_s << kNone;
    QTest::newRow("trailing blank") << u"12 "_s << kNone;
    QTest::newRow("group separator") << u"1 234"_s << kNone;
    QTest::newRow("comma mark") << u"12,5"_s << kNone;
    QTest::newRow("mark without decimals") << u"5."_s << kNone;
    QTest::newRow("mark without units") << u".5"_s << kNone;
    QTest::newRow("sign only") << u"-"_s << kNone;
    QTest::newRow("plus sign") << u"+5"_s << kNone;
    QTest::newRow("two signs") << u"--1"_s << kNone;
    QTest::newRow("two marks") << u"1.2.3"_s << kNone;
    QTest::newRow("trailing letters") << u"12abc"_s << kNone;
    QTest::newRow("NaN") << u"NaN"_s << kNone;
    QTest::newRow("Infinity") << u"Infinity"_s << kNone;
    QTest::newRow("exponent") << u"1e3"_s << kNone;
    QTest::newRow("hexadecimal") << u"0x10"_s << kNone;
    // The other side of the same rule: 10^17 + 0.5 hundredths rounds up to 10^17 + 1 and is
    // refused, although the units equal the bound.
    QTest::newRow("rounding past the limit") << u"1000000000000000.005"_s << kNone;
}

void MoneyTest::parseStored()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Money>, expected);
    const std::optional<Money> parsed = Money::parse(text, Money::Grammar::Stored);
    QCOMPARE(parsed.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*parsed, *expected);
}

void MoneyTest::fromJson_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<std::optional<Money>>("expected");

    QTest::newRow("number with binary residue")
        << QJsonValue(84.10000000000002) << std::optional(m(8410));
    QTest::newRow("integer") << QJsonValue(150) << std::optional(m(15000));
    QTest::newRow("whole double") << QJsonValue(150.0) << std::optional(m(15000));
    // The double nearest to 1.005 is a little less than 1.005, so multiplying by 100 and rounding
    // could give 100. Working from its shortest text, 1.005, gives 100.5 and so 101.
    QTest::newRow("shortest text of 1.005") << QJsonValue(1.005) << std::optional(m(101));
    QTest::newRow("negative half rounds away from zero")
        << QJsonValue(-12.345) << std::optional(m(-1235));
    // Stored text refuses exponents, yet a number so small that its shortest text has one must
    // still be read, as zero.
    QTest::newRow("tiny number") << QJsonValue(1e-7) << std::optional(m(0));
    QTest::newRow("limit") << QJsonValue(1e15) << std::optional(m(kLimitHundredths));
    // A JSON string follows the stored grammar: residue is rounded off here, while the comma of
    // "12,5" further down is refused.
    QTest::newRow("text with binary residue")
        << QJsonValue(u"84.10000000000002"_s) << std::optional(m(8410));
    QTest::newRow("negative text") << QJsonValue(u"-25"_s) << std::optional(m(-2500));

    QTest::newRow("beyond the limit") << QJsonValue(qint64(1'000'000'000'000'001)) << kNone;
    QTest::newRow("huge number") << QJsonValue(1e300) << kNone;
    // JSON text cannot express infinity or NaN, but a QJsonValue built in code from a double can
    // carry them.
    QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << kNone;
    QTest::newRow("not a number") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << kNone;
    QTest::newRow("typed text") << QJsonValue(u"12,5"_s) << kNone;
    QTest::newRow("text NaN") << QJsonValue(u"NaN"_s) << kNone;
    // An empty string, like null and undefined below, means no amount rather than zero.
    QTest::newRow("empty text") << QJsonValue(QString()) << kNone;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << kNone;
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << kNone;
    // Nothing is converted: true is not 1, and the 5 inside the object or the array is not looked
    // for.
    QTest::newRow("flag") << QJsonValue(true) << kNone;
    QTest::newRow("object") << QJsonValue(QJsonObject{{u"amount"_s, 5}}) << kNone;
    QTest::newRow("array") << QJsonValue(QJsonArray{5}) << kNone;
}

void MoneyTest::fromJson()
{
    QFETCH(QJsonValue, value);
    QFETCH(std::optional<Money>, expected);
    const std::optional<Money> read = Money::fromJson(value);
    QCOMPARE(read.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*read, *expected);
}

void MoneyTest::toWhole_data()
{
    QTest::addColumn<Money>("amount");
    QTest::addColumn<Rounding>("rounding");
    QTest::addColumn<qint64>("expected");

    // 12.50 francs lies halfway between 12 and 13, and the half goes away from zero. The result
    // counts francs, not hundredths.
    QTest::newRow("half rounds up") << m(1250) << Rounding::HalfAwayFromZero << qint64(13);
    QTest::newRow("negative half rounds away")
        << m(-250) << Rounding::HalfAwayFromZero << qint64(-3);
    QTest::newRow("below half rounds down")
        << m(15040) << Rounding::HalfAwayFromZero << qint64(150);
    QTest::newRow("negative below half") << m(-249) << Rounding::HalfAwayFromZero << qint64(-2);
    QTest::newRow("toward zero drops the decimals")
        << m(1299) << Rounding::TowardZero << qint64(12);
    // Toward zero, -2.99 gives -2; rounding down would give -3.
    QTest::newRow("negative toward zero") << m(-299) << Rounding::TowardZero << qint64(-2);
    QTest::newRow("whole stays") << m(-700) << Rounding::HalfAwayFromZero << qint64(-7);
}

void MoneyTest::toWhole()
{
    QFETCH(Money, amount);
    QFETCH(Rounding, rounding);
    // QTEST compares with the named column of the current row, so "expected" needs no QFETCH.
    QTEST(amount.toWhole(rounding), "expected");
}

void MoneyTest::rounded_data()
{
    QTest::addColumn<Money>("amount");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<Rounding>("rounding");
    QTest::addColumn<Money>("expected");

    // Rounding to one decimal keeps the count in hundredths: 1225 is 122.5 tenths, which becomes
    // 123 tenths, or 1230.
    QTest::newRow("one decimal, half up") << m(1225) << 1 << Rounding::HalfAwayFromZero << m(1230);
    QTest::newRow("one decimal, negative half away")
        << m(-1225) << 1 << Rounding::HalfAwayFromZero << m(-1230);
    QTest::newRow("one decimal toward zero") << m(1229) << 1 << Rounding::TowardZero << m(1220);
    QTest::newRow("whole, half up") << m(15050) << 0 << Rounding::HalfAwayFromZero << m(15100);
    QTest::newRow("whole toward zero, negative")
        << m(-15099) << 0 << Rounding::TowardZero << m(-15000);
    // Two decimals are all that an amount holds, so this must change nothing.
    QTest::newRow("two decimals unchanged")
        << m(1229) << 2 << Rounding::HalfAwayFromZero << m(1229);
}

void MoneyTest::rounded()
{
    QFETCH(Money, amount);
    QFETCH(int, decimals);
    QFETCH(Rounding, rounding);
    QTEST(amount.rounded(decimals, rounding), "expected");
}

void MoneyTest::toString_data()
{
    QTest::addColumn<Money>("amount");
    QTest::addColumn<Money::Format>("format");
    QTest::addColumn<QString>("expected");

    const auto shortest = Money::Format::Shortest;
    const auto oneDecimal = Money::Format::OneDecimal;
    const auto twoDecimals = Money::Format::TwoDecimals;

    // The shortest form always keeps one decimal, so a whole amount ends in ".0"; the second
    // decimal appears only when it is not zero.
    QTest::newRow("shortest whole keeps .0") << m(12600) << shortest << u"126.0"_s;
    QTest::newRow("shortest one decimal") << m(12550) << shortest << u"125.5"_s;
    QTest::newRow("shortest two decimals") << m(1225) << shortest << u"12.25"_s;
    QTest::newRow("shortest drops a trailing zero") << m(1220) << shortest << u"12.2"_s;
    QTest::newRow("shortest negative whole") << m(-20000) << shortest << u"-200.0"_s;
    // -5 / 100 is 0 in integers and has no sign, so the minus must be written separately from the
    // units.
    QTest::newRow("shortest negative below one") << m(-5) << shortest << u"-0.05"_s;
    QTest::newRow("shortest zero") << m(0) << shortest << u"0.0"_s;
    QTest::newRow("shortest has no separators")
        << m(kLimitHundredths) << shortest << u"1000000000000000.0"_s;
    // The lowest qint64 has no positive counterpart: negating it as a signed number overflows. Its
    // digits must be obtained another way.
    QTest::newRow("shortest most negative count")
        << m(std::numeric_limits<qint64>::min()) << shortest << u"-92233720368547758.08"_s;

    QTest::newRow("one decimal, half up") << m(1225) << oneDecimal << u"12.3"_s;
    QTest::newRow("one decimal, negative half away") << m(-1225) << oneDecimal << u"-12.3"_s;
    QTest::newRow("one decimal of a whole") << m(700) << oneDecimal << u"7.0"_s;
    // 9.95 is 99.5 tenths and becomes 100 tenths, so rounding has to come before the split into
    // units and decimals.
    QTest::newRow("one decimal carries into the units") << m(995) << oneDecimal << u"10.0"_s;
    // -0.04 rounds to no tenths at all, and the sign must go with it: "0.0", not "-0.0".
    QTest::newRow("one decimal of a tiny negative") << m(-4) << oneDecimal << u"0.0"_s;

    QTest::newRow("two decimals keep the zero") << m(1230) << twoDecimals << u"12.30"_s;
    QTest::newRow("two decimals below one") << m(-5) << twoDecimals << u"-0.05"_s;
    QTest::newRow("two decimals of zero") << m(0) << twoDecimals << u"0.00"_s;
}

void MoneyTest::toString()
{
    QFETCH(Money, amount);
    QFETCH(Money::Format, format);
    QTEST(amount.toString(format), "expected");
}

void MoneyTest::toJson_data()
{
    QTest::addColumn<Money>("amount");
    QTest::addColumn<QByteArray>("expected");

    // A whole amount is written without decimals, unlike the "150.0" that toString() would give in
    // its shortest form.
    QTest::newRow("whole as an integer") << m(15000) << QByteArray("[150]");
    QTest::newRow("negative whole") << m(-20000) << QByteArray("[-200]");
    // The number must not switch to an exponent such as 1e+15.
    QTest::newRow("large whole keeps its digits")
        << m(kLimitHundredths) << QByteArray("[1000000000000000]");
    QTest::newRow("decimal") << m(8410) << QByteArray("[84.1]");
    QTest::newRow("negative hundredths") << m(-5) << QByteArray("[-0.05]");
}

void MoneyTest::toJson()
{
    QFETCH(Money, amount);
    QFETCH(QByteArray, expected);
    const QJsonValue json = amount.toJson();
    QCOMPARE(jsonText(json), expected);
    // What toJson() writes, fromJson() must read back to the same hundredth, for integers and
    // decimals alike.
    const std::optional<Money> readBack = Money::fromJson(json);
    QVERIFY(readBack);
    QCOMPARE(*readBack, amount);
}

void MoneyTest::percent_data()
{
    QTest::addColumn<Money>("amount");
    // The rate is a Money too, counted in hundredths of a percent: m(1850) is 18.50 %. The result
    // is amount * rate / 10000.
    QTest::addColumn<Money>("rate");
    QTest::addColumn<Rounding>("rounding");
    QTest::addColumn<std::optional<Money>>("expected");

    QTest::newRow("whole rate") << m(100000) << m(1800) << Rounding::HalfAwayFromZero
                                << std::optional(m(18000));
    QTest::newRow("fractional rate")
        << m(100000) << m(1850) << Rounding::HalfAwayFromZero << std::optional(m(18500));
    // 1225 * 1000 / 10000 is 122.5 hundredths, so the two roundings part here: 123 away from zero,
    // 122 toward it.
    QTest::newRow("half a hundredth rounds up")
        << m(1225) << m(1000) << Rounding::HalfAwayFromZero << std::optional(m(123));
    QTest::newRow("half a hundredth toward zero")
        << m(1225) << m(1000) << Rounding::TowardZero << std::optional(m(122));
    QTest::newRow("negative half rounds away")
        << m(-1225) << m(1000) << Rounding::HalfAwayFromZero << std::optional(m(-123));
    QTest::newRow("negative toward zero")
        << m(-1225) << m(1000) << Rounding::TowardZero << std::optional(m(-122));
    // 10^17 * 10^4 is 10^21, past 64 bits, although the result of 100 % is again 10^17. The
    // product needs a wider intermediate.
    QTest::newRow("product beyond 64 bits")
        << m(kLimitHundredths) << m(10000) << Rounding::HalfAwayFromZero
        << std::optional(m(kLimitHundredths));
    // 100.01 % of the bound is 10^17 + 10^13, so only the result is too large here.
    QTest::newRow("beyond the bound: none")
        << m(kLimitHundredths) << m(10001) << Rounding::HalfAwayFromZero << kNone;
    QTest::newRow("a rate that would wrap 64 bits: none")
        << m(kLimitHundredths) << m(kLimitHundredths) << Rounding::HalfAwayFromZero << kNone;
    // One percent of a too-large amount is refused: the marker must not be computed with as if it
    // were a real count.
    QTest::newRow("of a too large sum: none")
        << Money::tooLarge() << m(100) << Rounding::HalfAwayFromZero << kNone;
}

void MoneyTest::percent()
{
    QFETCH(Money, amount);
    QFETCH(Money, rate);
    QFETCH(Rounding, rounding);
    QFETCH(std::optional<Money>, expected);
    const std::optional<Money> got = amount.percent(rate, rounding);
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*got, *expected);
}

void MoneyTest::scaled_data()
{
    QTest::addColumn<Money>("amount");
    QTest::addColumn<qint64>("numerator");
    QTest::addColumn<qint64>("denominator");
    QTest::addColumn<Rounding>("rounding");
    QTest::addColumn<std::optional<Money>>("expected");

    QTest::newRow("a third") << m(10000) << qint64(1) << qint64(3) << Rounding::HalfAwayFromZero
                             << std::optional(m(3333));
    // 20000 / 3 is 6666.67, nearer to 6667; the next row cuts the same quotient to 6666.
    QTest::newRow("two thirds, half away") << m(10000) << qint64(2) << qint64(3)
                                           << Rounding::HalfAwayFromZero << std::optional(m(6667));
    QTest::newRow("two thirds toward zero")
        << m(10000) << qint64(2) << qint64(3) << Rounding::TowardZero << std::optional(m(6666));
    // The sign of the denominator passes to the result, and rounding still goes away from zero:
    // -6666.67 gives -6667.
    QTest::newRow("negative denominator") << m(10000) << qint64(2) << qint64(-3)
                                          << Rounding::HalfAwayFromZero << std::optional(m(-6667));
    // A zero denominator gives an amount of zero, not an empty optional, so callers cannot detect
    // it from the result.
    QTest::newRow("zero denominator gives zero")
        << m(10000) << qint64(1) << qint64(0) << Rounding::HalfAwayFromZero << std::optional(m(0));
    // The expected value divides first, which loses nothing since 10^17 is a multiple of 4: 2.5 *
    // 10^16 * 3 = 7.5 * 10^16.
    QTest::newRow("product beyond 64 bits")
        << m(kLimitHundredths) << qint64(3) << qint64(4) << Rounding::TowardZero
        << std::optional(m(kLimitHundredths / 4 * 3));
    QTest::newRow("beyond the bound: none")
        << m(kLimitHundredths) << qint64(3) << qint64(2) << Rounding::TowardZero << kNone;
    QTest::newRow("a product that would wrap 64 bits: none")
        << m(kLimitHundredths) << std::numeric_limits<qint64>::max() << qint64(1)
        << Rounding::TowardZero << kNone;
}

void MoneyTest::scaled()
{
    QFETCH(Money, amount);
    QFETCH(qint64, numerator);
    QFETCH(qint64, denominator);
    QFETCH(Rounding, rounding);
    QFETCH(std::optional<Money>, expected);
    const std::optional<Money> got = amount.scaled(numerator, denominator, rounding);
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*got, *expected);
}

void MoneyTest::times_data()
{
    QTest::addColumn<Money>("price");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<std::optional<Money>>("expected");

    QTest::newRow("exact") << m(1250) << qint64(3) << std::optional(m(3750));
    QTest::newRow("negative price") << m(-1250) << qint64(2) << std::optional(m(-2500));
    QTest::newRow("up to the bound")
        << m(kLimitHundredths / 4) << qint64(4) << std::optional(m(kLimitHundredths));
    // One more hundredth in the price makes the product 10^17 + 4, while the row above lands
    // exactly on the bound.
    QTest::newRow("one hundredth past the bound")
        << m(kLimitHundredths / 4 + 1) << qint64(4) << kNone;
    // The line editor takes prices up to 10^15 and six-digit quantities: 64 bits would wrap.
    QTest::newRow("a price of 10^15 times 999999")
        << m(kLimitHundredths) << qint64(999999) << kNone;
    QTest::newRow("negative beyond the bound") << m(-kLimitHundredths) << qint64(2) << kNone;
    // Even a quantity of 1, which changes no ordinary price, gives none for a too-large one.
    QTest::newRow("a too large sum") << Money::tooLarge() << qint64(1) << kNone;
}

void MoneyTest::times()
{
    QFETCH(Money, price);
    QFETCH(qint64, quantity);
    QFETCH(std::optional<Money>, expected);
    const std::optional<Money> got = price.times(quantity);
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*got, *expected);
}

void MoneyTest::sumsNeverWrap_data()
{
    QTest::addColumn<QList<Money>>("terms"); // added in turn, a negative one subtracted as such
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<Money>("sum");

    QTest::newRow("within the bound")
        << QList<Money>{m(kLimitHundredths - 5), m(5)} << false << m(kLimitHundredths);
    QTest::newRow("just past it") << QList<Money>{m(kLimitHundredths), m(1)} << true
                                  << Money::tooLarge();
    // Passing the bound downward gives the same value as passing it upward: Money::tooLarge() has
    // no sign.
    QTest::newRow("negative past it")
        << QList<Money>{m(-kLimitHundredths), m(-1)} << true << Money::tooLarge();
    // A hundred lines at the bound would wrap 64 bits summed plainly.
    QTest::newRow("many amounts at the bound")
        << QList<Money>(100, m(kLimitHundredths)) << true << Money::tooLarge();
    // The plain total would be 10^17 and valid, but the second term already went past the bound.
    // The result therefore depends on the order of the terms.
    QTest::newRow("too large stays so whatever follows")
        << QList<Money>{m(kLimitHundredths), m(kLimitHundredths), m(-kLimitHundredths)} << true
        << Money::tooLarge();
}

void MoneyTest::sumsNeverWrap()
{
    QFETCH(QList<Money>, terms);
    QFETCH(bool, tooLarge);
    Money sum;
    // Terms are added one at a time because the bound is checked along the way, not on the final
    // total.
    for (const Money term : terms)
        sum += term;
    QCOMPARE(sum.isTooLarge(), tooLarge);
    QTEST(sum, "sum");
    // Subtracting walks the same road.
    Money difference;
    // Subtracting the negated term gives the same running totals as the sum above, so the same
    // flag is expected.
    for (const Money term : terms)
        difference -= -term;
    QCOMPARE(difference.isTooLarge(), tooLarge);
    // This and the two checks below do not use the row and simply repeat with each one.
    // fromWhole() counts francs, so this is one franc past the bound.
    QCOMPARE(Money::fromWhole(Money::kMaxUnits + 1).isTooLarge(), true);
    // A too-large amount minus itself is not zero, since its real size is unknown.
    QCOMPARE((Money::tooLarge() - Money::tooLarge()).isTooLarge(), true);
    QCOMPARE(Money::tooLarge().rounded(1, Rounding::HalfAwayFromZero).isTooLarge(), true);
}

// Runs the slots under a QCoreApplication, without a display. The moc include that follows is
// needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(MoneyTest)
#include "money_test.moc"
