// What the sale screen and the purchase screen do alike, each test run on both screens.
#include "ui/trade/trade_screen.h"

#include "http/fault_hooks.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/purchase/purchase.h"
#include "ui/routes.h"
#include "ui/sale/pos_sale.h"
#include "ui/sale/trade_shop.h"
#include "ui/trade/trade_cart_panel.h"
#include "ui/trade/trade_payment_page.h"
#include "side_rows.h"
#include "ui/ui_test_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;

namespace {

// A signed-in shop with one product, one supplier and one buyer, where the screen of `side` opens
// by its route.
struct Till {
    explicit Till(const QString& side)
        : sales(side == u"sale"_s)
        , collection(sales ? "Sales Transition" : "Purchase Transition")
        , store(faultySettings(faults))
        , owner(store.signUpOwner("comptoir@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        store.seed({owner.uid, "Products", "-P1"},
                   pricedProduct("A1", "5",
                                 {{"productSalePrice", "150"}, {"productPurchasePrice", "100"}}));
        seedParties(store, owner,
                    {{"-C1", "Moussa", "7700", "Fournisseur", "0"},
                     {"-C2", "Awa", "7012", "Détaillant", "100"}});
        app.signIn(owner);
        registerRoutes(app.context);
        app.window.show();
    }
    // The screen once its profile and products are read.
    TradeScreen* open()
    {
        QWidget* opened = app.router.push(sales ? u"/posSale"_s : u"/purchase"_s);
        auto* shown = opened != nullptr ? opened->findChild<TradeScreen*>() : nullptr;
        const bool ready =
            shown != nullptr &&
            QTest::qWaitFor(
                [this, shown] { return shown->isReady() && app.providers.productProvider.data(); },
                10000);
        return ready ? shown : nullptr;
    }
    // The payment page of a cart of one A1 on a screen opened into `screen`, for the supplier
    // on the purchase screen, `received` typed into it.
    TradePaymentPage* payOneLine(const QString& received)
    {
        screen = open();
        if (screen == nullptr)
            return nullptr;
        if (auto* purchase = qobject_cast<Purchase*>(screen)) {
            if (!QTest::qWaitFor([purchase] { return purchase->supplierBox()->count() > 0; },
                                 10000))
                return nullptr;
            purchase->onSupplierChosen(0);
        }
        screen->onProductTapped(u"-P1"_s);
        return pay(received);
    }
    // "Paiement" on `screen`, `received` typed into the page it opens once it is ready.
    TradePaymentPage* pay(const QString& received)
    {
        screen->onPaymentClicked();
        auto* page = app.router.current()->findChild<TradePaymentPage*>();
        if (page == nullptr || !QTest::qWaitFor([page] { return page->isReady(); }, 10000))
            return nullptr;
        page->receivedField()->setText(received);
        return page;
    }
    // Back from `page` to the screen, one more of the product in the cart, and "Paiement" again.
    TradePaymentPage* payOneMore(TradePaymentPage* page, const QString& received)
    {
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return app.router.current()->isAncestorOf(screen); }, 5000))
            return nullptr;
        screen->onProductTapped(u"-P1"_s);
        return pay(received);
    }
    // "Soumettre" on `page` stores the record while its answer and the check behind it are
    // lost: whether it failed, its outcome unknown.
    bool submitAndLoseTheAnswer(TradePaymentPage* page)
    {
        faults->dropAnswerOfNextWrite(collection);
        faults->refuseNextRead(503, "Daily Transaction");
        return !finish(page->submit());
    }
    // Whether the side's invoice is the page shown.
    bool showsInvoice() const
    {
        QWidget* shown = app.router.current();
        return sales ? qobject_cast<SaleInvoice*>(shown) != nullptr
                     : qobject_cast<PurchaseInvoice*>(shown) != nullptr;
    }
    // The quantity of the cart's first line.
    QString firstQuantity() const
    {
        if (auto* sale = qobject_cast<PosSale*>(screen))
            return QString::number(sale->cart().at(0).quantity);
        return qobject_cast<Purchase*>(screen)->cart().lines().at(0).productStock;
    }
    std::string storedStock()
    {
        return storedAt(store, owner, "Products/-P1/productStock").get<std::string>();
    }
    // The invoice counter of the side as stored.
    int storedCounter()
    {
        return storedAt(store, owner,
                        sales ? "Personal Information/saleInvoiceCounter"
                              : "Personal Information/purchaseInvoiceCounter")
            .get<int>();
    }
    QString error() const
    {
        return app.overlay.kind() == Overlay::Kind::Error ? app.overlay.text() : QString();
    }

    const bool sales;
    const std::string collection; // where the side's records are stored
    const std::shared_ptr<store::FaultHooks> faults = std::make_shared<store::FaultHooks>();
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
    TradeScreen* screen = nullptr; // the screen of payOneLine()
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
    void aRefusedAmountWritesNothing_data();
    void aRefusedAmountWritesNothing();
    void aRefusedWriteKeepsThePageForARetry_data();
    void aRefusedWriteKeepsThePageForARetry();
    void aChangedCartAfterALostAnswerShowsTheEarlierRecord_data();
    void aChangedCartAfterALostAnswerShowsTheEarlierRecord();
    void thePartiesWaitForTheOpenDropDown_data() { sideRows(); }
    void thePartiesWaitForTheOpenDropDown();
    void aLostAnswerIsMetAgainOnTheNextScreen_data();
    void aLostAnswerIsMetAgainOnTheNextScreen();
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

