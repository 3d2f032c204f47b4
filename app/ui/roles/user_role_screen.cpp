/*
 * Lists the shop's sub-user roles in a table and opens the dialogs that add or edit them. The
 * provider slot is handed refresh(), which builds the frame once and afterwards replaces only the
 * table or the empty view inside its card. When the provider has no data the whole frame is
 * dropped and built anew later. Rows are tied to roles by record key, not by position, and the key
 * is looked up in the current list at each opening.
 */
#include "ui/roles/user_role_screen.h"

#include "model/user_role_model.h"
#include "provider/provider_scope.h"
#include "ui/roles/add_user_role.h"
#include "ui/roles/role_texts.h"
#include "ui/roles/user_role_details.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kRowHeight = 56;
constexpr int kHeadingPadding = 12; // the heading's padding on both sides

// Null means the roles are not loaded, while an empty list means the shop has none; refresh() and
// fillTable() treat the two differently. The pointer leads into the provider's own data, so
// callers fetch it afresh and do not store it.
const QList<UserRoleModel>* rolesOf(const AppContext& app)
{
    const auto* list = app.providers.userRoleProvider.data();
    return list != nullptr ? &list->records : nullptr;
}

QTableWidgetItem* cell(const QString& text, bool bold)
{
    auto* item = new QTableWidgetItem(text);
    // Enabled alone leaves out the selectable and editable flags, so the cells can only be read.
    item->setFlags(Qt::ItemIsEnabled);
    item->setFont(theme::font(theme::manrope(), 14, bold ? QFont::Bold : QFont::Normal));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

} // namespace

UserRoleScreen::UserRoleScreen(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(u"userRoleScreen"_s);
    auto* page = new QWidget;
    // Set before the slot is made, because the slot receives refresh(), which adds the frame to
    // this layout.
    m_page = new QVBoxLayout(page);
    m_page->setContentsMargins(0, 0, 0, 0);
    // Until the roles are in, the whole page is the progress indicator or the failure.
    m_slot =
        new ProviderSlot({&m_app.providers.userRoleProvider}, page, [this] { return refresh(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slot);
}

UserRoleScreen::~UserRoleScreen() = default;

// These are minimum widths; fillTable() widens a column whose heading needs more room.
int UserRoleScreen::columnWidth(Column column)
{
    switch (column) {
    case Column::Number:
    case Column::Action:
        return 50;
    case Column::Password:
        return 100;
    default:
        return 200;
    }
}

UserRoleScreen::Shown UserRoleScreen::shown() const
{
    return m_slot->shownAs(Shown::Roles);
}

QString UserRoleScreen::failureText() const
{
    return m_slot->errorText();
}

QPushButton* UserRoleScreen::viewButton(int row) const
{
    if (m_table == nullptr)
        return nullptr;
    // A row outside the table has no cell widget, so the cast gives null for it as well.
    return qobject_cast<QPushButton*>(m_table->cellWidget(row, int(Column::Action)));
}

bool UserRoleScreen::refresh()
{
    // While a reload runs the roles already shown stay.
    if (rolesOf(m_app) == nullptr) {
        // The table, empty view, chip and card layout all live inside the frame and are destroyed
        // with it. Their pointers are cleared together, or the next fillTable() would work on
        // deleted objects.
        if (m_frame != nullptr) {
            m_page->removeWidget(m_frame);
            m_frame->deleteLater();
            m_frame = nullptr;
            m_table = nullptr;
            m_empty = nullptr;
            m_add = nullptr;
            m_cardBody = nullptr;
        }
        return false;
    }
    // buildCard() sets m_cardBody, which fillTable() needs, so the frame has to exist before the
    // table is filled.
    if (m_frame == nullptr) {
        m_frame = new MainFrame(m_app, SideBarEntry::UserRole, buildCard());
        m_page->addWidget(m_frame);
    }
    fillTable();
    return true;
}

// Builds the fixed part of the card: title, chip and divider. The layout left in m_cardBody stays
// empty here and takes whatever fillTable() puts in it.
QWidget* UserRoleScreen::buildCard()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);

    auto* card = new QFrame;
    card->setProperty("card", true);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(24, 20, 24, 24);
    inside->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(u"Rôle d'utilisateur"_s);
    title->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    m_add = new QPushButton(u" Ajouter un rôle "_s);
    m_add->setProperty("chip", true);
    m_add->setIcon(theme::icon(theme::Glyph::Add, theme::card(), 16));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    connect(m_add, &QPushButton::clicked, this, [this] { openAddRole(); });
    auto* skipped = new SkippedRecordsNote;
    skipped->follow({&m_app.providers.userRoleProvider});
    titleRow->addWidget(titleWithNote(title, skipped));
    titleRow->addStretch(1);
    titleRow->addWidget(m_add);
    inside->addLayout(titleRow);

    inside->addWidget(dividerLine());

    m_cardBody = new QVBoxLayout;
    m_cardBody->setSpacing(0);
    inside->addLayout(m_cardBody);
    column->addWidget(card);
    column->addStretch(1);
    return content;
}

