/*
 * Runs the invoice previews for a sale, a purchase and a due receipt against a running store and
 * checks the PDF that each one produces. Helpers build fixed records, a preview page is made from
 * them and pushed on the router, and the tests wait until it reports Shown before they read, save
 * or print it. The store and the app are made once and shared, so the router's depth carries over
 * from test to test and is brought back to one page before each.
 */
#include "ui/invoice/view_pdf.h"

#include "ui/ui_test_support.h"

#include <QPdfDocument>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;

namespace {

PersonalInformationModel shop(const QString& pictureUrl)
{
    PersonalInformationModel profile;
    profile.companyName = u"Boutique Awa"_s;
    profile.phoneNumber = u"70112233"_s;
    profile.pictureUrl = pictureUrl;
    return profile;
}

// The total agrees with the lines: 2 at 150 make 300 a line, so 60 lines give 18000.
SaleTransactionModel saleOf(int lines)
{
    SaleTransactionModel sale;
    sale.customerName = u"Awa"_s;
    sale.invoiceNumber = u"12"_s;
    sale.purchaseDate = u"2026-12-14 09:30:00.000"_s;
    QList<AddToCartModel> list;
    for (int i = 0; i < lines; ++i) {
        AddToCartModel line;
        line.product_name = u"Article %1"_s.arg(i + 1);
        line.sub_total = u"150"_s;
        line.quantity = 2;
        list.append(line);
    }
    sale.productList = list;
    sale.totalAmount = Money::fromWhole(300 * lines);
    return sale;
}

PurchaseTransactionModel purchaseOf(int lines)
{
    PurchaseTransactionModel purchase;
    purchase.customerName = u"Sotiba"_s;
    purchase.purchaseDate = u"2026-12-14 09:30:00.000"_s;
    QList<ProductModel> list;
    for (int i = 0; i < lines; ++i) {
        ProductModel line;
        line.productName = u"Article %1"_s.arg(i + 1);
        line.productPurchasePrice = u"120"_s;
        line.productStock = u"3"_s;
        list.append(line);
    }
    purchase.productList = list;
    return purchase;
}

DueTransactionModel due()
{
    DueTransactionModel due;
    due.customerName = u"Awa"_s;
    due.invoiceNumber = u"12"_s;
    due.purchaseDate = u"2026-12-14 09:30:00.000"_s;
    due.payDueAmount = Money::fromWhole(500);
    return due;
}

// Reads a PDF back from disk and returns its page count, or -1 when it can't be loaded, which
// matches no expected count. The first page's size is in points (1/72 inch) and is left untouched
// on failure.
int pagesOf(const QString& path, QSizeF* firstPage = nullptr)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return -1;
    if (firstPage)
        *firstPage = document.pagePointSize(0);
    return document.pageCount();
}

} // namespace

class ViewPdfTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void thePreviewShowsTheDocument_data();
    void thePreviewShowsTheDocument();
    void sharingSavesTheShownDocument();
    void printingForcesA4();

private:
    PdfPreview* open(const QString& kind, int lines, const QString& pictureUrl);

    // Members are destroyed in reverse order: the app goes before the store it was built on, and
    // the folder with its settings file goes last.
    QTemporaryDir m_dir;
    std::unique_ptr<RunningStore> m_store;
    std::unique_ptr<TestApp> m_app;
};

void ViewPdfTest::initTestCase()
{
    // Must precede the app, so that standard paths already point to Qt's test locations when it is
    // built.
    QStandardPaths::setTestModeEnabled(true);
    m_store = std::make_unique<RunningStore>();
    m_app = std::make_unique<TestApp>(*m_store, m_dir.filePath(u"till.ini"_s));
    // This bottom page stays for the whole run: a preview opens at depth 2 and closing it returns
    // to 1.
    m_app->router.pushPage(new QWidget);
}

// Runs before each test and each data row. A failed check returns early from its test and leaves
// the preview on the router, so leftovers are popped here.
void ViewPdfTest::init()
{
    while (m_app->router.depth() > 1)
        m_app->router.pop();
}

void ViewPdfTest::cleanupTestCase()
{
    m_app.reset();
    m_store.reset();
}

// Any kind but sale and purchase gives the due receipt, which ignores the line count. Callers
// still have to wait for Shown before they use the page's document.
PdfPreview* ViewPdfTest::open(const QString& kind, int lines, const QString& pictureUrl)
{
    PdfPreview* preview = nullptr;
    if (kind == u"sale"_s)
        preview = new ViewSalePDF(m_app->context, saleOf(lines), shop(pictureUrl));
    else if (kind == u"purchase"_s)
        preview = new ViewPurchasePDF(m_app->context, purchaseOf(lines), shop(pictureUrl));
    else
        preview = new ViewDuePDF(m_app->context, due(), shop(pictureUrl));
    m_app->router.pushPage(preview);
    return preview;
}

