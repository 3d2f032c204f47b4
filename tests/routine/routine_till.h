#pragma once

#include "cloud/shop_till.h"
#include "http/fault_hooks.h"
#include "routine/store_routines.h"

#include <QCoroTask>
#include <QList>

#include <memory>

namespace tq::test {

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

// The test store's settings with `faults` hooked into its requests.
inline store::StoreSettings faultySettings(const std::shared_ptr<store::FaultHooks>& faults)
{
    store::StoreSettings settings = store::test::testSettings();
    settings.faults = faults;
    return settings;
}

// Runs two tills' work side by side and gives both outcomes, the first one's first.
template <typename T> QCoro::Task<QList<T>> both(QCoro::Task<T> first, QCoro::Task<T> second)
{
    T a = co_await first;
    T b = co_await second;
    co_return QList<T>{a, b};
}

} // namespace tq::test
