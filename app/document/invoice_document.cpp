/*
 * Paints the A4 invoice and the due receipt, either on a given device or into PDF bytes. A shared
 * page class keeps the vertical position m_y and starts each page with its header and footer; one
 * class for each document adds the header's content and the body. Headers and closing blocks are
 * laid out by the same code whether they are measured or painted, chosen by a `paint` flag, so
 * that room can be made before a block is drawn. The generate functions first work out the
 * content, then hand a paint function to the PDF helper.
 */
#include "document/invoice_document.h"

#include "document/page_painter.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

using namespace pagepaint;

const QColor kAccent(0x00, 0x7A, 0xD0);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kPurple(0xBA, 0x68, 0xC8);
const QColor kRowGrey(0xF5, 0xF5, 0xF5);
const QColor kBoxGrey(0xFA, 0xFA, 0xFA);
const QColor kRuleGrey(0xE0, 0xE0, 0xE0);

// A4 in points of 1/72 inch, which has to match a4PageLayout(). Positions count from the top left
// corner, with y growing downwards.
constexpr qreal kPageWidth = 595.28;
constexpr qreal kPageHeight = 841.89;
constexpr qreal kPadding = 20;
constexpr qreal kBodyLeft = kPadding;
constexpr qreal kBodyRight = kPageWidth - kPadding;
constexpr qreal kBodyWidth = kBodyRight - kBodyLeft;
constexpr qreal kLogoSide = 50;
constexpr qreal kThreeMm = 8.5;
constexpr qreal kFiveMm = 14.17;
constexpr qreal kCellPadding = 5;
constexpr int kTextSize = 10; // the documents' ordinary text
constexpr int kFloorSize = 7; // the smallest a figure shrinks to before it wraps
constexpr int kNameLines = 3; // a shop's or a customer's name wraps to at most this many lines
constexpr int kInfoLines = 4; // a value beside "Facturé à" and the like

const QString kSeparator = u":"_s;

// What the two A4 documents share: the page frame, its footer and the paging.
class A4Page {
public:
    // `device` has to be the one `painter` draws on, since startPage() asks it for new pages.
    // `boldFooter` also decides the height of the footer bar, and with it where the body ends.
    A4Page(QPainter& painter, QPagedPaintDevice& device, bool boldFooter)
        : m_painter(painter)
        , m_device(device)
        , m_boldFooter(boldFooter)
    {
    }
    virtual ~A4Page() = default;
    Q_DISABLE_COPY_MOVE(A4Page)

    // Draws the header and the footer; the body goes between bodyTop() and bodyBottom().
    void startPage()
    {
        // The device already stands on its first page when painting begins, so newPage() is for
        // later ones; calling it the first time would leave a blank page in front.
        if (m_pages++ > 0)
            m_device.newPage();
        // header() is virtual, so this must run after the derived object is built, not from a
        // constructor of this class. The header's bottom is where the body starts.
        m_bodyTop = header(true);
        footer(true);
        m_y = m_bodyTop;
    }
    // Room for `height` more on this page, or a fresh page when this one already holds
    // something of the body (a block taller than a page is cut rather than paged forever).
    void ensureRoom(qreal height)
    {
        if (m_y + height > bodyBottom() && m_y > m_bodyTop)
            startPage();
    }
    qreal bodyBottom() const { return kPageHeight - footerHeight() - kPadding; }

protected:
    // Paints the header when asked (else only measures it); returns its bottom.
    virtual qreal header(bool paint) = 0;

    // Counted upwards from the page's lower edge: the bar, 20 of gaps, the signature rule of 2, 4
    // below it, the caption and 3 mm. footer() places its parts by the same figures, so the two
    // must change together; the caption ends 18.5 above the bar.
    qreal footerHeight() const
    {
        return barHeight() + 2 * 10 + 2 + 4 + lineHeight(font(kTextSize)) + kThreeMm;
    }
    qreal barHeight() const { return lineHeight(footerFont()) + 2 * 10; }
    QFont footerFont() const { return m_boldFooter ? font(kTextSize, true) : font(6); }

