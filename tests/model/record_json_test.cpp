/*
 * Checks the rules by which values are taken out of a stored record, and the texts that values and
 * field lists are written as. For the reading rules, rules() puts one value under a fixed key,
 * lets apply() call the reader method the row names, and asks finish() for the outcome, where a
 * failure met while reading comes out. In that table an undefined result means a failed read,
 * except under Rule::Any. Other tests cover that the first failure wins, that finish() itself
 * checks "time", and that a written time is the current one.
 */
#include "model/record_json.h"

#include "model/record_test_support.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::recordjson;

namespace {

// Names a reader method together with its fallback, so that a table row can carry the call as
// data. A new value needs a case in apply() and rows in rules_data().
enum class Rule {
    RequiredText,
    RequiredFlag,
    RequiredWhole,
    TextOrZero, // textOr with the fallback "0"
    TextForm,
    Amount,
    AmountOrZero,
    WholeAmountOrZero,
    FlagOrFalse,
    OptionalText,
    OptionalWhole,
    OptionalFlag,
    Any,
    TextList,
    OptionalList,
};

// None becomes JSON null and not undefined, because the results table already uses undefined for a
// failed read.
template <typename T> QJsonValue orNull(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// The rule's result as a JSON value, an amount as its hundredths, none as null.
QJsonValue apply(RecordReader& r, Rule rule)
{
    // The same key under which rules() stores the row's value and which it expects quoted in the
    // error message; the three must change together.
    const QString key = u"v"_s;
    // There is no default case, so a compiler that checks enum switches can point out a rule left
    // without one.
    switch (rule) {
    case Rule::RequiredText:
        return r.requiredText(key);
    case Rule::RequiredFlag:
        return r.requiredFlag(key);
    case Rule::RequiredWhole:
        return r.requiredWhole(key);
    case Rule::TextOrZero:
        return r.textOr(key, u"0"_s);
    case Rule::TextForm:
        return r.textForm(key);
    case Rule::Amount:
        // Compared as a whole count of hundredths, so 150 is expected as 15000 and no row depends
        // on comparing fractions.
        return r.amount(key).hundredths();
    case Rule::AmountOrZero:
        return r.amountOrZero(key).hundredths();
    case Rule::WholeAmountOrZero:
        return r.wholeAmountOrZero(key);
    case Rule::FlagOrFalse:
        return r.flagOr(key, false);
    case Rule::OptionalText:
        return orNull(r.optionalText(key));
    case Rule::OptionalWhole:
        return orNull(r.optionalWhole(key));
    case Rule::OptionalFlag:
        return orNull(r.optionalFlag(key));
    case Rule::Any:
        return r.any(key);
    case Rule::TextList:
        return QJsonArray::fromStringList(r.textList(key));
    case Rule::OptionalList:
        return orNull(r.optionalList(key));
    }
    // Reached just for a value outside the enum, as each named rule returns above.
    return {};
}

// In a value column it means that the key is not there at all, which is a different input from a
// stored null.
const QJsonValue kAbsent(QJsonValue::Undefined);

} // namespace

class RecordJsonTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textForm_data();
    void textForm();
    void orderedText_data();
    void orderedText();
    void rules_data();
    void rules();
    void theFirstFailureIsKept();
    void time_data();
    void time();
    void timeIsTheMomentOfWriting();
};

// Rows for the text a single value turns into. Absent and null give the same word "null", while an
// empty text stays empty, so the two cases remain distinct.
void RecordJsonTest::textForm_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("text as it is") << QJsonValue(u"Espèce (Cash)"_s) << u"Espèce (Cash)"_s;
    QTest::newRow("empty text") << QJsonValue(u""_s) << u""_s;
    QTest::newRow("absent") << kAbsent << u"null"_s;
    QTest::newRow("null") << QJsonValue() << u"null"_s;
    QTest::newRow("true") << QJsonValue(true) << u"true"_s;
    QTest::newRow("false") << QJsonValue(false) << u"false"_s;
    QTest::newRow("whole number") << QJsonValue(12) << u"12"_s;
    // JSON numbers carry no mark of how they were typed, so 12.0 must not come out as "12.0".
    QTest::newRow("whole number stored as 12.0") << QJsonValue(12.0) << u"12"_s;
    QTest::newRow("negative whole number") << QJsonValue(-7) << u"-7"_s;
    // Must be written digit by digit; a general number format could give "1e+15", a different text
    // for the same value.
    QTest::newRow("large whole number") << QJsonValue(1e15) << u"1000000000000000"_s;
    QTest::newRow("fraction") << QJsonValue(12.5) << u"12.5"_s;
    // The text form does not round. Cleaning up such residue belongs to the amount rules, where
    // the same number gives 8410 hundredths.
    QTest::newRow("binary residue kept") << QJsonValue(84.10000000000002) << u"84.10000000000002"_s;
    QTest::newRow("list") << QJsonValue(QJsonArray{1, u"a"_s}) << u"[1,\"a\"]"_s;
}

