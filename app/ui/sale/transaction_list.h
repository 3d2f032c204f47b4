#pragma once

#include "core/money.h"
#include "provider/provider.h"
#include "repository/collection_read.h"
#include "repository/live_collection.h"
#include "ui/shell/router.h"
#include "ui/shell/side_bar_widget.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QMenu;
class QStackedLayout;
class QTableView;

namespace tq {

struct AppContext;
class MainFrame;
class PersonalInformationModel;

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

// What a row's cells show of its record, read in place in the provider's list.
struct TransactionFields {
    const QString& date;
    const QString& invoice;
    const QString& name;
    const QString& paymentType;
    Money total;
    Money due;
    bool paid;

    template <class Record> static TransactionFields of(const Record& record)
    {
        // Records stored by this program carry the flag; one without it is told by its due.
        return {record.purchaseDate,
                record.invoiceNumber,
                record.customerName,
                record.paymentType,
                record.totalAmount,
                record.dueAmount,
                record.isPaid.value_or(record.dueAmount <= Money())};
    }
};

// The rows of such a list over the records as the store gives them (oldest first): row 0 is the
// newest record. Columns: the position from 1, the date (its first ten characters), the invoice
// number, the party, the payment type, the total and the due in their shortest form, the
// status, and the row menu's column; each is described once, in the table of
// transaction_list.cpp. The model keeps no copy of the records: row r is read in place in the
// provider's list, and a change is followed by the records it names.
class TransactionListModelBase : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionListModelBase)

public:
    enum Column {
        Position,
        Date,
        Invoice,
        Name,
        PaymentType,
        Total,
        Due,
        Status,
        Menu,
        ColumnCount
    };

    explicit TransactionListModelBase(TransactionListTexts texts, QObject* parent = nullptr);
    ~TransactionListModelBase() override;

    const TransactionListTexts& texts() const { return m_texts; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The store key of the record in `row` (0 the newest); empty when there is no such row.
    virtual QString keyAt(int row) const = 0;
    // The row of the record stored under `key`, or -1.
    virtual int rowOf(const QString& key) const = 0;
    // Whether the provider holds records (none while it loads first, or has failed).
    virtual bool holdsRecords() const = 0;
    // The rows of the provider's records as they stand, none while it has none.
    void reset();
    // The records under `keys` changed: the rows follow. Gives the keys of those shown now.
    virtual QStringList follow(const QStringList& keys) = 0;
    // What the cells of `row` show, null when there is no such row.
    virtual std::optional<TransactionFields> fieldsAt(int row) const = 0;
    // Each record's fields, in the store's order.
    virtual void
    forEachRecord(const std::function<void(const TransactionFields&)>& visit) const = 0;

protected:
    // The count of the provider's records now.
    virtual int recordCount() const = 0;
    // The rows follow the record at `at` in the provider's list, `found` there now or gone,
    // the list having held `was` records; false when that does not tell how.
    bool followRecord(qsizetype at, bool found, int was);

    TransactionListTexts m_texts;

private:
    int m_count = 0; // the rows the views were told of
};

template <class Record> class TransactionListModel final : public TransactionListModelBase {
public:
    using TransactionListModelBase::TransactionListModelBase;

    // The provider whose records the rows show, read in place.
    void setProvider(const Provider<RecordList<Record>>* provider) { m_provider = provider; }

    bool holdsRecords() const override { return records() != nullptr; }
    QString keyAt(int row) const override
    {
        const Record* record = recordAt(row);
        return record != nullptr ? livetree::keyOf(*record) : QString();
    }
    int rowOf(const QString& key) const override
    {
        const RecordList<Record>* list = records();
        if (list == nullptr)
            return -1;
        bool found = false;
        const qsizetype at = livetree::indexOfKey(list->records, key, &found);
        return found ? int(list->records.size() - 1 - at) : -1;
    }
    QStringList follow(const QStringList& keys) override
    {
        QStringList shown;
        const RecordList<Record>* list = records();
        if (list == nullptr)
            return shown;
        const int was = rowCount();
        bool followed = true;
        for (const QString& key : keys) {
            bool found = false;
            const qsizetype at = livetree::indexOfKey(list->records, key, &found);
            if (found)
                shown.append(key);
            // Of several records named at once, each may have come, changed or gone: only
            // changes in place tell their rows.
            if (keys.size() == 1 || (found && list->records.size() == was))
                followed = followed && followRecord(at, found, was);
            else
                followed = false;
        }
        if (!followed)
            reset();
        return shown;
    }

    const Record* recordAt(int row) const
    {
        const RecordList<Record>* list = records();
        if (list == nullptr || row < 0 || row >= rowCount())
            return nullptr;
        // Row 0 is the list's last record.
        const qsizetype at = list->records.size() - 1 - row;
        return at >= 0 ? &list->records.at(at) : nullptr;
    }
    // The record stored under `key`, null when there is none (any more).
    const Record* recordOf(const QString& key) const
    {
        const RecordList<Record>* list = records();
        if (list == nullptr || key.isEmpty())
            return nullptr;
        bool found = false;
        const qsizetype at = livetree::indexOfKey(list->records, key, &found);
        return found ? &list->records.at(at) : nullptr;
    }

    std::optional<TransactionFields> fieldsAt(int row) const override
    {
        const Record* record = recordAt(row);
        if (record == nullptr)
            return std::nullopt;
        return TransactionFields::of(*record);
    }
    void forEachRecord(const std::function<void(const TransactionFields&)>& visit) const override
    {
        if (const RecordList<Record>* list = records()) {
            for (const Record& record : list->records)
                visit(TransactionFields::of(record));
        }
    }

protected:
    int recordCount() const override
    {
        const RecordList<Record>* list = records();
        return list != nullptr ? int(list->records.size()) : 0;
    }

private:
    const RecordList<Record>* records() const
    {
        return m_provider != nullptr ? m_provider->data() : nullptr;
    }

    const Provider<RecordList<Record>>* m_provider = nullptr;
};

