#pragma once

#include "core/money.h"
#include "model/money_entry.h"
#include "provider/provider.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace tq {

struct AppContext;
class DateBox;
class MainFrame;
class MoneyEntryForm;
class MoneyDetails;
class ProviderSlot;

namespace moneylist {

// The days from `from` to `to`, both included.
struct DayRange {
    QDate from;
    QDate to;

    bool contains(QDate day) const { return day >= from && day <= to; }
    bool operator==(const DayRange&) const = default;
};

// "Ce mois-ci", "Le mois dernier", "Mars", "Février", "Janvier".
QStringList monthOptions();
// The days a choice of the month drop-down stands for on `today`: this month up to today; the
// whole of last month; the whole of March, February or January of this year once that month
// has begun, else of the year before.
DayRange monthRange(const QString& option, QDate today);

// A record as the list reads it once: the local day of its date (none when the date does not
// read) and its amount (0 when it does not read).
struct Listed {
    MoneyEntry entry;
    std::optional<QDate> day;
    Money amount;
};
QList<Listed> listed(const QList<MoneyEntry>& entries);

// The search: "" keeps every record; otherwise the party or the category holds the text as
// typed (case, accents and blanks count).
bool matchesSearch(const MoneyEntry& entry, const QString& search);
// The positions of the rows shown, newest first: the records in range whose date reads, and
// those whose date does not read, that match the search.
QList<int> shownRows(const QList<Listed>& records, DayRange range, const QString& search);
// The sum of the amounts of the records in range whose date reads, whatever the search.
Money total(const QList<Listed>& records, DayRange range);

} // namespace moneylist

// The rows of an expense or income list.
class MoneyTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyTableModel)

public:
    enum Column { Number, Date, Party, Category, Note, PaymentType, Amount, Menu, ColumnCount };

    MoneyTableModel(QString paymentHeader, QObject* parent = nullptr);
    ~MoneyTableModel() override;

    void setEntries(QList<MoneyEntry> entries);
    const MoneyEntry* entryAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString m_paymentHeader;
    QList<MoneyEntry> m_entries;
};

// The list of an expense or income side: a month, two days and the total of the records
// between them, then the records newest first with a search.
class MoneyList : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyList)

public:
    enum class Shown { Loading, Failed, Entries };

    ~MoneyList() override;

    MoneySide side() const { return m_side; }
    Shown shown() const;
    QString failureText() const;
    moneylist::DayRange range() const { return m_range; }
    Money totalAmount() const { return m_total; }
    QString totalText() const;
    QLabel* totalLabel() const { return m_totalLabel; }
    QLabel* skippedLabel() const { return m_skipped; }
    MoneyTableModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    QWidget* emptyView() const { return m_empty; }
    QComboBox* monthDropDown() const { return m_month; }
    QComboBox* pageSizeDropDown() const { return m_pageSize; }
    DateBox* fromBox() const { return m_fromBox; }
    DateBox* toBox() const { return m_toBox; }
    QLineEdit* searchBox() const { return m_search; }
    QPushButton* categoryButton() const { return m_categoryButton; }
    QPushButton* newButton() const { return m_newButton; }
    MainFrame* frame() const { return m_frame; }

    void setSearchText(const QString& text);
    void chooseMonth(const QString& option);
    // A day picked for either end; the other end follows when they would cross.
    void setFromDay(QDate day);
    void setToDay(QDate day);

    // What the buttons and the row menu's entries open. The menu keeps the entry that `row`
    // shows now; openDetails() and openEdit() open the entry shown in `row` now.
    QWidget* openCategories();
    QWidget* openNew();
    QMenu* rowMenu(int row);
    MoneyDetails* openDetails(int row);
    MoneyEntryForm* openEdit(int row);
    // The same for the entry stored under `key`; null with a message when it is gone.
    MoneyDetails* openDetailsFor(const QString& key);
    MoneyEntryForm* openEditFor(const QString& key);

protected:
    MoneyList(AppContext& app, MoneySide side, QWidget* parent);

private:
    // Shows the entries in hand; false without.
    bool refresh();
    void fill();
    void showPickedDays();
    void onClicked(const QModelIndex& index);
    // The entry stored under `key`, among every entry of the side; null with a message when
    // it is gone.
    const MoneyEntry* entryFor(const QString& key) const;

    AppContext& m_app;
    MoneySide m_side;
    QString m_searchText;
    moneylist::DayRange m_range;
    QList<moneylist::Listed> m_records;
    Money m_total;

    ProviderSlot* m_slot = nullptr;
    MainFrame* m_frame;
    QComboBox* m_month;
    DateBox* m_fromBox;
    DateBox* m_toBox;
    QLabel* m_totalLabel;
    QLabel* m_skipped;
    QComboBox* m_pageSize;
    QLineEdit* m_search;
    QPushButton* m_categoryButton;
    QPushButton* m_newButton;
    QVBoxLayout* m_body;
    MoneyTableModel* m_model;
    QTableView* m_table;
    QWidget* m_empty = nullptr;
};

// "/expenses".
class ExpensesList final : public MoneyList {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpensesList)

public:
    explicit ExpensesList(AppContext& app, QWidget* parent = nullptr);
    ~ExpensesList() override;
};

// "/Income".
class IncomeList final : public MoneyList {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncomeList)

public:
    explicit IncomeList(AppContext& app, QWidget* parent = nullptr);
    ~IncomeList() override;
};

} // namespace tq
