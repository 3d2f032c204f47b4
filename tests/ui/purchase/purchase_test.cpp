/*
 * Drives the purchase screen from product taps and typed codes, through the cart, the line editor
 * and the payment page, to what ends up in a running test store. Each test owns a Shop, which
 * seeds products and customers, signs in and opens screens by route; its helpers chain the steps
 * that the payment tests share. Fault hooks shared with the store's settings refuse a request or
 * lose its answer, so that retries and purchases of unknown outcome can be checked. Amounts are
 * checked twice, as text on the widgets and as values in the store. The last test follows one
 * purchase into stock, dues, balance and journal, and then into other screens.
 */
#include "ui/purchase/purchase.h"

#include "http/fault_hooks.h"
#include "routine/purchase_storing.h"
#include "ui/customer/due_list.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/purchase/product_edit_pop_up.h"
#include "ui/purchase/purchase_cart_panel.h"
#include "ui/purchase/purchase_show_payment_pop_up.h"
#include "ui/routes.h"
#include "ui/sale/pos_sale.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/serial_picker.h"
#include "ui/shell/form_kit.h"
#include "ui/shown_whole.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// For values kept as text, such as stock and due; get<std::string> throws on a number or on a
// missing value, which is why the counters are read with get<int> instead.
std::string textAt(RunningStore& store, const Account& owner, const std::string& path)
{
    return storedAt(store, owner, path).get<std::string>();
}

// A shop with three products (one out of stock, one with serial numbers), two suppliers that
// share a phone number, and a buyer.
struct Shop {
    // `faults` and `dir` are declared above `store` and `app` because members are built in that
    // order and these two constructors use them.
    Shop()
        : store(faultySettings(faults))
        , owner(store.signUpOwner("achat@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        // Stock and prices are passed and stored as text, and the cart and store checks below
        // compare them as text too.
        const auto product = [this](const char* key, const char* code, const char* stock,
                                    const char* purchase, Json serials) {
            Json record = {{"productName", std::string("Article ") + code},
                           {"productCategory", "Divers"},
                           {"productCode", code},
                           {"productStock", stock},
                           {"productUnit", "Pièces (PC)"},
                           {"productSalePrice", "150"},
                           {"productPurchasePrice", purchase},
                           {"productPicture", ""}};
            // A product without serial numbers gets no "serialNumber" key at all, not an empty
            // array.
            if (!serials.empty())
                record["serialNumber"] = serials;
            store.seed({owner.uid, "Products", key}, record);
        };
        // The tests reckon with these figures: -P1 has 5 in stock at 100, -P2 none at 40, and -P3
        // one at 900 with the single number S1.
        product("-P1", "A1", "5", "100", Json::array());
        product("-P2", "Z0", "0", "40", Json::array());
        product("-P3", "SER", "1", "900", Json::array({"S1"}));
        // The two of type "Fournisseur" are the only ones expected in the supplier box; -C3 is
        // there to show that other customers are left out.
        for (const auto& [key, name, phone, type, due] :
             {std::tuple{"-C1", "Moussa", "7700", "Fournisseur", "100"},
              {"-C2", "Moussa bis", "7700", "Fournisseur", "40"},
              {"-C3", "Awa", "111", "Détaillant", "25"}})
            store.seed({owner.uid, "Customers", key}, {{"customerName", name},
                                                       {"phoneNumber", phone},
                                                       {"type", type},
                                                       {"profilePicture", ""},
                                                       {"emailAddress", ""},
                                                       {"customerAddress", ""},
                                                       {"due", due}});
        app.signIn(owner);
        registerRoutes(app.context);
        app.router.pushPage(new QWidget); // the page the purchase screen is opened from
        app.window.show();
    }
    // The purchase screen by its route, once its reads are done.
    Purchase* open()
    {
        QWidget* opened = app.router.push(u"/purchase"_s);
        auto* screen = opened != nullptr ? opened->findChild<Purchase*>() : nullptr;
        // The screen, the product provider and the supplier box are each waited for, since a tap
        // needs the products and choosing a supplier needs a filled box.
        const bool ready =
            screen != nullptr && QTest::qWaitFor(
                                     [this, screen] {
                                         return screen->isReady() &&
                                                app.providers.productProvider.data() &&
                                                screen->supplierBox()->count() > 0;
                                     },
                                     10000);
        return ready ? screen : nullptr;
    }
    // Sends real key events ending in Return, so a code takes the path of typed input rather than
    // a direct call to a slot.
    void scan(Purchase* screen, const QString& code)
    {
        QTest::keyClicks(screen->codeField(), code);
        QTest::keyClick(screen->codeField(), Qt::Key_Return);
    }
    // Entries read as name and phone, such as "Moussa 7700"; findText gives -1 when there is no
    // such entry.
    int supplierEntry(Purchase* screen, const QString& text) const
    {
        return screen->supplierBox()->findText(text);
    }
    // Empty when the overlay shows something other than an error, so a success text can't pass for
    // the expected refusal.
    QString error() const
    {
        return app.overlay.kind() == Overlay::Kind::Error ? app.overlay.text() : QString();
    }
    // "Paiement" on `screen` and the page it opens, once its profile is there.
    // The screen opened into `screen` with the first supplier and one line of -P1, and the
    // payment page of that cart.
    PurchaseShowPaymentPopUp* payOneLine(Purchase*& screen)
    {
        // `screen` is an out-parameter: it is overwritten with the newly opened screen, or with
        // null, and whatever it pointed to before is dropped.
        screen = open();
        if (screen == nullptr)
            return nullptr;
        // The supplier is chosen and the product tapped before paying, because payment is refused
        // without either; the cart is then one unit of -P1 at 100.
        screen->onSupplierChosen(0);
        screen->onProductTapped(u"-P1"_s);
        return pay(screen);
    }

    // `page` left for `screen`, a line of -P2 added and the cart paid: whether that stored.
    bool leaveAndPayWithP2(PurchaseShowPaymentPopUp* page, Purchase* screen)
    {
        // Waiting for the very same Purchase pointer shows that leaving the payment page returns
        // to the old screen, whose cart still holds the first line.
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        if (!QTest::qWaitFor(
                [&] { return app.router.current()->findChild<Purchase*>() == screen; }))
            return false;
        // Adds 40 to the 100 already in the cart, so the second try differs from the first in both
        // lines and total.
        screen->onProductTapped(u"-P2"_s);
        PurchaseShowPaymentPopUp* again = pay(screen);
        return again != nullptr && finish(again->submit());
    }

    // Returns null when "Paiement" is refused, since the page on top then has no payment pop-up,
    // and also when the pop-up isn't ready within ten seconds.
    PurchaseShowPaymentPopUp* pay(Purchase* screen)
    {
        QTest::mouseClick(screen->cartPanel()->paymentButton(), Qt::LeftButton);
        QWidget* top = app.router.current();
        auto* page = top != nullptr ? top->findChild<PurchaseShowPaymentPopUp*>() : nullptr;
        if (page != nullptr && !QTest::qWaitFor([page] { return page->isReady(); }, 10000))
            return nullptr;
        return page;
    }

    // "Soumettre" on `page` stored, while its answer and the check behind it are lost: whether
    // it failed, its outcome unknown.
    bool submitAndLoseTheAnswer(PurchaseShowPaymentPopUp* page)
    {
        // Both hooks act on the next matching request, so they must be armed before submit. Losing
        // only the write's answer would let the read that follows it settle the outcome; refusing
        // that read as well leaves the outcome unknown.
        faults->dropAnswerOfNextWrite("Purchase Transition");
        faults->refuseNextRead(503, "Daily Transaction");
        return !finish(page->submit());
    }

    // Held by shared_ptr because the store's settings are built from it while the tests go on
    // arming faults through it.
    std::shared_ptr<FaultHooks> faults = std::make_shared<FaultHooks>();
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

} // namespace

class PurchaseTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void theScreenShowsItsParts();
    void theCartPartsFitTheWindow_data();
    void theCartPartsFitTheWindow();
    void aSupplierIsChosenByItsKey();
    void tapsAndCodes();
    void theQuantityFieldTakesSixDigits();
    void theLineEditor();
    void everySerialChipShowsWhole();
    void theLineEditorRefusesASerialHeldElsewhere();
    void amountsBeyondTheBoundAreRefusedAtTheirField();
    void theInvoiceNumberFollowsTheStore();
    void paymentRefusals();
    void paymentPageAmounts_data();
    void paymentPageAmounts();
    void aRefusedAmountWritesNothing();
    void aRefusedWriteKeepsThePageAndItsNumber();
    void aChangedCartAfterALostAnswerShowsTheEarlierPurchase();
    void aLostAnswerIsMetAgainOnTheNextPurchaseScreen_data();
    void aLostAnswerIsMetAgainOnTheNextPurchaseScreen();
    void theRoadOfOnePurchase();
};

