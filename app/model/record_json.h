#pragma once

#include "core/money.h"
#include "core/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tq {

// A record's stored form in its key order. The store keeps a tree, so the order only shows in
// the JSON text of a cart line; it is kept everywhere so that every text reads as the records
// are documented.
using JsonFields = QList<QPair<QString, QJsonValue>>;

namespace recordjson {

// The text form of a stored value: a text as it is, a whole number in digits, another number
// in its shortest decimal form, "true"/"false", and "null" for an absent value.
QString textForm(const QJsonValue& value);
// A JSON number holding a whole qint64.
bool isWholeNumber(const QJsonValue& value);

// Both write an undefined value as null: a QJsonObject would drop its key.
QJsonObject toObject(const JsonFields& fields);
// Compact JSON text with the keys in the order given (nested values as Qt writes them).
QString toOrderedText(const JsonFields& fields);
// The "time" that ends every stored record but the cart line: now, in milliseconds.
QPair<QString, QJsonValue> timeField();
// An optional value as stored: the value, or null when absent.
template <typename T> QJsonValue optionalValue(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// Reads one stored record by the rules its type states key by key. The first failure is kept
// and later reads return defaults, so a reader is a straight list of calls checked once.
// The database never stores a null, so a null reads as an absent value.
class RecordReader final {
public:
    // `recordName` names the record in the French error text ("Produit", "Vente").
    RecordReader(const QJsonObject& json, QString recordName);

    // Must be text; absent fails.
    QString requiredText(const QString& key);
    // Must be a flag; absent fails.
    bool requiredFlag(const QString& key);
    // Must be a whole number; absent fails.
    qint64 requiredWhole(const QString& key);
    // Text or absent (giving `fallback`); another kind fails.
    QString textOr(const QString& key, const QString& fallback);
    // The value's text form; absent gives "null". Never fails.
    QString textForm(const QString& key);
    // The value's text form read as an amount (stored grammar); absent, or a text that does
    // not parse, fails.
    Money amount(const QString& key);
    // As amount(), absent giving 0.
    Money amountOrZero(const QString& key);
    // As amountOrZero(), rounded straight to whole units, halves away from zero: "12.499"
    // gives 12, where rounding to hundredths first would give 12.50 and then 13.
    qint64 wholeAmountOrZero(const QString& key);
    // A flag, absent giving `fallback`.
    bool flagOr(const QString& key, bool fallback);
    std::optional<QString> optionalText(const QString& key);
    std::optional<qint64> optionalWhole(const QString& key);
    std::optional<bool> optionalFlag(const QString& key);
    // Taken as stored (undefined when absent).
    QJsonValue any(const QString& key);
    // As any(), a text held apart from the record's decoded form (which a text read from it
    // would keep whole), and shared with equal values while a TextPool scope lasts.
    QJsonValue sharedAny(const QString& key);
    // As any(), a text held apart from the record's decoded form, never shared: for a text
    // unique to the record.
    QJsonValue anyApart(const QString& key);
    // Absent gives an empty list; otherwise a list whose elements are all texts.
    QStringList textList(const QString& key);
    // A list, or none when absent; another kind fails.
    std::optional<QJsonArray> optionalList(const QString& key);
    // As optionalList(), an empty list shared with the other empty ones while a TextPool scope
    // lasts.
    std::optional<QJsonArray> sharedOptionalList(const QString& key);
    // Fails the record with `what` (a French phrase) unless a failure came first.
    void fail(const QString& what);

    // Checks "time" (absent or a whole number), then gives the record or the first failure.
    template <typename T> Result<T> finish(T record)
    {
        checkTime();
        if (m_error)
            return *m_error;
        return record;
    }
    bool ok() const { return !m_error; }

private:
    void checkTime();
    QJsonValue present(const QString& key) const;

    QJsonObject m_json;
    QString m_recordName;
    std::optional<Error> m_error;
};

// The error of a value that is not a record at all.
Error notARecord(const QString& recordName);

} // namespace recordjson

} // namespace tq
