/*
 * Turns a sale, purchase or due record plus the shop profile into ready-made texts, then lays
 * those texts out as a card. The content functions do the arithmetic and wording and fill an
 * InvoiceSheetContent; the InvoiceSheet constructor reads it once, top to bottom, through header,
 * table and totals. Column widths are shares of a nominal sheet, adjusted by columnShares so that
 * figures fit. The shop picture comes last and asynchronously: its label is placed empty and
 * filled when the load ends, if the sheet is still there.
 */
#include "ui/invoice/invoice_sheet.h"

#include "document/document_content.h"
#include "model/record_json.h"
#include "ui/invoice/invoice_look.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kPictureSide = 100;
constexpr int kPictureRadius = 15;
constexpr int kValueBoxWidth = 120;
constexpr int kSerialLines = 5;
constexpr int kSheetPadding = 30;
// The nominal width the column shares are reckoned against; nothing here forces the widget to it.
// Less the padding on both sides, 640 pixels remain for the table.
constexpr int kSheetWidth = 700;
constexpr int kFigureFloorSize = 10;

// Keeps the day of a stored timestamp: "2026-12-14 09:30:00.512" gives "2026-12-14". A shorter
// text comes back whole.
QString firstTen(const QString& date)
{
    return date.left(10);
}

// A price or quantity kept as text: as records store it, or as it was typed.
std::optional<Money> readText(const QString& text)
{
    // The stored form is tried first, so a text that both grammars accept takes its stored
    // meaning.
    if (std::optional<Money> stored = Money::parse(text, Money::Grammar::Stored))
        return stored;
    return Money::parse(text, Money::Grammar::Typed);
}

// A missing or null price gives an empty text, which leaves just the "XOF " prefix in the unit
// price cell.
QString storedText(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    return recordjson::textForm(value);
}

// Two serials A1 and B2 give "En série: [A1, B2]". No array and an empty array both give an empty
// text, on which table() leaves the serial label out.
QString serialsOf(const AddToCartModel& line)
{
    if (!line.serialNumber || line.serialNumber->isEmpty())
        return {};
    QStringList serials;
    for (const QJsonValue& serial : *line.serialNumber)
        serials.append(recordjson::textForm(serial));
    return u"En série: ["_s + serials.join(u", "_s) + u']';
}

// Works for any record with these customer, invoice and date fields. The invoice date and the due
// date are the same day, both cut from purchaseDate.
template <typename Record>
QList<InvoiceSheetContent::Row> partyRows(const Record& record, const QString& billedTo,
                                          const QString& seller)
{
    const QString day = firstTen(record.purchaseDate);
    return {
        {billedTo, u"Facture# "_s + record.invoiceNumber},
        {record.customerName, u"Vendeur: "_s + seller},
        {record.customerType, u"Date:"_s + day},
        {u"Téléphone:"_s + record.customerPhone, u"Date d'échéance:"_s + day},
    };
}

// Fills the part shared by the sheets. The layout fields keep their defaults (heading height 30,
// free row height, no rules, band 250) until a content function overrides them.
InvoiceSheetContent headOf(const PersonalInformationModel& profile, const QString& title)
{
    InvoiceSheetContent content;
    content.companyName = profile.companyName;
    content.countryName = profile.countryName;
    content.phoneNumber = recordjson::textForm(profile.phoneNumber);
    content.pictureUrl = profile.pictureUrl;
    content.title = title;
    return content;
}

// The three amounts are shown as the record holds them, with no check that the first less the
// second gives the third. The delivery charge is a constant zero.
QList<InvoiceSheetContent::Total> dueTotals(const DueTransactionModel& due)
{
    return {
        {u"Total dû"_s, screenAmount(due.totalDue), true},
        {u"Montant payé"_s, screenAmount(due.payDueAmount)},
        {u"Restant dû"_s, screenAmount(due.dueAmountAfterPay)},
        {u"Frais de livraison"_s, screenAmount(Money())},
    };
}

