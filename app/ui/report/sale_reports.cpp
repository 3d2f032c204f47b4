/*
 * Builds the tabbed reports page, with its lists of sales, purchases, dues, stock and journal
 * entries, and the separate journal screen. A view's start() hands its providers to a slot, whose
 * maker calls build(); that turns the records into small keyed entries, sums the totals and fills
 * cards and a table. The table's texts are made on demand by finding the full record again through
 * the entry's key. When records change, follow() patches entries, totals and table in place, or
 * returns false when the report can't be patched. Printing goes from a row's menu through the key
 * to an invoice page or a details dialog.
 */
#include "ui/report/sale_reports.h"

#include "cloud/sign_in_state.h"
#include "provider/provider_scope.h"
#include "ui/invoice/due_invoice.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/money/money_details.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/report_table.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/router.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <utility>

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The lines of text a table row holds, passed to ReportBox; the journal's table uses this count as
// well as the three transaction reports.
constexpr int kTransactionLines = 2;
constexpr int kStockLines = 2;
// The longest text of the date columns, which are never cut; the amount columns fit the
// widest amount they hold.
const QString kWidestDate = u"0000-00-00"_s;

// The records `provider` holds; null while it has none.
template <typename T> const RecordList<T>* recordsOf(const Provider<RecordList<T>>& provider)
{
    return provider.data();
}

// The record `provider` holds under `key`; null for none.
template <typename T> const T* recordOf(const Provider<RecordList<T>>& provider, const QString& key)
{
    // The result points into the provider's own list, so it is good only until that list changes.
    // The views therefore keep keys and look the record up again for each cell or print. An empty
    // key is answered with null without a search.
    const RecordList<T>* list = provider.data();
    if (list == nullptr || key.isEmpty())
        return nullptr;
    bool found = false;
    const qsizetype at = livetree::indexOfKey(list->records, key, &found);
    return found ? &list->records.at(at) : nullptr;
}

// The rows of `list` made by `make` (every record has its row).
template <typename Row, typename R, typename Make>
void resetRows(ReportRows<Row>& rows, const RecordList<R>* list, Make make)
{
    // ReportRows takes a maker that returns an optional row; this wrapper fills it for each
    // record, so that `make` can return a plain row.
    const auto kept = [&make](const R& record) {
        return std::optional<Row>(make(record));
    };
    // A provider without data is handled as an empty list, so that no rows of an earlier build are
    // kept.
    if (list)
        rows.reset(list->records, kept);
    else
        rows.reset(QList<R>(), kept);
}

// The longest of the texts `text` gives of `items` (the first of that length, as the rows
// show them: from the last item when `newestFirst`), found by the lengths `length` gives: a year
// of sales is not written out to fit a column.
template <typename T, typename Length, typename Text>
QString longestOf(const QList<T>& items, bool newestFirst, Length length, Text text)
{
    // Only a strictly longer item replaces the one found. With lengths 5, 5, 3 and `newestFirst`,
    // the scan meets 3, then the second 5, then the first 5, and keeps the second. Items of length
    // 0 are never taken, so an empty list or one of empty texts gives an empty string.
    qsizetype most = 0;
    const T* longest = nullptr;
    const auto look = [&](const T& item) {
        if (const qsizetype n = length(item); n > most) {
            most = n;
            longest = &item;
        }
    };
    if (newestFirst)
        std::for_each(items.crbegin(), items.crend(), look);
    else
        std::for_each(items.cbegin(), items.cend(), look);
    return longest ? text(*longest) : QString();
}

// An amount of a record, and whether its cell shows a zero blank.
template <typename T> struct AmountColumn {
    // A pointer to the member, so that one scan can read several amounts of the same record type.
    Money T::*amount;
    bool blankZero = false;
};

// The longest of each amount of `items` as the cells write it (the first of that length, as
// the rows show them), all found in one pass over the records.
template <typename T, size_t N>
std::array<QString, N> longestAmounts(const QList<T>& items, bool newestFirst,
                                      const std::array<AmountColumn<T>, N>& columns)
{
    // The braces start the lengths at zero and the pointers at null. A pointer still null after
    // the scan means that the column shows no text at all, and its result stays empty.
    std::array<qsizetype, N> most{};
    std::array<const T*, N> longest{};
    const auto look = [&](const T& item) {
        for (size_t i = 0; i < N; ++i) {
            const Money amount = item.*(columns[i].amount);
            // A zero that its cell leaves blank counts as length 0 and so never widens the column.
            // shownLength() has to agree with the toString() used below, or the wrong record would
            // be picked as the longest.
            const qsizetype n = columns[i].blankZero && amount == Money() ? 0 : shownLength(amount);
            if (n > most[i]) {
                most[i] = n;
                longest[i] = &item;
            }
        }
    };
    if (newestFirst)
        std::for_each(items.crbegin(), items.crend(), look);
    else
        std::for_each(items.cbegin(), items.cend(), look);
    std::array<QString, N> texts;
    for (size_t i = 0; i < N; ++i) {
        if (longest[i])
            texts[i] = (longest[i]->*(columns[i].amount)).toString();
    }
    return texts;
}

// The longest text `text` of `items`.
template <typename T> QString longestText(const QList<T>& items, bool newestFirst, QString T::*text)
{
    return longestOf(
        items, newestFirst, [text](const T& item) { return (item.*text).size(); },
        [text](const T& item) { return item.*text; });
}

// Shows `details` as a dialog of its own, gone once closed.
QWidget* openDetails(MoneyDetails* details)
{
    // The dialog deletes itself when it closes, so the returned pointer must not be kept beyond
    // that.
    details->setAttribute(Qt::WA_DeleteOnClose);
    details->open();
    return details;
}