// The function is called by its qualified name because the test slot has the same name and would
// hide it inside the class.
void RecordJsonTest::textForm()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(recordjson::textForm(value), text);
}

void RecordJsonTest::orderedText_data()
{
    QTest::addColumn<JsonFields>("fields");
    QTest::addColumn<QString>("text");

    // A QJsonObject would sort these keys as id, product_id, uuid, so this row fails if the text
    // is ever produced through one.
    QTest::newRow("keys in the order given, not sorted")
        << JsonFields{{u"uuid"_s, 7}, {u"product_id"_s, u"P1"_s}, {u"id"_s, true}}
        << u"{\"uuid\":7,\"product_id\":\"P1\",\"id\":true}"_s;
    QTest::newRow("quotes escaped, accents kept")
        << JsonFields{{u"product_name"_s, u"Thé \"vert\""_s}}
        << u"{\"product_name\":\"Thé \\\"vert\\\"\"}"_s;
    QTest::newRow("numbers in their shortest form")
        << JsonFields{{u"a"_s, 12.0}, {u"b"_s, 84.1}, {u"c"_s, -3}}
        << u"{\"a\":12,\"b\":84.1,\"c\":-3}"_s;
    QTest::newRow("nested values")
        << JsonFields{{u"serialNumber"_s, QJsonArray{u"S1"_s, u"S2"_s}},
                      {u"product_details"_s, QJsonObject{{u"productName"_s, u"Riz"_s}}}}
        << u"{\"serialNumber\":[\"S1\",\"S2\"],\"product_details\":{\"productName\":\"Riz\"}}"_s;
    // An undefined value keeps its key and place in the text. Dropping it would change which keys
    // the written record has.
    QTest::newRow("undefined written as null")
        << JsonFields{{u"stock"_s, kAbsent}, {u"quantity"_s, 1}}
        << u"{\"stock\":null,\"quantity\":1}"_s;
    QTest::newRow("no fields") << JsonFields{} << u"{}"_s;
}

// The expected text is also parsed and compared with toObject(), so the ordered text and the map
// cannot drift apart in their values, only in key order.
void RecordJsonTest::orderedText()
{
    QFETCH(JsonFields, fields);
    QFETCH(QString, text);
    QCOMPARE(toOrderedText(fields), text);
    // Both forms hold the same values, an undefined one included as null.
    QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object(), toObject(fields));
}