void PurchaseTest::theScreenShowsItsParts()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    QVERIFY(screen->isVisible());
    QVERIFY(screen->codeField()->isVisible());
    QVERIFY(screen->codeField()->hasFocus());
    QCOMPARE(screen->codeField()->placeholderText(), u"Nom ou code ou catégorie"_s);
    QVERIFY(screen->supplierBox()->isVisible());
    QCOMPARE(screen->supplierBox()->placeholderText(), u"Sélectioner ou ajouter le fournisseur"_s);
    QVERIFY(screen->addSupplierButton()->isVisible());
    QVERIFY(screen->addProductButton()->isVisible());
    // No supplier is chosen yet, so there is no due to show.
    QCOMPARE(screen->dueLabel()->text(), u"XOF 0"_s);
    QVERIFY(screen->dueLabel()->isVisible());
    QCOMPARE(screen->invoiceLabel()->text(), u"#1"_s);
    QVERIFY(screen->welcomeLabel()->text().startsWith(u"Bienvenue "_s));
    QVERIFY(screen->cartPanel()->isVisible());
    QVERIFY(screen->cartPanel()->paymentButton()->isVisible());
    QVERIFY(screen->cartPanel()->discountPercentEntry()->isVisible());
    QVERIFY(screen->categoryPanel()->isVisible());
    // Only the suppliers, each with its store key.
    QCOMPARE(screen->supplierBox()->count(), 2);
    // The store key travels as item data beside the text, which is what tells apart two suppliers
    // with one phone number.
    QCOMPARE(screen->supplierBox()->itemData(1).toString(), u"-C2"_s);

    // Every product, the one out of stock too, at its purchase price.
    ProductGrid* grid = screen->grid();
    QVERIFY(grid->view()->isVisible());
    QCOMPARE(grid->shownCount(), 3);
    QCOMPARE(grid->texts().outOfStock, u"Out of stock"_s);
    // Row 1 is -P2, the product with no stock; its price of 40 is the purchase price, not the sale
    // price of 150.
    const QModelIndex out = grid->model()->index(1, 0);
    QVERIFY(out.data(ProductGridModel::OutOfStockRole).toBool());
    QCOMPARE(out.data(ProductGridModel::PriceRole).toString(), u"40"_s);
    // A search that finds nothing offers to add a product.
    QTest::keyClicks(screen->codeField(), u"nothing"_s);
    // Retried because the grid may follow the search text only after some events have been
    // handled.
    QTRY_COMPARE(grid->shown(), ProductGrid::Shown::Empty);
    QVERIFY(grid->addProductButton()->isVisible());
    QCOMPARE(grid->addProductButton()->text(), u"Ajouter le produit"_s);
}

void PurchaseTest::theCartPartsFitTheWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1440x900") << QSize(1440, 900);
}