// A page of stored transactions ("/saleList", "/purchaseList"): every record of the shop,
// newest first, each with its invoice ("Imprimer") and its edit screen ("Modifier"). It only
// reads. While the records load the card shows a progress indicator in place of the table, and
// their failure's text when the read fails; the sidebar and the top bar stay.
class TransactionList : public QWidget, public KeptPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionList)

public:
    enum class Shown { Loading, Failed, Records, Empty };

    ~TransactionList() override;

    // Nothing is chosen on it: always kept once left.
    bool standsAsOpened() const override { return true; }
    void reopened() override;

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
    // `model` is the page's; it takes it over. `records` is watched at once, so that a first
    // reading of them runs while the page is built.
    TransactionList(AppContext& app, TransactionListModelBase* model, ProviderBase& records,
                    QWidget* parent);

    // Shows `provider`'s records (the constructor's `records`) in `model`, now and at each of
    // its changes.
    template <class Record>
    void follow(Provider<RecordList<Record>>& provider, TransactionListModel<Record>* model)
    {
        model->setProvider(&provider);
        followRecords();
    }
    bool profileLoaded() const;
    // The shop profile, null while it loads.
    const PersonalInformationModel* profile() const;
    // Opens `page` over the list, and gives it.
    QWidget* pushPage(QWidget* page);
    // The record of `model` stored under `key`, for a menu entry: null when the profile has
    // not loaded (it waits for it), and null with a message when the record is gone.
    template <class Record>
    const Record* recordFor(const TransactionListModel<Record>& model, const QString& key) const
    {
        if (!profileLoaded())
            return nullptr;
        const Record* record = model.recordOf(key);
        if (record == nullptr)
            reportGone();
        return record;
    }
    void reportGone() const;

    AppContext& m_app;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void followRecords();
    // The records named changed: the rows follow them, the table stays.
    void onRecordsFollowed(const QStringList& keys);
    // The records' provider changed: what it holds is shown anew, unless the rows followed.
    void onRecordsChanged();
    void showRecords();
    void showPending();
    void showLoaded();
    void onClicked(const QModelIndex& index);
    // The position column fits its widest number.
    void fitPositions();
    // The amounts' columns fit their widest amount, from the largest amounts.
    void fitAmounts();
    // In a list whose cells wrap, a row grows to every line of its name: the rows in sight and
    // a screenful on each side are measured, the others when they come near.
    void growShownRows();
    // The same at once, whether the header has spread the columns or not.
    void growShownRowsNow();
    bool growRows(int from, int to);
    // Follows `by` rows inserted (or removed, below zero) at `from`.
    void shiftGrownRows(int from, int by);
    void clearGrownRows();

    TransactionListTexts m_texts;
    TransactionListModelBase* m_rows;
    ProviderBase* m_records = nullptr;
    ProviderWatch m_recordsWatch;
    ProviderWatch m_profileWatch;
    Shown m_shown = Shown::Loading;
    bool m_told = false;               // the provider's change now is one of records
    bool m_followed = false;           // and the rows have followed it
    bool m_stale = false;              // the records changed wholly while the page lay hidden
    QStackedLayout* m_stack = nullptr; // in the card: the loading, the failure, the records
    QWidget* m_loading = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_recordsView = nullptr; // the table and the empty state
    MainFrame* m_frame = nullptr;
    QLabel* m_skipped = nullptr;
    QTableView* m_table = nullptr;
    QWidget* m_empty = nullptr;
    QHash<int, int> m_grown;       // row → height, for the rows taller than the others
    QSet<int> m_measured;          // the rows measured for m_grownWidth
    QHash<QString, int> m_heights; // a name → the height of its lines in m_grownWidth
    int m_grownWidth = -1;         // the name column's width they were grown for
    bool m_growSoon = false;       // the rows are measured at the next turn
};

// The list of the records `Record` that `provider` holds, each opening its `Invoice` and its
// `Edit` screen; the side says its texts.
template <class Record, class Invoice, class Edit>
class TransactionListOn : public TransactionList {
public:
    using Model = TransactionListModel<Record>;

    Model* model() const { return m_model; }

    QWidget* openInvoiceFor(const QString& key) override
    {
        const Record* record = recordFor(*m_model, key);
        const PersonalInformationModel* shop = profile();
        if (record == nullptr || shop == nullptr)
            return nullptr;
        return pushPage(new Invoice(m_app, *record, *shop, false));
    }
    QWidget* openEditFor(const QString& key) override
    {
        const Record* record = recordFor(*m_model, key);
        return record != nullptr ? pushPage(new Edit(m_app, *record)) : nullptr;
    }

protected:
    TransactionListOn(AppContext& app, TransactionListTexts texts,
                      Provider<RecordList<Record>>& provider, QWidget* parent)
        : TransactionListOn(app, new Model(std::move(texts)), provider, parent)
    {
    }

private:
    TransactionListOn(AppContext& app, Model* model, Provider<RecordList<Record>>& provider,
                      QWidget* parent)
        : TransactionList(app, model, provider, parent)
        , m_model(model)
    {
        follow(provider, model);
    }

    Model* m_model;
};

} // namespace tq