// Lays `parts`, made under `view`, out in a column on it.
void column(QWidget* view, std::initializer_list<QWidget*> parts)
{
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // A report's box takes the room its table can fill; the rest stays below.
    for (QWidget* part : parts) {
        // Null parts are skipped. The cast gives the growing share to a ReportBox alone; the cards
        // and the journal's plain empty-state frame keep a factor of 0 and so stay at the top.
        if (part)
            layout->addWidget(part, qobject_cast<ReportBox*>(part) ? 1 : 0);
    }
    layout->addStretch(0);
}

QIcon menuIcon()
{
    return theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 16);
}

// The words of each report that differ, by kind.
struct TransactionWords {
    // The first card counts the records and the third sums their amounts. The second card's label
    // is the same for each kind, so build() writes it itself.
    QString firstCard;
    QString thirdCard;
    QString heading;
    QString dueHeader;
    // Used twice by build(): given to transactionCell() for the cells, and measured as the text
    // that the status column must hold.
    QString unpaid;
    QString skipped;
};

TransactionWords wordsOf(TransactionReportView::Kind kind)
{
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // added later. The empty words at the end serve only a value outside the enum.
    switch (kind) {
    case TransactionReportView::Kind::Sales:
        return {u"Ventes totale"_s, u"Montant total"_s, u"Opérations de ventes"_s,
                u"Dus"_s,           u"Dus"_s,           u"Ventes illisibles non affichées"_s};
    case TransactionReportView::Kind::Purchases:
        return {u"Vente totale"_s,
                u"Montant total"_s,
                u"Opérations d'achats"_s,
                u"Du"_s,
                u"Du"_s,
                u"Achats illisibles non affichés"_s};
    case TransactionReportView::Kind::Dues:
        return {u"Vente totale"_s, u"Total payé"_s, u"Transactions dus"_s,
                u"Due"_s,          u"Du"_s,         u"Transactions illisibles non affichées"_s};
    }
    return {};
}

// The invoice page of a stored sale, purchase or due collection.
QWidget* invoiceOf(AppContext& app, const SaleTransactionModel& sale,
                   const PersonalInformationModel& profile)
{
    // The three overloads let the generic code in TransactionReportView::print() and the journal's
    // switch ask for a page by the record's type alone. No parent is given here; both print()
    // methods hand the page to the router.
    return new SaleInvoice(app, sale, profile, false);
}

QWidget* invoiceOf(AppContext& app, const PurchaseTransactionModel& purchase,
                   const PersonalInformationModel& profile)
{
    return new PurchaseInvoice(app, purchase, profile, false);
}

QWidget* invoiceOf(AppContext& app, const DueTransactionModel& due,
                   const PersonalInformationModel& profile)
{
    return new DueInvoice(app, due, profile);
}

// Calls `f` with the provider of the records a transaction report of `kind` lists, the maker
// of their entries and that of their rows' cells.
template <typename F> auto withTransactions(ProviderScope& p, TransactionReportView::Kind kind, F f)
{
    // `f` is compiled for all three providers, so it must accept each record type and return the
    // same type for each, or the `auto` result can't be deduced. Dues leave the switch and take
    // the last return, which also gives the function a result on every path.
    switch (kind) {
    case TransactionReportView::Kind::Sales:
        return f(p.transitionProvider, &saleEntry, &saleRow);
    case TransactionReportView::Kind::Purchases:
        return f(p.purchaseTransitionProvider, &purchaseEntry, &purchaseRow);
    case TransactionReportView::Kind::Dues:
        break;
    }
    return f(p.dueTransactionProvider, &dueEntry, &dueRow);
}

} // namespace

// ReportView

ReportView::ReportView(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
}

ReportView::~ReportView() = default;

