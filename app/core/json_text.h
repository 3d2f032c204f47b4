#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace tq {

// The compact JSON text of any value, primitives included (Qt writes only documents); an
// undefined value is written as null.
QByteArray jsonText(const QJsonValue& value);

} // namespace tq