QFont bodyFont(int size = 14, QFont::Weight weight = QFont::Normal)
{
    return theme::font(theme::manrope(), size, weight);
}

QLabel* styled(QLabel* label, const QFont& font, const QColor& colour)
{
    label->setFont(font);
    invoicelook::setTextColour(label, colour);
    return label;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour)
{
    return styled(plaintext::label(text), font, colour);
}

// A figure: smaller when it does not stand on one line in its cell, then wrapped; never cut.
QLabel* figureLabel(const QString& text, const QFont& font, const QColor& colour)
{
    return styled(new FittedLabel(text, kFigureFloorSize), font, colour);
}

// `text` wrapped to `width`, at most `maxLines` lines, the last one cut with an ellipsis.
QString elidedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The remainder must be cut from `consumed`, the end of the previous line, and not from
        // this line's own extent, or the text beyond it would vanish without an ellipsis.
        if (lines.size() == maxLines - 1) {
            const QFontMetrics metrics(font);
            lines.append(metrics.elidedText(text.mid(consumed), Qt::ElideRight, width));
            consumed = int(text.size());
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return lines.join(u'\n');
}

constexpr int kCellPadding = 8;
// The least share the first column keeps when figure columns take room from it, in the 700-wide
// measure: about 137 of the 640 pixels.
constexpr int kNameFloorWidth = 150;

// The widths the columns share a row by: the content's, the last taking the rest of the sheet,
// and each figure column widened to its widest text or heading, from the first column.
QList<int> columnShares(const InvoiceSheetContent& content)
{
    QList<int> shares = content.columnWidths;
    int used = 0;
    for (int width : std::as_const(shares))
        used += width;
    // Widths of 350, 110 and 130 use 590, so the last column gets 110. The minimum of 100 keeps it
    // visible when the others use up the sheet; the shares then sum to more than 700, which is why
    // `total` is added up again below.
    shares.append(qMax(kSheetWidth - used, 100));
    const int inner = kSheetWidth - 2 * kSheetPadding;
    const QFontMetricsF cell(bodyFont());
    const QFontMetricsF heading(bodyFont(14, QFont::Bold));
    int total = 0;
    for (int share : std::as_const(shares))
        total += share;
    // Columns are served from left to right, so an earlier figure column can use up the spare room
    // before a later one is measured. Room only moves between columns, so `total` stays valid
    // throughout.
    for (qsizetype column = 1; column < shares.size(); ++column) {
        qreal widest = heading.horizontalAdvance(content.headings.value(column));
        for (const InvoiceSheetContent::Line& line : content.lines)
            widest = qMax(widest, cell.horizontalAdvance(line.cells.value(column)));
        // In the sheet's pixels, back in the shares' measure.
        const int needed = int(std::ceil((widest + 2 * kCellPadding + 1) * total / inner));
        // A text 100 pixels wide needs (100 + 16 + 1) * 700 / 640, rounded up to 128; a column of
        // 110 then takes 18 and the first drops from 350 to 332. The result is zero or negative
        // when the column is wide enough already or the first has nothing to spare, and the shares
        // then stay as they are.
        const int taken = qMin(needed - shares[column], shares[0] - kNameFloorWidth);
        if (taken > 0) {
            shares[column] += taken;
            shares[0] -= taken;
        }
    }
    return shares;
}

// Draws in device pixels and sets the ratio on the result only at the end. That is why the radius
// is multiplied by hand: at ratio 2, a radius of 15 is drawn as 30. Setting the ratio before
// painting would scale the corners twice.
QPixmap rounded(const QPixmap& picture, int side, int radius, qreal ratio)
{
    const QPixmap filled = PictureLoader::fitted(picture, QSize(side, side), false, ratio);
    QPixmap result(filled.size());
    // A new pixmap has undefined contents; without this fill the corners outside the clip path
    // would show them.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(filled.size())), radius * ratio,
                        radius * ratio);
    painter.setClipPath(path);
    painter.drawPixmap(0, 0, filled);
    painter.end();
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace

