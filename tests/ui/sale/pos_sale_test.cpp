/*
 * Runs the sale screen against a local store, from scanned codes and customer choice to the cart,
 * its amounts and the payment request. Most tests build a Counter, which seeds a shop, signs its
 * owner in and opens the screen; they wait for ready() and then act through key strokes, clicks or
 * the screen's own handlers. Reads finish in the event loop, so whatever depends on them is polled
 * with the QTRY macros. Tests of the cart panel or the serial picker alone build that widget in a
 * bare window, without a store. The messages and price levels compared are the French texts the
 * screen shows.
 */
#include "ui/sale/pos_sale.h"

#include "ui/sale/cart_panel.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/serial_picker.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/sale/trade_shop.h"
#include "ui/shell/text_widgets.h"
#include "ui/frame_fit.h"
#include "ui/shown_whole.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;
using tq::store::Json;

namespace {

// Each product stands for one case of the tests, so a changed stock or price shifts expected carts
// and totals further down. The helper's arguments after the key are code, stock, retail price,
// wholesale price and serial numbers.
void seedShop(RunningStore& store, const Account& owner)
{
    const auto product = [&](const char* key, const char* code, const char* stock,
                             const char* price, const char* wholesale, const Json& serials) {
        store.seed({owner.uid, "Products", key},
                   pricedProduct(code, stock,
                                 {{"productSalePrice", price},
                                  {"productWholeSalePrice", wholesale},
                                  {"productPurchasePrice", "100"}},
                                 serials));
    };
    product("-P1", "A1", "5", "150", "120", Json::array());
    product("-P2", "B2", "1", "25.5", "20", Json::array());
    product("-P3", "Z0", "0", "10", "8", Json::array());
    product("-P4", "SER", "3", "900", "850", Json::array({"S1", "S2", "S3"}));
    // NP has no price at either level, while WS and WSER lack the wholesale one alone. That
    // separates a product that cannot be sold from one that can be sold at retail.
    product("-P5", "NP", "4", "", "", Json::array());
    product("-P6", "WS", "4", "300", "", Json::array());
    product("-P7", "WSER", "2", "300", "", Json::array({"W1", "W2"}));
    // This code and the next share the prefix 615 and part at the fourth digit, so typing 615 must
    // leave two cards and a whole code one.
    product("-P8", "6151234567890", "9", "500", "450", Json::array());
    product("-P9", "6159999999999", "9", "500", "450", Json::array());
    // Bakary and Moussa share the phone 222, so a test can tell whether a customer is found by
    // store key or by phone. Ndiaye's type is not a price level, and Sotiba is a supplier who must
    // not be offered as a buyer.
    seedParties(store, owner,
                {{"-C1", "Awa", "111", "Détaillant", "25"},
                 {"-C2", "Bakary", "222", "Grossiste", "40"},
                 {"-C3", "Moussa", "222", "Grossiste", "5"},
                 {"-C4", "Sotiba", "333", "Fournisseur", "0"},
                 {"-C5", "Keita", "444", "Marchand", "0"},
                 {"-C6", "Ndiaye", "555", "Revendeur", "7"}});
}

// A signed-in shop with the sale screen open and its reads done.
struct Counter {
    // `more` stores what a test adds to the shop before the till reads it.
    explicit Counter(const std::function<void(RunningStore&, const Account&)>& more = {})
        : owner(store.signUpOwner("caisse@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        // Both seedings come before the sign-in and before the screen is built, so the first read
        // already finds all the records.
        seedShop(store, owner);
        if (more)
            more(store, owner);
        app.signIn(owner);
        screen = new PosSale(app.context);
        app.router.pushPage(screen);
        app.window.show();
    }
    // The box holds the walk-in entry from the start, so a count above 1 shows that stored
    // customers have arrived. A shop without a customer to list would not become ready.
    bool ready() const
    {
        const ProviderScope& p = app.providers;
        return screen->isReady() && p.productProvider.data() && p.allCustomerProvider.data() &&
               screen->customerBox()->count() > 1;
    }
    // Types like a scanner: the characters of the code, then Return. The keys go straight to the
    // code field, so this does not prove that the field has the focus.
    void scan(const QString& code)
    {
        QTest::keyClicks(screen->codeField(), code);
        QTest::keyClick(screen->codeField(), Qt::Key_Return);
    }
    // Matches the start of the entry's text, so the name is enough whatever follows it. Returns -1
    // when no entry fits, which customerChoice uses to show that the supplier is left out.
    int entryOf(const QString& name) const
    {
        QComboBox* box = screen->customerBox();
        for (int i = 0; i < box->count(); ++i) {
            if (box->itemText(i).startsWith(name))
                return i;
        }
        return -1;
    }
    // An overlay of another kind gives a null string, which compares equal to the empty text
    // expected where no error should show.
    QString error() const
    {
        return app.overlay.kind() == Overlay::Kind::Error ? app.overlay.text() : QString();
    }
    QString quantities() const // "A1:2,B2:1"
    {
        QStringList shown;
        for (const AddToCartModel& line : screen->cart())
            shown.append(line.product_id.toString() + u':' + QString::number(line.quantity));
        return shown.join(u',');
    }

    // Members are built in this order: the owner is signed up in the store, and the app needs the
    // store and the folder. On destruction the app goes first, while the store it talks to still
    // exists.
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
    PosSale* screen = nullptr;
};

} // namespace

class PosSaleTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Keeps what the till writes to Qt's standard paths in test locations, apart from the user's
    // own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void scanning_data();
    void scanning();
    void customerChoice_data();
    void customerChoice();
    void aLevelChangeFallsBackToTheWalkInCustomer();
    void aReloadKeepsTheChosenCustomerAsStored();
    void aSerialProductOpensThePicker();
    void aCartIsFilledAndPaidFromTheKeyboard();
    void cartPanelEntries_data();
    void cartPanelEntries();
    void strayInputChangesNothing();
    void quickClicksOnTwoNumbersPickBoth();
    void aScanFiltersTheGridOnce_data();
    void aScanFiltersTheGridOnce();
    void aRefusedAmountShowsTheKeptOneOnLeaving();
    void aScanInThePickerIsNeverDropped_data();
    void aScanInThePickerIsNeverDropped();
    void theCodeFieldTakesTheFocusWhenTheScreenOpens_data();
    void theCodeFieldTakesTheFocusWhenTheScreenOpens();
    void theWidestLinesShowWhole_data();
    void theWidestLinesShowWhole();
};

