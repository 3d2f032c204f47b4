#pragma once

#include "ui/auth/auth_kit.h"

#include <QString>
#include <QWidget>

class QPushButton;

namespace tq {

struct AppContext;
class ButtonGlobal;
class FormField;
class Responsive;

// The e-mail and password of the sign-in screens, "Connexion" and the links to password
// reset and sign-up. What is typed goes into the sign-in routine's holder as it is typed.
class SignInForm final : public QWidget {
    Q_OBJECT

public:
    enum class Variant { Desktop, Mobile, Tablet };

    SignInForm(AppContext& app, Variant variant, QWidget* parent = nullptr);

    // Checks both fields, showing every message at once.
    bool validateAndSave();

    FormField* emailField() const { return m_email; }
    FormField* passwordField() const { return m_password; }
    ButtonGlobal* connectButton() const { return m_connect; }
    QPushButton* forgotLink() const { return m_forgot; }
    QPushButton* signUpLink() const { return m_signUp; }

private:
    void onConnect();

    AppContext& m_app;
    FormField* m_email;
    FormField* m_password;
    ButtonGlobal* m_connect;
    QPushButton* m_forgot;
    QPushButton* m_signUp;
    Form m_form;
};

// The sign-in card of narrow windows: 0.6 of the window from 750, else the page's width.
class MobileLogIn final : public auth::CardPage {
    Q_OBJECT

public:
    explicit MobileLogIn(AppContext& app, QWidget* parent = nullptr);

    SignInForm* form() const { return m_form; }

private:
    SignInForm* m_form;
};

// The tablet sign-in ("/mlogin"): its sign-up link opens the tablet sign-up.
class TabletLogIn final : public auth::CardPage {
    Q_OBJECT

public:
    explicit TabletLogIn(AppContext& app, QWidget* parent = nullptr);

    SignInForm* form() const { return m_form; }

private:
    SignInForm* m_form;
};

// The first screen ("/", "/login"): the wide card from 1100, MobileLogIn below.
class LogInEmail final : public QWidget {
    Q_OBJECT

public:
    explicit LogInEmail(AppContext& app, const QString& titleSuffix = {},
                        QWidget* parent = nullptr);

    Responsive* responsive() const { return m_responsive; }
    // The form the window's width shows; null before the first layout.
    SignInForm* form() const;

private:
    Responsive* m_responsive;
};

} // namespace tq
