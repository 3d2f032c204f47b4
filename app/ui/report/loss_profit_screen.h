#pragma once

#include "model/transaction_model.h"
#include "ui/report/loss_profit_figures.h"
#include "ui/report/report_table.h"
#include "ui/shell/followed_rows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/router.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QToolButton;

namespace tq {

struct AppContext;
class ProviderSlot;

// The profit or loss of each line of one sale, their totals, the discount and the sale's stored
// result. A modal dialog that scrolls and that a tap outside does not close.
class LossProfitDetails final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LossProfitDetails)

public:
    LossProfitDetails(const SaleTransactionModel& sale, QWidget* parent);
    ~LossProfitDetails() override;

    QLabel* title() const { return m_title; }
    // The lines, then the "Total" row.
    ReportTableModel* model() const { return m_model; }
    ReportTableView* table() const { return m_table; }
    // The values of "Bénéfice total", "Perte totale" and "Remise totale".
    QList<QLabel*> summaryValues() const { return m_summary; }
    QFrame* resultBox() const { return m_result; }
    QLabel* resultLabel() const { return m_resultLabel; }
    QLabel* resultValue() const { return m_resultValue; }
    bool isLoss() const { return m_loss; }
    QToolButton* closeButton() const { return m_close; }

private:
    SaleProfit m_profit;
    bool m_loss;
    QLabel* m_title;
    ReportTableModel* m_model;
    ReportTableView* m_table;
    QList<QLabel*> m_summary;
    QFrame* m_result;
    QLabel* m_resultLabel;
    QLabel* m_resultValue;
    QToolButton* m_close;
};

// "/Loss_Profit": every stored sale, newest first, with its amount, what was paid and is due
// and its stored profit or loss, under five cards; "Montrer >" opens a sale's details. It only
// reads. A change of sales reworks the rows and cards of the sales it names, not the page.
class LossProfitScreen final : public QWidget, public KeptPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LossProfitScreen)

public:
    explicit LossProfitScreen(AppContext& app, QWidget* parent = nullptr);
    ~LossProfitScreen() override;

    // Kept once left while no sale's details are open.
    bool standsAsOpened() const override;
    void reopened() override;

    // Stands for the whole page: a progress indicator, the error's text, or the page.
    ProviderSlot* slot() const { return m_slot; }
    // The parts shown; null while the sales load or failed.
    MainFrame* frame() const { return m_frame; }
    ReportCards* cards() const { return m_cards; }
    ReportBox* box() const { return m_box; }
    ReportTableModel* model() const { return m_model; }
    QWidget* emptyView() const;
    QLabel* skippedLabel() const;

    // "Montrer >" of row `row` (from 0, newest first): the dialog shown; null for no such row.
    LossProfitDetails* showDetails(int row);
    // The same for the sale stored under `key`; null with a message when it is gone.
    LossProfitDetails* showDetailsFor(const QString& key);
    LossProfitDetails* details() const { return m_details; }

private:
    QWidget* build(QWidget* parent);
    // Follows the sales under `keys`; false when the page has to be made again.
    bool follow(const QStringList& keys);
    void showTotals();
    void takeAmounts(const LossProfitRow& row);
    static void takeAmounts(std::array<LongestAmount, 5>& longest, const LossProfitRow& row);
    // The fitted columns `row` makes wider, as bits of their numbers.
    int widenFor(const LossProfitRow& row);
    // The sale of row `row`, or stored under `key`, as the provider holds it now; null for none.
    const SaleTransactionModel* saleAt(int row) const;
    const SaleTransactionModel* saleOf(const QString& key) const;
    void fitWidened(int columns);

    AppContext& m_app;
    FollowedRows<LossProfitRow> m_rows;
    LossProfitTotals m_totals;
    std::array<LongestAmount, 5> m_longest; // the amount columns, 4 to 8
    QString m_longestInvoice;
    int m_skipped = 0;
    ProviderSlot* m_slot;
    QPointer<MainFrame> m_frame;
    QPointer<ReportCards> m_cards;
    QPointer<ReportBox> m_box;
    QPointer<ReportTableModel> m_model;
    QPointer<ReportTableView> m_table;
    QPointer<LossProfitDetails> m_details;
};

} // namespace tq
