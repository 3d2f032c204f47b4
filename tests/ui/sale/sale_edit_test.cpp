/*
 * Tests the screen that reopens a stored sale for editing, from its calculations up to the whole
 * flow. The first tests feed plain structs to the saleedit functions, which turn stored lines and
 * today's catalogue into a cart and then into an edited sale. The later ones open a Shop, seed a
 * sale or make one through the sale screen, open it for editing and follow it to the payment page.
 * The two levels share the text builders below, so a cart is compared as one string. Two tests
 * also compare the shop's stored node before and after, because submitting an edit must write
 * nothing. Much of the interface updates later, so the tests poll for a state before acting on it.
 */
#include "ui/sale/sale_edit.h"

#include "ui/invoice/sale_invoice.h"
#include "ui/sale/edit_shop.h"
#include "ui/sale/cart_panel.h"
#include "ui/sale/pos_sale.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/sale_list.h"
#include "ui/sale/serial_picker.h"
#include "ui/sale/show_edit_payment_pop_up.h"
#include "ui/sale/show_payment_pop_up.h"
#include "ui/sale/trade_shop.h"
#include "ui/ui_test_support.h"

#include <algorithm>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// "A1:150:5" and optional wholesale, dealer and purchase prices: "A1:150:5:120:130:90".
ProductModel product(const QString& fields, const QStringList& serials = {})
{
    // The member pointers follow the order of the text after the code, so in "A1:150:5:120:130:90"
    // the sale price is 150, the stock 5, wholesale 120, dealer 130 and purchase 90.
    ProductModel p =
        article(fields, {&ProductModel::productSalePrice, &ProductModel::productStock,
                         &ProductModel::productWholeSalePrice, &ProductModel::productDealerPrice,
                         &ProductModel::productPurchasePrice});
    p.serialNumber = serials;
    // The key includes the sale price, so two products that share a code still get different keys:
    // "-A1150" and "-A1999".
    p.storeKey = u"-"_s + p.productCode + p.productSalePrice;
    return p;
}

// A stored line "code:quantity:price", with its serial numbers.
AddToCartModel storedLine(const QString& fields, const QStringList& serials = {})
{
    // value() gives an empty string for a part that is not there, where at() would assert. A
    // missing quantity therefore reads as 0.
    const QStringList part = fields.split(u':');
    AddToCartModel line;
    line.product_id = part.value(0);
    line.product_name = u"Vendu "_s + part.value(0);
    line.quantity = part.value(1).toLongLong();
    line.sub_total = part.value(2);
    // The purchase price, cart index and stock are markers. 77 must survive a rebuild, the index 0
    // must become -1, and the stock 9 must give way to the catalogue's figure, or to 0 for a
    // product that is gone.
    line.productPurchasePrice = 77;
    line.item_cart_index = 0;
    line.stock = 9;
    line.serialNumber = QJsonArray::fromStringList(serials);
    return line;
}

// "code:quantity:price:stock" per line, with "/S1 S2" for serial numbers.
QString described(const QList<AddToCartModel>& lines)
{
    QStringList shown;
    for (const AddToCartModel& line : lines) {
        // A stock that was never set prints as -99, which keeps it apart from a real 0 and from
        // the negative stock -3 that one row expects.
        QString text = u"%1:%2:%3:%4"_s.arg(line.product_id.toString())
                           .arg(line.quantity)
                           .arg(line.sub_total.toString())
                           .arg(line.stock.value_or(-99));
        QStringList serials;
        for (const QJsonValue& serial : line.serialNumber.value_or(QJsonArray()))
            serials.append(serial.toString());
        // The slash appears only when there are numbers, so lines without serial numbers keep the
        // short form.
        if (!serials.isEmpty())
            text += u'/' + serials.join(u' ');
        shown.append(text);
    }
    return shown.join(u',');
}

