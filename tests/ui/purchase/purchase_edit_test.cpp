/*
 * Checks the reopening of a stored purchase: its lines are matched with the catalogue into a cart,
 * changed on the edit screen and handed on to the payment page as a revised record. A test using
 * the screens builds its own Shop, which seeds the catalogue and one purchase, opens the edit
 * screen from the list and can go on to payment. The last two tests guard the other direction:
 * neither a submitted payment nor an edited cart may change the stored purchase or the list's
 * copy. Carts are compared as short "code:quantity:price" texts.
 */
#include "ui/purchase/purchase_edit.h"

#include "ui/invoice/invoice_sheet.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/purchase/purchase_cart_panel.h"
#include "ui/purchase/purchase_list.h"
#include "ui/purchase/show_edit_purchase_payment_pop_up.h"
#include "ui/frame_fit.h"
#include "ui/routes.h"
#include "ui/sale/edit_shop.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/trade_shop.h"
#include "ui/shell/text_widgets.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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

// "code:quantity:purchase price", a line or a catalogue product; `key` its store key.
ProductModel product(const QString& fields, const QString& key = {})
{
    ProductModel p =
        article(fields, {&ProductModel::productStock, &ProductModel::productPurchasePrice});
    p.storeKey = key;
    return p;
}

// "code:quantity:price" of each line, in the cart's order.
QString described(const QList<ProductModel>& lines)
{
    QStringList parts;
    for (const ProductModel& line : lines)
        parts.append(line.productCode + u':' + line.productStock + u':' +
                     line.productPurchasePrice);
    return parts.join(u',');
}

// A stored line, or a catalogue product of `quantity` in stock.
Json line(const std::string& code, const std::string& quantity, const std::string& price,
          const Json& serials = Json::array())
{
    return pricedProduct(code, quantity,
                         {{"productUnit", "Pièces (PC)"},
                          {"productSalePrice", "150"},
                          {"productPurchasePrice", price}},
                         serials);
}

// `total` is the amount after the discount, so a sum of 1000 with a discount of 100 is stored as
// 900. The purchase counts as paid when nothing is due.
Json storedPurchase(const std::string& invoice, double total, double due, double discount,
                    std::optional<Json> lines)
{
    Json record = {{"customerName", "Moussa"},
                   {"customerPhone", "7700"},
                   {"customerType", "Fournisseur"},
                   {"invoiceNumber", invoice},
                   {"purchaseDate", "2024-03-05 14:22:10.123456"},
                   {"totalAmount", total},
                   {"dueAmount", due},
                   {"returnAmount", 0},
                   {"discountAmount", discount},
                   {"isPaid", due <= 0},
                   {"paymentType", "Espèce (Cash)"},
                   {"sellerName", "Admin"}};
    // Without lines the key is left out altogether, which is not the same as an empty list.
    if (lines)
        record["productList"] = *lines;
    return record;
}

// The catalogue: A1, B2 with serial numbers, and C3.
void seedCatalogue(RunningStore& store, const Account& owner)
{
    store.seed({owner.uid, "Products", "-P1"}, line("A1", "10", "100"));
    store.seed({owner.uid, "Products", "-P2"}, line("B2", "10", "40", Json::array({"SN1", "SN2"})));
    store.seed({owner.uid, "Products", "-P3"}, line("C3", "10", "7"));
}

// A shop with the catalogue, and the purchases seeded.
struct Shop : EditShop {
    Shop()
        : EditShop("Purchase Transition", u"/purchaseList"_s, seedCatalogue)
    {
    }
    PurchaseList* list() { return EditShop::list<PurchaseList>(); }
    // `stored` reopened from the list.
    PurchaseEdit* edit(const Json& stored)
    {
        seed("-U1", stored);
        return EditShop::edit<PurchaseEdit>();
    }
    ShowEditPurchasePaymentPopUp* pay(PurchaseEdit* screen)
    {
        return EditShop::pay<ShowEditPurchasePaymentPopUp>(screen);
    }
};

} // namespace

class PurchaseEditTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt then uses its test locations for standard paths, away from the user's own files. The
    // tests need no init() or cleanup(), as each Shop lives and ends within one test.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cartLines_data();
    void cartLines();
    void openingValues_data();
    void openingValues();
    void theEditScreenShowsTheStoredPurchase();
    void aLongNameShowsItsStartOnTwoLines_data();
    void aLongNameShowsItsStartOnTwoLines();
    void tapsAndCodesOnTheEditScreen();
    void paymentRefusals();
    void paymentHandsOnTheRevisedPurchase();
    void submitStoresNothing();
    void anEditDoesNotShowOnTheListsInvoice();
};

