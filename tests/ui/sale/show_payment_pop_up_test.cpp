/*
 * Drives the payment page of a sale against a running store: the figures it works out from the
 * amount received, what it refuses, and what submitting writes. The simpler tests hand the page a
 * made-up checkout; the later ones tap products into the cart of the sale screen and pay from
 * there. After submit() the tests read the store back for the sale, the stock, the customer's due,
 * the balance and the invoice counter. Fault hooks shared with the store can lose an answer on
 * purpose, which leaves a sale stored without the page knowing, and paying again must book it
 * once.
 */
#include "ui/sale/show_payment_pop_up.h"

#include "http/fault_hooks.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/sale/cart_panel.h"
#include "ui/routes.h"
#include "ui/shell/top_bar.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// `price` goes into sub_total as the price of one piece, not of the line: 2 pieces at 150 count as
// 300 in summary(). The stock of 5 and the purchase price of 100 agree with the product that Shop
// seeds.
AddToCartModel line(const QString& key, const QString& code, const QString& price, qint64 quantity)
{
    AddToCartModel l;
    l.uuid = QJsonValue();
    l.product_id = code;
    l.product_name = u"Article "_s + code;
    l.product_brand_name = QJsonValue();
    l.unit_price = QJsonValue();
    l.sub_total = price;
    l.unique_check = QJsonValue();
    l.quantity = quantity;
    l.item_cart_index = -1;
    l.stock = 5;
    l.productPurchasePrice = 100;
    l.product_details = QJsonValue();
    l.serialNumber = QJsonArray();
    l.storeKey = key;
    return l;
}

Money money(const QString& text)
{
    return *Money::parse(text, Money::Grammar::Stored);
}

// What "Paiement" hands on for one line of `quantity` at `price`, to Awa or a walk-in buyer.
SaleCheckout checkout(const QString& total, qint64 quantity = 1, const QString& price = u"150"_s,
                      bool walkIn = false, const QString& type = u"Détaillant"_s)
{
    // The buyer is written twice, in `customer` and in `sale`, and the two have to agree. `total`
    // is taken as given rather than worked out from the line: changeAndDue() passes 384.1 with one
    // piece at 150. A walk-in buyer has an empty storeKey, so no customer record is named. The due
    // of 100 matches the one seeded for c1.
    SaleCheckout c;
    c.customer.customerName = walkIn ? u"Indéfini"_s : u"Awa"_s;
    c.customer.phoneNumber = walkIn ? u"00"_s : u"7012"_s;
    c.customer.type = type;
    c.customer.dueAmount = u"100"_s;
    c.customer.storeKey = walkIn ? QString() : u"c1"_s;
    c.sale.customerName = c.customer.customerName;
    c.sale.customerPhone = c.customer.phoneNumber;
    c.sale.customerType = type;
    c.sale.invoiceNumber = u"1"_s;
    c.sale.purchaseDate = u"2026-12-15 10:00:00.000"_s;
    c.sale.totalAmount = money(total);
    c.sale.productList = QList<AddToCartModel>{line(u"p1"_s, u"A1"_s, price, quantity)};
    return c;
}

