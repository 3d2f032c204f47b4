#include "ui/sale/pos_sale.h"

#include "ui/sale/cart_panel.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/serial_picker.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;
using tq::store::Json;

namespace {

void seedShop(RunningStore& store, const Account& owner)
{
    const auto product = [&](const char* key, const char* code, const char* stock,
                             const char* price, const char* wholesale, Json serials) {
        Json record = {{"productName", std::string("Article ") + code},
                       {"productCategory", "Divers"},
                       {"productCode", code},
                       {"productStock", stock},
                       {"productSalePrice", price},
                       {"productWholeSalePrice", wholesale},
                       {"productPurchasePrice", "100"},
                       {"productPicture", ""}};
        if (!serials.empty())
            record["serialNumber"] = serials;
        store.seed({owner.uid, "Products", key}, record);
    };
    product("-P1", "A1", "5", "150", "120", Json::array());
    product("-P2", "B2", "1", "25.5", "20", Json::array());
    product("-P3", "Z0", "0", "10", "8", Json::array());
    product("-P4", "SER", "3", "900", "850", Json::array({"S1", "S2", "S3"}));
    product("-P5", "NP", "4", "", "", Json::array());
    product("-P6", "WS", "4", "300", "", Json::array());
    product("-P7", "WSER", "2", "300", "", Json::array({"W1", "W2"}));
    product("-P8", "6151234567890", "9", "500", "450", Json::array());
    product("-P9", "6159999999999", "9", "500", "450", Json::array());
    for (const auto& [key, name, phone, type, due] :
         {std::tuple{"-C1", "Awa", "111", "Détaillant", "25"},
          {"-C2", "Bakary", "222", "Grossiste", "40"},
          {"-C3", "Moussa", "222", "Grossiste", "5"},
          {"-C4", "Sotiba", "333", "Fournisseur", "0"},
          {"-C5", "Keita", "444", "Marchand", "0"},
          {"-C6", "Ndiaye", "555", "Revendeur", "7"}})
        store.seed({owner.uid, "Customers", key}, {{"customerName", name},
                                                   {"phoneNumber", phone},
                                                   {"type", type},
                                                   {"profilePicture", ""},
                                                   {"emailAddress", ""},
                                                   {"customerAddress", ""},
                                                   {"due", due}});
}

// A signed-in shop with the sale screen open and its reads done.
struct Counter {
    Counter()
        : owner(store.signUpOwner("caisse@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        seedShop(store, owner);
        app.signIn(owner);
        screen = new PosSale(app.context);
        app.router.pushPage(screen);
        app.window.show();
    }
    bool ready() const
    {
        const ProviderScope& p = app.providers;
        return screen->isReady() && p.productProvider.data() && p.allCustomerProvider.data() &&
               screen->customerBox()->count() > 1;
    }
    void scan(const QString& code)
    {
        QTest::keyClicks(screen->codeField(), code);
        QTest::keyClick(screen->codeField(), Qt::Key_Return);
    }
    int entryOf(const QString& name) const
    {
        QComboBox* box = screen->customerBox();
        for (int i = 0; i < box->count(); ++i) {
            if (box->itemText(i).startsWith(name))
                return i;
        }
        return -1;
    }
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
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void scanning_data();
    void scanning();
    void customerChoice_data();
    void customerChoice();
    void aLevelChangeFallsBackToTheWalkInCustomer();
    void aReloadKeepsTheChosenCustomerAsStored();
    void aSerialProductOpensThePicker();
    void aCartIsFilledAndPaidFromTheKeyboard();
    void paymentRefusesAnEmptyCart();
    void cartPanelEntries_data();
    void cartPanelEntries();
    void strayInputChangesNothing();
    void quickClicksOnTwoNumbersPickBoth();
    void aScanFiltersTheGridOnce_data();
    void aScanFiltersTheGridOnce();
    void aRefusedAmountShowsTheKeptOneOnLeaving();
    void theInvoiceNumberFollowsTheStore();
};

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
    QTest::newRow("an empty wholesale price is refused, not sold at 0")
        << wholesale << QStringList{u"WS"_s} << QString() << u"Prix invalide"_s;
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
    if (level != counter.screen->level())
        counter.screen->onLevelChosen(level);
    for (const QString& code : std::as_const(codes))
        counter.scan(code);
    QCOMPARE(counter.quantities(), cart);
    QCOMPARE(counter.error(), error);
    QVERIFY(!counter.screen->serialPicker());
    QCOMPARE(counter.screen->codeField()->text(), QString());
    QVERIFY(counter.screen->codeField()->hasFocus());
}

void PosSaleTest::customerChoice_data()
{
    QTest::addColumn<QStringList>("choices"); // a product is scanned before the last one
    QTest::addColumn<QString>("customerKey");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("cartKept");
    QTest::addColumn<QString>("due");

    QTest::newRow("a wholesale customer at retail empties the cart")
        << QStringList{u"Bakary"_s} << u"-C2"_s << u"Grossiste"_s << false << u"XOF 40"_s;
    QTest::newRow("a second wholesale customer with the same phone keeps the cart")
        << QStringList{u"Bakary"_s, u"Moussa"_s} << u"-C3"_s << u"Grossiste"_s << true
        << u"XOF 5"_s;
    QTest::newRow("the walk-in customer after a dealer returns to retail")
        << QStringList{u"Keita"_s, u"Indéfini"_s} << QString() << u"Détaillant"_s << false
        << u"XOF 0"_s;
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
    QCOMPARE(counter.entryOf(u"Sotiba"_s), -1);
    QCOMPARE(counter.screen->customerBox()->itemText(0), u"Indéfini"_s);
    QCOMPARE(counter.screen->customerBox()->currentIndex(), 0);
    for (int i = 0; i < choices.size(); ++i) {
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

void PosSaleTest::aLevelChangeFallsBackToTheWalkInCustomer()
{
    Counter counter;
    QTRY_VERIFY(counter.ready());
    counter.screen->onCustomerChosen(counter.entryOf(u"Awa"_s));
    counter.scan(u"A1"_s);
    counter.screen->onLevelChosen(u"Grossiste"_s);
    QVERIFY(counter.screen->cart().isEmpty());
    QCOMPARE(counter.screen->customerBox()->currentIndex(), -1);
    QCOMPARE(counter.screen->dueLabel()->text(), u"XOF 0"_s);
    QCOMPARE(counter.screen->selectedCustomer().customerName, u"Indéfini"_s);
    QCOMPARE(counter.screen->selectedCustomer().phoneNumber, u"00"_s);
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
    counter.store.send(counter.owner, "PUT", "/" + counter.owner.uid + "/Customers/-C1/due.json",
                       "\"60\"");
    customers.refresh();
    QTRY_COMPARE(counter.screen->selectedCustomer().dueAmount, u"60"_s);
    QCOMPARE(counter.screen->dueLabel()->text(), u"XOF 60"_s);

    // Removed meanwhile, it gives way to the walk-in customer.
    counter.store.send(counter.owner, "DELETE", "/" + counter.owner.uid + "/Customers/-C1.json");
    customers.refresh();
    QTRY_VERIFY(counter.screen->selectedCustomer().storeKey.isEmpty());
    QCOMPARE(counter.screen->selectedCustomer().customerName, u"Indéfini"_s);
    QCOMPARE(counter.screen->dueLabel()->text(), u"XOF 0"_s);
    QCOMPARE(counter.screen->customerBox()->currentIndex(), -1);
}

void PosSaleTest::aSerialProductOpensThePicker()
{
    Counter counter;
    QTRY_VERIFY(counter.ready());
    counter.scan(u"SER"_s);
    QTRY_VERIFY(counter.screen->serialPicker());
    SerialPicker* picker = counter.screen->serialPicker();
    QTest::mouseClick(picker->submitButton(), Qt::LeftButton);
    QCOMPARE(counter.error(), u"Sélectionnez au moins un numéro de série"_s);
    QVERIFY(counter.screen->cart().isEmpty());
    QVERIFY(picker->isVisible());

    QTest::keyClicks(picker->searchField(), u"S2"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    QCOMPARE(picker->searchField()->text(), QString());
    picker->pick(u"S3"_s);
    QCOMPARE(picker->available(), QStringList{u"S1"_s});
    QTest::mouseClick(picker->submitButton(), Qt::LeftButton);
    QCOMPARE(counter.quantities(), u"SER:2"_s);
    QCOMPARE(counter.screen->saleCart().serialsOf(0), (QStringList{u"S2"_s, u"S3"_s}));

    // Its plus opens the picker again on the line's numbers; "Annuler" changes nothing.
    QTRY_COMPARE(counter.screen->cartPanel()->rows().size(), 1);
    QTest::mouseClick(counter.screen->cartPanel()->rows().at(0).plus, Qt::LeftButton);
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
    counter.screen->setPaymentHook([&paid](const SaleCheckout& checkout) { paid = checkout; });
    QTRY_VERIFY(counter.screen->codeField()->hasFocus());
    counter.scan(u"A1"_s);
    counter.scan(u"A1"_s);
    counter.scan(u"B2"_s);

    // Tab from the code field to the amounts: service 50, VAT 18 %, then on to "Paiement".
    const auto tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    CartPanel* panel = counter.screen->cartPanel();
    for (int i = 0; i < 10 && QApplication::focusWidget() != panel->serviceEntry(); ++i)
        tab();
    QCOMPARE(QApplication::focusWidget(), panel->serviceEntry());
    panel->serviceEntry()->selectAll();
    QTest::keyClicks(panel->serviceEntry(), u"50"_s);
    tab();
    QCOMPARE(QApplication::focusWidget(), panel->vatPercentEntry());
    QTest::keyClicks(panel->vatPercentEntry(), u"18"_s);
    QCOMPARE(panel->vatAmountEntry()->text(), u"58.6"_s);
    for (int i = 0; i < 5 && QApplication::focusWidget() != panel->paymentButton(); ++i)
        tab();
    QCOMPARE(QApplication::focusWidget(), panel->paymentButton());
    QCOMPARE(panel->totalLabel()->text(), u"XOF 434.1"_s);
    QTest::keyClick(panel->paymentButton(), Qt::Key_Space);

    QVERIFY(paid.has_value());
    const SaleTransactionModel& sale = paid->sale;
    QCOMPARE(sale.customerName, u"Indéfini"_s);
    QCOMPARE(sale.customerPhone, u"00"_s);
    QCOMPARE(sale.customerType, u"Détaillant"_s);
    QCOMPARE(sale.invoiceNumber, u"1"_s);
    QCOMPARE(sale.totalAmount, Money::fromHundredths(43410));
    QCOMPARE(sale.serviceCharge, Money::fromWhole(50));
    QCOMPARE(sale.vat, Money::fromHundredths(5860));
    QCOMPARE(sale.productList->at(0).storeKey, u"-P1"_s);
    QCOMPARE(sale.productList->at(1).storeKey, u"-P2"_s);
    QVERIFY(paid->customer.storeKey.isEmpty());
    // The screen stays beneath with its cart.
    QCOMPARE(counter.quantities(), u"A1:2,B2:1"_s);
}

void PosSaleTest::paymentRefusesAnEmptyCart()
{
    Counter counter;
    QTRY_VERIFY(counter.ready());
    bool paid = false;
    counter.screen->setPaymentHook([&paid](const SaleCheckout&) { paid = true; });
    QTest::mouseClick(counter.screen->cartPanel()->paymentButton(), Qt::LeftButton);
    QVERIFY(!paid);
    QCOMPARE(counter.error(), u"Veuillez d'abord ajouter un produit"_s);
}

void PosSaleTest::cartPanelEntries_data()
{
    QTest::addColumn<QString>("entry"); // vat%, vat$, disc%, disc$, service, quantity, price
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("entryAfter");
    QTest::addColumn<QString>("pairAfter"); // the paired entry, or the first line's total
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("error");

    QTest::newRow("VAT 18 % fills its XOF entry")
        << u"vat%"_s << u"18"_s << u"18"_s << u"58.6"_s << u"XOF 384.1"_s << QString();
    QTest::newRow("a discount of 33 XOF shows its rate")
        << u"disc$"_s << u"33"_s << u"33"_s << u"10.1"_s << u"XOF 292.5"_s << QString();
    QTest::newRow("a discount of 150 % empties both entries")
        << u"disc%"_s << u"150"_s << QString() << QString() << u"XOF 325.5"_s
        << u"Saisissez une remise valide"_s;
    QTest::newRow("a service charge in letters is refused")
        << u"service"_s << u"abc"_s << u"abc"_s << QString() << u"XOF 325.5"_s
        << u"Entrez un montant valide"_s;
    QTest::newRow("a quantity over the stock empties the field and keeps the quantity")
        << u"quantity"_s << u"7"_s << QString() << u"300.0"_s << u"XOF 325.5"_s
        << u"Rupture de stock"_s;
    QTest::newRow("a typed quantity within the stock counts at once")
        << u"quantity"_s << u"3"_s << u"3"_s << u"450.0"_s << u"XOF 475.5"_s << QString();
    QTest::newRow("typed 12a, the price stays 12")
        << u"price"_s << u"12a"_s << u"12a"_s << u"24.0"_s << u"XOF 49.5"_s
        << u"Entrez un prix valide"_s;
    // Typed digit by digit: the last one takes the total beyond what an amount can be.
    QTest::newRow("a service charge beyond the bound keeps the one before")
        << u"service"_s << u"1000000000000000"_s << u"1000000000000000"_s << QString()
        << u"XOF 100000000000325.5"_s << u"Montant trop grand"_s;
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

    QWidget window;
    Overlay overlay(&window);
    SaleCart cart;
    ProductModel first;
    first.productCode = u"A1"_s;
    first.productStock = u"5"_s;
    ProductModel second = first;
    second.productCode = u"B2"_s;
    QCOMPARE(cart.addOne(first, Money::fromWhole(150)), QString());
    cart.submitQuantity(0, u"2"_s);
    QCOMPARE(cart.addOne(second, Money::fromHundredths(2550)), QString());
    CartPanel panel(cart, overlay, &window);
    window.show();

    const CartPanel::Row& row = panel.rows().at(0);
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
    field->selectAll();
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), entryAfter);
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
        QWheelEvent wheel(centre, box->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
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
    const QPoint first = available->visualItemRect(available->item(0)).center();
    // As a window sees it: a click, then the press that makes it a double click, and its release.
    QTest::mouseClick(available->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseDClick(available->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseRelease(available->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QCOMPARE(picker->selection(), QStringList{u"S1"_s});
    QCOMPARE(picker->available(), (QStringList{u"S2"_s, u"S3"_s}));
}

void PosSaleTest::quickClicksOnTwoNumbersPickBoth()
{
    QWidget window;
    SerialPicker picker({u"S1"_s, u"S2"_s, u"S3"_s, u"S4"_s}, {}, &window);
    window.show();
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QListWidget* available = picker.availableList();
    QVERIFY(available->isVisible());
    const QPoint first = available->visualItemRect(available->item(0)).center();
    const QPoint third = available->visualItemRect(available->item(2)).center();
    // Well within the double-click interval of each other, on two spots: two picks. The
    // third spot holds S4 once S1 has left the list.
    QTest::mouseClick(available->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseClick(available->viewport(), Qt::LeftButton, Qt::NoModifier, third);
    QCOMPARE(picker.selection(), (QStringList{u"S1"_s, u"S4"_s}));
    QCOMPARE(picker.available(), (QStringList{u"S2"_s, u"S3"_s}));
}

void PosSaleTest::aScanFiltersTheGridOnce_data()
{
    QTest::addColumn<QString>("typed"); // sent at once, as a scanner does; "\r" is Enter
    QTest::addColumn<QString>("cart");
    QTest::addColumn<int>("cards");   // -1: all of them, as before
    QTest::addColumn<int>("filters"); // at most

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
    QVERIFY(all > 2);
    QVERIFY(grid->isVisible());
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    QLineEdit* field = counter.screen->codeField();
    for (QChar c : typed) {
        const Qt::Key key = c == u'\r' ? Qt::Key_Return : Qt::Key(Qt::Key_0 + c.digitValue());
        const QString text = c == u'\r' ? u"\r"_s : QString(c);
        QCoreApplication::postEvent(field,
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(field,
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    QTRY_COMPARE(field->text(), typed.endsWith(u'\r') ? QString() : typed);
    QTRY_COMPARE(grid->shownCount(), cards < 0 ? all : cards);
    QCoreApplication::processEvents();
    QCOMPARE(counter.quantities(), cart);
    QVERIFY(resets.count() <= filters);
}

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
    QCOMPARE(cart.serviceCharge(), Money::fromWhole(20));
    QTest::keyClick(service, Qt::Key_Return);
    QCOMPARE(service->text(), u"20"_s);
    QCOMPARE(panel.totalLabel()->text(), u"XOF 20.0"_s);
}

void PosSaleTest::theInvoiceNumberFollowsTheStore()
{
    Counter counter;
    QTRY_VERIFY(counter.ready());
    QLabel* invoice = counter.screen->invoiceLabel();
    QVERIFY(invoice->isVisible());
    QCOMPARE(invoice->text(), u"#1"_s);
    // Another till sold invoices 1 to 23 meanwhile.
    counter.store.seed({counter.owner.uid, "Personal Information", "saleInvoiceCounter"}, 24);
    QTRY_COMPARE_WITH_TIMEOUT(invoice->text(), u"#24"_s, 10000);
}

QTEST_MAIN(PosSaleTest)
#include "pos_sale_test.moc"
