/*
 * Builds the page that lists the records of one side, expenses or incomes, with a period, its
 * total and a search. The moneylist functions turn a month choice into days, read dates and
 * amounts once, and pick rows and the sum from that reading. The provider slot runs refresh(),
 * which fills m_records; fill() then derives total and rows from m_records, m_range and
 * m_searchText. The handlers change those fields first and call fill() only while entries are
 * shown, so an earlier choice waits for the next refresh(). Row menus hold a store key, because a
 * row number changes meaning with the next fill.
 */
#include "ui/money/money_list.h"

#include "core/store_date.h"
#include "core/loose_amount.h"
#include "core/text.h"
#include "provider/provider_scope.h"
#include "ui/customer/party_table.h"
#include "ui/money/money_category.h"
#include "ui/money/money_details.h"
#include "ui/money/money_entry_form.h"
#include "ui/money/money_side.h"
#include "ui/product/product_form_parts.h"
#include "ui/shell/app_context.h"
#include "ui/shell/calendar_picker.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/router.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"
#include "ui/shell/text_widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace moneylist {

namespace {

// These two texts are both the labels in the drop-down and the values monthRange() deals with, so
// label and meaning cannot drift apart.
const QString kThisMonth = u"Ce mois-ci"_s;
const QString kLastMonth = u"Le mois dernier"_s;

DayRange wholeMonth(int year, int month)
{
    // The last day comes from stepping a month on and a day back, which handles month lengths and
    // leap years: 1 February 2024 gives 1 March, then 29 February.
    const QDate first(year, month, 1);
    return {first, first.addMonths(1).addDays(-1)};
}

} // namespace

// The order matters twice: the constructor takes its starting range from the first option, and
// showPickedDays() names the first option whose days match.
QStringList monthOptions()
{
    return {kThisMonth, kLastMonth, u"Mars"_s, u"Février"_s, u"Janvier"_s};
}

DayRange monthRange(const QString& option, QDate today)
{
    // Only the year and month of the shifted date are used, so it does not matter that addMonths()
    // shortens 31 March to the end of February. In January it gives December of the year before.
    if (option == kLastMonth) {
        const QDate last = today.addMonths(-1);
        return wholeMonth(last.year(), last.month());
    }
    // The position in this list plus one is the month number, so the names must stay in calendar
    // order from January. A text not in the list gives -1 + 1 = 0 and falls through to the current
    // month.
    static const QStringList named = {u"Janvier"_s, u"Février"_s, u"Mars"_s};
    const int month = int(named.indexOf(option)) + 1;
    // On 10 February 2024, "Mars" gives 1 to 31 March 2023, while "Février" gives 1 to 29 February
    // 2024, days after today included.
    if (month > 0)
        return wholeMonth(today.month() >= month ? today.year() : today.year() - 1, month);
    // Reached for "Ce mois-ci" and for any text that matches no option.
    return {QDate(today.year(), today.month(), 1), today};
}

// Keeps one result for each entry, in the same order, so a position from shownRows() is also a
// position in the source list. An entry with an unreadable date or amount stays in the list
// instead of being dropped.
QList<Listed> listed(const QList<MoneyEntry>& entries)
{
    QList<Listed> records;
    records.reserve(entries.size());
    for (const MoneyEntry& entry : entries) {
        const std::optional<StoreDate> date = parseStoreDate(entry.date);
        records.append({entry, date ? std::optional<QDate>(date->moment.date()) : std::nullopt,
                        text::looseAmountOrZero(entry.amount)});
    }
    return records;
}

bool matchesSearch(const MoneyEntry& entry, const QString& search)
{
    return search.isEmpty() || entry.party.contains(search) || entry.category.contains(search);
}