// Called by the constructors of the concrete reports and not by ReportView's own: the maker below
// calls the virtual build(), which would not reach the override while only the base is
// constructed.
void ReportView::start(QList<ProviderBase*> reads, bool prints)
{
    // Set before the slot is made, since rowMenu() reads it. A report that prints also watches the
    // profile, which its invoices need, and holds that watch in a member; the stock report does
    // neither.
    m_prints = prints;
    if (prints)
        m_profileWatch = m_app.providers.profileDetailsProvider.watch();
    // The report is made in its place, under the slot, and the slot under this view.
    m_slot = new ProviderSlot(
        std::move(reads),
        [this](QWidget* parent) {
            // Each build starts from null, because build() need not set every pointer: the journal
            // without entries makes no cards, model or box. The accessors and follow() test these
            // pointers, and would otherwise reach widgets of the previous report.
            m_cards = nullptr;
            m_box = nullptr;
            m_model = nullptr;
            m_empty = nullptr;
            m_skipped = nullptr;
            auto* view = new QWidget(parent);
            build(view);
            return view;
        },
        this);
    // The answer of follow() is passed on: true means that the shown report was patched in place,
    // false leaves the change to the slot.
    m_slot->setCardFollowsRecords(
        [this](ProviderBase*, const QStringList& keys) { return follow(keys); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slot);
}

// The default for a view that cannot patch its rows: no change counts as followed.
bool ReportView::follow(const QStringList&)
{
    return false;
}

template <typename Row, typename R, typename Make, typename Count>
bool ReportView::followRows(ReportRows<Row>& rows, const RecordList<R>* list,
                            const QStringList& keys, Make make, Count count)
{
    // Patching needs rows both before and after the change, as the empty state is laid out
    // differently and only build() makes it. A new number of skipped records is refused too, since
    // its label is written in build(). Nothing has been counted or changed yet at this point, so a
    // refusal leaves the totals as they were.
    if (!m_model || !m_box || list == nullptr || rows.size() == 0 || list->records.isEmpty() ||
        list->skipped != m_skippedCount)
        return false;
    ReportTableView* table = m_box->table();
    // The lowest row inserted or removed, starting at the old row count, which means none. With 5
    // rows, an insertion at 2 gives 6 rows and renumbers rows 2 to 5. Removing the last row, 4,
    // leaves 4 rows, so nothing below needs a new position; plain changes leave it at 5 and
    // renumber nothing.
    int first = rows.size();
    typename FollowedRows<Row>::Told told;
    // By this call `rows` already holds the new entry. The model is told before the columns are
    // fitted, because the fitting reads the cells of that row, which the table must know by then.
    told.inserted = [&](int row) {
        count(rows.at(row), 1);
        m_model->insertRowsAt(row, 1);
        table->fitColumnsToRow(row);
        first = std::min(first, row);
    };
    // The entry has left `rows`, so the totals are reduced by the old copy handed in. The columns
    // are not fitted again, since following a change never narrows them.
    told.removed = [&](int row, const Row& old) {
        count(old, -1);
        m_model->removeRowsAt(row, 1);
        first = std::min(first, row);
    };
    // The old entry is taken out and the new one added, so that a total moves by the difference:
    // an amount going from 500 to 700 raises it by 200. The number of entries comes out unchanged.
    told.changed = [&](int row, const Row& old) {
        count(old, -1);
        count(rows.at(row), 1);
        m_model->changeRows(row, row);
        table->fitColumnsToRow(row);
    };
    rows.follow(
        list->records, keys, [&make](const R& record) { return std::optional<Row>(make(record)); },
        told);
    // The rows below an insertion or a removal show new positions.
    if (first < rows.size())
        m_model->changePositions(first, rows.size() - 1);
    return true;
}

// Null until the report is built, and also while the journal shows its empty state; callers must
// test it.
ReportTableView* ReportView::table() const
{
    return m_box != nullptr ? m_box->table() : nullptr;
}

// The journal makes its own empty view in m_empty, while the other reports leave that to their
// box, whose empty view is null when the table has rows.
QWidget* ReportView::emptyView() const
{
    if (m_empty)
        return m_empty;
    return m_box ? m_box->emptyView() : nullptr;
}

QLabel* ReportView::skippedLabel() const
{
    return m_box ? m_box->skippedLabel() : m_skipped.data();
}

// The print() methods dereference the profile for an invoice without testing it, so canPrint()
// must ask this first.
bool ReportView::hasProfile() const
{
    return m_app.providers.profileDetailsProvider.data() != nullptr;
}

bool ReportView::canPrint(int) const
{
    return false;
}

QWidget* ReportView::print(int)
{
    return nullptr;
}

// Gives null for a report that does not print and for a row out of range. The menu is made anew on
// each call and deletes itself when closed.
QMenu* ReportView::rowMenu(int row)
{
    if (!m_prints || !m_model || row < 0 || row >= m_model->rowCount())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* action =
        menu->addAction(theme::icon(theme::Glyph::Print, theme::textDark()), u"Imprimer"_s);
    // This is the state at the moment the menu opens. openPrint() asks canPrint() again when the
    // action is chosen, as the profile or the rows may have changed by then.
    action->setEnabled(canPrint(row));
    // Rows come and go meanwhile: the record may stand in another row, or be gone.
    connect(action, &QAction::triggered, this, [this, key = keyAt(row)] { openPrintFor(key); });
    return menu;
}

// The guarded way into print(), which relies on a row in range and on canPrint() having agreed. It
// returns null without a message when the row can't be printed.
QWidget* ReportView::openPrint(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount() || !canPrint(row))
        return nullptr;
    return print(row);
}

QWidget* ReportView::openPrintFor(const QString& key)
{
    // An empty key is treated like a key no longer in the rows, and the user is told that the
    // record is gone.
    const int row = key.isEmpty() || !m_model ? -1 : rowOf(key);
    if (row >= 0)
        return openPrint(row);
    rowrecord::reportGone(m_app.overlay);
    return nullptr;
}

QString ReportView::keyAt(int) const
{
    return {};
}

int ReportView::rowOf(const QString&) const
{
    return -1;
}

// TransactionReportView

TransactionReportView::TransactionReportView(AppContext& app, Kind kind, QWidget* parent)
    : ReportView(app, parent)
    , m_kind(kind)
{
}

TransactionReportView::~TransactionReportView() = default;

// The order is that of the labels in build(), and follow() writes the values back by the same
// index. The first is a plain count, so it carries no currency.
QStringList TransactionReportView::cardValues() const
{
    return {QString::number(m_totals.count), xof(m_totals.unpaid.value()),
            xof(m_totals.total.value())};
}

// Goes from the row to its key and from the key to the record, because a row's number is not the
// record's place in the provider's list. The result is empty for a row out of range, whose key is
// empty, and for a record no longer held.
std::optional<TransactionRow> TransactionReportView::rowAt(int row) const
{
    const QString key = keyAt(row);
    return withTransactions(m_app.providers, m_kind, [&key](const auto& provider, auto, auto make) {
        const auto* record = recordOf(provider, key);
        return record ? std::optional(make(*record)) : std::nullopt;
    });
}

