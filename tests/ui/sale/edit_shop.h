#pragma once

#include "core/money.h"
#include "model/product_model.h"
#include "ui/routes.h"
#include "ui/sale/transaction_list.h"
#include "ui/ui_test_support.h"

#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <string>

namespace tq::test {

// An amount as the store writes it ("850.5").
inline Money money(const QString& text)
{
    return *Money::parse(text, Money::Grammar::Stored);
}

// "Article <code>", its code and the other `members` read in turn from `fields` ("A1:150:5").
inline ProductModel article(const QString& fields,
                            std::initializer_list<QString ProductModel::*> members)
{
    const QStringList part = fields.split(u':');
    ProductModel p;
    p.productCode = part.value(0);
    p.productName = QStringLiteral("Article ") + p.productCode;
    int at = 1;
    for (QString ProductModel::*member : members)
        p.*member = part.value(at++);
    return p;
}

// A signed-in shop whose stored sales or purchases are reopened on their edit screen from
// their list, as the list's "Modifier" does.
struct EditShop {
    // `collection` holds the records `listRoute` lists; `seedCatalogue` stores the products
    // before the till reads them.
    EditShop(std::string collection, QString listRoute,
             const std::function<void(store::test::RunningStore&, const store::test::Account&)>&
                 seedCatalogue = {})
        : collection(std::move(collection))
        , listRoute(std::move(listRoute))
        , owner(store.signUpOwner("edition@example.com"))
        , app(store, dir.filePath(QStringLiteral("till.ini")))
    {
        if (seedCatalogue)
            seedCatalogue(store, owner);
        app.signIn(owner);
        registerRoutes(app.context);
        app.window.show();
    }
    void seed(const std::string& key, const store::Json& record)
    {
        store.seed({owner.uid, collection, key}, record);
    }
    // The list, once it shows its records and the profile its menus wait for is read.
    template <class List = TransactionList> List* list()
    {
        QWidget* opened = app.router.push(listRoute);
        auto* shown = opened != nullptr ? opened->findChild<List*>() : nullptr;
        if (shown == nullptr || !QTest::qWaitFor(
                                    [this, shown] {
                                        return shown->table()->model()->rowCount() > 0 &&
                                               app.providers.profileDetailsProvider.data() !=
                                                   nullptr;
                                    },
                                    10000))
            return nullptr;
        return shown;
    }
    // The list's "Modifier" on its first row, once the edit screen has its cart.
    template <class Screen> Screen* edit()
    {
        TransactionList* shown = list();
        if (shown == nullptr)
            return nullptr;
        shown->rowMenu(0)->actions().at(1)->trigger();
        auto* screen = qobject_cast<Screen*>(app.router.current());
        if (screen == nullptr || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, 10000))
            return nullptr;
        return screen;
    }
    // "Payment" on `screen`, once the page it opens is ready.
    template <class Page, class Screen> Page* pay(Screen* screen)
    {
        QTest::mouseClick(screen->cartPanel()->paymentButton(), Qt::LeftButton);
        auto* page = qobject_cast<Page*>(app.router.current());
        if (page == nullptr || !QTest::qWaitFor([page] { return page->isReady(); }, 10000))
            return nullptr;
        return page;
    }
    QString error() const
    {
        return app.overlay.kind() == Overlay::Kind::Error ? app.overlay.text() : QString();
    }
    // The whole node, to tell that nothing was stored.
    store::Json node() { return store.send(owner, "GET", "/" + owner.uid + ".json").json(); }

    std::string collection;
    QString listRoute;
    QTemporaryDir dir;
    store::test::RunningStore store;
    store::test::Account owner;
    TestApp app;
};

} // namespace tq::test