void PurchaseEditTest::cartLines_data()
{
    QTest::addColumn<QStringList>("catalogue"); // code:stock:price
    QTest::addColumn<QStringList>("stored");    // code:quantity:price, in stored order
    QTest::addColumn<bool>("hasList");
    QTest::addColumn<QString>("cart");
    QTest::addColumn<QString>("total");

    // The stored order is B2, A1, but the cart follows the catalogue. Prices and quantities are
    // the stored ones: 2 × 90 + 3 × 45 = 315, not the current 100 and 40. The stock of 0 for B2
    // does not drop its line.
    QTest::newRow("the catalogue's order, the stored quantities and prices")
        << QStringList{u"A1:5:100"_s, u"B2:0:40"_s} << QStringList{u"B2:3:45"_s, u"A1:2:90"_s}
        << true << u"A1:2:90,B2:3:45"_s << u"315.0"_s;
    // Matching product by product would find the stored A1 line twice, once for each catalogue
    // entry with that code. It must count once: 100 + 40 = 140.
    QTest::newRow("two products with one code: each line once")
        << QStringList{u"A1:5:100"_s, u"B2:1:40"_s, u"A1:9:120"_s}
        << QStringList{u"A1:1:100"_s, u"B2:1:40"_s} << true << u"A1:1:100,B2:1:40"_s << u"140.0"_s;
    // GONE comes first in the purchase but has no place in the catalogue order, so it goes to the
    // end. It still counts: 100 + 2 × 10 = 120.
    QTest::newRow("a product gone: its line kept, after the others")
        << QStringList{u"A1:5:100"_s} << QStringList{u"GONE:2:10"_s, u"A1:1:100"_s} << true
        << u"A1:1:100,GONE:2:10"_s << u"120.0"_s;
    QTest::newRow("no product list: an empty cart")
        << QStringList{u"A1:5:100"_s} << QStringList{} << false << QString() << u"0.0"_s;
    // Both lines stay in the cart with their stored text, although neither adds to the total.
    QTest::newRow("a fractional quantity counts 0; a price that is no number counts 0")
        << QStringList{u"A1:5:100"_s, u"B2:1:40"_s} << QStringList{u"A1:1.5:100"_s, u"B2:2:abc"_s}
        << true << u"A1:1.5:100,B2:2:abc"_s << u"0.0"_s;
}

void PurchaseEditTest::cartLines()
{
    QFETCH(QStringList, catalogue);
    QFETCH(QStringList, stored);
    QFETCH(bool, hasList);
    QFETCH(QString, cart);
    QFETCH(QString, total);

    QList<ProductModel> products;
    // The key comes from the size before the append, so the products get -K0, -K1 and so on, and
    // two with the same code still have different keys.
    for (const QString& fields : catalogue)
        products.append(product(fields, u"-K"_s + QString::number(products.size())));
    PurchaseTransactionModel purchase;
    // Otherwise the product list stays unset, as in a stored purchase that has none.
    if (hasList) {
        QList<ProductModel> lines;
        for (const QString& fields : stored)
            lines.append(product(fields));
        purchase.productList = lines;
    }
    const QList<ProductModel> loaded = purchaseedit::cartLines(purchase, products);
    QCOMPARE(described(loaded), cart);
    PurchaseCart filled;
    filled.setLines(loaded);
    QCOMPARE(filled.total().toString(), total);
}

void PurchaseEditTest::openingValues_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QStringList>("fields"); // % field, XOF field, the total box

    // The line is 10 × 100 = 1000, so a discount of 100 is 10.0 %, and 900 is left to pay.
    QTest::newRow("a sum of 1000 less 100")
        << 900.0 << 100.0 << QStringList{u"10.0"_s, u"100.0"_s, u"900.0"_s};
    // Total and discount add up to 0, and the percentage must still read 0.0 and not be a division
    // by 0. The total box shows 1000.0 because it is worked out from the cart's line, not taken
    // from the stored total.
    QTest::newRow("a total and a discount of 0")
        << 0.0 << 0.0 << QStringList{u"0.0"_s, u"0.0"_s, u"1000.0"_s};
}