void TransactionReportView::build(QWidget* view)
{
    QString longestInvoice;
    // The longest invoice number is sought inside this call because the record's type is known
    // only here.
    withTransactions(m_app.providers, m_kind,
                     [this, &longestInvoice](const auto& provider, auto make, auto) {
                         const auto* list = recordsOf(provider);
                         resetRows(m_rows, list, make);
                         m_skippedCount = list ? list->skipped : 0;
                         if (list) {
                             longestInvoice = longestOf(
                                 list->records, true,
                                 [](const auto& record) { return record.invoiceNumber.size(); },
                                 [](const auto& record) { return record.invoiceNumber; });
                         }
                         return 0;
                     });
    // build() can run again on the same view, so the totals start over from zero; later changes
    // are added to or taken from them by follow().
    m_totals = {};
    for (const TransactionEntry& entry : m_rows.entries())
        m_totals.add(entry, 1);
    const TransactionWords words = wordsOf(m_kind);
    const QStringList values = cardValues();
    m_cards = new ReportCards({{values.at(0), words.firstCard},
                               {values.at(1), u"Non payé"_s},
                               {values.at(2), words.thirdCard}},
                              view);

    // The places of these nine columns are fixed by transactionCell(), which chooses a cell by its
    // number, and the widths set below use the same numbers. Moving a column means changing all
    // three.
    m_model = new ReportTableModel({{QString()},
                                    {u"Date"_s},
                                    {u"Facture"_s},
                                    {u"Nom"_s},
                                    {u"Type de paiement"_s},
                                    {u"Montant"_s},
                                    {words.dueHeader},
                                    {u"Status"_s},
                                    {QString(), false, menuIcon()}});
    const QString unpaid = words.unpaid;
    const QIcon menu = menuIcon();
    // The model asks for cells long after build() has returned, so the word and the icon are
    // captured by value and the rows are reached through `this`.
    m_model->setRows(m_rows.size(), [this, unpaid, menu](int r, int c, int role) {
        // Only a shown text needs the record.
        static const TransactionRow none;
        // For the other roles and for the position column transactionCell() is given one shared
        // empty row, so its answers there must not depend on the record. This spares a search by
        // key for each colour and font.
        if (role != Qt::DisplayRole || c == 0)
            return transactionCell(none, r, c, role, menu, unpaid);
        // A record that has gone from the provider while its row is still shown gives an empty
        // cell.
        const std::optional<TransactionRow> row = rowAt(r);
        return row ? transactionCell(*row, r, c, role, menu, unpaid) : QVariant();
    });
    const QList<TransactionEntry>& entries = m_rows.entries();
    m_box = new ReportBox(words.heading, skippedRecordsLabel(words.skipped, m_skippedCount),
                          m_model, kTransactionLines, u"Aucun rapport trouvé"_s, view);
    ReportTableView* table = m_box->table();
    table->fitPositionColumn();
    table->fitColumn(1, kWidestDate, true);
    table->shareColumnToLongest(2, longestInvoice);
    // The amounts are measured on the entries, which already hold them, and in a single pass:
    // longest[0] goes to column 5, the amount, and longest[1] to column 6, the part unpaid.
    const auto longest = longestAmounts<TransactionEntry, 2>(
        entries, true, {{{&TransactionEntry::amount}, {&TransactionEntry::unpaid}}});
    table->fitColumnToLongest(5, longest[0]);
    table->fitColumnToLongest(6, longest[1]);
    table->fitColumn(7, unpaid);
    table->fixColumn(8, 48);
    table->setRowMenu([this](int row) { return rowMenu(row); });
    column(view, {m_cards, m_box});
}

bool TransactionReportView::follow(const QStringList& keys)
{
    // followRows() updates m_totals through the callback, entry by entry, so the cards are
    // rewritten once at the end and only when the change was followed.
    const bool followed = withTransactions(
        m_app.providers, m_kind, [this, &keys](const auto& provider, auto make, auto) {
            return followRows(
                m_rows, recordsOf(provider), keys, make,
                [this](const TransactionEntry& entry, int sign) { m_totals.add(entry, sign); });
        });
    if (followed && m_cards) {
        const QStringList values = cardValues();
        for (int card = 0; card < values.size(); ++card)
            m_cards->setValue(card, values.at(card));
    }
    return followed;
}

// Every kind here prints as an invoice, which needs the profile, so without one no row can be
// printed.
bool TransactionReportView::canPrint(int row) const
{
    return hasProfile() && row >= 0 && row < m_rows.size();
}

// A row out of range gives an empty key, which recordOf() answers with null, so callers need no
// range check of their own.
QString TransactionReportView::keyAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : QString();
}

int TransactionReportView::rowOf(const QString& key) const
{
    return m_rows.rowOf(key);
}

QWidget* TransactionReportView::print(int row)
{
    // Relies on canPrint() having found the profile, as openPrint() makes sure. The record itself
    // is still tested below, because it can be gone while its row stands.
    const PersonalInformationModel& profile = *m_app.providers.profileDetailsProvider.data();
    const QString key = keyAt(row);
    QWidget* page = withTransactions(
        m_app.providers, m_kind, [this, &key, &profile](const auto& provider, auto, auto) {
            const auto* record = recordOf(provider, key);
            return record ? invoiceOf(m_app, *record, profile) : nullptr;
        });
    if (page == nullptr) {
        rowrecord::reportGone(m_app.overlay);
        return nullptr;
    }
    m_app.router.pushPage(page);
    return page;
}

SalesReportWidget::SalesReportWidget(AppContext& app, QWidget* parent)
    : TransactionReportView(app, Kind::Sales, parent)
{
    // The provider named here must be the one withTransactions() picks for the same kind, or the
    // view would list records whose changes it does not follow. The two classes below keep the
    // same rule.
    start({&app.providers.transitionProvider}, true);
}

SalesReportWidget::~SalesReportWidget() = default;

