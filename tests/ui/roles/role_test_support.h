#pragma once

#include "ui/shell/router.h"
#include "ui/ui_test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

namespace tq::test {

// The landing page the role dialogs open, as a plain page.
inline void addDashboard(TestApp& app)
{
    Route route;
    route.build = [](const QVariant&, QWidget*) {
        return new QWidget;
    };
    app.router.addRoute(u"/dashBoard"_s, std::move(route));
}

// The shop's role records as its owner lists them.
inline QJsonObject rolesOf(store::test::RunningStore& store, const store::test::Account& owner)
{
    const std::string roles = store::test::storedRoles(store, owner).dump();
    return QJsonDocument::fromJson(QByteArray::fromStdString(roles)).object();
}

} // namespace tq::test
