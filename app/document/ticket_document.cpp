/*
 * Lays out a receipt on 80 × 200 mm pages, for a paged device or as PDF bytes. TicketPage works
 * down the paper with one cursor, m_y: a block measures its text, asks place() for its top, which
 * may start a new page, and then draws there. paintTicket() opens the painter with the ticket's
 * layout, paints the content and reports whether opening and closing both worked. The two PDF
 * functions build the content first and pass paintTicket() to the PDF writer as a callback.
 */
#include "document/ticket_document.h"

#include "document/page_painter.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

using namespace pagepaint;

// Lengths are in points, 72 to the inch, the unit of ticketPageLayout(): 80 mm / 25.4 × 72 =
// 226.77, 200 mm gives 566.93 and 5 mm gives 14.17. That leaves 198.43 by 538.59 to print on. A
// new paper size has to be set both here and in the layout.
constexpr qreal kPageWidth = 226.77;
constexpr qreal kPageHeight = 566.93;
constexpr qreal kMargin = 14.17;
constexpr qreal kLeft = kMargin;
constexpr qreal kWidth = kPageWidth - 2 * kMargin;
constexpr qreal kTop = kMargin;
constexpr qreal kBottom = kPageHeight - kMargin;
constexpr qreal kRowEnds = 3;
constexpr int kTextSize = 7;
// The smallest size a figure shrinks to before it wraps.
constexpr int kFloorSize = 5;

class TicketPage final {
public:
    TicketPage(QPainter& painter, QPagedPaintDevice& device, const TicketContent& content)
        : m_painter(painter)
        , m_device(device)
        , m_content(content)
    {
    }

    // Meant for one call per object, since m_y starts at the top margin and is not reset. The
    // calls below stand in printing order.
    void paint()
    {
        const QFont text = font(kTextSize);
        paragraph(m_content.companyName, font(10), Qt::AlignHCenter);
        space(5);
        paragraph(m_content.seller, text);
        space(2);
        paragraph(m_content.countryName, text);
        space(2);
        paragraph(m_content.phone, text);
        space(10);
        paragraph(m_content.customerName, text);
        paragraph(m_content.customerPhone, text);
        space(10);
        separator(text);

        row({u"Article"_s, u"Prix"_s, u"Qte"_s, u"Total"_s}, font(kTextSize, true));
        separator(text);
        for (const TicketContent::Line& line : m_content.lines) {
            row({line.article, line.price, line.quantity, line.total}, text);
            separator(text);
        }

        bool first = true;
        for (const LabelValue& entry : m_content.totals) {
            // The gap goes between totals; the first one follows the separator under the last line
            // directly.
            if (!first)
                space(entry.bold ? 5 : 2);
            first = false;
            total(entry);
        }
        space(2);
        separator(font(3));
        space(5);
        paragraph(u"Merci pour votre confiance!"_s, text, Qt::AlignHCenter);
        space(2);
        paragraph(m_content.date, text, Qt::AlignHCenter);
        space(10);
        paragraph(m_content.closing, text, Qt::AlignHCenter);
    }

private:
    // The top of a block `height` tall: here, or on a fresh page when it does not fit.
    qreal place(qreal height)
    {
        // The second test keeps a block taller than a page from leaving a blank page before it.
        // With m_y at 540, a block of 20 would end at 560, past 552.76, so it goes to 14.17 on a
        // new page and the cursor moves to 34.17.
        if (m_y + height > kBottom && m_y > kTop) {
            m_device.newPage();
            m_y = kTop;
        }
        const qreal top = m_y;
        // Capped at one page's height, so that an oversized block leaves the cursor at the bottom
        // margin and not beyond it.
        m_y += qMin(height, kBottom - kTop);
        return top;
    }

    // A gap does not start a page: it stops at the bottom margin, and the rest of it is not
    // carried over.
    void space(qreal height) { m_y = qMin(m_y + height, kBottom); }

    void paragraph(const QString& text, const QFont& textFont, int alignment = Qt::AlignLeft)
    {
        const qreal height = textHeight(text, textFont, kWidth);
        const qreal top = place(height);
        drawText(m_painter, QRectF(kLeft, top, kWidth, height), text, textFont, Qt::black,
                 alignment | Qt::AlignTop);
    }

