#pragma once

#include "ui/roles/role_dialog.h"

#include <QCoroTask>

namespace tq {

struct AppContext;
class FormField;
class PermissionGrid;

// The new-role dialog. "Créer" makes the sub-user's sign-in account without touching the
// owner's session, then stores its role record under the new account's id with the owner's
// token. A record that could not be stored takes the new account away again, so no account is
// left that the owner can neither see nor remove.
class AddUserRole final : public RoleDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddUserRole)

public:
    explicit AddUserRole(AppContext& app, QWidget* parent = nullptr);
    ~AddUserRole() override;

    PermissionGrid* grid() const { return m_grid; }
    FormField* emailField() const { return m_email; }
    FormField* passwordField() const { return m_password; }
    FormField* confirmationField() const { return m_confirmation; }
    FormField* titleField() const { return m_title; }
    FormField* roleNameField() const { return m_roleName; }
    QWidget* createButton() const { return m_create; }

    // What "Créer" runs; true once the role stands, the dialog closed and the dashboard open.
    QCoro::Task<bool> create();

private:
    void onCreateClicked();

    AppContext& m_app;
    PermissionGrid* m_grid;
    FormField* m_email;
    FormField* m_password;
    FormField* m_confirmation;
    FormField* m_title;
    FormField* m_roleName;
    QWidget* m_create;
};

} // namespace tq
