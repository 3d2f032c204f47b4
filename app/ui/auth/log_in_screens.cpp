/*
 * Builds the sign-in form and the pages that carry it: a phone card, a tablet card and a page that
 * picks its view by the room it has. What is typed goes straight into app.logIn, which
 * auth::startSignIn() reads, so the form itself keeps no credentials beyond its fields. The pages
 * differ in card width, placing and spacing, while the checks and the connect step are those of
 * the one SignInForm.
 */
#include "ui/auth/log_in_screens.h"

#include "routine/sign_in_routine.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

using theme::Glyph;

// Makes a flat button that looks like a link. An empty action leaves it unconnected; otherwise the
// button is also the context of the connection, so the action goes away with it.
QPushButton* link(const QString& text, Glyph glyph, bool iconAfter, std::function<void()> action)
{
    auto* button = new QPushButton(theme::icon(glyph, theme::primary()), text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(theme::manrope(), 15, QFont::DemiBold));
    button->setStyleSheet(
        u"QPushButton { border: none; background: transparent; color: %1; "
        u"padding: 4px 0; } QPushButton:hover { text-decoration: underline; }"_s.arg(
            theme::primary().name()));
    // The text stays as it is; only the layout is mirrored, which puts the icon on its right.
    if (iconAfter)
        button->setLayoutDirection(Qt::RightToLeft);
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    return button;
}

int marginOf(SignInForm::Variant variant)
{
    return variant == SignInForm::Variant::Tablet ? 30 : 20;
}

} // namespace

