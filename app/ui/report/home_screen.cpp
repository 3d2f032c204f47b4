/*
 * Lays out the dashboard as rows of cards, with the inventory beside or under them on the desktop.
 * The constructor asks makeSlot() for each card; that checks the role, picks the providers the
 * card reads and gives the slot a callback into buildCard(), which makes the widget from the
 * records held at that moment. The cards over all sales share one DashboardTally, made by
 * saleTally() on first need, and the slots must be deleted before it. resizeEvent() moves the
 * inventory when the width crosses its limit, and the home screen puts a desktop body into a
 * MainFrame.
 */
#include "ui/report/home_screen.h"

#include "cloud/sign_in_state.h"
#include "provider/provider_scope.h"
#include "ui/report/dashboard_cards.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/dashboard_figures.h"
#include "ui/report/dashboard_tally.h"
#include "ui/report/stock_value.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/text_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

using theme::Glyph;

// Gives a reference, so the empty list for a provider without data is static: it must outlive the
// call.
template <typename T> const QList<T>& recordsOf(const Provider<RecordList<T>>& provider)
{
    static const QList<T> none;
    return provider.data() ? provider.data()->records : none;
}

} // namespace

// makeSlot() runs at most once for a card, so m_slots holds no card twice. The tablet layout does
// not ask for the inventory and leaves m_right null.
DashboardBody::DashboardBody(AppContext& app, Layout layout, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_layout(layout)
{
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    const auto addRow = [this, rows](std::initializer_list<Card> cards) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        bool any = false;
        for (Card card : cards) {
            // A null slot leaves the row to the others, which share its width equally: a role with
            // the sales list but not the purchase list sees two halves in the first row, not three
            // thirds.
            if (ProviderSlot* slot = makeSlot(card)) {
                row->addWidget(slot, 1);
                any = true;
            }
        }
        // TopProducts and TopCustomers both need the sales list, so their row can stay empty. An
        // empty row was not handed to `rows`, so nothing else would delete it.
        if (any)
            rows->addLayout(row);
        else
            delete row;
    };
    addRow({Card::TotalSales, Card::TotalPurchases, Card::Customers});
    addRow({Card::LastSales, Card::LastDues, Card::LastPurchases});
    addRow({Card::TopProducts, Card::TopCustomers});
    rows->addStretch(1);
    // Above the cards: how many records the figures leave out as too damaged to read.
    auto* skipped = new SkippedRecordsNote;
    rows->insertWidget(0, skipped);

    m_outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_outer->setContentsMargins(0, 4, 0, 16);
    m_outer->setSpacing(16);
    m_outer->addLayout(rows, 3);
    if (layout == Layout::Desktop) {
        m_right = new QVBoxLayout;
        m_right->setContentsMargins(0, 0, 0, 0);
        if (ProviderSlot* inventory = makeSlot(Card::Inventory))
            m_right->addWidget(inventory);
        m_right->addStretch(1);
        // The stretches give the cards three quarters of the width and the inventory one.
        // resizeEvent() relies on the places of the two items: 0 for the rows, 1 for this column.
        m_outer->addLayout(m_right, 1);
    }
    // The records the figures leave out are those of the sales the tally counts: the cards of
    // the newest sales read them too.
    QList<const ProviderBase*> reads;
    // Leaving out the tally loses no source: LastSales reads transitionProvider under the same
    // permission as the tally's cards. This runs after the last makeSlot(), so the inventory's
    // provider is taken in too.
    for (const auto& [card, shown] : std::as_const(m_slots)) {
        for (const ProviderBase* provider : shown->providers()) {
            if (provider != m_tally.get())
                reads.append(provider);
        }
    }
    skipped->follow(reads);
}

// Members are destroyed before ~QWidget deletes the children, so slots left to their parent would
// outlive m_tally. A child deleted here leaves its parent's list and is not deleted again.
DashboardBody::~DashboardBody()
{
    // The slots watch the tally: they go first.
    for (const auto& [card, slot] : std::as_const(m_slots))
        delete slot;
    m_slots.clear();
}

ProviderSlot* DashboardBody::slot(Card card) const
{
    for (const auto& [shown, slot] : m_slots) {
        if (shown == card)
            return slot;
    }
    return nullptr;
}

