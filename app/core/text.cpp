/*
 * Tests, filters and parses short texts, and builds normalized keys for spotting duplicates. Whole
 * numbers are read in two ways: the typed and stored parsers go through Money's grammars and give
 * none for a bad text, while wholeOrZero() takes bare digits and turns the rest into 0. The
 * functions keep no state between calls beyond a compiled pattern.
 */
#include "core/text.h"

#include "core/money.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq::text {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A whole number is an amount without a decimal mark, so both share one grammar and one limit.
std::optional<qint64> parseWhole(QStringView text, Money::Grammar grammar)
{
    // Refuses even "5.0", so the division below is exact: "12" gives 1200 hundredths, then 12.
    if (text.contains(u'.') || text.contains(u','))
        return std::nullopt;
    const std::optional<Money> amount = Money::parse(text, grammar);
    if (!amount)
        return std::nullopt;
    return amount->hundredths() / 100;
}

} // namespace

bool isEmptyOrNull(QStringView text)
{
    return text.isEmpty() || text == u"null";
}

bool isDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

QString digitsOnly(QStringView text)
{
    QString digits;
    for (const QChar c : text) {
        if (isDigit(c))
            digits += c;
    }
    return digits;
}

QString removeWhiteSpace(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            kept += c;
    }
    return kept;
}

std::optional<qint64> parseTypedWhole(QStringView text)
{
    return parseWhole(text, Money::Grammar::Typed);
}

std::optional<qint64> parseStoredWhole(QStringView text)
{
    return parseWhole(text, Money::Grammar::Stored);
}

qint64 wholeOrZero(QStringView text)
{
    // A sign or a blank is enough to give 0, as in "-5".
    if (!isDigits(text))
        return 0;
    // Digits alone can still overflow 64 bits, which clears ok.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

QString duplicateKey(const std::optional<QString>& text)
{
    return text ? duplicateKey(*text) : QString();
}

QString duplicateKey(const QString& text)
{
    if (text == u"null")
        return {};
    // Unicode-aware, so that "é" counts as a letter at a boundary as "e" does.
    static const QRegularExpression blanksAtWords(u"\\s+\\b|\\b\\s"_s,
                                                  QRegularExpression::UseUnicodePropertiesOption);
    // " Café  Noir " becomes "cafénoir", while a blank between two punctuation marks stays.
    return QString(text).remove(blanksAtWords).toLower();
}

} // namespace tq::text
