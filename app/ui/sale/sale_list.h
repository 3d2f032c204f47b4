#pragma once

#include "model/transaction_model.h"
#include "provider/provider.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QMenu;
class QStackedLayout;
class QTableView;

namespace tq {

struct AppContext;
class MainFrame;

// The rows of the sale list over the sales as the store gives them (oldest first): row 0 is the
// newest sale. Columns: the position from 1, the date (its first ten characters), the invoice
// number, the customer, the payment type, the total and the due in their shortest form, the
// status, and the row menu's column.
class SaleListModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleListModel)

public:
    enum Column { Position, Date, Invoice, Name, PaymentType, Total, Due, Status, Menu };

    explicit SaleListModel(QObject* parent = nullptr);
    ~SaleListModel() override;

    // `sales` in the store's order; the list is shared, not copied.
    void setSales(QList<SaleTransactionModel> sales);
    const SaleTransactionModel* saleAt(int row) const;

    // What a row's cells show; "Payé" or "Du" for the status (without the paid flag, "Du"
    // while something is due).
    static QString cellText(const SaleTransactionModel& sale, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<SaleTransactionModel> m_sales;
};

// "/saleList": every stored sale of the shop, newest first, each with its invoice ("Imprimer")
// and its edit screen ("Modifier"). It only reads. While the sales load the whole screen is a
// progress indicator, and their failure's text when the read fails.
class SaleList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleList)

public:
    enum class Shown { Loading, Failed, Sales, Empty };

    explicit SaleList(AppContext& app, QWidget* parent = nullptr);
    ~SaleList() override;

    Shown shown() const { return m_shown; }
    QString failureText() const;
    MainFrame* frame() const { return m_frame; }
    QTableView* table() const { return m_table; }
    SaleListModel* model() const { return m_model; }
    QWidget* emptyView() const { return m_empty; }
    // "Ventes illisibles non affichées : N", hidden when every sale could be read.
    QLabel* skippedLabel() const { return m_skipped; }

    // The row menu of `row`, built but not shown; its entries are disabled until the shop
    // profile has loaded.
    QMenu* rowMenu(int row);
    // What the menu's entries open; null when the row or the profile is not there.
    QWidget* openInvoice(int row);
    QWidget* openEdit(int row);

private:
    void refresh();
    void onClicked(const QModelIndex& index);

    AppContext& m_app;
    ProviderWatch m_salesWatch;
    ProviderWatch m_profileWatch;
    Shown m_shown = Shown::Loading;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_failure = nullptr;
    MainFrame* m_frame = nullptr;
    QLabel* m_skipped = nullptr;
    QTableView* m_table = nullptr;
    SaleListModel* m_model = nullptr;
    QWidget* m_empty = nullptr;
};

} // namespace tq
