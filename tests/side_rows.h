#pragma once

#include <QString>
#include <QTest>

namespace tq::test {

// The rows of a test that runs alike on the sale's side and the purchase's: a column "side",
// "sale" or "purchase".
inline void sideRows()
{
    QTest::addColumn<QString>("side");
    QTest::newRow("sale") << QStringLiteral("sale");
    QTest::newRow("purchase") << QStringLiteral("purchase");
}

} // namespace tq::test