QString screenAmount(Money amount)
{
    return u"XOF "_s + amount.toString(Money::Format::Shortest);
}

InvoiceSheetContent saleSheetContent(const SaleTransactionModel& sale,
                                     const PersonalInformationModel& profile)
{
    InvoiceSheetContent content = headOf(profile, u"FACTURE"_s);
    content.party = partyRows(sale, u"Facturer à:"_s, sellerOrAdmin(sale.sellerName));
    content.headings = {u"Produit"_s, u"Quantité"_s, u"Prix unitaire"_s, u"Prix total"_s};
    content.columnWidths = {350, 110, 130};
    content.rules = true;
    Money subTotal;
    for (const AddToCartModel& line : sale.productList.value_or(QList<AddToCartModel>{})) {
        // A price that does not read as money leaves the line total blank and adds nothing to the
        // sub-total, while the unit price cell still shows the stored text.
        const std::optional<Money> price = Money::fromJson(line.sub_total);
        QString total;
        if (price) {
            // When the product cannot be held, the tooLarge value stands in for it, both in the
            // cell and in the sub-total, instead of the line passing as unpriced.
            const Money lineTotal = price->times(line.quantity).value_or(Money::tooLarge());
            subTotal += lineTotal;
            total = screenAmount(lineTotal);
        }
        content.lines.append(
            {{line.product_name.value_or(QString()), QString::number(line.quantity),
              u"XOF "_s + storedText(line.sub_total), total},
             serialsOf(line)});
    }
    // Only the sub-total is computed from the lines; VAT, service, discount and total are the
    // record's own. The paid amount is the total less what is due, 1488100 - 3100 = 1485000, and
    // the record's amountReceipt is not consulted.
    content.totals = {
        {u"Sous-total"_s, screenAmount(subTotal)},
        {u"TVA totale"_s, screenAmount(sale.vat)},
        {u"Frais de service"_s, screenAmount(sale.serviceCharge)},
        {u"Remise"_s, screenAmount(sale.discountAmount)},
        {u"Total à payer"_s, screenAmount(sale.totalAmount), true},
        {u"Payé"_s, screenAmount(sale.totalAmount - sale.dueAmount)},
        {u"dû"_s, screenAmount(sale.dueAmount)},
    };
    return content;
}

InvoiceSheetContent purchaseSheetContent(const PurchaseTransactionModel& purchase,
                                         const PersonalInformationModel& profile)
{
    InvoiceSheetContent content = headOf(profile, u"FACTURE"_s);
    content.party = partyRows(purchase, u"Facture à:"_s, sellerOrAdmin(purchase.sellerName));
    content.headings = {u"Produit"_s, u"Quantité"_s, u"Prix unitaire"_s, u"Prix total"_s};
    content.columnWidths = {350, 110, 130};
    content.rowHeight = 25;
    Money subTotal;
    for (const ProductModel& line : purchase.productList.value_or(QList<ProductModel>{})) {
        const std::optional<Money> price = readText(line.productPurchasePrice);
        // The line and the sub-total read the quantity alike, so that they add up.
        const Money quantity = readText(line.productStock).value_or(Money());
        // Stays empty when the price does not read. An unreadable quantity is different: it counts
        // as zero, so the line shows a zero total beside the quantity text as stored.
        QString total;
        if (price) {
            // The quantity may have decimals, so it is applied in hundredths and divided by 100:
            // 3800 times 20 is 3800 * 2000 / 100 = 76000, and 2.5 units would count as 250
            // hundredths. A result that does not fit becomes tooLarge, as on a sale.
            const Money lineTotal =
                price->scaled(quantity.hundredths(), 100, Rounding::HalfAwayFromZero)
                    .value_or(Money::tooLarge());
            subTotal += lineTotal;
            total = screenAmount(lineTotal);
        }
        // The price in the form of every other amount of the sheet; a text that does not read
        // as an amount shows as stored.
        const QString unitPrice =
            price ? screenAmount(*price) : u"XOF "_s + line.productPurchasePrice;
        content.lines.append({{line.productName, line.productStock, unitPrice, total}, {}});
    }
    // VAT and delivery are fixed zeros here; the discount, total and due amounts come from the
    // record, and the paid amount is derived from the last two.
    content.totals = {
        {u"Sous-total"_s, screenAmount(subTotal)},
        {u"TVA totale"_s, screenAmount(Money())},
        {u"Remise"_s, screenAmount(purchase.discountAmount)},
        {u"Frais de livraison"_s, screenAmount(Money())},
        {u"Total à payer"_s, screenAmount(purchase.totalAmount), true},
        {u"Payé"_s, screenAmount(purchase.totalAmount - purchase.dueAmount)},
        {u"dû"_s, screenAmount(purchase.dueAmount)},
    };
    return content;
}