PurchaseReportWidget::PurchaseReportWidget(AppContext& app, QWidget* parent)
    : TransactionReportView(app, Kind::Purchases, parent)
{
    start({&app.providers.purchaseTransitionProvider}, true);
}

PurchaseReportWidget::~PurchaseReportWidget() = default;

DueReportWidget::DueReportWidget(AppContext& app, QWidget* parent)
    : TransactionReportView(app, Kind::Dues, parent)
{
    start({&app.providers.dueTransactionProvider}, true);
}

DueReportWidget::~DueReportWidget() = default;

// CurrentStockWidget

CurrentStockWidget::CurrentStockWidget(AppContext& app, QWidget* parent)
    : ReportView(app, parent)
{
    // The stock report prints nothing, so rowMenu() gives no menu and the profile is not watched.
    start({&app.providers.productProvider}, false);
}

CurrentStockWidget::~CurrentStockWidget() = default;

// The product is searched for again by its key on each call, so the row is made from the product
// as the provider holds it now.
std::optional<StockRow> CurrentStockWidget::rowAt(int row) const
{
    const ProductModel* product =
        row >= 0 && row < m_rows.size()
            ? recordOf(m_app.providers.productProvider, m_rows.at(row).key)
            : nullptr;
    return product ? std::optional(stockRow(*product)) : std::nullopt;
}

void CurrentStockWidget::build(QWidget* view)
{
    const RecordList<ProductModel>* list = recordsOf(m_app.providers.productProvider);
    resetRows(m_rows, list, &stockEntry);
    m_skippedCount = list ? list->skipped : 0;
    m_model = new ReportTableModel({{QString()},
                                    {u"NOM DU PRODUIT"_s},
                                    {u"CATÉGORIE"_s},
                                    {u"PRIX"_s},
                                    {u"QTE"_s},
                                    {u"STATUS"_s},
                                    {u"VALEUR TOTALE"_s}});
    m_model->setRows(m_rows.size(), [this](int r, int c, int role) -> QVariant {
        // Roles other than text and colour are answered before any search; so is the position
        // below, which is the row number plus one.
        if (role != Qt::ForegroundRole && role != Qt::DisplayRole)
            return {};
        if (role == Qt::DisplayRole && c == 0)
            return QString::number(r + 1);
        const std::optional<StockRow> row = rowAt(r);
        if (!row)
            return {};
        // Only the status cell has a colour of its own, the danger one when the stock is low; it
        // goes with the words "Faible" and "Haut" below.
        if (role == Qt::ForegroundRole)
            return c == 5 ? QVariant(row->low ? theme::danger() : theme::textMuted()) : QVariant();
        switch (c) {
        case 1:
            return row->name;
        case 2:
            return row->category;
        case 3:
            return row->price;
        case 4:
            return row->stock;
        case 5:
            return row->low ? u"Faible"_s : u"Haut"_s;
        case 6:
            return stockValueCell(row->value);
        }
        return {};
    });
    // `products` refers either to the provider's list or to this empty one, without copying, so
    // `none` must live as long as the reference.
    const QList<ProductModel> none;
    const QList<ProductModel>& products = list ? list->records : none;
    m_box =
        new ReportBox(u"Inventaire de Stock"_s,
                      skippedRecordsLabel(u"Produits illisibles non affichés"_s, m_skippedCount),
                      m_model, kStockLines, u"Aucun rapport trouvé"_s, view);
    ReportTableView* table = m_box->table();
    table->fitPositionColumn();
    // The price, the stock and the value read whole; the name and the category wrap. A
    // catalogue holds thousands of products, not a year of sales: its values are worked out.
    table->fitColumnToLongest(3, longestText(products, false, &ProductModel::productSalePrice));
    table->fitColumnToLongest(4, longestText(products, false, &ProductModel::productStock));
    // "Faible" is the longer of the two words this column shows, six letters against four for
    // "Haut", so neither is cut.
    table->fitColumn(5, u"Faible"_s);
    table->fitColumnToCells(6);
    column(view, {m_box});
}

// This report has no cards and keeps no totals, so the counting callback does nothing.
bool CurrentStockWidget::follow(const QStringList& keys)
{
    return followRows(m_rows, recordsOf(m_app.providers.productProvider), keys, &stockEntry,
                      [](const StockEntry&, int) {});
}

// DailyTransaction

DailyTransaction::DailyTransaction(AppContext& app, QWidget* parent)
    : ReportView(app, parent)
{
    start({&app.providers.dailyTransactionProvider}, true);
    // "Solde restant" is the shop's balance as stored, read again whenever the journal
    // changes, since every entry moves it.
    Provider<PersonalInformationModel>& profile = app.providers.profileDetailsProvider;
    connect(&profile, &ProviderBase::changed, this, &DailyTransaction::showBalance);
    // The balance travels in steps: a journal change refreshes the profile, whose own signal then
    // runs showBalance(). The lambda captures a reference by reference, which binds to the
    // provider itself and so outlives this constructor. With `this` as context, the connection
    // ends with the widget.
    connect(&app.providers.dailyTransactionProvider, &ProviderBase::recordsChanged, this,
            [&profile] { profile.refresh(); });
}

// The stored balance is in whole units, hence fromWhole(). The text is empty while there is no
// profile, and unlike the two totals it does not go through xof().
QString DailyTransaction::balanceText() const
{
    const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data();
    return profile ? Money::fromWhole(profile->remainingShopBalance).toString() : QString();
}

// There are no cards while the journal is empty; build() reads the balance itself when it makes
// them.
void DailyTransaction::showBalance()
{
    if (m_cards)
        m_cards->setValue(0, balanceText());
}

