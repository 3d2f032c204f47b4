/*
 * Shows the money categories of one side, expense or income, as a searchable table, and adds,
 * edits and removes them. The page and the dialog are shared; small derived classes fix the side,
 * which selects the texts, the provider and the storing. The provider slot calls refresh(), and
 * fill() puts the filtered rows in the model. Changes go through MoneyCategoryStoring and then
 * reload the provider, so the table is not patched by hand. Menu actions remember a record by its
 * store key, since a search or a reload can move rows. Coroutines test guarded pointers after
 * waiting.
 */
#include "ui/money/money_category.h"

#include "provider/provider_scope.h"
#include "routine/money_category_storing.h"
#include "routine/routine_factory.h"
#include "ui/customer/party_table.h"
#include "ui/money/money_side.h"
#include "ui/product/product_form_parts.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"
#include "ui/shell/text_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kSuccessMs = 500;
constexpr int kCloseAfterMs = 100;
constexpr int kDialogWidth = 600;
// One width per column, in the order of the headers in headerData(): number, name, description,
// action. A new column needs an entry here too.
const QList<int> kWidths = {50, 220, 300, 80};

// The codes that stand for a rule the input broke, not a technical fault. A new refusal code must
// be added here, or report() sends it to the message bar.
bool isRefusal(const Error& error)
{
    return error.code == u"DUPLICATE_NAME"_s || error.code == u"EMPTY_NAME"_s ||
           error.code == u"IN_USE"_s;
}

// A refusal of the check shows as the overlay's error; any other failure in the message bar.
void report(Overlay& overlay, const Error& error)
{
    if (isRefusal(error)) {
        overlay.showError(error.message);
        return;
    }
    overlay.dismiss();
    overlay.showMessageBar(error.message);
}

} // namespace

MoneyCategoryModel::MoneyCategoryModel(QString nameHeader, QObject* parent)
    : QAbstractTableModel(parent)
    , m_nameHeader(std::move(nameHeader))
{
}

MoneyCategoryModel::~MoneyCategoryModel() = default;

// Replaces the whole list with a model reset, so pointers from categoryAt() and indexes held by a
// view are no longer valid afterwards.
void MoneyCategoryModel::setCategories(QList<MoneyCategory> categories)
{
    beginResetModel();
    m_categories = std::move(categories);
    endResetModel();
}

// Gives null for a row outside the list, such as -1, or 3 with three categories. The pointer leads
// into m_categories and holds only until the next setCategories(), so code that waits or opens a
// menu keeps a key or a copy instead.
const MoneyCategory* MoneyCategoryModel::categoryAt(int row) const
{
    return row >= 0 && row < m_categories.size() ? &m_categories.at(row) : nullptr;
}

int MoneyCategoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_categories.size());
}

int MoneyCategoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MoneyCategoryModel::data(const QModelIndex& index, int role) const
{
    const MoneyCategory* category = categoryAt(index.row());
    if (category == nullptr)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::ToolTipRole:
        return plaintext::cellToolTip(data(index, Qt::DisplayRole));
    case Qt::DisplayRole:
        switch (column) {
        case Number:
            // The number is the place among the rows now shown, not a stored value: row 0 shows 1,
            // and a search renumbers what is left.
            return QString::number(index.row() + 1);
        case Name:
            return category->categoryName;
        case Description:
            return category->categoryDescription;
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (column == Action)
            return theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 18);
        return {};
    case Qt::FontRole:
        return theme::font(theme::manrope(), 14);
    case Qt::TextAlignmentRole:
        if (column == Action)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant MoneyCategoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole && section == Action)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    const QStringList headers = {QString(), m_nameHeader, u"Description"_s, u"Action"_s};
    return headers.value(section);
}