// The role is read here alone: buildCard() does not check it again, so a later change of
// permissions neither adds nor removes a card of this body.
ProviderSlot* DashboardBody::makeSlot(Card card)
{
    ProviderScope& p = m_app.providers;
    const Permissions& role = m_app.state.permissions();
    bool allowed = true;
    QList<ProviderBase*> reads;
    switch (card) {
    case Card::TotalSales:
        allowed = role.salesListPermission;
        // saleTally() makes the tally as a side effect, so it is called only once the permission
        // is known; the cases without it merely take a provider's address.
        if (allowed)
            reads = {saleTally()};
        break;
    case Card::LastSales:
        allowed = role.salesListPermission;
        reads = {&p.transitionProvider};
        break;
    case Card::TotalPurchases:
    case Card::LastPurchases:
        allowed = role.purchaseListPermission;
        reads = {&p.purchaseTransitionProvider};
        break;
    // No permission is asked, so the first row has at least this card.
    case Card::Customers:
        reads = {&p.buyerCustomerProvider};
        break;
    case Card::LastDues:
        allowed = role.dueListPermission;
        reads = {&p.dueTransactionProvider};
        break;
    case Card::TopProducts:
        allowed = role.salesListPermission;
        if (allowed)
            reads = {saleTally(), &p.productProvider};
        break;
    case Card::TopCustomers:
        allowed = role.salesListPermission;
        if (allowed)
            reads = {saleTally(), &p.buyerCustomerProvider};
        break;
    case Card::Inventory:
        allowed = role.stockPermission;
        reads = {&p.productProvider};
        break;
    }
    if (!allowed)
        return nullptr;
    // The callback holds `this`, so it may run only while the body lives.
    auto* slot = new ProviderSlot(reads, [this, card] { return buildCard(card); });
    m_slots.append({card, slot});
    return slot;
}

// One tally serves TotalSales, TopProducts and TopCustomers, so they do not each count the sales.
DashboardTally* DashboardBody::saleTally()
{
    if (!m_tally)
        m_tally = std::make_unique<DashboardTally>(m_app.providers.transitionProvider);
    return m_tally.get();
}

QWidget* DashboardBody::buildCard(Card card) const
{
    const ProviderScope& p = m_app.providers;
    const auto& sales = recordsOf(p.transitionProvider);
    const auto& purchases = recordsOf(p.purchaseTransitionProvider);
    const auto& buyers = recordsOf(p.buyerCustomerProvider);
    const auto& products = recordsOf(p.productProvider);
    // Built only once the tally holds its figures (its slots show it loading until then).
    static const SaleTally none;
    // This runs for every card, also for a role without the sales list, where m_tally is null; the
    // empty tally then gives the reference something to bind to.
    const SaleTally& tallied = m_tally && m_tally->figures() ? *m_tally->figures() : none;
    switch (card) {
    case Card::TotalSales:
        return new TotalCountWidget(u"Ventes totales"_s, tallied.total().toString(),
                                    Glyph::SaleList, theme::success());
    case Card::TotalPurchases:
        return new TotalCountWidget(u"Achat"_s, calculateTotal(purchases).toString(),
                                    Glyph::Purchase, theme::primary());
    case Card::Customers:
        return new CustomerCountWidget(u"Nouveaux clients"_s, QString::number(buyers.size()),
                                       Glyph::Customer, 0, theme::success());
    case Card::LastSales:
        return new ReportTableWidget(Glyph::SaleList, u"Ventes quotidiennes"_s, theme::success(),
                                     getLastCustomerName(sales));
    case Card::LastDues:
        return new ReportTableWidget(Glyph::Due, u"Collecte quotidienne"_s, theme::danger(),
                                     getLastDueName(recordsOf(p.dueTransactionProvider)));
    case Card::LastPurchases:
        return new ReportTableWidget(Glyph::Purchase,
                                     m_layout == Layout::Tablet ? u"Purchase"_s : u"Achat"_s,
                                     theme::success(), getLastPurchaserName(purchases));
    case Card::TopProducts:
        return new MtTopListTable(m_app.pictures, tallied.topProducts(products));
    case Card::TopCustomers:
        // m_tally is not null here: makeSlot() called saleTally() before it made this card's slot.
        return new TopCustomerTable(m_app.pictures, tallied.topCustomers(buyers, m_tally->today()));
    case Card::Inventory:
        return new InventoryCard(stockValueText(stockValue(products)),
                                 lowStockRows(products, kDashboardLowStock));
    }
    return nullptr;
}

void DashboardBody::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_right)
        return;
    // Beside the cards the inventory takes a quarter of the row; where that quarter and the
    // rest are too narrow for their cards, it stands under them, as wide as they are.
    const bool below = width() < kInventoryBesideFrom;
    // At a width of 899 the inventory goes below, at 900 it stands beside.
    const auto direction = below ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_outer->direction() == direction)
        return;
    m_outer->setDirection(direction);
    // Side by side the stretches share out the width 3 to 1. Stacked they would share out the
    // height the same way, so both go to 0.
    m_outer->setStretch(0, below ? 0 : 3);
    m_outer->setStretch(1, below ? 0 : 1);
}

bool DashboardBody::inventoryBelow() const
{
    return m_outer->direction() == QBoxLayout::TopToBottom;
}

// m_body is declared before m_frame and so is made first: the frame takes it as its content.
MtHomeScreen::MtHomeScreen(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_body(new DashboardBody(app, DashboardBody::Layout::Desktop))
{
    MainFrame::Options options;
    options.wideFrom = kWideFrom;
    options.narrowContentWidth = kNarrowContentWidth;
    m_frame = new MainFrame(app, SideBarEntry::Dashboard, m_body, options, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

MtHomeScreen::~MtHomeScreen() = default;

} // namespace tq