// A signed-in shop with one product and one customer.
struct Shop {
    Shop()
        : store(faultySettings(faults))
        , owner(store.signUpOwner("caisse@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        stock(owner, "100");
        app.signIn(owner);
        registerRoutes(app.context);
        app.router.pushPage(new QWidget); // the sale screen beneath
        app.window.show();
    }
    // The product and the customer of the shop of `as`, the customer owing `due`.
    void stock(const Account& as, const char* due)
    {
        // Stock, prices and due are stored as text here, which is why the tests read them back as
        // strings such as "4" and "150".
        store.seed({as.uid, "Products", "p1"}, {{"productName", "Article A1"},
                                                {"productCode", "A1"},
                                                {"productStock", "5"},
                                                {"productSalePrice", "150"},
                                                {"productPurchasePrice", "100"}});
        store.seed({as.uid, "Customers", "c1"}, {{"customerName", "Awa"},
                                                 {"phoneNumber", "7012"},
                                                 {"type", "Détaillant"},
                                                 {"profilePicture", ""},
                                                 {"emailAddress", ""},
                                                 {"customerAddress", ""},
                                                 {"due", due}});
    }
    // The page as "Paiement" opens it, once its profile has loaded.
    ShowPaymentPopUp* open(const SaleCheckout& c)
    {
        // The checkout travels as the route's argument, wrapped in a QVariant. Null means that the
        // page was not found or that it was still not ready after ten seconds.
        QWidget* opened =
            app.router.push(QStringView(PosSale::kPaymentRoute).toString(), QVariant::fromValue(c));
        // The route holds the page inside its sign-in guard.
        auto* page = opened != nullptr ? opened->findChild<ShowPaymentPopUp*>() : nullptr;
        if (page != nullptr && !QTest::qWaitFor([page] { return page->isReady(); }, 10000))
            return nullptr;
        return page;
    }
    QString error() const
    {
        return app.overlay.kind() == Overlay::Kind::Error ? app.overlay.text() : QString();
    }
    // The sale screen, once its profile, products and customers have loaded.
    PosSale* openSaleScreen()
    {
        QWidget* opened = app.router.push(u"/posSale"_s);
        auto* screen = opened != nullptr ? opened->findChild<PosSale*>() : nullptr;
        // The box has an entry ahead of the customers (theRoadOfOneSale() expects Awa above index
        // 0), so only a count above 1 tells that a customer has loaded.
        const bool ready =
            screen != nullptr && QTest::qWaitFor(
                                     [this, screen] {
                                         return screen->isReady() &&
                                                app.providers.productProvider.data() &&
                                                screen->customerBox()->count() > 1;
                                     },
                                     10000);
        return ready ? screen : nullptr;
    }
    // "Paiement" on `screen`, and `received` typed into the page it opens.
    ShowPaymentPopUp* pay(PosSale* screen, const QString& received)
    {
        // The page is expected to be open when this call returns, so the router's current widget
        // is searched right away. If no page came up, the result is null.
        screen->onPaymentClicked();
        auto* page = app.router.current()->findChild<ShowPaymentPopUp*>();
        if (page == nullptr || !QTest::qWaitFor([page] { return page->isReady(); }, 10000))
            return nullptr;
        page->receivedField()->setText(received);
        return page;
    }
    // "Soumettre" whose update is stored while its answer, and the look at its journal entry
    // after, are lost: nobody can tell. Then the cashier leaves the page.
    bool submitUnsettledAndLeave(ShowPaymentPopUp* page)
    {
        // Both faults strike the next request of their kind, so they are set just before submit():
        // the write goes through but its answer is dropped, then the read that would settle the
        // question gets a 503. A submit that succeeds all the same means the sale is not
        // unsettled, and the helper returns false.
        faults->dropAnswerOfNextWrite("Sales Transition");
        faults->refuseNextRead(503, "Daily Transaction");
        if (finish(page->submit()))
            return false;
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        return true;
    }

    // A new sale screen whose sale of one p1 for 1000 was left unsettled, as above.
    PosSale* leaveASaleUnsettled()
    {
        // Null covers a failure at any step, so a caller that gets a screen knows that the submit
        // did not succeed and that Cancel was clicked on the payment page.
        PosSale* screen = openSaleScreen();
        if (screen == nullptr)
            return nullptr;
        screen->onProductTapped(u"p1"_s);
        ShowPaymentPopUp* page = pay(screen, u"1000"_s);
        return page != nullptr && submitUnsettledAndLeave(page) ? screen : nullptr;
    }

    // The store is handed these hooks when it is built, so they come first; the pointer is shared,
    // and a test can still set a fault while the store runs. The account and the app come after
    // the store they need.
    const std::shared_ptr<FaultHooks> faults = std::make_shared<FaultHooks>();
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

} // namespace

class ShowPaymentPopUpTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void changeAndDue_data();
    void changeAndDue();
    void summary();
    void refusedBeforeTheOverlay_data();
    void refusedBeforeTheOverlay();
    void submitStoresAndOpensTheInvoice();
    void cancelClosesThePage();
    void theRoadOfOneSale();
    void aSaleLeftUnsettledIsSettledBeforeItIsStoredAgain();
    void aNumberLeftUnusedStaysWithTheScreen();
    void aSaleLeftUnsettledStaysWithItsShop();
};

