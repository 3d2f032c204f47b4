/*
 * Builds the providers on top of one shared set of live collections and moves them together when
 * the node in use changes. The profile is loaded by a plain read, while the other providers get a
 * function that attaches them to a live source when they first load. all() is the list through
 * which the linger, refresh and reset reach them. On a change of node the streams are closed first
 * and the providers reset after, so that a watched one attaches again under the new node.
 */
#include "provider/provider_scope.h"

#include "cloud/sign_in_state.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr ProviderBase::Lifetime kDropped = ProviderBase::Lifetime::DroppedWhenUnwatched;

// A provider of the collection `name` of the node in use, followed live.
template <typename R>
LiveAttach<RecordList<R>> followed(LiveCollections& live, QString name, QString what)
{
    // Runs when the provider attaches, not while the scope is being built. The name and label are
    // copied because the function outlives this call, while `live` is held by reference and must
    // outlive the provider.
    return {[&live, name, what] {
        return live.collection<R>(name, what);
    }};
}

// The same, keeping only the records `keep` keeps.
template <typename R>
LiveAttach<RecordList<R>> followed(LiveCollections& live, QString name, QString what,
                                   std::function<bool(const R&)> keep)
{
    return {[&live, name, what, keep]() -> std::shared_ptr<LiveSource<RecordList<R>>> {
        // The selection wraps the collection's source, so a filtered provider names the same
        // collection as the unfiltered one and differs only in what it lets through.
        return std::make_shared<LiveSelection<R>>(live.collection<R>(name, what), keep);
    }};
}

// The roles of the owner's shop: the query of the records naming its node.
LiveAttach<RecordList<UserRoleModel>> followedRoles(LiveCollections& live, const SignInState& state)
{
    return {[&live, &state] {
        // Read at each attach: after a reset the query names the node then in use, where a value
        // taken at construction would still name the first one.
        const QString owner = state.activeDatabaseId();
        const StoreAddress::Query query = {{u"orderBy"_s, u"databaseId"_s}, {u"equalTo"_s, owner}};
        // The test holds its own copy of the owner, so it compares with the same node as the query
        // even if the state changes while the source is followed.
        return live.at<UserRoleModel>(
            {u"Admin Panel"_s, u"User Role"_s}, query, u"les rôles"_s,
            [owner](const UserRoleModel& role) { return role.databaseId == owner; });
    }};
}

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
    , live(rest, state)
    , profileDetailsProvider([this] { return profileRepo.getDetails(); }, kDropped)
    , productProvider(followed<ProductModel>(live, u"Products"_s, u"les produits"_s), kDropped)
    , categoryProvider(followed<CategoryModel>(live, u"Categories"_s, u"les catégories"_s),
                       kDropped)
    , brandProvider(followed<BrandsModel>(live, u"Brands"_s, u"les marques"_s), kDropped)
    , unitProvider(followed<UnitModel>(live, u"Units"_s, u"les unités"_s), kDropped)
    , allCustomerProvider(followed<CustomerModel>(live, u"Customers"_s, u"les clients"_s), kDropped)
    , buyerCustomerProvider(followed<CustomerModel>(live, u"Customers"_s, u"les clients"_s,
                                                    [](const CustomerModel& party) {
                                                        // The exact opposite of the supplier test below, so
                                                        // a party falls in one of the two lists and not in
                                                        // both.
                                                        return !CustomerRepo::isSupplier(party);
                                                    }),
                            kDropped)
    , supplierProvider(followed<CustomerModel>(live, u"Customers"_s, u"les clients"_s,
                                               &CustomerRepo::isSupplier),
                       kDropped)
    , transitionProvider(
          followed<SaleTransactionModel>(live, u"Sales Transition"_s, u"les ventes"_s), kDropped)
    , purchaseTransitionProvider(
          followed<PurchaseTransactionModel>(live, u"Purchase Transition"_s, u"les achats"_s),
          kDropped)
    , dueTransactionProvider(
          followed<DueTransactionModel>(live, u"Due Transaction"_s, u"les encaissements de dus"_s),
          ProviderBase::Lifetime::KeptOnceLoaded)
    , dailyTransactionProvider(
          followed<DailyTransactionModel>(live, u"Daily Transaction"_s, u"le journal de caisse"_s),
          kDropped)
    , expenseProvider(followed<ExpenseModel>(live, u"Expense"_s, u"les dépenses"_s), kDropped)
    , incomeProvider(followed<IncomeModel>(live, u"Income"_s, u"les revenus"_s), kDropped)
    , expenseCategoryProvider(followed<ExpenseCategoryModel>(live, u"Expense Category"_s,
                                                             u"les catégories de dépenses"_s),
                              kDropped)
    , incomeCategoryProvider(
          followed<IncomeCategoryModel>(live, u"Income Category"_s, u"les catégories de revenus"_s),
          kDropped)
    , userRoleProvider(followedRoles(live, state), kDropped)
    , m_state(state)
    , m_node(state.activeDatabaseId())
{
    // m_node already holds the node in use at this point, so the first signal is compared with a
    // real value.
    connect(&state, &SignInState::changed, this, &ProviderScope::onSignInChanged);
    setUnwatchedLinger(kShownLinger);
}

void ProviderScope::setUnwatchedLinger(std::chrono::milliseconds linger)
{
    // The profile is read whole each time; the collections are followed live.
    for (ProviderBase* provider : all()) {
        // The profile keeps a linger of zero: it is dropped as its last watch goes, and the next
        // screen reads it afresh.
        if (provider != &profileDetailsProvider)
            provider->setUnwatchedLinger(linger);
    }
}

// Members go in reverse order of declaration: the providers release their sources before `live`,
// which their attach functions refer to, is destroyed.
ProviderScope::~ProviderScope() = default;

// A new provider must be added here as well. One left out would miss resetAll() and keep the
// records of the former node after a change.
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
    // A live provider past Idle returns from refresh() untouched, since its source keeps it
    // current. In effect this reads the profile again when it is watched and forgets it when it is
    // not.
    for (ProviderBase* provider : all())
        provider->refresh();
}

void ProviderScope::resetAll()
{
    // reset() pays no regard to the lifetime, so the provider that is kept once loaded loses its
    // data here too.
    for (ProviderBase* provider : all())
        provider->reset();
}

void ProviderScope::onSignInChanged()
{
    // A sign-in change that leaves the node as it was must not throw loaded data away.
    if (m_state.activeDatabaseId() == m_node)
        return;
    // Stored before the resets, so a nested call for the same node returns at the test above.
    m_node = m_state.activeDatabaseId();
    // Every stream of the old shop is closed before any record of the new one is read.
    live.closeAll();
    resetAll();
}

} // namespace tq
