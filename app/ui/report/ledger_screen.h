#pragma once

#include "model/customer_model.h"
#include "model/personal_information_model.h"
#include "model/transaction_model.h"
#include "provider/provider.h"
#include "ui/report/ledger_figures.h"
#include "ui/report/report_table.h"
#include "ui/shell/followed_rows.h"
#include "ui/shell/router.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace tq {

struct AppContext;
class MainFrame;
class ProviderSlot;

// The present moment as the ledger's periods count from it; tests set their own.
using LedgerClock = std::function<QDateTime()>;

// "Détails du régistre": one party's sales (a buyer) or purchases (a supplier) over a period,
// with their totals; each record opens its invoice. A modal dialog that a tap outside does
// not close; it hides while the invoice it opened is shown and comes back with its "Annuler".
class LedgerDetailsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LedgerDetailsDialog)

public:
    // `sales` or `purchases`: the party's own, in store order; the dialog keeps them as they
    // were when it opened.
    LedgerDetailsDialog(AppContext& app, const CustomerModel& party,
                        const PersonalInformationModel& profile, QList<SaleTransactionModel> sales,
                        QList<PurchaseTransactionModel> purchases, LedgerClock clock,
                        QWidget* parent);
    ~LedgerDetailsDialog() override;

    bool isSupplier() const { return m_supplier; }
    ReportCards* cards() const { return m_cards; }
    QComboBox* periodBox() const { return m_periods; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* phoneLabel() const { return m_phone; }
    ReportTableModel* model() const { return m_model; }
    ReportTableView* table() const { return m_table; }
    // The empty-state view that stands in the table's place while the period holds no record.
    QWidget* emptyView() const { return m_empty; }
    QToolButton* closeButton() const { return m_close; }
    QString period() const { return m_period; }

    // Chooses a period as the drop-down does.
    void choosePeriod(const QString& period);
    // The menu of row `row`, built but not shown: "Imprimer", for the record that `row` shows
    // now, whatever period is chosen meanwhile.
    QMenu* rowMenu(int row);
    // Opens the invoice of row `row` on top, as a tap on its cells or "Imprimer" does; gives
    // the page pushed, null for no such row.
    QWidget* openRecord(int row);
    // The same for the sale or purchase stored under `key`; null with a message when the
    // dialog holds no such record.
    QWidget* openRecordFor(const QString& key);

private:
    void showPeriod();
    void onRouterChanged(QWidget* page);
    // The store key of the record of row `row`; empty for none.
    QString keyAt(int row) const;

    AppContext& m_app;
    CustomerModel m_party;
    PersonalInformationModel m_profile;
    QList<SaleTransactionModel> m_sales;
    QList<PurchaseTransactionModel> m_purchases;
    LedgerClock m_clock;
    bool m_supplier;
    QString m_period;
    LedgerDetails m_details;
    bool m_awaitingReturn = false;

    ReportCards* m_cards;
    QComboBox* m_periods;
    QLabel* m_name;
    QLabel* m_phone;
    ReportTableModel* m_model;
    ReportTableView* m_table;
    QWidget* m_empty = nullptr;
    QToolButton* m_close;
};

// "/ledger": the parties by type with what each bought from or sold to the shop and what each
// owes, under the total cards of the type; "Montrer >" opens a party's details. It only reads.
// A change of sales or purchases moves the figures by what the records it names counted and
// count now, and reworks the rows of their parties; a change of parties their rows.
class LedgerScreen final : public QWidget, public KeptPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LedgerScreen)

public:
    explicit LedgerScreen(AppContext& app, QWidget* parent = nullptr);
    ~LedgerScreen() override;

    // Kept once left while it shows no party's details; opened again, it shows every party
    // ("Tout").
    bool standsAsOpened() const override;
    void reopened() override;

    void setClock(LedgerClock clock) { m_clock = std::move(clock); }
    MainFrame* frame() const { return m_frame; }
    ProviderSlot* slot() const { return m_slot; }
    // The parts shown; null while the lists load or failed.
    QComboBox* typeBox() const { return m_typeBox; }
    ReportCards* cards() const { return m_cards; }
    ReportBox* box() const { return m_box; }
    ReportTableModel* model() const { return m_model; }
    QWidget* emptyView() const;
    // The lines on damaged records, in the order sales, purchases, parties.
    QList<QLabel*> skippedLabels() const;

    QString selectedType() const { return m_type; }
    // Chooses a party type as the drop-down does.
    void selectType(const QString& type);
    // Whether "Montrer >" of row `row` opens the details now: the shop profile has loaded.
    bool canShowDetails(int row) const;
    // "Montrer >" of row `row`: the dialog shown, or null when the tap does nothing.
    LedgerDetailsDialog* showDetails(int row);
    // The same for the party stored under `key`; null with a message when it is gone.
    LedgerDetailsDialog* showDetailsFor(const QString& key);
    LedgerDetailsDialog* details() const { return m_details; }

private:
    QWidget* build(QWidget* parent);
    // Shows the parties of `type`, the drop-down saying so.
    void setType(const QString& type);
    void showType();
    QList<QPair<QString, QString>> cardTexts() const;
    // Follows the records under `keys` of `provider`; false when the page has to be made again.
    bool follow(ProviderBase* provider, const QStringList& keys);
    // Makes the rows of the parties under `keys` again.
    void followRows(const QList<CustomerModel>& parties, const QStringList& keys);
    // The skipped records of the sales, purchases and parties.
    QList<int> skippedCounts() const;
    // Starts counting the figures of the lists in hand on the pool, while the page is made.
    void countAhead();
    // The figures counted ahead when they were counted from the lists in hand now, else
    // counted here.
    LedgerFigures takeFigures();

    // The lists being counted, held until their figures are taken.
    struct FiguresAhead;

    AppContext& m_app;
    LedgerClock m_clock;
    ProviderWatch m_profileWatch;
    QString m_type;
    LedgerFigures m_figures;
    std::unique_ptr<FiguresAhead> m_ahead;
    FollowedRows<LedgerRow> m_rows{RowOrder::StoreOrder};
    QList<int> m_skippedCounts;

    MainFrame* m_frame = nullptr;
    ProviderSlot* m_slot = nullptr;
    QPointer<QComboBox> m_typeBox;
    QPointer<QVBoxLayout> m_cardsHolder;
    QPointer<QVBoxLayout> m_boxHolder;
    QPointer<ReportCards> m_cards;
    QPointer<ReportBox> m_box;
    QPointer<ReportTableModel> m_model;
    QList<QPointer<QLabel>> m_skipped;
    QPointer<LedgerDetailsDialog> m_details;
};

} // namespace tq