// Builds the JSON of a sale as it lies in the store. The received amount and the paid flag are
// derived from total and due, so the record agrees with itself: a total of 225.5 with 25.5 due
// gives 200 received and not paid.
Json storedSale(const std::string& invoice, const std::string& type, double total, double due,
                double vat, double discount, double service, const Json& lines)
{
    return {{"customerName", "Awa"},
            {"customerPhone", "111"},
            {"customerType", type},
            {"invoiceNumber", invoice},
            {"purchaseDate", "2024-03-05 14:22:10.123456"},
            {"totalAmount", total},
            {"dueAmount", due},
            {"vat", vat},
            {"discountAmount", discount},
            {"serviceCharge", service},
            {"returnAmount", 0},
            {"lossProfit", 0},
            {"amountReceipt", total - due},
            {"isPaid", due <= 0},
            {"paymentType", "Espèce (Cash)"},
            {"productList", lines}};
}

// Returns the line serialised to text, not as an object, so a sale's productList becomes an array
// of strings that each hold JSON. The price is kept as text too.
std::string lineText(const char* code, int quantity, const char* price)
{
    return Json({{"product_id", code},
                 {"product_name", std::string("Article ") + code},
                 {"quantity", quantity},
                 {"sub_total", price},
                 {"item_cart_index", -1},
                 {"stock", 5},
                 {"productPurchasePrice", 100}})
        .dump();
}

// The catalogue: A1 and B2, SER with six serial numbers, Z0 out of stock.
void seedCatalogue(RunningStore& store, const Account& owner)
{
    // The stock and the prices are passed as strings. Wholesale and purchase are the same for all
    // four products, so only code, stock, sale price and serial numbers tell them apart.
    const auto seedProduct = [&](const char* key, const char* code, const char* stock,
                                 const char* price, const Json& serials) {
        store.seed({owner.uid, "Products", key}, pricedProduct(code, stock,
                                                               {{"productSalePrice", price},
                                                                {"productWholeSalePrice", "120"},
                                                                {"productPurchasePrice", "100"}},
                                                               serials));
    };
    // The tests rely on these keys, on their order and on the small stocks. A1 has 2 pieces, so
    // one more tap on a sale of two goes past its stock, and B2 has 4, of which three are sold in
    // the last test.
    seedProduct("-P1", "A1", "2", "150", Json::array());
    seedProduct("-P2", "B2", "4", "25.5", Json::array());
    seedProduct("-P3", "SER", "9", "900", Json::array({"S1", "S2", "S3", "S4", "S5", "S6"}));
    seedProduct("-P4", "Z0", "0", "10", Json::array());
}

