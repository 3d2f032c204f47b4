#include "ui/routes.h"

#include "ui/shell/app_context.h"
#include "ui/shell/router.h"
#include "ui/shell/side_bar_widget.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The grant each route needs: the sidebar's entries, and the routes outside it that open
// the same screens or their forms.
bool Permissions::* permissionOf(const QString& route)
{
    for (const SideBarEntry& entry : SideBarWidget::entries()) {
        if (entry.route == route)
            return entry.permission;
    }
    static const QHash<QString, bool Permissions::*> others = {
        {u"/mProduct"_s, &Permissions::productPermission},
        {u"/mProduct/maddProduct"_s, &Permissions::productPermission},
        {u"/expenseslist/newexpense"_s, &Permissions::addExpensePermission},
        {u"/IncomeList/NewIncome"_s, &Permissions::incomePermission},
    };
    return others.value(route, nullptr);
}

// A screen of the table: guarded unless said otherwise, with the grant its name needs.
[[maybe_unused]] void add(AppContext& app, const QString& name, std::function<QWidget*(const QVariant&)> build,
         bool guarded = true)
{
    Route route;
    route.build = std::move(build);
    route.guarded = guarded;
    route.permission = permissionOf(name);
    route.ownerOnly = name == u"/user_role"_s;
    app.router.addRoute(name, std::move(route));
}

} // namespace

QString reportTabOf(const QVariant& argument)
{
    if (!argument.isValid() || argument.isNull())
        return u"Ventes"_s;
    return argument.toString();
}

void registerRoutes(AppContext& app)
{
    // Each screen joins here as it lands; until then its name shows the unknown-route page.
    Q_UNUSED(app)
}

} // namespace tq
