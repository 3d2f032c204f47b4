#pragma once

#include "core/money_printer.h"
#include "model/record_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QVariant>

namespace tq {

// Found by QTest through argument-dependent lookup: a failed comparison of two records shows
// their stored forms, without the "time" of the moment.
template <typename T>
requires requires(const T& record)
{
    record.toFields();
}
char* toString(const T& record)
{
    JsonFields fields = record.toFields();
    if (!fields.isEmpty() && fields.last().first == QLatin1StringView("time"))
        fields.removeLast();
    return qstrdup(recordjson::toOrderedText(fields).toUtf8().constData());
}

} // namespace tq

namespace QTest {
template <> inline char* toString(const QJsonObject& json)
{
    return qstrdup(QJsonDocument(json).toJson(QJsonDocument::Compact).constData());
}
} // namespace QTest

namespace tq::testing {

inline QStringList keysOf(const JsonFields& fields)
{
    QStringList keys;
    for (const auto& field : fields)
        keys << field.first;
    return keys;
}

// `json` with the values of `changes` put in, an undefined value removing its key.
inline QJsonObject changed(QJsonObject json, const JsonFields& changes)
{
    for (const auto& [key, value] : changes) {
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
    }
    return json;
}

// Checks one row of a reading table: with `failure` empty, `stored` reads as the record
// `expected` holds, and its written form reads back as the same record; otherwise the read
// fails with a record error whose message holds `failure`.
template <typename T>
void checkReading(const QJsonValue& stored, const QVariant& expected, const QString& failure)
{
    const Result<T> record = T::fromJson(stored);
    if (!failure.isEmpty()) {
        QVERIFY2(!record.ok(), "the read should fail");
        QCOMPARE(record.error().code, QStringLiteral("INVALID_RECORD"));
        QVERIFY2(record.error().message.contains(failure), qPrintable(record.error().message));
        return;
    }
    QVERIFY2(record.ok(), qPrintable(record.ok() ? QString() : record.error().message));
    QCOMPARE(record.value(), expected.value<T>());
    const Result<T> back = T::fromJson(record.value().toJson());
    QVERIFY2(back.ok(), qPrintable(back.ok() ? QString() : back.error().message));
    QCOMPARE(back.value(), record.value());
}

} // namespace tq::testing