void DailyTransaction::showTotals()
{
    if (m_cards) {
        m_cards->setValue(1, xof(m_totals.paymentIn.value()));
        m_cards->setValue(2, xof(m_totals.paymentOut.value()));
    }
}

DailyTransaction::~DailyTransaction() = default;

const DailyTransactionModel* DailyTransaction::entryAt(int row) const
{
    return recordOf(m_app.providers.dailyTransactionProvider, keyAt(row));
}

QString DailyTransaction::keyAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : QString();
}

int DailyTransaction::rowOf(const QString& key) const
{
    return m_rows.rowOf(key);
}

// A row out of range or a record that is gone counts as nothing to print, so canPrint() then
// disables the menu's action.
JournalPrint DailyTransaction::printOf(int row) const
{
    const DailyTransactionModel* entry = entryAt(row);
    return entry ? journalPrintOf(*entry) : JournalPrint::None;
}

bool DailyTransaction::canPrint(int row) const
{
    // The three invoices are made with the profile, so they depend on it being loaded.
    switch (printOf(row)) {
    case JournalPrint::SaleInvoice:
    case JournalPrint::PurchaseInvoice:
    case JournalPrint::DueInvoice:
        return hasProfile();
    case JournalPrint::ExpenseDetails:
    case JournalPrint::IncomeDetails:
        // The details show the embedded record alone: they need no profile.
        return true;
    case JournalPrint::None:
        return false;
    }
    return false;
}

QWidget* DailyTransaction::print(int row)
{
    const DailyTransactionModel* found = entryAt(row);
    if (found == nullptr) {
        rowrecord::reportGone(m_app.overlay);
        return nullptr;
    }
    const DailyTransactionModel& entry = *found;
    const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data();
    QWidget* page = nullptr;
    // An invoice or a dialog is made from the record embedded in the journal entry, not from the
    // lists of sales or purchases. Each case dereferences its embedded record untested, so
    // journalPrintOf() must name a kind only where that record is present. The invoices also rely
    // on canPrint() for the profile.
    switch (journalPrintOf(entry)) {
    case JournalPrint::SaleInvoice:
        page = invoiceOf(m_app, *entry.saleTransactionModel, *profile);
        break;
    case JournalPrint::PurchaseInvoice:
        page = invoiceOf(m_app, *entry.purchaseTransactionModel, *profile);
        break;
    case JournalPrint::DueInvoice:
        page = invoiceOf(m_app, *entry.dueTransactionModel, *profile);
        break;
    case JournalPrint::ExpenseDetails:
        // Expenses and incomes open as dialogs over the window and return here, so they never
        // reach the router below.
        return openDetails(new ExpenseDetails(*entry.expenseModel, window()));
    case JournalPrint::IncomeDetails:
        return openDetails(new IncomeDetails(*entry.incomeModel, window()));
    case JournalPrint::None:
        return nullptr;
    }
    m_app.router.pushPage(page);
    return page;
}

void DailyTransaction::build(QWidget* view)
{
    const RecordList<DailyTransactionModel>* list =
        recordsOf(m_app.providers.dailyTransactionProvider);
    resetRows(m_rows, list, &journalEntry);
    m_skippedCount = list ? list->skipped : 0;
    m_totals = {};
    for (const JournalEntry& entry : m_rows.entries())
        m_totals.add(entry, 1);
    QLabel* skipped = skippedRecordsLabel(u"Écritures illisibles non affichées"_s, m_skippedCount);
    // Without entries only m_empty and m_skipped are set. The model and the box stay null, which
    // makes followRows() refuse the first new entry, as the cards and the table must then be
    // built.
    if (m_rows.size() == 0) {
        auto* box = new QFrame(view);
        box->setObjectName(u"reportBox"_s);
        box->setProperty("card", true);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(16, 16, 16, 16);
        if (skipped)
            layout->addWidget(skipped);
        m_skipped = skipped;
        m_empty = noDataFoundImage(u"Aucune transaction trouvée"_s);
        layout->addWidget(m_empty);
        column(view, {box});
        return;
    }
    m_cards = new ReportCards({{balanceText(), u"Solde restant"_s},
                               {xof(m_totals.paymentIn.value()), u"Paiement total entrant"_s},
                               {xof(m_totals.paymentOut.value()), u"Paiement total"_s}},
                              view);
    m_model = new ReportTableModel({{QString()},
                                    {u"Nom"_s},
                                    {u"Date"_s},
                                    {u"Type"_s},
                                    {u"Total"_s, true},
                                    {u"Paiement reçu"_s, true},
                                    {u"Paiement émis"_s, true},
                                    {u"Solde"_s, true},
                                    {u"Action"_s, true}});
    const QIcon menu = menuIcon();
    m_model->setRows(m_rows.size(), [this, menu](int r, int c, int role) -> QVariant {
        // Colours depend on the column alone, received in column 5 and paid out in column 6, so
        // they are given without looking the entry up.
        if (role == Qt::ForegroundRole) {
            if (c == 5)
                return theme::success();
            if (c == 6)
                return theme::danger();
            return {};
        }
        if (role == Qt::DecorationRole)
            return c == 8 ? QVariant(menu) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        if (c == 0)
            return QString::number(r + 1);
        const DailyTransactionModel* entry = entryAt(r);
        if (entry == nullptr)
            return {};
        const JournalRow row = journalRow(*entry);
        switch (c) {
        case 1:
            return row.name;
        case 2:
            return reportDate(row.date);
        case 3:
            return row.type;
        case 4:
            return row.total.toString();
        case 5:
            // A zero payment is shown blank. The same columns are marked blank for zero in the
            // call to longestAmounts() below, and the two must stay alike for the widths to match
            // the texts.
            return row.paymentIn == Money() ? QString() : row.paymentIn.toString();
        case 6:
            return row.paymentOut == Money() ? QString() : row.paymentOut.toString();
        case 7:
            return row.balance.toString();
        }
        return {};
    });
    // `list` can't be null here, since rows come only from a list and the case without rows has
    // returned above.
    const QList<DailyTransactionModel>& entries = list->records;
    m_box = new ReportBox(u"Transaction quotidienne"_s, skipped, m_model, kTransactionLines,
                          QString(), view);
    ReportTableView* table = m_box->table();
    table->fitPositionColumn();
    table->fitColumn(2, kWidestDate);
    table->fitColumn(3, u"Encaissement"_s);
    using Entry = DailyTransactionModel;
    const auto longest = longestAmounts<Entry, 4>(entries, true,
                                                  {{{&Entry::total},
                                                    {&Entry::paymentIn, true},
                                                    {&Entry::paymentOut, true},
                                                    {&Entry::remainingBalance}}});
    // The amounts were listed in the order of columns 4 to 7, so that i = 2, the payments out,
    // fits column 6.
    for (int i = 0; i < 4; ++i)
        table->fitColumnToLongest(4 + i, longest[size_t(i)]);
    table->fitColumn(8, QString());
    table->setRowMenu([this](int row) { return rowMenu(row); });
    column(view, {m_cards, m_box});
}

