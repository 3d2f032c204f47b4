#include "ui/routes.h"

#include "ui/auth/log_in_screens.h"
#include "ui/auth/password_reset_screens.h"
#include "ui/auth/sign_up_screens.h"
#include "ui/customer/due_list.h"
#include "ui/customer/party_list.h"
#include "ui/money/money_entry_form.h"
#include "ui/money/money_list.h"
#include "ui/product/product_list.h"
#include "ui/product/tablet_product.h"
#include "ui/report/home_screen.h"
#include "ui/report/ledger_screen.h"
#include "ui/report/loss_profit_screen.h"
#include "ui/report/sale_reports.h"
#include "ui/report/tablet_home.h"
#include "ui/purchase/purchase.h"
#include "ui/purchase/purchase_list.h"
#include "ui/purchase/purchase_show_payment_pop_up.h"
#include "ui/roles/user_role_screen.h"
#include "ui/sale/pos_sale.h"
#include "ui/sale/sale_list.h"
#include "ui/sale/show_payment_pop_up.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"
#include "ui/shell/side_bar_widget.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The routes outside the sidebar that open its screens or their forms, with their grants.
const QHash<QString, bool Permissions::*>& formRoutes()
{
    static const QHash<QString, bool Permissions::*> others = {
        {u"/mProduct"_s, &Permissions::productPermission},
        {u"/mProduct/maddProduct"_s, &Permissions::productPermission},
        {u"/expenseslist/newexpense"_s, &Permissions::addExpensePermission},
        {u"/IncomeList/NewIncome"_s, &Permissions::incomePermission},
    };
    return others;
}

// The grant each route needs: the sidebar's entries, and the routes outside it that open
// the same screens or their forms.
bool Permissions::*permissionOf(const QString& route)
{
    for (const SideBarItem& item : SideBarWidget::items()) {
        if (item.route == route)
            return item.permission;
    }
    return formRoutes().value(route, nullptr);
}

// Names whose screens are not built yet are refused to a role without their grant all the
// same, rather than shown as unknown.
void addGrants(AppContext& app)
{
    for (const SideBarItem& item : SideBarWidget::items())
        app.router.addGrant(item.route, item.permission, item.ownerOnly);
    for (auto it = formRoutes().cbegin(); it != formRoutes().cend(); ++it)
        app.router.addGrant(it.key(), it.value());
}

// A screen of the table: guarded unless said otherwise, with the grant its name needs.
void add(AppContext& app, const QString& name,
         std::function<QWidget*(const QVariant&, QWidget*)> build, bool guarded = true)
{
    Route route;
    route.build = std::move(build);
    route.guarded = guarded;
    route.permission = permissionOf(name);
    route.ownerOnly = name == u"/user_role"_s;
    app.router.addRoute(name, std::move(route));
}

// A screen that needs nothing but the application, made under the parent it is given.
template <typename Screen> std::function<QWidget*(const QVariant&, QWidget*)> plain(AppContext& app)
{
    return [&app](const QVariant&, QWidget* parent) {
        return new Screen(app, parent);
    };
}

// A screen that anyone may open, signed in or not.
void addOpen(AppContext& app, const QString& name,
             std::function<QWidget*(const QVariant&, QWidget*)> build)
{
    add(app, name, std::move(build), false);
}

} // namespace

QString reportTabOf(const QVariant& argument)
{
    if (!argument.isValid() || argument.isNull())
        return u"Ventes"_s;
    return argument.toString();
}

QString reportArgumentOf(const QVariant& argument)
{
    if (!argument.isValid() || argument.isNull())
        return u"null"_s;
    return argument.toString();
}

void registerRoutes(AppContext& app)
{
    addGrants(app);
    // One line per screen; a name outside the table shows the unknown-route page.
    addOpen(app, u"/"_s,
            [&app](const QVariant&, QWidget* parent) { return new LogInEmail(app, {}, parent); });
    addOpen(app, u"/login"_s,
            [&app](const QVariant&, QWidget* parent) { return new LogInEmail(app, {}, parent); });
    addOpen(app, u"/mlogin"_s, plain<TabletLogIn>(app));
    addOpen(app, u"/signup"_s, plain<SignUp>(app));
    addOpen(app, u"/msignup"_s, plain<TabletsSignUp>(app));
    addOpen(app, u"/mbsignup"_s, plain<MobilesSignUp>(app));
    addOpen(app, u"/resetPassword"_s, plain<ForgotPassword>(app));
    add(app, u"/dashBoard"_s, plain<MtHomeScreen>(app));
    add(app, u"/mdashboard"_s, plain<TablateHome>(app));
    add(app, u"/user_role"_s, plain<UserRoleScreen>(app));
    add(app, u"/product"_s, plain<Product>(app));
    add(app, u"/mProduct"_s, plain<TabletProductScreen>(app));
    add(app, u"/mProduct/maddProduct"_s, plain<TabletAddProduct>(app));
    add(app, u"/customerList"_s, plain<CustomerList>(app));
    add(app, u"/supplier"_s, plain<SupplierList>(app));
    add(app, u"/Due_List"_s, plain<DueList>(app));
    add(app, u"/posSale"_s, plain<PosSale>(app));
    add(app, QStringView(PosSale::kPaymentRoute).toString(),
        [&app](const QVariant& a, QWidget* parent) {
            return new ShowPaymentPopUp(app, a.value<SaleCheckout>(), parent);
        });
    add(app, u"/purchase"_s, plain<Purchase>(app));
    add(app, QStringView(Purchase::kPaymentRoute).toString(),
        [&app](const QVariant& a, QWidget* parent) {
            return new PurchaseShowPaymentPopUp(app, a.value<PurchaseCheckout>(), parent);
        });
    add(app, u"/saleList"_s, plain<SaleList>(app));
    add(app, u"/purchaseList"_s, plain<PurchaseList>(app));
    add(app, u"/reports"_s, [&app](const QVariant& a, QWidget* parent) {
        return new SaleReports(app, reportArgumentOf(a), parent);
    });
    add(app, u"/Daily_Traction"_s, plain<DailyTransactionScreen>(app));
    add(app, u"/ledger"_s, plain<LedgerScreen>(app));
    add(app, u"/Loss_Profit"_s, plain<LossProfitScreen>(app));
    add(app, u"/expenses"_s, plain<ExpensesList>(app));
    add(app, u"/Income"_s, plain<IncomeList>(app));
    add(app, u"/expenseslist/newexpense"_s, plain<NewExpense>(app));
    add(app, u"/IncomeList/NewIncome"_s, plain<NewIncome>(app));
}

} // namespace tq
