/*
 * Checks the helpers of the text namespace that classify strings, strip characters, read whole
 * numbers and build a key for comparing names. Tables and checks work in pairs: QTest calls each
 * checking slot once for every row filled by the _data slot of the same name. The two parsers
 * return an empty optional for text they refuse, whereas wholeOrZero() falls back to zero. Many
 * rows hold characters that Unicode calls digits or spaces, because the helpers treat these
 * differently.
 */
#include "core/text.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// Expected value of the rows that a parser refuses, in the exact type of the column.
const std::optional<qint64> kNone;

} // namespace

class TextTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isEmptyOrNull_data();
    void isEmptyOrNull();
    void isDigits_data();
    void isDigits();
    void digitsOnly_data();
    void digitsOnly();
    void removeWhiteSpace_data();
    void removeWhiteSpace();
    void parseTypedWhole_data();
    void parseTypedWhole();
    void parseStoredWhole_data();
    void parseStoredWhole();
    void wholeOrZero_data();
    void wholeOrZero();
    void duplicateKey_data();
    void duplicateKey();
};

void TextTest::isEmptyOrNull_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty") << QString() << true;
    // The four letters "null" count as no text, but only in this exact form: capitals or an extra
    // blank make it ordinary text, as the next rows show.
    QTest::newRow("null text") << u"null"_s << true;
    QTest::newRow("null in capitals") << u"NULL"_s << false;
    QTest::newRow("null with a blank") << u"null "_s << false;
    QTest::newRow("a blank") << u" "_s << false;
    QTest::newRow("zero") << u"0"_s << false;
}

void TextTest::isEmptyOrNull()
{
    QFETCH(QString, text);
    QTEST(text::isEmptyOrNull(text), "expected");
}

void TextTest::isDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("digits") << u"0123456789"_s << true;
    // A plain loop over the characters would find nothing wrong with an empty string, so this case
    // needs its own answer.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("letter among digits") << u"12a"_s << false;
    QTest::newRow("sign") << u"-1"_s << false;
    QTest::newRow("leading blank") << u" 12"_s << false;
    QTest::newRow("decimal mark") << u"1.5"_s << false;
    // QChar::isDigit() is true for these and for the Arabic-Indic digits below; the helper must
    // test for 0 to 9 itself.
    QTest::newRow("full-width digits") << u"\uFF11\uFF12"_s << false;
    QTest::newRow("other script digits") << u"\u0661\u0662"_s << false;
}

void TextTest::isDigits()
{
    QFETCH(QString, text);
    QTEST(text::isDigits(text), "expected");
}

void TextTest::digitsOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("phone number") << u"+221 77-123 45 67"_s << u"221771234567"_s;
    // A null and an empty QString compare equal, so QString() stands for either result.
    QTest::newRow("no digits") << u"abc"_s << QString();
    // The middle character is the Arabic-Indic digit one, since the escape takes exactly four
    // hexadecimal digits. It is dropped, not converted to a 1.
    QTest::newRow("other script digits dropped") << u"1\u06612"_s << u"12"_s;
}

void TextTest::digitsOnly()
{
    QFETCH(QString, text);
    QTEST(text::digitsOnly(text), "expected");
}

void TextTest::removeWhiteSpace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("blank, tab and new line") << u" a b\tc\nd "_s << u"abcd"_s;
    // No-break spaces go as well, and unlike in the typed parser no grouping is checked: any white
    // space is removed wherever it stands.
    QTest::newRow("no-break spaces") << u"1\u00A0234\u202F567"_s << u"1234567"_s;
    QTest::newRow("blanks only") << u"   "_s << QString();
}

void TextTest::removeWhiteSpace()
{
    QFETCH(QString, text);
    QTEST(text::removeWhiteSpace(text), "expected");
}

void TextTest::parseTypedWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("expected");

    QTest::newRow("digits") << u"12"_s << std::optional<qint64>(12);
    // The ends are trimmed and the groups of three joined; "12 34" further down fails on its group
    // of two.
    QTest::newRow("trimmed, plain space groups") << u" 1 234 "_s << std::optional<qint64>(1234);
    QTest::newRow("no-break space groups") << u"1\u00A0234"_s << std::optional<qint64>(1234);
    QTest::newRow("narrow no-break space groups")
        << u"1\u202F234\u202F567"_s << std::optional<qint64>(1234567);
    QTest::newRow("negative") << u"-5"_s << std::optional<qint64>(-5);
    // The largest value accepted is 10^15, the same number of units as for a Money amount, far
    // below what a qint64 holds.
    QTest::newRow("limit") << u"1000000000000000"_s << std::optional<qint64>(1'000'000'000'000'000);

    // Any decimal mark is refused, even when the value is whole or no digit follows the mark.
    // Typed amounts are more lenient: there "5." is read as 5.
    QTest::newRow("zero decimals") << u"12.0"_s << kNone;
    QTest::newRow("comma decimals") << u"12,5"_s << kNone;
    QTest::newRow("mark without decimals") << u"12,"_s << kNone;
    QTest::newRow("group of two") << u"12 34"_s << kNone;
    QTest::newRow("empty") << QString() << kNone;
    QTest::newRow("plus sign") << u"+5"_s << kNone;
    QTest::newRow("exponent") << u"1e3"_s << kNone;
    QTest::newRow("NaN") << u"NaN"_s << kNone;
    QTest::newRow("beyond the limit") << u"1000000000000001"_s << kNone;
}

