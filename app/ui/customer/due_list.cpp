/*
 * Shows the customers or the suppliers of allCustomerProvider in a table and opens the due
 * collection dialog for one of them. Both a change of side and the ProviderSlot's callback go
 * through refresh(), which rebuilds the table from the provider's current records. m_rows links
 * the two: it holds, for each table row, the index of its party in the unfiltered list. The row
 * buttons keep the party's store key instead, so they still find the right party after a reload.
 * All dialogs opened here share m_collections.
 */
#include "ui/customer/due_list.h"

#include "provider/provider_scope.h"
#include "repository/customer_repo.h"
#include "routine/due_collection.h"
#include "routine/routine_factory.h"
#include "ui/customer/party_table.h"
#include "ui/customer/show_due_payment_pop_up.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kRowHeight = 64;

// The pointer leads into the provider's own data and is null while it has none. Fetch it again for
// each use, since a reload may replace the list.
const QList<CustomerModel>* partiesOf(const AppContext& app)
{
    const auto* list = app.providers.allCustomerProvider.data();
    return list != nullptr ? &list->records : nullptr;
}

QPushButton* toggle(const QString& label)
{
    auto* button = new QPushButton(label);
    // 100 wide unless the label needs more: "Fournisseurs" in bold does.
    button->setMinimumWidth(100);
    button->setFixedHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    return button;
}

// Replaces the whole style sheet, so the look of the former state leaves nothing behind.
void paintToggle(QPushButton* button, bool selected)
{
    button->setStyleSheet(
        selected ? u"QPushButton { background: %1; color: white; border: none; "
                   "border-radius: 6px; }"_s.arg(theme::primary().name())
                 : u"QPushButton { background: white; color: %1; border: 1px solid %2; "
                   "border-radius: 6px; }"_s.arg(theme::textDark().name(), theme::border().name()));
}

} // namespace

