#include "ui/purchase/purchase_edit.h"

#include "ui/invoice/invoice_sheet.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/purchase/purchase_cart_panel.h"
#include "ui/purchase/purchase_list.h"
#include "ui/purchase/show_edit_purchase_payment_pop_up.h"
#include "ui/routes.h"
#include "ui/frame_fit.h"
#include "ui/sale/product_grid.h"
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

Money money(const QString& text)
{
    return *Money::parse(text, Money::Grammar::Stored);
}

// "code:quantity:purchase price", a line or a catalogue product; `key` its store key.
ProductModel product(const QString& fields, const QString& key = {})
{
    const QStringList part = fields.split(u':');
    ProductModel p;
    p.productCode = part.value(0);
    p.productName = u"Article "_s + p.productCode;
    p.productStock = part.value(1);
    p.productPurchasePrice = part.value(2);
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

Json line(const std::string& code, const std::string& quantity, const std::string& price,
          Json serials = Json::array())
{
    Json record = {{"productName", "Article " + code},
                   {"productCategory", "Divers"},
                   {"productCode", code},
                   {"productStock", quantity},
                   {"productUnit", "Pièces (PC)"},
                   {"productSalePrice", "150"},
                   {"productPurchasePrice", price},
                   {"productPicture", ""}};
    if (!serials.empty())
        record["serialNumber"] = serials;
    return record;
}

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
    if (lines)
        record["productList"] = *lines;
    return record;
}

// A shop with a catalogue of A1, B2 (with serial numbers) and C3, and the purchases seeded.
struct Shop {
    Shop()
        : owner(store.signUpOwner("edition@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        const auto seedProduct = [this](const char* key, const char* code, const char* price,
                                        Json serials) {
            Json record = line(code, "10", price, std::move(serials));
            store.seed({owner.uid, "Products", key}, record);
        };
        seedProduct("-P1", "A1", "100", Json::array());
        seedProduct("-P2", "B2", "40", Json::array({"SN1", "SN2"}));
        seedProduct("-P3", "C3", "7", Json::array());
        app.signIn(owner);
        registerRoutes(app.context);
        app.window.show();
    }
    void seedPurchase(const std::string& key, const Json& record)
    {
        store.seed({owner.uid, "Purchase Transition", key}, record);
    }
    PurchaseList* list()
    {
        QWidget* opened = app.router.push(u"/purchaseList"_s);
        auto* shown = opened != nullptr ? opened->findChild<PurchaseList*>() : nullptr;
        if (shown == nullptr || !QTest::qWaitFor(
                                    [this, shown] {
                                        return shown->model()->rowCount() > 0 &&
                                               app.providers.profileDetailsProvider.data() !=
                                                   nullptr;
                                    },
                                    10000))
            return nullptr;
        return shown;
    }
    // The purchase list's "Modifier" on its first row, once the edit screen has its cart.
    PurchaseEdit* edit()
    {
        PurchaseList* shown = list();
        if (shown == nullptr)
            return nullptr;
        shown->rowMenu(0)->actions().at(1)->trigger();
        auto* screen = qobject_cast<PurchaseEdit*>(app.router.current());
        if (screen == nullptr || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, 10000))
            return nullptr;
        return screen;
    }
    ShowEditPurchasePaymentPopUp* pay(PurchaseEdit* screen)
    {
        QTest::mouseClick(screen->cartPanel()->paymentButton(), Qt::LeftButton);
        auto* page = qobject_cast<ShowEditPurchasePaymentPopUp*>(app.router.current());
        if (page == nullptr || !QTest::qWaitFor([page] { return page->isReady(); }, 10000))
            return nullptr;
        return page;
    }
    QString error() const
    {
        return app.overlay.kind() == Overlay::Kind::Error ? app.overlay.text() : QString();
    }
    Json node() { return store.send(owner, "GET", "/" + owner.uid + ".json").json(); }

    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

} // namespace

class PurchaseEditTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cartLines_data();
    void cartLines();
    void openingValues_data();
    void openingValues();
    void paymentRule_data();
    void paymentRule();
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

    QTest::newRow("the catalogue's order, the stored quantities and prices")
        << QStringList{u"A1:5:100"_s, u"B2:0:40"_s} << QStringList{u"B2:3:45"_s, u"A1:2:90"_s}
        << true << u"A1:2:90,B2:3:45"_s << u"315.0"_s;
    QTest::newRow("two products with one code: each line once")
        << QStringList{u"A1:5:100"_s, u"B2:1:40"_s, u"A1:9:120"_s}
        << QStringList{u"A1:1:100"_s, u"B2:1:40"_s} << true << u"A1:1:100,B2:1:40"_s << u"140.0"_s;
    QTest::newRow("a product gone: its line kept, after the others")
        << QStringList{u"A1:5:100"_s} << QStringList{u"GONE:2:10"_s, u"A1:1:100"_s} << true
        << u"A1:1:100,GONE:2:10"_s << u"120.0"_s;
    QTest::newRow("no product list: an empty cart")
        << QStringList{u"A1:5:100"_s} << QStringList{} << false << QString() << u"0.0"_s;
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
    for (const QString& fields : catalogue)
        products.append(product(fields, u"-K"_s + QString::number(products.size())));
    PurchaseTransactionModel purchase;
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

    QTest::newRow("a sum of 1000 less 100")
        << 900.0 << 100.0 << QStringList{u"10.0"_s, u"100.0"_s, u"900.0"_s};
    QTest::newRow("a total and a discount of 0")
        << 0.0 << 0.0 << QStringList{u"0.0"_s, u"0.0"_s, u"1000.0"_s};
}

void PurchaseEditTest::openingValues()
{
    QFETCH(double, total);
    QFETCH(double, discount);
    QFETCH(QStringList, fields);

    Shop shop;
    shop.seedPurchase(
        "-U1", storedPurchase("4", total, 0, discount, Json::array({line("A1", "10", "100")})));
    PurchaseEdit* screen = shop.edit();
    QVERIFY(screen);
    const PurchaseCartPanel* panel = screen->cartPanel();
    QCOMPARE((QStringList{panel->discountPercentEntry()->text(),
                          panel->discountAmountEntry()->text(), panel->totalLabel()->text()}),
             fields);
    QVERIFY(panel->totalLabel()->isVisible());
}

void PurchaseEditTest::paymentRule_data()
{
    QTest::addColumn<QString>("revised");
    QTest::addColumn<QString>("typed");      // "" keeps the opening amount
    QTest::addColumn<QStringList>("fields"); // paid, change, due

    // The stored purchase: 900 with 100 due, so 800 already paid.
    QTest::newRow("800 paid, revised to 1000")
        << u"1000"_s << QString() << QStringList{u"800.0"_s, u"0"_s, u"200.0"_s};
    QTest::newRow("revised below what was paid")
        << u"700"_s << QString() << QStringList{u"800.0"_s, u"100.0"_s, u"0"_s};
    QTest::newRow("settled exactly")
        << u"800"_s << QString() << QStringList{u"800.0"_s, u"0"_s, u"0.0"_s};
    QTest::newRow("decimals") << u"1000"_s << u"850.5"_s
                              << QStringList{u"850.5"_s, u"0"_s, u"149.5"_s};
    QTest::newRow("a decimal comma")
        << u"1000"_s << u"850,5"_s << QStringList{u"850,5"_s, u"0"_s, u"149.5"_s};
    QTest::newRow("letters change nothing")
        << u"1000"_s << u"12a"_s << QStringList{u"12a"_s, u"0"_s, u"200.0"_s};
    QTest::newRow("a negative amount changes nothing")
        << u"1000"_s << u"-50"_s << QStringList{u"-50"_s, u"0"_s, u"200.0"_s};
    QTest::newRow("over the total")
        << u"1000"_s << u"1300"_s << QStringList{u"1300"_s, u"300.0"_s, u"0"_s};
}

