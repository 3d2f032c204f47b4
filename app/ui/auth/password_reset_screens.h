#pragma once

#include "ui/auth/auth_kit.h"

#include <QWidget>

namespace tq {

struct AppContext;
class ButtonGlobal;
class FormField;
class Responsive;

// The e-mail of a forgotten password, "Réinitialiser le mot de passe" and "Annuler", whose
// box is `cancelShare` of the window's width.
class ResetForm final : public QWidget {
    Q_OBJECT

public:
    ResetForm(AppContext& app, double cancelShare, QWidget* parent = nullptr);

    bool validateAndSave();

    FormField* emailField() const { return m_email; }
    ButtonGlobal* resetButton() const { return m_reset; }
    ButtonGlobal* cancelButton() const { return m_cancel; }

    void fitToWindow(int windowWidth);

private:
    void onReset();

    AppContext& m_app;
    double m_cancelShare;
    FormField* m_email;
    ButtonGlobal* m_reset;
    ButtonGlobal* m_cancel;
    Form m_form;
};

// The reset card of windows narrower than 1100: 480 wide.
class ResetPassword final : public auth::CardPage {
    Q_OBJECT

public:
    explicit ResetPassword(AppContext& app, QWidget* parent = nullptr);

    ResetForm* form() const { return m_form; }

protected:
    void fitToWindow(int windowWidth) override;

private:
    ResetForm* m_form;
};

// "/resetPassword": a card half the window wide from 1100, ResetPassword below.
class ForgotPassword final : public QWidget {
    Q_OBJECT

public:
    explicit ForgotPassword(AppContext& app, QWidget* parent = nullptr);

    Responsive* responsive() const { return m_responsive; }
    // The form the window's width shows; null before the first layout.
    ResetForm* form() const;

private:
    Responsive* m_responsive;
};

} // namespace tq
