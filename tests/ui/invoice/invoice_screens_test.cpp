/*
 * Drives the invoice screens in a running application window and checks what the user sees: the
 * sheet's texts, whether figures are cut, which button labels stay in a narrow window, where
 * Annuler leads and what the print buttons open. One store and one signed-in app serve the whole
 * run, and init() puts window size, page stack and overlay back to a known state before each data
 * row. A test takes a record from the helpers below, changes what its case needs, and pushes the
 * page on the router. It then polls with the QTRY macros, because the sheet can arrive later than
 * the page that holds it.
 */
#include "ui/invoice/due_invoice.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/invoice/view_pdf.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/text_widgets.h"
#include "ui/frame_fit.h"
#include "ui/shown_whole.h"
#include "ui/ui_test_support.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;

// Lets the layout be a test data column, read back with QFETCH. The macro has to stand outside the
// namespaces, with the type's full name.
Q_DECLARE_METATYPE(tq::Responsive::Layout)

namespace {

// The shop handed to the invoices. Its company name differs from the one the store holds for the
// signed-in owner, and theSheetWaitsForTheProfile() relies on that difference to tell which of the
// two a sheet prints.
PersonalInformationModel shop()
{
    PersonalInformationModel profile;
    profile.companyName = u"Boutique Awa"_s;
    profile.countryName = u"Mali"_s;
    profile.phoneNumber = u"70112233"_s;
    profile.pictureUrl = u"qrc:/images/shop.png"_s;
    return profile;
}

// One product line of a sale. Despite its name, `sub_total` takes the price of one unit: "150"
// with a quantity of 2 is printed as a line total of 300.0.
AddToCartModel cartLine(const QString& price, qint64 quantity, const QStringList& serials = {})
{
    AddToCartModel line;
    line.product_name = u"Riz"_s;
    line.sub_total = price;
    line.quantity = quantity;
    line.serialNumber = QJsonArray::fromStringList(serials);
    return line;
}

// A part-paid sale whose figures agree: 2 x 150 + 1 x 25 = 325, and with 100 still due the paid
// amount comes to 225. No seller is set, so the sheet names "Admin". Change a line and the total
// here must be changed by hand, as nothing in this helper adds it up.
SaleTransactionModel sale()
{
    SaleTransactionModel sale;
    sale.customerName = u"Awa"_s;
    sale.invoiceNumber = u"12"_s;
    sale.purchaseDate = u"2024-03-05 14:22:31.512"_s;
    sale.productList =
        QList<AddToCartModel>{cartLine(u"150"_s, 2, {u"A1"_s, u"B2"_s}), cartLine(u"25"_s, 1)};
    sale.totalAmount = Money::fromWhole(325);
    sale.dueAmount = Money::fromWhole(100);
    return sale;
}

// A purchase of one line, 3 x 120 = 360. Unlike a sale's quantity, price and stock are both text
// here.
PurchaseTransactionModel purchase()
{
    PurchaseTransactionModel purchase;
    purchase.customerName = u"Sotiba"_s;
    purchase.purchaseDate = u"2024-03-05 14:22:31.512"_s;
    ProductModel line;
    line.productName = u"Huile"_s;
    line.productPurchasePrice = u"120"_s;
    line.productStock = u"3"_s;
    purchase.productList = QList<ProductModel>{line};
    purchase.totalAmount = Money::fromWhole(360);
    return purchase;
}

// A payment on a debt: 500 owed, 300 paid now, 200 left. The three amounts are set separately, so
// they have to be kept consistent by hand.
DueTransactionModel due()
{
    DueTransactionModel due;
    due.customerName = u"Awa"_s;
    due.invoiceNumber = u"57"_s;
    due.purchaseDate = u"2026-12-14 16:45:03.120"_s;
    due.totalDue = Money::fromWhole(500);
    due.payDueAmount = Money::fromWhole(300);
    due.dueAmountAfterPay = Money::fromWhole(200);
    return due;
}

// A stand-in screen for a route, told apart by its name.
void addPlainRoute(Router& router, const QString& name)
{
    Route route;
    route.guarded = false;
    // The name is captured by copy because the route outlives this call, and with it the caller's
    // string. Each build makes a new widget, so two visits to one route give pages with the same
    // name but different addresses; cancelLeavesOneFreshScreenOrCloses() depends on both.
    route.build = [name](const QVariant&, QWidget*) {
        auto* page = new QWidget;
        page->setObjectName(name);
        return page;
    };
    router.addRoute(name, std::move(route));
}

// The labels in button order. Trimming turns a label made of blanks into an empty string, so a
// button showing its icon alone counts as an empty entry and the list keeps one entry per button.
QStringList labelsOf(const InvoicePage& page)
{
    QStringList labels;
    for (const QPushButton* button : page.buttons())
        labels.append(button->text().trimmed());
    return labels;
}

} // namespace

class InvoiceScreensTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void theSaleSheetShowsTheRecord();
    void largeFiguresShowWhole_data();
    void largeFiguresShowWhole();
    void aWrappedNameKeepsEveryTextWhole_data();
    void aWrappedNameKeepsEveryTextWhole();
    void buttonsDropTheirLabelsInNarrowWindows_data();
    void buttonsDropTheirLabelsInNarrowWindows();
    void cancelLeavesOneFreshScreenOrCloses_data();
    void cancelLeavesOneFreshScreenOrCloses();
    void printOpensThePreview();
    void theSheetWaitsForTheProfile();
    void theDueLayoutFollowsTheWidth_data();
    void theDueLayoutFollowsTheWidth();
    void everyDuePrintButtonOpensTheReceipt_data();
    void everyDuePrintButtonOpensTheReceipt();

private:
    void showAt(QWidget* page, int width);

    // Holds the path given to the app for its ini file. It is declared before the store and the
    // app, so the directory is removed after both are gone.
    QTemporaryDir m_dir;
    std::unique_ptr<RunningStore> m_store;
    std::unique_ptr<TestApp> m_app;
};

// Runs once, and the order matters: the app is made from the running store, and the owner has to
// be signed up there before the app can sign in with that account.
void InvoiceScreensTest::initTestCase()
{
    // Sends the standard writable locations to test directories, so that a run leaves the user's
    // own data and settings alone. It comes first, before the store or the app can ask for a path.
    QStandardPaths::setTestModeEnabled(true);
    m_store = std::make_unique<RunningStore>();
    const Account owner = m_store->signUpOwner("owner@example.com");
    m_app = std::make_unique<TestApp>(*m_store, m_dir.filePath(u"till.ini"_s));
    m_app->signIn(owner);
    // Plain pages take the place of the screens an invoice can lead back to, so the tests need
    // only look at a page's name to know where they ended up.
    for (const QString& name : {u"/dashBoard"_s, u"/posSale"_s, u"/purchase"_s, u"/saleList"_s})
        addPlainRoute(m_app->router, name);
    // Widgets in a hidden window report isVisible() as false, so the visibility checks below need
    // the window shown.
    m_app->window.show();
}

// Qt Test calls this before each test function and again before each of its data rows. The tests
// resize the window and leave pages on the router, and the depth checks count from the dashboard
// as the single page left here.
void InvoiceScreensTest::init()
{
    m_app->window.resize(1280, 800);
    m_app->router.resetTo(u"/dashBoard"_s);
    m_app->overlay.dismiss();
}

// Takes down in the reverse order of initTestCase(): first the pages left by the last test, while
// the app they use still exists, then the app, then the store it was made from.
void InvoiceScreensTest::cleanupTestCase()
{
    m_app->router.resetTo(u"/dashBoard"_s);
    m_app.reset();
    m_store.reset();
}

// Puts a page on top of the router in a window of the given width. The resize comes before the
// push, so the page meets its final window size from the start. The wait ends when the page is as
// wide as the window, which is what lets the tests name a breakpoint by the window's width.
void InvoiceScreensTest::showAt(QWidget* page, int width)
{
    m_app->window.resize(width, 800);
    m_app->router.pushPage(page);
    QTRY_COMPARE(page->width(), width);
}