void PurchaseTest::theCartPartsFitTheWindow()
{
    // The window gets its size before the screen opens, so the checks see the layout made for that
    // size.
    QFETCH(QSize, window);
    Shop shop;
    shop.app.window.resize(window);
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    PurchaseCartPanel* panel = screen->cartPanel();
    const auto* currency = panel->findChild<QLabel*>(u"discountCurrency"_s);
    QVERIFY(currency != nullptr);
    QTRY_VERIFY(currency->isVisible());
    // "XOF" stands on one line, whole, beside the amount field and inside the panel.
    QCOMPARE(currency->text(), u"XOF"_s);
    // The label must be at least as wide as its text as drawn; on failure the message gives the
    // actual width.
    QVERIFY2(currency->width() >= currency->fontMetrics().horizontalAdvance(currency->text()),
             qPrintable(QString::number(currency->width())));
    // Less than two text heights means that the label hasn't wrapped onto a second line.
    QVERIFY(currency->height() < 2 * currency->fontMetrics().height());
    // The label may sit inside nested widgets, so its position is mapped into the panel's
    // coordinates before the two are compared.
    const QRect inPanel(currency->mapTo(panel, QPoint(0, 0)), currency->size());
    QVERIFY(panel->rect().contains(inPanel));
    QLineEdit* amount = panel->discountAmountEntry();
    QVERIFY(amount->isVisible());
    // The right edge of the amount field, in the same panel coordinates, must not pass the left
    // edge of the currency.
    QVERIFY(amount->mapTo(panel, QPoint(amount->width(), 0)).x() <= inPanel.left());

    // The line editor, its serial numbers shown, stands whole in the window.
    screen->onProductTapped(u"-P1"_s);
    QTest::mouseClick(panel->rows().at(0).edit, Qt::LeftButton);
    ProductEditPopUp* editor = screen->lineEditor();
    QVERIFY(editor != nullptr);
    editor->serialSwitch()->setChecked(true);
    QTRY_VERIFY(editor->serialEntry()->isVisible());
    // Compares the height that the dialog asks for with the window's, with the serial part open
    // because that makes it taller.
    QVERIFY2(editor->sizeHint().height() <= window.height(),
             qPrintable(QString::number(editor->sizeHint().height())));
    QVERIFY(editor->submitButton()->isVisible());
}

void PurchaseTest::aSupplierIsChosenByItsKey()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    // Two suppliers share a phone: the entry chosen is the one selected.
    screen->onSupplierChosen(shop.supplierEntry(screen, u"Moussa 7700"_s));
    // The phone 7700 fits both suppliers, so only the key and the due show which was taken: 100
    // belongs to -C1 and 40 to -C2.
    QCOMPARE(screen->selectedSupplier().storeKey, u"-C1"_s);
    QCOMPARE(screen->dueLabel()->text(), u"XOF 100"_s);
    screen->onSupplierChosen(shop.supplierEntry(screen, u"Moussa bis 7700"_s));
    QCOMPARE(screen->selectedSupplier().storeKey, u"-C2"_s);
    QCOMPARE(screen->dueLabel()->text(), u"XOF 40"_s);
}

void PurchaseTest::tapsAndCodes()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    // Repeated taps raise the quantity of one line instead of adding lines. In a cart line
    // `productStock` is the quantity being bought, here 3, not what the shop has in stock.
    for (int i = 0; i < 3; ++i)
        screen->onProductTapped(u"-P1"_s);
    QCOMPARE(screen->cart().lineCount(), 1);
    QCOMPARE(screen->cart().lines().at(0).productStock, u"3"_s);
    shop.scan(screen, u"A1"_s);
    // A scanned code goes to the same line as the taps: 3 + 1 = 4.
    QCOMPARE(screen->cart().lines().at(0).productStock, u"4"_s);
    QVERIFY(screen->codeField()->text().isEmpty());
    // Out of stock is bought like any other; the catalogue keeps its stock.
    shop.scan(screen, u"Z0"_s);
    QCOMPARE(screen->cart().lineCount(), 2);
    // The cart works on its own copy of the product: the line of -P2 counts a unit while the
    // catalogue record stays at "0".
    QCOMPARE(shop.app.providers.productProvider.data()->records.at(1).productStock, u"0"_s);
    // A code in another case is not found.
    shop.scan(screen, u"a1"_s);
    // The product's code is "A1", so "a1" shows that codes are matched with regard to case.
    QCOMPARE(shop.error(), u"Pas trouvé"_s);
    QVERIFY(screen->codeField()->text().isEmpty());
    QVERIFY(screen->codeField()->hasFocus());
    // Emptying the field also lifts its filter, so all three products come back to the grid.
    QTRY_COMPARE(screen->grid()->shownCount(), 3);
    const PurchaseCartPanel::Row& row = screen->cartPanel()->rows().at(0);
    QTRY_VERIFY(row.total->isVisible());
    // Each column of a row stands under its heading, none over another.
    QVERIFY(row.unit->geometry().right() < row.price->geometry().left());
    QVERIFY(row.price->geometry().right() < row.total->geometry().left());
    // Button and panel are both mapped to the screen, which gives their right edges a common
    // origin.
    QVERIFY(row.remove->mapTo(screen, QPoint(row.remove->width(), 0)).x() <=
            screen->cartPanel()->mapTo(screen, QPoint(screen->cartPanel()->width(), 0)).x());
    // Four units at 100 make 400.0; with one unit of -P2 at 40 the cart comes to 440.0.
    QCOMPARE(row.total->text(), u"400.0"_s);
    QCOMPARE(row.unit->text(), u"Pièces (PC)"_s);
    QCOMPARE(screen->cartPanel()->totalLabel()->text(), u"XOF  440.0"_s);
    // Counts lines, not units: the cart holds five units in two lines.
    QCOMPARE(screen->cartPanel()->countLabel()->text(), u"Article total: 2"_s);
    // The red cross takes a line out.
    QTest::mouseClick(screen->cartPanel()->rows().at(1).remove, Qt::LeftButton);
    QCOMPARE(screen->cart().lineCount(), 1);
}