// Nothing is sorted here: newest first holds only because the list is walked backwards, so it
// relies on the records arriving oldest first. With days 2 March, unreadable and 5 April and a
// range of March, the result is rows 1 and 0.
QList<int> shownRows(const QList<Listed>& records, DayRange range, const QString& search)
{
    QList<int> rows;
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        const Listed& record = records.at(i);
        // Only a date that reads can rule a record out. One without a day passes, so the user can
        // still find it in any period.
        if (record.day && !range.contains(*record.day))
            continue;
        if (matchesSearch(record.entry, search))
            rows.append(int(i));
    }
    return rows;
}

// A record without a day is left out here although shownRows() lists it, so the amounts in the
// table can add up to more than the total. An amount that does not read counts as 0.
Money total(const QList<Listed>& records, DayRange range)
{
    Money sum;
    for (const Listed& record : records) {
        if (record.day && range.contains(*record.day))
            sum += record.amount;
    }
    return sum;
}

} // namespace moneylist

using moneylist::DayRange;

namespace {

// One width for each column, in the order of MoneyTableModel::Column; a new column needs its width
// at the same position.
const QList<int> kWidths = {50, 110, 160, 130, 150, 140, 100, 40};

} // namespace

MoneyTableModel::MoneyTableModel(QString paymentHeader, QObject* parent)
    : QAbstractTableModel(parent)
    , m_paymentHeader(std::move(paymentHeader))
{
}

MoneyTableModel::~MoneyTableModel() = default;

// Replaces every row inside a model reset, so views drop their old indexes. Pointers handed out by
// entryAt() are no longer valid afterwards.
void MoneyTableModel::setEntries(QList<MoneyEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

// The pointer leads into m_entries and lasts until the next setEntries(). A row outside the list,
// such as the -1 of an invalid index, gives null, and data() relies on that check.
const MoneyEntry* MoneyTableModel::entryAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? &m_entries.at(row) : nullptr;
}

int MoneyTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children, as Qt expects of a flat table; columnCount() follows the
    // same rule.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int MoneyTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MoneyTableModel::data(const QModelIndex& index, int role) const
{
    const MoneyEntry* entry = entryAt(index.row());
    if (entry == nullptr)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::ToolTipRole:
        // The tooltip is built from the cell's own display text by calling data() again, so the
        // two cannot differ.
        return plaintext::cellToolTip(data(index, Qt::DisplayRole));
    case Qt::DisplayRole:
        switch (column) {
        case Number:
            // The number is the place in the rows shown now, counted from 1. It changes with the
            // period and the search and does not identify a record.
            return QString::number(index.row() + 1);
        case Date:
            // Cuts the stored text instead of formatting a parsed date: "2024-03-05 10:20" shows
            // as "2024-03-05", and a date that does not read still shows its first ten characters.
            return entry->date.left(10);
        case Party:
            return entry->party;
        case Category:
            return entry->category;
        case Note:
            return entry->note;
        case PaymentType:
            return entry->paymentType;
        case Amount:
            // Shows the amount text as stored, so one that counts as 0 in the total is still
            // visible as it was entered.
            return entry->amount;
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (column == Menu)
            return theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 18);
        return {};
    case Qt::FontRole:
        return theme::font(theme::manrope(), 14);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant MoneyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles follow the order of MoneyTableModel::Column, with blanks for the number and menu
    // columns. Only the payment title depends on the side. value() gives an empty text for a
    // section outside the list.
    const QStringList headers = {QString(), u"Date"_s,       u"Créé par"_s, u"Catégorie"_s,
                                 u"Note"_s, m_paymentHeader, u"Montant"_s,  QString()};
    return headers.value(section);
}

