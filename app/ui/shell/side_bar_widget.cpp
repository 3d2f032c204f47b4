/*
 * Builds the navigation panel from one static list of entries: the constructor stacks a logo, a
 * row for each entry and a footer in a column, leaving owner-only entries out for a sub-user. Each
 * row is a button that paints itself, and its click hands the entry's route to the router. A
 * missing grant neither hides nor disables a row here. Rows and click handlers hold references
 * into the static list, which lasts for the run. The rows are fixed at construction, while the
 * permission check reads the active role at each call.
 */
#include "ui/shell/side_bar_widget.h"

#include "cloud/sign_in_state.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

using theme::Glyph;

// Both the size the icons are rendered at and the size the row's geometry reserves for them, so
// the two cannot drift apart.
constexpr int kIconSize = 18;
constexpr int kRowHeight = 44;

using theme::rgba;

QColor translucentWhite(int alpha)
{
    return QColor(255, 255, 255, alpha);
}

// The panel's own scroll bar: thin and pale on the dark panel.
QString scrollBarStyle()
{
    // The text holds a single %1, so arg() fills in the handle's colour and nothing else. Zero
    // height takes the arrow buttons away, and the page areas are cleared so that the panel shows
    // through above and below the handle.
    return uR"(
        QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }
        QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }
        QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
        QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
    )"_s.arg(rgba(translucentWhite(40)));
}

// A plain one-pixel strip with a painted background. It is created under its final parent, so
// adding it to the layout does not move it to another one.
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    theme::paintBackground(line, translucentWhite(40));
    return line;
}

// The first call must come after the application object exists, since a QPixmap cannot be made
// before it. The target width is 240 - 20 = 220, which is what the logo box leaves between its
// side margins of 10.
QPixmap logoPixmap()
{
    // Every page has its panel: the picture is scaled once for the run.
    static const QPixmap scaled = [] {
        const QPixmap picture(theme::logoPicture());
        // A picture that did not load is passed on as a null pixmap, unscaled, and the constructor
        // tests for it.
        return picture.isNull()
                   ? picture
                   : picture.scaledToWidth(SideBarWidget::kWidth - 20, Qt::SmoothTransformation);
    }();
    return scaled;
}

// One entry of the panel, drawn whole by itself: its glyph, its title (on two lines when it is
// long) and a chevron, on the highlight when it is the open screen's entry and on a lighter
// shade under the pointer. Every page has a panel: one widget a row, where a button holding
// three labels took four, each dressed by the style.
class SideBarRow final : public QAbstractButton {
public:
    // Both icons are rendered here, so that a repaint on hover or press only copies pixmaps.
    SideBarRow(const SideBarItem& item, bool highlighted, QWidget* parent)
        : QAbstractButton(parent)
        , m_glyph(theme::icon(item.glyph, Qt::white, kIconSize).pixmap(kIconSize, kIconSize))
        , m_chevron(
              theme::icon(Glyph::ChevronRight, Qt::white, kIconSize).pixmap(kIconSize, kIconSize))
        , m_highlighted(highlighted)
    {
        setText(item.title);
        setFont(theme::kTextStyle());
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kRowHeight);
        // Tab reaches the row, but a click does not take the keyboard focus away from the field
        // being edited.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // 240 - 16 = 224: the panel less the margins of 8 that the rows' layout keeps at each side.
    QSize sizeHint() const override { return {SideBarWidget::kWidth - 16, kRowHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The highlight is tested first, so the open screen's row keeps its colour under the
        // pointer and while pressed. isDown() also covers a press from the keyboard, when the
        // pointer may be elsewhere.
        const QColor back = m_highlighted              ? theme::sidebarHighlight()
                            : isDown() || underMouse() ? translucentWhite(18)
                                                       : QColor(Qt::transparent);
        if (back.alpha() > 0) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(back);
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
            // Smoothing serves the rounded corners alone; it is switched off again before the
            // icons are drawn.
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
        // (44 - 18) / 2 = 13 pixels above and below the icons.
        const int top = (height() - kIconSize) / 2;
        painter.drawPixmap(kLeft, top, m_glyph);
        painter.drawPixmap(width() - kRight - kIconSize, top, m_chevron);
        const int textLeft = kLeft + kIconSize + kSpacing;
        // In a row 224 wide the text starts at 12 + 18 + 10 = 40 and gets 224 - 40 - 10 - 18 - 6 =
        // 150 pixels. It ends at 190, ten short of the chevron at 200.
        const QRect text(textLeft, 0, width() - textLeft - kSpacing - kIconSize - kRight, height());
        painter.setPen(Qt::white);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, this->text());
        if (hasFocus()) {
            // The base class paints nothing for this button, so the focus frame has to be drawn
            // here or keyboard users would not see where they are.
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

    // The shade depends on underMouse(), which is read only while painting, so entering and
    // leaving must each ask for a repaint.
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }

    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    // The room beside the glyphs and between them and the title.
    static constexpr int kLeft = 12;
    static constexpr int kRight = 6;
    static constexpr int kSpacing = 10;

    QPixmap m_glyph;
    QPixmap m_chevron;
    bool m_highlighted;
};

} // namespace