InvoiceSheetContent dueSheetContent(const DueTransactionModel& due,
                                    const PersonalInformationModel& profile)
{
    InvoiceSheetContent content = headOf(profile, u"Solde dû"_s);
    content.party = partyRows(due, u"facturer:"_s, sellerOrAdmin(due.sellerName));
    content.headings = {u"Facture n°."_s, u"Total des cotisations"_s};
    // One width for two columns: the last takes the other 350, so the table is split in half.
    content.columnWidths = {350};
    content.rowHeight = 25;
    // The statement has a single line, and its amount carries no "XOF" prefix, unlike the same
    // figure in the totals below.
    content.lines = {{{due.invoiceNumber, due.totalDue.toString(Money::Format::Shortest)}, {}}};
    content.totals = dueTotals(due);
    content.bandWidth = 230;
    return content;
}

InvoiceSheetContent tabletDueSheetContent(const DueTransactionModel& due,
                                          const PersonalInformationModel& profile)
{
    InvoiceSheetContent content = headOf(profile, u"Solde dû"_s);
    const QString day = firstTen(due.purchaseDate);
    // The empty right text in the first row makes the sheet place no label there, which moves the
    // invoice number down beside the customer name.
    content.party = {
        {u"Facturer à:"_s, {}},
        {due.customerName, u"Facture# "_s + due.invoiceNumber},
        {due.customerType, u"Date:"_s + day},
        {u"Téléphone:"_s + due.customerPhone, u"Date d'échéance:"_s + day},
    };
    content.headings = {u"N° de facture"_s, u"Total dû"_s};
    content.columnWidths = {350};
    content.headingHeight = 40;
    content.rowHeight = 25;
    content.lines = {{{due.invoiceNumber, due.totalDue.toString(Money::Format::Shortest)}, {}}};
    content.totals = dueTotals(due);
    content.bandWidth = 230;
    return content;
}

// Children are made in display order. The picture label exists before header() runs, because
// header() places it, and the load starts last, once the label has its fixed size in the layout.
InvoiceSheet::InvoiceSheet(const InvoiceSheetContent& content, PictureLoader& pictures,
                           QWidget* parent)
    : QFrame(parent)
    , m_picture(new QLabel)
{
    setObjectName(u"invoiceSheet"_s);
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding);
    layout->setSpacing(0);
    layout->addWidget(header(content));
    layout->addSpacing(20);

    QLabel* title = textLabel(content.title, bodyFont(30, QFont::Bold), invoicelook::accent());
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(20);

    for (const InvoiceSheetContent::Row& row : content.party) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 3, 0, 3);
        line->addWidget(textLabel(row.left, bodyFont(), theme::textDark()));
        line->addStretch(1);
        if (!row.right.isEmpty())
            line->addWidget(textLabel(row.right, bodyFont(), theme::textDark()));
        layout->addLayout(line);
    }
    layout->addSpacing(20);
    layout->addWidget(table(content));
    layout->addSpacing(20);
    layout->addWidget(totals(content));

    // The address goes in by value, so the coroutine keeps its own copy after `content` is gone.
    QCoro::Task<void> loading = loadPicture(pictures, content.pictureUrl);
    Q_UNUSED(loading) // runs on by itself; it checks that the sheet still exists
}

