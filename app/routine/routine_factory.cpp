/*
 * Builds the storing routines around one client, session state and StoreRoutines, which are held
 * by reference and must outlive what is made here. The shared routines are new objects on each
 * call; since a purchase or money entry keeps its keys for a retry in its object, the caller has
 * to retry on the same one, not ask for another.
 */
#include "routine/routine_factory.h"

#include "routine/due_collection.h"
#include "routine/money_entry_storing.h"
#include "routine/purchase_storing.h"
#include "routine/sale_storing.h"

namespace tq {

RoutineFactory::RoutineFactory(RestClient& rest, AuthClient& auth, const SignInState& state,
                               StoreRoutines& routines)
    : m_rest(rest)
    , m_state(state)
    , m_routines(routines)
    , m_roles(rest, auth, state)
    , m_profile(rest, state)
{
}

std::shared_ptr<SaleStoring> RoutineFactory::saleStoring() const
{
    return std::make_shared<SaleStoring>(m_rest, m_state, m_routines);
}

std::shared_ptr<PurchaseStoring> RoutineFactory::purchaseStoring() const
{
    return std::make_shared<PurchaseStoring>(m_rest, m_state, m_routines);
}

std::shared_ptr<MoneyEntryStoring> RoutineFactory::moneyEntryStoring(MoneySide side) const
{
    return std::make_shared<MoneyEntryStoring>(m_rest, m_state, m_routines, side);
}

std::shared_ptr<DueCollections> RoutineFactory::dueCollections() const
{
    return std::make_shared<DueCollections>(m_rest, m_state, m_routines);
}

MoneyCategoryStoring RoutineFactory::moneyCategoryStoring(MoneySide side) const
{
    return MoneyCategoryStoring(m_rest, m_state, side);
}

QCoro::Task<Result<MoneyEntry>> RoutineFactory::updateMoneyEntry(MoneySide side,
                                                                 MoneyEntry edited) const
{
    // The tq:: prefix is needed because the member of the same name hides the free function here.
    return tq::updateMoneyEntry(m_rest, m_state, side, std::move(edited));
}

} // namespace tq
