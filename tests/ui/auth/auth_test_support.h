#pragma once

#include "ui/routes.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tq::test {

// A till on a store of its own, with the route table and a stand-in dashboard, shown in a
// window of the width a case asks for.
struct AuthTill {
    explicit AuthTill(bool emailPrivacy)
    {
        store::StoreSettings settings = store::test::testSettings();
        settings.auth.emailPrivacy = emailPrivacy;
        store = std::make_unique<store::test::RunningStore>(settings);
        app = std::make_unique<TestApp>(*store, dir.filePath(u"till.ini"_s));
        registerRoutes(app->context);
        // Guarded like the real one: it shows only once the session is signed in.
        Route dashboard;
        dashboard.build = [](const QVariant&, QWidget*) {
            auto* page = new QLabel(u"tableau de bord"_s);
            page->setObjectName(u"dashboard"_s);
            return page;
        };
        app->router.addRoute(u"/dashBoard"_s, std::move(dashboard));
    }

    ~AuthTill()
    {
        // A flow still running would outlive the window it reports to.
        QTRY_VERIFY_WITH_TIMEOUT(!app->overlay.isBusy(), 10000);
    }

    // Opens `route` as the first page in a window `width` wide.
    QWidget* open(const QString& route, int width)
    {
        app->window.resize(width, 800);
        app->window.show();
        if (!QTest::qWaitForWindowExposed(&app->window))
            qFatal("window not exposed");
        QWidget* page = app->router.resetTo(route);
        QCoreApplication::processEvents();
        return page;
    }

    // Waits for the overlay to leave its busy state.
    bool settled()
    {
        return QTest::qWaitFor([this] { return !app->overlay.isBusy(); }, 10000);
    }

    // The stand-in dashboard is on top, built: a guard builds it only for a signed-in session.
    bool dashboardOnTop() const
    {
        QWidget* top = app->router.current();
        return top && top->findChild<QLabel*>(u"dashboard"_s);
    }

    QString topClass() const
    {
        QWidget* top = app->router.current();
        return top ? QString::fromLatin1(top->metaObject()->className()) : QString();
    }

    QTemporaryDir dir;
    std::unique_ptr<store::test::RunningStore> store;
    std::unique_ptr<TestApp> app;
};

} // namespace tq::test