InvoiceSheet::~InvoiceSheet() = default;

// Skips labels with no text, such as the picture's. Serial numbers come back as shown, with the
// line breaks and ellipsis that elidedLines put in.
QStringList InvoiceSheet::texts() const
{
    QStringList shown;
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            shown.append(label->text());
    }
    return shown;
}

// Call once per sheet: it places the one m_picture label, and a second call would pull it out of
// the first header.
QWidget* InvoiceSheet::header(const InvoiceSheetContent& content)
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(textLabel(content.companyName, bodyFont(18, QFont::Bold), theme::textDark()));
    names->addWidget(textLabel(content.countryName, bodyFont(), theme::textMuted()));
    names->addWidget(textLabel(content.phoneNumber, bodyFont(), theme::textMuted()));
    names->addStretch(1);
    row->addLayout(names, 1);
    m_picture->setFixedSize(kPictureSide, kPictureSide);
    row->addWidget(m_picture, 0, Qt::AlignTop);
    return header;
}

QWidget* InvoiceSheet::table(const InvoiceSheetContent& content)
{
    auto* table = new QWidget;
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    // Cells share the row as the content's widths share a 700 wide sheet, the last one taking
    // what is left; the first column reads from the left, the figures from the right. A figure
    // column too narrow for its widest text or heading takes the room from the first column,
    // whose text wraps.
    const QList<int> shares = columnShares(content);
    // Heading and rows go through the same shares, which keeps their columns aligned although each
    // row is a separate layout.
    const auto cellRow = [shares](QWidget* row, const QList<QWidget*>& cells) {
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // Ignoring the width hint leaves the stretch factors alone to set the widths.
            // Otherwise a long text would widen its column in its own row only: shares of 350,
            // 110, 130 and 110 over 640 pixels give about 320, 101, 119 and 101.
            cells[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(cells[i], shares.value(i, 1));
        }
    };
    const auto alignmentOf = [](qsizetype column) {
        return column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
    };

    auto* heading = new QFrame;
    heading->setObjectName(u"invoiceHeading"_s);
    heading->setFixedHeight(content.headingHeight);
    // The id selector keeps the background and rounding on the frame itself; a bare rule would
    // pass down to the heading labels.
    heading->setStyleSheet(u"#invoiceHeading { background: %1; border-radius: 4px; }"_s.arg(
        invoicelook::accent().name()));
    QList<QWidget*> headingCells;
    for (const QString& text : content.headings) {
        QLabel* cell = textLabel(text, bodyFont(14, QFont::Bold), Qt::white);
        // These side margins, and those of the row cells, must match kCellPadding, from which
        // columnShares works out the room a text needs.
        cell->setContentsMargins(8, 0, 8, 0);
        cell->setAlignment(alignmentOf(headingCells.size()));
        headingCells.append(cell);
    }
    cellRow(heading, headingCells);
    rows->addWidget(heading);

    const QFont serialFont = bodyFont(13);
    // The first column in pixels less its side margins: 350 * 640 / 700 - 16 = 304. Serial numbers
    // are broken to this width before the label is made.
    const int productWidth =
        content.columnWidths.value(0, 350) * (kSheetWidth - 2 * kSheetPadding) / kSheetWidth - 16;
    for (const InvoiceSheetContent::Line& line : content.lines) {
        auto* row = new QWidget;
        // A row of fixed height still grows for a figure that wraps.
        if (content.rowHeight > 0) {
            row->setMinimumHeight(content.rowHeight);
            row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        }
        QList<QWidget*> cells;
        for (qsizetype i = 0; i < line.cells.size(); ++i) {
            auto* cell = new QWidget;
            auto* stack = new QVBoxLayout(cell);
            // Rows with a set height drop the vertical padding, since 8 above and below would
            // leave 9 of 25 pixels for the text.
            stack->setContentsMargins(8, content.rowHeight > 0 ? 0 : 8, 8,
                                      content.rowHeight > 0 ? 0 : 8);
            stack->setSpacing(2);
            // The first column's text wraps at its size, and its row grows with it.
            QLabel* text = i == 0 ? styled(new FittedLabel(line.cells[i], bodyFont().pixelSize()),
                                           bodyFont(), theme::textDark())
                                  : figureLabel(line.cells[i], bodyFont(), theme::textDark());
            text->setAlignment(alignmentOf(i));
            stack->addWidget(text);
            if (i == 0 && !line.serials.isEmpty()) {
                QLabel* serials =
                    textLabel(elidedLines(line.serials, serialFont, productWidth, kSerialLines),
                              serialFont, theme::textMuted());
                serials->setObjectName(u"serialNumbers"_s);
                stack->addWidget(serials);
            }
            // Takes up the spare height, so that in a tall row the figures stay level with the
            // first line of the product name.
            stack->addStretch(1);
            cells.append(cell);
        }
        cellRow(row, cells);
        rows->addWidget(row);
        if (content.rules) {
            auto* rule = new QFrame;
            rule->setFixedHeight(1);
            rule->setStyleSheet(u"background: %1;"_s.arg(theme::border().name()));
            rows->addWidget(rule);
        }
    }
    return table;
}