void TradeScreenTest::aRefusedAmountWritesNothing_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("received");
    for (const QString& side : {u"sale"_s, u"purchase"_s}) {
        const QByteArray name = side.toUtf8();
        QTest::addRow("%s: unreadable amount", name.data()) << side << u"12a"_s;
        QTest::addRow("%s: negative amount", name.data()) << side << u"-5"_s;
    }
}

void TradeScreenTest::aRefusedAmountWritesNothing()
{
    QFETCH(QString, side);
    QFETCH(QString, received);
    Till till(side);
    TradePaymentPage* page = till.payOneLine(received);
    QVERIFY(page != nullptr);
    QVERIFY(page->receivedField()->isVisible());
    QVERIFY(!finish(page->submit()));
    QCOMPARE(till.error(), u"Entrez un montant valide"_s);
    QVERIFY(!till.app.overlay.isBusy());
    QVERIFY(page->submitButton()->isEnabled());
    QVERIFY(storedAt(till.store, till.owner, till.collection).is_null());
    QCOMPARE(till.storedCounter(), 1);
}

void TradeScreenTest::aRefusedWriteKeepsThePageForARetry_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("status");      // of the refusal
    QTest::addColumn<QString>("change");  // shown for 1000 on the one line
    QTest::addColumn<bool>("changed");    // the cart changes on the screen before the retry
    QTest::addColumn<double>("returned"); // handed back, as stored
    QTest::newRow("sale: retried on the page") << u"sale"_s << 500 << u"850.0"_s << false << 850.0;
    QTest::newRow("sale: retried with one more") << u"sale"_s << 500 << u"850.0"_s << true << 700.0;
    QTest::newRow("purchase: retried on the page")
        << u"purchase"_s << 503 << u"900.0"_s << false << 900.0;
    QTest::newRow("purchase: retried with one more")
        << u"purchase"_s << 503 << u"900.0"_s << true << 800.0;
}

// The page stays with the failure, and the number it reserved stays with the next try, on the
// page or after the cart changed.
void TradeScreenTest::aRefusedWriteKeepsThePageForARetry()
{
    QFETCH(QString, side);
    QFETCH(int, status);
    QFETCH(QString, change);
    QFETCH(bool, changed);
    QFETCH(double, returned);
    Till till(side);
    TradePaymentPage* page = till.payOneLine(u"1000"_s);
    QVERIFY(page != nullptr);
    QCOMPARE(page->changeField()->text(), change);
    till.faults->refuseNextWrite(status, till.collection);
    QVERIFY(!finish(page->submit()));
    QVERIFY(till.app.router.current()->isAncestorOf(page));
    QVERIFY(page->isVisible());
    QVERIFY(page->submitButton()->isEnabled());
    QVERIFY(!till.app.overlay.isBusy());
    const QString bar = till.app.overlay.messageBarText();
    QVERIFY(!bar.isEmpty());
    QVERIFY(!bar.contains(u"auth="_s));
    QVERIFY(!bar.contains(u"http"_s));
    QVERIFY(storedAt(till.store, till.owner, till.collection).is_null());
    QCOMPARE(till.storedStock(), std::string("5"));

    if (changed) {
        page = till.payOneMore(page, u"1000"_s);
        QVERIFY(page != nullptr);
    }
    QVERIFY(finish(page->submit()));
    QVERIFY(till.showsInvoice());
    const store::Json records = storedAt(till.store, till.owner, till.collection);
    QCOMPARE(records.size(), std::size_t(1));
    QCOMPARE(records.begin().value().at("invoiceNumber").get<std::string>(), std::string("1"));
    QCOMPARE(records.begin().value().at("returnAmount").get<double>(), returned);
    QCOMPARE(till.storedCounter(), 2);
    // A stored buyer the record does not bear keeps its due.
    QCOMPARE(storedAt(till.store, till.owner, "Customers/-C2/due").get<std::string>(),
             std::string("100"));
}