    void footer(bool paint)
    {
        if (!paint)
            return;
        const qreal barTop = kPageHeight - barHeight();
        const qreal top = kPageHeight - footerHeight() + 10;
        const QFont caption = font(kTextSize);
        const qreal blockWidth = 120;
        const QRectF left(10, top, blockWidth, 2);
        const QRectF right(kPageWidth - 10 - blockWidth, top, blockWidth, 2);
        m_painter.fillRect(left, Qt::black);
        m_painter.fillRect(right, Qt::black);
        const qreal captionTop = top + 2 + 4;
        drawText(m_painter, QRectF(left.left(), captionTop, blockWidth, lineHeight(caption)),
                 u"Signature du client"_s, caption, Qt::black);
        drawText(m_painter, QRectF(right.left(), captionTop, blockWidth, lineHeight(caption)),
                 u"Signature autorisée"_s, caption, Qt::black, Qt::AlignRight | Qt::AlignTop);
        m_painter.fillRect(QRectF(0, barTop, kPageWidth, barHeight()), Qt::black);
        drawText(m_painter, QRectF(0, barTop, kPageWidth, barHeight()), u"Propulsé par Osmarin"_s,
                 footerFont(), Qt::white, Qt::AlignCenter);
    }

    // The logo circle with 3 mm below it, at `left`; its bottom.
    qreal logo(bool paint, qreal left, const QImage& picture)
    {
        if (paint)
            drawCircularPicture(m_painter, QRectF(left, kPadding, kLogoSide, kLogoSide), picture);
        return kPadding + kLogoSide + kThreeMm;
    }

    // Text at `y` in the column [left, left + width], wrapped to at most `maxLines` lines, the
    // last ending with "…" when more is left; its bottom.
    qreal line(bool paint, qreal left, qreal y, qreal width, const QString& text,
               const QFont& textFont, const QColor& colour, int flags = Qt::AlignLeft,
               int maxLines = 1)
    {
        // Measured the same way in both passes, so a caller that adds up the returned bottoms gets
        // equal positions with and without painting.
        const qreal height = textHeight(text, textFont, width, maxLines);
        if (paint)
            drawText(m_painter, QRectF(left, y, width, height), text, textFont, colour,
                     flags | Qt::AlignTop);
        return y + height;
    }

    QPainter& m_painter;
    QPagedPaintDevice& m_device;
    // Where the next block of the body starts; painting a block moves it down.
    qreal m_y = 0;
    // Where the body of the current page starts; while m_y still equals it, the page holds nothing
    // of the body.
    qreal m_bodyTop = 0;

private:
    bool m_boldFooter;
    int m_pages = 0;
};

// The invoice: the table of lines, its heading repeated on each page it reaches, then the summary.
// It keeps references to the content and the logo, which must outlive it.
class InvoicePage final : public A4Page {
public:
    InvoicePage(QPainter& painter, QPagedPaintDevice& device, const InvoiceContent& content,
                const QImage& logoPicture)
        : A4Page(painter, device, false)
        , m_content(content)
        , m_logo(logoPicture)
    {
        // Thirteen units across the body: 555.28 / 13 is about 42.7, so the article column gets
        // about 256 and the three figures' columns about 85 each.
        const qreal unit = kBodyWidth / 13;
        m_columns = {unit, 6 * unit, 2 * unit, 2 * unit, 2 * unit};
    }

