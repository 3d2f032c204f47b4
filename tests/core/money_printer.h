#pragma once

#include "core/money.h"

#include <QTest>

namespace tq {

// Found by QTest through argument-dependent lookup, so that a failed comparison shows amounts.
inline char* toString(const Money& money)
{
    return QTest::toString(money.toString(Money::Format::Shortest));
}

} // namespace tq
