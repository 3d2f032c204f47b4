#pragma once

#include "model/daily_transaction_model.h"
#include "model/product_model.h"
#include "model/transaction_model.h"
#include "provider/provider.h"
#include "repository/collection_read.h"
#include "ui/report/report_figures.h"
#include "ui/report/report_table.h"
#include "ui/shell/followed_rows.h"
#include "ui/shell/router.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace tq {

struct AppContext;
class MainFrame;
class ProviderSlot;

// The entries a report keeps of its records (each `Row` holds the record's store `key`), kept in
// the store's order whichever order its rows show them in: a new record, the newest, joins at
// the end of the list rather than moving a year of entries to make room at its front.
template <typename Row> class ReportRows final {
public:
    explicit ReportRows(RowOrder shown = RowOrder::NewestFirst)
        : m_newestFirst(shown == RowOrder::NewestFirst)
    {
    }

    int size() const { return m_kept.size(); }
    // The entry of row `row`, from 0 in the order shown.
    const Row& at(int row) const { return m_kept.at(placeOf(row)); }
    // The row of the record under `key`, or -1.
    int rowOf(const QString& key) const
    {
        const int place = m_kept.indexOf(key);
        return place < 0 ? -1 : placeOf(place);
    }
    // In the store's order.
    const QList<Row>& entries() const { return m_kept.rows(); }
    bool newestFirst() const { return m_newestFirst; }

    // The entries of `records`, made in parts side by side: `make` reads only the record it is
    // given.
    template <typename Record, typename Make> void reset(const QList<Record>& records, Make make)
    {
        m_kept.resetInParts(records, make);
    }
    // As FollowedRows::follow(), `told` hearing of the rows in the order shown.
    template <typename Record, typename Make>
    void follow(const QList<Record>& records, const QStringList& keys, Make make,
                const typename FollowedRows<Row>::Told& told)
    {
        typename FollowedRows<Row>::Told kept;
        if (told.inserted)
            kept.inserted = [&](int place) {
                told.inserted(placeOf(place));
            };
        // The row was one place further from the end before it went.
        if (told.removed) {
            kept.removed = [&](int place, const Row& old) {
                told.removed(m_newestFirst ? size() - place : place, old);
            };
        }
        if (told.changed)
            kept.changed = [&](int place, const Row& old) {
                told.changed(placeOf(place), old);
            };
        m_kept.follow(records, keys, make, kept);
    }

private:
    // A row's place among the entries, or an entry's row: the same turn both ways.
    int placeOf(int row) const { return m_newestFirst ? size() - 1 - row : row; }

    bool m_newestFirst;
    FollowedRows<Row> m_kept{RowOrder::StoreOrder};
};

// One report of the reports screen: a progress indicator while its records load, their
// failure's text, or the report made from them. A change of some records moves its rows and
// cards by those records alone; a whole new collection makes it again. It only reads.
class ReportView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportView)

public:
    ~ReportView() override;

    ProviderSlot* slot() const { return m_slot; }
    // The parts of the report shown; null while it loads or failed, or when not shown.
    ReportCards* cards() const { return m_cards; }
    ReportBox* box() const { return m_box; }
    // The table of the box, null when there is none.
    ReportTableView* table() const;
    ReportTableModel* model() const { return m_model; }
    QWidget* emptyView() const;
    QLabel* skippedLabel() const;

    // The menu of row `row` (from 0, newest first), built but not shown: "Imprimer", disabled
    // when it would open nothing. Null for a report without a menu. It keeps the record that
    // `row` shows now, and prints that one wherever a new report has put it.
    QMenu* rowMenu(int row);
    // What "Imprimer" of row `row` opens: the page pushed or the dialog shown; null for none.
    QWidget* openPrint(int row);
    // The same for the record stored under `key`; null with a message when it is gone.
    QWidget* openPrintFor(const QString& key);
    // The store key of the record of row `row`; empty for none.
    virtual QString keyAt(int row) const;
    // The row of the record stored under `key`; -1 for none.
    virtual int rowOf(const QString& key) const;
    // Whether "Imprimer" of row `row` opens something now.
    virtual bool canPrint(int row) const;

