#pragma once

#include "core/permissions.h"
#include "ui/shell/theme.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractButton;

namespace tq {

struct AppContext;

// The entries of the navigation panel, from the top.
enum class SideBarEntry {
    Dashboard,
    PointOfSale,
    Purchase,
    Product,
    Suppliers,
    Customers,
    SaleList,
    PurchaseList,
    Dues,
    Ledger,
    LossProfit,
    Expenses,
    Income,
    DailyTransaction,
    Reports,
    UserRole,
};

// One entry of the navigation panel: what it shows, the route it opens and the grant of the
// active role that opening it needs.
struct SideBarItem {
    SideBarEntry entry;
    QString title;
    theme::Glyph glyph;
    QString route;
    bool Permissions::*permission = nullptr; // null: always allowed
    bool ownerOnly = false;                  // not built at all for a sub-user
};

// The dark navigation panel at the left of every main screen, 240 wide. It lists the main
// screens, highlights the entry at `index` and opens an entry through the router, which
// refuses what the active role does not permit.
class SideBarWidget final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SideBarWidget)

public:
    static constexpr int kWidth = 240;

    // `highlighted`: the entry to highlight; none without one.
    SideBarWidget(AppContext& app, std::optional<SideBarEntry> highlighted,
                  QWidget* parent = nullptr);
    ~SideBarWidget() override;

    // Every entry in the order of the panel, built once for the run.
    static const QList<SideBarItem>& items();
    // Whether `role` permits the entry titled exactly `title`; true for a title without a
    // grant (and for one that is no entry).
    static bool checkPermission(const QString& title, const Permissions& role);
    // The same against the active role at the moment of the call.
    bool checkPermission(const QString& title) const;

    std::optional<SideBarEntry> highlighted() const { return m_highlighted; }
    // The titles of the rows built, from the top.
    QStringList rowTitles() const;
    // The row titled `title`; null when it was not built.
    QAbstractButton* row(const QString& title) const;
    // The title of the highlighted row; empty when none is.
    QString highlightedTitle() const;

private:
    struct Row {
        QAbstractButton* button;
        const SideBarItem* item;
    };

    // The row of `item`, made under `parent`.
    QWidget* buildRow(const SideBarItem& item, bool highlighted, QWidget* parent);
    void onRowClicked(const SideBarItem& item);

    AppContext& m_app;
    std::optional<SideBarEntry> m_highlighted;
    QList<Row> m_rows;
};

} // namespace tq