// `typed` is entered one text after another, so a row can show what a later entry does to the
// figures of an earlier one; an empty list checks the page as it opens. Received less total goes
// to the change when above 0, otherwise what is missing goes to the due, and the other field shows
// a bare "0".
void ShowPaymentPopUpTest::changeAndDue_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("due");

    QTest::newRow("opening on 150") << u"150"_s << QStringList() << u"0"_s << u"150.0"_s;
    QTest::newRow("200 on 150") << u"150"_s << QStringList{u"200"_s} << u"50.0"_s << u"0"_s;
    QTest::newRow("then 100") << u"150"_s << QStringList{u"200"_s, u"100"_s} << u"0"_s << u"50.0"_s;
    // Paying exactly falls on the due side: 150 - 150 is shown as a due of "0.0", with the change
    // at the bare "0".
    QTest::newRow("then 150: nothing left")
        << u"150"_s << QStringList{u"200"_s, u"100"_s, u"150"_s} << u"0"_s << u"0.0"_s;
    QTest::newRow("150.5 on 150") << u"150"_s << QStringList{u"150.5"_s} << u"0.5"_s << u"0"_s;
    QTest::newRow("150,5 with a comma")
        << u"150"_s << QStringList{u"150,5"_s} << u"0.5"_s << u"0"_s;
    // 384.1 - 300 in binary floating point can end in a tail of stray digits; the page must show
    // 84.1 exactly.
    QTest::newRow("300 on 384.1 leaves exactly 84.1")
        << u"384.1"_s << QStringList{u"300"_s} << u"0"_s << u"84.1"_s;
    // An empty field counts as 0 received, unlike the refused texts below, which leave the due of
    // 150 - 100 = 50 in place.
    QTest::newRow("cleared after 100: all due again")
        << u"150"_s << QStringList{u"100"_s, QString()} << u"0"_s << u"150.0"_s;
    QTest::newRow("letters keep the last figures")
        << u"150"_s << QStringList{u"100"_s, u"12a"_s} << u"0"_s << u"50.0"_s;
    QTest::newRow("a negative amount keeps the last figures")
        << u"150"_s << QStringList{u"100"_s, u"-5"_s} << u"0"_s << u"50.0"_s;
    QTest::newRow("three decimals keep the last figures")
        << u"150"_s << QStringList{u"100"_s, u"1.125"_s} << u"0"_s << u"50.0"_s;
    // 0 received less a total of -20 is 20 to hand back, and nothing is due.
    QTest::newRow("a total below 0 opens with it handed back")
        << u"-20"_s << QStringList() << u"20.0"_s << u"0"_s;
}

void ShowPaymentPopUpTest::changeAndDue()
{
    QFETCH(QString, total);
    QFETCH(QStringList, typed);
    QFETCH(QString, change);
    QFETCH(QString, due);

    Shop shop;
    ShowPaymentPopUp* page = shop.open(checkout(total));
    QVERIFY(page != nullptr);
    if (typed.isEmpty())
        QCOMPARE(page->receivedField()->text(), u"0"_s);
    // setText() emits textChanged but not textEdited, and a validator does not stop it, so texts
    // such as "12a" reach the page whole.
    for (const QString& text : typed)
        page->receivedField()->setText(text);
    QCOMPARE(page->changeField()->text(), change);
    QCOMPARE(page->dueField()->text(), due);
    QVERIFY(page->changeField()->isReadOnly());
    QVERIFY(page->dueField()->isReadOnly());
}

void ShowPaymentPopUpTest::summary()
{
    Shop shop;
    // 2 x 150 + 25.5 = 325.5 for the lines, and the 58.6 of tax on top makes the 384.1 passed as
    // total.
    SaleCheckout c = checkout(u"384.1"_s, 2, u"150"_s);
    c.sale.productList->append(line(u"p2"_s, u"B2"_s, u"25.5"_s, 1));
    c.sale.vat = money(u"58.6"_s);
    c.sale.serviceCharge = Money();
    c.sale.discountAmount = money(u"0"_s);
    ShowPaymentPopUp* page = shop.open(c);
    QVERIFY(page != nullptr);
    // Counts the lines of the cart, not the 3 pieces in them.
    QCOMPARE(page->summaryValue(u"Produit total"_s), u"2"_s);
    QCOMPARE(page->summaryValue(u"Montant total"_s), u"XOF 325.5"_s);
    QCOMPARE(page->summaryValue(u"TVA / TPS"_s), u"XOF 58.6"_s);
    QCOMPARE(page->summaryValue(u"Expédition et service"_s), u"XOF 0.0"_s);
    QCOMPARE(page->summaryValue(u"Réduction"_s), u"XOF 0.0"_s);
    QCOMPARE(page->summaryValue(u"Total"_s), u"XOF 384.1"_s);
    QCOMPARE(page->paymentChoice()->count(), 5);
    QCOMPARE(page->paymentChoice()->currentText(), u"Espèce (Cash)"_s);
}