// A signed-in shop with the catalogue; sales are seeded by each test.
struct Shop : EditShop {
    Shop()
        : EditShop("Sales Transition", u"/saleList"_s, seedCatalogue)
    {
    }
    // `stored` reopened from the list.
    SaleEdit* edit(const Json& stored)
    {
        // The sale has to be in the store before the list is opened, as it is reopened from there.
        // The key is fixed, so a Shop holds one sale seeded this way.
        seed("-S1", stored);
        return EditShop::edit<SaleEdit>();
    }
    ShowEditPaymentPopUp* pay(SaleEdit* screen)
    {
        return EditShop::pay<ShowEditPaymentPopUp>(screen);
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs a slot with the one of
// the same name ending in _data, which supplies its rows. Renaming one of a pair means renaming
// the other.
class SaleEditTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests and points QStandardPaths at separate test folders, so that a run
    // does not touch the user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void rebuild_data();
    void rebuild();
    void editedSaleKeepsEveryDecimal();
    void openingValues_data();
    void openingValues();
    void theEditScreenShowsTheStoredSale();
    void tapsAndSerialNumbers();
    void anEditStoresNothing();
    void threeSalesThenAPriceChange();
};

void SaleEditTest::rebuild_data()
{
    // The column names and types must match the QFETCH calls in rebuild(), which look them up by
    // name at run time.
    QTest::addColumn<QList<ProductModel>>("products");
    QTest::addColumn<QList<AddToCartModel>>("lines");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cart");

    // Each price of a product differs from the others, so the price in the expected cart shows
    // which one was picked for the customer type.
    const QList<ProductModel> ab = {product(u"A1:150:5:120:130:90"_s),
                                    product(u"B2:25.5:3:20:22:15"_s)};
    QTest::newRow("today's price, the stored quantity")
        << ab << QList{storedLine(u"A1:2:100"_s)} << u"Détaillant"_s << u"A1:2:150:5"_s;
    // The sale lists B2 before A1, and the rebuilt cart has A1 first because the lines follow the
    // products and not the sale.
    QTest::newRow("the catalogue's order")
        << ab << QList{storedLine(u"B2:1:20"_s), storedLine(u"A1:3:100"_s)} << u"Détaillant"_s
        << u"A1:3:150:5,B2:1:25.5:3"_s;
    QTest::newRow("wholesale at today's wholesale price")
        << ab << QList{storedLine(u"A1:2:100"_s)} << u"Grossiste"_s << u"A1:2:120:5"_s;
    QTest::newRow("dealer price") << ab << QList{storedLine(u"A1:1:1"_s)} << u"Marchand"_s
                                  << u"A1:1:130:5"_s;
    QTest::newRow("supplier: the purchase price")
        << ab << QList{storedLine(u"A1:1:1"_s)} << u"Fournisseur"_s << u"A1:1:90:5"_s;
    QTest::newRow("a type of none of the words: the sale price")
        << ab << QList{storedLine(u"A1:1:1"_s)} << u"Revendeur"_s << u"A1:1:150:5"_s;
    QTest::newRow("Guest: the sale price")
        << ab << QList{storedLine(u"A1:1:1"_s)} << u"Guest"_s << u"A1:1:150:5"_s;
    // The second A1, at 999 with stock 7, must neither add a line nor replace the first match.
    QTest::newRow("two products with one code: one line, the first's")
        << QList{product(u"A1:150:5"_s), product(u"A1:999:7"_s)} << QList{storedLine(u"A1:2:100"_s)}
        << u"Détaillant"_s << u"A1:2:150:5"_s;
    // X9 comes first in the sale but has no product, so it moves behind the matched lines. It
    // keeps 12.5, as there is no price of today, and its stored stock of 9 becomes 0.
    QTest::newRow("a product gone: last, at its sold price, stock 0")
        << ab << QList{storedLine(u"X9:4:12.5"_s), storedLine(u"B2:1:20"_s)} << u"Détaillant"_s
        << u"B2:1:25.5:3,X9:4:12.5:0"_s;
    QTest::newRow("every product gone")
        << QList<ProductModel>{} << QList{storedLine(u"X9:4:12.5"_s)} << u"Détaillant"_s
        << u"X9:4:12.5:0"_s;
    QTest::newRow("an unreadable stock counts 0, a signed one is kept")
        << QList{product(u"A1:150:abc"_s), product(u"B2:10:-3"_s)}
        << QList{storedLine(u"A1:1:1"_s), storedLine(u"B2:1:1"_s)} << u"Détaillant"_s
        << u"A1:1:150:0,B2:1:10:-3"_s;
    // The trailing colon leaves the wholesale price empty. For a wholesale customer this gives 0,
    // with no fallback to the sale price of 150 or to the sold price of 100.
    QTest::newRow("an empty wholesale price counts 0")
        << QList{product(u"A1:150:5:"_s)} << QList{storedLine(u"A1:1:100"_s)} << u"Grossiste"_s
        << u"A1:1:0:5"_s;
    // Unlike the empty wholesale price above, an empty sale price falls back to the stored line's
    // price, here 100.
    QTest::newRow("no readable sale price: the price it was sold at")
        << QList{product(u"A1::5"_s)} << QList{storedLine(u"A1:1:100"_s)} << u"Détaillant"_s
        << u"A1:1:100:5"_s;
    // Only the numbers sold, S1 and S3, are carried over. The product's own list with S2 in it is
    // not.
    QTest::newRow("serial numbers copied")
        << QList{product(u"SER:900:9"_s, {u"S1"_s, u"S2"_s, u"S3"_s})}
        << QList{storedLine(u"SER:2:850"_s, {u"S1"_s, u"S3"_s})} << u"Détaillant"_s
        << u"SER:2:900:9/S1 S3"_s;
}

void SaleEditTest::rebuild()
{
    QFETCH(QList<ProductModel>, products);
    QFETCH(QList<AddToCartModel>, lines);
    QFETCH(QString, type);
    QFETCH(QString, cart);

    SaleTransactionModel stored;
    stored.customerType = type;
    stored.productList = lines;
    const QList<AddToCartModel> rebuilt = saleedit::rebuildLines(stored, products);
    QCOMPARE(described(rebuilt), cart);
    // Checked for every row, also where the catalogue has a purchase price of its own: the
    // supplier row sells at 90 while the line's purchase price stays 77.
    for (const AddToCartModel& line : rebuilt) {
        QCOMPARE(line.productPurchasePrice, QJsonValue(77)); // the stored line's
        QCOMPARE(line.item_cart_index, -1);
    }
}

void SaleEditTest::editedSaleKeepsEveryDecimal()
{
    SaleTransactionModel stored;
    stored.customerName = u"Awa"_s;
    stored.customerPhone = u"111"_s;
    stored.customerType = u"Grossiste"_s;
    stored.invoiceNumber = u"9"_s;
    stored.purchaseDate = u"2024-03-05 14:22:10.123456"_s;
    stored.totalAmount = money(u"1000"_s);
    stored.dueAmount = money(u"150"_s);
    stored.isPaid = false;
    stored.paymentType = u"Chèque"_s;
    SaleCart cart;
    cart.setLines({storedLine(u"A1:1:800.25"_s)});
    // The order is service charge, VAT, discount, as the comparisons below show.
    cart.setAmounts(money(u"50"_s), money(u"144"_s), money(u"100"_s));

    const SaleTransactionModel sale = saleedit::editedSale(stored, cart);
    // 1 × 800.25 + 50 + 144 − 100 = 894.25. The sale has to take the exact amount from the cart,
    // because the text of the total box is rounded to one decimal and would give 894.3.
    QCOMPARE(sale.totalAmount, money(u"894.25"_s));
    QCOMPARE(cart.total().toString(Money::Format::OneDecimal), u"894.3"_s); // the box's text
    QCOMPARE(sale.serviceCharge, money(u"50"_s));
    QCOMPARE(sale.vat, money(u"144"_s));
    QCOMPARE(sale.discountAmount, money(u"100"_s));
    QCOMPARE(sale.customerType, u"Grossiste"_s);
    QCOMPARE(sale.invoiceNumber, u"9"_s);
    QCOMPARE(sale.purchaseDate, stored.purchaseDate);
    // The due amount is still the stored one and is not worked out again from the new total. The
    // payment page needs it to tell what was paid before.
    QCOMPARE(sale.dueAmount, money(u"150"_s));
    // The stored sale has both a paid flag and a payment type, yet neither is carried over: they
    // belong to the earlier settlement, and the edited sale starts without them.
    QVERIFY(!sale.isPaid.has_value());
    QVERIFY(sale.paymentType.isEmpty());
    QCOMPARE(sale.productList->size(), 1);
    // Stored total less stored due: 1000 − 150 = 850. The edited total of 894.25 plays no part.
    QCOMPARE(saleedit::previousPaid(stored), money(u"850"_s));
}

void SaleEditTest::openingValues_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("vat");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("service");
    QTest::addColumn<QStringList>("fields"); // service, VAT %, VAT XOF, discount %, discount XOF