void TradeScreenTest::aChangedCartAfterALostAnswerShowsTheEarlierRecord_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("earlier");   // how the message bar begins
    QTest::addColumn<QStringList>("stock"); // of A1 after the first record, then the second
    QTest::newRow("sale") << u"sale"_s << u"La vente précédente a été enregistrée"_s
                          << QStringList{u"4"_s, u"3"_s};
    QTest::newRow("purchase") << u"purchase"_s << u"L’achat précédent a été enregistré"_s
                              << QStringList{u"6"_s, u"7"_s};
}

void TradeScreenTest::aChangedCartAfterALostAnswerShowsTheEarlierRecord()
{
    QFETCH(QString, side);
    Till till(side);
    TradePaymentPage* page = till.payOneLine(u"1000"_s);
    QVERIFY(page != nullptr);
    // Stored, and the answer lost with the check behind it: the outcome is unknown.
    QVERIFY(till.submitAndLoseTheAnswer(page));

    // One more of the product: the earlier record is found stored and its invoice shown, with
    // nothing of the new cart stored.
    page = till.payOneMore(page, u"1000"_s);
    QVERIFY(page != nullptr);
    QCOMPARE(till.firstQuantity(), u"2"_s);
    QVERIFY(finish(page->submit()));
    QVERIFY(till.showsInvoice());
    QVERIFY(till.app.router.current()->isVisible());
    QFETCH(QString, earlier);
    QVERIFY(till.app.overlay.messageBarText().startsWith(earlier));
    QCOMPARE(storedAt(till.store, till.owner, till.collection).size(), std::size_t(1));
    QCOMPARE(storedAt(till.store, till.owner, "Daily Transaction").size(), std::size_t(1));
    QFETCH(QStringList, stock);
    QCOMPARE(till.storedStock(), stock.at(0).toStdString());
    QCOMPARE(till.storedCounter(), 2);

    // What is still to sell or buy is a record of its own, under the next number.
    page = till.payOneLine(u"1000"_s);
    QVERIFY(page != nullptr);
    QVERIFY(finish(page->submit()));
    QCOMPARE(storedAt(till.store, till.owner, till.collection).size(), std::size_t(2));
    QCOMPARE(till.storedStock(), stock.at(1).toStdString());
    std::set<std::string> numbers;
    for (const store::Json& record : storedAt(till.store, till.owner, till.collection))
        numbers.insert(record.at("invoiceNumber").get<std::string>());
    QCOMPARE(numbers, (std::set<std::string>{"1", "2"}));
}

// Another till adds a party while the drop-down is open: its entries stay where they are under
// the pointer, and the new party is there once it closes.
void TradeScreenTest::thePartiesWaitForTheOpenDropDown()
{
    QFETCH(QString, side);
    Till till(side);
    TradeScreen* screen = till.open();
    QVERIFY(screen != nullptr);
    auto* box = screen->findChild<QComboBox*>(till.sales ? u"customerBox"_s : u"supplierBox"_s);
    QVERIFY(box != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(box->count() > 0, 10000);
    QVERIFY(box->isVisible());
    const int before = box->count();
    const QString first = box->itemText(0);
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());

    seedParties(till.store, till.owner,
                {{"-C0", "Aminata", "7001", till.sales ? "Détaillant" : "Fournisseur", "0"}});
    QTRY_VERIFY_WITH_TIMEOUT(till.app.providers.allCustomerProvider.data() &&
                                 till.app.providers.allCustomerProvider.data()->records.size() == 3,
                             10000);
    QCoreApplication::processEvents(); // a refill merely put off would run now
    QCOMPARE(box->count(), before);
    QCOMPARE(box->itemText(0), first);

    box->hidePopup();
    QTRY_COMPARE_WITH_TIMEOUT(box->count(), before + 1, 10000);
    QVERIFY(box->findText(u"Aminata 7001"_s) >= 0);
}