void PurchaseEditTest::openingValues()
{
    QFETCH(double, total);
    QFETCH(double, discount);
    QFETCH(QStringList, fields);

    // The stored line is the same in both rows, so only the total and the discount decide what
    // differs.
    Shop shop;
    PurchaseEdit* screen =
        shop.edit(storedPurchase("4", total, 0, discount, Json::array({line("A1", "10", "100")})));
    QVERIFY(screen);
    const PurchaseCartPanel* panel = screen->cartPanel();
    QCOMPARE((QStringList{panel->discountPercentEntry()->text(),
                          panel->discountAmountEntry()->text(), panel->totalLabel()->text()}),
             fields);
    QVERIFY(panel->totalLabel()->isVisible());
}

void PurchaseEditTest::theEditScreenShowsTheStoredPurchase()
{
    Shop shop;
    // C3 is stored before A1, so the order shown below proves the sorting by catalogue. The total
    // matches the lines: 5.5 + 2 × 110 = 225.5.
    PurchaseEdit* screen = shop.edit(storedPurchase(
        "12", 225.5, 25.5, 0, Json::array({line("C3", "1", "5.5"), line("A1", "2", "110")})));
    QVERIFY(screen);
    QVERIFY(screen->isVisible());
    QCOMPARE(screen->invoiceLabel()->text(), u"#12"_s);
    QCOMPARE(screen->dueLabel()->text(), u"25.5"_s);
    QVERIFY(screen->dueLabel()->isVisible());
    QCOMPARE(screen->supplierLabel()->text(), u"Moussa"_s);
    QVERIFY(screen->supplierLabel()->isVisible());
    QCOMPARE(screen->typeLabel()->text(), u"Fournisseur"_s);
    QVERIFY(screen->typeLabel()->isVisible());
    QVERIFY(screen->welcomeLabel()->text().startsWith(u"Bienvenue "_s));
    auto* date = screen->findChild<QPushButton*>(u"dateCard"_s);
    QVERIFY(date && date->isVisible());
    QCOMPARE(date->text(), u"2024-03-05"_s);
    QCOMPARE(screen->codeField()->placeholderText(), u"Nom ou Code ou Catégorie"_s);
    QVERIFY(screen->codeField()->isVisible());
    // No supplier choice and no "+" for a product or a supplier.
    QVERIFY(screen->findChild<QComboBox*>(u"supplierBox"_s) == nullptr);
    QVERIFY(screen->findChild<QPushButton*>(u"addProduct"_s) == nullptr);

    PurchaseCartPanel* panel = screen->cartPanel();
    QVERIFY(panel->isVisible());
    QCOMPARE(described(screen->cart().lines()), u"A1:2:110,C3:1:5.5"_s);
    QCOMPARE(panel->rows().size(), 2);
    QTRY_VERIFY(panel->rows().at(0).name->isVisible());
    // The rows of this screen have no edit button, so the price and the serial numbers of a line
    // cannot be changed here.
    QVERIFY(panel->rows().at(0).edit == nullptr);
    QVERIFY(panel->findChild<QPushButton*>(u"editLine"_s) == nullptr);
    // The price paid at the time, not the 100 that A1 has in the catalogue now.
    QCOMPARE(panel->rows().at(0).price->text(), u"110"_s);
    // Counts the lines, not the units, of which there are 3.
    QCOMPARE(panel->countLabel()->text(), u"Article total: 2"_s);
    QCOMPARE(panel->totalLabel()->text(), u"225.5"_s);
    QStringList captions;
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        // Hidden labels are left out, so a caption that exists but is not shown does not count as
        // found.
        if (label->isVisible())
            captions.append(label->text());
    }
    for (const QString& caption : {u"Nom du produit"_s, u"Quantité"_s, u"Unité"_s, u"Achat"_s,
                                   u"Total"_s, u"Action"_s, u"Sous-total"_s, u"Réduction"_s})
        QVERIFY2(captions.contains(caption), qPrintable(caption));
    // This caption belongs to the editing of lines, which the screen does not offer.
    QVERIFY(!captions.contains(u"Éditer/ Ajouter la série:"_s));
    QVERIFY(panel->cancelButton()->isVisible());
    QCOMPARE(panel->paymentButton()->text(), u"Paiement"_s);
    QVERIFY(panel->paymentButton()->isVisible());

    // The grid: every product at its purchase price; under an empty grid no way to add one.
    ProductGrid* grid = screen->grid();
    QTRY_COMPARE(grid->shownCount(), 3);
    QVERIFY(grid->isVisible());
    // The code field also filters the grid, so a text that matches no product brings up its empty
    // state.
    QTest::keyClicks(screen->codeField(), u"nothing"_s);
    QTRY_COMPARE(grid->shown(), ProductGrid::Shown::Empty);
    QVERIFY(grid->addProductButton()->isVisible());
    QCOMPARE(grid->addProductButton()->text(), u"Ajouter le produit"_s);
    // The button may be seen there but has to be disabled.
    QVERIFY(!grid->addProductButton()->isEnabled());

    // "Annuler" goes back to the list.
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(shop.app.router.current()->findChild<PurchaseList*>());
}