    // The base is found by undoing the amounts: 1080 − 180 + 100 = 1000. VAT is then 180 / 1000 =
    // 18 % and the discount 100 / 1000 = 10 %.
    QTest::newRow("1000 less 100 plus 180")
        << 1080.0 << 180.0 << 100.0 << 0.0
        << QStringList{u"0.0"_s, u"18.0"_s, u"180.0"_s, u"10.0"_s, u"100.0"_s};
    // The charge is taken off first: 1130 − 50 − 180 + 100 = 1000, so the percentages equal those
    // of the row above.
    QTest::newRow("a service charge is part of no base")
        << 1130.0 << 180.0 << 100.0 << 50.0
        << QStringList{u"50.0"_s, u"18.0"_s, u"180.0"_s, u"10.0"_s, u"100.0"_s};
    // 40 − 40 leaves a base of 0, by which nothing can be divided. The percentages show 0.0 while
    // the VAT amount of 40 is kept.
    QTest::newRow("a base of 0") << 40.0 << 40.0 << 0.0 << 0.0
                                 << QStringList{u"0.0"_s, u"0.0"_s, u"40.0"_s, u"0.0"_s, u"0.0"_s};
}

void SaleEditTest::openingValues()
{
    QFETCH(double, total);
    QFETCH(double, vat);
    QFETCH(double, discount);
    QFETCH(double, service);
    QFETCH(QStringList, fields);

    Shop shop;
    // The one line is worth 25.5, far from the base of 1000. The expected percentages can
    // therefore only come from the sale's stored amounts, not from its lines.
    SaleEdit* screen = shop.edit(storedSale("4", "Détaillant", total, 0, vat, discount, service,
                                            Json::array({lineText("B2", 1, "25.5")})));
    // QVERIFY leaves the test function when it fails, so a null screen is never dereferenced
    // below.
    QVERIFY(screen);
    const CartPanel* panel = screen->cartPanel();
    QCOMPARE((QStringList{panel->serviceEntry()->text(), panel->vatPercentEntry()->text(),
                          panel->vatAmountEntry()->text(), panel->discountPercentEntry()->text(),
                          panel->discountAmountEntry()->text()}),
             fields);
}

