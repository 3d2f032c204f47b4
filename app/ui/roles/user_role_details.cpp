/*
 * Shows one sub-user's role for editing, and stores or removes it through coroutines that may
 * outlive the dialog. Both check their input first, then lock the dialog, show the busy overlay
 * and wait for the role store. The confirmation layer deletes nothing itself: it passes the typed
 * password by signal to the details dialog, which does the work. After a wait, members are reached
 * only through guarded pointers, while the application context is held by a local reference.
 */
#include "ui/roles/user_role_details.h"

#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "provider/provider_scope.h"
#include "routine/role_storing.h"
#include "routine/routine_factory.h"
#include "ui/roles/permission_grid.h"
#include "ui/roles/role_texts.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

QPushButton* filledButton(const QString& label, const QColor& colour)
{
    auto* button = new QPushButton(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
    button->setMinimumHeight(42);
    button->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: none; "
        "border-radius: 8px; padding: 8px 16px; }"_s.arg(colour.name(), theme::card().name()));
    return button;
}

// Made here without a request, hence status 0; the callers show only its message.
Error noRecordKey()
{
    return {u"NO_KEY"_s, u"Ce rôle n’a pas de clé d’enregistrement."_s, 0};
}

// Whether the role is still among the shop's roles as they stand: one removed meanwhile (by
// another till) is left alone, and the user told so. Without the list loaded nothing tells.
bool stillListed(AppContext& app, const QString& key)
{
    // A null list means the roles are not loaded, and the write then goes ahead. Only a loaded
    // list that lacks the key stops it.
    const RecordList<UserRoleModel>* roles = app.providers.userRoleProvider.data();
    if (roles == nullptr || rowrecord::find(&roles->records, key) != nullptr)
        return true;
    rowrecord::reportGone(app.overlay);
    return false;
}

} // namespace

