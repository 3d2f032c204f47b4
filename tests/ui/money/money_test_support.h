#pragma once

#include "http/fault_hooks.h"
#include "ui/routes.h"
#include "ui/ui_test_support.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace tq::test {

// The page on top, found inside the sign-in guard of its route.
template <typename T> T* top(Router& router)
{
    QWidget* page = router.current();
    if (page == nullptr)
        return nullptr;
    if (auto* own = qobject_cast<T*>(page))
        return own;
    return page->findChild<T*>();
}

inline store::StoreSettings settingsWith(const std::shared_ptr<store::FaultHooks>& faults)
{
    store::StoreSettings settings = store::test::testSettings();
    settings.faults = faults;
    return settings;
}

// A shop whose profile holds a balance of 1000 (none when `profile` is false), on a store whose
// faults a test can arm, opened in the whole program with its routes.
struct MoneyShop {
    QTemporaryDir dir;
    std::shared_ptr<store::FaultHooks> faults = std::make_shared<store::FaultHooks>();
    store::test::RunningStore store{settingsWith(faults)};
    store::test::Account owner = store.signUpOwner("patron@example.com");
    std::unique_ptr<TestApp> app;

    explicit MoneyShop(bool profile = true)
    {
        if (!profile)
            store.send(owner, "DELETE", "/" + owner.uid + "/Personal%20Information.json");
        else
            store.seed({owner.uid, "Personal Information"},
                       store::Json{{"companyName", "Chez Awa"},
                                   {"saleInvoiceCounter", 1},
                                   {"purchaseInvoiceCounter", 1},
                                   {"dueInvoiceCounter", 1},
                                   {"shopOpeningBalance", 0},
                                   {"remainingShopBalance", 1000}});
    }
    void open()
    {
        app = std::make_unique<TestApp>(store, dir.filePath(QStringLiteral("till.ini")));
        app->signIn(owner);
        registerRoutes(app->context);
        app->window.show();
    }
    store::Json get(const std::string& path)
    {
        std::string target = "/" + owner.uid + "/" + path;
        for (std::size_t at = target.find(' '); at != std::string::npos; at = target.find(' '))
            target.replace(at, 1, "%20");
        return store.send(owner, "GET", target + ".json").json();
    }
};

} // namespace tq::test
