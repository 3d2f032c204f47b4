/*
 * Shows products as a grid of painted cards and, separately, a list of categories to choose from.
 * The grid turns the provider's records and the current filter into row positions, the model
 * serves those rows by role, and the delegate paints them. Painting also drives loading: a card
 * without its picture asks the grid, which queues the address, loads a few at once and repaints
 * when one arrives. Loaded pictures, pictures scaled to the card width and finished cards are
 * cached separately. The category panel keeps its choice by name and announces it by signal.
 */
#include "ui/sale/product_grid.h"

#include "core/text.h"
#include "provider/provider_scope.h"
#include "ui/customer/party_table.h"
#include "ui/sale/sale_pricing.h"
#include "ui/shell/app_context.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kPadding = 8;
// The picture of the widest card; narrower cards show it scaled down.
constexpr QSize kPictureSize(ProductGrid::kCardWidth - 2 * kPadding, 104);
constexpr int kRadius = 12;
// Used for two caches, the loaded pictures and their scaled copies; entries go in at the default
// cost of 1, so this is a count of pictures.
constexpr int kCachedPictures = 400;
// About four screens of cards.
constexpr int kCachedCards = 160;
// Loads at once; more would only compete for the same connection.
constexpr int kParallelLoads = 6;
// Cards scrolled past are not worth loading any more: only the latest asked stay waiting.
constexpr int kWaitingPictures = 48;

// The picture frame inside `card`.
QRect pictureFrame(const QRect& card)
{
    // The height follows the width in the proportions of kPictureSize: at half the full width it
    // is 52 instead of 104. Multiplying comes first because the integer quotient of the two widths
    // would be 0 for a narrower card.
    const int width = card.width() - 2 * kPadding;
    return {card.x() + kPadding, card.y() + kPadding, width,
            kPictureSize.height() * width / kPictureSize.width()};
}

// The type is checked before the cast, since the event is a QKeyEvent only then. Return and the
// keypad's Enter are different keys in Qt.
bool isTapKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

// Products without a picture share one default address, so that picture is queued and cached under
// a single key.
QString pictureAddress(const ProductModel& product)
{
    return text::isEmptyOrNull(product.productPicture) ? defaultProductPicture()
                                                       : product.productPicture;
}

// `text` from `origin` on at most two lines of `width`, the second cut with an ellipsis. Each
// line is drawn from the layout that measured it: shaping the text is the costly part.
void drawTwoLines(QPainter& painter, QPointF origin, const QString& text, const QFont& font,
                  int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return;
    }
    // The width has to be set before the next createLine, because it decides where that line
    // begins.
    first.setLineWidth(width);
    first.setPosition(QPointF(0, 0));
    QTextLine second = layout.createLine();
    bool more = false;
    if (second.isValid()) {
        second.setLineWidth(width);
        second.setPosition(QPointF(0, first.height()));
        // A third line is created only to learn whether text is left over; it is never drawn.
        more = layout.createLine().isValid();
    }
    layout.endLayout();
    first.draw(&painter, origin);
    if (!second.isValid())
        return;
    if (!more) {
        second.draw(&painter, origin);
        return;
    }
    const QFontMetrics metrics(font);
    // Taken from the start of the second line to the end of the text, not just the part that
    // fitted, so that elidedText sees an overflow and adds the ellipsis.
    const QString rest = text.mid(second.textStart()).trimmed();
    painter.setFont(font);
    painter.drawText(QRectF(origin.x(), origin.y() + first.height(), width, second.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(rest, Qt::ElideRight, width));
}

void drawPill(QPainter& painter, const QRect& area, const QString& label, const QColor& fill,
              const QColor& ink, const QFont& font, Qt::Alignment side)
{
    const QFontMetrics metrics(font);
    // Leaves 8 pixels on each side of the label. In an area 150 wide the room is 134: a label of
    // 60 gives a pill of 76, and a label of 200 is cut so that the pill stays within 150.
    const int room = area.width() - 16;
    int advance = metrics.horizontalAdvance(label);
    QString shown = label;
    if (advance > room) {
        shown = metrics.elidedText(label, Qt::ElideRight, room);
        advance = metrics.horizontalAdvance(shown);
    }
    const int width = advance + 16;
    const int height = metrics.height() + 6;
    // QRect::right() is the last column inside the rectangle, hence the 1. For an area from 0 to
    // 149 and a pill of 76, x is 74 and the pill ends on column 149.
    const int x = side.testFlag(Qt::AlignRight) ? area.right() - width + 1 : area.left();
    const QRect pill(x, area.top(), width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, height / 2.0, height / 2.0);
    painter.setPen(ink);
    painter.setFont(font);
    painter.drawText(pill, Qt::AlignCenter, shown);
}