void SaleEditTest::theEditScreenShowsTheStoredSale()
{
    Shop shop;
    // Sold at 100 a piece; the catalogue sells A1 at 150 today. B2 is listed first in the sale.
    SaleEdit* screen =
        shop.edit(storedSale("12", "Détaillant", 225.5, 25.5, 0, 0, 0,
                             Json::array({lineText("B2", 1, "20"), lineText("A1", 2, "100"),
                                          lineText("GONE", 1, "5")})));
    QVERIFY(screen);
    QVERIFY(screen->isVisible());
    QCOMPARE(screen->invoiceLabel()->text(), u"#12"_s);
    QCOMPARE(screen->dueLabel()->text(), u"25.5"_s);
    QCOMPARE(screen->customerLabel()->text(), u"Awa"_s);
    QCOMPARE(screen->typeLabel()->text(), u"Détaillant"_s);
    QVERIFY(screen->welcomeLabel()->text().startsWith(u"Bienvenu "_s));
    QVERIFY(screen->customerLabel()->isVisible());
    QLabel* note = screen->cartPanel()->noteLabel();
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), QStringView(saleedit::kPricesNote).toString());
    QCOMPARE(screen->cartPanel()->paymentButton()->text(), u"Payment"_s);
    QVERIFY(screen->cartPanel()->paymentButton()->isVisible());

    // Quantities come from the sale, prices and stock from the catalogue. GONE has no product and
    // stays last at its sold price of 5.
    QCOMPARE(described(screen->cart()), u"A1:2:150:2,B2:1:25.5:4,GONE:1:5:0"_s);
    // The grid at the stored level, filtered by what is typed once the keys are handled.
    QTRY_COMPARE(screen->grid()->shownCount(), 4);
    QVERIFY(screen->grid()->isVisible());
    // The count drops from 4 to 1 and returns to 4 once the field is cleared. Z0 is among the
    // four, so having no stock does not hide a product; GONE is not.
    QTest::keyClicks(screen->codeField(), u"B2"_s);
    QTRY_COMPARE(screen->grid()->shownCount(), 1);
    screen->codeField()->clear();
    QTRY_COMPARE(screen->grid()->shownCount(), 4);
    QTRY_COMPARE(screen->cartPanel()->rows().size(), 3);
    // 2 × 150 + 25.5 + 5 = 330.5 at today's prices, against 225.5 when it was sold.
    QCOMPARE(screen->cartPanel()->totalLabel()->text(), u"XOF 330.5"_s);

    // "Payment" on the unchanged sale: the stored due and what was paid (225.5 − 25.5).
    ShowEditPaymentPopUp* page = shop.pay(screen);
    QVERIFY(page);
    QVERIFY(page->isVisible());
    // The sale handed over still carries the stored due of 25.5, while the field below shows the
    // new one: 330.5 − 200 = 130.5.
    QCOMPARE(page->sale().dueAmount, money(u"25.5"_s));
    QCOMPARE(page->sale().invoiceNumber, u"12"_s);
    QCOMPARE(page->paidField()->text(), u"200.0"_s);
    QCOMPARE(page->dueField()->text(), u"130.5"_s);
    QCOMPARE(page->summaryValue(u"Total"_s), u"XOF 330.5"_s);
    // Counts lines and not pieces: the cart holds three lines but four pieces.
    QCOMPARE(page->summaryValue(u"Produit total"_s), u"3"_s);

    // "Annuler" goes back to the edit, then to the bare list.
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    // Compares pointers: it must be the same edit screen again, not a new one built from the
    // stored sale, which would lose the changes made so far.
    QCOMPARE(shop.app.router.current(), screen);
    QTest::mouseClick(screen->cartPanel()->cancelButton(), Qt::LeftButton);
    QVERIFY(shop.app.router.current()->findChild<SaleList*>());
}

