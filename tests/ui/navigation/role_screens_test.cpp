/*
 * Runs the whole program against a live store, signed in as a sub-user with a chosen set of
 * grants, and checks that the screens of that role open without refused reads. Each test builds a
 * RoleShop, which seeds the shop under the owner's uid, signs the sub-user in and shows the
 * window. The tests then push routes and look at two things: the error state of the providers and
 * the refusal texts in visible labels. The last test withdraws a grant in the store while its
 * screen is open, and waits for the refusal to appear.
 */
#include "model/user_role_model.h"
#include "ui/routes.h"
#include "ui/ui_test_support.h"

#include <QJsonDocument>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// A shop with a little of everything, its owner and a sub-user whose role grants `granted`,
// opened in the whole program as that sub-user.
struct RoleShop {
    // The member initialisers have already started the store and signed up the owner, so
    // `owner.uid` can be used here. The records are seeded before the sign-in, so that the first
    // reads find them.
    explicit RoleShop(const QStringList& granted)
    {
        // The same list goes to the store's sign-up and into the role record below, so the store
        // and the program work from the same grants.
        for (const QString& flag : granted)
            flags.push_back(flag.toStdString());
        sub = store.signUpSubUser(owner, "role@example.com", flags);
        const std::string& node = owner.uid;
        store.seed({node, "Personal Information"}, Json{{"companyName", "Chez Awa"},
                                                        {"saleInvoiceCounter", 3},
                                                        {"purchaseInvoiceCounter", 2},
                                                        {"dueInvoiceCounter", 1},
                                                        {"shopOpeningBalance", 0},
                                                        {"remainingShopBalance", 1000}});
        store.seed({node, "Products", "p1"}, Json{{"productName", "Riz"},
                                                  {"productCategory", "Divers"},
                                                  {"productCode", "R1"},
                                                  {"productStock", "10"},
                                                  {"productSalePrice", "150"},
                                                  {"productPurchasePrice", "100"},
                                                  {"productPicture", ""}});
        store.seed({node, "Customers", "c1"}, Json{{"customerName", "Awa"},
                                                   {"phoneNumber", "7012"},
                                                   {"type", "Détaillant"},
                                                   {"profilePicture", ""},
                                                   {"emailAddress", ""},
                                                   {"customerAddress", ""},
                                                   {"due", "0"},
                                                   {"openingBalance", "0"},
                                                   {"remainedBalance", "0"}});
        // Both records have the same shape and differ only in their date key, party key and
        // category.
        store.seed({node, "Expense", "x1"}, entry("expenseDate", "expanseFor", "Loyer"));
        store.seed({node, "Income", "i1"}, entry("incomeDate", "incomeFor", "Divers"));
        store.seed({node, "Daily Transaction", "e1"}, Json{{"name", "Awa"},
                                                           {"date", today()},
                                                           {"type", "Dépense"},
                                                           {"total", 300},
                                                           {"paymentIn", 0},
                                                           {"paymentOut", 300},
                                                           {"remainingBalance", 1000},
                                                           {"id", today()}});
        app = std::make_unique<TestApp>(store, dir.filePath(u"role.ini"_s));
        // The permissions take the way through JSON text: the role record is dumped, parsed again
        // and read by the model, so the test also depends on the flag names being those the model
        // reads.
        const QJsonObject record =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(roleRecord(sub.email, owner.uid, flags).dump()))
                .object();
        app->signIn(sub, QString::fromStdString(owner.uid),
                    UserRoleModel::fromJson(record).value().permissions);
        // The window must be shown after this, because a widget in a hidden window is never
        // visible, and shownRefusals() would then return an empty list whatever the labels say.
        registerRoutes(app->context);
        app->window.show();
    }

    // The time of day is fixed at 10:00 and only the day moves, so the records are dated on the
    // day of the run.
    static std::string today()
    {
        return QDate::currentDate().toString(u"yyyy-MM-dd"_s).toStdString() + " 10:00:00.000";
    }
    static Json entry(const char* dateKey, const char* partyKey, const char* category)
    {
        return {
            {dateKey, today()}, {"category", category},    {"account", ""},     {"amount", "300"},
            {partyKey, "Awa"},  {"paymentType", "Chèque"}, {"referenceNo", ""}, {"note", ""}};
    }

    // The providers that failed, with their errors; waits for those that load first.
    QStringList failedReads() const
    {
        // Each provider gets up to five seconds in turn, during which events are still processed
        // and replies can arrive. A timeout adds an entry too, so an empty list means that every
        // provider finished loading and none is in error.
        QStringList failed;
        for (ProviderBase* provider : app->providers.all()) {
            if (!QTest::qWaitFor([provider] { return !provider->isLoading(); }, 5000))
                failed.append(u"still loading"_s);
            else if (provider->state() == ProviderBase::State::Error)
                failed.append(provider->error().message);
        }
        return failed;
    }

    // The texts of the visible labels of the window that tell of a refused or failed read.
    QStringList shownRefusals() const
    {
        // The search goes through all nested children of the window. Labels on hidden pages are
        // left out, so a refusal counts only when the user could see it.
        QStringList shown;
        for (const QLabel* label : app->window.findChildren<QLabel*>()) {
            const QString text = label->text();
            if (label->isVisible() &&
                (text.contains(u"Accès"_s) || text.contains(u"Impossible de lire"_s)))
                shown.append(text);
        }
        return shown;
    }

    // The order of the members matters: the owner's sign-up needs the running store, and
    // destruction in reverse order ends the program before its store and its settings directory.
    QTemporaryDir dir;
    RunningStore store{[] {
        StoreSettings settings = testSettings();
        // Access is checked again at each keep-alive too.
        settings.streams.keepAlive = std::chrono::milliseconds(200);
        return settings;
    }()};
    Account owner = store.signUpOwner("patron@example.com");
    std::vector<std::string> flags;
    Account sub;
    std::unique_ptr<TestApp> app;
};

} // namespace

class RoleScreensTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Keeps the standard paths away from the real user's files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void aRoleOpensItsScreensWithoutReadErrors_data();
    void aRoleOpensItsScreensWithoutReadErrors();
    void aPermissionTakenAwayShowsTheRefusal();
};

// Each row pairs the flags of a role with the routes it should open. The dashboard is in all four
// rows, the one without grants included.
void RoleScreensTest::aRoleOpensItsScreensWithoutReadErrors_data()
{
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("routes");
    QTest::newRow("a cashier") << QStringList{u"salePermission"_s}
                               << QStringList{u"/dashBoard"_s, u"/posSale"_s};
    QTest::newRow("an accountant")
        << QStringList{u"addExpensePermission"_s, u"incomePermission"_s,
                       u"dailyTransActionPermission"_s, u"reportsPermission"_s}
        << QStringList{u"/dashBoard"_s,      u"/expenses"_s, u"/Income"_s,
                       u"/Daily_Traction"_s, u"/reports"_s,  u"/expenseslist/newexpense"_s};
    QTest::newRow("a stock keeper") << QStringList{u"productPermission"_s, u"stockPermission"_s}
                                    << QStringList{u"/dashBoard"_s, u"/product"_s};
    QTest::newRow("a role of no permission") << QStringList{} << QStringList{u"/dashBoard"_s};
}

// Every screen the role opens, one on top of the other as the sidebar opens them, reads only
// what the store lets the role read.
void RoleScreensTest::aRoleOpensItsScreensWithoutReadErrors()
{
    QFETCH(QStringList, granted);
    QFETCH(QStringList, routes);
    // A new shop for each row, so no grant or loaded record carries over.
    RoleShop shop(granted);
    // Nothing is popped, so the checks after each push also cover the screens below: for the
    // cashier, the second round covers the dashboard and the sale screen together.
    for (const QString& route : routes) {
        shop.app->router.push(route);
        QVERIFY2(shop.app->router.current() != nullptr, qPrintable(route));
        QTRY_VERIFY2(shop.app->router.current()->isVisible(), qPrintable(route));
        // This check comes first because it waits for loading to end; labels looked at earlier
        // could miss a refusal still on its way.
        QCOMPARE(shop.failedReads(), QStringList());
        QCOMPARE(shop.shownRefusals(), QStringList());
    }
}

void RoleScreensTest::aPermissionTakenAwayShowsTheRefusal()
{
    RoleShop shop({u"addExpensePermission"_s});
    shop.app->router.push(u"/expenses"_s);
    // The data must have arrived once, otherwise the null check at the end would prove nothing.
    QTRY_VERIFY(shop.app->providers.expenseProvider.data() != nullptr);
    QCOMPARE(shop.shownRefusals(), QStringList());

    const std::string flag =
        "/Admin%20Panel/User%20Role/" + shop.sub.uid + "/addExpensePermission.json";
    // The owner writes straight to the store, past the program, which therefore has to learn of
    // the change from the store. The 200 ms keep-alive lets that happen well within the default
    // wait of QTRY_COMPARE.
    QCOMPARE(shop.store.send(shop.owner, "PUT", flag, "false").status, 200);
    // The whole list is compared, so exactly one visible label may carry the refusal.
    QTRY_COMPARE(shop.shownRefusals(), QStringList{u"Accès non autorisé!"_s});
    QVERIFY(shop.app->providers.expenseProvider.data() == nullptr);
}

QTEST_MAIN(RoleScreensTest)
#include "role_screens_test.moc"