// With 100 received on 150 a due of 50 is left, which a customer of type "Invité" may not have.
void ShowPaymentPopUpTest::refusedBeforeTheOverlay_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");

    // An unreadable or negative amount is refused alike on both pages: see trade_screen_test.
    QTest::newRow("a guest leaving a due")
        << u"100"_s << u"Invité"_s << u"Fonction non autorisé pour un invité"_s;
}

void ShowPaymentPopUpTest::refusedBeforeTheOverlay()
{
    QFETCH(QString, received);
    QFETCH(QString, type);
    QFETCH(QString, message);

    Shop shop;
    ShowPaymentPopUp* page = shop.open(checkout(u"150"_s, 1, u"150"_s, false, type));
    QVERIFY(page != nullptr);
    page->receivedField()->setText(received);
    QVERIFY(!finish(page->submit()));
    QCOMPARE(shop.error(), message);
    // The refusal must leave nothing behind: the button works again, no sale is stored, and the
    // invoice counter keeps its 1, so no number is lost.
    QVERIFY(page->submitButton()->isEnabled());
    QVERIFY(storedAt(shop.store, shop.owner, "Sales Transition").is_null());
    QCOMPARE(storedAt(shop.store, shop.owner, "Personal Information/saleInvoiceCounter").get<int>(),
             1);
}

void ShowPaymentPopUpTest::submitStoresAndOpensTheInvoice()
{
    Shop shop;
    ShowPaymentPopUp* page = shop.open(checkout(u"150.5"_s));
    QVERIFY(page != nullptr);
    // Typed key by key with a decimal comma, so the text passes through the field's own input
    // handling: 150.5 - 100.25 leaves 50.25.
    page->receivedField()->clear();
    QTest::keyClicks(page->receivedField(), u"100,25"_s);
    page->paymentChoice()->setCurrentIndex(4);
    // Kept from before the submit, to compare with the due that is stored: the cashier has to have
    // seen the figure that is booked.
    const QString shownDue = page->dueField()->text();
    QCOMPARE(shownDue, u"50.25"_s);

    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    // Disabled from the first press.
    QVERIFY(!page->submitButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SaleInvoice*>(shop.app.router.current()) != nullptr,
                             10000);
    QCOMPARE(shop.app.overlay.kind(), Overlay::Kind::Success);
    QCOMPARE(shop.app.overlay.text(), u"Ajouté avec succès"_s);
    // The next sale's number is already in the profile.
    QCOMPARE(shop.app.providers.profileDetailsProvider.data()->saleInvoiceCounter, 2);
    // For good: the page beneath cannot store the sale again.
    QVERIFY(!page->submitButton()->isEnabled());
    QVERIFY(!finish(page->submit()));

    const Json sales = storedAt(shop.store, shop.owner, "Sales Transition");
    QCOMPARE(sales.size(), std::size_t(1));
    const Json sale = sales.begin().value();
    QCOMPARE(sale.at("invoiceNumber").get<std::string>(), std::string("1"));
    QCOMPARE(Money::fromJson(QJsonValue(sale.at("dueAmount").get<double>()))->toString(), shownDue);
    QCOMPARE(sale.at("amountReceipt").get<double>(), 100.25);
    QCOMPARE(sale.at("returnAmount").get<double>(), 0.0);
    QCOMPARE(sale.at("paymentType").get<std::string>(), std::string("Chèque"));
    // One piece of the 5 in stock is sold. The customer owed 100, and with 50.25 more the record
    // keeps a whole 150. The balance is read as an int, which drops any fraction of the 100.25
    // received.
    QCOMPARE(storedAt(shop.store, shop.owner, "Products/p1/productStock").get<std::string>(),
             std::string("4"));
    QCOMPARE(storedAt(shop.store, shop.owner, "Customers/c1/due").get<std::string>(),
             std::string("150"));
    QCOMPARE(
        storedAt(shop.store, shop.owner, "Personal Information/remainingShopBalance").get<int>(),
        100);
}

