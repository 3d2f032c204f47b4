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
    route.build = [](const QVariant&) {
        return new QWidget;
    };
    app.router.addRoute(u"/dashBoard"_s, std::move(route));
}

// The shop's role records as its owner lists them.
inline QJsonObject rolesOf(store::test::RunningStore& store, const store::test::Account& owner)
{
    const store::test::Reply reply = store.send(
        owner, "GET",
        "/Admin%20Panel/User%20Role.json?orderBy=%22databaseId%22&equalTo=%22" + owner.uid + "%22");
    if (reply.status != 200)
        qFatal("role list refused: %s", reply.body.c_str());
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
}

} // namespace tq::test
