// What the sale screen and the purchase screen do alike, each test run on both screens.
#include "ui/trade/trade_screen.h"

#include "ui/purchase/purchase.h"
#include "ui/routes.h"
#include "ui/sale/pos_sale.h"
#include "ui/trade/trade_cart_panel.h"
#include "side_rows.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;

namespace {

// A signed-in shop with the screen of `side` open by its route.
struct Till {
    explicit Till(const QString& side)
        : sales(side == u"sale"_s)
        , owner(store.signUpOwner("comptoir@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        app.signIn(owner);
        registerRoutes(app.context);
        app.window.show();
    }
    // The screen once its profile and products are read.
    TradeScreen* open()
    {
        QWidget* opened = app.router.push(sales ? u"/posSale"_s : u"/purchase"_s);
        auto* screen = opened != nullptr ? opened->findChild<TradeScreen*>() : nullptr;
        const bool ready = screen != nullptr && QTest::qWaitFor(
                                                    [this, screen] {
                                                        return screen->isReady() &&
                                                               app.providers.productProvider.data();
                                                    },
                                                    10000);
        return ready ? screen : nullptr;
    }
    QString error() const
    {
        return app.overlay.kind() == Overlay::Kind::Error ? app.overlay.text() : QString();
    }

    const bool sales;
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

} // namespace

class TradeScreenTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void theInvoiceNumberFollowsTheStore_data() { sideRows(); }
    void theInvoiceNumberFollowsTheStore();
    void paymentRefusesAnEmptyCart_data() { sideRows(); }
    void paymentRefusesAnEmptyCart();
};

void TradeScreenTest::theInvoiceNumberFollowsTheStore()
{
    QFETCH(QString, side);
    Till till(side);
    TradeScreen* screen = till.open();
    QVERIFY(screen != nullptr);
    QLabel* invoice = screen->invoiceLabel();
    QVERIFY(invoice->isVisible());
    QCOMPARE(invoice->text(), u"#1"_s);
    // Another till numbered invoices 1 to 23 meanwhile.
    till.store.seed({till.owner.uid, "Personal Information",
                     till.sales ? "saleInvoiceCounter" : "purchaseInvoiceCounter"},
                    24);
    QTRY_COMPARE_WITH_TIMEOUT(invoice->text(), u"#24"_s, 10000);
}

void TradeScreenTest::paymentRefusesAnEmptyCart()
{
    QFETCH(QString, side);
    Till till(side);
    TradeScreen* screen = till.open();
    QVERIFY(screen != nullptr);
    bool paid = false;
    if (auto* sale = qobject_cast<PosSale*>(screen))
        sale->setPaymentHook([&paid](const SaleCheckout&) { paid = true; });
    else
        qobject_cast<Purchase*>(screen)->setPaymentHook(
            [&paid](const PurchaseCheckout&) { paid = true; });
    auto* panel = screen->findChild<TradeCartPanel*>();
    QVERIFY(panel != nullptr);
    QVERIFY(panel->paymentButton()->isVisible());
    QTest::mouseClick(panel->paymentButton(), Qt::LeftButton);
    QVERIFY(!paid);
    QCOMPARE(till.error(), u"Veuillez d'abord ajouter un produit"_s);
}

QTEST_MAIN(TradeScreenTest)
#include "trade_screen_test.moc"
