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
    addOpen(app, u"/mlogin"_s,
            [&app](const QVariant&, QWidget* parent) { return new TabletLogIn(app, parent); });
    addOpen(app, u"/signup"_s,
            [&app](const QVariant&, QWidget* parent) { return new SignUp(app, parent); });
    addOpen(app, u"/msignup"_s,
            [&app](const QVariant&, QWidget* parent) { return new TabletsSignUp(app, parent); });
    addOpen(app, u"/mbsignup"_s,
            [&app](const QVariant&, QWidget* parent) { return new MobilesSignUp(app, parent); });
    addOpen(app, u"/resetPassword"_s,
            [&app](const QVariant&, QWidget* parent) { return new ForgotPassword(app, parent); });
    add(app, u"/dashBoard"_s,
        [&app](const QVariant&, QWidget* parent) { return new MtHomeScreen(app, parent); });
    add(app, u"/mdashboard"_s,
        [&app](const QVariant&, QWidget* parent) { return new TablateHome(app, parent); });
    add(app, u"/user_role"_s,
        [&app](const QVariant&, QWidget* parent) { return new UserRoleScreen(app, parent); });
    add(app, u"/product"_s,
        [&app](const QVariant&, QWidget* parent) { return new Product(app, parent); });
    add(app, u"/mProduct"_s,
        [&app](const QVariant&, QWidget* parent) { return new TabletProductScreen(app, parent); });
    add(app, u"/mProduct/maddProduct"_s,
        [&app](const QVariant&, QWidget* parent) { return new TabletAddProduct(app, parent); });
    add(app, u"/customerList"_s,
        [&app](const QVariant&, QWidget* parent) { return new CustomerList(app, parent); });
    add(app, u"/supplier"_s,
        [&app](const QVariant&, QWidget* parent) { return new SupplierList(app, parent); });
    add(app, u"/Due_List"_s,
        [&app](const QVariant&, QWidget* parent) { return new DueList(app, parent); });
    add(app, u"/posSale"_s,
        [&app](const QVariant&, QWidget* parent) { return new PosSale(app, parent); });
    add(app, QStringView(PosSale::kPaymentRoute).toString(),
        [&app](const QVariant& a, QWidget* parent) {
            return new ShowPaymentPopUp(app, a.value<SaleCheckout>(), parent);
        });
    add(app, u"/purchase"_s,
        [&app](const QVariant&, QWidget* parent) { return new Purchase(app, parent); });
    add(app, QStringView(Purchase::kPaymentRoute).toString(),
        [&app](const QVariant& a, QWidget* parent) {
            return new PurchaseShowPaymentPopUp(app, a.value<PurchaseCheckout>(), parent);
        });
    add(app, u"/saleList"_s,
        [&app](const QVariant&, QWidget* parent) { return new SaleList(app, parent); });
    add(app, u"/purchaseList"_s,
        [&app](const QVariant&, QWidget* parent) { return new PurchaseList(app, parent); });
    add(app, u"/reports"_s, [&app](const QVariant& a, QWidget* parent) {
        return new SaleReports(app, reportArgumentOf(a), parent);
    });
    add(app, u"/Daily_Traction"_s, [&app](const QVariant&, QWidget* parent) {
        return new DailyTransactionScreen(app, parent);
    });
    add(app, u"/ledger"_s,
        [&app](const QVariant&, QWidget* parent) { return new LedgerScreen(app, parent); });
    add(app, u"/Loss_Profit"_s,
        [&app](const QVariant&, QWidget* parent) { return new LossProfitScreen(app, parent); });
    add(app, u"/expenses"_s,
        [&app](const QVariant&, QWidget* parent) { return new ExpensesList(app, parent); });
    add(app, u"/Income"_s,
        [&app](const QVariant&, QWidget* parent) { return new IncomeList(app, parent); });
    add(app, u"/expenseslist/newexpense"_s,
        [&app](const QVariant&, QWidget* parent) { return new NewExpense(app, parent); });
    add(app, u"/IncomeList/NewIncome"_s,
        [&app](const QVariant&, QWidget* parent) { return new NewIncome(app, parent); });
}

} // namespace tq
