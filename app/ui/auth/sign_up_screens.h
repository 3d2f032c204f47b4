#pragma once

#include "ui/auth/auth_kit.h"

#include <QWidget>

namespace tq {

struct AppContext;
class ButtonGlobal;
class FormField;
class Responsive;

// The e-mail, password and confirmation of the sign-up screens, "Enregistrer" and the line
// back to sign-in. The e-mail and password go into the sign-up routine's holder as typed; the
// confirmation stays here.
class SignUpForm final : public QWidget {
    Q_OBJECT

public:
    // SignUp: e-mail, then password and confirmation side by side; Tablet: e-mail and password
    // side by side, then confirmation; Mobile: one field a row.
    enum class Arrangement { Desktop, Tablet, Mobile };

    SignUpForm(AppContext& app, Arrangement arrangement, QWidget* parent = nullptr);

    bool validateAndSave();

    FormField* emailField() const { return m_email; }
    FormField* passwordField() const { return m_password; }
    FormField* confirmationField() const { return m_confirmation; }
    ButtonGlobal* saveButton() const { return m_save; }
    auth::LinkLabel* signInLine() const { return m_signIn; }

private:
    void onSave();
    void backToSignIn();

    AppContext& m_app;
    FormField* m_email;
    FormField* m_password;
    FormField* m_confirmation;
    ButtonGlobal* m_save;
    auth::LinkLabel* m_signIn;
    Form m_form;
};

// The sign-up card of tablets ("/msignup").
class TabletsSignUp final : public auth::CardPage {
    Q_OBJECT

public:
    explicit TabletsSignUp(AppContext& app, QWidget* parent = nullptr);

    SignUpForm* form() const { return m_form; }

private:
    SignUpForm* m_form;
};

// The sign-up card of phones ("/mbsignup").
class MobilesSignUp final : public auth::CardPage {
    Q_OBJECT

public:
    explicit MobilesSignUp(AppContext& app, QWidget* parent = nullptr);

    SignUpForm* form() const { return m_form; }

private:
    SignUpForm* m_form;
};

// Sign-up ("/signup"): its own card from 1100, TabletsSignUp from 750, MobilesSignUp below.
class SignUp final : public QWidget {
    Q_OBJECT

public:
    explicit SignUp(AppContext& app, QWidget* parent = nullptr);

    Responsive* responsive() const { return m_responsive; }
    // The form the window's width shows; null before the first layout.
    SignUpForm* form() const;

private:
    Responsive* m_responsive;
};

} // namespace tq