// Only the two payment cards are rewritten here. The balance card changes when the refreshed
// profile arrives.
bool DailyTransaction::follow(const QStringList& keys)
{
    const bool followed =
        followRows(m_rows, recordsOf(m_app.providers.dailyTransactionProvider), keys, &journalEntry,
                   [this](const JournalEntry& entry, int sign) { m_totals.add(entry, sign); });
    if (followed)
        showTotals();
    return followed;
}

// SaleReports

namespace {

// A tab of "/reports": its label, the permission that shows it, and the report it opens.
struct ReportTab {
    // The label is also the tab's identity: selectTab(), tabButton() and the page's initial tab
    // all compare it.
    QString label;
    bool Permissions::*permission;
    ReportView* (*make)(AppContext& app, QWidget* parent);
};

// Gives the constructors of the different reports one signature, so that a tab can hold its maker
// as a plain function pointer.
template <typename View> ReportView* makeReport(AppContext& app, QWidget* parent)
{
    return new View(app, parent);
}

const QList<ReportTab>& reportTabs()
{
    // The order here is the order of the buttons, and it also decides the default tab when
    // "Ventes" is not shown.
    static const QList<ReportTab> tabs = {
        {u"Ventes"_s, &Permissions::salesListPermission, &makeReport<SalesReportWidget>},
        {u"Achats"_s, &Permissions::purchaseListPermission, &makeReport<PurchaseReportWidget>},
        {u"Dus"_s, &Permissions::dueListPermission, &makeReport<DueReportWidget>},
        {u"Stock actuel"_s, &Permissions::stockPermission, &makeReport<CurrentStockWidget>},
        {u"Transactions quotidiennes"_s, &Permissions::dailyTransActionPermission,
         &makeReport<DailyTransaction>},
    };
    return tabs;
}

} // namespace

// Lists every label whatever the permissions are; shownTabs() gives those that this user sees.
const QStringList& SaleReports::tabs()
{
    static const QStringList labels = [] {
        QStringList all;
        for (const ReportTab& tab : reportTabs())
            all.append(tab.label);
        return all;
    }();
    return labels;
}

SaleReports::SaleReports(AppContext& app, const QString& initialTab, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    const Permissions& role = app.state.permissions();

    auto* panel = new QFrame;
    panel->setObjectName(u"reportTabs"_s);
    panel->setProperty("card", true);
    auto* tabColumn = new QBoxLayout(QBoxLayout::TopToBottom, panel);
    m_tabColumn = tabColumn;
    tabColumn->setContentsMargins(12, 16, 12, 16);
    tabColumn->setSpacing(4);
    auto* heading = new QLabel(u"Rapport de transactions"_s);
    heading->setWordWrap(true);
    heading->setFont(theme::font(theme::manrope(), 16, QFont::Bold));
    tabColumn->addWidget(heading);
    tabColumn->addSpacing(8);
    for (const ReportTab& tab : reportTabs()) {
        // A tab without its permission gets no button and no place in m_tabs, and selectTab()
        // refuses every name that is not there. The permissions are read once, when the page is
        // made.
        if (!(role.*tab.permission))
            continue;
        const QString& name = tab.label;
        auto* button = new QPushButton(name);
        button->setObjectName(u"reportTab"_s);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(theme::font(theme::manrope(), 14));
        connect(button, &QPushButton::clicked, this, [this, name] { selectTab(name); });
        tabColumn->addWidget(button);
        m_tabs.append({name, button});
    }
    tabColumn->addStretch(1);

    auto* pane = new QWidget;
    m_pane = new QVBoxLayout(pane);
    m_pane->setContentsMargins(0, 0, 0, 0);
    if (m_tabs.isEmpty()) {
        m_refusal = new QLabel(u"Accès non autorisé!"_s);
        m_refusal->setObjectName(u"reportRefusal"_s);
        m_refusal->setAlignment(Qt::AlignCenter);
        m_pane->addWidget(m_refusal);
        m_pane->addStretch(1);
    }

    auto* content = new QWidget;
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, content);
    m_row->setContentsMargins(0, 0, 0, 16);
    m_row->setSpacing(16);
    m_row->addWidget(panel, 1, Qt::AlignTop);
    m_row->addWidget(pane, 4);
    m_tabPanel = panel;
    m_paneWidget = pane;
    m_frame = new MainFrame(app, SideBarEntry::Reports, content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    // The word "null" counts as no tab given. A tab that is named but not shown selects nothing.
    const bool none = initialTab.isEmpty() || initialTab == u"null"_s;
    if (none && !defaultTab().isEmpty())
        selectTab(defaultTab());
    else if (shownTabs().contains(initialTab))
        selectTab(initialTab);
    // selectTab() already restyles the buttons, but they also need their style when neither branch
    // has selected one.
    restyleTabs();
}

