/*
 * Holds the shared rules for turning JSON records into typed values and field lists into JSON. A
 * RecordReader wraps one object and is asked for one key after another; each typed read goes
 * through present(), which treats null as missing, and reports a bad value through fail(). Once an
 * error is set, later reads return an empty value at once, so a caller can read all its members in
 * a row and look at the outcome at the end. The writing side takes ordered key and value pairs and
 * gives either an object or a text that keeps their order.
 */
#include "model/record_json.h"

#include "core/json_text.h"
#include "model/text_pool.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace tq::recordjson {

namespace {

const QString kInvalidRecord = u"INVALID_RECORD"_s;

// Joins the record's name and the reason into one sentence for the user; the code stays the same
// for every unreadable record.
Error invalid(const QString& recordName, const QString& what)
{
    return {kInvalidRecord, recordName + u" illisible : "_s + what, 0};
}

QString missing(const QString& key)
{
    return u"la valeur « %1 » manque."_s.arg(key);
}

QString mustBe(const QString& key, const QString& kind)
{
    // Both arguments go in with one arg() call, so a key that itself contains "%2" is not filled
    // in by the second.
    return u"la valeur « %1 » doit être %2."_s.arg(key, kind);
}

const QString kText = u"un texte"_s;
const QString kFlag = u"vrai ou faux"_s;
const QString kWhole = u"un nombre entier"_s;
const QString kAmount = u"un montant"_s;
const QString kList = u"une liste"_s;
const QString kTextList = u"une liste de textes"_s;

// QJsonObject::insert() removes a key whose value is undefined. Null keeps the key in the written
// record.
QJsonValue writable(const QJsonValue& value)
{
    return value.isUndefined() ? QJsonValue() : value;
}

QString valueText(const QJsonValue& value)
{
    return QString::fromUtf8(jsonText(value));
}

} // namespace

// Gives a text for every kind of value and never fails. Whole numbers lose their decimal form, so
// 12.0 gives "12", while 0.5 gives "0.5"; null and undefined both give "null".
QString textForm(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        if (isWholeNumber(value))
            return QString::number(value.toInteger());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Array:
    case QJsonValue::Object:
        return valueText(value);
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return u"null"_s;
}

// Asks twice with different defaults: 12 gives 12 both times, while 12.5 gives 0 and then 1, which
// differ.
bool isWholeNumber(const QJsonValue& value)
{
    // toInteger() gives its default for anything that is not a whole qint64.
    return value.isDouble() && value.toInteger(0) == value.toInteger(1);
}

// The order of the fields is lost, since QJsonObject sorts its keys, and a repeated key keeps its
// last value.
QJsonObject toObject(const JsonFields& fields)
{
    QJsonObject json;
    for (const auto& [key, value] : fields)
        json.insert(key, writable(value));
    return json;
}

// Builds the text by hand because a QJsonObject would sort the keys. A repeated key is written
// twice, and an empty list gives "{}".
QString toOrderedText(const JsonFields& fields)
{
    QString text = u"{"_s;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += u',';
        text += valueText(fields[i].first) + u':' + valueText(fields[i].second);
    }
    return text + u'}';
}

// The clock is read on each call, in milliseconds, so two field lists of the same record may
// differ in this field.
QPair<QString, QJsonValue> timeField()
{
    return {u"time"_s, QDateTime::currentMSecsSinceEpoch()};
}

RecordReader::RecordReader(const QJsonObject& json, QString recordName)
    : m_json(json)
    , m_recordName(std::move(recordName))
{
}

QString RecordReader::requiredText(const QString& key)
{
    if (m_error)
        return {};
    const QJsonValue value = present(key);
    if (value.isUndefined())
        fail(missing(key));
    else if (!value.isString())
        fail(mustBe(key, kText));
    // No error was set on entry, so one found here comes from this key.
    return m_error ? QString() : value.toString();
}

bool RecordReader::requiredFlag(const QString& key)
{
    if (m_error)
        return false;
    const QJsonValue value = present(key);
    if (value.isUndefined())
        fail(missing(key));
    else if (!value.isBool())
        fail(mustBe(key, kFlag));
    return m_error ? false : value.toBool();
}

qint64 RecordReader::requiredWhole(const QString& key)
{
    if (m_error)
        return 0;
    const QJsonValue value = present(key);
    if (value.isUndefined())
        fail(missing(key));
    else if (!isWholeNumber(value))
        fail(mustBe(key, kWhole));
    return m_error ? 0 : value.toInteger();
}

// The fallback stands for a missing or null value only. A wrong kind is an error, and after any
// error the result is empty, not the fallback.
QString RecordReader::textOr(const QString& key, const QString& fallback)
{
    if (m_error)
        return {};
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isString()) {
        fail(mustBe(key, kText));
        return {};
    }
    return value.toString();
}

// A missing key is no error here and gives "null".
QString RecordReader::textForm(const QString& key)
{
    if (m_error)
        return {};
    return recordjson::textForm(present(key));
}