void SaleEditTest::tapsAndSerialNumbers()
{
    Shop shop;
    SaleEdit* screen = shop.edit(
        storedSale("3", "Détaillant", 300, 0, 0, 0, 0, Json::array({lineText("A1", 2, "150")})));
    QVERIFY(screen);
    QVERIFY(!screen->grid()->addProductButton()->isEnabled());

    // A1 is at its stock of 2: a tap raises it all the same; "+" then refuses.
    screen->onProductTapped(u"-P1"_s);
    QCOMPARE(described(screen->cart()), u"A1:3:150:2"_s);
    // The rows are rebuilt after the cart changes, so wait for one before at(0), which asserts on
    // an empty list.
    QTRY_COMPARE(screen->cartPanel()->rows().size(), 1);
    QTest::mouseClick(screen->cartPanel()->rows().at(0).plus, Qt::LeftButton);
    QCOMPARE(shop.error(), u"Rupture de stock"_s);

    // A product out of stock is refused as a new line.
    screen->codeField()->setText(u"Z0"_s);
    screen->onCodeSubmitted();
    QCOMPARE(shop.error(), u"Produit en rupture de stock"_s);

    // Three numbers, then two more: they add up on one line.
    screen->onProductTapped(u"-P3"_s);
    QTRY_VERIFY(screen->serialPicker());
    SerialPicker* picker = screen->serialPicker();
    QCOMPARE(picker->windowTitle(), u"Select Serial Number"_s);
    QVERIFY(picker->selection().isEmpty());
    // pick() only marks a number. The cart changes when the selection is submitted.
    for (const QString& serial : {u"S1"_s, u"S2"_s, u"S3"_s})
        picker->pick(serial);
    QTest::mouseClick(picker->submitButton(), Qt::LeftButton);
    QCOMPARE(described(screen->cart()), u"A1:3:150:2,SER:3:900:9/S1 S2 S3"_s);

    // Wait until the first picker is gone. Otherwise the next wait could be met by the old dialog,
    // and the pointer would soon dangle.
    QTRY_VERIFY(screen->serialPicker() == nullptr);
    screen->onProductTapped(u"-P3"_s);
    QTRY_VERIFY(screen->serialPicker());
    picker = screen->serialPicker();
    // Numbers already in the cart are not offered again, which keeps one number from being sold
    // twice on a line.
    QCOMPARE(picker->available(), (QStringList{u"S4"_s, u"S5"_s, u"S6"_s}));
    // A selection that is cancelled must leave no trace, so S6 has to be on offer again in the
    // next picker.
    picker->pick(u"S6"_s);
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(screen->serialPicker() == nullptr);
    screen->onProductTapped(u"-P3"_s);
    QTRY_VERIFY(screen->serialPicker());
    picker = screen->serialPicker();
    QCOMPARE(picker->available(), (QStringList{u"S4"_s, u"S5"_s, u"S6"_s}));
    picker->pick(u"S4"_s);
    picker->pick(u"S6"_s);
    QTest::mouseClick(picker->submitButton(), Qt::LeftButton);
    // The quantity follows the numbers: three from the first round and two from the second make 5,
    // with S5 left over.
    QCOMPARE(described(screen->cart()), u"A1:3:150:2,SER:5:900:9/S1 S2 S3 S4 S6"_s);

    // An emptied cart is refused by "Payment".
    screen->saleCart().clear();
    // The cart was emptied directly and not through the panel, so the panel has to be redrawn by
    // hand to match it.
    screen->cartPanel()->redraw();
    screen->onPaymentClicked();
    QCOMPARE(shop.error(), u"Veuillez d'abord ajouter un produit"_s);
    QVERIFY(qobject_cast<SaleEdit*>(shop.app.router.current()));
}