void TextTest::parseTypedWhole()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, expected);
    const std::optional<qint64> parsed = text::parseTypedWhole(text);
    // Stops here when only one side has a value, so that the dereference below never meets an
    // empty optional.
    QCOMPARE(parsed.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*parsed, *expected);
}

void TextTest::parseStoredWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("expected");

    QTest::newRow("digits") << u"150"_s << std::optional<qint64>(150);
    QTest::newRow("negative") << u"-3"_s << std::optional<qint64>(-3);
    // The minus sign is accepted before a zero and leaves no trace in the integer.
    QTest::newRow("minus zero") << u"-0"_s << std::optional<qint64>(0);

    QTest::newRow("zero decimals") << u"12.0"_s << kNone;
    // Stored numbers are neither trimmed nor grouped, although the typed parser accepts both " 12"
    // and "1 234".
    QTest::newRow("leading blank") << u" 12"_s << kNone;
    QTest::newRow("group separator") << u"1 234"_s << kNone;
    QTest::newRow("plus sign") << u"+5"_s << kNone;
    QTest::newRow("Infinity") << u"Infinity"_s << kNone;
    QTest::newRow("beyond the limit") << u"1000000000000001"_s << kNone;
}

void TextTest::parseStoredWhole()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, expected);
    const std::optional<qint64> parsed = text::parseStoredWhole(text);
    QCOMPARE(parsed.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*parsed, *expected);
}

void TextTest::wholeOrZero_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("digits") << u"42"_s << qint64(42);
    QTest::newRow("leading zeros") << u"007"_s << qint64(7);
    // The 10^15 limit of the two parsers does not apply here: the whole positive range of a qint64
    // is read.
    QTest::newRow("largest count")
        << u"9223372036854775807"_s << std::numeric_limits<qint64>::max();
    // Every refused text gives 0, so a caller cannot tell it from a real "0".
    QTest::newRow("empty") << QString() << qint64(0);
    QTest::newRow("negative") << u"-5"_s << qint64(0);
    QTest::newRow("decimals") << u"4.5"_s << qint64(0);
    QTest::newRow("leading blank") << u" 4"_s << qint64(0);
    QTest::newRow("null text") << u"null"_s << qint64(0);
    // One more than the largest qint64. It must give 0, neither a wrapped negative number nor the
    // largest value.
    QTest::newRow("overflow") << u"9223372036854775808"_s << qint64(0);
}

void TextTest::wholeOrZero()
{
    QFETCH(QString, text);
    QTEST(text::wholeOrZero(text), "expected");
}

void TextTest::duplicateKey_data()
{
    // The text is optional because an absent name is a case of its own; it gives the same empty
    // key as an empty name.
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("absent") << std::optional<QString>() << QString();
    QTest::newRow("null text") << std::optional(u"null"_s) << QString();
    // The test for "null" comes before lowering the case. The other order would turn this name
    // into an empty key.
    QTest::newRow("null in capitals is a name") << std::optional(u"NULL"_s) << u"null"_s;
    QTest::newRow("empty") << std::optional(QString()) << QString();
    // Blanks are removed only next to a word character, and there is none here.
    QTest::newRow("blanks only keep their blanks") << std::optional(u"  "_s) << u"  "_s;
    QTest::newRow("run of blanks between words") << std::optional(u"Coca  Cola"_s) << u"cocacola"_s;
    QTest::newRow("blanks at both ends") << std::optional(u" Pain "_s) << u"pain"_s;
    QTest::newRow("single blanks around a dash") << std::optional(u"a - b"_s) << u"a-b"_s;
    // The blanks on the two sides of the dash differ. After x only the first goes, as the second
    // touches no word character; before y the whole run goes. So two blanks on each side leave "x
    // -y".
    QTest::newRow("a blank between two non-word characters stays")
        << std::optional(u"x  -  y"_s) << u"x -y"_s;
    QTest::newRow("tab and new line") << std::optional(u"Pain\tde\nmie"_s) << u"paindemie"_s;
    QTest::newRow("no-break space") << std::optional(u"Pain\u00A0Bio"_s) << u"painbio"_s;
    // Were é and É not word characters, the blank between them would stay. Lowering the case has
    // to cover accented capitals too.
    QTest::newRow("accented letters are word characters")
        << std::optional(u"Café Élysée"_s) << u"caféélysée"_s;
    QTest::newRow("underscore is a word character") << std::optional(u"SKU _01"_s) << u"sku_01"_s;
}

void TextTest::duplicateKey()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(QString, expected);
    QCOMPARE(text::duplicateKey(text), expected);
    // A plain string must give the same key as the optional holding it. An absent text has no
    // string to pass, hence the condition.
    if (text)
        QCOMPARE(text::duplicateKey(*text), expected);
}

// No window is needed, so a QCoreApplication is enough to run the slots.
QTEST_GUILESS_MAIN(TextTest)
#include "text_test.moc"
