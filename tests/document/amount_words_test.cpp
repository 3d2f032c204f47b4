/*
 * Checks how sums of money are spelled out in French, with one table row for each spelling rule.
 * words_data() fills the table, then words() runs once per row, builds a Money from the stored
 * integer and compares the text exactly, hyphens and accents included. The rows go from single
 * words through plurals and large groups to signs and decimals.
 */
#include "document/amount_words.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

class AmountWordsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void words_data();
    void words();
};

void AmountWordsTest::words_data()
{
    // Amounts are whole hundredths, so decimals need no floating point: 65050 stands for 650.50.
    QTest::addColumn<qint64>("hundredths");
    QTest::addColumn<QString>("expected");

    // Takes whole units and scales them, so 650 is stored as 65000.
    const auto whole = [](const char* name, qint64 units, const QString& words) {
        QTest::newRow(name) << units * 100 << words;
    };
    whole("zero", 0, u"ZÉRO"_s);
    whole("one", 1, u"UN"_s);
    whole("sixteen", 16, u"SEIZE"_s);
    whole("seventeen hyphenated", 17, u"DIX-SEPT"_s);
    whole("twenty-one with et", 21, u"VINGT ET UN"_s);
    whole("seventy-one with et", 71, u"SOIXANTE ET ONZE"_s);
    whole("seventy-seven", 77, u"SOIXANTE-DIX-SEPT"_s);
    whole("eighty ends with s", 80, u"QUATRE-VINGTS"_s);
    whole("eighty-one without et", 81, u"QUATRE-VINGT-UN"_s);
    whole("ninety-one without et", 91, u"QUATRE-VINGT-ONZE"_s);
    whole("ninety-nine", 99, u"QUATRE-VINGT-DIX-NEUF"_s);
    whole("hundred without un", 100, u"CENT"_s);
    whole("hundred and one", 101, u"CENT UN"_s);
    whole("two hundred ends with s", 200, u"DEUX CENTS"_s);
    whole("two hundred one loses s", 201, u"DEUX CENT UN"_s);
    whole("two hundred eighty", 280, u"DEUX CENT QUATRE-VINGTS"_s);
    whole("five hundred", 500, u"CINQ CENTS"_s);
    whole("six hundred fifty", 650, u"SIX CENT CINQUANTE"_s);
    whole("thousand without un", 1000, u"MILLE"_s);
    whole("mille never plural", 2000, u"DEUX MILLE"_s);
    whole("twenty-one thousand", 21000, u"VINGT ET UN MILLE"_s);
    // MILLE takes the s away from QUATRE-VINGTS and CENTS, while MILLIONS, a noun, lets them keep
    // it, as the rows further down show.
    whole("eighty before mille loses s", 80000, u"QUATRE-VINGT MILLE"_s);
    whole("two hundred before mille loses s", 200000, u"DEUX CENT MILLE"_s);
    whole("one million", 1000000, u"UN MILLION"_s);
    whole("two millions", 2000000, u"DEUX MILLIONS"_s);
    whole("two hundred keeps s before millions", 200000000, u"DEUX CENTS MILLIONS"_s);
    whole("eighty keeps s before millions", 80000000, u"QUATRE-VINGTS MILLIONS"_s);
    whole("one milliard", 1000000000, u"UN MILLIARD"_s);
    whole("mixed groups", 2021080, u"DEUX MILLIONS VINGT ET UN MILLE QUATRE-VINGTS"_s);
    // The last amount that is spelled out; one unit more, in the next row, comes back as digits.
    whole("largest in words", 999999999999,
          u"NEUF CENT QUATRE-VINGT-DIX-NEUF MILLIARDS NEUF CENT QUATRE-VINGT-DIX-NEUF MILLIONS "
          "NEUF CENT QUATRE-VINGT-DIX-NEUF MILLE NEUF CENT QUATRE-VINGT-DIX-NEUF"_s);
    whole("beyond words in digits", 1000000000000, u"1000000000000"_s);
    whole("negative", -5, u"MOINS CINQ"_s);

    QTest::newRow("one decimal") << qint64(65050) << u"SIX CENT CINQUANTE VIRGULE CINQ"_s;
    // The zero must be heard: 650.05 reads ZÉRO CINQ, because 650.50 drops its last zero and
    // already reads CINQ.
    QTest::newRow("leading zero of decimals read")
        << qint64(65005) << u"SIX CENT CINQUANTE VIRGULE ZÉRO CINQ"_s;
    QTest::newRow("two decimals") << qint64(65025) << u"SIX CENT CINQUANTE VIRGULE VINGT-CINQ"_s;
    QTest::newRow("below one") << qint64(30) << u"ZÉRO VIRGULE TROIS"_s;
    QTest::newRow("negative with decimals") << qint64(-1050) << u"MOINS DIX VIRGULE CINQ"_s;
}

void AmountWordsTest::words()
{
    QFETCH(qint64, hundredths);
    QFETCH(QString, expected);
    QCOMPARE(amountInWords(Money::fromHundredths(hundredths)), expected);
}

QTEST_GUILESS_MAIN(AmountWordsTest)
#include "amount_words_test.moc"
