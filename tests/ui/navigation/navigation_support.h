#pragma once

#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/router.h"
#include "ui/shell/side_bar_widget.h"

#include <QLabel>

namespace tq::test {

using namespace Qt::StringLiterals;

// Stand-ins for the screens the sidebar opens, each marked with its route and carrying the
// sidebar's grants; "/dashBoard" is a real main frame, so its bars can be used.
inline void addSidebarScreens(AppContext& app)
{
    const auto marked = [](QWidget* page, const QString& name) {
        page->setProperty("route", name);
        return page;
    };
    Route signIn;
    signIn.guarded = false;
    signIn.build = [marked](const QVariant&, QWidget*) {
        return marked(new QLabel, u"/"_s);
    };
    app.router.addRoute(u"/"_s, signIn);
    for (const SideBarItem& item : SideBarWidget::items()) {
        Route route;
        route.guarded = false;
        route.permission = item.permission;
        route.ownerOnly = item.ownerOnly;
        const QString name = item.route;
        if (name == u"/dashBoard"_s)
            route.build = [&app, marked, name](const QVariant&, QWidget*) {
                return marked(new MainFrame(app, SideBarEntry::Dashboard, new QLabel), name);
            };
        else
            route.build = [marked, name](const QVariant&, QWidget*) {
                return marked(new QLabel, name);
            };
        app.router.addRoute(name, route);
    }
}

// The route of the top page.
inline QString shownRoute(const Router& router)
{
    QWidget* page = router.current();
    return page ? page->property("route").toString() : u"<none>"_s;
}

} // namespace tq::test