// `cart` is written as Counter::quantities() prints it, with an empty text for an empty cart.
void PosSaleTest::scanning_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("cart");
    QTest::addColumn<QString>("error");

    const QString retail = u"Détaillant"_s;
    const QString wholesale = u"Grossiste"_s;
    QTest::newRow("the same code twice with stock 5")
        << retail << QStringList{u"A1"_s, u"A1"_s} << u"A1:2"_s << QString();
    // The first scan uses up the stock of 1. The second is refused and leaves the line at 1, with
    // another message than a product whose stock is 0 from the start.
    QTest::newRow("the same code twice with stock 1")
        << retail << QStringList{u"B2"_s, u"B2"_s} << u"B2:1"_s << u"Rupture de stock"_s;
    QTest::newRow("a code in another case is not found")
        << retail << QStringList{u"a1"_s} << QString() << u"Pas trouvé"_s;
    QTest::newRow("a stock of 0 is refused")
        << retail << QStringList{u"Z0"_s} << QString() << u"Produit en rupture de stock"_s;
    QTest::newRow("a product without a price cannot be sold")
        << retail << QStringList{u"NP"_s} << QString() << u"Prix invalide"_s;
    QTest::newRow("two products make two lines")
        << retail << QStringList{u"A1"_s, u"B2"_s} << u"A1:1,B2:1"_s << QString();
    // A missing wholesale price must neither count as 0 nor fall back to the retail price of 300.
    QTest::newRow("an empty wholesale price is refused, not sold at 0")
        << wholesale << QStringList{u"WS"_s} << QString() << u"Prix invalide"_s;
    // The price is checked before the serial numbers are asked for, so the picker must not open
    // for something that cannot be sold.
    QTest::newRow("an empty wholesale price of a serial product opens no picker")
        << wholesale << QStringList{u"WSER"_s} << QString() << u"Prix invalide"_s;
    QTest::newRow("the same product at retail sells")
        << retail << QStringList{u"WS"_s} << u"WS:1"_s << QString();
}

void PosSaleTest::scanning()
{
    QFETCH(QString, level);
    QFETCH(QStringList, codes);
    QFETCH(QString, cart);
    QFETCH(QString, error);

    Counter counter;
    QTRY_VERIFY(counter.ready());
    // The screen opens at retail, so those rows run at the level it starts with and the wholesale
    // rows alone go through the level change.
    if (level != counter.screen->level())
        counter.screen->onLevelChosen(level);
    for (const QString& code : std::as_const(codes))
        counter.scan(code);
    QCOMPARE(counter.quantities(), cart);
    QCOMPARE(counter.error(), error);
    QVERIFY(!counter.screen->serialPicker());
    // After a refusal as after a sale the field is empty and focused. Otherwise the next scan
    // would be appended to the old code or land elsewhere.
    QCOMPARE(counter.screen->codeField()->text(), QString());
    QVERIFY(counter.screen->codeField()->hasFocus());
}

// `cartKept` tells whether the product scanned before the last choice is still there afterwards.
// It goes when that choice changes the price level, since its price belonged to the former one.
void PosSaleTest::customerChoice_data()
{
    QTest::addColumn<QStringList>("choices"); // a product is scanned before the last one
    QTest::addColumn<QString>("customerKey");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("cartKept");
    QTest::addColumn<QString>("due");

    QTest::newRow("a wholesale customer at retail empties the cart")
        << QStringList{u"Bakary"_s} << u"-C2"_s << u"Grossiste"_s << false << u"XOF 40"_s;
    // Bakary has already moved the screen to wholesale when A1 is scanned, so Moussa changes no
    // level and the cart stays. The key -C3 shows that the shared phone 222 did not lead back to
    // Bakary.
    QTest::newRow("a second wholesale customer with the same phone keeps the cart")
        << QStringList{u"Bakary"_s, u"Moussa"_s} << u"-C3"_s << u"Grossiste"_s << true
        << u"XOF 5"_s;
    // A1 is scanned at Keita's level, so the return to retail empties the cart. The walk-in
    // customer has no store key and owes nothing.
    QTest::newRow("the walk-in customer after a dealer returns to retail")
        << QStringList{u"Keita"_s, u"Indéfini"_s} << QString() << u"Détaillant"_s << false
        << u"XOF 0"_s;
    // "Revendeur" is not a price level, so the screen stays at retail and keeps the cart, yet the
    // customer's own key and due of 7 are taken over.
    QTest::newRow("a type that is no price level buys at retail")
        << QStringList{u"Ndiaye"_s} << u"-C6"_s << u"Détaillant"_s << true << u"XOF 7"_s;
}