    void paint()
    {
        startPage();
        table();
        m_y += kFiveMm;
        // Measures the summary first and moves it whole to a new page if it does not fit. Its
        // height does not depend on where it starts, so the figure still holds when ensureRoom()
        // has changed m_y, and the second call paints from the new place.
        ensureRoom(summary(false, m_y) - m_y);
        m_y = summary(true, m_y);
    }

private:
    qreal header(bool paint) override
    {
        const qreal logoBottom = logo(paint, kPadding, m_logo);
        const qreal textLeft = kPadding + kLogoSide + 10;
        const qreal textWidth = kBodyRight - textLeft;
        qreal y = line(paint, textLeft, kPadding, textWidth, m_content.companyName, font(25, true),
                       Qt::black, Qt::AlignLeft, kNameLines);
        // An empty address takes no line at all, and the phone moves up into its place.
        if (!m_content.address.isEmpty())
            y = line(paint, textLeft, y, textWidth, m_content.address, font(kTextSize), kRed);
        y = line(paint, textLeft, y, textWidth, m_content.phone, font(kTextSize), kRed);
        y = qMax(y, logoBottom) + 30;

        // The title between its two bars.
        const QFont titleFont = font(25, true);
        const QString title = u"FACTURE"_s;
        // The qualifier is needed: the local textWidth above hides the function of that name.
        const qreal titleWidth = pagepaint::textWidth(title, titleFont) + 2 * 10;
        // Laid out from the right: a bar 100 wide ends at the body's edge, the title with 10 on
        // each side stands before it, and the left bar fills what remains.
        const qreal rightBar = kBodyRight - 100;
        const qreal titleLeft = rightBar - titleWidth;
        if (paint) {
            m_painter.fillRect(QRectF(kBodyLeft, y, titleLeft - kBodyLeft, 40), kAccent);
            m_painter.fillRect(QRectF(rightBar, y, 100, 40), kAccent);
            drawText(m_painter, QRectF(titleLeft, y, titleWidth, 40), title, titleFont, Qt::black,
                     Qt::AlignCenter);
        }
        y += 40 + 30;

        qreal left = y;
        for (const LabelValue* entry : {&m_content.billedTo, &m_content.customerPhone})
            left = infoLine(paint, kBodyLeft, left, *entry);
        qreal right = y;
        // 210 is the width of one infoLine, 100 + 10 + 100, so the values end at the body's right
        // edge.
        const qreal rightColumn = kBodyRight - 210;
        for (const LabelValue* entry :
             {&m_content.seller, &m_content.invoiceNumber, &m_content.date})
            right = infoLine(paint, rightColumn, right, *entry);
        return qMax(left, right) + kPadding;
    }

    // A label 100 wide, ":" 10 wide, and a value 100 wide that wraps.
    qreal infoLine(bool paint, qreal left, qreal y, const LabelValue& entry)
    {
        const QFont textFont = font(kTextSize);
        // A long value wraps, within reason: the header repeats on every page. What passes its
        // last line ends with "…".
        const qreal height = qMax(textHeight(entry.label, textFont, 100, kInfoLines),
                                  textHeight(entry.value, textFont, 100, kInfoLines));
        if (paint) {
            drawText(m_painter, QRectF(left, y, 100, height), entry.label, textFont, Qt::black);
            drawText(m_painter, QRectF(left + 100, y, 10, height), kSeparator, textFont, Qt::black);
            drawText(m_painter, QRectF(left + 110, y, 100, height), entry.value, textFont,
                     Qt::black);
        }
        // Label and value share the taller height, so a value of three lines pushes the next entry
        // down by three lines and 2 more.
        return y + height + 2;
    }

    // Five texts in the order of cells(), m_columns and the alignments in row(); a new column has
    // to be added to all four.
    QStringList headingCells() const
    {
        return {u"SL"_s, u"Article"_s, u"Quantité"_s, u"Prix unitaire"_s, u"Prix total"_s};
    }
    static QStringList cells(const InvoiceContent::Line& row)
    {
        return {row.position, row.article, row.quantity, row.unitPrice, row.lineTotal};
    }

    qreal cellWidth(qsizetype column) const { return m_columns[column] - 2 * kCellPadding; }

    // The figures' columns (quantity, unit price, total) shrink a figure too wide for them.
    QFont cellFont(qsizetype column, const QString& text, const QFont& textFont) const
    {
        // The first two columns keep the given font, so a long article wraps instead of shrinking.
        return column < 2 ? textFont : fittedFont(text, textFont, cellWidth(column), kFloorSize);
    }

    // Uses cellFont() just as row() does, because a figure measured in another size than it is
    // drawn in would give a wrong height. A row of empty texts still gets one line.
    qreal rowHeight(const QStringList& texts, const QFont& textFont) const
    {
        qreal height = lineHeight(textFont);
        for (qsizetype i = 0; i < texts.size(); ++i)
            height =
                qMax(height, textHeight(texts[i], cellFont(i, texts[i], textFont), cellWidth(i)));
        return height + 2 * kCellPadding;
    }