void RecordJsonTest::rules_data()
{
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QJsonValue>("stored"); // undefined: the key is absent
    QTest::addColumn<QJsonValue>("result"); // undefined: the read fails

    // The same undefined value has two meanings by column: a missing key when stored, a failed
    // read as a result.
    const QJsonValue fails = kAbsent;
    // The parameters turn plain texts, numbers and flags into QJsonValue before they reach the
    // row, where QTest insists on the exact type of the column.
    const auto row = [](const char* name, Rule rule, QJsonValue stored, QJsonValue result) {
        QTest::newRow(name) << rule << stored << result;
    };

    row("required text", Rule::RequiredText, u"Awa"_s, u"Awa"_s);
    row("required text absent", Rule::RequiredText, kAbsent, fails);
    row("required text null, as absent", Rule::RequiredText, QJsonValue(), fails);
    row("required text as a number", Rule::RequiredText, 12, fails);
    row("required flag", Rule::RequiredFlag, true, true);
    row("required flag absent", Rule::RequiredFlag, kAbsent, fails);
    row("required flag as text", Rule::RequiredFlag, u"true"_s, fails);
    row("required whole", Rule::RequiredWhole, 12, 12);
    // Whole means without a fractional part, so 12.0 passes and 12.5 fails; the text "12" fails
    // too, as no conversion takes place.
    row("required whole stored as 12.0", Rule::RequiredWhole, 12.0, 12);
    row("required whole with a fraction", Rule::RequiredWhole, 12.5, fails);
    row("required whole as text", Rule::RequiredWhole, u"12"_s, fails);
    row("required whole absent", Rule::RequiredWhole, kAbsent, fails);
    row("text or fallback, absent", Rule::TextOrZero, kAbsent, u"0"_s);
    row("text or fallback, text", Rule::TextOrZero, u"1500"_s, u"1500"_s);
    // The fallback replaces a missing value, not one of the wrong kind: a number fails here,
    // although TextForm would accept it.
    row("text or fallback, a number", Rule::TextOrZero, 1500, fails);
    row("text form of an absent value", Rule::TextForm, kAbsent, u"null"_s);
    row("text form of a number", Rule::TextForm, 12, u"12"_s);
    row("amount from a number", Rule::Amount, 150, 15000);
    row("amount from text", Rule::Amount, u"150"_s, 15000);
    // 84.10000000000002 is about 8410.000000000002 hundredths and rounds to 8410, so
    // floating-point residue does not reach the amount.
    row("amount residue 84.10000000000002", Rule::Amount, 84.10000000000002, 8410);
    // 12.345 is 1234.5 hundredths, and the half goes up to 1235. Exact text is rounded here rather
    // than refused.
    row("amount text with three decimals", Rule::Amount, u"12.345"_s, 1235);
    row("negative amount", Rule::Amount, -2.5, -250);
    row("amount absent", Rule::Amount, kAbsent, fails);
    // The whole text has to be a plain decimal number: trailing letters, exponents and a decimal
    // comma are each refused, not read up to the first odd character.
    row("amount text not a number", Rule::Amount, u"12abc"_s, fails);
    row("amount with an exponent", Rule::Amount, u"1e3"_s, fails);
    row("amount with a comma", Rule::Amount, u"12,5"_s, fails);
    row("amount as a flag", Rule::Amount, true, fails);
    // 1e18 would be 1e20 hundredths, more than a 64-bit integer can hold, so the read must fail
    // instead of overflowing.
    row("amount beyond the limit", Rule::Amount, 1e18, fails);
    row("amount or zero, absent", Rule::AmountOrZero, kAbsent, 0);
    row("amount or zero, text", Rule::AmountOrZero, u"7.5"_s, 750);
    row("amount or zero, not a number", Rule::AmountOrZero, u"abc"_s, fails);
    row("balance 150.4", Rule::WholeAmountOrZero, 150.4, 150);
    // Balances round to whole units with halves going away from zero: 150.5 gives 151 and -2.5
    // gives -3, while -0.4 gives 0.
    row("balance 150.5", Rule::WholeAmountOrZero, 150.5, 151);
    row("balance -2.5", Rule::WholeAmountOrZero, -2.5, -3);
    row("balance -0.4", Rule::WholeAmountOrZero, -0.4, 0);
    row("balance text 750", Rule::WholeAmountOrZero, u"750"_s, 750);
    // Rounding to hundredths first would give 12.50 and then 13. Going straight to a whole number
    // gives 12, for the text and for the number alike.
    row("balance text 12.499, rounded once", Rule::WholeAmountOrZero, u"12.499"_s, 12);
    row("balance 12.499, rounded once", Rule::WholeAmountOrZero, 12.499, 12);
    row("balance 84.10000000000002", Rule::WholeAmountOrZero, 84.10000000000002, 84);
    row("balance absent", Rule::WholeAmountOrZero, kAbsent, 0);
    row("balance text not a number", Rule::WholeAmountOrZero, u"abc"_s, fails);
    row("balance as a flag", Rule::WholeAmountOrZero, true, fails);
    row("flag or false, absent", Rule::FlagOrFalse, kAbsent, false);
    row("flag or false, a number", Rule::FlagOrFalse, 1, fails);
    // The optional rules report none for a missing value, which orNull() turns into null, but a
    // value of the wrong kind still fails.
    row("optional text absent", Rule::OptionalText, kAbsent, QJsonValue());
    row("optional text", Rule::OptionalText, u"Admin"_s, u"Admin"_s);
    row("optional text as a number", Rule::OptionalText, 3, fails);
    row("optional whole absent", Rule::OptionalWhole, kAbsent, QJsonValue());
    row("optional whole with a fraction", Rule::OptionalWhole, 2.5, fails);
    row("optional flag", Rule::OptionalFlag, false, false);
    row("optional flag as text", Rule::OptionalFlag, u"false"_s, fails);
    row("any value kept as stored", Rule::Any, QJsonObject{{u"a"_s, 1}}, QJsonObject{{u"a"_s, 1}});
    // Undefined is the real result here, not a failure; rules() makes an exception for this rule.
    row("any value absent stays undefined", Rule::Any, kAbsent, kAbsent);
    row("any value null, as absent", Rule::Any, QJsonValue(), kAbsent);
    row("text list absent", Rule::TextList, kAbsent, QJsonArray());
    row("text list in order", Rule::TextList, QJsonArray{u"S2"_s, u"S1"_s},
        QJsonArray{u"S2"_s, u"S1"_s});
    row("text list holding a number", Rule::TextList, QJsonArray{u"S1"_s, 2}, fails);
    row("text list that is a text", Rule::TextList, u"S1"_s, fails);
    row("optional list absent", Rule::OptionalList, kAbsent, QJsonValue());
    row("optional list of any values", Rule::OptionalList, QJsonArray{1, u"a"_s},
        QJsonArray{1, u"a"_s});
    row("optional list that is a map", Rule::OptionalList, QJsonObject(), fails);
}