void PosSaleTest::customerChoice()
{
    QFETCH(QStringList, choices);
    QFETCH(QString, customerKey);
    QFETCH(QString, level);
    QFETCH(bool, cartKept);
    QFETCH(QString, due);

    Counter counter;
    QTRY_VERIFY(counter.ready());
    // The supplier is not in the list, and entry 0 is the walk-in customer, selected on opening.
    QCOMPARE(counter.entryOf(u"Sotiba"_s), -1);
    QCOMPARE(counter.screen->customerBox()->itemText(0), u"Indéfini"_s);
    QCOMPARE(counter.screen->customerBox()->currentIndex(), 0);
    for (int i = 0; i < choices.size(); ++i) {
        // Scanned just before the last choice, so that an earlier choice cannot empty the cart and
        // hide what the last one does.
        if (i == choices.size() - 1)
            counter.scan(u"A1"_s);
        counter.screen->onCustomerChosen(counter.entryOf(choices[i]));
    }
    QCOMPARE(counter.screen->selectedCustomer().storeKey, customerKey);
    QCOMPARE(counter.screen->level(), level);
    QCOMPARE(counter.screen->levelBox()->currentText(), level);
    QCOMPARE(counter.screen->cart().isEmpty(), !cartKept);
    QCOMPARE(counter.screen->dueLabel()->text(), due);
}

// The chosen customer belongs to the former level, so the change drops both the customer and the
// cart.
void PosSaleTest::aLevelChangeFallsBackToTheWalkInCustomer()
{
    Counter counter;
    QTRY_VERIFY(counter.ready());
    counter.screen->onCustomerChosen(counter.entryOf(u"Awa"_s));
    counter.scan(u"A1"_s);
    counter.screen->onLevelChosen(u"Grossiste"_s);
    QVERIFY(counter.screen->cart().isEmpty());
    // The box shows no entry at all, although the sale now stands in the walk-in customer's name,
    // "Indéfini" with the phone "00".
    QCOMPARE(counter.screen->customerBox()->currentIndex(), -1);
    QCOMPARE(counter.screen->dueLabel()->text(), u"XOF 0"_s);
    QCOMPARE(counter.screen->selectedCustomer().customerName, u"Indéfini"_s);
    QCOMPARE(counter.screen->selectedCustomer().phoneNumber, u"00"_s);
    // The same product now enters at the wholesale price of 120 instead of 150, so the new level
    // applies to later scans too.
    counter.scan(u"A1"_s);
    QCOMPARE(counter.screen->cart().at(0).sub_total.toString(), u"120"_s);
}

void PosSaleTest::aReloadKeepsTheChosenCustomerAsStored()
{
    Counter counter;
    QTRY_VERIFY(counter.ready());
    ProviderBase& customers = counter.app.providers.allCustomerProvider;

    // A new due reaches the chosen customer.
    counter.screen->onCustomerChosen(counter.entryOf(u"Awa"_s));
    // Written straight to the store, behind the till's back, as another till would do. The due is
    // stored as a JSON string, hence the inner quotes.
    counter.store.send(counter.owner, "PUT", "/" + counter.owner.uid + "/Customers/-C1/due.json",
                       "\"60\"");
    // The refresh makes the till read the customers again. The answer comes later, so the next
    // line polls for the new due.
    customers.refresh();
    QTRY_COMPARE(counter.screen->selectedCustomer().dueAmount, u"60"_s);
    QCOMPARE(counter.screen->dueLabel()->text(), u"XOF 60"_s);

    // Removed meanwhile, it gives way to the walk-in customer.
    counter.store.send(counter.owner, "DELETE", "/" + counter.owner.uid + "/Customers/-C1.json");
    customers.refresh();
    QTRY_VERIFY(counter.screen->selectedCustomer().storeKey.isEmpty());
    QCOMPARE(counter.screen->selectedCustomer().customerName, u"Indéfini"_s);
    QCOMPARE(counter.screen->dueLabel()->text(), u"XOF 0"_s);
    // As after a level change, the box is left without a selection instead of pointing at whoever
    // moved into the removed entry's place.
    QCOMPARE(counter.screen->customerBox()->currentIndex(), -1);
}