protected:
    ReportView(AppContext& app, QWidget* parent);

    // Watches `reads` (and the shop profile when the report prints) and shows what build()
    // makes of them; to be called at the end of the report's constructor.
    void start(QList<ProviderBase*> reads, bool prints);
    // Makes the report's parts under `view`, and lays them out on it.
    virtual void build(QWidget* view) = 0;
    // The records under `keys` changed: whether the report followed them by itself; if not,
    // it is made again.
    virtual bool follow(const QStringList& keys);
    virtual QWidget* print(int row);
    bool hasProfile() const;

    // Follows in `rows` the records under `keys` of `list`, each row made by `make`: the model
    // hears of every row that comes, changes or goes, the table widens for it, `count(row,
    // sign)` counts it in (1) or out (-1) of the cards. False, with nothing done, where the
    // report is to be made again: from no row to rows or back (the box swaps its table and
    // its picture), or a new count of damaged records.
    template <typename Row, typename R, typename Make, typename Count>
    bool followRows(ReportRows<Row>& rows, const RecordList<R>* list, const QStringList& keys,
                    Make make, Count count);

    AppContext& m_app;
    QPointer<ReportCards> m_cards;
    QPointer<ReportBox> m_box;
    QPointer<ReportTableModel> m_model;
    QPointer<QWidget> m_empty;
    QPointer<QLabel> m_skipped; // the count of damaged records over an empty report
    int m_skippedCount = 0;     // the damaged records the report says it leaves out

private:
    ProviderSlot* m_slot = nullptr;
    ProviderWatch m_profileWatch;
    bool m_prints = false;
};

// The sales, purchase and due reports: three cards over "Opérations de ventes", "Opérations
// d'achats" or "Transactions dus", whose rows print their invoice.
class TransactionReportView : public ReportView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionReportView)

public:
    enum class Kind { Sales, Purchases, Dues };

    ~TransactionReportView() override;
    Kind kind() const { return m_kind; }
    bool canPrint(int row) const override;
    QString keyAt(int row) const override;
    int rowOf(const QString& key) const override;

protected:
    TransactionReportView(AppContext& app, Kind kind, QWidget* parent);
    void build(QWidget* view) override;
    bool follow(const QStringList& keys) override;
    QWidget* print(int row) override;

private:
    QStringList cardValues() const;
    // The cells of row `row`, made from its record; none for no row.
    std::optional<TransactionRow> rowAt(int row) const;

    Kind m_kind;
    ReportRows<TransactionEntry> m_rows;
    TransactionTotals m_totals;
};

// "Ventes": every stored sale.
class SalesReportWidget final : public TransactionReportView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesReportWidget)

public:
    explicit SalesReportWidget(AppContext& app, QWidget* parent = nullptr);
    ~SalesReportWidget() override;
};

// "Achats": every stored purchase.
class PurchaseReportWidget final : public TransactionReportView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseReportWidget)

public:
    explicit PurchaseReportWidget(AppContext& app, QWidget* parent = nullptr);
    ~PurchaseReportWidget() override;
};

// "Dus": every stored due collection.
class DueReportWidget final : public TransactionReportView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DueReportWidget)

public:
    explicit DueReportWidget(AppContext& app, QWidget* parent = nullptr);
    ~DueReportWidget() override;
};

// "Stock actuel": the catalogue in the store's order with each product's status and stock
// value; no action.
class CurrentStockWidget final : public ReportView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurrentStockWidget)

public:
    explicit CurrentStockWidget(AppContext& app, QWidget* parent = nullptr);
    ~CurrentStockWidget() override;

protected:
    void build(QWidget* view) override;
    bool follow(const QStringList& keys) override;

