#pragma once

#include "model/money_entry.h"
#include "ui/shell/side_bar_widget.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractItemModel;
class QPushButton;
class QTableView;

namespace tq {

class ProviderBase;
class ProviderScope;

// The texts in which the expense and the income screens differ, the income side's English
// ones included.
struct MoneyTexts {
    SideBarEntry entry;
    // The new-entry and edit forms.
    QString newTitle;
    QString editTitle;
    QString subtitle;
    QString dateLabel;
    QString dateHint;
    QString partyLabel;
    QString newNoteHint;
    QStringList defaultCategories;
    // The lists.
    QString listTitle;
    QString categoryButton;
    QString newButton;
    QString totalLabel;
    QString between;
    QString paymentHeader;
    QString emptyList;
    QString skippedEntries; // followed by the count
    // The details panel.
    QString detailsTitle;
    QString detailsCategory;
    // The category page and its dialogs.
    QString categoryTitle;
    QString categoryNameHeader;
    QString pageSizeWord;
    QString editEntry;
    QString removing;
    QString removed;
    QString emptyCategories;
    QString dialogTitle;
    QString edited;
};

const MoneyTexts& moneyTexts(MoneySide side);

// The shared providers of a side: its records and its categories.
ProviderBase& entryProvider(ProviderScope& providers, MoneySide side);
ProviderBase& categoryProvider(ProviderScope& providers, MoneySide side);

// What a side's provider holds: the records in store order with the count of damaged ones it
// skipped; none while it holds nothing.
struct LoadedEntries {
    QList<MoneyEntry> records;
    int skipped = 0;
};
struct LoadedCategories {
    QList<MoneyCategory> records;
    int skipped = 0;
};
std::optional<LoadedEntries> loadedEntries(const ProviderScope& providers, MoneySide side);
std::optional<LoadedCategories> loadedCategories(const ProviderScope& providers, MoneySide side);

// The categories a form offers: the stored ones of its side in store order, or the side's
// defaults while none is stored or they cannot be read.
QStringList categoryChoices(MoneySide side, const std::optional<LoadedCategories>& loaded);

// A read-only table over `model` in the look of the lists: column `widths`, of which the
// `flexible` columns share what the table's width leaves (ColumnFit), a bold header, rows
// separated by thin lines, cells cut after two lines; its height follows its rows (fitTable).
QTableView* makeMoneyTable(QAbstractItemModel* model, const QList<int>& widths,
                           const QList<int>& flexible);
void fitTable(QTableView* table);
// A chip button of the lists' title rows.
QPushButton* chipButton(const QString& label);

} // namespace tq
