#pragma once

#include "cloud/shop_till.h"
#include "core/money.h"
#include "http/fault_hooks.h"
#include "routine/store_routines.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace tq::test {

inline const std::string kProfile = "Personal Information";
inline const std::string kJournal = "Daily Transaction";

// A shop profile with every counter at 1 but `counter` at `number`, and a balance of `balance`.
inline void seedProfile(store::test::RunningStore& store, const store::test::Account& owner,
                        const std::string& counter, int number, int balance)
{
    store::Json profile = {{"companyName", "Chez Awa"},   {"saleInvoiceCounter", 1},
                           {"purchaseInvoiceCounter", 1}, {"dueInvoiceCounter", 1},
                           {"shopOpeningBalance", 0},     {"remainingShopBalance", balance}};
    profile[counter] = number;
    store.seed({owner.uid, kProfile}, profile);
}

// What `owner` reads at `path`, as text, as a whole number or as an amount.
inline std::string text(store::test::RunningStore& store, const store::test::Account& owner,
                        const std::string& path)
{
    return store::test::storedAt(store, owner, path).get<std::string>();
}
inline int storedInt(store::test::RunningStore& store, const store::test::Account& owner,
                     const std::string& path)
{
    return store::test::storedAt(store, owner, path).get<int>();
}
// The shop's running balance as stored.
inline qint64 balanceOf(store::test::RunningStore& store, const store::test::Account& owner)
{
    return store::test::storedAt(store, owner, kProfile + "/remainingShopBalance").get<qint64>();
}
inline Money storedMoney(const store::Json& value)
{
    return *Money::fromJson(QJsonValue(value.get<double>()));
}

// An amount as a test writes it ("150.5").
inline Money money(const QString& text)
{
    return *Money::parse(text, Money::Grammar::Stored);
}

// A signed-in till with the store routines its writes go through.
struct Till : ShopTill {
    Till(store::test::RunningStore& store, const QString& file, const store::test::Account& as,
         const QString& node)
        : ShopTill(store, file, as, node)
        , routines(clients.rest, state)
    {
    }
    Till(store::test::RunningStore& store, const QString& file, const store::test::Account& owner)
        : Till(store, file, owner, QString::fromStdString(owner.uid))
    {
    }

    StoreRoutines routines;
};

// The permission flags `names` as the store's fixture takes them.
inline std::vector<std::string> grantsOf(const QStringList& names)
{
    std::vector<std::string> flags;
    for (const QString& name : names)
        flags.push_back(name.toStdString());
    return flags;
}

// Every permission flag of a role but `left`.
inline QStringList everyPermissionBut(const QString& left)
{
    QStringList flags;
    for (const std::string& flag : store::test::permissionFlags()) {
        if (QString::fromStdString(flag) != left)
            flags.append(QString::fromStdString(flag));
    }
    return flags;
}

// Rows of a road's test: the permission alone and every permission take it, every other
// permission without it does not.
inline void roadRows(const QString& permission)
{
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the permission alone") << QStringList{permission} << true;
    QTest::newRow("every permission") << everyPermissionBut(QString()) << true;
    QTest::newRow("every permission but this one") << everyPermissionBut(permission) << false;
}

// Compares a stored value with the one expected, showing both when they differ.
#define TQ_COMPARE_JSON(actual, expected)                                                          \
    do {                                                                                           \
        const ::tq::store::Json tqActual = (actual);                                               \
        const ::tq::store::Json tqExpected = (expected);                                           \
        QVERIFY2(tqActual == tqExpected,                                                           \
                 (tqActual.dump() + " instead of " + tqExpected.dump()).c_str());                  \
    } while (false)

// The test store's settings with `faults` hooked into its requests.
using store::test::faultySettings;

// Runs two tills' work side by side and gives both outcomes, the first one's first.
template <typename T> QCoro::Task<QList<T>> both(QCoro::Task<T> first, QCoro::Task<T> second)
{
    T a = co_await first;
    T b = co_await second;
    co_return QList<T>{a, b};
}

} // namespace tq::test