void PurchaseTest::theQuantityFieldTakesSixDigits()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    screen->onProductTapped(u"-P1"_s);
    // The pointer is kept through the typing below, so an edit of the quantity must not replace
    // the row's field while it is in use.
    QLineEdit* quantity = screen->cartPanel()->rows().at(0).quantity;
    quantity->selectAll();
    QTest::keyClicks(quantity, u"1234567"_s);
    // The seventh digit is dropped as it is typed, and the cart follows the text at each change.
    QCOMPARE(quantity->text(), u"123456"_s);
    QCOMPARE(screen->cart().lines().at(0).productStock, u"123456"_s);
    quantity->selectAll();
    QTest::keyClick(quantity, Qt::Key_Backspace);
    // An emptied field counts as one unit in the cart at once; Return then writes that "1" into
    // the field.
    QCOMPARE(screen->cart().lines().at(0).productStock, u"1"_s);
    QTest::keyClick(quantity, Qt::Key_Return);
    // The row is fetched afresh here, since Return may have redrawn the panel and replaced its
    // fields.
    QCOMPARE(screen->cartPanel()->rows().at(0).quantity->text(), u"1"_s);
}

// Short numbers share a row of the box, longer ones take the room of two or three chips, and
// one wider than the box wraps inside it: none is cut.
void PurchaseTest::everySerialChipShowsWhole()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    screen->onProductTapped(u"-P1"_s);
    QTest::mouseClick(screen->cartPanel()->rows().at(0).edit, Qt::LeftButton);
    ProductEditPopUp* editor = screen->lineEditor();
    QVERIFY(editor != nullptr);
    editor->serialSwitch()->setChecked(true);
    // The lengths run from two characters to fifty, so that narrow chips, wide chips and a wrapped
    // one all occur in one box.
    const QStringList serials = {u"N1"_s, u"SN-2026-000123456789"_s, u"IMEI 356938035643809"_s,
                                 u"A7"_s, u"SN-2026-0001234567890-ABCDEFGHIJKLMNOPQRSTUVWXYZ-01"_s};
    for (const QString& typed : serials) {
        editor->serialEntry()->setText(typed);
        editor->onSerialSubmitted();
    }
    QCOMPARE(editor->serials(), serials);
    // The chips of the earlier drawings go once the events are handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // findChildren also returns widgets that are waiting for deletion, so without the flush above
    // chips from earlier drawings could push the count past five.
    const QList<FittedLabel*> chips = editor->findChildren<FittedLabel*>(u"serialChip"_s);
    QCOMPARE(chips.size(), serials.size());
    for (const FittedLabel* chip : chips) {
        QVERIFY(chip->isVisible());
        QVERIFY2(showsWhole(chip), qPrintable(shownWholeReport(chip)));
        // A chip's text is the serial number plus one more character at its end, which is cut off
        // before the comparison.
        QVERIFY(serials.contains(chip->text().chopped(1)));
    }
}

void PurchaseTest::theLineEditor()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    screen->onProductTapped(u"-P1"_s);
    QTest::mouseClick(screen->cartPanel()->rows().at(0).edit, Qt::LeftButton);
    ProductEditPopUp* editor = screen->lineEditor();
    QVERIFY(editor != nullptr);
    QVERIFY(editor->isVisible());
    QVERIFY(editor->purchasePrice()->isVisible());
    QVERIFY(editor->wholeSalePrice()->isVisible());
    QCOMPARE(editor->purchasePrice()->text(), u"100"_s);
    // The serial entry stays hidden until the switch is on, because this line has no serial
    // numbers yet.
    QVERIFY(!editor->serialEntry()->isVisible());

    // Checks under their fields; the dialog stays.
    editor->purchasePrice()->setText(QString());
    editor->salePrice()->setText(u"12a"_s);
    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    // One click reports both faults, each at its own field: the purchase price is missing and
    // "12a" is not a number.
    QCOMPARE(editor->purchasePrice()->error(), u"Veuillez saisir le prix d'achat"_s);
    QCOMPARE(editor->salePrice()->error(), u"Entrez le prix en nombre."_s);

    // Serial numbers: a repeat refused, an empty entry ignored.
    editor->serialSwitch()->setChecked(true);
    QVERIFY(editor->serialEntry()->isVisible());
    // "n1" repeats N1 in another case and is refused, the blanks are ignored without being added,
    // and N2 is taken, which leaves two numbers.
    for (const QString& typed : {u"N1"_s, u"n1"_s, u"   "_s, u"N2"_s}) {
        editor->serialEntry()->setText(typed);
        editor->onSerialSubmitted();
    }
    QCOMPARE(editor->serials(), (QStringList{u"N1"_s, u"N2"_s}));
    // The message came from "n1" and is still the one shown after the two later entries.
    QCOMPARE(shop.error(), u"Déjà ajouté"_s);
    QTest::mouseClick(editor->removeButton(0), Qt::LeftButton);
    QCOMPARE(editor->serials(), QStringList{u"N2"_s});

    editor->purchasePrice()->setText(u"12.5"_s);
    editor->salePrice()->setText(u"20"_s);
    // The wholesale price may be left empty: the submit below goes through and the line stores an
    // empty text.
    editor->wholeSalePrice()->setText(QString());
    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    // The editor may be destroyed or merely hidden once it closes; either counts as closed.
    QTRY_VERIFY(screen->lineEditor() == nullptr || !screen->lineEditor()->isVisible());
    const ProductModel& line = screen->cart().lines().at(0);
    QCOMPARE(line.productPurchasePrice, u"12.5"_s);
    QCOMPARE(line.productSalePrice, u"20"_s);
    QCOMPARE(line.productWholeSalePrice, QString());
    QCOMPARE(line.serialNumber, QStringList{u"N2"_s});
    // Editing prices and serial numbers leaves the quantity alone.
    QCOMPARE(line.productStock, u"1"_s);
    QCOMPARE(screen->cartPanel()->rows().at(0).price->text(), u"12.5"_s);
    // The catalogue keeps its prices.
    QCOMPARE(shop.app.providers.productProvider.data()->records.at(0).productPurchasePrice,
             u"100"_s);

    // "Annuler" leaves the line as it was.
    QTest::mouseClick(screen->cartPanel()->rows().at(0).edit, Qt::LeftButton);
    editor = screen->lineEditor();
    QVERIFY(editor != nullptr);
    // The switch isn't touched this time: a line that already has serial numbers opens with their
    // entry shown.
    QVERIFY(editor->serialEntry()->isVisible());
    editor->serialEntry()->setText(u"N3"_s);
    editor->onSerialSubmitted();
    editor->purchasePrice()->setText(u"1"_s);
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    // N3 and the price of 1 existed only in the dialog; the line changes on submit, not while
    // typing.
    QCOMPARE(screen->cart().lines().at(0).serialNumber, QStringList{u"N2"_s});
    QCOMPARE(screen->cart().lines().at(0).productPurchasePrice, u"12.5"_s);
}

