/*
 * Shows one side of the provider's shared party list as a searchable table and runs the add, edit
 * and removal actions on it. The provider slot calls refresh, which rebuilds the whole table from
 * the parties in hand; a new search text takes the same path through fillTable. The table's rows
 * are held as positions in the provider's list, so they are valid only until the next change, and
 * row actions therefore carry the party's store key and look it up again when they run. Removal
 * goes from the due check to a confirmation, then to a coroutine that may outlive the list.
 */
#include "ui/customer/party_list.h"

#include "core/text.h"
#include "provider/provider_scope.h"
#include "repository/customer_repo.h"
#include "ui/customer/add_customer.h"
#include "ui/customer/edit_customer.h"
#include "ui/customer/party_table.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/overlay.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The same floor goes to make and fitColumns, which lets a row grow past it when the name wraps.
constexpr int kRowHeight = 56;

// What differs between the two sides.
struct SideTexts {
    QString title;
    QString add;
    QString kind;
    QString empty;
    QString busy;
    QString done;
    SideBarEntry entry;
    // Captions and widths run in step, one width per column: seven for customers, six for
    // suppliers, who have no type column. fillTable must write its cells in this same order.
    QStringList headers;
    QList<int> widths;
};

// Both sets are function statics, built on first use and kept until the program ends. That lets
// remove go on using its texts after a suspension, even if the list itself is gone.
const SideTexts& textsOf(PartyList::Side side)
{
    static const SideTexts customers = {
        u"Liste de clients"_s,
        u"Ajouter un client"_s,
        u"Acheteur"_s,
        u"Aucun client trouvé"_s,
        u"Suppression..."_s,
        u"Done"_s,
        SideBarEntry::Customers,
        {QString(), u"Nom"_s, u"Type de partie"_s, u"Tel"_s, u"E-mail"_s, u"Du"_s, QString()},
        {50, 205, 100, 100, 150, 70, 30},
    };
    static const SideTexts suppliers = {
        u"Liste des fournisseurs"_s,
        u"Ajouter Fournisseur"_s,
        u"Fournisseur"_s,
        u"Aucun fournisseur trouvé"_s,
        u"Suppression.."_s,
        u"Fait"_s,
        SideBarEntry::Suppliers,
        {QString(), u"Nom"_s, u"Téléphone"_s, u"E-mail"_s, u"Dûe"_s, QString()},
        {50, 230, 100, 150, 100, 30},
    };
    return side == PartyList::Side::Customers ? customers : suppliers;
}

// Null means there is no data yet, which is different from an empty list. The pointer borrows the
// provider's own records, so fetch it afresh for each use and copy whatever must last.
const QList<CustomerModel>* partiesOf(const AppContext& app)
{
    const auto* list = app.providers.allCustomerProvider.data();
    return list != nullptr ? &list->records : nullptr;
}

// Both texts are trimmed and lowered first, so " DUP" finds "Dupont". A search made only of blanks
// trims to nothing and so matches every field.
bool containsFolded(const QString& field, const QString& search)
{
    return field.trimmed().toLower().contains(search.trimmed().toLower());
}

} // namespace

