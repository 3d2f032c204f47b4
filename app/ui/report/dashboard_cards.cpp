/*
 * Builds the dashboard's cards: an amount with an icon, the count of new customers, lists with or
 * without pictures, and the inventory with its low stocks. The constructors lay out the values
 * they are given; later the figure cards adapt their font in resizeEvent(). List cards start from
 * listCardLayout() and append their rows below its header. Rows made of labels are read back by
 * object name through rowsOf(), so the names used in building and reading must match; the
 * inventory card asks its painted list instead.
 */
#include "ui/report/dashboard_cards.h"

#include "ui/shell/picture_loader.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

using theme::Glyph;

// Used for the label's size and for the picture asked of the loader, so the two agree.
constexpr int kPictureSide = 50;
// The smallest size an amount of a card is drawn at before it wraps.
constexpr int kAmountFloorSize = 10;

// The low-stock rows painted by one widget: a shop may have thousands of them, and a label
// per row took the dashboard about a second to build. The list grows with its rows; only the
// rows in sight are painted.
class LowStockList final : public QWidget {
public:
    // The height is fixed once from the number of rows, which never changes afterwards. With a row
    // height of 27, 1000 rows make a widget 27000 pixels high; an empty list has height 0.
    // rowHeight() needs m_name, which is already initialised when the body runs.
    explicit LowStockList(QList<LowStockRow> rows, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_rows(std::move(rows))
        , m_name(theme::font(theme::manrope(), 13, QFont::Normal))
        , m_stock(theme::font(theme::manrope(), 13, QFont::DemiBold))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(int(m_rows.size()) * rowHeight());
    }

    const QList<LowStockRow>& rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const int height = rowHeight();
        // Turns the exposed strip into row numbers. With a row height of 27, a strip from 54 to
        // 134 gives rows 2 to 4. For an empty list the last row is -1 and the loop does not run.
        const qsizetype first = std::max(0, event->rect().top() / height);
        const qsizetype last =
            std::min<qsizetype>(m_rows.size() - 1, event->rect().bottom() / height);
        for (qsizetype i = first; i <= last; ++i) {
            const LowStockRow& row = m_rows.at(i);
            const QRect line(0, int(i) * height, width(), height);
            painter.setFont(m_stock);
            // The stock is measured first because the name gets only what is left of the line.
            const int stockWidth = QFontMetrics(m_stock).horizontalAdvance(row.stock);
            painter.setPen(theme::danger());
            painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             row.stock);
            painter.setFont(m_name);
            painter.setPen(theme::textDark());
            // Leaves a gap of 12 pixels before the stock: on a line of 300 with a stock 40 wide,
            // the name has 248 and is cut with an ellipsis beyond that.
            const QRect nameRect = line.adjusted(0, 0, -(stockWidth + 12), 0);
            painter.drawText(
                nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(m_name).elidedText(row.name, Qt::ElideRight, nameRect.width()));
        }
    }

private:
    // The constructor and paintEvent() both take the height from here, so the widget's size and
    // the painted positions stay in step. The name's font sets it for the whole row.
    int rowHeight() const { return QFontMetrics(m_name).height() + 10; }

    QList<LowStockRow> m_rows;
    QFont m_name;
    QFont m_stock;
};