void PurchaseTest::theLineEditorRefusesASerialHeldElsewhere()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    screen->onProductTapped(u"-P1"_s);
    screen->onProductTapped(u"-P3"_s); // holds S1 in stock
    // The first line bears N9.
    QTest::mouseClick(screen->cartPanel()->rows().at(0).edit, Qt::LeftButton);
    ProductEditPopUp* editor = screen->lineEditor();
    QVERIFY(editor != nullptr);
    editor->serialSwitch()->setChecked(true);
    editor->serialEntry()->setText(u"N9"_s);
    editor->onSerialSubmitted();
    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(screen->lineEditor() == nullptr || !screen->lineEditor()->isVisible());
    // Once submitted, N9 belongs to the cart's first line, which the editor of the second line has
    // to take into account.
    QCOMPARE(screen->cart().lines().at(0).serialNumber, QStringList{u"N9"_s});

    QTest::mouseClick(screen->cartPanel()->rows().at(1).edit, Qt::LeftButton);
    editor = screen->lineEditor();
    QVERIFY(editor != nullptr && editor->isVisible());
    editor->serialSwitch()->setChecked(true);
    QVERIFY(editor->serialEntry()->isVisible());
    // The product's own number, written otherwise, and the other line's: refused as typed.
    for (const QString& held : {u" s1 "_s, u"N9"_s}) {
        // " s1 " matches the stocked S1 once blanks and case are set aside, and N9 is refused
        // although it sits on a line of a different product.
        editor->serialEntry()->setText(held);
        editor->onSerialSubmitted();
        QCOMPARE(shop.error(), u"Numéro de série déjà ajouté!"_s);
        QVERIFY(editor->serials().isEmpty());
    }
    editor->serialEntry()->setText(u"S2"_s);
    editor->onSerialSubmitted();
    // S2 is free at this moment, both in the cart and in the store, so it is accepted.
    QCOMPARE(editor->serials(), QStringList{u"S2"_s});
    // Another till stocks S2 meanwhile: the next entry is checked against the store as it is.
    shop.store.seed({shop.owner.uid, "Products", "-P3", "serialNumber"}, Json::array({"S1", "S3"}));
    // Waits until the provider has received the other till's change; testing the size first keeps
    // at(1) within the list.
    QTRY_VERIFY(shop.app.providers.productProvider.data()->records.at(2).serialNumber.size() == 2 &&
                shop.app.providers.productProvider.data()->records.at(2).serialNumber.at(1) ==
                    u"S3"_s);
    editor->serialEntry()->setText(u"S3"_s);
    editor->onSerialSubmitted();
    QCOMPARE(shop.error(), u"Numéro de série déjà ajouté!"_s);
    // The editor was opened before S3 reached the store and still refuses it, so the check reads
    // the current products, not a copy taken at opening. S2, accepted earlier, stays in the list.
    QCOMPARE(editor->serials(), QStringList{u"S2"_s});
    editor->reject();
}

void PurchaseTest::amountsBeyondTheBoundAreRefusedAtTheirField()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    screen->onProductTapped(u"-P1"_s);
    QLineEdit* quantity = screen->cartPanel()->rows().at(0).quantity;
    quantity->selectAll();
    QTest::keyClicks(quantity, u"999999"_s);
    // Six digits are the most the field takes, so this is the largest quantity that can be typed.
    QCOMPARE(screen->cart().lines().at(0).productStock, u"999999"_s);

    // 10^15 a unit on 999,999 units: beyond what an amount can be, said under the price.
    QTest::mouseClick(screen->cartPanel()->rows().at(0).edit, Qt::LeftButton);
    ProductEditPopUp* editor = screen->lineEditor();
    QVERIFY(editor != nullptr && editor->isVisible());
    editor->purchasePrice()->setText(u"1000000000000000"_s);
    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    QVERIFY(editor->purchasePrice()->isVisible());
    QCOMPARE(editor->purchasePrice()->error(), u"Montant trop grand"_s);
    // A refused price never reaches the cart, which keeps the 100 it had.
    QCOMPARE(screen->cart().lines().at(0).productPurchasePrice, u"100"_s);
    editor->reject();

    // At one unit it fits; then a second unit is refused at the quantity field.
    quantity = screen->cartPanel()->rows().at(0).quantity;
    quantity->selectAll();
    // With one unit the line amounts to exactly 10^15, which is still allowed.
    QTest::keyClicks(quantity, u"1"_s);
    QTest::mouseClick(screen->cartPanel()->rows().at(0).edit, Qt::LeftButton);
    editor = screen->lineEditor();
    QVERIFY(editor != nullptr && editor->isVisible());
    editor->purchasePrice()->setText(u"1000000000000000"_s);
    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(screen->lineEditor() == nullptr || !screen->lineEditor()->isVisible());
    QCOMPARE(screen->cart().lines().at(0).productPurchasePrice, u"1000000000000000"_s);
    // The row is fetched again, because submitting the editor may have redrawn the panel.
    quantity = screen->cartPanel()->rows().at(0).quantity;
    quantity->selectAll();
    QTest::keyClicks(quantity, u"2"_s);
    QCOMPARE(shop.error(), u"Montant trop grand"_s);
    // The refused quantity is undone on both sides: the cart stays at one unit and the field goes
    // back from "2" to "1".
    QCOMPARE(screen->cart().lines().at(0).productStock, u"1"_s);
    QCOMPARE(quantity->text(), u"1"_s);
    // The bound itself is a valid total; only amounts above it are too large.
    QCOMPARE(screen->cart().total(), Money::fromWhole(Money::kMaxUnits));
    // A second line would take the cart past it: "Paiement" refuses it.
    screen->onProductTapped(u"-P2"_s);
    screen->onSupplierChosen(shop.supplierEntry(screen, u"Moussa 7700"_s));
    // The tap is accepted even so: 10^15 + 40 makes the total too large, and it is the payment
    // button that refuses. The supplier was chosen first so that a missing one can't be the
    // reason.
    QVERIFY(screen->cart().total().isTooLarge());
    QTest::mouseClick(screen->cartPanel()->paymentButton(), Qt::LeftButton);
    QCOMPARE(shop.error(), u"Montant trop grand"_s);
    QVERIFY(shop.app.router.current()->findChild<PurchaseShowPaymentPopUp*>() == nullptr);
}

