/*
 * Builds the new-role form on the RoleDialog base and runs its creation as a coroutine. A click
 * starts create(), which checks the grants, the fields and the owner's rights in that order, and
 * only then marks the dialog as working and waits for the account and its record. The dialog may
 * be destroyed during that wait, so what follows it uses locals and reaches the dialog only
 * through a guarded pointer.
 */
#include "ui/roles/add_user_role.h"

#include "cloud/auth_session.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "model/user_role_model.h"
#include "provider/provider_scope.h"
#include "routine/role_storing.h"
#include "routine/routine_factory.h"
#include "ui/auth/auth_kit.h"
#include "ui/roles/permission_grid.h"
#include "ui/roles/role_texts.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

AddUserRole::AddUserRole(AppContext& app, QWidget* parent)
    : RoleDialog(700, 10, 30, parent)
    , m_app(app)
    , m_grid(new PermissionGrid(PermissionGrid::Labels::Add, PermissionGrid::none()))
    , m_email(new FormField(u"E-mail"_s, u"Entrez votre adresse email"_s, FormField::Kind::Email))
    , m_password(new FormField(u"Mot de passe"_s, u"Tapez votre mot de passe"_s,
                               FormField::Kind::Password))
    , m_confirmation(new FormField(u"Confirmez le mot de passe"_s,
                                   u"Entrez votre mot de passe de confirmation"_s,
                                   FormField::Kind::Password))
    , m_title(new FormField(u"Titre ou nom de l'utilisateur"_s,
                            u"Entrez le titre ou nom de l'utilisateur"_s))
    , m_roleName(new FormField(u"Nom du rôle"_s, u"Nom du rôle"_s))
    , m_create(new ButtonGlobalWithoutIcon(u"Créer"_s, roletexts::primaryButton(),
                                           [this] { onCreateClicked(); }))
{
    setObjectName(u"addUserRole"_s);
    auto* title = new QLabel(u"Ajouter un rôle"_s);
    title->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    QToolButton* close = iconButton(u"closeButton"_s, theme::Glyph::Close, theme::textDark());
    connect(close, &QToolButton::clicked, this, &AddUserRole::reject);
    header()->addWidget(title);
    header()->addStretch(1);
    header()->addWidget(close);

    const QString shortPassword = u"Veuillez entrer un mot de passe plus grand"_s;
    const QString emptyPassword = u"Le mot de passe ne peut pas être vide"_s;
    const validators::Empty noText = validators::Empty::NoText;
    m_email->setValidator(auth::emailCheck());
    m_password->setValidator(auth::passwordCheck());
    // The validator reads the password field when it runs, not when it is set, so it compares with
    // the current text; the QPointer turns null if that field is destroyed first.
    QPointer<FormField> password = m_password;
    m_confirmation->setValidator([password, emptyPassword, shortPassword](const QString& text) {
        if (validators::isEmpty(text, validators::Empty::NoText))
            return emptyPassword;
        // The match is tested before the length: "abc" against "abcd" reports a mismatch, while
        // "abc" against "abc" reports a password that is too short.
        if (password.isNull() || text != password->text())
            return u"Mot de passe and confirm password does not match"_s;
        if (text.size() < 4)
            return shortPassword;
        return QString();
    });
    m_title->setValidator(
        validators::required(u"Le titre ou nom de l'utilisateur ne peut pas être vide"_s, noText));

    body()->addWidget(m_grid);
    for (FormField* field : {m_email, m_password, m_confirmation, m_title, m_roleName})
        body()->addWidget(field);
    body()->addSpacing(6);
    body()->addWidget(m_create);
    body()->addStretch(1);
    // m_create is declared as a plain QWidget, so this unchecked cast holds only while
    // ButtonGlobalWithoutIcon derives from QPushButton.
    confirmOnEnter(this, static_cast<QPushButton*>(m_create));
    // Comes last because the height is measured from the widgets already in the header and body.
    fitHeight();
}

AddUserRole::~AddUserRole() = default;

void AddUserRole::onCreateClicked()
{
    QCoro::Task<bool> running = create();
    Q_UNUSED(running) // runs on by itself; it checks that the dialog still exists
}

QCoro::Task<bool> AddUserRole::create()
{
    if (isWorking())
        co_return false;
    // Taken before the wait: m_app is reached through `this`, which may no longer exist
    // afterwards.
    AppContext& app = m_app;
    if (!PermissionGrid::grantsAny(m_grid->permissions())) {
        app.overlay.showError(u"Vous devez donner la permission"_s);
        co_return false;
    }
    Form form{m_email, m_password, m_confirmation, m_title, m_roleName};
    if (!form.validate())
        co_return false;
    // Only an owner gives roles, and only on its own shop.
    const QString owner = app.session.uid();
    // The uid becomes the role's databaseId below, so it must be a valid store node and also the
    // shop now open.
    if (app.state.isSubUser() || !StoreAddress::isValidNodeId(owner) ||
        app.state.activeDatabaseId() != owner) {
        app.overlay.showError(u"Accès non autorisé!"_s);
        co_return false;
    }

    UserRoleModel role;
    role.email = m_email->text().toLower();
    role.userTitle = m_title->text();
    role.databaseId = owner;
    role.permissions = m_grid->permissions();
    // This field has no validator; when it is left blank, the model keeps its own default name.
    if (!m_roleName->text().isEmpty())
        role.userRoleName = m_roleName->text();
    const QString email = m_email->text();

    QPointer<AddUserRole> self(this);
    // Nothing suspends between the isWorking() check and this line, so a second click or Enter
    // cannot start another creation. Both outcomes below must clear the state again, or the dialog
    // could not be dismissed.
    setWorking(true);
    app.overlay.showBusy(u"Enregistrement...."_s);
    const Result<QString> account =
        co_await app.factory.roles().add(role, email, m_password->text());
    if (!account) {
        if (self)
            self->setWorking(false);
        // This code means that the account was made but its role record was not stored; other
        // failures get their text from showCreationFailure().
        if (account.error().code != QStringView(RoleStoring::kRoleNotStored)) {
            roletexts::showCreationFailure(app.overlay, account.error());
            co_return false;
        }
        app.overlay.showError(u"Échec avec erreur"_s);
        app.overlay.showMessageBar(account.error().message);
        co_return false;
    }

    // The role now exists whether or not the dialog does, so the refresh, the success message and
    // the move to the dashboard stand outside the check on `self`.
    app.providers.userRoleProvider.refresh();
    if (self) {
        self->setWorking(false);
        // accept() hides the dialog rather than clearing it, so the passwords would otherwise stay
        // in the fields for as long as it lives.
        self->m_password->setText(QString());
        self->m_confirmation->setText(QString());
        self->accept();
    }
    app.overlay.showSuccess(u"Ajouté avec succès"_s);
    app.router.push(u"/dashBoard"_s);
    co_return true;
}

} // namespace tq
