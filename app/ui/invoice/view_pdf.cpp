/*
 * Builds the PDF bytes of an A4 document, shows them in a page, and prints or saves them on
 * request. Each derived class hands the base two closures: one gives the bytes for the view and
 * the file, the other paints the same transaction on a printer. The constructor starts build(),
 * which waits for the logo, fills m_logo and m_bytes, and turns the Building status into Shown or
 * Failed. Printing and saving read those two members, so their buttons stay disabled until Shown.
 */
#include "ui/invoice/view_pdf.h"

#include "document/document_content.h"
#include "document/invoice_document.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/router.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// An A4 page is 210 mm wide and a point is 1/72 inch: 210 / 25.4 * 72 gives 595.28.
constexpr qreal kA4WidthPoints = 595.28;
constexpr qreal kPointsPerInch = 72.0;
const QString kJobName = u"Document"_s;
const QString kFileName = u"document.pdf"_s;
const QString kBuildFailed = u"Le document n'a pas pu être créé."_s;
const QString kSaveFailed = u"Le fichier n'a pas pu être enregistré."_s;
const QString kPrintFailed = u"Impression impossible : le document n'a pas pu être imprimé."_s;

QPushButton* barButton(const QString& label, theme::Glyph glyph)
{
    auto* button = new QPushButton(theme::icon(glyph, Qt::white, 16), label);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(36);
    button->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    button->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; "
                          "border-radius: 8px; padding: 0 14px; }"
                          "QPushButton:disabled { background: %2; }"_s.arg(theme::primary().name(),
                                                                           theme::grey().name()));
    return button;
}

// The loader gives its placeholder for a logo it cannot have; the document then has none.
QImage logoOf(const QPixmap& picture, const PictureLoader& pictures)
{
    // The cache key settles the plain case cheaply; comparing the images also catches a
    // placeholder that arrives as a separate pixmap with the same pixels. The null image returned
    // then stands for no logo.
    const QPixmap placeholder = pictures.placeholder();
    if (picture.isNull() || picture.cacheKey() == placeholder.cacheKey() ||
        picture.toImage() == placeholder.toImage())
        return {};
    return picture.toImage();
}

} // namespace

// m_source is declared before m_title, so the title can be read from it once `document` has been
// moved. Nobody outside can connect to statusChanged before the constructor ends, so a caller
// reads status() for the state reached by then.
PdfPreview::PdfPreview(AppContext& app, PreviewDocument document, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_source(std::move(document))
    , m_title(plaintext::label(m_source.title))
    , m_close(new QPushButton(u"Fermer"_s))
    , m_print(barButton(u"Imprimer"_s, theme::Glyph::Print))
    , m_share(barButton(u"Partager"_s, theme::Glyph::Upload))
    , m_body(new QStackedLayout)
    , m_message(plaintext::label())
    , m_view(new QPdfView)
    , m_document(new QPdfDocument(this))
{
    setObjectName(u"pdfPreview"_s);
    auto* bar = new QFrame;
    bar->setObjectName(u"previewBar"_s);
    bar->setFixedHeight(60);
    bar->setStyleSheet(u"#previewBar { background: %1; }"_s.arg(theme::sidebar().name()));
    m_title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    m_title->setStyleSheet(u"color: white;"_s);
    m_close->setFont(theme::font(theme::manrope(), 17));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFlat(true);
    m_close->setStyleSheet(
        u"QPushButton { color: white; border: none; background: transparent; padding: 0 8px; }"_s);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 0, 16, 0);
    barRow->setSpacing(12);
    barRow->addWidget(m_title);
    barRow->addStretch(1);
    barRow->addWidget(m_print);
    barRow->addWidget(m_share);
    barRow->addSpacing(8);
    barRow->addWidget(m_close);

    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(16);
    m_view->setDocumentMargins(QMargins(24, 24, 24, 24));
    m_view->setFrameShape(QFrame::NoFrame);
    QPalette around = m_view->palette();
    around.setColor(QPalette::Dark, theme::page());
    m_view->setPalette(around);
    m_view->installEventFilter(this);

    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(theme::font(theme::manrope(), 16));
    m_body->addWidget(m_message);
    m_body->addWidget(m_view);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(m_body, 1);

    connect(m_close, &QPushButton::clicked, this, &PdfPreview::onCloseClicked);
    connect(m_print, &QPushButton::clicked, this, &PdfPreview::onPrintClicked);
    connect(m_share, &QPushButton::clicked, this, &PdfPreview::onShareClicked);
    // Building is set before build() starts, because the coroutine runs at once up to its first
    // real wait; set afterwards, it could overwrite a Shown or Failed already reached.
    setStatus(Status::Building);
    QCoro::Task<void> building = build();
    Q_UNUSED(building) // runs on by itself; it checks that the page still exists
}

PdfPreview::~PdfPreview()
{
    // m_buffer is a member and dies before m_document, a child that the base class deletes later.
    // Closing the document here stops it from using a buffer that is gone.
    m_document->close();
}

QString PdfPreview::title() const
{
    return m_title->text();
}

bool PdfPreview::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the view handles its own resize, and the event is passed on, so the
    // view lays its pages out with the zoom chosen here.
    if (watched == m_view && event->type() == QEvent::Resize)
        fitPages();
    return QWidget::eventFilter(watched, event);
}