    // Paints at m_y and moves it down by `height`. The caller has to make sure the room is there,
    // since this never starts a page.
    void row(const QStringList& texts, const QFont& textFont, const QColor& colour,
             const QColor& background, qreal height)
    {
        static const int alignments[] = {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter,
                                         Qt::AlignRight, Qt::AlignRight};
        m_painter.fillRect(QRectF(kBodyLeft, m_y, kBodyWidth, height), background);
        qreal x = kBodyLeft;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QRectF cell(x + kCellPadding, m_y + kCellPadding, cellWidth(i),
                              height - 2 * kCellPadding);
            drawText(m_painter, cell, texts[i], cellFont(i, texts[i], textFont), colour,
                     alignments[i] | Qt::AlignVCenter);
            x += m_columns[i];
        }
        m_y += height;
    }

    void heading()
    {
        const QFont headingFont = font(kTextSize, true);
        row(headingCells(), headingFont, Qt::white, kAccent,
            rowHeight(headingCells(), headingFont));
    }

    void table()
    {
        // Must come before `room` is taken: m_y then stands just under the heading, where it also
        // stands on each later page, since the header has the same height every time.
        heading();
        const QFont textFont = font(kTextSize);
        // A row never stands taller than the room under the heading of a fresh page.
        const qreal room = bodyBottom() - m_y;
        for (qsizetype i = 0; i < m_content.lines.size(); ++i) {
            const QStringList texts = cells(m_content.lines[i]);
            // An oversized row is cut to `room`, so after a page change it fits and the loop still
            // moves on by one row.
            const qreal height = qMin(rowHeight(texts, textFont), room);
            if (m_y + height > bodyBottom()) {
                startPage();
                heading();
            }
            // Shading follows the row's index, not its place on the page, so the stripes carry on
            // across a page break.
            row(texts, textFont, Qt::black, i % 2 == 0 ? QColor(Qt::white) : kRowGrey, height);
        }
    }

    // The payment type and the words at the left, the totals at the right; its bottom.
    qreal summary(bool paint, qreal top)
    {
        const QFont textFont = font(kTextSize);
        const QFont boldFont = font(kTextSize, true);
        const qreal rightWidth = 200;
        const qreal rightLeft = kBodyRight - rightWidth;
        const qreal leftWidth = rightLeft - 20 - kBodyLeft;

        // Both lambdas below move this one y: down the left column first, then, set back to `top`,
        // down the right one.
        qreal y = top;
        const auto paragraph = [&](const QString& text, const QFont& textFont2) {
            const qreal height = textHeight(text, textFont2, leftWidth);
            if (paint)
                drawText(m_painter, QRectF(kBodyLeft, y, leftWidth, height), text, textFont2,
                         Qt::black);
            y += height;
        };
        paragraph(m_content.paymentType, textFont);
        y += 10;
        paragraph(u"Montant en lettres"_s, boldFont);
        y += 10;
        paragraph(m_content.amountInWords, boldFont);
        const qreal leftBottom = y;

        y = top;
        bool first = true;
        const auto totalRow = [&](const LabelValue& entry) {
            // The gap comes before a row, not after it, so the last one leaves no empty space.
            // `first` is not set again for the rows below the box, which keeps them apart from the
            // box.
            if (!first)
                y += 10;
            first = false;
            const QFont valueFont = fittedFont(entry.value, textFont, rightWidth - 100, kFloorSize);
            const qreal height = qMax(textHeight(entry.label, textFont, 100),
                                      textHeight(entry.value, valueFont, rightWidth - 100));
            if (paint) {
                drawText(m_painter, QRectF(rightLeft, y, 100, height), entry.label, textFont,
                         Qt::black);
                drawText(m_painter, QRectF(rightLeft + 100, y, rightWidth - 100, height),
                         entry.value, valueFont, Qt::black, Qt::AlignRight | Qt::AlignTop);
            }
            y += height;
        };
        for (const LabelValue& entry : m_content.totalsAboveBox)
            totalRow(entry);

        y += 10;
        const qreal boxWidth = 150;
        // The text wraps at 130, the box's 150 less 10 at each side, and the box grows with it: a
        // long amount makes it taller, never wider.
        const qreal boxHeight = textHeight(m_content.totalBox, boldFont, boxWidth - 20) + 20;
        if (paint) {
            const QRectF box(kBodyRight - boxWidth, y, boxWidth, boxHeight);
            m_painter.fillRect(box, kAccent);
            drawText(m_painter, box.adjusted(10, 10, -10, -10), m_content.totalBox, boldFont,
                     Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
        }
        y += boxHeight;
        for (const LabelValue& entry : m_content.totalsBelowBox)
            totalRow(entry);
        return qMax(leftBottom, y);
    }

    const InvoiceContent& m_content;
    const QImage& m_logo;
    QList<qreal> m_columns;
};