void PosSaleTest::aSerialProductOpensThePicker()
{
    Counter counter;
    QTRY_VERIFY(counter.ready());
    counter.scan(u"SER"_s);
    QTRY_VERIFY(counter.screen->serialPicker());
    SerialPicker* picker = counter.screen->serialPicker();
    // Submitting without a number must be refused with the picker still open, or a serial product
    // could enter the cart without a serial number.
    QTest::mouseClick(picker->submitButton(), Qt::LeftButton);
    QCOMPARE(counter.error(), u"Sélectionnez au moins un numéro de série"_s);
    QVERIFY(counter.screen->cart().isEmpty());
    QVERIFY(picker->isVisible());

    // Return in the search field picks the number typed, and S3 is then picked by a direct call.
    // Both ways must feed the same selection.
    QTest::keyClicks(picker->searchField(), u"S2"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    QCOMPARE(picker->searchField()->text(), QString());
    picker->pick(u"S3"_s);
    QCOMPARE(picker->available(), QStringList{u"S1"_s});
    QTest::mouseClick(picker->submitButton(), Qt::LeftButton);
    QCOMPARE(counter.quantities(), u"SER:2"_s);
    // The line's quantity is the count of its serial numbers, two here, and they keep the order in
    // which they were picked.
    QCOMPARE(counter.screen->saleCart().serialsOf(0), (QStringList{u"S2"_s, u"S3"_s}));

    // Its plus opens the picker again on the line's numbers; "Annuler" changes nothing.
    QTRY_COMPARE(counter.screen->cartPanel()->rows().size(), 1);
    QTest::mouseClick(counter.screen->cartPanel()->rows().at(0).plus, Qt::LeftButton);
    // The wait asks for a picker other than the one submitted above, so that one cannot pass for
    // the reopened picker.
    QTRY_VERIFY(counter.screen->serialPicker() && counter.screen->serialPicker() != picker);
    picker = counter.screen->serialPicker();
    QCOMPARE(picker->selection(), (QStringList{u"S2"_s, u"S3"_s}));
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    QCOMPARE(counter.quantities(), u"SER:2"_s);
}

void PosSaleTest::aCartIsFilledAndPaidFromTheKeyboard()
{
    Counter counter;
    QTRY_VERIFY(counter.ready());
    std::optional<SaleCheckout> paid;
    // The hook receives the checkout when payment is asked for. An empty `paid` further down would
    // mean that the button did nothing.
    counter.screen->setPaymentHook([&paid](const SaleCheckout& checkout) { paid = checkout; });
    QTRY_VERIFY(counter.screen->codeField()->hasFocus());
    counter.scan(u"A1"_s);
    counter.scan(u"A1"_s);
    counter.scan(u"B2"_s);

    // Tab from the code field to the amounts: service 50, VAT 18 %, then on to "Paiement".
    const auto tab = [] {
        // The key goes to whichever widget has the focus, so the test follows the real tab order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    CartPanel* panel = counter.screen->cartPanel();
    // The limit of ten steps makes a broken tab order fail at the comparison below instead of
    // looping without end.
    for (int i = 0; i < 10 && QApplication::focusWidget() != panel->serviceEntry(); ++i)
        tab();
    QCOMPARE(QApplication::focusWidget(), panel->serviceEntry());
    // Selecting the field's content first makes the typed 50 replace it rather than extend it.
    panel->serviceEntry()->selectAll();
    QTest::keyClicks(panel->serviceEntry(), u"50"_s);
    tab();
    QCOMPARE(QApplication::focusWidget(), panel->vatPercentEntry());
    QTest::keyClicks(panel->vatPercentEntry(), u"18"_s);
    // The cart is 2 x 150 + 25.5 = 325.5, and 18 % of it is 58.59, shown as 58.6. The service
    // charge is not taxed: with the 50 included the VAT would be 67.59.
    QCOMPARE(panel->vatAmountEntry()->text(), u"58.6"_s);
    for (int i = 0; i < 5 && QApplication::focusWidget() != panel->paymentButton(); ++i)
        tab();
    QCOMPARE(QApplication::focusWidget(), panel->paymentButton());
    // 325.5 + 50 of service + 58.6 of VAT = 434.1, so the rounded VAT is what enters the total.
    QCOMPARE(panel->totalLabel()->text(), u"XOF 434.1"_s);
    // Space is the key that presses a focused button in Qt, so no mouse is needed to the end.
    QTest::keyClick(panel->paymentButton(), Qt::Key_Space);

    QVERIFY(paid.has_value());
    const SaleTransactionModel& sale = paid->sale;
    QCOMPARE(sale.customerName, u"Indéfini"_s);
    QCOMPARE(sale.customerPhone, u"00"_s);
    QCOMPARE(sale.customerType, u"Détaillant"_s);
    QCOMPARE(sale.invoiceNumber, u"1"_s);
    // The checkout holds the figures as shown: 434.10 in all and a VAT of 58.60, not the unrounded
    // 58.59.
    QCOMPARE(sale.totalAmount, Money::fromHundredths(43410));
    QCOMPARE(sale.serviceCharge, Money::fromWhole(50));
    QCOMPARE(sale.vat, Money::fromHundredths(5860));
    // Each line carries the store key of its product, not just the code that was scanned.
    QCOMPARE(sale.productList->at(0).storeKey, u"-P1"_s);
    QCOMPARE(sale.productList->at(1).storeKey, u"-P2"_s);
    QVERIFY(paid->customer.storeKey.isEmpty());
    // The screen stays beneath with its cart.
    QCOMPARE(counter.quantities(), u"A1:2,B2:1"_s);
}

// The rows start from two A1 at 150 and one B2 at 25.5, so 325.5 in total. `typed` goes in
// character by character, and the expected state is the one after the last character.
void PosSaleTest::cartPanelEntries_data()
{
    QTest::addColumn<QString>("entry"); // vat%, vat$, disc%, disc$, service, quantity, price
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("entryAfter");
    QTest::addColumn<QString>("pairAfter"); // the paired entry, or the first line's total
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("error");

    // 18 % of 325.5 is 58.59, rounded to 58.6, which makes the total 384.1.
    QTest::newRow("VAT 18 % fills its XOF entry")
        << u"vat%"_s << u"18"_s << u"18"_s << u"58.6"_s << u"XOF 384.1"_s << QString();
    // 33 / 325.5 is 10.14 %, shown as 10.1. The total falls by the 33 typed, to 292.5, and is not
    // worked out again from the rounded rate, which would give about 292.6.
    QTest::newRow("a discount of 33 XOF shows its rate")
        << u"disc$"_s << u"33"_s << u"33"_s << u"10.1"_s << u"XOF 292.5"_s << QString();
    // 1 and 15 are valid rates on the way to 150. The refusal has to drop the discount of 15 % as
    // well, so the total is back at 325.5.
    QTest::newRow("a discount of 150 % empties both entries")
        << u"disc%"_s << u"150"_s << QString() << QString() << u"XOF 325.5"_s
        << u"Saisissez une remise valide"_s;
    QTest::newRow("a service charge in letters is refused")
        << u"service"_s << u"abc"_s << u"abc"_s << QString() << u"XOF 325.5"_s
        << u"Entrez un montant valide"_s;
    // 7 exceeds the stock of 5. The field is emptied, but the line keeps its quantity of 2 and its
    // total of 300.
    QTest::newRow("a quantity over the stock empties the field and keeps the quantity")
        << u"quantity"_s << u"7"_s << QString() << u"300.0"_s << u"XOF 325.5"_s
        << u"Rupture de stock"_s;
    QTest::newRow("a typed quantity within the stock counts at once")
        << u"quantity"_s << u"3"_s << u"3"_s << u"450.0"_s << u"XOF 475.5"_s << QString();
    // 12 is accepted before the letter arrives, so the line is 2 x 12 = 24 and the cart 24 + 25.5
    // = 49.5. The refused text stays in the field.
    QTest::newRow("typed 12a, the price stays 12")
        << u"price"_s << u"12a"_s << u"12a"_s << u"24.0"_s << u"XOF 49.5"_s
        << u"Entrez un prix valide"_s;
    // Typed digit by digit: the last one takes the total beyond what an amount can be.
    QTest::newRow("a service charge beyond the bound keeps the one before")
        << u"service"_s << u"1000000000000000"_s << u"1000000000000000"_s << QString()
        << u"XOF 100000000000325.5"_s << u"Montant trop grand"_s;
    // The last zero is refused, so the price keeps the fifteen digits before it: 2 x
    // 100000000000000 is the line's total, and B2 adds 25.5.
    QTest::newRow("a price beyond the bound keeps the one before")
        << u"price"_s << u"1000000000000000"_s << u"1000000000000000"_s << u"200000000000000.0"_s
        << u"XOF 200000000000025.5"_s << u"Montant trop grand"_s;
}

void PosSaleTest::cartPanelEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, entryAfter);
    QFETCH(QString, pairAfter);
    QFETCH(QString, total);
    QFETCH(QString, error);

    // The window comes before the panel, which is its child on the stack. The panel is then
    // destroyed first and leaves its parent; the other way round the window would try to delete
    // it.
    QWidget window;
    Overlay overlay(&window);
    SaleCart cart;
    ProductModel first;
    first.productCode = u"A1"_s;
    first.productStock = u"5"_s;
    ProductModel second = first;
    second.productCode = u"B2"_s;
    // addOne() returns the error text, so an empty string means that the product was added.
    QCOMPARE(cart.addOne(first, Money::fromWhole(150)), QString());
    cart.submitQuantity(0, u"2"_s);
    QCOMPARE(cart.addOne(second, Money::fromHundredths(2550)), QString());
    CartPanel panel(cart, overlay, &window);
    window.show();

    const CartPanel::Row& row = panel.rows().at(0);
    // Maps the names used in the rows to the field typed into and the widget that must follow it.
    // A name without an entry here would give null pointers, so new rows need their name in this
    // table.
    const QHash<QString, QPair<QLineEdit*, QWidget*>> entries = {
        {u"vat%"_s, {panel.vatPercentEntry(), panel.vatAmountEntry()}},
        {u"vat$"_s, {panel.vatAmountEntry(), panel.vatPercentEntry()}},
        {u"disc%"_s, {panel.discountPercentEntry(), panel.discountAmountEntry()}},
        {u"disc$"_s, {panel.discountAmountEntry(), panel.discountPercentEntry()}},
        {u"service"_s, {panel.serviceEntry(), nullptr}},
        {u"quantity"_s, {row.quantity, row.total}},
        {u"price"_s, {row.price, row.total}},
    };
    const auto [field, pair] = entries.value(entry);
    // The old content is selected so that the first key replaces it.
    field->selectAll();
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), entryAfter);
    // The partner is an entry for the VAT and the discount and a label for a line's total. The
    // service charge has none: both casts give null and `pairAfter` is not compared.
    if (auto* paired = qobject_cast<QLineEdit*>(pair))
        QCOMPARE(paired->text(), pairAfter);
    else if (auto* shown = qobject_cast<QLabel*>(pair))
        QCOMPARE(shown->text(), pairAfter);
    QCOMPARE(panel.totalLabel()->text(), total);
    QCOMPARE(overlay.kind() == Overlay::Kind::Error ? overlay.text() : QString(), error);
}