void InvoiceScreensTest::theSaleSheetShowsTheRecord()
{
    auto* invoice = new SaleInvoice(m_app->context, sale(), shop(), false);
    showAt(invoice, 1280);
    QTRY_VERIFY_WITH_TIMEOUT(invoice->sheet() != nullptr, 10000);

    // The figures follow from sale(): 2 x 150 gives 300.0, the single line gives 25.0, and 325
    // less the 100 due gives 225.0 paid. The stored purchase time is cut to its day, and both
    // dates show that same day.
    const QStringList texts = invoice->sheet()->texts();
    for (const QString& text :
         {u"Boutique Awa"_s, u"FACTURE"_s, u"Facture# 12"_s, u"Vendeur: Admin"_s,
          u"Date:2024-03-05"_s, u"Date d'échéance:2024-03-05"_s, u"En série: [A1, B2]"_s,
          u"XOF 300.0"_s, u"XOF 25.0"_s, u"XOF 325.0"_s, u"XOF 225.0"_s, u"XOF 100.0"_s})
        QVERIFY2(texts.contains(text), qPrintable(text));
    // The slot measures 700 in a window of 1280, so the sheet does not stretch with a wide window.
    QCOMPARE(invoice->profileSlot()->width(), 700);
    QCOMPARE(invoice->scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(invoice->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

// Each row lists the distinct texts a figure takes on the sheet. A sale writes its unit price as
// it was given and its totals with one decimal, so one amount can be expected in two forms: "XOF
// 150000" and "XOF 150000.0".
void InvoiceScreensTest::largeFiguresShowWhole_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<QString>("price");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<QStringList>("figures");

    QTest::newRow("sale of 150,000")
        << false << u"150000"_s << qint64(1) << QStringList{u"XOF 150000"_s, u"XOF 150000.0"_s};
    // 1,250,000 x 12 = 15,000,000, so here the unit price and the total differ in value as well as
    // in form.
    QTest::newRow("sale of 15,000,000") << false << u"1250000"_s << qint64(12)
                                        << QStringList{u"XOF 1250000"_s, u"XOF 15000000.0"_s};
    // A purchase writes its unit price with one decimal too.
    QTest::newRow("purchase of 150,000")
        << true << u"150000"_s << qint64(1) << QStringList{u"XOF 150000.0"_s};
    QTest::newRow("a total too long for one line even small")
        << false << u"1250000000000"_s << qint64(1)
        << QStringList{u"XOF 1250000000000"_s, u"XOF 1250000000000.0"_s};
}

void InvoiceScreensTest::largeFiguresShowWhole()
{
    QFETCH(bool, purchase);
    QFETCH(QString, price);
    QFETCH(qint64, quantity);
    QFETCH(QStringList, figures);

    InvoicePage* invoice = nullptr;
    // Both the parsed price and the product are taken without a check, so a new data row needs a
    // readable price and a product that Money can hold.
    const Money total = *Money::parse(price, Money::Grammar::Stored)->times(quantity);
    if (purchase) {
        // The fetched bool `purchase` hides the helper of the same name, so the call needs the
        // leading `::`.
        PurchaseTransactionModel record = ::purchase();
        ProductModel line = record.productList->first();
        line.productPurchasePrice = price;
        line.productStock = QString::number(quantity);
        record.productList = QList<ProductModel>{line};
        record.totalAmount = total;
        invoice = new PurchaseInvoice(m_app->context, record, shop(), false);
    } else {
        SaleTransactionModel record = sale();
        record.productList = QList<AddToCartModel>{cartLine(price, quantity)};
        record.totalAmount = total;
        record.dueAmount = Money();
        invoice = new SaleInvoice(m_app->context, record, shop(), false);
    }
    showAt(invoice, 1280);
    QTRY_VERIFY_WITH_TIMEOUT(invoice->findChild<InvoiceSheet*>() != nullptr, 10000);
    const InvoiceSheet* sheet = invoice->findChild<InvoiceSheet*>();
    // The sheet can exist before it is on screen, and the labels are measured only once it is.
    QTRY_VERIFY(sheet->isVisible());
    for (const QString& figure : figures) {
        // One figure may stand in several labels, such as a line total and the totals below it,
        // and each of them has to show whole. The count catches a figure that no label carries,
        // which the loop alone would let pass.
        int shown = 0;
        for (const QLabel* label : sheet->findChildren<QLabel*>()) {
            if (label->text() != figure)
                continue;
            ++shown;
            QVERIFY(label->isVisible());
            QVERIFY2(showsWhole(label), qPrintable(shownWholeReport(label)));
        }
        QVERIFY2(shown > 0, qPrintable(figure));
    }
}

void InvoiceScreensTest::aWrappedNameKeepsEveryTextWhole_data()
{
    addWindowRows();
}

// A name of 55 characters wraps in its row, which grows with it; the line's figures stand at
// their size on one line, and the totals under the table keep their height.
void InvoiceScreensTest::aWrappedNameKeepsEveryTextWhole()
{
    QFETCH(QSize, window);
    SaleTransactionModel record = sale();
    AddToCartModel line = cartLine(u"1300000"_s, 1);
    line.product_name = u"Écouteurs sans fil à réduction de bruit, étui chargeur"_s;
    record.productList = QList<AddToCartModel>{line, cartLine(u"1417300"_s, 2)};
    // 1,300,000 + 2 x 1,417,300 = 4,134,600. With 1,234,567 due, 2,900,033 is left as paid, so the
    // totals hold several different seven-digit figures.
    record.totalAmount = Money::fromWhole(4134600);
    record.dueAmount = Money::fromWhole(1234567);
    auto* invoice = new SaleInvoice(m_app->context, record, shop(), false);
    // The window is sized here and not through showAt(), which fixes the height at 800, while
    // these rows set the height too.
    m_app->window.resize(window);
    m_app->router.pushPage(invoice);
    QTRY_VERIFY_WITH_TIMEOUT(invoice->sheet() != nullptr && invoice->sheet()->isVisible(), 10000);
    // Lets layout work that is still queued finish before the labels are measured.
    QCoreApplication::processEvents();
    const InvoiceSheet* sheet = invoice->sheet();
    int wrapped = 0;
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        QVERIFY2(label->isVisible(), qPrintable(label->text()));
        QVERIFY2(showsWhole(label), qPrintable(shownWholeReport(label)));
        // Null for a plain QLabel. A FittedLabel may draw in another font than the one it was
        // given, so the checks below read the font and the lines it really shows.
        const auto* fitted = qobject_cast<const FittedLabel*>(label);
        if (fitted != nullptr && fitted->shownLines().size() > 1) {
            ++wrapped;
            QCOMPARE(fitted->text(), line.product_name.value());
        }
        // A figure of a line or of the totals stands at its size on one line.
        if (label->text().startsWith(u"XOF "_s)) {
            // Equal fonts mean the figure was not shrunk to fit. A figure in a plain label fails
            // here as well.
            QVERIFY2(fitted != nullptr && fitted->shownFont() == fitted->font() &&
                         fitted->shownLines().size() == 1,
                     qPrintable(shownWholeReport(label)));
        }
        // No line is drawn above or below the box: the accents of "É" stay inside.
        const QFontMetricsF metrics(fitted != nullptr ? fitted->shownFont() : label->font());
        QVERIFY2(label->height() >= label->minimumSizeHint().height(), qPrintable(label->text()));
        QVERIFY2(label->contentsRect().height() >= metrics.height(), qPrintable(label->text()));
    }
    // Each wrapped label was compared with the long name above; exactly one shows that the name
    // did wrap and that it stands on the sheet once.
    QCOMPARE(wrapped, 1);
}

// The rows sit on both sides of the breakpoint: at 749 the three buttons are still there with
// empty labels, at 750 they carry their texts.
void InvoiceScreensTest::buttonsDropTheirLabelsInNarrowWindows_data()
{
    QTest::addColumn<bool>("isSale");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("labels");

    const QStringList full = {u"Annuler"_s, u"Impression la facture"_s, u"Ticket"_s};
    QTest::newRow("sale, 749: icons alone") << true << 749 << QStringList{{}, {}, {}};
    QTest::newRow("sale, 750: labelled") << true << 750 << full;
    QTest::newRow("purchase, 749: icons alone") << false << 749 << QStringList{{}, {}, {}};
    QTest::newRow("purchase, 750: labelled") << false << 750 << full;
}

void InvoiceScreensTest::buttonsDropTheirLabelsInNarrowWindows()
{
    QFETCH(bool, isSale);
    QFETCH(int, width);
    QFETCH(QStringList, labels);

    // The two arms of the conditional have unrelated pointer types, so one is cast to the shared
    // base to give the expression a type.
    InvoicePage* invoice =
        isSale ? static_cast<InvoicePage*>(new SaleInvoice(m_app->context, sale(), shop(), false))
               : new PurchaseInvoice(m_app->context, purchase(), shop(), false);
    showAt(invoice, width);
    QTRY_COMPARE(labelsOf(*invoice), labels);
    // The button is found by its name at 749 too, where its label is empty, so the lookup does not
    // depend on the text on screen.
    QVERIFY(invoice->button(u"Ticket"_s)->isEnabled());
}

void InvoiceScreensTest::cancelLeavesOneFreshScreenOrCloses_data()
{
    QTest::addColumn<bool>("isSale");
    QTest::addColumn<bool>("afterPayment");
    QTest::addColumn<QString>("route");

    QTest::newRow("sale, after its payment: a fresh sale screen") << true << true << u"/posSale"_s;
    QTest::newRow("sale, from the list: back to the list") << true << false << u"/saleList"_s;
    QTest::newRow("purchase, after its payment: a fresh purchase screen")
        << false << true << u"/purchase"_s;
    QTest::newRow("purchase, from the list: back to the list") << false << false << u"/saleList"_s;
}

// After a payment the stack is dashboard, sale or purchase screen, payment page, invoice; from the
// list it is dashboard, list, invoice. Annuler has to bring both down to two pages: four become
// two with a new screen on top, three become two with the list as it was.
void InvoiceScreensTest::cancelLeavesOneFreshScreenOrCloses()
{
    QFETCH(bool, isSale);
    QFETCH(bool, afterPayment);
    QFETCH(QString, route);

    // The dashboard, the screen the invoice came from and, after a payment, its payment page.
    QWidget* opener =
        m_app->router.push(afterPayment ? (isSale ? u"/posSale"_s : u"/purchase"_s) : route);
    if (afterPayment)
        m_app->router.pushPage(new QWidget);
    InvoicePage* invoice =
        isSale ? static_cast<InvoicePage*>(
                     new SaleInvoice(m_app->context, sale(), shop(), afterPayment))
               : new PurchaseInvoice(m_app->context, purchase(), shop(), afterPayment);
    m_app->router.pushPage(invoice);

    invoice->button(u"Annuler"_s)->click();
    QCOMPARE(m_app->router.depth(), 2);
    QCOMPARE(m_app->router.current()->objectName(), route);
    // A fresh screen has the same name as the one it replaces, so only the address tells them
    // apart: from the list it must be the very page that was opened.
    QCOMPARE(m_app->router.current() == opener, !afterPayment);
}

void InvoiceScreensTest::printOpensThePreview()
{
    auto* invoice = new SaleInvoice(m_app->context, sale(), shop(), false);
    showAt(invoice, 1280);
    invoice->button(u"Impression la facture"_s)->click();
    // Read straight after the click, so the preview has to be on the router by the time click()
    // returns. Only its document may take longer, hence the wait on the status.
    auto* preview = qobject_cast<ViewSalePDF*>(m_app->router.current());
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(preview->status(), PdfPreview::Status::Shown, 10000);
    preview->closeButton()->click();
    QCOMPARE(m_app->router.current(), invoice);
}

void InvoiceScreensTest::theSheetWaitsForTheProfile()
{
    // Drops a profile that an earlier test may have loaded, so that this page has to load it and
    // the waiting state can be seen.
    m_app->providers.profileDetailsProvider.reset();
    auto* invoice = new PurchaseInvoice(m_app->context, purchase(), shop(), false);
    showAt(invoice, 1280);
    // A plain compare, not a polling one: the loading state has to be caught before the profile
    // arrives. The three buttons are there already, although the sheet is not.
    QCOMPARE(invoice->profileSlot()->shown(), ProviderSlot::Shown::Loading);
    QCOMPARE(labelsOf(*invoice).size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(invoice->sheet() != nullptr, 10000);
    // The sheet names the shop it was given, not the one the store holds.
    QVERIFY(invoice->sheet()->texts().contains(u"Boutique Awa"_s));
    QVERIFY(!invoice->sheet()->texts().contains(u"Boutique owner@example.com"_s));
}

// Pins both ends of the tablet range, 750 to 1099. Below and above it the page uses the sheet,
// with bare icons on the narrow side and a shorter print label on the wide side than on the tablet
// card.
void InvoiceScreensTest::theDueLayoutFollowsTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<Responsive::Layout>("layout");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("749: sheet, icons alone")
        << 749 << Responsive::Layout::Mobile << QStringList{{}, {}};
    QTest::newRow("750: tablet card") << 750 << Responsive::Layout::Tablet
                                      << QStringList{u"Annuler"_s, u"La facture d'impression"_s};
    QTest::newRow("1099: tablet card") << 1099 << Responsive::Layout::Tablet
                                       << QStringList{u"Annuler"_s, u"La facture d'impression"_s};
    QTest::newRow("1100: sheet, labelled")
        << 1100 << Responsive::Layout::Desktop << QStringList{u"Annuler"_s, u"impression"_s};
}

void InvoiceScreensTest::theDueLayoutFollowsTheWidth()
{
    QFETCH(int, width);
    QFETCH(Responsive::Layout, layout);
    QFETCH(QStringList, labels);

    auto* page = new DueInvoice(m_app->context, due(), shop());
    showAt(page, width);
    QTRY_COMPARE(page->layout(), layout);
    // The page may swap its view while the width settles, so the view is asked for again at each
    // try.
    QTRY_COMPARE(labelsOf(*page->currentView()), labels);
    QTRY_VERIFY_WITH_TIMEOUT(page->currentView()->sheet() != nullptr, 10000);
    const QStringList texts = page->currentView()->sheet()->texts();
    QVERIFY(texts.contains(u"Solde dû"_s));
    QVERIFY(texts.contains(u"XOF 300.0"_s));
    // The tablet card has no seller, while the other two layouts name one.
    QCOMPARE(texts.contains(u"Vendeur: Admin"_s), layout != Responsive::Layout::Tablet);
    // The card takes the width divided by 1.2, rounded: 625 at 750, and 916 at 1099.
    if (layout == Responsive::Layout::Tablet)
        QCOMPARE(page->currentView()->profileSlot()->width(), qRound(width / 1.2));

    // Cancel closes the due page, back to the report.
    page->currentView()->button(u"Annuler"_s)->click();
    QCOMPARE(m_app->router.depth(), 1);
}

void InvoiceScreensTest::everyDuePrintButtonOpensTheReceipt_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("label");

    QTest::newRow("sheet") << 1280 << u"impression"_s;
    QTest::newRow("tablet card") << 900 << u"La facture d'impression"_s;
}

void InvoiceScreensTest::everyDuePrintButtonOpensTheReceipt()
{
    QFETCH(int, width);
    QFETCH(QString, label);

    auto* page = new DueInvoice(m_app->context, due(), shop());
    showAt(page, width);
    // The null check comes first, since the view may not be there yet when the polling starts. At
    // 900 the tablet card is shown, at 1280 the sheet, and each is asked for its own print label.
    QTRY_VERIFY(page->currentView() && page->currentView()->button(label));
    page->currentView()->button(label)->click();
    auto* preview = qobject_cast<ViewDuePDF*>(m_app->router.current());
    QVERIFY(preview);
    QCOMPARE(preview->title(), u"Reçu"_s);
    QTRY_COMPARE_WITH_TIMEOUT(preview->status(), PdfPreview::Status::Shown, 10000);
    QCOMPARE(preview->document()->pageCount(), 1);
}

// Builds a QApplication, which widgets need. The .moc include under it brings in the meta-object
// code for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(InvoiceScreensTest)
#include "invoice_screens_test.moc"