private:
    std::optional<StockRow> rowAt(int row) const;

    ReportRows<StockEntry> m_rows{RowOrder::StoreOrder};
};

// The shop's cash journal, newest first, with the balance after each entry; "Imprimer" opens
// the entry's invoice or details by its type.
class DailyTransaction final : public ReportView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DailyTransaction)

public:
    explicit DailyTransaction(AppContext& app, QWidget* parent = nullptr);
    ~DailyTransaction() override;

    bool canPrint(int row) const override;
    QString keyAt(int row) const override;
    int rowOf(const QString& key) const override;
    // What "Imprimer" of row `row` opens, whatever the profile.
    JournalPrint printOf(int row) const;

protected:
    void build(QWidget* view) override;
    bool follow(const QStringList& keys) override;
    QWidget* print(int row) override;

private:
    const DailyTransactionModel* entryAt(int row) const;
    // The shop's stored balance; empty while the profile is not read.
    QString balanceText() const;
    void showBalance();
    void showTotals();

    ReportRows<JournalEntry> m_rows;
    JournalTotals m_totals;
};

// "/reports": the tabs of the reports the active role may read, beside the report of the
// selected tab; only that report is built.
class SaleReports final : public QWidget, public KeptPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleReports)

public:
    static const QStringList& tabs();

    // `initialTab`: the tab to open on; "null" or empty for the default one.
    SaleReports(AppContext& app, const QString& initialTab, QWidget* parent = nullptr);
    ~SaleReports() override;

    // The tabs the role may read, in order.
    QStringList shownTabs() const;
    // Empty when none is selected.
    QString selectedTab() const { return m_selected; }
    QPushButton* tabButton(const QString& name) const;
    // Selects `name` as a tap on it does; a tab not shown is ignored.
    void selectTab(const QString& name);
    // The selected report; null when none.
    ReportView* report() const { return m_report; }
    // "Accès non autorisé!" when the role may read no report, else null.
    QLabel* refusal() const { return m_refusal; }
    MainFrame* frame() const { return m_frame; }
    // Whether the tabs stand above the report (a narrow window) rather than beside it.
    bool tabsAbove() const { return m_tabsAbove; }

    // The window width from which the tabs stand beside the report.
    static constexpr int kTabsBesideFrom = 1240;

    // Kept once left; opened again, it shows the tab it opens on.
    bool standsAsOpened() const override { return true; }
    void reopened() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The tab selected when the page opens on none: "Ventes", or the first the role may read.
    QString defaultTab() const;
    void restyleTabs();
    void placeTabs();

    AppContext& m_app;
    QList<QPair<QString, QPushButton*>> m_tabs;
    QString m_selected;
    QVBoxLayout* m_pane = nullptr;
    QWidget* m_tabPanel = nullptr;
    QWidget* m_paneWidget = nullptr;
    QBoxLayout* m_row = nullptr;
    QBoxLayout* m_tabColumn = nullptr;
    bool m_tabsAbove = false;
    QPointer<ReportView> m_report;
    // The report of the tab the page opens on, built, hidden and following its records while
    // another tab is shown: going back to it, or opening the page again, shows it at once.
    QPointer<ReportView> m_openingReport;
    QLabel* m_refusal = nullptr;
    MainFrame* m_frame = nullptr;
};

// "/Daily_Traction": the daily transactions report alone beside the sidebar.
class DailyTransactionScreen final : public QWidget, public KeptPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DailyTransactionScreen)

public:
    explicit DailyTransactionScreen(AppContext& app, QWidget* parent = nullptr);
    ~DailyTransactionScreen() override;

    // Nothing is chosen on it: always kept once left.
    bool standsAsOpened() const override { return true; }
    void reopened() override;

    DailyTransaction* report() const { return m_report; }
    MainFrame* frame() const { return m_frame; }

private:
    MainFrame* m_frame;
    DailyTransaction* m_report;
};

} // namespace tq
