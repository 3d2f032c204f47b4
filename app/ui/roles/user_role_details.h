#pragma once

#include "model/user_role_model.h"
#include "ui/roles/role_dialog.h"

#include <QCoroTask>
#include <QPointer>

class QLabel;

namespace tq {

struct AppContext;
class FormField;
class PermissionGrid;

// The confirmation of a removal: the sub-user's password, "Annuler" and "Supprimer".
class RoleRemovalDialog final : public RoleDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoleRemovalDialog)

public:
    explicit RoleRemovalDialog(QWidget* parent);
    ~RoleRemovalDialog() override;

    FormField* passwordField() const { return m_password; }
    QWidget* cancelButton() const { return m_cancel; }
    QWidget* removeButton() const { return m_remove; }
    using RoleDialog::setWorking;

Q_SIGNALS:
    void removeRequested(const QString& password);

private:
    FormField* m_password;
    QWidget* m_cancel;
    QWidget* m_remove;
};

// One sub-user's role: its grants, e-mail, title and role name, with "Mise à jour" and the
// removal. The removal always takes the sub-user's access away by deleting its role record
// with the owner's token; with the sub-user's password it also deletes the sign-in account.
// The owner's session is never touched.
class UserRoleDetails final : public RoleDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserRoleDetails)

public:
    UserRoleDetails(AppContext& app, UserRoleModel role, QWidget* parent = nullptr);
    ~UserRoleDetails() override;

    const UserRoleModel& role() const { return m_role; }
    PermissionGrid* grid() const { return m_grid; }
    FormField* emailField() const { return m_email; }
    FormField* titleField() const { return m_title; }
    FormField* roleNameField() const { return m_roleName; }
    QLabel* passwordLine() const { return m_passwordLine; }
    QWidget* updateButton() const { return m_update; }
    QWidget* deleteButton() const { return m_delete; }
    // The confirmation layer while it is open.
    RoleRemovalDialog* removalDialog() const { return m_removal; }

    // What "Mise à jour" runs: stores the title, role name and grants shown. True once stored.
    QCoro::Task<bool> update();
    // Opens the confirmation layer.
    RoleRemovalDialog* openRemoval();
    // What "Supprimer" runs with the typed password. True once the access is gone.
    QCoro::Task<bool> remove(QString password);

private:
    void onUpdateClicked();
    void onRemoveRequested(const QString& password);

    AppContext& m_app;
    UserRoleModel m_role;
    PermissionGrid* m_grid;
    FormField* m_email;
    FormField* m_title;
    FormField* m_roleName;
    QLabel* m_passwordLine;
    QWidget* m_update;
    QWidget* m_delete;
    QPointer<RoleRemovalDialog> m_removal;
};

} // namespace tq