// `edited` decides the mode for the dialog's whole life: empty means add, set means edit with the
// fields filled from it. `loaded` is a list taken at opening and used for the name check in
// save(); it does not follow later reloads.
MoneyCategoryDialog::MoneyCategoryDialog(AppContext& app, MoneySide side,
                                         QList<MoneyCategory> loaded,
                                         std::optional<MoneyCategory> edited, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_side(side)
    , m_loaded(std::move(loaded))
    , m_edited(std::move(edited))
    , m_name(new FormField(u"Nom de catégorie"_s, u"Entrez le nom de la catégorie"_s))
    , m_description(new FormField(u"Description"_s, u"Ajouter une description..."_s))
    , m_cancel(productform::actionButton(u"Annuler"_s, theme::danger()))
    , m_save(productform::actionButton(u"Enregistrer"_s, theme::success()))
{
    setObjectName(u"categoryDialog"_s);
    setModal(true);
    setFixedWidth(kDialogWidth);
    m_name->setObjectName(u"categoryName"_s);
    m_description->setObjectName(u"categoryDescription"_s);
    m_cancel->setObjectName(u"cancelCategory"_s);
    m_save->setObjectName(u"saveCategory"_s);
    if (m_edited) {
        m_name->setText(m_edited->categoryName);
        m_description->setText(m_edited->categoryDescription);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 24);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(moneyTexts(side).dialogTitle);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    m_close = new QToolButton;
    m_close->setObjectName(u"closeDialog"_s);
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setIcon(theme::icon(theme::Glyph::Close, theme::textDark(), 18));
    header->addWidget(title, 1);
    header->addWidget(m_close);
    column->addLayout(header);
    column->addWidget(dividerLine());
    auto* lead = new QLabel(u"Veuillez entrer des données valides"_s);
    lead->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
    column->addWidget(lead);
    column->addWidget(m_name);
    column->addWidget(m_description);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Closing is allowed while a save runs; save() then finishes without the dialog.
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &MoneyCategoryDialog::onSaveClicked);
}

MoneyCategoryDialog::~MoneyCategoryDialog() = default;

// Checks the name, stores the category, reloads the provider and closes the dialog shortly after.
// Gives true only when the category was stored; a refused name, a failed store and a call during a
// running save all give false.
QCoro::Task<bool> MoneyCategoryDialog::save()
{
    if (m_saving)
        co_return false;
    const QString name = m_name->text();
    const QString description = m_description->text();
    // An unchanged name needs no check.
    const bool unchanged = m_edited && name.trimmed() == m_edited->categoryName;
    if (!unchanged) {
        // The refusal is found in the list already loaded, before m_saving is set, so the user can
        // correct the name and save again at once.
        const QString refusal = MoneyCategoryStoring::nameRefusal(
            name, m_loaded, m_edited ? m_edited->storeKey : QString());
        if (!refusal.isEmpty()) {
            m_app.overlay.showError(refusal);
            co_return false;
        }
    }
    // From the first wait on, the dialog may be deleted, so what is needed later is held in
    // locals, and `self` is tested before a member is used.
    AppContext& app = m_app;
    const MoneySide side = m_side;
    QPointer<MoneyCategoryDialog> self(this);
    m_saving = true;
    m_save->setEnabled(false);
    app.overlay.showBusy(u"Chargement..."_s);
    MoneyCategoryStoring storing = app.factory.moneyCategoryStoring(side);
    const QString success = m_edited ? moneyTexts(side).edited : u"Ajouté avec succès"_s;
    Result<MoneyCategory> stored = Error{};
    if (m_edited) {
        // A copy in the coroutine, so the record outlives the dialog while edit() runs.
        const MoneyCategory edited = *m_edited;
        stored = co_await storing.edit(edited, name, description);
    } else {
        stored = co_await storing.add(name, description);
    }
    if (!stored) {
        report(app.overlay, stored.error());
        // The dialog stays open with the typed text, ready for another try.
        if (self) {
            self->m_saving = false;
            self->m_save->setEnabled(true);
        }
        co_return false;
    }
    // The reload is awaited first, so the provider has been asked for the new list before the
    // success message appears.
    co_await categoryProvider(app.providers, side).reload();
    app.overlay.showSuccess(success, kSuccessMs);
    // m_saving and the disabled button are left as they are, so a second click in these 100 ms
    // cannot store the category twice. If the dialog is deleted first, the timer does not fire, as
    // the dialog is its context object.
    if (self)
        QTimer::singleShot(kCloseAfterMs, self.data(), [self] {
            if (self)
                self->accept();
        });
    co_return true;
}

void MoneyCategoryDialog::onSaveClicked()
{
    QCoro::Task<bool> running = save();
    Q_UNUSED(running) // runs on by itself; it checks that the dialog still exists
}

// std::nullopt puts the shared dialog in add mode, so save() calls add() on the storing of the
// expense side.
AddCategory::AddCategory(AppContext& app, QList<MoneyCategory> loaded, QWidget* parent)
    : MoneyCategoryDialog(app, MoneySide::Expense, std::move(loaded), std::nullopt, parent)
{
}

AddCategory::~AddCategory() = default;

// A given category puts the shared dialog in edit mode; it is kept as m_edited, and its store key
// goes into the name check.
EditCategory::EditCategory(AppContext& app, QList<MoneyCategory> loaded, MoneyCategory category,
                           QWidget* parent)
    : MoneyCategoryDialog(app, MoneySide::Expense, std::move(loaded), std::move(category), parent)
{
}