RoleRemovalDialog::RoleRemovalDialog(QWidget* parent)
    : RoleDialog(500, 30, 28, parent)
    , m_password(new FormField(u"Entrez mot de passe"_s, QString(), FormField::Kind::Password))
{
    setObjectName(u"roleRemovalDialog"_s);
    auto* cancel = filledButton(u"Annuler"_s, theme::success());
    auto* remove = filledButton(u"Supprimer"_s, theme::danger());
    m_cancel = cancel;
    m_remove = remove;
    connect(cancel, &QPushButton::clicked, this, &RoleRemovalDialog::reject);
    // The text is sent as typed, even when empty; UserRoleDetails::remove() is where an empty
    // password is turned down.
    connect(remove, &QPushButton::clicked, this,
            [this] { Q_EMIT removeRequested(m_password->text()); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(remove, 1);
    body()->addWidget(m_password);
    body()->addLayout(buttons);
    body()->addStretch(1);
    confirmOnEnter(this, remove);
    fitHeight();
}

RoleRemovalDialog::~RoleRemovalDialog() = default;

// Members are initialised in the order the header declares them, so m_role is filled before the
// grid reads its permissions. The parameter has been moved from by then, which is why the grid
// takes them from m_role.
UserRoleDetails::UserRoleDetails(AppContext& app, UserRoleModel role, QWidget* parent)
    : RoleDialog(700, 10, 24, parent)
    , m_app(app)
    , m_role(std::move(role))
    , m_grid(new PermissionGrid(PermissionGrid::Labels::Details, m_role.permissions))
    , m_email(new FormField(u"E-mail"_s, u"Entrez votre adresse email"_s, FormField::Kind::Email))
    , m_title(new FormField(u"Titre de l'utilisateur"_s, u"Entrez le titre de l'utilisateur"_s))
    , m_roleName(new FormField(u"Rôle d'utilisateur"_s, u"Entrez le rôle de l'utilisateur"_s))
    , m_passwordLine(plaintext::label())
    , m_update(new ButtonGlobalWithoutIcon(u"Mise à jour"_s, roletexts::primaryButton(),
                                           [this] { onUpdateClicked(); }))
    , m_delete(iconButton(u"deleteButton"_s, theme::Glyph::Delete, theme::danger()))
{
    setObjectName(u"userRoleDetails"_s);
    QToolButton* close = iconButton(u"closeButton"_s, theme::Glyph::Close, theme::textDark());
    connect(close, &QToolButton::clicked, this, &UserRoleDetails::reject);
    connect(static_cast<QToolButton*>(m_delete), &QToolButton::clicked, this,
            &UserRoleDetails::openRemoval);
    auto* title = new QLabel(u"Détails du rôle"_s);
    title->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    header()->addWidget(close);
    header()->addWidget(title);
    header()->addStretch(1);
    header()->addWidget(m_delete);

    // The address is shown only: update() never reads this field back, and remove() sends the one
    // in m_role.
    m_email->setText(m_role.email);
    m_email->setReadOnly(true);
    m_title->setText(m_role.userTitle);
    // This rule takes effect when update() validates its form, before anything is sent.
    m_title->setValidator(validators::required(u"Le titre de l'utilisateur ne peut pas être vide"_s,
                                               validators::Empty::NoText));
    // A role without a name shows as an empty field, and update() turns an empty field back into
    // no value.
    m_roleName->setText(m_role.userRoleName.value_or(QString()));
    m_passwordLine->setText(u"Mot de passe: "_s +
                            (m_role.hasStoredPassword ? roletexts::passwordMask() : QString()));
    m_passwordLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_passwordLine->setFont(theme::font(theme::manrope(), 14));

    body()->addWidget(m_grid);
    body()->addWidget(m_email);
    body()->addWidget(m_title);
    body()->addWidget(m_roleName);
    body()->addWidget(m_passwordLine);
    body()->addWidget(m_update);
    body()->addStretch(1);
    confirmOnEnter(this, static_cast<QPushButton*>(m_update));
    fitHeight();
}

UserRoleDetails::~UserRoleDetails() = default;

void UserRoleDetails::onUpdateClicked()
{
    QCoro::Task<bool> running = update();
    Q_UNUSED(running) // runs on by itself; it checks that the dialog still exists
}

void UserRoleDetails::onRemoveRequested(const QString& password)
{
    QCoro::Task<bool> running = remove(password);
    Q_UNUSED(running)
}

RoleRemovalDialog* UserRoleDetails::openRemoval()
{
    if (isWorking())
        return nullptr;
    // The layer deletes itself on closing, which clears this guarded pointer, so the next opening
    // starts with a fresh, empty password field. While one is still open it is shown again and not
    // connected a second time.
    if (m_removal.isNull()) {
        m_removal = new RoleRemovalDialog(this);
        m_removal->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_removal, &RoleRemovalDialog::removeRequested, this,
                &UserRoleDetails::onRemoveRequested);
    }
    m_removal->open();
    return m_removal;
}

// The checks run from local to shared: grants, title, record key, then presence in the loaded
// list. The dialog is locked only after they all pass, so the early returns have nothing to undo.
QCoro::Task<bool> UserRoleDetails::update()
{
    if (isWorking())
        co_return false;
    // Kept as a local because the dialog may be gone after a wait, and m_app could then no longer
    // be read through it.
    AppContext& app = m_app;
    const Permissions granted = m_grid->permissions();
    if (!PermissionGrid::grantsAny(granted)) {
        app.overlay.showError(u"Vous devez donner la permission"_s);
        co_return false;
    }
    // An empty title would print as the seller's name on every document.
    Form form{m_title};
    if (!form.validate())
        co_return false;
    const QString key = m_role.roleKey.value_or(QString());
    if (!StoreAddress::isValidSegment(key)) {
        app.overlay.showError(noRecordKey().message);
        co_return false;
    }
    if (!stillListed(app, key))
        co_return false;

    // Starting from the stored role carries over the fields this dialog does not edit, such as the
    // e-mail and the key.
    UserRoleModel changed = m_role;
    changed.userTitle = m_title->text();
    changed.permissions = granted;
    const QString roleName = m_roleName->text();
    changed.userRoleName = roleName.isEmpty() ? std::nullopt : std::optional<QString>(roleName);

    // Must be taken before the first wait: from there on the dialog may have been destroyed, and
    // self is then null.
    QPointer<UserRoleDetails> self(this);
    setWorking(true);
    app.overlay.showBusy(u"Chargement..."_s);
    const Result<Done> sent = co_await app.factory.roles().update(key, changed);
    // The dialog is unlocked but stays open with the edits in it, so the user can try again.
    if (!sent) {
        if (self)
            self->setWorking(false);
        app.overlay.dismiss();
        app.overlay.showMessageBar(roletexts::writeFailure(sent.error()));
        co_return false;
    }
    // The dialog stays locked until the reload ends, so the list behind it has been reloaded by
    // the time it closes.
    co_await app.providers.userRoleProvider.reload();
    app.overlay.showSuccess(u"Mise à jour réussie"_s, 500);
    if (self) {
        self->setWorking(false);
        self->accept();
    }
    co_return true;
}

// The password is taken by value so that the coroutine owns its copy; a reference to the signal's
// argument could dangle after the wait.
QCoro::Task<bool> UserRoleDetails::remove(QString password)
{
    if (isWorking())
        co_return false;
    AppContext& app = m_app;
    if (password.isEmpty()) {
        app.overlay.showError(u"Veuillez entrer le mot de passe"_s);
        co_return false;
    }
    const QString key = m_role.roleKey.value_or(QString());
    if (!StoreAddress::isValidSegment(key)) {
        app.overlay.showError(noRecordKey().message);
        co_return false;
    }
    if (!stillListed(app, key))
        co_return false;

    QPointer<UserRoleDetails> self(this);
    // The layer is guarded apart from the dialog, since it can go first. Both are locked, or the
    // user could close one of them while the removal runs.
    QPointer<RoleRemovalDialog> layer = m_removal;
    setWorking(true);
    if (layer)
        layer->setWorking(true);
    app.overlay.showBusy(u"Chargement..."_s);
    const Result<QString> removed =
        co_await app.factory.roles().remove(key, m_role.email, std::move(password));
    if (!removed) {
        if (self)
            self->setWorking(false);
        if (layer)
            layer->setWorking(false);
        // Both dialogs stay open and unlocked, so another password can be typed.
        app.overlay.showError(roletexts::writeFailure(removed.error()));
        co_return false;
    }
    // Success has two forms: an empty text means the sign-in account went too, and other text
    // tells why the account is still there.
    const QString accountLeft = removed.value();

    // Unlike the reload in update(), this is not waited for, so the dialogs close at once.
    app.providers.userRoleProvider.refresh();
    if (layer) {
        // The lock comes off before close(), because closing a visible QDialog goes through
        // reject(), which does nothing while the dialog is working.
        layer->setWorking(false);
        layer->close();
    }
    if (self) {
        self->setWorking(false);
        self->accept();
    }
    if (accountLeft.isEmpty()) {
        app.overlay.showSuccess(u"Supprimé avec succès"_s);
    } else {
        // The role record is already gone here, so this is a partial success: the user is told of
        // the remaining account, and the coroutine still leaves for the dashboard and returns
        // true.
        const QString text =
            u"L’accès est retiré, mais le compte de connexion n’a pas pu être supprimé : "_s +
            accountLeft;
        app.overlay.showError(text, 4000);
        app.overlay.showMessageBar(text, 6000);
    }
    app.router.push(u"/dashBoard"_s);
    co_return true;
}

} // namespace tq