// Members are built in the order the class declares them, so m_email and m_password must be
// declared before m_form, which takes both pointers.
SignInForm::SignInForm(AppContext& app, Variant variant, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_email(new FormField(u"E-mail"_s, u"Entrez votre adresse email"_s, FormField::Kind::Email))
    , m_password(new FormField(u"Mot de passe"_s, u"Tapez votre mot de passe"_s,
                               FormField::Kind::Password))
    , m_connect(new ButtonGlobal(u"Connexion"_s, {theme::primary(), 8}, [this] { onConnect(); }))
    , m_form({m_email, m_password})
{
    m_email->setObjectName(u"email"_s);
    m_password->setObjectName(u"password"_s);
    m_connect->setObjectName(u"connect"_s);
    m_email->setValidator(auth::emailCheck());
    m_password->setValidator(auth::passwordCheck());
    pressOnEnter(m_password, m_connect);
    // The lambdas hold the app context by reference, so it must outlive the form.
    connect(m_email, &FormField::textChanged, this,
            [&app](const QString& text) { app.logIn.setEmail(text); });
    connect(m_password, &FormField::textChanged, this,
            [&app](const QString& text) { app.logIn.setPassword(text); });

    const bool tablet = variant == Variant::Tablet;
    const int gap = tablet ? 30 : 20;
    // The link actions capture this reference, which binds to app.router itself and so stays valid
    // after the constructor ends.
    Router& router = app.router;
    // The tablet's link opens the reset page like the others.
    m_forgot = link(u"Mot de passe oublié?"_s, Glyph::Edit, false,
                    [&router] { router.push(u"/resetPassword"_s); });
    m_signUp = link(u"Inscription"_s, Glyph::Profile, true,
                    [&router, tablet] { router.push(tablet ? u"/msignup"_s : u"/signup"_s); });
    m_forgot->setObjectName(u"forgot"_s);
    m_signUp->setObjectName(u"signUp"_s);

    auto* layout = new QVBoxLayout(this);
    const int margin = marginOf(variant);
    // Only the desktop form adds 10 at the top, as its card passes no gap to cardWith(); the other
    // two pass 10 there and have 0 here. The space above the form is therefore 10 in each case.
    layout->setContentsMargins(margin, variant == Variant::Desktop ? 10 : 0, margin, margin);
    layout->setSpacing(0);
    layout->addWidget(m_email);
    layout->addSpacing(gap);
    layout->addWidget(m_password);
    layout->addSpacing(gap);
    layout->addWidget(m_connect);
    layout->addSpacing(variant == Variant::Mobile ? 5 : 10);
    // The phone stacks the two links on the left; the wider variants put them at both ends of one
    // row.
    if (variant == Variant::Mobile) {
        layout->addWidget(m_forgot, 0, Qt::AlignLeft);
        layout->addWidget(m_signUp, 0, Qt::AlignLeft);
    } else {
        auto* row = new QHBoxLayout;
        row->addWidget(m_forgot);
        row->addStretch();
        row->addWidget(m_signUp);
        layout->addLayout(row);
    }
}

bool SignInForm::validateAndSave()
{
    return m_form.validate();
}

void SignInForm::onConnect()
{
    // With a field in error nothing is written or sent.
    if (!validateAndSave())
        return;
    // Another sign-in page of the stack may have written the holder since this one's edits.
    m_app.logIn.setEmail(m_email->text());
    m_app.logIn.setPassword(m_password->text());
    // Only the password is handed over to be emptied after a successful sign-in; the e-mail stays
    // in its field.
    auth::startSignIn(m_app, {m_password});
}

namespace {

// Adding the form to the card's body makes it a descendant of the card, which lets the pages find
// it again with findChild().
auth::AuthCard* cardWith(const QString& title, int logoSize, int topGap, QWidget* form)
{
    auto* card = new auth::AuthCard(title, logoSize);
    card->body()->addSpacing(topGap);
    card->body()->addWidget(form);
    return card;
}

} // namespace

MobileLogIn::MobileLogIn(AppContext& app, QWidget* parent)
    : CardPage(
          cardWith(u"Connexion"_s, 100, 10, new SignInForm(app, SignInForm::Variant::Mobile)),
          [](int windowWidth, int pageWidth) {
              // A window of 1000 gives a card of 600. Below 750 the card fills the page less 40,
              // the two side margins of 20 that CardPage sets.
              return windowWidth >= 750 ? windowWidth * 6 / 10 : pageWidth - 40;
          },
          Qt::Vertical | Qt::Horizontal, 0, parent)
    , m_form(card()->findChild<SignInForm*>())
{
}

// The top gap of 100 keeps this card near the top instead of centred, and its width follows
// auth::cardWidth(): 477 in a window of 800, 500 in one of 1000.
TabletLogIn::TabletLogIn(AppContext& app, QWidget* parent)
    : CardPage(
          cardWith(u"Connexion"_s, 100, 10, new SignInForm(app, SignInForm::Variant::Tablet)),
          [](int windowWidth, int) { return auth::cardWidth(windowWidth); },
          Qt::Vertical | Qt::Horizontal, 100, parent)
    , m_form(card()->findChild<SignInForm*>())
{
}

LogInEmail::LogInEmail(AppContext& app, const QString& titleSuffix, QWidget* parent)
    : QWidget(parent)
{
    auth::paintPage(this);
    auto narrow = [&app] {
        return new MobileLogIn(app);
    };
    // The first two of the three views share one builder, so both show the phone page. The title
    // suffix is captured by value because the builder may run after the constructor has returned.
    m_responsive = new Responsive(narrow, narrow, [&app, titleSuffix] {
        return new auth::CardPage(
            cardWith(u"Connexion "_s + titleSuffix, 100, 0,
                     new SignInForm(app, SignInForm::Variant::Desktop)),
            [](int windowWidth, int) { return auth::cardWidth(windowWidth); },
            Qt::Vertical | Qt::Horizontal, 0);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_responsive, 1);
}

SignInForm* LogInEmail::form() const
{
    // Looked up at each call, since the form belongs to the current view; the result is null while
    // there is no view, and should not be kept across a change of layout.
    QWidget* view = m_responsive->currentView();
    return view ? view->findChild<SignInForm*>() : nullptr;
}

} // namespace tq