void PurchaseEditTest::aLongNameShowsItsStartOnTwoLines_data()
{
    addWindowRows();
}

// A name that needs three lines in the narrow name column shows its first two, the second cut
// with "…", in a label as tall as those lines: none is clipped above or below.
void PurchaseEditTest::aLongNameShowsItsStartOnTwoLines()
{
    QFETCH(QSize, window);
    const QString name = u"Écouteurs sans fil à réduction de bruit, étui chargeur et câble"_s;
    Shop shop;
    // The same record serves as the catalogue product and as the purchased line, so the name is
    // the same in both.
    Json longLine = line("D4", "1", "100");
    longLine["productName"] = name.toStdString();
    // Product and window size are set before the screen opens, so its first layout already has the
    // long name and the tested width.
    shop.store.seed({shop.owner.uid, "Products", "-P4"}, longLine);
    shop.app.window.resize(window);
    PurchaseEdit* screen = shop.edit(storedPurchase("12", 100, 0, 0, Json::array({longLine})));
    QVERIFY(screen);
    QCOMPARE(screen->cartPanel()->rows().size(), 1);
    QLabel* shown = screen->cartPanel()->rows().at(0).name;
    QTRY_VERIFY(shown->isVisible());
    // As tall as the lines it draws at its width: none is clipped.
    QTRY_VERIFY(shown->height() >= shown->heightForWidth(shown->width()));
    auto* label = qobject_cast<FittedLabel*>(shown);
    QVERIFY(label);
    // The lines the label draws after fitting, not its full text. Their number is checked first,
    // because the two lines are read by index right after.
    const QStringList lines = label->shownLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(name.startsWith(lines.at(0)), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).endsWith(u"…"_s), qPrintable(lines.at(1)));
    // The part cut off on screen stays readable, since the tool tip has the whole name.
    QCOMPARE(label->toolTip(), name);
}

void PurchaseEditTest::tapsAndCodesOnTheEditScreen()
{
    Shop shop;
    PurchaseEdit* screen =
        shop.edit(storedPurchase("3", 200, 0, 0, Json::array({line("A1", "2", "100")})));
    QVERIFY(screen);
    // The provider's own records, read again after the taps to show that the cart works on copies.
    const RecordList<ProductModel>* catalogue = shop.app.providers.productProvider.data();
    QVERIFY(catalogue);
    // A tap on a product with a line raises it; a new line keeps the product's serials.
    screen->onProductTapped(u"-P1"_s);
    screen->onProductTapped(u"-P2"_s);
    QCOMPARE(described(screen->cart().lines()), u"A1:3:100,B2:1:40"_s);
    // The line gets both of B2's serial numbers although its quantity is 1. A plain
    // PurchaseCart::add() would leave them out.
    QCOMPARE(screen->cart().lines().at(1).serialNumber, (QStringList{u"SN1"_s, u"SN2"_s}));
    // The other way to add a product: a full code and the Return key.
    QTest::keyClicks(screen->codeField(), u"C3"_s);
    QTest::keyClick(screen->codeField(), Qt::Key_Return);
    QCOMPARE(described(screen->cart().lines()), u"A1:3:100,B2:1:40,C3:1:7"_s);
    // 3 × 100 + 40 + 7 = 347.
    QCOMPARE(screen->cartPanel()->totalLabel()->text(), u"347.0"_s);
    // The catalogue's records are left as they were.
    QCOMPARE(catalogue->records.at(1).productStock, u"10"_s);
    QCOMPARE(catalogue->records.at(1).serialNumber.size(), 2);
    // The date picker changes nothing shown.
    QCOMPARE(screen->findChild<QPushButton*>(u"dateCard"_s)->text(), u"2024-03-05"_s);
}

