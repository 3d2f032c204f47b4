#pragma once

#include "model/money_entry.h"
#include "routine/booking.h"
#include "routine/money_category_storing.h"
#include "routine/profile_storing.h"
#include "routine/role_storing.h"

#include <QCoroTask>

#include <memory>

namespace tq {

class AuthClient;
class DueCollections;
class MoneyEntryStoring;
class PurchaseStoring;
class RestClient;
class SaleStoring;
class SignInState;
class StoreRoutines;

// Makes the routines the screens write through, so that no screen holds a cloud client. Made
// once at start-up, beside the clients it hands on; it outlives every routine it makes.
class RoutineFactory final {
public:
    RoutineFactory(RestClient& rest, AuthClient& auth, const SignInState& state,
                   StoreRoutines& routines);

    // One per sale, purchase or money entry, each keeping its keys across its own tries.
    std::shared_ptr<SaleStoring> saleStoring() const;
    std::shared_ptr<PurchaseStoring> purchaseStoring() const;
    std::shared_ptr<MoneyEntryStoring> moneyEntryStoring(MoneySide side) const;
    std::shared_ptr<DueCollections> dueCollections() const;
    MoneyCategoryStoring moneyCategoryStoring(MoneySide side) const;
    // See the free function of the same name in money_entry_storing.h.
    QCoro::Task<Result<MoneyEntry>> updateMoneyEntry(MoneySide side, MoneyEntry edited) const;

    RoleStoring& roles() { return m_roles; }
    ProfileStoring& profile() { return m_profile; }
    // The sale and the purchase the sale and purchase screens book, whichever screen is open.
    KeptBooking<SaleStoring>& keptSale() { return m_keptSale; }
    KeptBooking<PurchaseStoring>& keptPurchase() { return m_keptPurchase; }

private:
    RestClient& m_rest;
    const SignInState& m_state;
    StoreRoutines& m_routines;
    RoleStoring m_roles;
    ProfileStoring m_profile;
    KeptBooking<SaleStoring> m_keptSale;
    KeptBooking<PurchaseStoring> m_keptPurchase;
};

} // namespace tq
