#pragma once

#include "model/customer_model.h"
#include "model/daily_transaction_model.h"
#include "model/expense_model.h"
#include "model/personal_information_model.h"
#include "model/product_model.h"
#include "model/transaction_model.h"
#include "model/user_role_model.h"
#include "provider/provider.h"
#include "repository/customer_repo.h"
#include "repository/expense_repo.h"
#include "repository/live_collections.h"
#include "repository/product_repo.h"
#include "repository/profile_repo.h"
#include "repository/transaction_repo.h"
#include "repository/user_role_repo.h"

#include <QObject>
#include <QString>

namespace tq {

class RestClient;
class SignInState;

// Every shared provider of the program, with the repositories they read through; one scope
// at the root of the application. The providers of collections are live: each follows its
// collection's stream while watched. When the node in use changes, every stream is closed and
// every provider forgets what it holds (watched ones load again), so no shop ever sees
// another's records.
class ProviderScope final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderScope)

public:
    ProviderScope(RestClient& rest, const SignInState& state, QString defaultProfilePictureUrl,
                  QObject* parent = nullptr);
    ~ProviderScope() override;

    ProfileRepo profileRepo;
    ProductRepo productRepo;
    CustomerRepo customerRepo;
    TransitionRepo transitionRepo;
    PurchaseTransitionRepo purchaseTransitionRepo;
    DueTransitionRepo dueTransitionRepo;
    DailyTransactionRepo dailyTransitionRepo;
    ExpenseRepo expanseRepo;
    IncomeRepo incomeRepo;
    ExpenseCategoryRepo expenseCategoryRepo;
    IncomeCategoryRepo incomeCategoryRepo;
    UserRoleRepo userRoleRepo;
    // The collections the providers below follow through the store's streams.
    LiveCollections live;

    Provider<PersonalInformationModel> profileDetailsProvider;
    Provider<RecordList<ProductModel>> productProvider;
    Provider<RecordList<CategoryModel>> categoryProvider;
    Provider<RecordList<BrandsModel>> brandProvider;
    Provider<RecordList<UnitModel>> unitProvider;
    Provider<RecordList<CustomerModel>> allCustomerProvider;
    Provider<RecordList<CustomerModel>> buyerCustomerProvider;
    Provider<RecordList<CustomerModel>> supplierProvider;
    Provider<RecordList<SaleTransactionModel>> transitionProvider;
    Provider<RecordList<PurchaseTransactionModel>> purchaseTransitionProvider;
    Provider<RecordList<DueTransactionModel>> dueTransactionProvider; // kept once loaded
    Provider<RecordList<DailyTransactionModel>> dailyTransactionProvider;
    Provider<RecordList<ExpenseModel>> expenseProvider;
    Provider<RecordList<IncomeModel>> incomeProvider;
    Provider<RecordList<ExpenseCategoryModel>> expenseCategoryProvider;
    Provider<RecordList<IncomeCategoryModel>> incomeCategoryProvider;
    Provider<RecordList<UserRoleModel>> userRoleProvider;

    QList<ProviderBase*> all();
    // How long a collection stays followed once no screen shows it: going to another screen
    // and back reads nothing again.
    static constexpr std::chrono::seconds kShownLinger{60};
    // Sets that time on every collection's provider.
    void setUnwatchedLinger(std::chrono::milliseconds linger);
    // Asks every provider to load again (the unwatched ones forget instead).
    void refreshAll();
    // Every provider forgets its data; the watched ones load again.
    void resetAll();

private:
    void onSignInChanged();

    const SignInState& m_state;
    QString m_node;
};

} // namespace tq