void ViewPdfTest::thePreviewShowsTheDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("pictureUrl");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("busyText");
    QTest::addColumn<int>("pages");

    QTest::newRow("sale, two lines")
        << u"sale"_s << 2 << u"qrc:/images/shop.png"_s << u"FACTURE"_s << u"Chargement..."_s << 1;
    QTest::newRow("sale, 60 lines run on")
        << u"sale"_s << 60 << u"qrc:/images/shop.png"_s << u"FACTURE"_s << u"Chargement..."_s << 4;
    QTest::newRow("purchase") << u"purchase"_s << 3 << u"qrc:/images/shop.png"_s << u"FACTURE"_s
                              << u"Chargement..."_s << 1;
    QTest::newRow("due receipt") << u"due"_s << 0 << u"qrc:/images/shop.png"_s << u"Reçu"_s
                                 << u"Génération de PDF"_s << 1;
    // A file address as the logo must not stop the preview: the title, busy text and page count
    // are those of the first row.
    QTest::newRow("a logo that is refused: no logo")
        << u"sale"_s << 2 << u"file:///etc/passwd"_s << u"FACTURE"_s << u"Chargement..."_s << 1;
}

void ViewPdfTest::thePreviewShowsTheDocument()
{
    QFETCH(QString, kind);
    QFETCH(int, lines);
    QFETCH(QString, pictureUrl);
    QFETCH(QString, title);
    QFETCH(QString, busyText);
    QFETCH(int, pages);

    m_app->overlay.dismiss();
    QStringList busy;
    // Connected before the preview opens, so that a busy text set during the push is caught too.
    // The list must end with exactly one entry, so a second busy change would fail the row.
    QMetaObject::Connection watching = connect(&m_app->overlay, &Overlay::changed, this, [&] {
        if (m_app->overlay.isBusy())
            busy.append(m_app->overlay.text());
    });
    PdfPreview* preview = open(kind, lines, pictureUrl);
    QTRY_COMPARE_WITH_TIMEOUT(preview->status(), PdfPreview::Status::Shown, 10000);
    disconnect(watching);
    QCOMPARE(busy, QStringList{busyText});
    QCOMPARE(m_app->overlay.text(), u"Ok"_s);
    QCOMPARE(preview->title(), title);
    QTRY_COMPARE(preview->document()->status(), QPdfDocument::Status::Ready);
    QCOMPARE(preview->document()->pageCount(), pages);
    QVERIFY(preview->printButton()->isEnabled());
    QVERIFY(preview->shareButton()->isEnabled());

    preview->closeButton()->click();
    QCOMPARE(m_app->router.depth(), 1);
}

void ViewPdfTest::sharingSavesTheShownDocument()
{
    PdfPreview* preview = open(u"purchase"_s, 3, {});
    QTRY_COMPARE_WITH_TIMEOUT(preview->status(), PdfPreview::Status::Shown, 10000);
    const QString path = m_dir.filePath(u"document.pdf"_s);
    QVERIFY(preview->saveTo(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), preview->bytes());
    // The parent folders don't exist, and saving is expected to report false instead of creating
    // them.
    QVERIFY(!preview->saveTo(m_dir.filePath(u"missing/folder/document.pdf"_s)));
    m_app->router.pop();
}

void ViewPdfTest::printingForcesA4()
{
    PdfPreview* preview = open(u"sale"_s, 2, {});
    QTRY_COMPARE_WITH_TIMEOUT(preview->status(), PdfPreview::Status::Shown, 10000);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath(u"printed.pdf"_s));
    // Letter is set on purpose, 612 x 792 points, and the preview has to override it. A4 is 210 x
    // 297 mm, or 595.28 x 841.89 points, so the one-point tolerance below absorbs rounding but
    // can't let Letter pass.
    printer.setPageSize(QPageSize(QPageSize::Letter));
    QVERIFY(preview->printOn(printer));
    QCOMPARE(printer.docName(), u"Document"_s);
    QSizeF page;
    QCOMPARE(pagesOf(printer.outputFileName(), &page), 1);
    QVERIFY2(qAbs(page.width() - 595.28) < 1 && qAbs(page.height() - 841.89) < 1,
             qPrintable(u"%1 x %2"_s.arg(page.width()).arg(page.height())));
    m_app->router.pop();
}

QTEST_MAIN(ViewPdfTest)
#include "view_pdf_test.moc"