void PurchaseTest::theInvoiceNumberFollowsTheStore()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    QVERIFY(screen->invoiceLabel()->isVisible());
    QCOMPARE(screen->invoiceLabel()->text(), u"#1"_s);
    // Another till numbered purchases 1 to 23 meanwhile.
    shop.store.seed({shop.owner.uid, "Personal Information", "purchaseInvoiceCounter"}, 24);
    // The counter holds the next number to give out, so 24 shows as "#24", and the label follows
    // the store without the screen being reopened.
    QTRY_COMPARE_WITH_TIMEOUT(screen->invoiceLabel()->text(), u"#24"_s, 10000);
}

void PurchaseTest::paymentRefusals()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    // Each step meets one condition and uncovers the next refusal, which fixes the order of the
    // checks: an empty cart, then the supplier, then the serial numbers.
    screen->onPaymentClicked();
    QCOMPARE(shop.error(), u"Veuillez d'abord ajouter un produit"_s);
    screen->onProductTapped(u"-P3"_s);
    screen->onPaymentClicked();
    QCOMPARE(shop.error(), u"Sélectioner ou ajouter le Fournisseur"_s);
    screen->onSupplierChosen(0);
    // A product with serial numbers comes with one number a unit.
    screen->onPaymentClicked();
    // The line has one unit and no number. S1 belongs to the unit already in stock and doesn't
    // count for the one being bought.
    QCOMPARE(shop.error(),
             u"Le nombre de numéros de série de Article SER doit être égal à la quantité"_s);
    QCOMPARE(qobject_cast<PurchaseShowPaymentPopUp*>(shop.app.router.current()), nullptr);
}

void PurchaseTest::paymentPageAmounts_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("due");

    // The total in each row is 10 × 100 less a discount of 150, which is 850; at most one of
    // change and due is above zero.
    QTest::newRow("opening") << u"0"_s << u"0"_s << u"850.0"_s;
    QTest::newRow("1000 against 850") << u"1000"_s << u"150.0"_s << u"0"_s;
    QTest::newRow("500 against 850") << u"500"_s << u"0"_s << u"350.0"_s;
    // The comma is read as a decimal point: 850 − 12.5 = 837.5.
    QTest::newRow("a decimal comma") << u"12,5"_s << u"0"_s << u"837.5"_s;
    QTest::newRow("empty counts as 0") << QString() << u"0"_s << u"850.0"_s;
}

void PurchaseTest::paymentPageAmounts()
{
    QFETCH(QString, received);
    QFETCH(QString, change);
    QFETCH(QString, due);

    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    screen->onSupplierChosen(0);
    screen->onProductTapped(u"-P1"_s);
    // The quantity is set on the cart itself, behind the panel's back, so the panel has to be
    // redrawn to show it.
    screen->cart().setQuantity(0, u"10"_s);
    screen->cartPanel()->redraw();
    QTest::keyClicks(screen->cartPanel()->discountAmountEntry(), u"150"_s);
    PurchaseShowPaymentPopUp* page = shop.pay(screen);
    QVERIFY(page != nullptr);
    QVERIFY(page->receivedField()->isVisible());
    // Counts the cart's lines, so ten units of one product give 1.
    QCOMPARE(page->summaryValue(u"Produit total"_s), u"1"_s);
    QCOMPARE(page->summaryValue(u"Prix Total"_s), u"XOF 1000.0"_s);
    QCOMPARE(page->summaryValue(u"Réduction"_s), u"XOF 150.0"_s);
    QCOMPARE(page->summaryValue(u"Total"_s), u"XOF 850.0"_s);
    QVERIFY(page->changeField()->isReadOnly());
    QVERIFY(page->dueField()->isReadOnly());
    // A letter after a valid amount leaves the figures of that amount.
    page->receivedField()->setText(u"12"_s);
    page->receivedField()->setText(u"12a"_s);
    // 850 − 12 = 838: "12a" can't be read as an amount, and the figures stay at those of 12
    // instead of falling back to 850.
    QCOMPARE(page->dueField()->text(), u"838.0"_s);
    page->receivedField()->setText(received);
    QCOMPARE(page->changeField()->text(), change);
    QCOMPARE(page->dueField()->text(), due);
}

void PurchaseTest::aRefusedAmountWritesNothing()
{
    Shop shop;
    Purchase* screen = nullptr;
    PurchaseShowPaymentPopUp* page = shop.payOneLine(screen);
    QVERIFY(page != nullptr);
    // One text that isn't a number and one number below zero; both must be stopped before a
    // request is sent.
    for (const QString& typed : {u"12a"_s, u"-5"_s}) {
        page->receivedField()->setText(typed);
        QVERIFY(!finish(page->submit()));
        QCOMPARE(shop.error(), u"Entrez un montant valide"_s);
        QVERIFY(!shop.app.overlay.isBusy());
        // The page must be usable again after each refusal, which the second round of the loop
        // relies on.
        QVERIFY(page->submitButton()->isEnabled());
    }
    QVERIFY(storedAt(shop.store, shop.owner, "Purchase Transition").is_null());
    // The counter is still 1, so the amount is checked before an invoice number is reserved.
    QCOMPARE(
        storedAt(shop.store, shop.owner, "Personal Information/purchaseInvoiceCounter").get<int>(),
        1);
}

