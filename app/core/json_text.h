#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>

namespace tq {

// The compact JSON text of any value, primitives included (Qt writes only documents); an
// undefined value is written as null.
QByteArray jsonText(const QJsonValue& value);
// A JSON text decoded, whatever value it holds; undefined when it is not JSON.
QJsonValue jsonValueOf(QByteArrayView text);

} // namespace tq