void TradeScreenTest::aLostAnswerIsMetAgainOnTheNextScreen_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("another"); // one more of the product in the next screen's cart
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("stock"); // of A1 once the first record is stored
    for (const QString& side : {u"sale"_s, u"purchase"_s}) {
        const bool sale = side == u"sale"_s;
        const QString earlier = sale ? u"La vente précédente a été enregistrée"_s
                                     : u"L’achat précédent a été enregistré"_s;
        const QString stock = sale ? u"4"_s : u"6"_s;
        const QByteArray name = side.toUtf8();
        QTest::addRow("%s: the same cart is the record stored", name.data())
            << side << false << earlier << stock;
        QTest::addRow("%s: another cart stores nothing of its own", name.data())
            << side << true << earlier << stock;
    }
}

// The screen left after a try of unknown outcome, gone, and opened again for a cart: the earlier
// try is settled first and, found stored, is not stored twice.
void TradeScreenTest::aLostAnswerIsMetAgainOnTheNextScreen()
{
    QFETCH(QString, side);
    QFETCH(bool, another);
    QFETCH(QString, earlier);
    QFETCH(QString, stock);
    Till till(side);
    TradePaymentPage* page = till.payOneLine(u"1000"_s);
    QVERIFY(page != nullptr);
    QVERIFY(till.submitAndLoseTheAnswer(page));
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    const QPointer<TradeScreen> left = till.screen;
    till.app.router.resetTo(u"/dashBoard"_s);
    QTRY_VERIFY(left.isNull());

    page = till.payOneLine(u"1000"_s);
    QVERIFY(page != nullptr);
    QVERIFY(page->isVisible());
    if (another) {
        page = till.payOneMore(page, u"1000"_s);
        QVERIFY(page != nullptr);
    }
    QVERIFY(finish(page->submit()));
    QVERIFY(till.showsInvoice());
    QVERIFY(till.app.router.current()->isVisible());
    if (another)
        QVERIFY(till.app.overlay.messageBarText().startsWith(earlier));
    else
        QCOMPARE(till.app.overlay.kind(), Overlay::Kind::Success);
    QCOMPARE(storedAt(till.store, till.owner, till.collection).size(), std::size_t(1));
    QCOMPARE(storedAt(till.store, till.owner, "Daily Transaction").size(), std::size_t(1));
    QCOMPARE(till.storedStock(), stock.toStdString());
    if (!another)
        return;

    // The earlier record's invoice closes back to the cart nothing stored: paid, it is a record
    // of its own.
    QPushButton* close = nullptr;
    for (QPushButton* button : till.app.router.current()->findChildren<QPushButton*>()) {
        if (button->accessibleName() == u"Annuler"_s)
            close = button;
    }
    QVERIFY(close != nullptr && close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(till.app.router.current()->isAncestorOf(till.screen));
    QVERIFY(till.screen->isVisible());
    QCOMPARE(till.firstQuantity(), u"2"_s);
    page = till.pay(u"1000"_s);
    QVERIFY(page != nullptr);
    QVERIFY(finish(page->submit()));
    QVERIFY(till.showsInvoice());
    QCOMPARE(storedAt(till.store, till.owner, till.collection).size(), std::size_t(2));
    QCOMPARE(storedAt(till.store, till.owner, "Daily Transaction").size(), std::size_t(2));
    std::set<std::string> numbers;
    for (const store::Json& record : storedAt(till.store, till.owner, till.collection))
        numbers.insert(record.at("invoiceNumber").get<std::string>());
    QCOMPARE(numbers, (std::set<std::string>{"1", "2"}));
}

QTEST_MAIN(TradeScreenTest)
#include "trade_screen_test.moc"