void PurchaseEditTest::paymentRefusals()
{
    Shop shop;
    // No product list but a discount of 50, which gives a cart sum of 0 and a total of 0 - 50.
    PurchaseEdit* screen = shop.edit(storedPurchase("5", 150, 0, 50, std::nullopt));
    QVERIFY(screen);
    PurchaseCartPanel* panel = screen->cartPanel();
    QVERIFY(screen->cart().isEmpty());
    // No product list: an empty cart, which "Paiement" refuses; the box shows minus the
    // stored discount.
    QCOMPARE(panel->totalLabel()->text(), u"-50.0"_s);
    // The discount is too high as well, but the empty cart is reported first.
    QTest::mouseClick(panel->paymentButton(), Qt::LeftButton);
    QCOMPARE(shop.error(), u"Veuillez d'abord ajouter un produit"_s);
    QVERIFY(shop.app.router.current() == screen);

    // With a line the stored discount of 50 is above its 7: refused with this screen's text.
    screen->onProductTapped(u"-P3"_s);
    QTest::mouseClick(panel->paymentButton(), Qt::LeftButton);
    QCOMPARE(shop.error(), u"Entrez un code de réduction valide"_s);
    QVERIFY(shop.app.router.current() == screen);

    // The discount fields refuse what is no number or above the sum, with the same text.
    for (const QString& typed : {u"101"_s, u"abc"_s}) {
        panel->discountPercentEntry()->clear();
        QTest::keyClicks(panel->discountPercentEntry(), typed);
        QCOMPARE(shop.error(), u"Entrez un code de réduction valide"_s);
        QCOMPARE(panel->discountPercentEntry()->text(), QString());
    }
    // The refusal has emptied the amount field as well, so the text goes in without clearing it
    // first. Of a sum of 7, 3.5 is 50.0 %, and the comma is read as a decimal point.
    QTest::keyClicks(panel->discountAmountEntry(), u"3,5"_s);
    QCOMPARE(panel->discountPercentEntry()->text(), u"50.0"_s);
    QCOMPARE(panel->totalLabel()->text(), u"3.5"_s);
}

void PurchaseEditTest::paymentHandsOnTheRevisedPurchase()
{
    Shop shop;
    // A sum of 1000 less 100: 900, of which 100 is due.
    PurchaseEdit* screen =
        shop.edit(storedPurchase("9", 900, 100, 100, Json::array({line("A1", "10", "100")})));
    QVERIFY(screen);
    // 1100 less the stored discount of 100 gives the new total of 1000.
    screen->onProductTapped(u"-P1"_s); // 11 × 100
    ShowEditPurchasePaymentPopUp* page = shop.pay(screen);
    QVERIFY(page);
    QVERIFY(page->isVisible());
    const PurchaseTransactionModel& revised = page->purchase();
    QCOMPARE(revised.customerName, u"Moussa"_s);
    QCOMPARE(revised.customerPhone, u"7700"_s);
    QCOMPARE(revised.customerType, u"Fournisseur"_s);
    QCOMPARE(revised.invoiceNumber, u"9"_s);
    // The time of the purchase is kept to the microsecond, although the screen shows just the day.
    QCOMPARE(revised.purchaseDate, u"2024-03-05 14:22:10.123456"_s);
    // The record still carries the stored due amount of 100. The new balance appears only in the
    // fields of the page, checked below.
    QCOMPARE(revised.dueAmount, money(u"100"_s));
    QCOMPARE(revised.totalAmount, money(u"1000"_s));
    QCOMPARE(revised.discountAmount, money(u"100"_s));
    QCOMPARE(revised.returnAmount, Money());
    // The purchase was stored as unpaid because 100 was due, so this value is set when the record
    // is handed on, like the payment type after it.
    QCOMPARE(revised.isPaid, std::optional<bool>(true));
    QCOMPARE(revised.paymentType, u"cash"_s);
    QVERIFY(revised.productList);
    QCOMPARE(described(*revised.productList), u"A1:11:100"_s);

    // Against the 800 already paid.
    QCOMPARE(page->paidField()->text(), u"800.0"_s);
    QCOMPARE(page->dueField()->text(), u"200.0"_s);
    QCOMPARE(page->changeField()->text(), u"0"_s);
    // The number of lines, not the 11 units.
    QCOMPARE(page->summaryValue(u"Produit total"_s), u"1"_s);
    QCOMPARE(page->summaryValue(u"Prix Total"_s), u"XOF 1100.0"_s);
    QCOMPARE(page->summaryValue(u"Réduction"_s), u"XOF 100.0"_s);
    QCOMPARE(page->summaryValue(u"Total"_s), u"XOF 1000.0"_s);
    QVERIFY(page->previewNote()->isVisible());
    QCOMPARE(page->previewNote()->text(),
             u"Aperçu : ce règlement n'est pas enregistré et ne modifie pas l'achat."_s);
    // Another payment type changes only the drop-down.
    page->paymentChoice()->setCurrentIndex(2);
    // Were the amounts worked out again for the new choice, the due field could move. It has to
    // stay at 200.
    QCOMPARE(page->dueField()->text(), u"200.0"_s);

    // "Annuler" goes back to the edit screen with its cart.
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(shop.app.router.current() == screen);
    // The tap made before the payment page was opened is still in the cart, so the user can go on
    // editing.
    QCOMPARE(described(screen->cart().lines()), u"A1:11:100"_s);
}