DueList::DueList(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_collections(app.factory.dueCollections())
    , m_title(new QLabel)
    , m_customers(toggle(u"Clients"_s))
    , m_suppliers(toggle(u"Fournisseurs"_s))
{
    setObjectName(u"dueList"_s);
    m_title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    auto* toggles = new QWidget;
    auto* row = new QHBoxLayout(toggles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_customers);
    row->addWidget(m_suppliers);
    connect(m_customers, &QPushButton::clicked, this, [this] { setSide(Side::Customers); });
    connect(m_suppliers, &QPushButton::clicked, this, [this] { setSide(Side::Suppliers); });

    auto* body = new QWidget;
    // Set before the slot is created, because the slot receives refresh() as its callback and
    // refresh() works on m_body.
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    ProviderBase& provider = m_app.providers.allCustomerProvider;
    m_slot = new ProviderSlot({&provider}, body, [this] { return refresh(); });
    auto* skipped = new SkippedRecordsNote;
    skipped->follow({&provider});
    auto* frame =
        new MainFrame(app, SideBarEntry::Dues,
                      partytable::card(titleWithNote(m_title, skipped), toggles, m_slot), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // Comes last because it paints both toggles, sets the title and fills the body, all of which
    // must exist by now.
    setSide(Side::Customers);
}

DueList::~DueList() = default;

QPushButton* DueList::sideButton(Side side) const
{
    return side == Side::Customers ? m_customers : m_suppliers;
}

// Filters the records already in hand and asks for no reload. Without data the body stays empty
// until the slot's callback calls refresh() again.
void DueList::setSide(Side side)
{
    m_side = side;
    m_title->setText(side == Side::Customers ? u"Liste de clients"_s : u"Liste des fournisseurs"_s);
    paintToggle(m_customers, side == Side::Customers);
    paintToggle(m_suppliers, side == Side::Suppliers);
    refresh();
}

DueList::Shown DueList::shown() const
{
    return m_slot->shownAs(Shown::Parties);
}

QString DueList::failureText() const
{
    return m_slot->errorText();
}

// Goes from the table row to the record through m_rows. With the suppliers shown and records of
// customer, supplier, supplier, m_rows is {1, 2}, so row 0 gives record 1. The stored index is
// checked against the current list too, as that may have become shorter since the table was
// filled. The result points into the provider's list, so use it at once.
const CustomerModel* DueList::partyAt(int row) const
{
    const QList<CustomerModel>* parties = partiesOf(m_app);
    if (parties == nullptr || row < 0 || row >= m_rows.size() || m_rows.at(row) >= parties->size())
        return nullptr;
    return &parties->at(m_rows.at(row));
}

void DueList::clearBody()
{
    partytable::clear(m_body, m_views);
}

bool DueList::refresh()
{
    // While a reload runs the parties already shown stay.
    if (partiesOf(m_app) != nullptr) {
        fillTable();
        return true;
    }
    clearBody();
    // Emptied along with the body, so partyAt() finds nothing for rows that are no longer shown.
    m_rows.clear();
    return false;
}

// Rebuilds everything instead of updating rows, so m_rows and the table always come from the same
// pass over the records.
void DueList::fillTable()
{
    clearBody();
    const QList<CustomerModel>* parties = partiesOf(m_app);
    m_rows.clear();
    const bool suppliers = m_side == Side::Suppliers;
    for (int i = 0; parties != nullptr && i < parties->size(); ++i) {
        // Each party falls on exactly one side. The due amount is not looked at, so a party that
        // owes nothing is listed as well.
        if (CustomerRepo::isSupplier(parties->at(i)) == suppliers)
            m_rows.append(i);
    }
    if (m_rows.isEmpty()) {
        m_views.empty = noDataFoundImage(u"Aucune transaction due trouvée"_s);
        m_body->addWidget(m_views.empty);
        return;
    }
    // Headings and widths pair up by position, seven of each. A new column changes both lists, the
    // cell indexes below and the columns named to fitColumns().
    m_views.table =
        partytable::make({QString(), u"Nom"_s, u"Type de partie"_s, u"Téléphone"_s, u"E-mail"_s,
                          u"dû"_s, u"Collecter dû >"_s},
                         {40, 180, 95, 100, 150, 70, 110}, int(m_rows.size()), kRowHeight);
    m_views.table->setObjectName(u"dueTable"_s);
    for (int row = 0; row < m_rows.size(); ++row) {
        const CustomerModel& party = parties->at(m_rows.at(row));
        m_views.table->setItem(row, 0, partytable::cell(QString::number(row + 1)));
        m_views.table->setItem(row, 1, partytable::cell(party.customerName, true));
        m_views.table->setItem(row, 2, partytable::cell(party.type));
        m_views.table->setItem(row, 3, partytable::cell(party.phoneNumber));
        m_views.table->setItem(row, 4, partytable::cell(party.emailAddress));
        m_views.table->setItem(row, 5, partytable::cell(party.dueAmount));
        auto* collect = new QPushButton(u"Collecter dû >"_s);
        collect->setFlat(true);
        collect->setCursor(Qt::PointingHandCursor);
        collect->setStyleSheet(u"QPushButton { color: %1; border: none; background: transparent; "
                               "padding: 0; text-align: left; }"_s.arg(theme::primary().name()));
        collect->setFont(theme::font(theme::manrope(), 13, QFont::Bold));
        // The key is copied into the lambda: party is a reference into the provider's list, and by
        // the time of the click a reload may have replaced that list or moved the party to another
        // row.
        connect(collect, &QPushButton::clicked, this,
                [this, key = party.storeKey] { openCollectionFor(key); });
        m_views.table->setCellWidget(row, 6, collect);
    }
    // The position, the phone (the party's key) and the due show whole; the name wraps.
    partytable::fitColumns(m_views.table, 1, {0, 3, 5}, kRowHeight);
    m_body->addWidget(m_views.table, 0, Qt::AlignLeft);
}

// Turns the row into a store key and then takes the same path as the row's button.
ShowDuePaymentPopUp* DueList::openCollection(int row)
{
    return openCollectionFor(rowrecord::keyOf(partyAt(row)));
}

// Looks the party up at the moment of opening, so the dialog starts from the current record and
// not from what the table showed when it was filled.
ShowDuePaymentPopUp* DueList::openCollectionFor(const QString& key)
{
    const CustomerModel* party = rowrecord::findOrReport(m_app.overlay, partiesOf(m_app), key);
    if (party == nullptr)
        return nullptr;
    auto* dialog = new ShowDuePaymentPopUp(m_app, *party, window(), m_collections);
    // The dialog deletes itself when closed, so the returned pointer is good only until then.
    // open() does not wait for the user, so callers get the pointer while the dialog is showing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace tq