// The range starts as the current month up to today. Widgets are made before the slot, because its
// callback, refresh(), writes to the table, the labels and m_body.
MoneyList::MoneyList(AppContext& app, MoneySide side, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_side(side)
    , m_range(moneylist::monthRange(moneylist::monthOptions().first(), QDate::currentDate()))
{
    const MoneyTexts& texts = moneyTexts(side);

    // The period and its total.
    m_month = new QComboBox;
    m_month->setObjectName(u"monthDropDown"_s);
    // Adding items to an empty combo box selects the first one, which matches the starting range
    // without a further call.
    m_month->addItems(moneylist::monthOptions());
    m_month->setFixedHeight(44);
    m_month->setMinimumWidth(170);
    // activated() fires only for a choice by the user, so the setCurrentIndex() calls in
    // chooseMonth() and showPickedDays() do not come back here.
    connect(m_month, &QComboBox::activated, this,
            [this](int index) { chooseMonth(m_month->itemText(index)); });
    m_fromBox = new DateBox(QString(), QString());
    m_fromBox->setObjectName(u"fromDay"_s);
    m_toBox = new DateBox(QString(), QString());
    m_toBox->setObjectName(u"toDay"_s);
    m_fromBox->setFixedWidth(150);
    m_toBox->setFixedWidth(150);
    connect(m_fromBox, &DateBox::dayPicked, this, &MoneyList::setFromDay);
    connect(m_toBox, &DateBox::dayPicked, this, &MoneyList::setToDay);
    auto* period = new QFrame;
    period->setObjectName(u"period"_s);
    // The rule names the object because QLabel is a QFrame too; a plain QFrame rule would also
    // draw the border around the words inside.
    period->setStyleSheet(u"QFrame#period { border: 1px solid %1; border-radius: 8px; }"_s.arg(
        theme::border().name()));
    auto* periodLine = new QHBoxLayout(period);
    periodLine->setContentsMargins(12, 4, 12, 4);
    periodLine->setSpacing(10);
    auto* between = new QLabel(u"Entre"_s);
    auto* andWord = new QLabel(texts.between);
    for (QLabel* word : {between, andWord})
        word->setFont(theme::font(theme::manrope(), 15));
    periodLine->addWidget(between);
    periodLine->addWidget(m_fromBox);
    periodLine->addWidget(andWord);
    periodLine->addWidget(m_toBox);
    auto* periodRow = new QHBoxLayout;
    periodRow->setSpacing(16);
    periodRow->addWidget(m_month);
    periodRow->addWidget(period);
    periodRow->addStretch(1);

    auto* totalCard = new QFrame;
    totalCard->setObjectName(u"totalCard"_s);
    totalCard->setStyleSheet(
        u"QFrame#totalCard { background: %1; border-radius: 10px; }"_s.arg(theme::rgba(QColor(
            theme::primary().red(), theme::primary().green(), theme::primary().blue(), 30))));
    totalCard->setFixedWidth(220);
    auto* totalColumn = new QVBoxLayout(totalCard);
    totalColumn->setContentsMargins(16, 14, 16, 14);
    m_totalLabel = new QLabel;
    m_totalLabel->setObjectName(u"total"_s);
    m_totalLabel->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    auto* totalCaption = new QLabel(texts.totalLabel);
    totalCaption->setFont(theme::font(theme::manrope(), 14));
    totalColumn->addWidget(m_totalLabel);
    totalColumn->addWidget(totalCaption);

    QFrame* first = productform::panel();
    auto* firstColumn = new QVBoxLayout(first);
    firstColumn->setContentsMargins(20, 16, 20, 16);
    firstColumn->setSpacing(14);
    firstColumn->addLayout(periodRow);
    firstColumn->addWidget(totalCard);

    // The records.
    auto* title = new QLabel(texts.listTitle);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    m_categoryButton = chipButton(texts.categoryButton);
    m_categoryButton->setObjectName(u"categoryButton"_s);
    m_newButton = chipButton(texts.newButton);
    m_newButton->setObjectName(u"newButton"_s);
    m_newButton->setIcon(theme::icon(theme::Glyph::Add, theme::card(), 16));
    connect(m_categoryButton, &QPushButton::clicked, this, [this] { openCategories(); });
    connect(m_newButton, &QPushButton::clicked, this, [this] { openNew(); });
    auto* actions = new QWidget;
    auto* actionLine = new QHBoxLayout(actions);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->setSpacing(10);
    actionLine->addWidget(m_categoryButton);
    actionLine->addWidget(m_newButton);

    m_skipped = new QLabel;
    m_skipped->setObjectName(u"skippedEntries"_s);
    m_skipped->setStyleSheet(u"color: %1;"_s.arg(theme::danger().name()));
    // Stays hidden until refresh() finds a count of skipped records above 0.
    m_skipped->hide();
    auto* show = new QLabel(u"Montrer:"_s);
    show->setFont(theme::font(theme::manrope(), 15));
    m_pageSize = new QComboBox;
    m_pageSize->setObjectName(u"pageSize"_s);
    for (int size : {10, 20, 30, 50, 80, 100})
        m_pageSize->addItem(QString::number(size) + u" articles"_s, size);
    m_search = new QLineEdit;
    m_search->setObjectName(u"listSearch"_s);
    m_search->setPlaceholderText(u"Recherche..."_s);
    m_search->setFixedWidth(260);
    m_search->setMinimumHeight(40);
    m_search->addAction(theme::icon(theme::Glyph::Search, theme::textMuted()),
                        QLineEdit::TrailingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &MoneyList::setSearchText);
    auto* toolLine = new QHBoxLayout;
    toolLine->addWidget(show);
    toolLine->addWidget(m_pageSize);
    toolLine->addStretch(1);
    toolLine->addWidget(m_search);

    // The page owns the model, since a Qt view does not take ownership of the model it is given.
    m_model = new MoneyTableModel(texts.paymentHeader, this);
    m_table = makeMoneyTable(m_model, kWidths,
                             {MoneyTableModel::Party, MoneyTableModel::Category,
                              MoneyTableModel::Note, MoneyTableModel::PaymentType});
    m_table->setObjectName(u"moneyTable"_s);
    connect(m_table, &QTableView::clicked, this, &MoneyList::onClicked);
    auto* body = new QWidget;
    // Kept as a member because fill() adds the empty picture at its end. The search line sits
    // above, so it stays in reach when a search finds nothing.
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    m_body->addWidget(m_skipped);
    m_body->addLayout(toolLine);
    m_body->addWidget(m_table);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 4, 0, 16);
    contentColumn->setSpacing(16);
    contentColumn->addWidget(first);
    contentColumn->addWidget(partytable::card(title, actions, body));
    contentColumn->addStretch(1);
    m_frame = new MainFrame(app, texts.entry, content);
    // Puts the starting range into both pickers, which were made without a day.
    m_fromBox->setDay(m_range.from);
    m_toBox->setDay(m_range.to);

    // Until the entries are in, the whole page is the progress indicator or the failure.
    m_slot = new ProviderSlot({&entryProvider(app.providers, side)}, m_frame,
                              [this] { return refresh(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slot);
}

MoneyList::~MoneyList() = default;

// The state comes from the slot and not from m_records, which is empty both before loading and for
// a side without records.
MoneyList::Shown MoneyList::shown() const
{
    return m_slot->shownAs(Shown::Entries);
}

QString MoneyList::failureText() const
{
    return m_slot->errorText();
}

QString MoneyList::totalText() const
{
    return m_totalLabel->text();
}

// The slot's callback: true means the entries were shown, false that there are none in hand.
// Replacing or clearing m_records ends the life of every pointer entryFor() gave out.
bool MoneyList::refresh()
{
    const std::optional<LoadedEntries> loaded = loadedEntries(m_app.providers, m_side);
    if (loaded) {
        m_records = moneylist::listed(loaded->records);
        m_skipped->setText(moneyTexts(m_side).skippedEntries + QString::number(loaded->skipped));
        m_skipped->setVisible(loaded->skipped > 0);
        fill();
        return true;
    }
    m_records.clear();
    m_model->setEntries({});
    return false;
}

// Rebuilds everything that depends on the period or the search, and has to run after any change of
// m_records, m_range or m_searchText. The total ignores the search, so typing changes the rows but
// not the sum.
void MoneyList::fill()
{
    m_total = moneylist::total(m_records, m_range);
    m_totalLabel->setText(u"XOF "_s + m_total.toString(Money::Format::Shortest));
    QList<MoneyEntry> shown;
    for (int row : moneylist::shownRows(m_records, m_range, m_searchText))
        shown.append(m_records.at(row).entry);
    // Read before the list is moved into the model, since a moved-from list no longer tells
    // whether there were rows.
    const bool empty = shown.isEmpty();
    m_model->setEntries(std::move(shown));
    // Runs before m_empty may be given a new picture, so the pointer to the earlier one is not
    // overwritten first. On the first fill it is still null.
    partytable::drop(m_body, m_empty);
    if (empty) {
        m_table->hide();
        m_empty = noDataFoundImage(moneyTexts(m_side).emptyList);
        m_body->addWidget(m_empty);
        return;
    }
    // Must follow setEntries(), because the height is worked out from the model's row count.
    fitTable(m_table);
    m_table->show();
}

// Serves both typing and calls from code. A call from code sets the box, whose textChanged signal
// enters here again; the texts are then equal, so it goes no deeper.
void MoneyList::setSearchText(const QString& text)
{
    m_searchText = text;
    if (m_search->text() != text)
        m_search->setText(text);
    // While loading or after a failure the text is only kept; the fill() inside refresh() applies
    // it later.
    if (shown() == Shown::Entries)
        fill();
}

void MoneyList::chooseMonth(const QString& option)
{
    const int index = m_month->findText(option);
    // An option missing from the drop-down leaves its selection alone, while the range below
    // becomes the current month.
    if (index >= 0)
        m_month->setCurrentIndex(index);
    m_range = moneylist::monthRange(option, QDate::currentDate());
    m_fromBox->setDay(m_range.from);
    m_toBox->setDay(m_range.to);
    if (shown() == Shown::Entries)
        fill();
}

// Keeps the start on or before the end by moving the other end: with 1 to 15 March, picking 20
// March as the start leaves the single day 20 March.
void MoneyList::setFromDay(QDate day)
{
    m_range.from = day;
    m_range.to = std::max(m_range.to, day);
    showPickedDays();
}

// The mirror case: with 10 to 15 March, picking 5 March as the end moves the start to 5 March.
void MoneyList::setToDay(QDate day)
{
    m_range.to = day;
    m_range.from = std::min(m_range.from, day);
    showPickedDays();
}

void MoneyList::showPickedDays()
{
    m_fromBox->setDay(m_range.from);
    m_toBox->setDay(m_range.to);
    // The month drop-down names the month only while the days are still its days.
    const QDate today = QDate::currentDate();
    // -1 stays when no option has exactly these days, and setCurrentIndex(-1) then clears the
    // selection. The first match wins: on 20 April, the days 1 to 31 March show as "Le mois
    // dernier", not "Mars".
    int month = -1;
    const QStringList options = moneylist::monthOptions();
    for (int i = 0; i < options.size() && month < 0; ++i) {
        if (moneylist::monthRange(options.at(i), today) == m_range)
            month = i;
    }
    m_month->setCurrentIndex(month);
    if (shown() == Shown::Entries)
        fill();
}

QWidget* MoneyList::openCategories()
{
    // The cast gives both branches a common type; the two page classes are different pointer types
    // that the conditional operator could not join by itself.
    QWidget* page = m_side == MoneySide::Expense ? static_cast<QWidget*>(new ExpenseCategory(m_app))
                                                 : new IncomeCategory(m_app);
    m_app.router.pushPage(page);
    return page;
}

// A new entry needs no record, so a route is enough here, while openEditFor() must build its form
// from the record and push the page itself.
QWidget* MoneyList::openNew()
{
    return m_app.router.push(m_side == MoneySide::Expense ? u"/expenseslist/newexpense"_s
                                                          : u"/IncomeList/NewIncome"_s);
}

void MoneyList::onClicked(const QModelIndex& index)
{
    if (index.column() != MoneyTableModel::Menu)
        return;
    popUpUnder(rowMenu(index.row()), *m_table, index);
}

QMenu* MoneyList::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(u"rowMenu"_s);
    // The menu deletes itself once closed, so a caller must not keep the pointer beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* view = menu->addAction(theme::icon(theme::Glyph::View, theme::textDark()), u"Voir"_s);
    QAction* edit =
        menu->addAction(theme::icon(theme::Glyph::Edit, theme::textDark()), u"Modifier"_s);
    // The key is taken now and copied into both actions. If the list is refilled while the menu is
    // open, they still open the entry that was clicked and not the one that moved into its row.
    const QString key = rowrecord::keyOf(m_model->entryAt(row));
    connect(view, &QAction::triggered, this, [this, key] { openDetailsFor(key); });
    connect(edit, &QAction::triggered, this, [this, key] { openEditFor(key); });
    return menu;
}

// Searches m_records and not the model, so an entry that the period or search has since hidden is
// still found. The result is valid until the next refresh(), so callers convert it at once.
const MoneyEntry* MoneyList::entryFor(const QString& key) const
{
    for (const moneylist::Listed& listed : m_records) {
        // An empty key matches nothing; otherwise it would pick the first record stored without a
        // key.
        if (!key.isEmpty() && listed.entry.storeKey == key)
            return &listed.entry;
    }
    rowrecord::reportGone(m_app.overlay);
    return nullptr;
}

MoneyDetails* MoneyList::openDetails(int row)
{
    return openDetailsFor(rowrecord::keyOf(m_model->entryAt(row)));
}

// The dialog is built from a converted record, so it does not hold the pointer into m_records. It
// deletes itself on close, which also ends the returned pointer.
MoneyDetails* MoneyList::openDetailsFor(const QString& key)
{
    const MoneyEntry* entry = entryFor(key);
    if (entry == nullptr)
        return nullptr;
    MoneyDetails* details = nullptr;
    if (m_side == MoneySide::Expense)
        details = new ExpenseDetails(entry->toExpense(), window());
    else
        details = new IncomeDetails(entry->toIncome(), window());
    details->setAttribute(Qt::WA_DeleteOnClose);
    details->open();
    return details;
}

MoneyEntryForm* MoneyList::openEdit(int row)
{
    return openEditFor(rowrecord::keyOf(m_model->entryAt(row)));
}

// Returns null, with nothing pushed, when the key is gone. Otherwise the form gets a converted
// record and goes to the router as a page.
MoneyEntryForm* MoneyList::openEditFor(const QString& key)
{
    const MoneyEntry* entry = entryFor(key);
    if (entry == nullptr)
        return nullptr;
    MoneyEntryForm* form = nullptr;
    if (m_side == MoneySide::Expense)
        form = new ExpenseEdit(m_app, entry->toExpense());
    else
        form = new IncomeEdit(m_app, entry->toIncome());
    m_app.router.pushPage(form);
    return form;
}

// Fixes the side and the object name; the behaviour is all in MoneyList, and IncomeList does the
// same for the other side.
ExpensesList::ExpensesList(AppContext& app, QWidget* parent)
    : MoneyList(app, MoneySide::Expense, parent)
{
    setObjectName(u"expensesList"_s);
}

ExpensesList::~ExpensesList() = default;

IncomeList::IncomeList(AppContext& app, QWidget* parent)
    : MoneyList(app, MoneySide::Income, parent)
{
    setObjectName(u"incomeList"_s);
}

IncomeList::~IncomeList() = default;

} // namespace tq