void PurchaseEditTest::paymentRule()
{
    QFETCH(QString, revised);
    QFETCH(QString, typed);
    QFETCH(QStringList, fields);

    Shop shop;
    PurchaseTransactionModel stored;
    stored.totalAmount = money(u"900"_s);
    stored.dueAmount = money(u"100"_s);
    PurchaseTransactionModel purchase;
    purchase.totalAmount = money(revised);
    purchase.productList = QList<ProductModel>{product(u"A1:1:"_s + revised)};
    auto* page = new ShowEditPurchasePaymentPopUp(shop.app.context, purchase,
                                                  purchaseedit::previousPaid(stored));
    shop.app.router.pushPage(page);
    QVERIFY(QTest::qWaitFor([page] { return page->isReady(); }, 10000));
    QVERIFY(page->paidField()->isVisible());
    QVERIFY(page->changeField()->isReadOnly());
    QVERIFY(page->dueField()->isReadOnly());
    if (!typed.isEmpty()) {
        page->paidField()->clear(); // an emptied field changes nothing either
        page->paidField()->setText(typed);
    }
    QCOMPARE((QStringList{page->paidField()->text(), page->changeField()->text(),
                          page->dueField()->text()}),
             fields);
}

void PurchaseEditTest::theEditScreenShowsTheStoredPurchase()
{
    Shop shop;
    shop.seedPurchase(
        "-U1", storedPurchase("12", 225.5, 25.5, 0,
                              Json::array({line("C3", "1", "5.5"), line("A1", "2", "110")})));
    PurchaseEdit* screen = shop.edit();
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
    QVERIFY(panel->rows().at(0).edit == nullptr);
    QVERIFY(panel->findChild<QPushButton*>(u"editLine"_s) == nullptr);
    QCOMPARE(panel->rows().at(0).price->text(), u"110"_s);
    QCOMPARE(panel->countLabel()->text(), u"Article total: 2"_s);
    QCOMPARE(panel->totalLabel()->text(), u"225.5"_s);
    QStringList captions;
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->isVisible())
            captions.append(label->text());
    }
    for (const QString& caption : {u"Nom du produit"_s, u"Quantité"_s, u"Unité"_s, u"Achat"_s,
                                   u"Total"_s, u"Action"_s, u"Sous-total"_s, u"Réduction"_s})
        QVERIFY2(captions.contains(caption), qPrintable(caption));
    QVERIFY(!captions.contains(u"Éditer/ Ajouter la série:"_s));
    QVERIFY(panel->cancelButton()->isVisible());
    QCOMPARE(panel->paymentButton()->text(), u"Paiement"_s);
    QVERIFY(panel->paymentButton()->isVisible());

    // The grid: every product at its purchase price; under an empty grid no way to add one.
    ProductGrid* grid = screen->grid();
    QTRY_COMPARE(grid->shownCount(), 3);
    QVERIFY(grid->isVisible());
    QTest::keyClicks(screen->codeField(), u"nothing"_s);
    QTRY_COMPARE(grid->shown(), ProductGrid::Shown::Empty);
    QVERIFY(grid->addProductButton()->isVisible());
    QCOMPARE(grid->addProductButton()->text(), u"Ajouter le produit"_s);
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
    Json longLine = line("D4", "1", "100");
    longLine["productName"] = name.toStdString();
    shop.store.seed({shop.owner.uid, "Products", "-P4"}, longLine);
    shop.seedPurchase("-U1", storedPurchase("12", 100, 0, 0, Json::array({longLine})));
    shop.app.window.resize(window);
    PurchaseEdit* screen = shop.edit();
    QVERIFY(screen);
    QCOMPARE(screen->cartPanel()->rows().size(), 1);
    QLabel* shown = screen->cartPanel()->rows().at(0).name;
    QTRY_VERIFY(shown->isVisible());
    // As tall as the lines it draws at its width: none is clipped.
    QTRY_VERIFY(shown->height() >= shown->heightForWidth(shown->width()));
    auto* label = qobject_cast<FittedLabel*>(shown);
    QVERIFY(label);
    const QStringList lines = label->shownLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(name.startsWith(lines.at(0)), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).endsWith(u"…"_s), qPrintable(lines.at(1)));
    QCOMPARE(label->toolTip(), name);
}