// The receipt: a header with the customer and one box below it, with no table. Like InvoicePage it
// only refers to its content and logo, so both must outlive it.
class DueReceiptPage final : public A4Page {
public:
    DueReceiptPage(QPainter& painter, QPagedPaintDevice& device, const DueReceiptContent& content,
                   const QImage& logoPicture)
        : A4Page(painter, device, true)
        , m_content(content)
        , m_logo(logoPicture)
    {
    }

    void paint()
    {
        startPage();
        m_y += kFiveMm;
        ensureRoom(body(false, m_y) - m_y);
        m_y = body(true, m_y);
    }

private:
    qreal header(bool paint) override
    {
        const qreal logoBottom = logo(paint, kPadding, m_logo);
        const qreal textLeft = kPadding + kLogoSide + 10;
        const qreal width = kBodyRight - textLeft;
        const int right = Qt::AlignRight;
        qreal y = line(paint, textLeft, kPadding, width, m_content.companyName, font(25, true),
                       Qt::black, right, kNameLines);
        y = line(paint, textLeft, y, width, m_content.phone, font(kTextSize), kRed, right);
        y = qMax(y, logoBottom) + 30;

        y = line(paint, kBodyLeft, y + 10, kBodyWidth, u"Reçu"_s, font(25, true), kPurple,
                 Qt::AlignHCenter) +
            10 + 30;

        const QFont textFont = font(kTextSize);
        const QFont boldFont = font(kTextSize, true);
        const qreal half = kBodyWidth / 2;
        // The left column has to be laid out first: the customer's name may take up to three
        // lines, and the right column is placed upwards from the bottom reached here.
        qreal left = line(paint, kBodyLeft, y, half, u"Reçu de:"_s, boldFont, Qt::black);
        left = line(paint, kBodyLeft, left, half, m_content.customerName, boldFont, Qt::black,
                    Qt::AlignLeft, kNameLines);
        left = line(paint, kBodyLeft, left, half, m_content.customerPhone, textFont, Qt::black);
        // The right column stands at the bottom of the row.
        const qreal rightTop = left - lineHeight(boldFont) - lineHeight(textFont);
        const qreal rightLeft = kBodyLeft + half;
        qreal rightBottom =
            line(paint, rightLeft, rightTop, half, u"reçu n°:"_s + m_content.receiptNumber,
                 boldFont, Qt::black, right);
        rightBottom =
            line(paint, rightLeft, rightBottom, half, m_content.date, textFont, Qt::black, right);
        return qMax(left, rightBottom) + kPadding;
    }