void ShowPaymentPopUpTest::cancelClosesThePage()
{
    Shop shop;
    // Taken with the blank page already pushed by Shop, so an equal depth afterwards means that
    // just the payment page was popped.
    const int depth = shop.app.router.depth();
    ShowPaymentPopUp* page = shop.open(checkout(u"150"_s));
    QVERIFY(page != nullptr);
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    QCOMPARE(shop.app.router.depth(), depth);
    QVERIFY(storedAt(shop.store, shop.owner, "Sales Transition").is_null());
}

void ShowPaymentPopUpTest::theRoadOfOneSale()
{
    Shop shop;
    PosSale* screen = shop.openSaleScreen();
    QVERIFY(screen != nullptr);
    int awa = -1;
    for (int i = 0; i < screen->customerBox()->count(); ++i) {
        if (screen->customerBox()->itemText(i).startsWith(u"Awa"_s))
            awa = i;
    }
    QVERIFY(awa > 0);
    screen->onCustomerChosen(awa);
    // The second tap on p1 raises the quantity of its line instead of adding a line, so the cart
    // has size 1 and the total is 2 x 150 = 300.
    screen->onProductTapped(u"p1"_s);
    screen->onProductTapped(u"p1"_s);
    QCOMPARE(screen->cart().size(), 1);
    ShowPaymentPopUp* page = shop.pay(screen, u"250"_s);
    QVERIFY(page != nullptr);
    QCOMPARE(page->summaryValue(u"Total"_s), u"XOF 300.0"_s);
    QVERIFY(finish(page->submit()));
    QVERIFY(qobject_cast<SaleInvoice*>(shop.app.router.current()) != nullptr);

    const Json sale = storedAt(shop.store, shop.owner, "Sales Transition").begin().value();
    QCOMPARE(sale.at("customerName").get<std::string>(), std::string("Awa"));
    QCOMPARE(sale.at("totalQuantity").get<int>(), 2);
    // 300 - 250 leaves 50, which is added to the 100 owed before; stock falls from 5 to 3, and the
    // balance rises by the 250 received, not by the total.
    QCOMPARE(sale.at("dueAmount").get<double>(), 50.0);
    QCOMPARE(storedAt(shop.store, shop.owner, "Products/p1/productStock").get<std::string>(),
             std::string("3"));
    QCOMPARE(storedAt(shop.store, shop.owner, "Customers/c1/due").get<std::string>(),
             std::string("150"));
    QCOMPARE(
        storedAt(shop.store, shop.owner, "Personal Information/remainingShopBalance").get<int>(),
        250);
    const Json journal = storedAt(shop.store, shop.owner, "Daily Transaction");
    QCOMPARE(journal.size(), std::size_t(1));
    QCOMPARE(journal.begin().value().at("type").get<std::string>(), std::string("Vente"));
}

void ShowPaymentPopUpTest::aSaleLeftUnsettledIsSettledBeforeItIsStoredAgain()
{
    Shop shop;
    PosSale* screen = shop.openSaleScreen();
    QVERIFY(screen != nullptr);
    screen->onProductTapped(u"p1"_s);
    ShowPaymentPopUp* page = shop.pay(screen, u"150"_s);
    QVERIFY(page != nullptr);
    QVERIFY(shop.submitUnsettledAndLeave(page));
    // The same screen object must be back in front, since the next payment uses the cart it still
    // holds.
    QVERIFY(shop.app.router.current()->isAncestorOf(screen));

    // The same cart paid again finds that sale stored instead of storing a second one.
    page = shop.pay(screen, u"150"_s);
    QVERIFY(page != nullptr);
    QVERIFY(finish(page->submit()));
    QVERIFY(qobject_cast<SaleInvoice*>(shop.app.router.current()) != nullptr);
    // Booked twice, these would read 2 sales, 2 journal entries, stock 3, balance 300 and counter
    // 3.
    QCOMPARE(storedAt(shop.store, shop.owner, "Sales Transition").size(), std::size_t(1));
    QCOMPARE(storedAt(shop.store, shop.owner, "Daily Transaction").size(), std::size_t(1));
    QCOMPARE(storedAt(shop.store, shop.owner, "Products/p1/productStock").get<std::string>(),
             std::string("4"));
    QCOMPARE(
        storedAt(shop.store, shop.owner, "Personal Information/remainingShopBalance").get<int>(),
        150);
    QCOMPARE(storedAt(shop.store, shop.owner, "Personal Information/saleInvoiceCounter").get<int>(),
             2);
    const Json sale = storedAt(shop.store, shop.owner, "Sales Transition").begin().value();
    QCOMPARE(sale.at("invoiceNumber").get<std::string>(), std::string("1"));
}