// Stores the row's value, applies the rule, then judges what finish() returns. apply() has to come
// first, because finish() can report just the failures met before it.
void RecordJsonTest::rules()
{
    QFETCH(Rule, rule);
    QFETCH(QJsonValue, stored);
    QFETCH(QJsonValue, result);

    QJsonObject json;
    if (!stored.isUndefined())
        json.insert(u"v"_s, stored);
    RecordReader r(json, u"Essai"_s);
    const QJsonValue value = apply(r, rule);
    const Result<QJsonValue> read = r.finish(value);
    // Without the exemption for Rule::Any, its absent and null rows, which succeed with an
    // undefined value, would be expected to fail.
    if (result.isUndefined() && rule != Rule::Any) {
        QVERIFY(!read.ok());
        QCOMPARE(read.error().code, u"INVALID_RECORD"_s);
        // The name given to the reader opens the message and the key is quoted in it, so a user
        // can tell which record and which value are unreadable.
        QVERIFY2(read.error().message.startsWith(u"Essai illisible : "_s),
                 qPrintable(read.error().message));
        QVERIFY2(read.error().message.contains(u"« v »"_s), qPrintable(read.error().message));
        return;
    }
    QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error().message));
    QCOMPARE(read.value(), result);
}

// "a" holds a number where a text is required, then "b" holds no amount. The message must name
// "a", the first, and must not be replaced by the second failure.
void RecordJsonTest::theFirstFailureIsKept()
{
    RecordReader r(QJsonObject{{u"a"_s, 1}, {u"b"_s, u"x"_s}, {u"c"_s, u"ok"_s}}, u"Essai"_s);
    r.requiredText(u"a"_s);
    r.amount(u"b"_s);
    // Once a value failed, the others give their defaults.
    QCOMPARE(r.requiredText(u"c"_s), QString());
    const Result<int> read = r.finish(0);
    QVERIFY(!read.ok());
    QCOMPARE(read.error().message, u"Essai illisible : la valeur « a » doit être un texte."_s);
}

// Rows for the optional "time" of a record. It may be missing or null, but when present it must be
// a whole number; the text of a number does not count.
void RecordJsonTest::time_data()
{
    QTest::addColumn<QJsonValue>("time"); // undefined: absent
    QTest::addColumn<bool>("ok");

    QTest::newRow("absent") << kAbsent << true;
    QTest::newRow("null, as absent") << QJsonValue() << true;
    QTest::newRow("whole milliseconds") << QJsonValue(1700000000000LL) << true;
    QTest::newRow("with a fraction") << QJsonValue(1700000000000.5) << false;
    QTest::newRow("as text") << QJsonValue(u"1700000000000"_s) << false;
}

// No value is asked of the reader, so a failure can come just from finish(), which checks "time"
// for any record whether or not the caller reads it.
void RecordJsonTest::time()
{
    QFETCH(QJsonValue, time);
    QFETCH(bool, ok);
    QJsonObject json;
    if (!time.isUndefined())
        json.insert(u"time"_s, time);
    RecordReader r(json, u"Essai"_s);
    const Result<int> read = r.finish(0);
    QCOMPARE(read.ok(), ok);
    if (!ok)
        QVERIFY2(read.error().message.contains(u"« time »"_s), qPrintable(read.error().message));
}

// The clock is read before and after the call, so the test needs no tolerance: the written time
// must lie between the two, both ends included.
void RecordJsonTest::timeIsTheMomentOfWriting()
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const auto [key, value] = timeField();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(key, u"time"_s);
    // Checked before toInteger() is used below, since that function returns a default of 0 for a
    // value that is not a whole number.
    QVERIFY(isWholeNumber(value));
    QVERIFY(value.toInteger() >= before && value.toInteger() <= after);
}

// The moc include that follows has to stay in this source file, as the class with Q_OBJECT is
// defined here and not in a header.
QTEST_GUILESS_MAIN(RecordJsonTest)
#include "record_json_test.moc"