void PurchaseTest::aRefusedWriteKeepsThePageAndItsNumber()
{
    Shop shop;
    Purchase* screen = nullptr;
    PurchaseShowPaymentPopUp* page = shop.payOneLine(screen);
    QVERIFY(page != nullptr);
    // The refusal holds for one write only, so the second try further down reaches the store.
    shop.faults->refuseNextWrite(503, "Purchase Transition");
    QVERIFY(!finish(page->submit()));
    QVERIFY(page->submitButton()->isEnabled());
    QVERIFY(!shop.app.overlay.isBusy());
    const QString bar = shop.app.overlay.messageBarText();
    QVERIFY(!bar.isEmpty());
    // The text shown to the user must not carry the "auth=" parameter of a request.
    QVERIFY(!bar.contains(u"auth="_s));
    QVERIFY(storedAt(shop.store, shop.owner, "Purchase Transition").is_null());
    // The refused write left no half of itself behind: there is no purchase, and the stock is
    // still 5.
    QCOMPARE(textAt(shop.store, shop.owner, "Products/-P1/productStock"), std::string("5"));

    // Back on the screen the cart changes; the number reserved stays with the next try.
    QVERIFY(shop.leaveAndPayWithP2(page, screen));
    const Json purchases = storedAt(shop.store, shop.owner, "Purchase Transition");
    QCOMPARE(purchases.size(), std::size_t(1));
    // The second try is stored under number 1, the one reserved by the first, and the counter then
    // stands at 2, not 3.
    QCOMPARE(purchases.begin().value().at("invoiceNumber").get<std::string>(), std::string("1"));
    QCOMPARE(
        storedAt(shop.store, shop.owner, "Personal Information/purchaseInvoiceCounter").get<int>(),
        2);
}

void PurchaseTest::aChangedCartAfterALostAnswerShowsTheEarlierPurchase()
{
    Shop shop;
    Purchase* screen = nullptr;
    PurchaseShowPaymentPopUp* page = shop.payOneLine(screen);
    QVERIFY(page != nullptr);
    // From here on the store holds the purchase while the page counts it as failed.
    QVERIFY(shop.submitAndLoseTheAnswer(page));

    // Another line in the cart: the earlier purchase is found stored and shown, nothing more.
    QVERIFY(shop.leaveAndPayWithP2(page, screen));
    // The invoice opens although the cart just submitted wasn't stored: it belongs to the earlier
    // purchase.
    auto* invoice = qobject_cast<PurchaseInvoice*>(shop.app.router.current());
    QVERIFY(invoice != nullptr);
    QVERIFY(invoice->isVisible());
    QVERIFY(shop.app.overlay.messageBarText().startsWith(u"L’achat précédent a été enregistré"_s));
    QCOMPARE(storedAt(shop.store, shop.owner, "Purchase Transition").size(), std::size_t(1));
    QCOMPARE(storedAt(shop.store, shop.owner, "Daily Transaction").size(), std::size_t(1));
    // Had the changed cart been stored, -P2 would now have one unit.
    QCOMPARE(textAt(shop.store, shop.owner, "Products/-P2/productStock"), std::string("0"));
    // Only one number was used for the two tries.
    QCOMPARE(
        storedAt(shop.store, shop.owner, "Personal Information/purchaseInvoiceCounter").get<int>(),
        2);
}

void PurchaseTest::aLostAnswerIsMetAgainOnTheNextPurchaseScreen_data()
{
    QTest::addColumn<bool>("another");

    QTest::newRow("the same cart is the purchase stored") << false;
    QTest::newRow("another cart stores nothing of its own") << true;
}

// The screen left after a purchase of unknown outcome, and opened again for a cart: the earlier
// try is settled first, and found stored, it is not stored twice.
void PurchaseTest::aLostAnswerIsMetAgainOnTheNextPurchaseScreen()
{
    QFETCH(bool, another);

    Shop shop;
    Purchase* screen = nullptr;
    PurchaseShowPaymentPopUp* page = shop.payOneLine(screen);
    QVERIFY(page != nullptr);
    QVERIFY(shop.submitAndLoseTheAnswer(page));
    // Leaves the payment page and then goes to the dashboard, so the unsettled purchase has to
    // outlive the screen it was made on.
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    shop.app.router.push(u"/dashBoard"_s);

    // `screen` now points to the newly opened Purchase, with the same supplier and product as
    // before.
    page = shop.payOneLine(screen);
    QVERIFY(page != nullptr);
    QVERIFY(page->isVisible());
    if (another) {
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(shop.app.router.current()->findChild<Purchase*>() == screen);
        screen->onProductTapped(u"-P2"_s);
        page = shop.pay(screen);
        QVERIFY(page != nullptr);
    }
    // Submitting succeeds in both rows, even though neither adds a purchase to the store.
    QVERIFY(finish(page->submit()));
    auto* invoice = qobject_cast<PurchaseInvoice*>(shop.app.router.current());
    QVERIFY(invoice != nullptr);
    QVERIFY(invoice->isVisible());
    // An unchanged cart is simply reported as a success, while a changed one needs the message
    // that it was the earlier purchase that got stored.
    if (another)
        QVERIFY(
            shop.app.overlay.messageBarText().startsWith(u"L’achat précédent a été enregistré"_s));
    else
        QCOMPARE(shop.app.overlay.kind(), Overlay::Kind::Success);
    // One purchase and one journal entry: the lost try was written whole and wasn't repeated.
    QCOMPARE(storedAt(shop.store, shop.owner, "Purchase Transition").size(), std::size_t(1));
    QCOMPARE(storedAt(shop.store, shop.owner, "Daily Transaction").size(), std::size_t(1));
}