// The order here is the order on screen. Titles must stay unique, because the permission check and
// row() look entries up by title and stop at the first match. Elements must not be moved or
// replaced after the first call, since the rows keep their addresses. ownerOnly is applied when
// rows are built, not by checkPermission().
const QList<SideBarItem>& SideBarWidget::items()
{
    using Entry = SideBarEntry;
    static const QList<SideBarItem> list = {
        {Entry::Dashboard, u"Tableau de bord"_s, Glyph::Dashboard, u"/dashBoard"_s, nullptr},
        {Entry::PointOfSale, u"Point de vente"_s, Glyph::PointOfSale, u"/posSale"_s,
         &Permissions::salePermission},
        {Entry::Purchase, u"Achat"_s, Glyph::Purchase, u"/purchase"_s,
         &Permissions::purchasePermission},
        {Entry::Product, u"Produit"_s, Glyph::Product, u"/product"_s,
         &Permissions::productPermission},
        {Entry::Suppliers, u"Fournisseurs"_s, Glyph::Supplier, u"/supplier"_s,
         &Permissions::partiesPermission},
        {Entry::Customers, u"Clients"_s, Glyph::Customer, u"/customerList"_s,
         &Permissions::partiesPermission},
        {Entry::SaleList, u"Ventes"_s, Glyph::SaleList, u"/saleList"_s,
         &Permissions::salesListPermission},
        {Entry::PurchaseList, u"Liste d'achat"_s, Glyph::PurchaseList, u"/purchaseList"_s,
         &Permissions::purchaseListPermission},
        {Entry::Dues, u"Paiements dus"_s, Glyph::Due, u"/Due_List"_s,
         &Permissions::dueListPermission},
        {Entry::Ledger, u"Registre"_s, Glyph::Ledger, u"/ledger"_s, &Permissions::ledgerPermission},
        {Entry::LossProfit, u"Perte/Bénéfice"_s, Glyph::LossProfit, u"/Loss_Profit"_s,
         &Permissions::lossProfitPermission},
        {Entry::Expenses, u"Dépenses"_s, Glyph::Expense, u"/expenses"_s,
         &Permissions::addExpensePermission},
        {Entry::Income, u"Revenu"_s, Glyph::Income, u"/Income"_s, &Permissions::incomePermission},
        {Entry::DailyTransaction, u"Transaction quotidienne"_s, Glyph::DailyTransaction,
         u"/Daily_Traction"_s, &Permissions::dailyTransActionPermission},
        {Entry::Reports, u"Rapports"_s, Glyph::Reports, u"/reports"_s,
         &Permissions::reportsPermission},
        {Entry::UserRole, u"Rôle utilisateur"_s, Glyph::UserRole, u"/user_role"_s, nullptr, true},
    };
    return list;
}

// The match is exact, case and accents included. The grant is a pointer to a member, read out of
// whichever role is passed in, so one list serves all roles.
bool SideBarWidget::checkPermission(const QString& title, const Permissions& role)
{
    for (const SideBarItem& item : items()) {
        if (item.title == title)
            return item.permission == nullptr || role.*item.permission;
    }
    return true;
}