Money RecordReader::amount(const QString& key)
{
    if (m_error)
        return {};
    const QJsonValue value = present(key);
    if (value.isUndefined()) {
        fail(missing(key));
        return {};
    }
    // A number, or a text in the stored grammar; the text form of any other kind ("true", a
    // list) never parses.
    const std::optional<Money> money = Money::fromJson(value);
    if (!money) {
        fail(mustBe(key, kAmount));
        return {};
    }
    return *money;
}

// Only absence counts as zero; a value that is there but is no amount still fails in amount().
Money RecordReader::amountOrZero(const QString& key)
{
    if (m_error || present(key).isUndefined())
        return {};
    return amount(key);
}

qint64 RecordReader::wholeAmountOrZero(const QString& key)
{
    if (m_error)
        return 0;
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return 0;
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    if (!Money::parse(text, Money::Grammar::Stored)) {
        fail(mustBe(key, kAmount));
        return 0;
    }
    // Whether a fraction reaches one half shows in its first digit alone: cut the rest, so that
    // no rounding happens before the one to units.
    const qsizetype point = text.indexOf(u'.');
    // Keeps the point and one digit: 2.4999 becomes 2.4 and then 2, where rounding first to 2.50
    // would end at 3.
    if (point >= 0)
        text.truncate(point + 2);
    return Money::parse(text, Money::Grammar::Stored)->toWhole(Rounding::HalfAwayFromZero);
}

bool RecordReader::flagOr(const QString& key, bool fallback)
{
    if (m_error)
        return false;
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isBool()) {
        fail(mustBe(key, kFlag));
        return false;
    }
    return value.toBool();
}

// An empty optional means either a missing value or a failed read; only the reader's error tells
// them apart. The other optional reads work the same way.
std::optional<QString> RecordReader::optionalText(const QString& key)
{
    if (m_error)
        return std::nullopt;
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString()) {
        fail(mustBe(key, kText));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> RecordReader::optionalWhole(const QString& key)
{
    if (m_error)
        return std::nullopt;
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!isWholeNumber(value)) {
        fail(mustBe(key, kWhole));
        return std::nullopt;
    }
    return value.toInteger();
}

std::optional<bool> RecordReader::optionalFlag(const QString& key)
{
    if (m_error)
        return std::nullopt;
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isBool()) {
        fail(mustBe(key, kFlag));
        return std::nullopt;
    }
    return value.toBool();
}

QJsonValue RecordReader::any(const QString& key)
{
    if (m_error)
        return QJsonValue(QJsonValue::Undefined);
    return present(key);
}

// Without an active pool there is nothing to share with, so the value is detached instead.
QJsonValue RecordReader::sharedAny(const QString& key)
{
    return TextPool::active() ? TextPool::share(any(key)) : anyApart(key);
}

// A text is rebuilt from its QString as a value of its own; other kinds pass through as they are.
QJsonValue RecordReader::anyApart(const QString& key)
{
    const QJsonValue value = any(key);
    return value.isString() ? QJsonValue(value.toString()) : value;
}

QStringList RecordReader::textList(const QString& key)
{
    if (m_error)
        return {};
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return {};
    if (!value.isArray()) {
        fail(mustBe(key, kTextList));
        return {};
    }
    QStringList texts;
    for (const QJsonValue element : value.toArray()) {
        // One bad element drops the texts gathered so far: ["a", 3] gives an error and no list. A
        // null element counts as bad too, since present() checks only the value of the key.
        if (!element.isString()) {
            fail(mustBe(key, kTextList));
            return {};
        }
        texts.append(element.toString());
    }
    return texts;
}

std::optional<QJsonArray> RecordReader::optionalList(const QString& key)
{
    if (m_error)
        return std::nullopt;
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isArray()) {
        fail(mustBe(key, kList));
        return std::nullopt;
    }
    return value.toArray();
}

std::optional<QJsonArray> RecordReader::sharedOptionalList(const QString& key)
{
    std::optional<QJsonArray> list = optionalList(key);
    // Only empty lists go to the pool; a filled list is returned as it was read.
    if (list && list->isEmpty() && TextPool::active())
        return TextPool::share(QJsonValue(*list)).toArray();
    return list;
}

// The first error wins, so the message names the first value that went wrong.
void RecordReader::fail(const QString& what)
{
    if (!m_error)
        m_error = invalid(m_recordName, what);
}

// Checks the time without handing it out: it may be missing, but if present it must be a whole
// number.
void RecordReader::checkTime()
{
    const QJsonValue time = present(u"time"_s);
    if (!time.isUndefined() && !isWholeNumber(time))
        fail(mustBe(u"time"_s, kWhole));
}

// Folding null into undefined here lets the reads test for absence in one way.
QJsonValue RecordReader::present(const QString& key) const
{
    const QJsonValue value = m_json.value(key);
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

// For a value that is not an object, where no reader can be set up to report it.
Error notARecord(const QString& recordName)
{
    return invalid(recordName, u"ce n’est pas un enregistrement."_s);
}

} // namespace tq::recordjson
