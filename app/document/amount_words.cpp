/*
 * Spells a money amount in French by cutting it into smaller and smaller groups. The sign and the
 * hundredths come off first, the whole part is split into milliards, millions, thousands and a
 * remainder, and each group goes through the same helpers for numbers below a thousand and below a
 * hundred. Those helpers expect a positive number, so their callers skip empty groups and handle
 * zero themselves. The `plural` flag passes down whether a group may take its final s.
 */
#include "document/amount_words.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// Above this the count of milliards would reach four digits, more than belowThousand can spell.
constexpr qint64 kMaxInWords = 999'999'999'999;

const QString kUnits[] = {
    u"zéro"_s,   u"un"_s,    u"deux"_s,     u"trois"_s,    u"quatre"_s,
    u"cinq"_s,   u"six"_s,   u"sept"_s,     u"huit"_s,     u"neuf"_s,
    u"dix"_s,    u"onze"_s,  u"douze"_s,    u"treize"_s,   u"quatorze"_s,
    u"quinze"_s, u"seize"_s, u"dix-sept"_s, u"dix-huit"_s, u"dix-neuf"_s,
};
// Indexed by the tens digit; 70 and 90 are built on 60 and 80.
const QString kTens[] = {
    {},
    {},
    u"vingt"_s,
    u"trente"_s,
    u"quarante"_s,
    u"cinquante"_s,
    u"soixante"_s,
    u"soixante"_s,
    u"quatre-vingt"_s,
    u"quatre-vingt"_s,
};

// 0 < n < 100. `plural`: nothing but a noun (millions, milliards) or the end follows, so
// "quatre-vingts" keeps its s; before "mille" or another number it has none.
QString belowHundred(int n, bool plural)
{
    if (n < 20)
        return kUnits[n];
    const int tens = n / 10;
    int rest = n % 10;
    // 70 and 90 go on counting from 60 and 80: 75 becomes 60 and 15, 90 becomes 80 and 10.
    if (tens == 7 || tens == 9)
        rest += 10;
    if (rest == 0)
        return tens == 8 && plural ? kTens[8] + u's' : kTens[tens];
    if (rest == 1 && tens != 8 && tens != 9)
        return kTens[tens] + u" et un"_s;
    // 71 is joined with "et", but 91 is not: it falls through to "quatre-vingt-onze".
    if (rest == 11 && tens == 7)
        return kTens[7] + u" et onze"_s;
    return kTens[tens] + u'-' + kUnits[rest];
}

// 0 < n < 1000, with the same `plural` as belowHundred for "cents" and "quatre-vingts".
QString belowThousand(int n, bool plural)
{
    const int hundreds = n / 100;
    const int rest = n % 100;
    if (hundreds == 0)
        return belowHundred(rest, plural);
    QString words = hundreds == 1 ? u"cent"_s : kUnits[hundreds] + u" cent"_s;
    if (rest == 0)
        return hundreds > 1 && plural ? words + u's' : words;
    return words + u' ' + belowHundred(rest, plural);
}

// 0 < n <= kMaxInWords.
QString wholeInWords(qint64 n)
{
    QStringList parts;
    const int milliards = static_cast<int>(n / 1'000'000'000);
    const int millions = static_cast<int>(n / 1'000'000 % 1000);
    const int thousands = static_cast<int>(n / 1000 % 1000);
    const int rest = static_cast<int>(n % 1000);
    if (milliards > 0)
        parts << (milliards == 1 ? u"un milliard"_s
                                 : belowThousand(milliards, true) + u" milliards"_s);
    if (millions > 0)
        parts << (millions == 1 ? u"un million"_s : belowThousand(millions, true) + u" millions"_s);
    // One thousand is "mille" without "un": 1234 has thousands 1 and rest 234, which gives "mille
    // deux cent trente-quatre".
    if (thousands > 0)
        parts << (thousands == 1 ? u"mille"_s : belowThousand(thousands, false) + u" mille"_s);
    if (rest > 0)
        parts << belowThousand(rest, true);
    return parts.join(u' ');
}

} // namespace

QString amountInWords(Money amount)
{
    const qint64 hundredths = amount.hundredths();
    // Money stays within ±10^17 hundredths, so the magnitude cannot overflow.
    const qint64 magnitude = hundredths < 0 ? -hundredths : hundredths;
    const qint64 whole = magnitude / 100;
    const int cents = static_cast<int>(magnitude % 100);

    QString words;
    if (whole == 0)
        words = kUnits[0];
    else if (whole <= kMaxInWords)
        words = wholeInWords(whole);
    else
        words = QString::number(whole);

    if (cents != 0) {
        words += u" virgule "_s;
        // 50 hundredths lose their last zero and read as the single digit 5. Zero was ruled out
        // above, so this branch never adds "zéro".
        if (cents % 10 == 0)
            words += kUnits[cents / 10];
        else if (cents < 10)
            words += kUnits[0] + u' ' + kUnits[cents];
        else
            words += belowHundred(cents, true);
    }
    // Put in front last, so that -0.05 gives "moins zéro virgule zéro cinq".
    if (hundredths < 0)
        words = u"moins "_s + words;
    return words.toUpper();
}

} // namespace tq