void SaleEditTest::anEditStoresNothing()
{
    Shop shop;
    SaleEdit* screen = shop.edit(
        storedSale("5", "Détaillant", 300, 100, 0, 0, 0, Json::array({lineText("A1", 2, "150")})));
    QVERIFY(screen);
    // Taken after the sale is seeded and the screen is open, so that any later difference comes
    // from the editing itself.
    const Json before = shop.node();

    // More of it, a discount and a new product, then "Soumettre" on the payment page.
    screen->onProductTapped(u"-P2"_s);
    // setText() does not emit textEdited, but a typed key does. The field is therefore filled with
    // 10 and finished with a typed 0, which gives a discount of 100 entered the way a user would.
    screen->cartPanel()->discountAmountEntry()->setText(u"10"_s);
    QTest::keyClicks(screen->cartPanel()->discountAmountEntry(), u"0"_s);
    ShowEditPaymentPopUp* page = shop.pay(screen);
    QVERIFY(page);
    // 2 × 150 + 25.5 − 100 = 225.5. The earlier sale had 300 − 100 = 200 paid, which leaves 25.5
    // due.
    QCOMPARE(page->sale().totalAmount, money(u"225.5"_s));
    QCOMPARE(page->paidField()->text(), u"200.0"_s);
    QCOMPARE(page->dueField()->text(), u"25.5"_s);
    QLabel* note = page->previewNote();
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(),
             u"Aperçu : ce règlement n'est pas enregistré et ne modifie pas la vente."_s);
    // The extra zero leaves the amount at 200 but makes the field count as edited by hand before
    // submitting.
    QTest::keyClicks(page->paidField(), u"0"_s); // 200.00
    page->paymentChoice()->setCurrentIndex(2);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    // The answer must be a notice and not an error, and the page stays open after it.
    QCOMPARE(shop.app.overlay.kind(), Overlay::Kind::Info);
    QCOMPARE(shop.app.overlay.text(), u"Rien n'a été enregistré : la vente reste inchangée."_s);
    QCOMPARE(shop.app.router.current(), page);

    // The page of an empty list refuses as the edit screen does.
    SaleTransactionModel empty = page->sale();
    // The list is present but empty, which is not the same as an unset productList.
    empty.productList = QList<AddToCartModel>();
    auto* emptyPage = new ShowEditPaymentPopUp(shop.app.context, empty, empty, Money());
    shop.app.router.pushPage(emptyPage);
    QTRY_VERIFY(emptyPage->isReady());
    emptyPage->onSubmitClicked();
    QCOMPARE(shop.error(), u"Ajoutez d'abord le produit"_s);

    // A write that was started could arrive late. Comparing at once might miss it, so the event
    // loop runs for 200 ms first.
    QTest::qWait(200);
    QCOMPARE(shop.node(), before);
}