void ShowPaymentPopUpTest::aNumberLeftUnusedStaysWithTheScreen()
{
    Shop shop;
    // Seeded before the screen opens, so that p2 is among the products it can put in the cart.
    // With p1 the cart comes to 150 + 100 = 250.
    shop.store.seed({shop.owner.uid, "Products", "p2"}, {{"productName", "Article B2"},
                                                         {"productCode", "B2"},
                                                         {"productStock", "5"},
                                                         {"productSalePrice", "100"},
                                                         {"productPurchasePrice", "60"}});
    PosSale* screen = shop.openSaleScreen();
    QVERIFY(screen != nullptr);
    screen->onProductTapped(u"p1"_s);
    screen->onProductTapped(u"p2"_s);
    QCOMPARE(screen->cart().size(), 2);
    ShowPaymentPopUp* page = shop.pay(screen, u"250"_s);
    QVERIFY(page != nullptr);

    // Removed by another till meanwhile: refused with nothing written, before a number is taken.
    shop.store.send(shop.owner, "DELETE", "/" + shop.owner.uid + "/Products/p2.json");
    QVERIFY(!finish(page->submit()));
    QVERIFY(shop.app.overlay.messageBarText().contains(u"n’existe plus"_s));
    QCOMPARE(storedAt(shop.store, shop.owner, "Personal Information/saleInvoiceCounter").get<int>(),
             1);
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    QVERIFY(shop.app.router.current()->isAncestorOf(screen));

    // The cashier takes the line out: another cart, the same number.
    QTRY_COMPARE(screen->cartPanel()->rows().size(), 2);
    // Row 1 is p2, tapped second; what stays is one p1 for 150.
    QTest::mouseClick(screen->cartPanel()->rows().at(1).remove, Qt::LeftButton);
    QCOMPARE(screen->cart().size(), 1);
    page = shop.pay(screen, u"150"_s);
    QVERIFY(page != nullptr);
    QVERIFY(finish(page->submit()));
    QVERIFY(qobject_cast<SaleInvoice*>(shop.app.router.current()) != nullptr);
    // Two submits and two carts, but one sale: it carries number 1, and only now has the counter
    // moved to 2.
    const Json sales = storedAt(shop.store, shop.owner, "Sales Transition");
    QCOMPARE(sales.size(), std::size_t(1));
    QCOMPARE(sales.begin().value().at("invoiceNumber").get<std::string>(), std::string("1"));
    QCOMPARE(storedAt(shop.store, shop.owner, "Personal Information/saleInvoiceCounter").get<int>(),
             2);
}

// Left unsettled in one shop, a sale is not what the sale screen of another shop books.
void ShowPaymentPopUpTest::aSaleLeftUnsettledStaysWithItsShop()
{
    Shop shop;
    PosSale* screen = shop.leaveASaleUnsettled();
    QVERIFY(screen != nullptr);
    // This owner signs in to the same app object, so whatever the app keeps between sessions is
    // still there and could be mixed up.
    const Account other = shop.store.signUpOwner("autre@example.com");
    shop.stock(other, "0");
    signOut(shop.app.context);
    shop.app.signIn(other);
    screen = shop.openSaleScreen();
    QVERIFY(screen != nullptr);
    // The same product, quantity and received amount as in the first shop, so the cart itself
    // gives nothing to tell the two sales apart.
    screen->onProductTapped(u"p1"_s);
    ShowPaymentPopUp* page = shop.pay(screen, u"1000"_s);
    QVERIFY(page != nullptr);
    QVERIFY(page->isVisible());
    QVERIFY2(finish(page->submit()), qPrintable(shop.app.overlay.messageBarText()));
    QVERIFY(qobject_cast<SaleInvoice*>(shop.app.router.current()) != nullptr);
    // Had the new sale been taken for the unsettled one, this shop would have none; the first shop
    // keeps the one whose answer was lost.
    QCOMPARE(storedAt(shop.store, other, "Sales Transition").size(), std::size_t(1));
    QCOMPARE(storedAt(shop.store, shop.owner, "Sales Transition").size(), std::size_t(1));
}

QTEST_MAIN(ShowPaymentPopUpTest)
#include "show_payment_pop_up_test.moc"