void PurchaseEditTest::tapsAndCodesOnTheEditScreen()
{
    Shop shop;
    shop.seedPurchase("-U1", storedPurchase("3", 200, 0, 0, Json::array({line("A1", "2", "100")})));
    PurchaseEdit* screen = shop.edit();
    QVERIFY(screen);
    const RecordList<ProductModel>* catalogue = shop.app.providers.productProvider.data();
    QVERIFY(catalogue);
    // A tap on a product with a line raises it; a new line keeps the product's serials.
    screen->onProductTapped(u"-P1"_s);
    screen->onProductTapped(u"-P2"_s);
    QCOMPARE(described(screen->cart().lines()), u"A1:3:100,B2:1:40"_s);
    QCOMPARE(screen->cart().lines().at(1).serialNumber, (QStringList{u"SN1"_s, u"SN2"_s}));
    QTest::keyClicks(screen->codeField(), u"C3"_s);
    QTest::keyClick(screen->codeField(), Qt::Key_Return);
    QCOMPARE(described(screen->cart().lines()), u"A1:3:100,B2:1:40,C3:1:7"_s);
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
    shop.seedPurchase("-U1", storedPurchase("5", 150, 0, 50, std::nullopt));
    PurchaseEdit* screen = shop.edit();
    QVERIFY(screen);
    PurchaseCartPanel* panel = screen->cartPanel();
    QVERIFY(screen->cart().isEmpty());
    // No product list: an empty cart, which "Paiement" refuses; the box shows minus the
    // stored discount.
    QCOMPARE(panel->totalLabel()->text(), u"-50.0"_s);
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
    QTest::keyClicks(panel->discountAmountEntry(), u"3,5"_s);
    QCOMPARE(panel->discountPercentEntry()->text(), u"50.0"_s);
    QCOMPARE(panel->totalLabel()->text(), u"3.5"_s);
}

void PurchaseEditTest::paymentHandsOnTheRevisedPurchase()
{
    Shop shop;
    // A sum of 1000 less 100: 900, of which 100 is due.
    shop.seedPurchase("-U1",
                      storedPurchase("9", 900, 100, 100, Json::array({line("A1", "10", "100")})));
    PurchaseEdit* screen = shop.edit();
    QVERIFY(screen);
    screen->onProductTapped(u"-P1"_s); // 11 × 100
    ShowEditPurchasePaymentPopUp* page = shop.pay(screen);
    QVERIFY(page);
    QVERIFY(page->isVisible());
    const PurchaseTransactionModel& revised = page->purchase();
    QCOMPARE(revised.customerName, u"Moussa"_s);
    QCOMPARE(revised.customerPhone, u"7700"_s);
    QCOMPARE(revised.customerType, u"Fournisseur"_s);
    QCOMPARE(revised.invoiceNumber, u"9"_s);
    QCOMPARE(revised.purchaseDate, u"2024-03-05 14:22:10.123456"_s);
    QCOMPARE(revised.dueAmount, money(u"100"_s));
    QCOMPARE(revised.totalAmount, money(u"1000"_s));
    QCOMPARE(revised.discountAmount, money(u"100"_s));
    QCOMPARE(revised.returnAmount, Money());
    QCOMPARE(revised.isPaid, std::optional<bool>(true));
    QCOMPARE(revised.paymentType, u"cash"_s);
    QVERIFY(revised.productList);
    QCOMPARE(described(*revised.productList), u"A1:11:100"_s);

    // Against the 800 already paid.
    QCOMPARE(page->paidField()->text(), u"800.0"_s);
    QCOMPARE(page->dueField()->text(), u"200.0"_s);
    QCOMPARE(page->changeField()->text(), u"0"_s);
    QCOMPARE(page->summaryValue(u"Produit total"_s), u"1"_s);
    QCOMPARE(page->summaryValue(u"Prix Total"_s), u"XOF 1100.0"_s);
    QCOMPARE(page->summaryValue(u"Réduction"_s), u"XOF 100.0"_s);
    QCOMPARE(page->summaryValue(u"Total"_s), u"XOF 1000.0"_s);
    QVERIFY(page->previewNote()->isVisible());
    QCOMPARE(page->previewNote()->text(),
             u"Aperçu : ce règlement n'est pas enregistré et ne modifie pas l'achat."_s);
    // Another payment type changes only the drop-down.
    page->paymentChoice()->setCurrentIndex(2);
    QCOMPARE(page->dueField()->text(), u"200.0"_s);

    // "Annuler" goes back to the edit screen with its cart.
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(shop.app.router.current() == screen);
    QCOMPARE(described(screen->cart().lines()), u"A1:11:100"_s);
}

