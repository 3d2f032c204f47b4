#pragma once

#include "cloud/cloud_options.h"
#include "core/result.h"
#include "ui/shell/form_kit.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QDialog;
class QScrollArea;
class QVBoxLayout;

namespace tq {

struct AppContext;

// What the sign-in, sign-up and password-reset screens share: their checks, their card, the
// width rules of that card and the flows their buttons start.
namespace auth {

// The e-mail check of every form: empty, then no "@" anywhere.
Validator emailCheck();
// The password check: empty, then fewer than 4 UTF-16 code units.
Validator passwordCheck();
// The confirmation check: the password check, then a text unlike `password()`.
Validator confirmationCheck(std::function<QString()> password);

// The card of the wide screens: 477 below a window width of 940, half the window from there.
int cardWidth(int windowWidth);

// The white rounded card: the logo (in a `logoSize` square, or at its own size when 0), a thin
// divider, a gap of 10 and the bold title; the screen fills body().
class AuthCard final : public QFrame {
    Q_OBJECT

public:
    AuthCard(const QString& title, int logoSize, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    QLabel* title() const { return m_title; }

private:
    QLabel* m_title;
    QVBoxLayout* m_body;
};

// A page of the light grey-blue background holding one card, whose width follows the window
// (`widthFor(windowWidth, pageWidth)`); it scrolls in `scrolls` when the window is too small.
class CardPage : public QWidget {
    Q_OBJECT

public:
    using WidthRule = std::function<int(int windowWidth, int pageWidth)>;

    CardPage(AuthCard* card, WidthRule widthFor, Qt::Orientations scrolls, int topGap,
             QWidget* parent = nullptr);

    AuthCard* card() const { return m_card; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The window changed: widths that depend on it follow.
    virtual void fitToWindow(int windowWidth);

private:
    AuthCard* m_card;
    WidthRule m_widthFor;
    QScrollArea* m_area;
};

// A link-like line that reacts to a click anywhere on it.
class LinkLabel final : public QLabel {
    Q_OBJECT

public:
    LinkLabel(const QString& richText, std::function<void()> action, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_action;
};

// Paints `widget` with the page colour.
void paintPage(QWidget* widget);

// The message bar text after a refused sign-in, sign-up or reset request; "" for none.
QString signInBarText(const Error& error);
QString signUpBarText(const Error& error);
QString resetBarText(const Error& error);
// The message once a reset request is taken: the mailbox, or with the embedded store (which
// sends no mail) the words that lead to the store's command on this machine.
QString resetSentText(const CloudOptions& options);
// The command, as the README gives it, that lists the embedded store's reset codes.
QString resetCommand(const CloudOptions& options);
// The embedded store's reset instructions: a dialog over `parent` that stays until closed,
// with the command in a fixed-pitch, selectable line. It is deleted once closed.
QDialog* openResetInstructions(const CloudOptions& options, QWidget* parent);
// The error message of a refused reset request.
QString resetErrorText(const Error& error);

// Flows of the buttons, started and not awaited. The overlay shows their progress and
// outcome; `screen` is the page that started them, which may be gone when they end.
// Sign-in with what LogInRepo holds, then "/dashBoard"; `passwordFields` are emptied once in.
void startSignIn(AppContext& app, QList<QPointer<FormField>> passwordFields);
// Sign-up with what SignUpRepo holds, then the new shop's profile form.
void startSignUp(AppContext& app, QList<QPointer<FormField>> passwordFields);
// A reset e-mail for `email`, then a sign-in page over `screen` while it is still shown.
void startPasswordReset(AppContext& app, QPointer<QWidget> screen, QString email);

} // namespace auth

} // namespace tq