QWidget* InvoiceSheet::totals(const InvoiceSheetContent& content)
{
    auto* box = new QWidget;
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(5);
    for (const InvoiceSheetContent::Total& total : content.totals) {
        auto* row = new QFrame;
        auto* line = new QHBoxLayout(row);
        line->setSpacing(20);
        const QColor colour = total.band ? QColor(Qt::white) : theme::textDark();
        QLabel* label =
            textLabel(total.label, bodyFont(14, total.band ? QFont::Bold : QFont::Normal), colour);
        QLabel* value = figureLabel(total.value, bodyFont(14, QFont::Bold), colour);
        // The same value width, with the same side margins of 10 in both branches below, lines the
        // figures up on the right edge whether or not the row is a band.
        value->setFixedWidth(kValueBoxWidth);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (total.band) {
            row->setObjectName(u"totalBand"_s);
            // Only the band has a fixed width; a plain row takes what its label and value need and
            // sits against the right edge.
            row->setFixedWidth(content.bandWidth);
            row->setStyleSheet(u"#totalBand { background: %1; border-radius: 4px; }"_s.arg(
                invoicelook::accent().name()));
            line->setContentsMargins(10, 8, 10, 8);
        } else {
            line->setContentsMargins(10, 0, 10, 0);
        }
        line->addStretch(1);
        line->addWidget(label);
        line->addWidget(value);
        rows->addWidget(row, 0, Qt::AlignRight);
    }
    return box;
}

// The coroutine can outlive the sheet, so the guard is set up before the wait and tested before a
// member is touched. Any further use of `this` after the wait belongs below that test.
QCoro::Task<void> InvoiceSheet::loadPicture(PictureLoader& pictures, QString address)
{
    QPointer<InvoiceSheet> self(this);
    QCoro::Task<QPixmap> loading = pictures.load(address);
    const QPixmap picture = co_await loading;
    if (!self)
        co_return;
    // The pixel ratio is read after the wait, so the picture is cut for the ratio that holds when
    // it is shown.
    m_picture->setPixmap(rounded(picture, kPictureSide, kPictureRadius, devicePixelRatioF()));
}

} // namespace tq