void PdfPreview::fitPages()
{
    // Pages at their natural size where the window allows, so that a wide window does not
    // blow an A4 page up; narrower, as wide as the view.
    const qreal natural = kA4WidthPoints * logicalDpiX() / kPointsPerInch;
    const QMargins margins = m_view->documentMargins();
    // The view's own width: its viewport follows it only after this resize.
    const int scrollBar = m_view->verticalScrollBar()->sizeHint().width();
    // At 96 dpi the natural width is 595.28 * 96 / 72, about 794 pixels, and the margins add 48.
    // With a 15 pixel scroll bar, a view 1000 wide leaves 985 and shows the page at factor 1.0;
    // one 800 wide leaves 785, under 842, and the page is fitted to the width.
    if (m_view->width() - scrollBar >= natural + margins.left() + margins.right()) {
        m_view->setZoomMode(QPdfView::ZoomMode::Custom);
        m_view->setZoomFactor(1.0);
    } else {
        m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    }
}

// Paints the content on the printer directly instead of sending m_bytes, with the logo that
// build() kept. Until build() has set it, that logo is null.
bool PdfPreview::printOn(QPrinter& printer) const
{
    printer.setDocName(kJobName);
    return m_source.paint(printer, m_logo);
}

bool PdfPreview::saveTo(const QString& path) const
{
    if (m_bytes.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), which also
    // returns false after a failed write. So the result of write() needs no test here, and an
    // existing file survives a failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(m_bytes);
    return file.commit();
}

QCoro::Task<void> PdfPreview::build()
{
    // The page can be closed while the logo loads. Both pointers live in the coroutine, so they
    // can be tested after the wait without touching a member.
    QPointer<PdfPreview> self(this);
    QPointer<Overlay> overlay(&m_app.overlay);
    overlay->showBusy(m_source.busyText);
    QCoro::Task<QPixmap> loading = m_app.pictures.load(m_source.pictureUrl);
    const QPixmap picture = co_await loading;
    if (!self) {
        // m_app is a member of the deleted page, so only the local pointer may take the busy
        // overlay down.
        if (overlay)
            overlay->dismiss();
        co_return;
    }
    m_logo = logoOf(picture, m_app.pictures);
    m_bytes = m_source.bytes(m_logo);
    if (m_bytes.isEmpty()) {
        m_app.overlay.dismiss();
        m_app.overlay.showMessageBar(kBuildFailed);
        m_message->setText(kBuildFailed);
        setStatus(Status::Failed);
        co_return;
    }
    // The document reads from this buffer, so the buffer is a member and not a local of this
    // coroutine, which ends below.
    m_buffer.setData(m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_document->load(&m_buffer);
    m_app.overlay.showSuccess(u"Ok"_s);
    setStatus(Status::Shown);
}

// Ties the visible widget and the two buttons to the status in one place. The signal comes last,
// so a listener finds them already changed.
void PdfPreview::setStatus(Status status)
{
    m_status = status;
    m_body->setCurrentWidget(status == Status::Shown ? static_cast<QWidget*>(m_view) : m_message);
    m_print->setEnabled(status == Status::Shown);
    m_share->setEnabled(status == Status::Shown);
    Q_EMIT statusChanged(status);
}

void PdfPreview::onCloseClicked()
{
    // Without this test a second click, after the page has left the top of the router, would pop
    // the page under it.
    if (m_app.router.current() == this)
        m_app.router.pop();
}

void PdfPreview::onPrintClicked()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kJobName);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printOn(printer))
        m_app.overlay.showMessageBar(kPrintFailed);
}

void PdfPreview::onShareClicked()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(this, u"Partager"_s,
                                                      folder + u'/' + kFileName, u"PDF (*.pdf)"_s);
    if (path.isEmpty())
        return;
    if (!saveTo(path))
        m_app.overlay.showMessageBar(kSaveFailed);
}

// The closures outlive the constructor's references, so they capture copies. The printer's content
// is worked out here, at construction, while the bytes are made later in build(), once the logo is
// known.
ViewSalePDF::ViewSalePDF(AppContext& app, const SaleTransactionModel& saleTransaction,
                         const PersonalInformationModel& profile, QWidget* parent)
    : PdfPreview(app,
                 {u"FACTURE"_s, u"Chargement..."_s, profile.pictureUrl,
                  [saleTransaction, profile](const QImage& logo) {
                      return generateSaleDocument2(saleTransaction, profile, logo);
                  },
                  [content = saleInvoiceContent(saleTransaction, profile)](
                      QPagedPaintDevice& device, const QImage& logo) {
                      return paintInvoice(device, content, logo);
                  }},
                 parent)
{
}

// Prints through paintInvoice(), as the sale does, so a change to that painter shows on both
// invoices.
ViewPurchasePDF::ViewPurchasePDF(AppContext& app,
                                 const PurchaseTransactionModel& purchaseTransaction,
                                 const PersonalInformationModel& profile, QWidget* parent)
    : PdfPreview(app,
                 {u"FACTURE"_s, u"Chargement..."_s, profile.pictureUrl,
                  [purchaseTransaction, profile](const QImage& logo) {
                      return generatePurchaseDocument2(purchaseTransaction, profile, logo);
                  },
                  [content = purchaseInvoiceContent(purchaseTransaction, profile)](
                      QPagedPaintDevice& device, const QImage& logo) {
                      return paintInvoice(device, content, logo);
                  }},
                 parent)
{
}

// The receipt has its own painter, but takes the same build, print and save path as the invoices.
ViewDuePDF::ViewDuePDF(AppContext& app, const DueTransactionModel& dueTransaction,
                       const PersonalInformationModel& profile, QWidget* parent)
    : PdfPreview(app,
                 {u"Reçu"_s, u"Génération de PDF"_s, profile.pictureUrl,
                  [dueTransaction, profile](const QImage& logo) {
                      return generateDueDocument(dueTransaction, profile, logo);
                  },
                  [content = dueReceiptContent(dueTransaction, profile)](QPagedPaintDevice& device,
                                                                         const QImage& logo) {
                      return paintDueReceipt(device, content, logo);
                  }},
                 parent)
{
}

} // namespace tq
