/*
 * Builds the forgotten-password page in two widths around one shared form. ForgotPassword hands
 * Responsive its builders, and each one wraps a new ResetForm in a card page. Those pages look the
 * form up again inside the card and, on a fit, let CardPage size itself first and then pass the
 * window's width on to the form for its cancel button. A press on the reset button goes through
 * validation before auth::startPasswordReset gets the typed address.
 */
#include "ui/auth/password_reset_screens.h"

#include "ui/shell/app_context.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

// m_form takes m_email, so it has to stay declared after it: members initialise in declaration
// order, not in the order of this list.
ResetForm::ResetForm(AppContext& app, double cancelShare, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_cancelShare(cancelShare)
    , m_email(new FormField(u"E-mail"_s, u"Entrez votre adresse email"_s, FormField::Kind::Email))
    , m_reset(new ButtonGlobal(u"Réinitialiser le mot de passe"_s, {theme::primary(), 8},
                               [this] { onReset(); }))
    , m_cancel(new ButtonGlobal(u"Annuler"_s, {theme::grey(), 8}, [&app] { app.router.pop(); }))
    , m_form({m_email})
{
    m_email->setObjectName(u"email"_s);
    m_reset->setObjectName(u"reset"_s);
    m_cancel->setObjectName(u"cancel"_s);
    m_email->setValidator(auth::emailCheck());
    if (QLineEdit* line = m_email->lineEdit())
        line->addAction(theme::icon(theme::Glyph::Profile, theme::textMuted()),
                        QLineEdit::LeadingPosition);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 20);
    layout->setSpacing(0);
    layout->addWidget(m_email);
    layout->addSpacing(20);
    layout->addWidget(m_reset);
    layout->addSpacing(20);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
}

bool ResetForm::validateAndSave()
{
    return m_form.validate();
}

void ResetForm::onReset()
{
    if (!validateAndSave())
        return;
    auth::startPasswordReset(m_app, this, m_email->text());
}

void ResetForm::fitToWindow(int windowWidth)
{
    // The floor of 120 holds in small windows: at a share of 0.3, a width of 300 gives 90 and so
    // 120, while 500 gives 150.
    m_cancel->setFixedWidth(qMax(120, int(windowWidth * m_cancelShare)));
}

namespace {

auth::AuthCard* cardWith(QWidget* form)
{
    auto* card = new auth::AuthCard(u"Réinitialisez votre mot de passe"_s, 100);
    card->body()->addSpacing(10);
    card->body()->addWidget(form);
    return card;
}

// The wide variant: the card half the window wide, "Annuler" a fifth of it.
class WideReset final : public auth::CardPage {
public:
    // The base is built first, so card() is there when m_form looks the form up by type;
    // fitToWindow() uses that pointer without a null check.
    WideReset(AppContext& app)
        : CardPage(
              cardWith(new ResetForm(app, 0.2)),
              [](int windowWidth, int) { return windowWidth / 2; }, Qt::Vertical | Qt::Horizontal,
              0)
        , m_form(card()->findChild<ResetForm*>())
    {
    }

protected:
    void fitToWindow(int windowWidth) override
    {
        CardPage::fitToWindow(windowWidth);
        m_form->fitToWindow(windowWidth);
    }

private:
    ResetForm* m_form;
};

} // namespace

ResetPassword::ResetPassword(AppContext& app, QWidget* parent)
    : CardPage(
          cardWith(new ResetForm(app, 0.3)), [](int, int) { return 480; },
          Qt::Vertical | Qt::Horizontal, 0, parent)
    , m_form(card()->findChild<ResetForm*>())
{
}

void ResetPassword::fitToWindow(int windowWidth)
{
    CardPage::fitToWindow(windowWidth);
    m_form->fitToWindow(windowWidth);
}

ForgotPassword::ForgotPassword(AppContext& app, QWidget* parent)
    : QWidget(parent)
{
    auth::paintPage(this);
    auto narrow = [&app] {
        return new ResetPassword(app);
    };
    m_responsive = new Responsive(narrow, narrow, [&app] { return new WideReset(app); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_responsive, 1);
}

ResetForm* ForgotPassword::form() const
{
    // Looked up by type, which works for either variant; WideReset is local to this file and has
    // no accessor for its form.
    QWidget* view = m_responsive->currentView();
    return view ? view->findChild<ResetForm*>() : nullptr;
}

} // namespace tq