void PurchaseEditTest::submitStoresNothing()
{
    Shop shop;
    shop.seedPurchase("-U1",
                      storedPurchase("9", 1000, 100, 0, Json::array({line("A1", "10", "100")})));
    PurchaseEdit* screen = shop.edit();
    QVERIFY(screen);
    screen->onProductTapped(u"-P1"_s);
    screen->cartPanel()->rows().at(0).remove->click();
    screen->onProductTapped(u"-P3"_s);
    ShowEditPurchasePaymentPopUp* page = shop.pay(screen);
    QVERIFY(page);
    const Json before = shop.node();
    QTest::keyClicks(page->paidField(), u"5"_s);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QCOMPARE(shop.app.overlay.kind(), Overlay::Kind::Info);
    QCOMPARE(shop.app.overlay.text(), u"Rien n'a été enregistré : l'achat reste inchangé."_s);
    QVERIFY(shop.app.router.current() == page);
    QVERIFY(page->isVisible());
    QTest::qWait(200);
    QCOMPARE(shop.node(), before);
}

void PurchaseEditTest::anEditDoesNotShowOnTheListsInvoice()
{
    Shop shop;
    shop.seedPurchase("-U1", storedPurchase("9", 200, 0, 0, Json::array({line("A1", "2", "100")})));
    PurchaseList* list = shop.list();
    QVERIFY(list);
    auto* invoice = qobject_cast<PurchaseInvoice*>(list->openInvoice(0));
    QVERIFY(invoice);
    const QStringList printed = invoice->sheet()->texts();
    QVERIFY(printed.contains(u"2"_s));
    shop.app.router.pop();

    auto* screen = qobject_cast<PurchaseEdit*>(list->openEdit(0));
    QVERIFY(screen);
    QVERIFY(QTest::qWaitFor([screen] { return screen->isLoaded(); }, 10000));
    screen->onProductTapped(u"-P1"_s);
    screen->onProductTapped(u"-P1"_s);
    QCOMPARE(described(screen->cart().lines()), u"A1:4:100"_s);
    QTest::mouseClick(screen->cartPanel()->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(list->isVisible());

    QCOMPARE(described(*list->model()->recordAt(0)->productList), u"A1:2:100"_s);
    invoice = qobject_cast<PurchaseInvoice*>(list->openInvoice(0));
    QVERIFY(invoice);
    QCOMPARE(invoice->sheet()->texts(), printed);
}

QTEST_MAIN(PurchaseEditTest)
#include "purchase_edit_test.moc"
