#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class QBoxLayout;
class QVBoxLayout;

namespace tq {

struct AppContext;
class DashboardTally;
class MainFrame;
class ProviderSlot;

// The dashboard's cards over the shop's records, each bound to the providers it reads. A card
// the active role may not see is not built, and its records are not read.
class DashboardBody final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardBody)

public:
    enum class Layout {
        Desktop, // a wide left column and the inventory card at the right
        Tablet,  // one column, no inventory card
    };
    // The slots by their card, for the screens' tests.
    enum class Card {
        TotalSales,
        TotalPurchases,
        Customers,
        LastSales,
        LastDues,
        LastPurchases,
        TopProducts,
        TopCustomers,
        Inventory,
    };

    DashboardBody(AppContext& app, Layout layout, QWidget* parent = nullptr);
    ~DashboardBody() override;

    // Null when the card is not shown.
    ProviderSlot* slot(Card card) const;
    // The figures over every sale; null when no card shows them.
    DashboardTally* tally() const { return m_tally.get(); }
    // Whether the inventory card stands under the other cards (a narrow body) rather than
    // beside them.
    bool inventoryBelow() const;

    // The body width from which the inventory card stands beside the others.
    static constexpr int kInventoryBesideFrom = 900;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ProviderSlot* makeSlot(Card card);
    QWidget* buildCard(Card card) const;
    DashboardTally* saleTally();

    AppContext& m_app;
    Layout m_layout;
    std::unique_ptr<DashboardTally> m_tally;
    QList<QPair<Card, ProviderSlot*>> m_slots;
    QBoxLayout* m_outer = nullptr;
    QVBoxLayout* m_right = nullptr;
};

// The desktop dashboard, the landing screen: the sidebar, the top bar and the dashboard.
class MtHomeScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MtHomeScreen)

public:
    // The content takes the room beside the sidebar from this window width, else this width.
    static constexpr int kWideFrom = 1000;
    static constexpr int kNarrowContentWidth = 760;

    explicit MtHomeScreen(AppContext& app, QWidget* parent = nullptr);
    ~MtHomeScreen() override;

    MainFrame* frame() const { return m_frame; }
    DashboardBody* body() const { return m_body; }

private:
    DashboardBody* m_body;
    MainFrame* m_frame;
};

} // namespace tq