// Paints a product card in its cell; the picture comes from the grid, which loads it once the
// card is painted, so only cards in sight ever load theirs.
class ProductCardDelegate final : public QStyledItemDelegate {
public:
    // Fonts and the waiting icon are made once here, as paint runs for every visible card.
    explicit ProductCardDelegate(ProductGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
        , m_name(theme::font(theme::manrope(), 13, QFont::Bold))
        , m_badge(theme::font(theme::manrope(), 11, QFont::Bold))
        , m_price(theme::font(theme::manrope(), 12, QFont::Bold))
        , m_waiting(theme::icon(theme::Glyph::Picture, theme::textMuted(), 28))
    {
    }

    // The same for each index, which setUniformItemSizes relies on, and equal to the grid size
    // that fitColumns sets.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {m_grid->cardWidth() + ProductGrid::kGap,
                ProductGrid::kCardHeight + ProductGrid::kGap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QRect cell = option.rect;
        const int width = m_grid->cardWidth();
        const QRect card(cell.x() + (cell.width() - width) / 2,
                         cell.y() + (cell.height() - ProductGrid::kCardHeight) / 2, width,
                         ProductGrid::kCardHeight);
        // Asked for at every paint, even if the finished card is cached: this call queues a
        // missing picture, and its result is part of the card's key.
        const QPixmap picture =
            m_grid->picture(index.data(ProductGridModel::PictureRole).toString(), true);
        const QString name = index.data(Qt::DisplayRole).toString();
        const QString stock = index.data(ProductGridModel::StockRole).toString();
        const QString price = index.data(ProductGridModel::PriceRole).toString();
        const qreal ratio = painter->device()->devicePixelRatioF();
        // Laying the texts out is most of a card's cost, and a filter mostly shows the same
        // first cards again: a card is drawn once and then copied.
        const QString key = name + QChar(0x1f) + stock + QChar(0x1f) + price + QChar(0x1f) +
                            QString::number(picture.cacheKey()) + QChar(0x1f) +
                            QString::number(width) + QChar(0x1f) + QString::number(ratio);
        // The key joins all that varies between cards, with a separator so that name "A1" with
        // stock "2" differs from name "A" with stock "12". When the picture arrives its cacheKey
        // changes, so the card is drawn anew instead of keeping the waiting icon.
        const QPixmap* body = m_cards.object(key);
        if (body == nullptr) {
            auto* drawn = new QPixmap(drawBody(QSize(width, ProductGrid::kCardHeight), ratio,
                                               picture, name, stock, price));
            // The cache takes ownership. An entry costs 1 against a limit of 160, so the new card
            // is not dropped at once and the pointer stays good for the drawing below.
            m_cards.insert(key, drawn);
            body = drawn;
        }

        painter->drawPixmap(card.topLeft(), *body);
        // Focus, selection and hover are left out of the key; they only add an edge over the
        // copied card, so moving the mouse redraws no text.
        const bool current = option.state.testFlag(QStyle::State_HasFocus) ||
                             option.state.testFlag(QStyle::State_Selected);
        const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
        if (!current && !hovered)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPen edge(current ? theme::primary() : theme::textMuted());
        edge.setWidthF(current ? 2.0 : 1.0);
        painter->setPen(edge);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        painter->restore();
    }

private:
    // The card at rest; the edge of the current or hovered card is drawn over it.
    QPixmap drawBody(QSize size, qreal ratio, const QPixmap& picture, const QString& name,
                     const QString& stock, const QString& price) const
    {
        // The pixmap is sized in device pixels and then told its ratio, so the painter can work in
        // logical ones: at ratio 2 a card of 100 by 50 gets 200 by 100 pixels. The ratio must be
        // set before the painter is opened.
        QPixmap body(size * ratio);
        body.setDevicePixelRatio(ratio);
        body.fill(Qt::transparent);
        QPainter painter(&body);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect card(QPoint(0, 0), size);
        painter.setPen(theme::border());
        painter.setBrush(theme::card());
        // Moved in by half a pixel so that the one-pixel border lies on whole pixels instead of
        // blurring over two.
        painter.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

        const QRect frame = pictureFrame(card);
        QPainterPath clip;
        clip.addRoundedRect(frame, 8, 8);
        // The rounded clip is for the picture only; without the restore it would also cut off the
        // name and the price below the frame.
        painter.save();
        painter.setClipPath(clip);
        if (picture.isNull()) {
            painter.fillRect(frame, theme::page());
            m_waiting.paint(&painter, frame);
        } else {
            // No target size is needed, as ProductGrid::picture() has already scaled it to this
            // frame.
            painter.drawPixmap(frame.topLeft(), picture);
        }
        painter.restore();

        // Stock is text, and only exactly "0" counts as sold out; OutOfStockRole in the model uses
        // the same test.
        const bool outOfStock = stock == u"0"_s;
        drawPill(painter, frame.adjusted(6, 6, -6, -6),
                 outOfStock ? m_grid->texts().outOfStock : stock + u" pc"_s,
                 outOfStock ? theme::danger() : theme::success(), theme::card(), m_badge,
                 Qt::AlignLeft);

        const int textWidth = card.width() - 2 * kPadding;
        painter.setPen(theme::textDark());
        drawTwoLines(painter, QPointF(frame.left(), frame.bottom() + 8), name, m_name, textWidth);

        QColor tint = theme::primary();
        tint.setAlpha(28);
        const QFontMetrics priceMetrics(m_price);
        // The tag repeats the height drawPill works out, the font's height plus 6, to sit at the
        // card's bottom; a change to one needs the other.
        const QRect tag(frame.left(), card.bottom() - kPadding - priceMetrics.height() - 6,
                        textWidth, priceMetrics.height() + 6);
        drawPill(painter, tag, m_grid->texts().pricePrefix + price, tint, theme::primary(), m_price,
                 Qt::AlignLeft);
        return body;
    }