void setColour(QLabel* label, const QColor& colour)
{
    // Works on a copy of the label's own palette, so its other colours stay as they were.
    // WindowText is the role a label draws its text with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour)
{
    auto* label = plaintext::label(text);
    label->setFont(theme::font(theme::manrope(), pixelSize, weight));
    setColour(label, colour);
    return label;
}

// An amount: drawn smaller when it does not stand on one line, then wrapped; never cut. It
// takes the width it needs before the name beside it, which gives way.
FittedLabel* amountLabel(const QString& text, int pixelSize, QFont::Weight weight,
                         const QColor& colour, const QString& name)
{
    auto* label = new FittedLabel(text, kAmountFloorSize);
    // rowsOf() finds the label by this name when a card's rows are read back.
    label->setObjectName(name);
    label->setFont(theme::font(theme::manrope(), pixelSize, weight));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setColour(label, colour);
    return label;
}

// The counterpart of amountLabel() for names: it is the part of a row that may be cut when room is
// short. It carries an object name for rowsOf() too.
ElidedLabel* elided(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
                    const QString& name)
{
    auto* label = new ElidedLabel(text);
    label->setObjectName(name);
    label->setFont(theme::font(theme::manrope(), pixelSize, weight));
    setColour(label, colour);
    return label;
}

// The colour is taken by value, so the caller's stays opaque. Alpha runs from 0 to 255.
QColor tint(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// The icon on a circular patch of its colour at 20 % opacity.
QLabel* iconPatch(Glyph glyph, const QColor& accent)
{
    constexpr int side = 48;
    // 96 device pixels stand for 48 logical ones, which keeps the patch sharp on dense screens
    // while the drawing below goes on counting in logical pixels.
    QPixmap patch(side * 2, side * 2);
    patch.setDevicePixelRatio(2);
    // A new pixmap has undefined content, so the corners outside the circle must be cleared first.
    patch.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter painter(&patch);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // 51 of 255 is the 20 %.
        painter.setBrush(tint(accent, 51));
        painter.drawEllipse(0, 0, side, side);
        constexpr int glyphSide = 24;
        const QPixmap icon =
            theme::icon(glyph, accent, glyphSide).pixmap(QSize(glyphSide, glyphSide), 2.0);
        // Centres the glyph: (48 - 24) / 2 leaves 12 pixels on each side.
        painter.drawPixmap((side - glyphSide) / 2, (side - glyphSide) / 2, glyphSide, glyphSide,
                           icon);
    }
    auto* label = new QLabel;
    label->setFixedSize(side, side);
    label->setPixmap(patch);
    return label;
}

void makeCard(QFrame* card)
{
    card->setProperty("card", true);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The header of a list card: its icon and bold title, then the dashed rule.
QVBoxLayout* listCardLayout(QFrame* card, Glyph glyph, const QString& title)
{
    makeCard(card);
    // The card owns this layout. The callers append their rows to it and close with a stretch,
    // which keeps the rows at the top when the card is taller than its content.
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(theme::icon(glyph, theme::textDark(), 18).pixmap(18, 18));
    header->addWidget(icon);
    // The title wraps rather than widen its card past the others of its row.
    QLabel* heading = textLabel(title, 15, QFont::Bold, theme::textDark());
    heading->setObjectName(u"cardTitle"_s);
    heading->setWordWrap(true);
    header->addWidget(heading, 1);
    layout->addLayout(header);
    layout->addWidget(new DashedRule);
    return layout;
}

// "first|second|..." for each row of a card, read back from its labels.
QStringList rowsOf(const QWidget* card, const QStringList& names)
{
    // One column of labels per name, in the order the card holds them. Row i joins the label at
    // place i of each column, so each row must have exactly one label of each name or the cells
    // shift. Names A and B with amounts 10 and 20 give "A|10" and "B|20".
    QList<QList<QLabel*>> columns;
    for (const QString& name : names)
        columns.append(card->findChildren<QLabel*>(name));
    QStringList rows;
    // The first column decides the number of rows; value() gives an empty list when no names are
    // passed.
    for (qsizetype i = 0; i < columns.value(0).size(); ++i) {
        QStringList cells;
        for (const QList<QLabel*>& column : std::as_const(columns))
            cells.append(column.value(i) ? column.value(i)->text() : QString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// A row with a picture, a blue "#" title over a name, and an amount at the right.
QWidget* pictureRow(PictureLoader& pictures, const QString& picture, bool rounded,
                    const QString& title, const QString& name, const QString& amount)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    auto* image = new QLabel;
    // The fixed size keeps the row's height and the start of its texts the same whatever picture
    // the label shows.
    image->setFixedSize(kPictureSide, kPictureSide);
    pictures.loadInto(image, picture, QSize(kPictureSide, kPictureSide), rounded);
    layout->addWidget(image);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // This stretch and the one after the name centre the two texts against the picture.
    texts->addStretch(1);
    // The phone or the code over the name is the row's key: fitted like an amount, never cut.
    FittedLabel* key = amountLabel(title, 13, QFont::DemiBold, theme::primary(), u"rowTitle"_s);
    // amountLabel() aligns to the right; the key has to start at the left, above the name.
    key->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    key->yieldWidth();
    texts->addWidget(key);
    texts->addWidget(elided(name, 13, QFont::Normal, theme::textDark(), u"rowName"_s));
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    layout->addWidget(amountLabel(amount, 13, QFont::DemiBold, theme::textDark(), u"rowAmount"_s));
    return row;
}

QFont sizedFont(qreal pixelSize, QFont::Weight weight)
{
    // The 13 is only a starting size: the next line replaces it with the wanted size, rounded to a
    // whole pixel.
    QFont font = theme::font(theme::manrope(), 13, weight);
    font.setPixelSize(qRound(pixelSize));
    return font;
}

} // namespace

DashedRule::DashedRule(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DashedRule::paintEvent(QPaintEvent*)
{
    // Every second segment is painted, which makes 40 dashes at any width. On a width of 400 a
    // step is 5, so the dashes start at 0, 10, 20 and so on up to 390. The step is a fraction
    // where needed, so the pattern always spans the full width.
    constexpr int segments = 80;
    QPainter painter(this);
    const qreal step = qreal(width()) / segments;
    for (int i = 0; i < segments; i += 2)
        painter.fillRect(QRectF(i * step, 0, step, height()), theme::border());
}

TotalCountWidget::TotalCountWidget(const QString& title, const QString& value, Glyph icon,
                                   const QColor& accent, QWidget* parent)
    : QFrame(parent)
    , m_value(new FittedLabel(u"XOF "_s + value, kAmountFloorSize))
{
    makeCard(this);
    // The amount runs under the icon as well: the card's whole width is its room.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(6);
    QLabel* heading = textLabel(title, 13, QFont::Medium, theme::textMuted());
    heading->setObjectName(u"cardTitle"_s);
    heading->setWordWrap(true);
    layout->addWidget(heading, 0, 0, Qt::AlignBottom);
    layout->addWidget(iconPatch(icon, accent), 0, 1, Qt::AlignVCenter);
    m_value->setObjectName(u"cardValue"_s);
    // No window width is known yet, so 0 selects the small size until resizeEvent() sets the real
    // one.
    m_value->setFont(sizedFont(valuePixelSize(0), QFont::Bold));
    setColour(m_value, theme::textDark());
    // Spans both columns, below the title and the icon.
    layout->addWidget(m_value, 1, 0, 1, 2);
    // The title's column takes the spare width, which keeps the icon at the right edge.
    layout->setColumnStretch(0, 1);
}

// Below a window width of 1000 the size stays at 13; from there it grows with the window. At 1000
// it is 16, and at 1366 it is 21.856, which sizedFont() rounds to 22.
qreal TotalCountWidget::valuePixelSize(int windowWidth)
{
    return windowWidth < 1000 ? 13.0 : windowWidth * 0.016;
}

QString TotalCountWidget::valueText() const
{
    return m_value->text();
}

void TotalCountWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Measured on the top-level window and not on the card, so cards of unequal width in one
    // window still agree on the size of their amounts.
    m_value->setFont(sizedFont(valuePixelSize(window()->width()), QFont::Bold));
}

CustomerCountWidget::CustomerCountWidget(const QString& title, const QString& count, Glyph icon,
                                         int percent, const QColor& accent, QWidget* parent)
    : QFrame(parent)
    , m_title(textLabel(u"Nouveaux clients"_s, 13, QFont::Medium, theme::textMuted()))
    , m_count(plaintext::label(count))
{
    // The card stands for the buyers whatever it is given: the title, icon, colour and
    // percent are not drawn.
    Q_UNUSED(title)
    Q_UNUSED(icon)
    Q_UNUSED(percent)
    Q_UNUSED(accent)
    makeCard(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_title->setObjectName(u"cardTitle"_s);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_count->setObjectName(u"cardValue"_s);
    // Starts at the small size, as no window width is known before the first resize.
    m_count->setFont(sizedFont(countPixelSize(0), QFont::Bold));
    setColour(m_count, theme::textDark());
    texts->addWidget(m_count);
    layout->addLayout(texts, 1);
    layout->addWidget(iconPatch(Glyph::Customer, theme::success()), 0, Qt::AlignVCenter);
}

// The same rule as for the amounts with larger figures: 14 below a width of 1000, 18 at 1000, and
// 24.588 at 1366, rounded to 25.
qreal CustomerCountWidget::countPixelSize(int windowWidth)
{
    return windowWidth < 1000 ? 14.0 : windowWidth * 0.018;
}

QString CustomerCountWidget::titleText() const
{
    return m_title->text();
}

QString CustomerCountWidget::countText() const
{
    return m_count->text();
}

void CustomerCountWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_count->setFont(sizedFont(countPixelSize(window()->width()), QFont::Bold));
}

ReportTableWidget::ReportTableWidget(Glyph icon, const QString& title, const QColor& accent,
                                     const QList<HomeReport>& rows, QWidget* parent)
    : QFrame(parent)
{
    QVBoxLayout* layout = listCardLayout(this, icon, title);
    // first() must not be asked for more rows than there are, hence the smaller of the two
    // numbers. A shorter list is shown whole; rows past kDashboardRows are left out.
    for (const HomeReport& entry : rows.first(qMin<qsizetype>(rows.size(), kDashboardRows))) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        // The name alone has a stretch factor, so spare width goes to it and the amount stays at
        // the right edge.
        row->addWidget(elided(entry.name, 13, QFont::Normal, theme::textDark(), u"rowName"_s), 1);
        row->addWidget(
            amountLabel(u"XOF "_s + entry.amount, 13, QFont::DemiBold, accent, u"rowAmount"_s));
        layout->addLayout(row);
    }
    layout->addStretch(1);
}

QStringList ReportTableWidget::shownRows() const
{
    // Each entry reads "name|XOF amount", with the currency as it was put in the label.
    return rowsOf(this, {u"rowName"_s, u"rowAmount"_s});
}

TopCustomerTable::TopCustomerTable(PictureLoader& pictures, const QList<TopCustomer>& rows,
                                   QWidget* parent)
    : QFrame(parent)
{
    QVBoxLayout* layout = listCardLayout(this, Glyph::Profile, u"Client du mois"_s);
    // Customers get a rounded picture and their phone as the key over the name; the number of rows
    // is capped as in ReportTableWidget.
    for (const TopCustomer& entry : rows.first(qMin<qsizetype>(rows.size(), kDashboardRows)))
        layout->addWidget(pictureRow(pictures, entry.picture, true, u"#"_s + entry.phone,
                                     entry.name, u"XOF "_s + entry.amount));
    layout->addStretch(1);
}

QStringList TopCustomerTable::shownRows() const
{
    // The order of the names sets the order of the cells: "#phone|name|XOF amount".
    return rowsOf(this, {u"rowTitle"_s, u"rowName"_s, u"rowAmount"_s});
}

MtTopListTable::MtTopListTable(PictureLoader& pictures, const QList<TopSellReport>& rows,
                               QWidget* parent)
    : QFrame(parent)
{
    QVBoxLayout* layout = listCardLayout(this, Glyph::Product, u"Produit le plus vendu"_s);
    // Products are keyed by their code and keep a square-cornered picture, unlike the customers.
    for (const TopSellReport& entry : rows.first(qMin<qsizetype>(rows.size(), kDashboardRows)))
        layout->addWidget(pictureRow(pictures, entry.picture, false, u"#"_s + entry.code,
                                     entry.name, u"XOF "_s + entry.price));
    layout->addStretch(1);
}

QStringList MtTopListTable::shownRows() const
{
    return rowsOf(this, {u"rowTitle"_s, u"rowName"_s, u"rowAmount"_s});
}

// Takes the low stocks without the kDashboardRows cap of the other list cards: LowStockList is one
// widget whatever their number, so a long list adds height but no labels.
InventoryCard::InventoryCard(const QString& stockValueText, const QList<LowStockRow>& lowStock,
                             QWidget* parent)
    : QFrame(parent)
    , m_value(amountLabel(stockValueText, 14, QFont::Bold, theme::textDark(), u"stockValue"_s))
{
    QVBoxLayout* layout = listCardLayout(this, Glyph::Product, u"Inventaire"_s);
    auto* valueRow = new QHBoxLayout;
    QLabel* caption = textLabel(u"Valeur boursière"_s, 13, QFont::Medium, theme::textMuted());
    caption->setWordWrap(true);
    valueRow->addWidget(caption, 1);
    valueRow->addWidget(m_value);
    layout->addLayout(valueRow);
    layout->addWidget(new DashedRule);
    layout->addWidget(textLabel(u"Stocks bas"_s, 14, QFont::Bold, theme::textDark()));
    // LowStockList is local to this source, so the member cannot carry its type in the header.
    // Nothing else may be put in m_lowStock, because shownRows() casts it back without a check.
    m_lowStock = new LowStockList(lowStock);
    layout->addWidget(m_lowStock);
    layout->addStretch(1);
}

QString InventoryCard::stockValueShown() const
{
    return m_value->text();
}

QStringList InventoryCard::shownRows() const
{
    QStringList rows;
    // These rows are painted and have no labels for rowsOf() to find, so they are read from the
    // list's data, including rows out of sight. The name is the full one, even where it is drawn
    // cut.
    for (const LowStockRow& row : static_cast<const LowStockList*>(m_lowStock)->rows())
        rows.append(row.name + u'|' + row.stock);
    return rows;
}

} // namespace tq