EditCategory::~EditCategory() = default;

AddIncomeCategory::AddIncomeCategory(AppContext& app, QList<MoneyCategory> loaded, QWidget* parent)
    : MoneyCategoryDialog(app, MoneySide::Income, std::move(loaded), std::nullopt, parent)
{
}

AddIncomeCategory::~AddIncomeCategory() = default;

EditIncomeCategory::EditIncomeCategory(AppContext& app, QList<MoneyCategory> loaded,
                                       MoneyCategory category, QWidget* parent)
    : MoneyCategoryDialog(app, MoneySide::Income, std::move(loaded), std::move(category), parent)
{
}

EditIncomeCategory::~EditIncomeCategory() = default;

MoneyCategoryPage::MoneyCategoryPage(AppContext& app, MoneySide side, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_side(side)
{
    const MoneyTexts& texts = moneyTexts(side);
    auto* title = new QLabel(texts.categoryTitle);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    m_closeButton = chipButton(u"Fermer"_s);
    m_closeButton->setObjectName(u"closeCategories"_s);
    m_add = chipButton(u"Ajouter une catégorie"_s);
    m_add->setObjectName(u"addCategory"_s);
    m_add->setIcon(theme::icon(theme::Glyph::Add, theme::card(), 16));
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        // A click that arrives when another page is on top must not pop that page.
        if (m_app.router.current() == this)
            m_app.router.pop();
    });
    connect(m_add, &QPushButton::clicked, this, [this] { openAdd(); });
    auto* actions = new QWidget;
    auto* actionLine = new QHBoxLayout(actions);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->setSpacing(10);
    actionLine->addWidget(m_closeButton);
    actionLine->addWidget(m_add);

    m_list = new QWidget;
    m_listBody = new QVBoxLayout(m_list);
    m_listBody->setContentsMargins(0, 0, 0, 0);
    m_listBody->setSpacing(12);
    m_skipped = new QLabel;
    m_skipped->setObjectName(u"skippedCategories"_s);
    m_skipped->setStyleSheet(u"color: %1;"_s.arg(theme::danger().name()));
    m_skipped->hide();
    auto* show = new QLabel(u"Montrer:"_s);
    show->setFont(theme::font(theme::manrope(), 15));
    m_pageSize = new QComboBox;
    m_pageSize->setObjectName(u"pageSize"_s);
    for (int size : {10, 20, 30, 50, 80, 100})
        m_pageSize->addItem(QString::number(size) + texts.pageSizeWord, size);
    m_search = new QLineEdit;
    m_search->setObjectName(u"categorySearch"_s);
    m_search->setPlaceholderText(u"Recherche..."_s);
    m_search->setFixedWidth(260);
    m_search->setMinimumHeight(40);
    m_search->addAction(theme::icon(theme::Glyph::Search, theme::textMuted()),
                        QLineEdit::TrailingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &MoneyCategoryPage::setSearchText);
    auto* toolLine = new QHBoxLayout;
    toolLine->addWidget(show);
    toolLine->addWidget(m_pageSize);
    toolLine->addStretch(1);
    toolLine->addWidget(m_search);
    m_model = new MoneyCategoryModel(texts.categoryNameHeader, this);
    m_table = makeMoneyTable(m_model, kWidths,
                             {MoneyCategoryModel::Name, MoneyCategoryModel::Description});
    m_table->setObjectName(u"categoryTable"_s);
    connect(m_table, &QTableView::clicked, this, &MoneyCategoryPage::onClicked);
    m_listBody->addWidget(m_skipped);
    m_listBody->addLayout(toolLine);
    m_listBody->addWidget(m_table);

    // refresh() writes to the model, the table and the skipped notice, so the slot that is given
    // it is made after them.
    m_slot = new ProviderSlot({&categoryProvider(app.providers, side)}, m_list,
                              [this] { return refresh(); });
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 4, 0, 16);
    contentColumn->addWidget(partytable::card(title, actions, m_slot));
    contentColumn->addStretch(1);
    m_frame = new MainFrame(app, texts.entry, content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

MoneyCategoryPage::~MoneyCategoryPage() = default;

// An empty search matches everything. Otherwise the text must occur, with the same case, in the
// name or the description: "oyer" finds "Loyer", "loyer" does not.
bool MoneyCategoryPage::matchesSearch(const MoneyCategory& category, const QString& search)
{
    return search.isEmpty() || category.categoryName.contains(search) ||
           category.categoryDescription.contains(search);
}

MoneyCategoryPage::Shown MoneyCategoryPage::shown() const
{
    return m_slot->shownAs(Shown::Categories);
}

QString MoneyCategoryPage::failureText() const
{
    return m_slot->errorText();
}

// Takes the provider's present list, shows how many records could not be read, and fills the
// table. False means there is no list, and the model is then emptied so that no old row still
// leads to a category.
bool MoneyCategoryPage::refresh()
{
    const std::optional<LoadedCategories> loaded = loadedCategories(m_app.providers, m_side);
    if (loaded) {
        m_skipped->setText(u"Catégories illisibles non affichées : "_s +
                           QString::number(loaded->skipped));
        m_skipped->setVisible(loaded->skipped > 0);
        fill();
        return true;
    }
    m_model->setCategories({});
    return false;
}

// Rebuilds the rows from the provider's list, not from the rows now shown, so shortening the
// search brings categories back.
void MoneyCategoryPage::fill()
{
    const std::optional<LoadedCategories> loaded = loadedCategories(m_app.providers, m_side);
    QList<MoneyCategory> shown;
    if (loaded) {
        // Walks the list backwards, so the last loaded record comes first: A, B, C are shown as C,
        // B, A. The index is signed, so an empty list starts at -1 and the loop is skipped.
        for (qsizetype i = loaded->records.size() - 1; i >= 0; --i) {
            if (matchesSearch(loaded->records.at(i), m_searchText))
                shown.append(loaded->records.at(i));
        }
    }
    const bool empty = shown.isEmpty();
    m_model->setCategories(std::move(shown));
    // The former empty notice goes first, or each search without a hit would add one more to the
    // layout.
    partytable::drop(m_listBody, m_empty);
    if (empty) {
        m_table->hide();
        m_empty = noDataFoundImage(moneyTexts(m_side).emptyCategories);
        m_listBody->addWidget(m_empty);
        return;
    }
    fitTable(m_table);
    m_table->show();
}

void MoneyCategoryPage::setSearchText(const QString& text)
{
    m_searchText = text;
    // When called from code, setText() emits textChanged and enters this method again; the texts
    // are then equal, which ends the recursion.
    if (m_search->text() != text)
        m_search->setText(text);
    // While anything other than the categories is shown, only the text is kept; refresh() applies
    // it once there is a list.
    if (shown() == Shown::Categories)
        fill();
}

// Returns the open dialog without waiting for an answer. The dialog deletes itself on closing, so
// the pointer must not be used past that. With no list loaded, its name check has no categories to
// compare with.
MoneyCategoryDialog* MoneyCategoryPage::openAdd()
{
    const std::optional<LoadedCategories> loaded = loadedCategories(m_app.providers, m_side);
    const QList<MoneyCategory> categories = loaded ? loaded->records : QList<MoneyCategory>();
    MoneyCategoryDialog* dialog = nullptr;
    if (m_side == MoneySide::Expense)
        dialog = new AddCategory(m_app, categories, window());
    else
        dialog = new AddIncomeCategory(m_app, categories, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Looks the key up in the whole loaded list, so a category hidden by the search is still found.
// `loaded` is a local, and a pointer into it would dangle after the return, so the caller gets a
// copy.
std::optional<MoneyCategory> MoneyCategoryPage::categoryFor(const QString& key) const
{
    const std::optional<LoadedCategories> loaded = loadedCategories(m_app.providers, m_side);
    const MoneyCategory* category =
        rowrecord::findOrReport(m_app.overlay, loaded ? &loaded->records : nullptr, key);
    return category != nullptr ? std::optional<MoneyCategory>(*category) : std::nullopt;
}

MoneyCategoryDialog* MoneyCategoryPage::openEdit(int row)
{
    return openEditFor(rowrecord::keyOf(m_model->categoryAt(row)));
}

// Gives null when the key is no longer in the loaded list, for example after a reload while the
// row menu was open.
MoneyCategoryDialog* MoneyCategoryPage::openEditFor(const QString& key)
{
    const std::optional<MoneyCategory> category = categoryFor(key);
    if (!category)
        return nullptr;
    const std::optional<LoadedCategories> loaded = loadedCategories(m_app.providers, m_side);
    const QList<MoneyCategory> categories = loaded ? loaded->records : QList<MoneyCategory>();
    MoneyCategoryDialog* dialog = nullptr;
    if (m_side == MoneySide::Expense)
        dialog = new EditCategory(m_app, categories, *category, window());
    else
        dialog = new EditIncomeCategory(m_app, categories, *category, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void MoneyCategoryPage::onClicked(const QModelIndex& index)
{
    if (index.column() != MoneyCategoryModel::Action)
        return;
    popUpUnder(rowMenu(index.row()), *m_table, index);
}

QMenu* MoneyCategoryPage::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(u"rowMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* edit = menu->addAction(theme::icon(theme::Glyph::Edit, theme::textDark()),
                                    moneyTexts(m_side).editEntry);
    QAction* remove =
        menu->addAction(theme::icon(theme::Glyph::Delete, theme::danger()), u"Supprimer"_s);
    // Taken now: while the menu is open, a reload can put another category in this row, and the
    // key still names the one clicked.
    const QString key = rowrecord::keyOf(m_model->categoryAt(row));
    connect(edit, &QAction::triggered, this, [this, key] { openEditFor(key); });
    connect(remove, &QAction::triggered, this, [this, key] {
        QCoro::Task<QDialog*> running = askRemovalFor(key);
        Q_UNUSED(running) // runs on by itself; it checks that the page still exists
    });
    return menu;
}

QCoro::Task<QDialog*> MoneyCategoryPage::askRemoval(int row)
{
    return askRemovalFor(rowrecord::keyOf(m_model->categoryAt(row)));
}

// Checks that the category may be removed, then opens the confirmation and returns it. Null means
// the record has gone, the check failed or the page was closed meanwhile. The key is taken by
// value, because the menu whose action holds the lambda's copy is deleted on closing, while this
// may still be waiting.
QCoro::Task<QDialog*> MoneyCategoryPage::askRemovalFor(QString key)
{
    const std::optional<MoneyCategory> found = categoryFor(key);
    if (!found)
        co_return nullptr;
    const MoneyCategory category = *found;
    AppContext& app = m_app;
    QPointer<MoneyCategoryPage> self(this);
    app.overlay.showBusy(u"Chargement..."_s);
    MoneyCategoryStoring storing = app.factory.moneyCategoryStoring(m_side);
    // Asked before the confirmation, so a category that may not be removed is refused without the
    // user confirming first.
    const Result<Done> removable = co_await storing.checkRemovable(category);
    if (!removable) {
        report(app.overlay, removable.error());
        co_return nullptr;
    }
    // Dismissed before the page is tested, or a page closed during the check would leave the busy
    // overlay up.
    app.overlay.dismiss();
    if (!self)
        co_return nullptr;

    MoneyCategoryPage* page = self.data();
    QDialog* dialog =
        removalDialog(self->window(), u"Vous confirmez la suppression?"_s, page, [page, category] {
            // Removed meanwhile, by another till: there is nothing left to remove.
            if (!page->categoryFor(category.storeKey)) {
                if (page->m_confirmation)
                    page->m_confirmation->reject();
                return;
            }
            QCoro::Task<bool> running = page->remove(category);
            Q_UNUSED(running) // runs on by itself; it checks that the page still exists
        });
    // Kept so that the callback and remove() can close this dialog; set before open(), since the
    // user can answer from then on.
    self->m_confirmation = dialog;
    dialog->open();
    co_return dialog;
}

// Removes the category and reloads the provider. The category is taken by value and the
// confirmation is held in a local pointer, because page and dialog can both be gone after a wait.
QCoro::Task<bool> MoneyCategoryPage::remove(MoneyCategory category)
{
    AppContext& app = m_app;
    const MoneySide side = m_side;
    QPointer<MoneyCategoryPage> self(this);
    QPointer<QDialog> confirmation = m_confirmation;
    app.overlay.showBusy(moneyTexts(side).removing);
    MoneyCategoryStoring storing = app.factory.moneyCategoryStoring(side);
    const Result<Done> removed = co_await storing.remove(category);
    if (!removed) {
        report(app.overlay, removed.error());
        if (confirmation)
            confirmation->reject();
        co_return false;
    }
    // Reloaded before the confirmation is accepted, so the dialog still covers the page while the
    // list is read again.
    co_await categoryProvider(app.providers, side).reload();
    if (confirmation)
        confirmation->accept();
    app.overlay.showSuccess(moneyTexts(side).removed);
    co_return true;
}

// Fixes the side for the shared page; the object name is set here because the base serves both
// sides.
ExpenseCategory::ExpenseCategory(AppContext& app, QWidget* parent)
    : MoneyCategoryPage(app, MoneySide::Expense, parent)
{
    setObjectName(u"expenseCategory"_s);
}

ExpenseCategory::~ExpenseCategory() = default;

IncomeCategory::IncomeCategory(AppContext& app, QWidget* parent)
    : MoneyCategoryPage(app, MoneySide::Income, parent)
{
    setObjectName(u"incomeCategory"_s);
}

IncomeCategory::~IncomeCategory() = default;

} // namespace tq