    ProductGrid* m_grid;
    QFont m_name;
    QFont m_badge;
    QFont m_price;
    QIcon m_waiting; // drawn until the picture is there
    // Mutable because paint is const in Qt's interface yet has to store the cards it draws.
    mutable QCache<QString, QPixmap> m_cards{kCachedCards};
};

} // namespace

ProductGridModel::ProductGridModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

ProductGridModel::~ProductGridModel() = default;

// The rows are positions in the product list, not products, so the whole list comes along, which
// is cheap as QList shares its data. The reset ends the validity of old indexes and of pointers
// from productAt.
void ProductGridModel::setRows(QList<ProductModel> products, QList<int> rows, QString level)
{
    beginResetModel();
    m_products = std::move(products);
    m_rows = std::move(rows);
    m_level = std::move(level);
    endResetModel();
}

// Goes from the row to a position and from there to the product: with rows {4, 7}, row 1 is the
// product at position 7. Null if either step is out of range; the pointer holds until the next
// setRows.
const ProductModel* ProductGridModel::productAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    const int position = m_rows.at(row);
    return position >= 0 && position < m_products.size() ? &m_products.at(position) : nullptr;
}

int ProductGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invalid root index has rows, as QAbstractListModel expects.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const
{
    const ProductModel* product = productAt(index.row());
    if (product == nullptr || index.column() != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return product->productName;
    case Qt::ToolTipRole:
        return plaintext::toolTip(product->productName);
    case Qt::AccessibleTextRole:
        return QString(product->productName + u", "_s + product->productCode);
    case StoreKeyRole:
        return product->storeKey;
    case CodeRole:
        return product->productCode;
    case StockRole:
        return product->productStock;
    case PriceRole:
        // The sale price is worked out when asked for, from the level given with the rows, so a
        // new level needs a new setRows.
        return m_purchasePrices ? product->productPurchasePrice
                                : salepricing::productPriceChecker(m_level, *product);
    case PictureRole:
        return pictureAddress(*product);
    case OutOfStockRole:
        return product->productStock == u"0"_s;
    default:
        return {};
    }
}