void UserRoleScreen::fillTable()
{
    const QList<UserRoleModel>* roles = rolesOf(m_app);
    // The old view leaves the layout at once to make room for the new one, while deleteLater()
    // puts off its destruction until control is back in the event loop.
    if (m_table != nullptr) {
        m_cardBody->removeWidget(m_table);
        m_table->deleteLater();
        m_table = nullptr;
    }
    if (m_empty != nullptr) {
        m_cardBody->removeWidget(m_empty);
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    if (roles == nullptr || roles->isEmpty()) {
        m_empty = noDataFoundImage(u"Aucun utilisateur trouvé"_s);
        m_cardBody->addWidget(m_empty);
        return;
    }

    const int columns = int(Column::ColumnCount);
    m_table = new QTableWidget(int(roles->size()), columns);
    m_table->setObjectName(u"userRoleTable"_s);
    // The headings follow the order of the Column enum, with none for the row number. A new column
    // needs a change in both places.
    m_table->setHorizontalHeaderLabels(
        {QString(), u"Nom"_s, u"Rôle"_s, u"E-mail"_s, u"Mdp"_s, u"Action"_s});
    // The table needs no scroll bars of its own, since its fixed size below is worked out from all
    // its rows and columns.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWordWrap(true);
    styleRecordTable(m_table);
    QHeaderView* header = m_table->horizontalHeader();
    // A column is at least as wide as its heading and the heading's padding ("Action" is
    // wider than its 50).
    const QFontMetrics headings(header->font());
    int width = 0;
    for (int c = 0; c < columns; ++c) {
        const QString heading = m_table->horizontalHeaderItem(c)->text();
        // If "Action" measures 44 pixels, its column gets 44 + 12 = 56 instead of 50. With the
        // other five at their minimum of 750 in total, width ends at 806.
        const int columnRoom =
            std::max(columnWidth(Column(c)), headings.horizontalAdvance(heading) + kHeadingPadding);
        m_table->setColumnWidth(c, columnRoom);
        width += columnRoom;
    }

    for (int row = 0; row < roles->size(); ++row) {
        const UserRoleModel& role = roles->at(row);
        m_table->setRowHeight(row, kRowHeight);
        m_table->setItem(row, int(Column::Number), cell(QString::number(row + 1), false));
        m_table->setItem(row, int(Column::Name), cell(role.userTitle, true));
        m_table->setItem(row, int(Column::Role), cell(role.userRoleName.value_or(QString()), true));
        m_table->setItem(row, int(Column::Email), cell(role.email, false));
        m_table->setItem(
            row, int(Column::Password),
            cell(role.hasStoredPassword ? roletexts::passwordMask() : QString(), false));
        auto* view = new QPushButton(u"Voir >"_s);
        view->setFlat(true);
        view->setCursor(Qt::PointingHandCursor);
        view->setStyleSheet(u"QPushButton { color: %1; border: none; background: transparent; "
                            "padding: 0; text-align: left; }"_s.arg(theme::primary().name()));
        view->setFont(theme::font(theme::manrope(), 13, QFont::Bold));
        // The button keeps the record's key, not its row or a pointer, because the list may have
        // been reloaded by the time it is clicked.
        connect(view, &QPushButton::clicked, this,
                [this, key = rowrecord::keyOf(&role)] { openDetailsFor(key); });
        m_table->setCellWidget(row, int(Column::Action), view);
    }
    // Three rows take 3 * 56 = 168 pixels below the header's height, plus 2 spare pixels in each
    // direction.
    m_table->setFixedSize(width + 2,
                          header->sizeHint().height() + int(roles->size()) * kRowHeight + 2);
    m_cardBody->addWidget(m_table, 0, Qt::AlignLeft);
}

QWidget* UserRoleScreen::openAddRole()
{
    auto* dialog = new AddUserRole(m_app, this);
    // The dialog deletes itself on closing, so the returned pointer must not be used after that.
    // open() returns at once without waiting for the user.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QWidget* UserRoleScreen::openDetails(int row)
{
    const QList<UserRoleModel>* roles = rolesOf(m_app);
    const bool shown = roles != nullptr && row >= 0 && row < roles->size();
    // A row out of range goes on as an empty key, which leaves the answer to the same lookup that
    // handles a missing role.
    return openDetailsFor(shown ? rowrecord::keyOf(&roles->at(row)) : QString());
}

QWidget* UserRoleScreen::openDetailsFor(const QString& key)
{
    const UserRoleModel* role = rowrecord::findOrReport(m_app.overlay, rolesOf(m_app), key);
    if (role == nullptr)
        return nullptr;
    // The dialog takes its own copy of the role, so a reload of the list while it is open does not
    // pull the data from under it.
    auto* dialog = new UserRoleDetails(m_app, *role, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace tq