void PurchaseEditTest::submitStoresNothing()
{
    Shop shop;
    PurchaseEdit* screen =
        shop.edit(storedPurchase("9", 1000, 100, 0, Json::array({line("A1", "10", "100")})));
    QVERIFY(screen);
    // Raises A1, removes its line and adds C3, so the cart no longer shares a line with the stored
    // purchase and a write of it could not go unnoticed.
    screen->onProductTapped(u"-P1"_s);
    screen->cartPanel()->rows().at(0).remove->click();
    screen->onProductTapped(u"-P3"_s);
    ShowEditPurchasePaymentPopUp* page = shop.pay(screen);
    QVERIFY(page);
    // Taken once the payment page is open, so the comparison covers just what the payment page
    // does.
    const Json before = shop.node();
    QTest::keyClicks(page->paidField(), u"5"_s);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QCOMPARE(shop.app.overlay.kind(), Overlay::Kind::Info);
    QCOMPARE(shop.app.overlay.text(), u"Rien n'a été enregistré : l'achat reste inchangé."_s);
    QVERIFY(shop.app.router.current() == page);
    QVERIFY(page->isVisible());
    // A write would run in the background, so the test gives it time to reach the store before
    // comparing.
    QTest::qWait(200);
    // Compares the shop's whole node, so a changed stock or balance would be found as well as a
    // changed purchase.
    QCOMPARE(shop.node(), before);
}

// The list keeps the purchase in memory and prints the invoice from it. If the edit screen shared
// its product lines with the list, a cancelled edit would still show there.
void PurchaseEditTest::anEditDoesNotShowOnTheListsInvoice()
{
    Shop shop;
    shop.seed("-U1", storedPurchase("9", 200, 0, 0, Json::array({line("A1", "2", "100")})));
    PurchaseList* list = shop.list();
    QVERIFY(list);
    auto* invoice = qobject_cast<PurchaseInvoice*>(list->openInvoice(0));
    QVERIFY(invoice);
    const QStringList printed = invoice->sheet()->texts();
    // Makes sure that the quantity is on the sheet. Without it the comparison at the end could
    // pass even if the quantity had changed.
    QVERIFY(printed.contains(u"2"_s));
    // Closes the invoice, so the edit is opened from the list as a user would do it.
    shop.app.router.pop();

    auto* screen = qobject_cast<PurchaseEdit*>(list->openEdit(0));
    QVERIFY(screen);
    // The cart is filled after loading, so a tap before that would not work on the stored line.
    QVERIFY(QTest::qWaitFor([screen] { return screen->isLoaded(); }, 10000));
    screen->onProductTapped(u"-P1"_s);
    screen->onProductTapped(u"-P1"_s);
    // Two taps raise 2 to 4, which shows that the edit took effect before it is cancelled.
    QCOMPARE(described(screen->cart().lines()), u"A1:4:100"_s);
    QTest::mouseClick(screen->cartPanel()->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(list->isVisible());

    // The list's own record still has the quantity 2. The invoice is then opened again to check
    // that its printed texts are the same too.
    QCOMPARE(described(*list->model()->recordAt(0)->productList), u"A1:2:100"_s);
    invoice = qobject_cast<PurchaseInvoice*>(list->openInvoice(0));
    QVERIFY(invoice);
    QCOMPARE(invoice->sheet()->texts(), printed);
}

// The screens are widgets, so this needs the GUI application that QTEST_MAIN sets up.
QTEST_MAIN(PurchaseEditTest)
#include "purchase_edit_test.moc"
