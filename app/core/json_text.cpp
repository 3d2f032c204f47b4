#include "core/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tq {

QByteArray jsonText(const QJsonValue& value)
{
    // A one-element array carries the value's encoding between its brackets.
    const QJsonValue written = value.isUndefined() ? QJsonValue() : value;
    const QByteArray array = QJsonDocument(QJsonArray{written}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QJsonValue jsonValueOf(QByteArrayView text)
{
    // Read as the one element of an array, which Qt reads whatever it holds.
    QByteArray array;
    array.reserve(text.size() + 2);
    array.append('[').append(text).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(array, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().first();
}

} // namespace tq