    // The white box with the words at the left and the figure at the right; its bottom.
    qreal body(bool paint, qreal top)
    {
        const QFont textFont = font(kTextSize);
        const QFont boldFont = font(kTextSize, true);
        const qreal inner = kBodyWidth - 2 * 10;
        const qreal half = (inner - 20) / 2;
        const qreal left = kBodyLeft + 10;
        const qreal right = left + half + 20;

        qreal y = top + 10;
        const qreal titleHeight = lineHeight(boldFont);
        // The words keep 4 free on each side: they wrap at half - 8, and the box gets the same 8
        // in height. The painting below insets by 4 to match.
        const qreal wordsHeight = textHeight(m_content.amountInWords, textFont, half - 8) + 8;
        const qreal leftBottom = y + titleHeight + 10 + wordsHeight;
        const qreal rightBottom = y + lineHeight(textFont) + 4 + 3;
        // Both sides are measured before the box is drawn, because its white fill has to lie under
        // the texts.
        const qreal bottom = qMax(leftBottom, rightBottom) + 10;
        if (!paint)
            return bottom;

        // Keeps the pen and brush of the box from reaching what is drawn later.
        m_painter.save();
        m_painter.setPen(QPen(kRuleGrey, 0.5));
        m_painter.setBrush(Qt::white);
        m_painter.drawRoundedRect(QRectF(kBodyLeft, top, kBodyWidth, bottom - top), 10, 10);
        m_painter.restore();

        drawText(m_painter, QRectF(left, y, half, titleHeight), u"Montant en lettres"_s, boldFont,
                 Qt::black);
        const QRectF wordsBox(left, y + titleHeight + 10, half, wordsHeight);
        m_painter.fillRect(wordsBox, kBoxGrey);
        drawText(m_painter, wordsBox.adjusted(4, 4, -4, -4), m_content.amountInWords, textFont,
                 Qt::black);

        const qreal rowHeight = lineHeight(textFont);
        drawText(m_painter, QRectF(right, y, half, rowHeight), u"Reçu"_s, textFont, Qt::black);
        drawText(m_painter, QRectF(right, y, half, rowHeight), m_content.amount, textFont,
                 Qt::black, Qt::AlignRight | Qt::AlignTop);
        m_painter.fillRect(QRectF(right, y + rowHeight + 4, half, 3), kRuleGrey);
        return bottom;
    }

    const DueReceiptContent& m_content;
    const QImage& m_logo;
};

// Printers print on the whole sheet, as the PDF writer does: the layout keeps the margins.
void useFullPage(QPagedPaintDevice& device)
{
    // For a device that is no QPrinter the cast gives null, and it is left as it is.
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        printer->setFullPage(true);
}

} // namespace

QPageLayout a4PageLayout()
{
    // Zero margins in points, so that the page constants above reach the sheet's edges, as the
    // footer bar does, and kPadding alone sets the body's margin.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

bool paintInvoice(QPagedPaintDevice& device, const InvoiceContent& content, const QImage& logo)
{
    // Done before the painter begins, so that the first page is already laid out on the full
    // sheet.
    useFullPage(device);
    QPainter painter;
    if (!pagepaint::begin(painter, device, a4PageLayout()))
        return false;
    InvoicePage(painter, device, content, logo).paint();
    return painter.end();
}

bool paintDueReceipt(QPagedPaintDevice& device, const DueReceiptContent& content,
                     const QImage& logo)
{
    useFullPage(device);
    QPainter painter;
    if (!pagepaint::begin(painter, device, a4PageLayout()))
        return false;
    DueReceiptPage(painter, device, content, logo).paint();
    return painter.end();
}

QByteArray generateSaleDocument2(const SaleTransactionModel& sale,
                                 const PersonalInformationModel& profile, const QImage& logo)
{
    const InvoiceContent content = saleInvoiceContent(sale, profile);
    // `content` and `logo` are captured by reference, which holds only while this call lasts: the
    // lambda must not be kept for later.
    return pagepaint::toPdf(
        [&](QPagedPaintDevice& device) { return paintInvoice(device, content, logo); });
}

// Differs from the sale only in its content: both go through paintInvoice, so a change to the
// layout reaches both.
QByteArray generatePurchaseDocument2(const PurchaseTransactionModel& purchase,
                                     const PersonalInformationModel& profile, const QImage& logo)
{
    const InvoiceContent content = purchaseInvoiceContent(purchase, profile);
    return pagepaint::toPdf(
        [&](QPagedPaintDevice& device) { return paintInvoice(device, content, logo); });
}

QByteArray generateDueDocument(const DueTransactionModel& due,
                               const PersonalInformationModel& profile, const QImage& logo)
{
    const DueReceiptContent content = dueReceiptContent(due, profile);
    // The lambda passes on the result of the painting, so that toPdf can tell when it failed.
    return pagepaint::toPdf(
        [&](QPagedPaintDevice& device) { return paintDueReceipt(device, content, logo); });
}

} // namespace tq
