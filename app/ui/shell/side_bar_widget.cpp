#include "ui/shell/side_bar_widget.h"

#include "cloud/sign_in_state.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

using theme::Glyph;

constexpr int kIconSize = 18;
constexpr int kRowHeight = 44;
const auto kHighlighted = "highlighted";

using theme::rgba;

QColor translucentWhite(int alpha)
{
    return QColor(255, 255, 255, alpha);
}

QString panelStyle()
{
    return uR"(
        tq--SideBarWidget, QWidget#sideBarColumn { background: %1; border: none; }
        QPushButton#sideBarRow { background: transparent; border: none; border-radius: 8px;
                                 padding: 0; }
        QPushButton#sideBarRow:hover, QPushButton#sideBarRow:pressed { background: %2; }
        QPushButton#sideBarRow[highlighted="true"] { background: %3; }
        QFrame#sideBarDivider { background: %4; border: none; }
        QLabel { background: transparent; color: white; }
        QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }
        QScrollBar::handle:vertical { background: %4; border-radius: 3px; min-height: 24px; }
        QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
        QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
    )"_s.arg(rgba(theme::sidebar()), rgba(translucentWhite(18)), rgba(theme::sidebarHighlight()),
             rgba(translucentWhite(40)));
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(u"sideBarDivider"_s);
    line->setFixedHeight(1);
    return line;
}

QLabel* glyphLabel(Glyph glyph, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(theme::icon(glyph, colour, kIconSize).pixmap(kIconSize, kIconSize));
    label->setFixedSize(kIconSize, kIconSize);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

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
    setStyleSheet(panelStyle());

    // Made in place, from the column down, and given to the area once whole: a widget the
    // style has dressed is dressed again, with all it holds, each time it moves.
    auto* column = new QWidget(viewport());
    column->setObjectName(u"sideBarColumn"_s);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* logo = new QLabel(column);
    logo->setAlignment(Qt::AlignCenter);
    const QPixmap picture(theme::logoPicture());
    if (!picture.isNull())
        logo->setPixmap(picture.scaledToWidth(kWidth - 20, Qt::SmoothTransformation));
    auto* logoBox = new QVBoxLayout;
    logoBox->setContentsMargins(10, 15, 10, 8);
    logoBox->addWidget(logo);
    layout->addLayout(logoBox);
    layout->addWidget(divider(column));

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(2);
    const bool subUser = app.state.isSubUser();
    for (const SideBarItem& item : items()) {
        if (item.ownerOnly && subUser)
            continue;
        rows->addWidget(buildRow(item, item.entry == highlighted, column));
    }
    layout->addLayout(rows);
    layout->addWidget(divider(column));

    auto* footer = new QLabel(u"Powered by Osmarin"_s, column);
    QFont footerFont = theme::kTextStyle();
    footer->setFont(footerFont);
    footer->setWordWrap(true);
    footer->setAlignment(Qt::AlignCenter);
    footer->setMaximumHeight(3 * QFontMetrics(footerFont).lineSpacing());
    auto* footerBox = new QVBoxLayout;
    footerBox->setContentsMargins(10, 8, 10, 5);
    footerBox->addWidget(footer);
    layout->addLayout(footerBox);
    layout->addStretch(1);

    setWidget(column);
}

SideBarWidget::~SideBarWidget() = default;

QWidget* SideBarWidget::buildRow(const SideBarItem& item, bool highlighted, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(u"sideBarRow"_s);
    button->setProperty(kHighlighted, highlighted);
    button->setAccessibleName(item.title);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(kRowHeight);
    button->setFocusPolicy(Qt::TabFocus);

    const QColor text(Qt::white);
    // White, as every text of the panel's sheet.
    auto* title = new QLabel(item.title, button);
    title->setFont(theme::kTextStyle());
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The longest titles take two lines rather than losing their end.
    title->setWordWrap(true);

    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(12, 0, 6, 0);
    layout->setSpacing(10);
    layout->addWidget(glyphLabel(item.glyph, text, button));
    layout->addWidget(title, 1);
    layout->addWidget(glyphLabel(Glyph::ChevronRight, text, button));

    connect(button, &QPushButton::clicked, this, [this, &item] { onRowClicked(item); });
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

QString SideBarWidget::highlightedTitle() const
{
    for (const Row& row : m_rows) {
        if (row.button->property(kHighlighted).toBool())
            return row.item->title;
    }
    return {};
}

} // namespace tq