ProductGrid::ProductGrid(AppContext& app, QWidget* parent, const ProductGridTexts& texts)
    : QWidget(parent)
    , m_app(app)
    , m_texts(texts)
    , m_category(salepricing::kAllCategories.toString())
    , m_level(salepricing::kRetail.toString())
    , m_pictures(kCachedPictures)
    , m_framed(kCachedPictures)
{
    m_model = new ProductGridModel(this);
    m_model->setPurchasePrices(m_texts.purchasePrices);
    m_view = new QListView;
    m_view->setObjectName(u"productGrid"_s);
    m_view->setViewMode(QListView::IconMode);
    m_view->setMovement(QListView::Static);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setFlow(QListView::LeftToRight);
    m_view->setWrapping(true);
    // Lets the view measure one card instead of all of them.
    m_view->setUniformItemSizes(true);
    m_view->setGridSize(QSize(kCardWidth + kGap, kCardHeight + kGap));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalScrollBar()->setSingleStep(40);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    m_view->setCursor(Qt::PointingHandCursor);
    m_view->setStyleSheet(u"QListView { background: transparent; border: none; }"_s);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setItemDelegate(new ProductCardDelegate(this));
    m_view->setModel(m_model);
    // Two filters are needed: the keys arrive at the view, the resize events at its viewport.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &QListView::clicked, this, &ProductGrid::onViewClicked);

    m_empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addWidget(noDataFoundImage(QString()));
    m_add = new QPushButton(m_texts.addProduct);
    m_add->setEnabled(m_texts.canAddProduct);
    m_add->setObjectName(u"addProductButton"_s);
    m_add->setProperty("primary", true);
    m_add->setIcon(theme::icon(theme::Glyph::Add, theme::card(), 16));
    m_add->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QPushButton::clicked, this, &ProductGrid::addProductRequested);
    emptyColumn->addSpacing(12);
    emptyColumn->addWidget(m_add, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);

    auto* cards = new QWidget;
    m_stack = new QStackedLayout(cards);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    // Created after the model, the view and the stack, because its callback runs refresh(), which
    // uses all three.
    m_slot =
        new ProviderSlot({&m_app.providers.productProvider}, cards, [this] { return refresh(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slot);
}

ProductGrid::~ProductGrid() = default;

// An unchanged filter returns early, sparing a model reset that would lose the current card. The
// values are stored even while the slot shows no cards, and the next refresh() fills with them.
void ProductGrid::setFilter(const QString& search, const QString& category, const QString& level)
{
    if (search == m_search && category == m_category && level == m_level)
        return;
    m_search = search;
    m_category = category;
    m_level = level;
    if (m_slot->shown() == ProviderSlot::Shown::Card)
        fill();
}

int ProductGrid::shownCount() const
{
    return m_model->rowCount();
}

ProductGrid::Shown ProductGrid::shown() const
{
    return m_slot->shownAs(m_cards);
}

QString ProductGrid::failureText() const
{
    return m_slot->errorText();
}

// The result tells the slot whether there is anything to show; without data the rows are emptied
// and it is false.
bool ProductGrid::refresh()
{
    // While a reload runs the cards already shown stay.
    if (m_app.providers.productProvider.data() != nullptr) {
        fill();
        return true;
    }
    m_model->setRows({}, {}, m_level);
    return false;
}

void ProductGrid::fill()
{
    const RecordList<ProductModel>* list = m_app.providers.productProvider.data();
    if (list == nullptr)
        return;
    // Read before the stack changes pages, which can move the focus; it is given back only if the
    // card view is the page shown.
    const bool hadFocus = m_view->hasFocus();
    // No level hides nothing.
    QList<int> rows = salepricing::gridRows(list->records, m_search, m_category,
                                            m_texts.purchasePrices ? QString() : m_level);
    // Noted now because the rows are moved into the model on the next line.
    const bool empty = rows.isEmpty();
    m_model->setRows(list->records, std::move(rows), m_level);
    m_cards = empty ? Shown::Empty : Shown::Products;
    m_stack->setCurrentWidget(empty ? m_empty : static_cast<QWidget*>(m_view));
    if (hadFocus && !empty)
        m_view->setFocus();
}

void ProductGrid::onViewClicked(const QModelIndex& index)
{
    // Sends the store key and not the row, since a row means another product after the next
    // filter.
    if (index.isValid())
        Q_EMIT productTapped(index.data(ProductGridModel::StoreKeyRole).toString());
}

void ProductGrid::fitColumns()
{
    // The width the view lays its cards out in: it keeps room for a scroll bar that may come.
    const int scrollBar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                       m_view->verticalScrollBar());
    const int width = m_view->maximumViewportSize().width() - scrollBar - 1;
    const int cell = kCardWidth + kGap;
    // Rounds up, so cards shrink to fill the width instead of leaving a strip free. If a cell were
    // 200 with a gap of 10, a width of 900 would give 1099 / 200 = 5 columns, cells of 180 and
    // cards of 170.
    const int columns = std::max(1, (width + cell - 1) / cell);
    // The lower bound matters while the view has next to no width: the card is then 1 wide, never
    // zero or negative.
    const int cardWidth = std::clamp(width / columns - kGap, 1, int(kCardWidth));
    // Setting the grid size makes the view lay itself out again, so a resize that changes nothing
    // stops here.
    if (cardWidth == m_cardWidth && m_view->gridSize().width() == cardWidth + kGap)
        return;
    m_cardWidth = cardWidth;
    // These copies were scaled for the old width. The loaded pictures in m_pictures stay, so new
    // copies need no new load.
    m_framed.clear();
    m_view->setGridSize(QSize(cardWidth + kGap, kCardHeight + kGap));
}

