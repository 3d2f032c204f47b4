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

} // namespace tq