SaleReports::~SaleReports() = default;

// With only "Achats" and "Dus" shown, this gives "Achats"; with no tab shown, an empty name, which
// selectTab() ignores.
QString SaleReports::defaultTab() const
{
    const QStringList shown = shownTabs();
    if (shown.isEmpty())
        return {};
    return shown.contains(u"Ventes"_s) ? u"Ventes"_s : shown.first();
}

void SaleReports::reopened()
{
    // Does nothing when the default tab is already selected, so the scrolling below is what brings
    // that report back to its start.
    selectTab(defaultTab());
    m_frame->scrollToStart(m_report ? m_report->table() : nullptr);
}

void SaleReports::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTabs();
}

void SaleReports::placeTabs()
{
    // Beside a report the tabs take a fifth of the row; in a narrow window that fifth would
    // leave a report's table too little room, so the tabs make a line above it.
    const bool above = width() < kTabsBesideFrom;
    // Only crossing the limit changes the layout; the many other resize events end here.
    if (above == m_tabsAbove)
        return;
    m_tabsAbove = above;
    m_tabColumn->setDirection(above ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_tabColumn->setSpacing(above ? 8 : 4);
    m_row->setDirection(above ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Above the report the tabs take just their own height and the report all the rest; beside it
    // they share the row 1 to 4. The alignment is cleared above, so that the line of tabs spans
    // the full width.
    m_row->setStretchFactor(m_tabPanel, above ? 0 : 1);
    m_row->setStretchFactor(m_paneWidget, above ? 1 : 4);
    m_row->setAlignment(m_tabPanel, above ? Qt::Alignment() : Qt::AlignTop);
}

QStringList SaleReports::shownTabs() const
{
    QStringList names;
    for (const auto& [name, button] : m_tabs)
        names.append(name);
    return names;
}

// Null for a tab that the user's permissions leave out, as well as for an unknown name.
QPushButton* SaleReports::tabButton(const QString& name) const
{
    for (const auto& [shown, button] : m_tabs) {
        if (shown == name)
            return button;
    }
    return nullptr;
}

void SaleReports::selectTab(const QString& name)
{
    if (!shownTabs().contains(name) || name == m_selected)
        return;
    // m_selected still names the tab being left. The default tab's report is hidden and kept, any
    // other is deleted. Going from "Ventes" to "Achats", "Dus" and back hides the sales, makes the
    // purchases, deletes them and makes the dues, then deletes the dues and shows the same sales
    // report again.
    if (m_report && m_selected == defaultTab()) {
        m_report->hide();
        m_openingReport = m_report;
    } else {
        delete m_report.data();
    }
    m_selected = name;
    if (name == defaultTab() && m_openingReport) {
        // The exchange empties m_openingReport, so that the report is held as the shown one only.
        // It never left the pane's layout and needs no adding, only a scroll back to the top.
        m_report = std::exchange(m_openingReport, nullptr);
        m_report->show();
        if (ReportTableView* table = m_report->table())
            table->scrollToTop();
    } else {
        // The search can't fail: the name passed the check against shownTabs(), whose names all
        // come from this same list.
        const auto tab =
            std::find_if(reportTabs().cbegin(), reportTabs().cend(),
                         [&name](const ReportTab& each) { return each.label == name; });
        m_report = tab->make(m_app, m_paneWidget);
        m_pane->addWidget(m_report);
    }
    restyleTabs();
}

void SaleReports::restyleTabs()
{
    // The selected tab's background is the primary colour at 38 of 255, about 15 percent opaque,
    // so that the text stays readable on it.
    QColor selected = theme::primary();
    selected.setAlpha(38);
    for (const auto& [name, button] : std::as_const(m_tabs)) {
        const bool on = name == m_selected;
        button->setProperty("selected", on);
        button->setStyleSheet(
            u"QPushButton { text-align: left; border: none; border-radius: 8px; padding: 10px 12px;"
            " background: %1; font-weight: %2; }"_s.arg(
                on ? theme::rgba(selected) : u"transparent"_s, on ? u"bold"_s : u"normal"_s));
    }
}

// DailyTransactionScreen

DailyTransactionScreen::DailyTransactionScreen(AppContext& app, QWidget* parent)
    : QWidget(parent)
    // Made from the frame down, the journal in its place.
    , m_frame(new MainFrame(app, SideBarEntry::DailyTransaction, nullptr, this))
    , m_report(new DailyTransaction(app, m_frame->content()))
{
    // The report was made on the frame's content while the members were initialised, so m_frame
    // must stay declared before m_report in the class.
    auto* content = new QVBoxLayout(m_frame->content());
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_report);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

DailyTransactionScreen::~DailyTransactionScreen() = default;

void DailyTransactionScreen::reopened()
{
    // The table is null while the journal has no entries; the frame is then asked to scroll
    // without one.
    m_frame->scrollToStart(m_report ? m_report->table() : nullptr);
}

} // namespace tq