bool ProductGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // With a current card the key is consumed, so the view does not act on it as well; without one
    // it goes on as usual.
    if (watched == m_view && isTapKey(event)) {
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid()) {
            Q_EMIT productTapped(current.data(ProductGridModel::StoreKeyRole).toString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Looks for the scaled copy first, then for the loaded picture to scale, and last queues a load if
// the caller allows it. Until the picture is there the result is a null pixmap, for which the
// delegate draws the waiting icon.
QPixmap ProductGrid::picture(const QString& address, bool request)
{
    if (const QPixmap* framed = m_framed.object(address))
        return *framed;
    if (const QPixmap* cached = m_pictures.object(address)) {
        // Scaled once for the cards' width, not at every paint.
        const qreal ratio = devicePixelRatioF();
        const QSize frame = pictureFrame(QRect(0, 0, m_cardWidth, kCardHeight)).size();
        auto* framed = new QPixmap(
            cached->scaled(frame * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        framed->setDevicePixelRatio(ratio);
        // Copied before the cache takes ownership of the pointer; the copy shares the pixels.
        const QPixmap result = *framed;
        m_framed.insert(address, framed);
        return result;
    }
    // m_asked holds the addresses that wait or are loading, so repeated paints of one card queue
    // it once.
    if (request && !m_asked.contains(address)) {
        m_asked.insert(address);
        // Newest first, and startPictureLoads takes from the front, so the cards now in sight go
        // ahead of those scrolled past. A 49th address pushes out the oldest, which also leaves
        // m_asked so that a later paint can ask for it again.
        m_waiting.prepend(address);
        while (m_waiting.size() > kWaitingPictures)
            m_asked.remove(m_waiting.takeLast());
        // Painting is no time to start loads: one may end at once and fill the cache.
        if (!m_loadsQueued) {
            m_loadsQueued = true;
            QMetaObject::invokeMethod(this, &ProductGrid::startPictureLoads, Qt::QueuedConnection);
        }
    }
    return {};
}

void ProductGrid::startPictureLoads()
{
    // Cleared first, so that an address asked for from now on queues a new call.
    m_loadsQueued = false;
    while (m_loadsRunning < kParallelLoads && !m_waiting.isEmpty()) {
        // Counted before the load starts, because a load that ends at once lowers the count within
        // the call and starts further loads itself.
        ++m_loadsRunning;
        QCoro::Task<void> task = loadPicture(m_waiting.takeFirst());
        Q_UNUSED(task) // runs on by itself; it checks that the grid still exists
    }
}

// The address is taken by value, since the coroutine can outlive the caller's string.
QCoro::Task<void> ProductGrid::loadPicture(QString address)
{
    // The grid can be destroyed during the wait, so no member may be touched after co_await until
    // this pointer has been checked.
    QPointer<ProductGrid> self(this);
    QCoro::Task<QPixmap> loading = m_app.pictures.load(address);
    const QPixmap loaded = co_await loading;
    if (self.isNull())
        co_return;
    --m_loadsRunning;
    // Lets the picture be asked for again should the cache drop it later.
    m_asked.remove(address);
    m_pictures.insert(address, new QPixmap(PictureLoader::fitted(loaded, kPictureSize, false,
                                                                 devicePixelRatioF())));
    // Comes after the insert, so that the repaint finds the picture.
    m_view->viewport()->update();
    // A place has become free, so the next waiting address is started; this keeps the queue moving
    // without new paints.
    startPictureLoads();
}

CategoryPanel::CategoryPanel(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_selected(salepricing::kAllCategories.toString())
{
    setFixedWidth(kWidth);
    auto* frame = new QFrame;
    frame->setProperty("card", true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    m_list = new QListWidget;
    m_list->setObjectName(u"categoryList"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setFont(theme::font(theme::manrope(), 13, QFont::DemiBold));
    m_list->setCursor(Qt::PointingHandCursor);
    m_list->setStyleSheet(
        u"QListWidget { background: transparent; border: none; outline: none; }"
        "QListWidget::item { padding: 9px 8px; margin: 2px 0; border-radius: 8px; color: %1; }"
        "QListWidget::item:hover { background: %2; }"
        "QListWidget::item:selected { background: %3; color: %4; }"_s.arg(
            theme::textDark().name(), theme::rgba(theme::page()), theme::primary().name(),
            theme::card().name()));
    m_list->installEventFilter(this);
    // Mouse clicks arrive here and keys through eventFilter; both end in choose().
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });

    m_slot =
        new ProviderSlot({&m_app.providers.categoryProvider}, m_list, [this] { return refresh(); });
    m_slot->errorLabel()->setFont(theme::font(theme::manrope(), 13));
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(8, 8, 8, 8);
    inside->addWidget(m_slot);
}

CategoryPanel::~CategoryPanel() = default;

// Emits nothing, so an owner can set the choice without being told of it in return. A name not in
// the list is kept and gets highlighted if a reload brings it.
void CategoryPanel::setSelected(const QString& name)
{
    m_selected = name;
    highlight();
}

QString CategoryPanel::failureText() const
{
    return m_slot->errorText();
}

// The rows are rebuilt from nothing, but the choice survives because it is held as a name and not
// as a row. Without data the old rows stay.
bool CategoryPanel::refresh()
{
    const RecordList<CategoryModel>* list = m_app.providers.categoryProvider.data();
    if (list == nullptr)
        return false;
    m_list->clear();
    m_list->addItem(salepricing::kAllCategories.toString());
    for (const CategoryModel& category : list->records) {
        auto* item = new QListWidgetItem(category.categoryName);
        item->setToolTip(plaintext::toolTip(category.categoryName));
        m_list->addItem(item);
    }
    highlight();
    return true;
}

void CategoryPanel::highlight()
{
    // Keeps the list from announcing a row that is set by code.
    const QSignalBlocker quiet(m_list);
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->text() == m_selected) {
            m_list->setCurrentRow(row);
            return;
        }
    }
    m_list->clearSelection();
}

// A row outside the list gives a null item and is ignored. Choosing the selected category again
// still emits the signal.
void CategoryPanel::choose(int row)
{
    const QListWidgetItem* item = m_list->item(row);
    if (item == nullptr)
        return;
    m_selected = item->text();
    highlight();
    Q_EMIT categoryChosen(m_selected);
}

bool CategoryPanel::eventFilter(QObject* watched, QEvent* event)
{
    // With no current row the key is left to the list.
    if (watched == m_list && isTapKey(event) && m_list->currentRow() >= 0) {
        choose(m_list->currentRow());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tq
