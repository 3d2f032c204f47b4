/*
 * Holds what differs between expenses and incomes, so that pages can be written once and take a
 * MoneySide. moneyTexts() gives the wording, and the provider and loaded functions pick the
 * matching data source and turn its records into a common type. Callers pass the provider to
 * whatever watches it and read the data through loadedEntries() or loadedCategories(), which give
 * nothing while there is no list. The table helpers work as a pair: makeMoneyTable() turns
 * scrolling off, so fitTable() has to run after each change of rows.
 */
#include "ui/money/money_side.h"

#include "provider/provider_scope.h"
#include "ui/shell/column_fit.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace tq {

// Both tables are built once, on the first call, and live until the program ends, so callers may
// keep the reference.
const MoneyTexts& moneyTexts(MoneySide side)
{
    // The values are matched to the fields of MoneyTexts by position alone. Nearly all are
    // strings, so two swapped lines would still compile and show the wrong words; a new field
    // needs its value at the same place in both tables.
    static const MoneyTexts expense = {
        SideBarEntry::Expenses,
        u"Nouvelle dépense"_s,
        u"Dépense"_s,
        u"Ajouter/Mettre à jour la liste des dépenses"_s,
        u"Date de dépense"_s,
        u"Entrer la date de dépense"_s,
        u"Dépense pour"_s,
        u"Entrer une note"_s,
        {u"Accessoires"_s, u"Ordinateur"_s, u"Accessoires de bureau"_s, u"Déjeuner"_s},
        u"Liste des dépenses"_s,
        u"Catégorie de dépenses"_s,
        u"Nouvelles dépenses"_s,
        u"Dépense totale"_s,
        u"et"_s,
        u"Type de paiment"_s,
        u"Aucune dépense trouvée"_s,
        u"Dépenses illisibles non affichées : "_s,
        u"Détails des dépenses"_s,
        u"Catégorie"_s,
        u"Liste des catégories de dépenses"_s,
        u"Nom de catégorie"_s,
        u" articles"_s,
        u"Modifier"_s,
        u"Suppression.."_s,
        u"Fait"_s,
        u"Aucune catégorie de dépenses trouvée"_s,
        u"Saisir la catégorie de dépenses"_s,
        u"Modifier avec succès"_s,
    };
    // Same order as the expense table. The text for skipped records ends in a blank because the
    // list page appends the count: "Revenus illisibles non affichés : 2".
    static const MoneyTexts income = {
        SideBarEntry::Income,
        u"Revenu"_s,
        u"Revenu"_s,
        u"Ajouter/Mettre à jour la liste des revenus"_s,
        u"Date de revenu"_s,
        u"Entrez la date de revenu"_s,
        u"Revenu pour"_s,
        u"Entrer une remarque"_s,
        {u"Accessories"_s, u"Ordinateur"_s, u"Accessoires de bureau"_s, u"Déjeuner"_s},
        u"Liste des revenus"_s,
        u"Catégorie de revenu"_s,
        u"Nouveau revenu"_s,
        u"Revenu total"_s,
        u"Et"_s,
        u"Type de paiement"_s,
        u"Aucun revenu trouvé"_s,
        u"Revenus illisibles non affichés : "_s,
        u"Détails du revenu"_s,
        u"Categorie"_s,
        u"Liste des catégories de revenu"_s,
        u"Category Name"_s,
        u" Articles"_s,
        u"Edit"_s,
        u"Deleting.."_s,
        u"Done"_s,
        u"Aucune catégorie de revenu trouvée"_s,
        u"Entrez la catégorie de revenu"_s,
        u"Modification réussie"_s,
    };
    return side == MoneySide::Expense ? expense : income;
}

// Returns the common base, so a caller such as the list page can watch either side without knowing
// the record type.
ProviderBase& entryProvider(ProviderScope& providers, MoneySide side)
{
    if (side == MoneySide::Expense)
        return providers.expenseProvider;
    return providers.incomeProvider;
}

ProviderBase& categoryProvider(ProviderScope& providers, MoneySide side)
{
    if (side == MoneySide::Expense)
        return providers.expenseCategoryProvider;
    return providers.incomeCategoryProvider;
}

namespace {

// The caller names Loaded, and T follows from the argument. A null list gives no value, while a
// list without records gives a value with no records, so callers can tell "not loaded" from
// "empty". The skipped count is passed on unchanged.
template <typename Loaded, typename T> std::optional<Loaded> loaded(const RecordList<T>* list)
{
    if (list == nullptr)
        return std::nullopt;
    Loaded out;
    out.records.reserve(list->records.size());
    for (const T& record : list->records)
        out.records.append(decltype(out.records)::value_type::of(record));
    out.skipped = list->skipped;
    return out;
}

} // namespace

// Converts the whole list on each call, so the result is a copy that later provider changes do not
// touch.
std::optional<LoadedEntries> loadedEntries(const ProviderScope& providers, MoneySide side)
{
    if (side == MoneySide::Expense)
        return loaded<LoadedEntries>(providers.expenseProvider.data());
    return loaded<LoadedEntries>(providers.incomeProvider.data());
}

std::optional<LoadedCategories> loadedCategories(const ProviderScope& providers, MoneySide side)
{
    if (side == MoneySide::Expense)
        return loaded<LoadedCategories>(providers.expenseCategoryProvider.data());
    return loaded<LoadedCategories>(providers.incomeCategoryProvider.data());
}

// The default names stand in both when nothing is loaded and when the loaded list is empty. A
// single stored category is enough to replace them all; stored names keep their order and any
// duplicates.
QStringList categoryChoices(MoneySide side, const std::optional<LoadedCategories>& loaded)
{
    if (!loaded || loaded->records.isEmpty())
        return moneyTexts(side).defaultCategories;
    QStringList names;
    names.reserve(loaded->records.size());
    for (const MoneyCategory& category : loaded->records)
        names.append(category.categoryName);
    return names;
}

namespace {

// Shared by makeMoneyTable() and fitTable(): if the two used different heights, the table would
// cut off rows or leave a gap.
constexpr int kRowHeight = 56;

} // namespace

// The numbers in `flexible` are column positions, as in `widths`. The table has no parent yet; the
// caller's layout gives it one.
QTableView* makeMoneyTable(QAbstractItemModel* model, const QList<int>& widths,
                           const QList<int>& flexible)
{
    auto* table = new QTableView;
    table->setModel(model);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    styleRecordTable(table);
    // Fixed rows keep to the default size whatever their text, which is what lets fitTable()
    // multiply instead of measuring.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    new ColumnFit(table, widths, flexible);
    return table;
}

// Three rows take 3 * 56 = 168, plus the header and 2. The height is set once and does not follow
// the model, and without a model only the header and the 2 remain.
void fitTable(QTableView* table)
{
    const int rows = table->model() != nullptr ? table->model()->rowCount() : 0;
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() + rows * kRowHeight + 2);
}

QPushButton* chipButton(const QString& label)
{
    auto* button = new QPushButton(u" "_s + label + u" "_s);
    // A dynamic property that a style sheet can select on, to style these buttons apart from
    // others.
    button->setProperty("chip", true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    return button;
}

} // namespace tq