void SaleEditTest::threeSalesThenAPriceChange()
{
    Shop shop;
    // Three sales through the sale screen, paid in full: one A1 at 150, then one and two B2 at
    // 25.5.
    const QList<QStringList> sales = {{u"-P1"_s}, {u"-P2"_s}, {u"-P2"_s, u"-P2"_s}};
    // Each entry is one sale and each key in it one tap; tapping -P2 twice gives a single sale of
    // two pieces for 51.
    for (const QStringList& taps : sales) {
        QWidget* opened = shop.app.router.push(u"/posSale"_s);
        auto* screen = opened != nullptr ? opened->findChild<PosSale*>() : nullptr;
        QVERIFY(screen);
        // Taps are looked up by product key, so the catalogue must have arrived as well as the
        // screen being ready.
        QTRY_VERIFY(screen->isReady() && shop.app.providers.productProvider.data());
        for (const QString& key : taps)
            screen->onProductTapped(key);
        screen->onPaymentClicked();
        auto* page = shop.app.router.current()->findChild<ShowPaymentPopUp*>();
        QVERIFY(page);
        QTRY_VERIFY(page->isReady());
        // 200 covers the dearest of the three sales, 150, so one value pays each of them in full.
        page->receivedField()->setText(u"200"_s);
        QVERIFY(finish(page->submit()));
        QVERIFY(qobject_cast<SaleInvoice*>(shop.app.router.current()));
    }
    // B2 costs 30 from now on.
    shop.store.seed({shop.owner.uid, "Products", "-P2", "productSalePrice"}, "30");
    // Written past the program: it comes by the stream of the products.
    const auto& products = shop.app.providers.productProvider;
    // data() is tested first because it can be null while the products load; the search runs only
    // when there is a list.
    QTRY_VERIFY(products.data() &&
                std::any_of(products.data()->records.cbegin(), products.data()->records.cend(),
                            [](const ProductModel& p) {
                                return p.storeKey == u"-P2"_s && p.productSalePrice == u"30"_s;
                            }));
    // The three sales and the new price are already in this snapshot, so only what the edit does
    // can make a difference.
    const Json before = shop.node();

    QWidget* opened = shop.app.router.push(u"/saleList"_s);
    auto* list = opened != nullptr ? opened->findChild<SaleList*>() : nullptr;
    QVERIFY(list);
    QTRY_COMPARE(list->model()->rowCount(), 3);
    QVERIFY(list->table()->isVisible());
    const auto cell = [list](int row, int column) {
        return list->model()->index(row, column).data().toString();
    };
    // The latest sale comes first: 2 × 25.5 = 51, then 25.5, then 150. Row 0, opened below, is
    // thus the sale of two B2.
    QCOMPARE((QStringList{cell(0, SaleListModel::Total), cell(1, SaleListModel::Total),
                          cell(2, SaleListModel::Total)}),
             (QStringList{u"51.0"_s, u"25.5"_s, u"150.0"_s}));
    // The invoice is opened only once the shop's profile has loaded.
    QTRY_VERIFY(shop.app.providers.profileDetailsProvider.data());
    QVERIFY(qobject_cast<SaleInvoice*>(list->openInvoice(0)));
    shop.app.router.pop();

    // Record 1 is B2, the second key of the catalogue. The edit takes its prices from this list,
    // so opening it before the 30 is there would rebuild the line at 25.5.
    QTRY_VERIFY(shop.app.providers.productProvider.data() &&
                shop.app.providers.productProvider.data()->records.at(1).productSalePrice ==
                    u"30"_s);
    auto* screen = qobject_cast<SaleEdit*>(list->openEdit(0));
    QVERIFY(screen);
    QTRY_VERIFY(screen->isLoaded());
    // Two pieces at the new price. The stock of 1 is what the sales left: 4 − 1 − 2.
    QCOMPARE(described(screen->cart()), u"B2:2:30:1"_s);
    QVERIFY(screen->cartPanel()->noteLabel()->isVisible());
    ShowEditPaymentPopUp* page = shop.pay(screen);
    QVERIFY(page);
    // 51 paid on the stored sale, 60 now: 9 left to pay.
    QCOMPARE(page->paidField()->text(), u"51.0"_s);
    QCOMPARE(page->dueField()->text(), u"9.0"_s);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QCOMPARE(shop.app.overlay.text(), u"Rien n'a été enregistré : la vente reste inchangée."_s);
    QTest::qWait(200);
    QCOMPARE(shop.node(), before);
}

// Supplies main() with an application object. The include after it is needed because the class
// with Q_OBJECT is defined in a .cpp file, whose moc output would otherwise not be compiled in.
QTEST_MAIN(SaleEditTest)
#include "sale_edit_test.moc"
