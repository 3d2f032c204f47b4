#pragma once

#include "core/money.h"
#include "provider/provider.h"
#include "repository/collection_read.h"
#include "ui/shell/side_bar_widget.h"
#include "ui/shell/row_record.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QMenu;
class QStackedLayout;
class QTableView;

namespace tq {

struct AppContext;
class MainFrame;

// What tells one list of stored transactions (the sale list, the purchase list) from another.
struct TransactionListTexts {
    QString objectName; // the page's; its table and card are named after it
    QString title;
    QString empty;     // the message of the empty state
    QString dueHeader; // the due column's header
    QString unpaid;    // the status of a record that is not paid
    QString skipped;   // the count of unreadable records, "%1" standing for it
    SideBarEntry sideBarEntry = SideBarEntry::Dashboard;
    int cellLines = 1; // a cell's text wraps to this many lines before it is cut
};

// The rows of such a list over the records as the store gives them (oldest first): row 0 is the
// newest record. Columns: the position from 1, the date (its first ten characters), the invoice
// number, the party, the payment type, the total and the due in their shortest form, the
// status, and the row menu's column.
class TransactionListModelBase : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionListModelBase)

public:
    enum Column { Position, Date, Invoice, Name, PaymentType, Total, Due, Status, Menu };

    TransactionListModelBase(QString dueHeader, QString unpaid, QObject* parent = nullptr);
    ~TransactionListModelBase() override;

    // "Payé", or `unpaid`; a record without the paid flag is told by its due.
    static QString status(std::optional<bool> isPaid, Money due, const QString& unpaid);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The store key of the record in `row` (0 the newest); empty when there is no such row.
    virtual QString keyAt(int row) const = 0;

protected:
    // The text of a cell of `row` (0 the newest), null when there is no such row.
    virtual std::optional<QString> textAt(int row, int column) const = 0;

    QString m_dueHeader;
    QString m_unpaid;
};

template <class Record> class TransactionListModel final : public TransactionListModelBase {
public:
    using TransactionListModelBase::TransactionListModelBase;

    // `records` in the store's order; the list is shared, not copied.
    void setRecords(QList<Record> records)
    {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }
    const Record* recordAt(int row) const
    {
        if (row < 0 || row >= m_records.size())
            return nullptr;
        return &m_records.at(m_records.size() - 1 - row);
    }
    QString keyAt(int row) const override { return rowrecord::keyOf(recordAt(row)); }
    const QList<Record>& records() const { return m_records; }
    // What a row's cells show, the position apart.
    static QString cellText(const Record& record, int column, const QString& unpaid)
    {
        switch (column) {
        case Date:
            return record.purchaseDate.left(10);
        case Invoice:
            return record.invoiceNumber;
        case Name:
            return record.customerName;
        case PaymentType:
            return record.paymentType;
        case Total:
            return record.totalAmount.toString(Money::Format::Shortest);
        case Due:
            return record.dueAmount.toString(Money::Format::Shortest);
        case Status:
            return status(record.isPaid, record.dueAmount, unpaid);
        default:
            return {};
        }
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_records.size());
    }

protected:
    std::optional<QString> textAt(int row, int column) const override
    {
        const Record* record = recordAt(row);
        if (record == nullptr)
            return std::nullopt;
        if (column == Position)
            return QString::number(row + 1);
        return cellText(*record, column, m_unpaid);
    }

private:
    QList<Record> m_records;
};

// A page of stored transactions ("/saleList", "/purchaseList"): every record of the shop,
// newest first, each with its invoice ("Imprimer") and its edit screen ("Modifier"). It only
// reads. While the records load the card shows a progress indicator in place of the table, and
// their failure's text when the read fails; the sidebar and the top bar stay.
class TransactionList : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionList)

public:
    enum class Shown { Loading, Failed, Records, Empty };

    ~TransactionList() override;

    Shown shown() const { return m_shown; }
    QString failureText() const;
    MainFrame* frame() const { return m_frame; }
    QTableView* table() const { return m_table; }
    QWidget* emptyView() const { return m_empty; }
    // The count of unreadable records, hidden when every record could be read.
    QLabel* skippedLabel() const { return m_skipped; }

    // The row menu of `row`, built but not shown; its entries are disabled until the shop
    // profile has loaded, and it closes when one is chosen. It keeps the record that `row`
    // shows now and acts on that one wherever the record has moved meanwhile.
    QMenu* rowMenu(int row);
    // What the menu's entries open for the record shown in `row` now.
    QWidget* openInvoice(int row) { return openInvoiceFor(m_rows->keyAt(row)); }
    QWidget* openEdit(int row) { return openEditFor(m_rows->keyAt(row)); }
    // The same for the record stored under `key`: null when the profile has not loaded, and
    // null with a message when the record is gone.
    virtual QWidget* openInvoiceFor(const QString& key) = 0;
    virtual QWidget* openEditFor(const QString& key) = 0;

protected:
    // `model` is the page's; it takes it over.
    TransactionList(AppContext& app, const TransactionListTexts& texts,
                    TransactionListModelBase* model, QWidget* parent);

    // Shows `provider`'s records in `model`, now and at each of its changes.
    template <class Record>
    void follow(Provider<RecordList<Record>>& provider, TransactionListModel<Record>* model)
    {
        m_records = &provider;
        connect(&provider, &ProviderBase::changed, this,
                [this, &provider, model] { showRecords(provider, model); });
        m_recordsWatch = provider.watch();
        showRecords(provider, model);
    }
    bool profileLoaded() const;
    // The record of `model` stored under `key`, for a menu entry: null when the profile has
    // not loaded (it waits for it), and null with a message when the record is gone.
    template <class Record>
    const Record* recordFor(const TransactionListModel<Record>& model, const QString& key) const
    {
        if (!profileLoaded())
            return nullptr;
        const Record* record = rowrecord::find(&model.records(), key);
        if (record == nullptr)
            reportGone();
        return record;
    }
    void reportGone() const;

    AppContext& m_app;

private:
    template <class Record>
    void showRecords(const Provider<RecordList<Record>>& provider,
                     TransactionListModel<Record>* model)
    {
        const RecordList<Record>* records = provider.data();
        // While a reload runs the records already shown stay.
        model->setRecords(records != nullptr ? records->records : QList<Record>());
        if (records == nullptr)
            showPending(provider);
        else
            showLoaded(records->records.isEmpty(), records->skipped);
    }
    void showPending(const ProviderBase& provider);
    void showLoaded(bool empty, int skipped);
    void onClicked(const QModelIndex& index);
    // In a list whose cells wrap, a row grows to every line of its name.
    void growRows();

    TransactionListTexts m_texts;
    TransactionListModelBase* m_rows;
    ProviderBase* m_records = nullptr;
    ProviderWatch m_recordsWatch;
    ProviderWatch m_profileWatch;
    Shown m_shown = Shown::Loading;
    QStackedLayout* m_stack = nullptr; // in the card: the loading, the failure, the records
    QWidget* m_loading = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_recordsView = nullptr; // the table and the empty state
    MainFrame* m_frame = nullptr;
    QLabel* m_skipped = nullptr;
    QTableView* m_table = nullptr;
    QWidget* m_empty = nullptr;
    QHash<int, int> m_grown; // row → height, for the rows taller than the others
    int m_grownWidth = -1;   // the name column's width they were grown for
};

} // namespace tq
