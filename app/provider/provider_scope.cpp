#include "provider/provider_scope.h"

#include "cloud/sign_in_state.h"

namespace tq {

namespace {

constexpr ProviderBase::Lifetime kDropped = ProviderBase::Lifetime::DroppedWhenUnwatched;

} // namespace

// Each loader only starts its repository's read and hands its task on; it is not itself a
// coroutine, so capturing `this` is safe.
ProviderScope::ProviderScope(RestClient& rest, const SignInState& state,
                             QString defaultProfilePictureUrl, QObject* parent)
    : QObject(parent)
    , profileRepo(rest, state, std::move(defaultProfilePictureUrl))
    , productRepo(rest, state)
    , customerRepo(rest, state)
    , transitionRepo(rest, state)
    , purchaseTransitionRepo(rest, state)
    , dueTransitionRepo(rest, state)
    , dailyTransitionRepo(rest, state)
    , expanseRepo(rest, state)
    , incomeRepo(rest, state)
    , expenseCategoryRepo(rest, state)
    , incomeCategoryRepo(rest, state)
    , userRoleRepo(rest, state)
    , profileDetailsProvider([this] { return profileRepo.getDetails(); }, kDropped)
    , productProvider([this] { return productRepo.getAllProduct(); }, kDropped)
    , categoryProvider([this] { return productRepo.getAllCategory(); }, kDropped)
    , brandProvider([this] { return productRepo.getAllBrands(); }, kDropped)
    , unitProvider([this] { return productRepo.getAllUnits(); }, kDropped)
    , allCustomerProvider([this] { return customerRepo.getAllCustomer(); }, kDropped)
    , buyerCustomerProvider([this] { return customerRepo.getAllBuyer(); }, kDropped)
    , supplierProvider([this] { return customerRepo.getAllSupplier(); }, kDropped)
    , transitionProvider([this] { return transitionRepo.getAllTransition(); }, kDropped)
    , purchaseTransitionProvider([this] { return purchaseTransitionRepo.getAllTransition(); },
                                 kDropped)
    , dueTransactionProvider([this] { return dueTransitionRepo.getAllTransition(); },
                             ProviderBase::Lifetime::KeptOnceLoaded)
    , dailyTransactionProvider([this] { return dailyTransitionRepo.getAllDailyTransition(); },
                               kDropped)
    , expenseProvider([this] { return expanseRepo.getAllExpense(); }, kDropped)
    , incomeProvider([this] { return incomeRepo.getAllIncome(); }, kDropped)
    , expenseCategoryProvider([this] { return expenseCategoryRepo.getAllExpenseCategory(); },
                              kDropped)
    , incomeCategoryProvider([this] { return incomeCategoryRepo.getAllIncomeCategory(); }, kDropped)
    , userRoleProvider([this] { return userRoleRepo.getAllUserRole(); }, kDropped)
    , m_state(state)
    , m_node(state.activeDatabaseId())
{
    connect(&state, &SignInState::changed, this, &ProviderScope::onSignInChanged);
}

ProviderScope::~ProviderScope() = default;

QList<ProviderBase*> ProviderScope::all()
{
    return {&profileDetailsProvider,
            &productProvider,
            &categoryProvider,
            &brandProvider,
            &unitProvider,
            &allCustomerProvider,
            &buyerCustomerProvider,
            &supplierProvider,
            &transitionProvider,
            &purchaseTransitionProvider,
            &dueTransactionProvider,
            &dailyTransactionProvider,
            &expenseProvider,
            &incomeProvider,
            &expenseCategoryProvider,
            &incomeCategoryProvider,
            &userRoleProvider};
}

void ProviderScope::refreshAll()
{
    for (ProviderBase* provider : all())
        provider->refresh();
}

void ProviderScope::resetAll()
{
    for (ProviderBase* provider : all())
        provider->reset();
}

void ProviderScope::onSignInChanged()
{
    if (m_state.activeDatabaseId() == m_node)
        return;
    m_node = m_state.activeDatabaseId();
    resetAll();
}

} // namespace tq