PartyList::PartyList(AppContext& app, Side side, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_side(side)
{
    const SideTexts& texts = textsOf(side);
    auto* title = new QLabel(texts.title);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    m_add = new QPushButton(u" "_s + texts.add + u" "_s);
    m_add->setProperty("chip", true);
    m_add->setIcon(theme::icon(theme::Glyph::Add, theme::card(), 16));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    connect(m_add, &QPushButton::clicked, this, [this] { openAdd(); });

    // The body and its layout exist before the slot is given refresh as its callback, because
    // refresh fills that layout.
    auto* body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);

    MainFrame::Options options;
    options.showSearch = true;
    options.onSearch = [this](const QString& text) {
        setSearchText(text);
    };
    ProviderBase& provider = m_app.providers.allCustomerProvider;
    m_slot = new ProviderSlot({&provider}, body, [this] { return refresh(); });
    auto* skipped = new SkippedRecordsNote;
    skipped->follow({&provider});
    m_frame = new MainFrame(app, texts.entry,
                            partytable::card(titleWithNote(title, skipped), m_add, m_slot), options,
                            this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

PartyList::~PartyList() = default;

// Comparing the two booleans puts every party on exactly one side: a party that is no supplier
// gives false == false for Customers, hence true.
bool PartyList::isOnSide(const CustomerModel& party, Side side)
{
    return CustomerRepo::isSupplier(party) == (side == Side::Suppliers);
}

// The tests run from the folded texts to the ones compared as typed. "Gross" therefore finds the
// type "Grossiste" on the customers' side, whereas "gross" does not match by type.
bool PartyList::matchesSearch(const CustomerModel& party, const QString& search, Side side)
{
    if (search.isEmpty())
        return true;
    if (containsFolded(party.customerName, search) ||
        containsFolded(party.customerAddress, search) || containsFolded(party.emailAddress, search))
        return true;
    if (party.phoneNumber.contains(search) || party.dueAmount.contains(search))
        return true;
    return side == Side::Customers && party.type.contains(search);
}

// Gives positions rather than copies, in ascending order: for a buyer, a supplier and a buyer, the
// customers' side with no search yields 0 and 2. They mean nothing once the list they were taken
// from changes.
QList<int> PartyList::shownRows(const QList<CustomerModel>& parties, const QString& search,
                                Side side)
{
    QList<int> rows;
    for (int i = 0; i < parties.size(); ++i) {
        if (isOnSide(parties.at(i), side) && matchesSearch(parties.at(i), search, side))
            rows.append(i);
    }
    return rows;
}

// One key per party in list order, with repeats kept, so entry i belongs to party i.
QStringList PartyList::phoneNumbersOf(const QList<CustomerModel>& parties)
{
    QStringList keys;
    keys.reserve(parties.size());
    for (const CustomerModel& party : parties)
        keys.append(text::duplicateKey(party.phoneNumber));
    return keys;
}

PartyList::Shown PartyList::shown() const
{
    return m_slot->shownAs(Shown::Parties);
}

QString PartyList::failureText() const
{
    return m_slot->errorText();
}

// Goes from the table row through m_rows to the provider's list: with m_rows holding 0 and 2, row
// 1 is party 2. The last bound matters when the provider's list has become shorter than the one
// the table was filled from.
const CustomerModel* PartyList::partyAt(int row) const
{
    const QList<CustomerModel>* parties = partiesOf(m_app);
    if (parties == nullptr || row < 0 || row >= m_rows.size() || m_rows.at(row) >= parties->size())
        return nullptr;
    return &parties->at(m_rows.at(row));
}

// The text is kept even while nothing is shown, and the next fillTable applies it.
void PartyList::setSearchText(const QString& text)
{
    m_search = text;
    if (shown() == Shown::Parties)
        fillTable();
}

// The old views are deleted later, not at once, so a rebuild set off from one of their own signals
// does not destroy the sender under it. The pointers in m_views are null straight away.
void PartyList::clearBody()
{
    partytable::clear(m_body, m_views);
}

// The answer tells the slot whether there is data to show; an empty list counts as data and gets
// the "nothing found" view.
bool PartyList::refresh()
{
    // While a reload runs the parties already shown stay.
    if (partiesOf(m_app) != nullptr) {
        fillTable();
        return true;
    }
    clearBody();
    // The positions go together with the views, so partyAt answers null while there is no data.
    m_rows.clear();
    return false;
}

// Rebuilds everything instead of patching rows, which keeps m_rows and the visible rows in step.
// Missing data and a search without matches both end in the empty view, so the loop below can rely
// on `parties` not being null.
void PartyList::fillTable()
{
    clearBody();
    const QList<CustomerModel>* parties = partiesOf(m_app);
    m_rows = parties != nullptr ? shownRows(*parties, m_search, m_side) : QList<int>();
    const SideTexts& texts = textsOf(m_side);
    if (m_rows.isEmpty()) {
        m_views.empty = noDataFoundImage(texts.empty);
        m_body->addWidget(m_views.empty);
        return;
    }
    m_views.table = partytable::make(texts.headers, texts.widths, int(m_rows.size()), kRowHeight);
    m_views.table->setObjectName(u"partyTable"_s);
    const bool customers = m_side == Side::Customers;
    for (int row = 0; row < m_rows.size(); ++row) {
        const CustomerModel& party = parties->at(m_rows.at(row));
        // The running column absorbs the type column that only customers have: the phone lands in
        // 3 and the due in 5 for customers, in 2 and 4 for suppliers. After the last text cell it
        // stands at the menu's column, 6 or 5.
        int column = 0;
        m_views.table->setItem(row, column++, partytable::cell(QString::number(row + 1)));
        m_views.table->setItem(row, column++, partytable::cell(party.customerName, true));
        if (customers)
            m_views.table->setItem(row, column++, partytable::cell(party.type));
        m_views.table->setItem(row, column++, partytable::cell(party.phoneNumber));
        m_views.table->setItem(row, column++, partytable::cell(party.emailAddress));
        m_views.table->setItem(row, column++, partytable::cell(party.dueAmount));
        auto* menu = new QToolButton;
        menu->setObjectName(u"rowMenu"_s);
        menu->setAutoRaise(true);
        menu->setCursor(Qt::PointingHandCursor);
        menu->setText(u"⋮"_s);
        menu->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
        // Capturing the row number is sound because each rebuild makes new buttons along with new
        // rows.
        connect(menu, &QToolButton::clicked, this, [this, row, menu] { showMenu(row, menu); });
        m_views.table->setCellWidget(row, column, menu);
    }
    // The position, the phone (the party's key) and the due show whole; the name wraps.
    partytable::fitColumns(m_views.table, 1, {0, customers ? 3 : 2, customers ? 5 : 4}, kRowHeight);
    m_body->addWidget(m_views.table, 0, Qt::AlignLeft);
}

// Opens under the button's lower left corner. popup returns at once, and the menu deletes itself
// when it closes.
void PartyList::showMenu(int row, QWidget* anchor)
{
    rowMenu(row)->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// The store key is read while the menu is built, not when an entry is chosen: a reload in between
// may put another party in this row, and the entry must still act on the one the user saw.
QMenu* PartyList::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString key = rowrecord::keyOf(partyAt(row));
    QAction* edit =
        menu->addAction(theme::icon(theme::Glyph::Edit, theme::textDark()), u"Modifier"_s);
    connect(edit, &QAction::triggered, this, [this, key] { openEditFor(key); });
    QAction* remove =
        menu->addAction(theme::icon(theme::Glyph::Delete, theme::danger()), u"Supprimer"_s);
    connect(remove, &QAction::triggered, this, [this, key] { askRemovalFor(key); });
    return menu;
}

// The phone keys come from both sides of the list, not just the rows shown; without data the form
// gets an empty list of keys.
AddCustomer* PartyList::openAdd()
{
    const QList<CustomerModel>* parties = partiesOf(m_app);
    const QStringList keys = parties != nullptr ? phoneNumbersOf(*parties) : QStringList();
    const SideTexts& texts = textsOf(m_side);
    auto* form = new AddCustomer(m_app, texts.kind, keys, texts.entry);
    form->showAsDialog(this);
    return form;
}

EditCustomer* PartyList::openEdit(int row)
{
    return openEditFor(rowrecord::keyOf(partyAt(row)));
}

// The lookup by key runs at the moment of opening, so the form starts from the party as the
// provider holds it now. The form keeps its own CustomerModel and does not depend on this pointer
// staying valid.
EditCustomer* PartyList::openEditFor(const QString& key)
{
    const QList<CustomerModel>* parties = partiesOf(m_app);
    const CustomerModel* party = rowrecord::findOrReport(m_app.overlay, parties, key);
    if (party == nullptr)
        return nullptr;
    auto* form = new EditCustomer(m_app, *parties, *party, textsOf(m_side).kind);
    form->showAsDialog(this);
    return form;
}

QDialog* PartyList::askRemoval(int row)
{
    return askRemovalFor(rowrecord::keyOf(partyAt(row)));
}

// The due is checked here against the list in hand, before any question is asked. The store may
// still refuse later with HAS_DUE, which remove handles.
QDialog* PartyList::askRemovalFor(const QString& key)
{
    const CustomerModel* found = rowrecord::findOrReport(m_app.overlay, partiesOf(m_app), key);
    if (found == nullptr)
        return nullptr;
    // A due that does not read as zero, a text that is no number included, keeps the party.
    if (!CustomerRepo::isZeroDue(found->dueAmount)) {
        m_app.overlay.showError(u"Ce client a déjà dû"_s);
        return nullptr;
    }
    // A copy, because a reload while the dialog is open may replace the list that `found` points
    // into.
    const CustomerModel party = *found;
    QDialog* dialog =
        removalDialog(window(), u"Voulez-vous supprimer ce client?"_s, this, [this, party] {
            // Removed meanwhile, by another till: there is nothing left to remove.
            if (rowrecord::findOrReport(m_app.overlay, partiesOf(m_app), party.storeKey) ==
                nullptr) {
                if (m_confirmation)
                    m_confirmation->reject();
                return;
            }
            QCoro::Task<bool> running = remove(party);
            Q_UNUSED(running) // runs on by itself; it checks that the list still exists
        });
    // Stored before the dialog opens, so the confirm handler and remove can close it. The guarded
    // pointer turns null if the dialog is destroyed first.
    m_confirmation = dialog;
    dialog->open();
    return dialog;
}

// The party is taken by value and `app` is bound before the suspension, since the list may be
// destroyed while the store works. After co_await, members are reached only through `self`; the
// provider refresh and the messages go through `app` and happen either way.
QCoro::Task<bool> PartyList::remove(CustomerModel party)
{
    AppContext& app = m_app;
    const SideTexts& texts = textsOf(m_side);
    QPointer<PartyList> self(this);
    app.overlay.showBusy(texts.busy);
    const QString key = party.storeKey;
    const Result<Done> removed = co_await app.providers.customerRepo.deleteCustomer(key);
    if (!removed) {
        // A refusal over the due is shown as an error with the store's message; other failures
        // take down the busy notice first and use the message bar. Both then reject the
        // confirmation, leaving the party listed.
        if (removed.error().code == u"HAS_DUE"_s) {
            app.overlay.showError(removed.error().message);
        } else {
            app.overlay.dismiss();
            app.overlay.showMessageBar(removed.error().message);
        }
        if (self && self->m_confirmation)
            self->m_confirmation->reject();
        co_return false;
    }
    // This reloads the provider, not just this widget, so the table follows through the slot's
    // callback instead of being edited here.
    app.providers.allCustomerProvider.refresh();
    app.overlay.showSuccess(texts.done);
    if (self && self->m_confirmation)
        self->m_confirmation->accept();
    co_return true;
}

// The side passed to the base picks texts, columns and filter; all behaviour stays in PartyList,
// whose constructor is protected.
CustomerList::CustomerList(AppContext& app, QWidget* parent)
    : PartyList(app, Side::Customers, parent)
{
    setObjectName(u"customerList"_s);
}

CustomerList::~CustomerList() = default;

// Differs from the customers' screen by its side and object name alone, so a change to PartyList
// reaches both screens.
SupplierList::SupplierList(AppContext& app, QWidget* parent)
    : PartyList(app, Side::Suppliers, parent)
{
    setObjectName(u"supplierList"_s);
}

SupplierList::~SupplierList() = default;

} // namespace tq
