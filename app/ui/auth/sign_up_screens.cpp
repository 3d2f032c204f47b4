/*
 * Builds the sign-up form and sets it in a card page, in three arrangements that differ in where
 * the fields sit. Edits to the e-mail and password go straight into app.signUp, a holder shared by
 * all the forms, while each form keeps its own fields. Saving runs the validators, writes both
 * values to the holder again, then hands over to auth::startSignUp. SignUp gives Responsive one
 * builder per window size and finds the form in whichever view is current.
 */
#include "ui/auth/sign_up_screens.h"

#include "routine/sign_in_routine.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QGridLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

// The class declares m_form after the field pointers, so they are already set when it lists them.
// Moving that declaration above them would hand it uninitialised pointers.
SignUpForm::SignUpForm(AppContext& app, Arrangement arrangement, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_email(new FormField(u"E-mail"_s, u"Entrez votre adresse email"_s, FormField::Kind::Email))
    , m_password(new FormField(u"Mot de passe"_s, u"Tapez votre mot de passe"_s,
                               FormField::Kind::Password))
    , m_confirmation(new FormField(u"Confirmez le mot de passe"_s,
                                   u"Saisissez à nouveau votre mot de passe"_s,
                                   FormField::Kind::Password))
    , m_save(new ButtonGlobal(u"Enregistrer"_s, {theme::primary(), 8}, [this] { onSave(); }))
    , m_signIn(new auth::LinkLabel(
          u"Vous avez déjà un compte? <span style=\"color: %1; "
          u"font-weight: 600;\">&nbsp;Connexion</span>"_s.arg(theme::primary().name()),
          [this] { backToSignIn(); }))
    , m_form({m_email, m_password, m_confirmation})
{
    m_email->setObjectName(u"email"_s);
    m_password->setObjectName(u"password"_s);
    m_confirmation->setObjectName(u"confirmation"_s);
    m_save->setObjectName(u"save"_s);
    m_signIn->setObjectName(u"signIn"_s);
    m_email->setValidator(auth::emailCheck());
    m_password->setValidator(auth::passwordCheck());
    // The validator is a stored callback, so it holds a guarded pointer: if the password field is
    // destroyed first, it compares with an empty text instead of reading a deleted widget.
    QPointer<FormField> password(m_password);
    m_confirmation->setValidator(
        auth::confirmationCheck([password] { return password ? password->text() : QString(); }));
    for (FormField* field : {m_password, m_confirmation})
        pressOnEnter(field, m_save);
    // The form is the context of both connections, so they end with it; the lambdas hold app by
    // reference, and it has to outlive the form.
    connect(m_email, &FormField::textChanged, this,
            [&app](const QString& text) { app.signUp.setEmail(text); });
    connect(m_password, &FormField::textChanged, this,
            [&app](const QString& text) { app.signUp.setPassword(text); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 20);
    layout->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(20);
    switch (arrangement) {
    case Arrangement::Desktop:
        grid->addWidget(m_email, 0, 0, 1, 2);
        grid->addWidget(m_password, 1, 0);
        grid->addWidget(m_confirmation, 1, 1);
        break;
    case Arrangement::Tablet:
        grid->addWidget(m_email, 0, 0);
        grid->addWidget(m_password, 0, 1);
        grid->addWidget(m_confirmation, 1, 0, 1, 2);
        break;
    case Arrangement::Mobile:
        grid->addWidget(m_email, 0, 0);
        grid->addWidget(m_password, 1, 0);
        grid->addWidget(m_confirmation, 2, 0);
        break;
    }
    // Fields side by side take half each, whatever their labels' lengths.
    grid->setColumnStretch(0, 1);
    // On Mobile column 1 is empty. A stretch of 1 there would still claim half the width and leave
    // the fields squeezed into the other half.
    grid->setColumnStretch(1, arrangement == Arrangement::Mobile ? 0 : 1);
    // The fields were created without a parent; joining the grid to the form's layout makes them
    // children of the form, which then owns them.
    layout->addLayout(grid);
    layout->addSpacing(20);
    layout->addWidget(m_save);
    layout->addSpacing(20);
    layout->addWidget(m_signIn, 0, Qt::AlignHCenter);
}

// Only runs the validators of the three fields and returns the outcome; the writing is done in
// onSave().
bool SignUpForm::validateAndSave()
{
    return m_form.validate();
}

void SignUpForm::onSave()
{
    if (!validateAndSave())
        return;
    // Another sign-up page of the stack may have written the holder since this one's edits.
    m_app.signUp.setEmail(m_email->text());
    m_app.signUp.setPassword(m_password->text());
    auth::startSignUp(m_app, {m_password, m_confirmation});
}

// Leads to sign-in whether or not this page can be closed first. If another page is on top,
// popping would close that one, so the pop is skipped and "/login" goes above it.
void SignUpForm::backToSignIn()
{
    // Held as a local because pop() may close the page this form sits in, and m_app should not be
    // read through the form after that.
    Router& router = m_app.router;
    // Closes the sign-up page only when it is the one on top.
    QWidget* top = router.current();
    if (top && (top == this || top->isAncestorOf(this)))
        router.pop();
    router.push(u"/login"_s);
}

namespace {

// The returned card has no parent yet; it is meant to be handed straight to a CardPage.
auth::AuthCard* cardWith(QWidget* form)
{
    auto* card = new auth::AuthCard(u"Inscription"_s, 100);
    card->body()->addSpacing(10);
    card->body()->addWidget(form);
    return card;
}

int signUpCardWidth(int windowWidth, int)
{
    return auth::cardWidth(windowWidth);
}

} // namespace

// The form is created inside the base class's argument, so no pointer to it is at hand. It is
// looked up afterwards among the card's descendants, which works because cardWith() has already
// placed it there.
TabletsSignUp::TabletsSignUp(AppContext& app, QWidget* parent)
    : CardPage(cardWith(new SignUpForm(app, SignUpForm::Arrangement::Tablet)), signUpCardWidth,
               Qt::Vertical | Qt::Horizontal, 0, parent)
    , m_form(card()->findChild<SignUpForm*>())
{
}

MobilesSignUp::MobilesSignUp(AppContext& app, QWidget* parent)
    : CardPage(cardWith(new SignUpForm(app, SignUpForm::Arrangement::Mobile)), signUpCardWidth,
               Qt::Vertical | Qt::Horizontal, 0, parent)
    , m_form(card()->findChild<SignUpForm*>())
{
}

// The desktop view is a plain CardPage without a form() of its own, which is why form() below
// searches the view instead of asking it.
SignUp::SignUp(AppContext& app, QWidget* parent)
    : QWidget(parent)
{
    auth::paintPage(this);
    m_responsive = new Responsive(
        [&app] { return new MobilesSignUp(app); }, [&app] { return new TabletsSignUp(app); },
        [&app] {
            return new auth::CardPage(
                cardWith(new SignUpForm(app, SignUpForm::Arrangement::Desktop)), signUpCardWidth,
                Qt::Vertical | Qt::Horizontal, 0);
        });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_responsive, 1);
}

// Searched anew on each call, since the current view changes with the window's width. A pointer
// kept across a resize may belong to a view no longer shown.
SignUpForm* SignUp::form() const
{
    QWidget* view = m_responsive->currentView();
    return view ? view->findChild<SignUpForm*>() : nullptr;
}

} // namespace tq