    // As many "-" as the printable width holds at this size, on one line.
    void separator(const QFont& textFont)
    {
        // Rounded down so that the dashes stay within the line: if one is 2.5 wide, 198.43 / 2.5 =
        // 79.37 gives 79.
        const int count = static_cast<int>(std::floor(kWidth / textWidth(u"-"_s, textFont)));
        const qreal top = place(lineHeight(textFont));
        drawText(m_painter, QRectF(kLeft, top, kWidth, lineHeight(textFont)), QString(count, u'-'),
                 textFont, Qt::black, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine);
    }

    // Article, price, quantity and total in shares of 3, 1, 1 and 2. The article wraps; a
    // figure too wide for its cell shrinks, then wraps, so that it prints whole.
    void row(const QStringList& cells, const QFont& textFont)
    {
        // Both tables are indexed by column, so a row may hold at most four cells.
        static const int shares[] = {3, 1, 1, 2};
        static const int alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter,
                                         Qt::AlignRight};
        // With 3 points kept free at each end, a share is 192.43 / 7 = 27.49: the article gets
        // 82.47, price and quantity 27.49 each, the total 54.98.
        const qreal share = (kWidth - 2 * kRowEnds) / 7;
        QList<QFont> fonts;
        qreal height = lineHeight(textFont);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const qreal width = shares[i] * share;
            fonts.append(i == 0 ? textFont : fittedFont(cells[i], textFont, width, kFloorSize));
            height = qMax(height, textHeight(cells[i], fonts[i], width));
        }
        // Placed once the tallest cell is known, so that the row moves to a new page whole and its
        // cells share one top.
        const qreal top = place(height);
        qreal x = kLeft + kRowEnds;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            drawText(m_painter, QRectF(x, top, shares[i] * share, height), cells[i], fonts[i],
                     Qt::black, alignments[i] | Qt::AlignTop);
            x += shares[i] * share;
        }
    }

    void total(const LabelValue& entry)
    {
        const QFont textFont = font(kTextSize, entry.bold);
        const qreal half = (kWidth - 2 * kRowEnds) / 2;
        // Label and value get 96.2 points each. The value may shrink to fit, while the label keeps
        // its size and wraps.
        const QFont valueFont = fittedFont(entry.value, textFont, half, kFloorSize);
        const qreal height =
            qMax(textHeight(entry.label, textFont, half), textHeight(entry.value, valueFont, half));
        const qreal top = place(height);
        drawText(m_painter, QRectF(kLeft + kRowEnds, top, half, height), entry.label, textFont,
                 Qt::black);
        drawText(m_painter, QRectF(kLeft + kRowEnds + half, top, half, height), entry.value,
                 valueFont, Qt::black, Qt::AlignRight | Qt::AlignTop);
    }

    // References, not copies: painter, device and content must outlive the page.
    QPainter& m_painter;
    QPagedPaintDevice& m_device;
    const TicketContent& m_content;
    qreal m_y = kTop;
};

} // namespace

QPageLayout ticketPageLayout()
{
    // ExactMatch keeps the size from being replaced by a standard one that is merely close.
    const QPageSize size(QSizeF(80, 200), QPageSize::Millimeter, u"Ticket 80x200"_s,
                         QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

bool paintTicket(QPagedPaintDevice& device, const TicketContent& content)
{
    // Other devices give a null pointer here and are left alone. On a printer, full page puts the
    // origin at the paper's corner, which the layout's own margins count from.
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        printer->setFullPage(true);
    QPainter painter;
    if (!pagepaint::begin(painter, device, ticketPageLayout()))
        return false;
    TicketPage(painter, device, content).paint();
    return painter.end();
}

QByteArray saleTicketPdf(const SaleTransactionModel& sale, const PersonalInformationModel& profile)
{
    // The callback captures this local by reference, so it may run only while this function does.
    const TicketContent content = saleTicketContent(sale, profile);
    return pagepaint::toPdf(
        [&](QPagedPaintDevice& device) { return paintTicket(device, content); });
}

QByteArray purchaseTicketPdf(const PurchaseTransactionModel& purchase,
                             const PersonalInformationModel& profile)
{
    const TicketContent content = purchaseTicketContent(purchase, profile);
    return pagepaint::toPdf(
        [&](QPagedPaintDevice& device) { return paintTicket(device, content); });
}

} // namespace tq