void PurchaseTest::theRoadOfOnePurchase()
{
    Shop shop;
    Purchase* screen = shop.open();
    QVERIFY(screen != nullptr);
    screen->onSupplierChosen(shop.supplierEntry(screen, u"Moussa 7700"_s));
    // Two scans of A1 give one line of two units, and SER becomes the line at index 1.
    shop.scan(screen, u"A1"_s);
    shop.scan(screen, u"A1"_s);
    shop.scan(screen, u"SER"_s);
    // The serial product's line gets its two numbers and its quantity of 2.
    screen->cart().setQuantity(1, u"2"_s);
    QTest::mouseClick(screen->cartPanel()->rows().at(1).edit, Qt::LeftButton);
    ProductEditPopUp* editor = screen->lineEditor();
    QVERIFY(editor != nullptr);
    editor->serialSwitch()->setChecked(true);
    for (const QString& serial : {u"S2"_s, u"S3"_s}) {
        editor->serialEntry()->setText(serial);
        editor->onSerialSubmitted();
    }
    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    // Two numbers for two units, as payment demands for this product.
    QCOMPARE(screen->cart().lines().at(1).serialNumber, (QStringList{u"S2"_s, u"S3"_s}));
    // 2 × 100 + 2 × 900 = 2000, paid 1500: 500 left due to the supplier.
    PurchaseShowPaymentPopUp* page = shop.pay(screen);
    QVERIFY(page != nullptr);
    page->receivedField()->setText(u"1500"_s);
    QCOMPARE(page->dueField()->text(), u"500.0"_s);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    // The button is off as soon as it is clicked, before the answer is there, so a second click
    // can't send the purchase twice.
    QVERIFY(!page->submitButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PurchaseInvoice*>(shop.app.router.current()) != nullptr,
                             10000);
    QCOMPARE(shop.app.overlay.text(), u"Ajouté avec succès"_s);
    QCOMPARE(shop.app.providers.profileDetailsProvider.data()->purchaseInvoiceCounter, 2);
    QVERIFY(!page->submitButton()->isEnabled());
    // Calls submit directly, past the disabled button: a page whose purchase is stored refuses by
    // itself to store it again.
    QVERIFY(!finish(page->submit()));

    // The bought units are added to the stock: 5 + 2 = 7 here, and 1 + 2 = 3 for -P3.
    QCOMPARE(textAt(shop.store, shop.owner, "Products/-P1/productStock"), std::string("7"));
    QCOMPARE(textAt(shop.store, shop.owner, "Products/-P3/productStock"), std::string("3"));
    QVERIFY(storedAt(shop.store, shop.owner, "Products/-P3/serialNumber") ==
            Json::array({"S1", "S2", "S3"}));
    // The unpaid 500 goes on top of the 100 already due. -C2 has the same phone and keeps its 40,
    // so the supplier is updated by key.
    QCOMPARE(textAt(shop.store, shop.owner, "Customers/-C1/due"), std::string("600"));
    QCOMPARE(textAt(shop.store, shop.owner, "Customers/-C2/due"), std::string("40"));
    // The balance drops by the 1500 paid, not by the full 2000.
    QCOMPARE(
        storedAt(shop.store, shop.owner, "Personal Information/remainingShopBalance").get<int>(),
        -1500);
    const Json journal = storedAt(shop.store, shop.owner, "Daily Transaction");
    QCOMPARE(journal.size(), std::size_t(1));
    QCOMPARE(journal.begin().value().at("type").get<std::string>(), std::string("Achat"));
    // The journal entry also bears the amount paid out, not the invoice total.
    QCOMPARE(journal.begin().value().at("paymentOut").get<double>(), 1500.0);

    // The invoice's "Annuler" leaves one fresh purchase screen.
    const QPointer<Purchase> old(screen);
    QPushButton* cancel =
        qobject_cast<PurchaseInvoice*>(shop.app.router.current())->button(u"Annuler"_s);
    QVERIFY(cancel != nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(shop.app.router.current()->findChild<Purchase*>() != nullptr);
    // A QPointer turns null when its object is destroyed, so this shows that the old screen is
    // gone and not just covered by the new one; `screen` must not be used from here on.
    QTRY_VERIFY(old.isNull());
    Purchase* fresh = shop.app.router.current()->findChild<Purchase*>();
    // The next number after the one just stored, shown on an empty cart.
    QTRY_COMPARE(fresh->invoiceLabel()->text(), u"#2"_s);
    QVERIFY(fresh->cart().isEmpty());
    // The grid shows the stock raised.
    QTRY_VERIFY(shop.app.providers.productProvider.data() != nullptr &&
                shop.app.providers.productProvider.data()->records.at(0).productStock == u"7"_s);
    // The grid can lag behind the provider, so it gets a wait of its own.
    QTRY_COMPARE(fresh->grid()->model()->index(0, 0).data(ProductGridModel::StockRole).toString(),
                 u"7"_s);

    // The sale screen's picker offers the new numbers.
    QWidget* sale = shop.app.router.push(u"/posSale"_s);
    auto* pos = sale != nullptr ? sale->findChild<PosSale*>() : nullptr;
    QVERIFY(pos != nullptr);
    QTRY_VERIFY(pos->isReady() && shop.app.providers.productProvider.data() != nullptr);
    pos->onProductTapped(u"-P3"_s);
    QVERIFY(pos->serialPicker() != nullptr);
    // S1 from the old stock and the two numbers typed in the line editor, in the order in which
    // they are stored.
    QCOMPARE(pos->serialPicker()->available(), (QStringList{u"S1"_s, u"S2"_s, u"S3"_s}));
    pos->serialPicker()->reject();

    // The due list shows the supplier's due.
    QWidget* dues = shop.app.router.push(u"/Due_List"_s);
    auto* list = dues != nullptr ? dues->findChild<DueList*>() : nullptr;
    QVERIFY(list != nullptr);
    list->setSide(DueList::Side::Suppliers);
    // The table may not exist, or may have no rows, until the dues are read, so both are waited
    // for.
    QTRY_VERIFY(list->table() != nullptr && list->table()->rowCount() > 0);
    QTRY_VERIFY(list->table()->isVisible());
    bool shown = false;
    for (int row = 0; row < list->table()->rowCount(); ++row) {
        for (int column = 0; column < list->table()->columnCount(); ++column) {
            const QTableWidgetItem* item = list->table()->item(row, column);
            // Looks for 600 in any cell, which leaves the test independent of the list's row order
            // and columns; an empty cell has no item, hence the null check.
            if (item != nullptr && item->text().contains(u"600"_s))
                shown = true;
        }
    }
    QVERIFY(shown);
}

QTEST_MAIN(PurchaseTest)
#include "purchase_test.moc"