void PosSaleTest::strayInputChangesNothing()
{
    Counter counter;
    QTRY_VERIFY(counter.ready());
    counter.scan(u"A1"_s);

    // A wheel turned over a closed drop-down leaves the level, the customer and the cart.
    for (QComboBox* box : {counter.screen->levelBox(), counter.screen->customerBox()}) {
        const QPoint centre = box->rect().center();
        // An angle of -120 is one notch of a common wheel, towards the next entry. A combo box
        // would normally follow it, which would change the level or the customer and could empty
        // the cart.
        QWheelEvent wheel(centre, box->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers the event before it returns, so the checks below need no wait.
        QApplication::sendEvent(box, &wheel);
    }
    QCOMPARE(counter.screen->level(), u"Détaillant"_s);
    QCOMPARE(counter.quantities(), u"A1:1"_s);

    // A double click in the serial picker moves one number, not the one that slides under it.
    counter.scan(u"SER"_s);
    QTRY_VERIFY(counter.screen->serialPicker());
    SerialPicker* picker = counter.screen->serialPicker();
    QListWidget* available = picker->availableList();
    QCOMPARE(available->count(), 3);
    // Item rectangles are given in the viewport's coordinates, which is why the mouse events go to
    // the viewport and not to the list.
    const QPoint first = available->visualItemRect(available->item(0)).center();
    // As a window sees it: a click, then the press that makes it a double click, and its release.
    QTest::mouseClick(available->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseDClick(available->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseRelease(available->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    // After the first click S2 stands under the pointer. The double click must not pick it, so S1
    // is the whole selection.
    QCOMPARE(picker->selection(), QStringList{u"S1"_s});
    QCOMPARE(picker->available(), (QStringList{u"S2"_s, u"S3"_s}));
}

void PosSaleTest::quickClicksOnTwoNumbersPickBoth()
{
    QWidget window;
    // The picker starts with four free numbers and none chosen. Declared after its parent window,
    // it is destroyed before it.
    SerialPicker picker({u"S1"_s, u"S2"_s, u"S3"_s, u"S4"_s}, {}, &window);
    window.show();
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QListWidget* available = picker.availableList();
    QVERIFY(available->isVisible());
    const QPoint first = available->visualItemRect(available->item(0)).center();
    // Both spots are measured before the first click, because the list moves up once S1 is gone.
    const QPoint third = available->visualItemRect(available->item(2)).center();
    // Well within the double-click interval of each other, on two spots: two picks. The
    // third spot holds S4 once S1 has left the list.
    QTest::mouseClick(available->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseClick(available->viewport(), Qt::LeftButton, Qt::NoModifier, third);
    // S4 rather than S3 shows that the second click counted by itself and read the list as it
    // stood by then.
    QCOMPARE(picker.selection(), (QStringList{u"S1"_s, u"S4"_s}));
    QCOMPARE(picker.available(), (QStringList{u"S2"_s, u"S3"_s}));
}

// `filters` is an upper limit on the grid's model resets, so a grid that filters again at each of
// the thirteen digits would fail.
void PosSaleTest::aScanFiltersTheGridOnce_data()
{
    QTest::addColumn<QString>("typed"); // sent at once, as a scanner does; "\r" is Enter
    QTest::addColumn<QString>("cart");
    QTest::addColumn<int>("cards");   // -1: all of them, as before
    QTest::addColumn<int>("filters"); // at most

    // Enter turns the code into a cart line and empties the field, so the whole grid must be shown
    // at the end.
    QTest::newRow("a code and Enter: the line, the grid as it was")
        << u"6151234567890\r"_s << u"6151234567890:1"_s << -1 << 1;
    QTest::newRow("a code without Enter: filtered once")
        << u"6151234567890"_s << QString() << 1 << 1;
    QTest::newRow("the start of two codes") << u"615"_s << QString() << 2 << 1;
}

void PosSaleTest::aScanFiltersTheGridOnce()
{
    QFETCH(QString, typed);
    QFETCH(QString, cart);
    QFETCH(int, cards);
    QFETCH(int, filters);

    Counter counter;
    QTRY_VERIFY(counter.ready());
    ProductGrid* grid = counter.screen->grid();
    const int all = grid->shownCount();
    // With more than two products shown at first, the expected one or two cards cannot be mistaken
    // for an unfiltered grid.
    QVERIFY(all > 2);
    QVERIFY(grid->isVisible());
    // One reset of the model stands for one filtering. The spy starts once the shop is read, so
    // the resets of the first load are not counted.
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    QLineEdit* field = counter.screen->codeField();
    for (QChar c : typed) {
        // Return has its own key, and the other characters are turned into keys by their digit
        // value. The typed texts may therefore hold digits and "\r" alone.
        const Qt::Key key = c == u'\r' ? Qt::Key_Return : Qt::Key(Qt::Key_0 + c.digitValue());
        const QString text = c == u'\r' ? u"\r"_s : QString(c);
        // Posted events wait in the queue, which owns them from here on, and reach the field in
        // one burst. keyClicks() would deliver each key before sending the next.
        QCoreApplication::postEvent(field,
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(field,
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    QTRY_COMPARE(field->text(), typed.endsWith(u'\r') ? QString() : typed);
    QTRY_COMPARE(grid->shownCount(), cards < 0 ? all : cards);
    // Lets work that is already queued run, so that one more filtering right behind the expected
    // one is still counted.
    QCoreApplication::processEvents();
    QCOMPARE(counter.quantities(), cart);
    QVERIFY(resets.count() <= filters);
}

// A refused text may stay visible while it is being typed, but not once the entry is finished, or
// the field would contradict the total.
void PosSaleTest::aRefusedAmountShowsTheKeptOneOnLeaving()
{
    QWidget window;
    Overlay overlay(&window);
    SaleCart cart;
    CartPanel panel(cart, overlay, &window);
    window.show();
    QLineEdit* service = panel.serviceEntry();
    service->setFocus();
    service->selectAll();
    QTest::keyClicks(service, u"20"_s);
    QTest::keyClicks(service, u"x"_s);
    QCOMPARE(service->text(), u"20x"_s);
    // The field reads "20x" while the cart keeps 20, the last amount it accepted.
    QCOMPARE(cart.serviceCharge(), Money::fromWhole(20));
    // Return ends the entry, and the field goes back to the 20 that the cart holds. The cart has
    // no lines, so the service charge is the whole total.
    QTest::keyClick(service, Qt::Key_Return);
    QCOMPARE(service->text(), u"20"_s);
    QCOMPARE(panel.totalLabel()->text(), u"XOF 20.0"_s);
}

// S1 is already picked when the row's text is typed, so it belongs to each expected selection, and
// a refused scan leaves it alone.
void PosSaleTest::aScanInThePickerIsNeverDropped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("selection");

    QTest::newRow("a number of the product is picked")
        << u"S3"_s << QString() << QStringList{u"S1"_s, u"S3"_s};
    // Scanned twice, the number is neither dropped nor listed a second time, and no error is
    // shown.
    QTest::newRow("a number picked already stays picked")
        << u"S1"_s << QString() << QStringList{u"S1"_s};
    QTest::newRow("another product's code") << u"A1"_s << u"Pas trouvé"_s << QStringList{u"S1"_s};
    QTest::newRow("a number in another case") << u"s2"_s << u"Pas trouvé"_s << QStringList{u"S1"_s};
    // "S" begins all three numbers, but Return asks for a whole number and does not settle for a
    // partial match.
    QTest::newRow("a part of a number") << u"S"_s << u"Pas trouvé"_s << QStringList{u"S1"_s};
}

void PosSaleTest::aScanInThePickerIsNeverDropped()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QStringList, selection);
    Counter counter;
    QTRY_VERIFY(counter.ready());
    counter.scan(u"SER"_s);
    QTRY_VERIFY(counter.screen->serialPicker());
    SerialPicker* picker = counter.screen->serialPicker();
    picker->pick(u"S1"_s);
    QVERIFY(picker->searchField()->isVisible());
    QTest::keyClicks(picker->searchField(), typed);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    QCOMPARE(counter.error(), error);
    QCOMPARE(picker->searchField()->text(), QString());
    QCOMPARE(picker->selection(), selection);
    // A scan that is not found must not close the picker, since the selection made so far would go
    // with it.
    QVERIFY(picker->isVisible());
    // The next scan goes on in the emptied field.
    QTest::keyClicks(picker->searchField(), u"S2"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    QVERIFY(picker->selection().contains(u"S2"_s));
}

void PosSaleTest::theCodeFieldTakesTheFocusWhenTheScreenOpens_data()
{
    QTest::addColumn<bool>("fromInvoice");
    QTest::newRow("from the sidebar") << false;
    QTest::newRow("after \"Annuler\" on its invoice") << true;
}

void PosSaleTest::theCodeFieldTakesTheFocusWhenTheScreenOpens()
{
    QFETCH(bool, fromInvoice);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("caisse@example.com");
    seedShop(store, owner);
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);
    // The route builds a new screen each time it is opened, which lets the test tell a rebuilt
    // sale screen from the first one.
    app.router.addRoute(u"/posSale"_s, {[&app](const QVariant&, QWidget*) {
                            return new PosSale(app.context);
                        }});
    // Another screen below, whose field holds the focus; it keeps the profile read, as the
    // dashboard does, so that the sale screen is built whole before it stands in the window.
    auto* elsewhere = new QLineEdit;
    app.router.pushPage(elsewhere);
    app.window.show();
    // A widget can hold the keyboard focus only in an active window, so the test waits for that
    // before it relies on hasFocus().
    QVERIFY(QTest::qWaitForWindowActive(&app.window));
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    ProviderWatch profile = app.providers.profileDetailsProvider.watch();
    QTRY_VERIFY(app.providers.profileDetailsProvider.data());
    // Searches the children of the current page for the sale screen. It gives null while another
    // page, such as the invoice, is on top.
    const auto shown = [&app]() -> PosSale* {
        QWidget* page = app.router.current();
        return page ? page->findChild<PosSale*>() : nullptr;
    };

    app.router.openFromSidebar(u"/posSale"_s);
    QVERIFY(shown());
    if (fromInvoice) {
        QTRY_VERIFY(shown()->isReady());
        // QPointer turns null when its object is destroyed. It is used below to show that
        // "Annuler" replaces the old sale screen instead of returning to it.
        QPointer<PosSale> before = shown();
        // The profile is dereferenced here, which is why its read was awaited above. An empty sale
        // is enough, as the test needs nothing of the invoice but its button.
        auto* invoice = new SaleInvoice(app.context, SaleTransactionModel{},
                                        *app.providers.profileDetailsProvider.data(), true);
        app.router.pushPage(invoice);
        QTRY_VERIFY(invoice->button(u"Annuler"_s)->isVisible());
        QTest::mouseClick(invoice->button(u"Annuler"_s), Qt::LeftButton);
        QTRY_VERIFY(before.isNull());
        QVERIFY(shown());
    }
    PosSale* screen = shown();
    QTRY_VERIFY(screen->isReady() && app.providers.productProvider.data());
    QVERIFY(screen->codeField()->isVisible());
    // The keys below go to whichever widget has the focus and not to the code field by name, so a
    // lost focus would leave the cart empty.
    QTRY_VERIFY(screen->codeField()->hasFocus());
    // The scanner's first code lands in the cart.
    QTest::keyClicks(QApplication::focusWidget(), u"A1"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(screen->cart().size(), 1);
}

void PosSaleTest::theWidestLinesShowWhole_data()
{
    // The rows come from the shared helper and carry the window sizes, which the test fetches as
    // `window`.
    addWindowRows();
}

// Seven-digit prices and names of 55 characters, which wrap onto three lines in the narrow
// cart: every name, price and total whole.
void PosSaleTest::theWidestLinesShowWhole()
{
    // The same cart is laid out at each window size, and a text that is cut off fails with a
    // report on that widget.
    QFETCH(QSize, window);
    Counter counter([](RunningStore& store, const Account& owner) {
        for (const auto& [key, code, price] :
             {std::tuple{"-W1", "WIDE1", "1300000"}, {"-W2", "WIDE2", "9999999.5"}})
            store.seed({owner.uid, "Products", key},
                       {{"productName", "Écouteurs sans fil à réduction de bruit, étui chargeur"},
                        {"productCategory", "Divers"},
                        {"productCode", code},
                        {"productStock", "99"},
                        {"productSalePrice", price},
                        {"productWholeSalePrice", price},
                        {"productPurchasePrice", "100"},
                        {"productPicture", ""}});
    });
    // Resized before anything is scanned, so the cart's rows are laid out at the size under test.
    counter.app.window.resize(window);
    QTRY_VERIFY(counter.ready());
    counter.scan(u"WIDE1"_s);
    counter.scan(u"WIDE2"_s);
    counter.scan(u"WIDE2"_s);
    CartPanel* panel = counter.screen->cartPanel();
    // WIDE2 is scanned twice but makes one line, so two rows are expected for the three scans.
    QTRY_COMPARE(panel->rows().size(), 2);
    QTRY_VERIFY(panel->rows().at(1).total->isVisible());
    // Pending layout work is carried out before anything is measured, or the widths would be those
    // of an earlier state.
    QCoreApplication::processEvents();
    const QStringList prices = {u"1300000"_s, u"9999999.5"_s};
    // The second line holds two pieces: 2 x 9999999.5 = 19999999.
    const QStringList totals = {u"1300000.0"_s, u"19999999.0"_s};
    for (int i = 0; i < 2; ++i) {
        const CartPanel::Row& row = panel->rows().at(i);
        QVERIFY(row.name->isVisible());
        QVERIFY2(showsWhole(row.name), qPrintable(shownWholeReport(row.name)));
        QCOMPARE(row.price->text(), prices.at(i));
        // The price must be a FittedLineEdit, because the check for a fully visible text is a
        // method of that class. Another kind of field gives null and fails on the next line.
        auto* price = qobject_cast<FittedLineEdit*>(row.price);
        QVERIFY(price && price->isVisible());
        QVERIFY2(price->showsWhole(),
                 qPrintable(u"%1 in %2"_s.arg(price->text()).arg(price->textRoom())));
        QCOMPARE(row.total->text(), totals.at(i));
        QVERIFY2(showsWhole(row.total), qPrintable(shownWholeReport(row.total)));
    }
    // The VAT and the discount of such a cart come to seven and eight digits.
    QTest::keyClicks(panel->vatPercentEntry(), u"18"_s);
    QTest::keyClicks(panel->discountPercentEntry(), u"5"_s);
    for (QLineEdit* entry : {panel->vatAmountEntry(), panel->discountAmountEntry()}) {
        auto* amount = qobject_cast<FittedLineEdit*>(entry);
        // The cart comes to 21299999, of which 18 % is 3833999.82 and 5 % is 1064999.95. With one
        // decimal shown, each takes nine characters, so a shorter text means that the amount was
        // not filled in and the width check would prove nothing.
        QVERIFY(amount && amount->isVisible() && amount->text().size() >= 9);
        QVERIFY2(amount->showsWhole(),
                 qPrintable(u"%1 in %2"_s.arg(amount->text()).arg(amount->textRoom())));
    }
}

QTEST_MAIN(PosSaleTest)
#include "pos_sale_test.moc"