bool SideBarWidget::checkPermission(const QString& title) const
{
    return checkPermission(title, m_app.state.permissions());
}

SideBarWidget::SideBarWidget(AppContext& app, std::optional<SideBarEntry> highlighted,
                             QWidget* parent)
    : QScrollArea(parent)
    , m_app(app)
    , m_highlighted(highlighted)
{
    setFixedWidth(kWidth);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setProperty("sidebar", true);
    // Set on the scroll bar itself and not on the area, so the sheet does not cascade to the
    // column and its rows.
    verticalScrollBar()->setStyleSheet(scrollBarStyle());

    // Made in place, from the column down, and given to the area once whole: a widget the
    // style has dressed is dressed again, with all it holds, each time it moves.
    auto* column = new QWidget(viewport());
    theme::paintBackground(column, theme::sidebar());
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* logo = new QLabel(column);
    logo->setAlignment(Qt::AlignCenter);
    // Without a picture the label stays empty, but its box still takes the margins of 15 above and
    // 8 below.
    if (const QPixmap picture = logoPixmap(); !picture.isNull())
        logo->setPixmap(picture);
    auto* logoBox = new QVBoxLayout;
    logoBox->setContentsMargins(10, 15, 10, 8);
    logoBox->addWidget(logo);
    layout->addLayout(logoBox);
    layout->addWidget(divider(column));

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(2);
    // Read once: a change of user later does not add or remove rows in a panel already built.
    const bool subUser = app.state.isSubUser();
    for (const SideBarItem& item : items()) {
        if (item.ownerOnly && subUser)
            continue;
        // Comparing with an empty optional gives false for every entry, so no row is highlighted
        // then.
        rows->addWidget(buildRow(item, item.entry == highlighted, column));
    }
    layout->addLayout(rows);
    layout->addWidget(divider(column));

    auto* footer = new QLabel(u"Powered by Osmarin"_s, column);
    QFont footerFont = theme::kTextStyle();
    footer->setFont(footerFont);
    footer->setWordWrap(true);
    footer->setAlignment(Qt::AlignCenter);
    // Caps the wrapped text at three lines of its own font.
    footer->setMaximumHeight(3 * QFontMetrics(footerFont).lineSpacing());
    auto* footerBox = new QVBoxLayout;
    footerBox->setContentsMargins(10, 8, 10, 5);
    footerBox->addWidget(footer);
    layout->addLayout(footerBox);
    // Takes up the spare height in a tall window, so that the rows stay packed at the top.
    layout->addStretch(1);

    // The area takes ownership of the column here. The column's layout has to be in place before
    // this call for the area to size it properly.
    setWidget(column);
}

SideBarWidget::~SideBarWidget() = default;

QWidget* SideBarWidget::buildRow(const SideBarItem& item, bool highlighted, QWidget* parent)
{
    auto* button = new SideBarRow(item, highlighted, parent);
    // The handler captures the entry by reference, so buildRow() must be given an element of
    // items(), never a temporary or a copy. With the panel as context, the connection ends when
    // the panel is destroyed.
    connect(button, &QAbstractButton::clicked, this, [this, &item] { onRowClicked(item); });
    // The record does not own the button; the button belongs to its parent, the column.
    m_rows.append({button, &item});
    return button;
}

void SideBarWidget::onRowClicked(const SideBarItem& item)
{
    // The router checks the active role and shows the refusal itself.
    m_app.router.openFromSidebar(item.route);
}

QStringList SideBarWidget::rowTitles() const
{
    QStringList titles;
    for (const Row& row : m_rows)
        titles.append(row.item->title);
    return titles;
}

QAbstractButton* SideBarWidget::row(const QString& title) const
{
    for (const Row& row : m_rows) {
        if (row.item->title == title)
            return row.button;
    }
    return nullptr;
}

// Also empty when the highlighted entry has no row: for a sub-user on UserRole, highlighted()
// still returns the entry but this finds nothing.
QString SideBarWidget::highlightedTitle() const
{
    for (const Row& row : m_rows) {
        if (row.item->entry == m_highlighted)
            return row.item->title;
    }
    return {};
}

} // namespace tq
