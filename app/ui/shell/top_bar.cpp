/*
 * Builds two top bars around one shared account corner, and holds the sign-out routine.
 * AccountArea watches the profile provider and listens to the sign-in state; a change in either
 * runs refresh(), which settles on loading, failed or profile and sets the widgets to match.
 * Choosing the profile entry emits profileRequested, which each bar passes on and answers by
 * pushing its own form page, while the other entry runs signOut(). The widgets keep references to
 * the AppContext, so it must outlive them.
 */
#include "ui/shell/text_widgets.h"
#include "ui/shell/top_bar.h"

#include "cloud/auth_session.h"
#include "cloud/sign_in_state.h"
#include "provider/provider_scope.h"
#include "ui/auth/profile_set_up.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/router.h"
#include "ui/shell/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

using theme::Glyph;

// The button's style sheet fixes a radius of 20px, half of this size, to make it round, so the two
// change together.
constexpr int kPictureSize = 40;
constexpr int kBarHeight = 64;

using theme::rgba;

// Works on a copy, so the theme's colour keeps its own alpha. An alpha of 28 out of 255 leaves the
// colour at about 11 percent.
QColor tint(const QColor& colour, int alpha)
{
    QColor tinted = colour;
    tinted.setAlpha(alpha);
    return tinted;
}

// Adds to the application's style sheet for one menu: rows at least 48px high, with the vertical
// padding dropped to 0. The other QMenu rules still apply.
QString menuStyle()
{
    return u"QMenu::item { min-height: 48px; padding: 0 18px 0 12px; }"_s;
}

QWidget* pill(Glyph glyph, const QString& text)
{
    auto* box = new QWidget;
    // The style sheet of TopBarTablate selects on this name. Its radius of 17px is half the fixed
    // height below, which rounds the ends.
    box->setObjectName(u"tabletPill"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setFixedHeight(34);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(14, 0, 16, 0);
    layout->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(theme::icon(glyph, theme::primary(), 16).pixmap(16, 16));
    auto* label = plaintext::label(text);
    QFont font = theme::kTextStyle();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    layout->addWidget(icon);
    layout->addWidget(label);
    return box;
}

} // namespace

void signOut(AppContext& app)
{
    app.session.signOut();
    app.overlay.showSuccess(u"Déconnexion réussie"_s);
    app.state.signOut();
    app.providers.resetAll();
    // The move to "/" comes last, so that the page opened there meets a session, state and
    // providers already cleared.
    app.router.resetTo(u"/"_s);
}

// Members are initialised in the order the class declares them, and m_pictureLabel takes m_picture
// as its parent, so m_picture must be declared first. The widgets created without a parent get one
// when the layout takes them in.
AccountArea::AccountArea(AppContext& app, bool showErrorText, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_showErrorText(showErrorText)
    , m_progress(new QProgressBar)
    , m_error(plaintext::label())
    , m_picture(new QToolButton)
    , m_pictureLabel(new QLabel(m_picture))
    , m_menu(new QMenu(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // An empty range turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 6);
    layout->addWidget(m_progress);

    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setMaximumWidth(320);
    m_error->setStyleSheet(u"color: %1;"_s.arg(rgba(theme::danger())));
    layout->addWidget(m_error);

    m_picture->setFixedSize(kPictureSize, kPictureSize);
    m_picture->setAutoRaise(true);
    m_pictureLabel->setGeometry(0, 0, kPictureSize, kPictureSize);
    // The label covers the whole button, so the mouse must act through it to reach
    // onPictureClicked().
    m_pictureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->setCursor(Qt::PointingHandCursor);
    m_picture->setStyleSheet(u"QToolButton { border: none; border-radius: 20px; padding: 0; }"_s);
    m_picture->setAccessibleName(u"Compte"_s);
    layout->addWidget(m_picture);

    m_menu->setStyleSheet(menuStyle());
    m_profileAction = m_menu->addAction(theme::icon(Glyph::Profile, theme::textDark()), {});
    m_signOutAction =
        m_menu->addAction(theme::icon(Glyph::SignOut, theme::danger()), u"Se déconnecter"_s);

    connect(m_picture, &QToolButton::clicked, this, &AccountArea::onPictureClicked);
    connect(m_profileAction, &QAction::triggered, this, &AccountArea::onProfileTriggered);
    // The page this bar stands on goes with the sign-out; the router deletes it later.
    connect(m_signOutAction, &QAction::triggered, this, [this] { signOut(m_app); });

    ProviderBase& provider = app.providers.profileDetailsProvider;
    // Both links stand before watch(), so a change announced while the watch starts is not missed.
    // refresh() may then run early, which is why the widgets and actions are built above. The
    // final call shows what the provider already holds, without waiting for a signal.
    connect(&provider, &ProviderBase::changed, this, &AccountArea::refresh);
    connect(&app.state, &SignInState::changed, this, &AccountArea::refresh);
    m_watch = provider.watch();
    refresh();
}

AccountArea::~AccountArea()
{
    // Letting go of the profile announces its drop: not to this half-destroyed corner.
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    m_watch.reset();
}

// For a sub-user with company "Boutique" and title "Caissier" the label is "Boutique[Caissier]",
// with no space between. While no profile is there the company is empty, which leaves
// "[Caissier]".
QString AccountArea::profileLabel(bool isSubUser, const QString& companyName,
                                  const QString& subUserTitle)
{
    if (!isSubUser)
        return u"Profile"_s;
    return companyName + u'[' + subUserTitle + u']';
}

QString AccountArea::errorText() const
{
    return m_shown == Shown::Failed ? m_app.providers.profileDetailsProvider.error().message
                                    : QString();
}

void AccountArea::refresh()
{
    const Provider<PersonalInformationModel>& provider = m_app.providers.profileDetailsProvider;
    const PersonalInformationModel* profile = provider.data();
    // A reload keeps the older profile meanwhile, so the corner does not flicker.
    if (profile)
        m_shown = Shown::Profile;
    else if (provider.state() == ProviderBase::State::Error)
        m_shown = Shown::Failed;
    else
        m_shown = Shown::Loading;

    const bool loading = m_shown == Shown::Loading;
    m_progress->setVisible(loading);
    m_picture->setVisible(!loading);
    const bool showError = m_shown == Shown::Failed && m_showErrorText;
    m_error->setVisible(showError);
    m_error->setText(showError ? errorText() : QString());
    // The button that opens the menu is hidden now, so an open menu goes too. Returning here
    // leaves the last label and picture in place until loading ends.
    if (loading) {
        m_menu->hide();
        return;
    }

    const SignInState& state = m_app.state;
    m_profileAction->setText(profileLabel(
        state.isSubUser(), profile ? profile->companyName : QString(), state.subUserTitle()));
    // Without a profile there is no record for the form to open; sign-out stays.
    m_profileAction->setEnabled(profile != nullptr);
    showPicture(profile ? profile->pictureUrl : QString());
}

void AccountArea::showPicture(const QString& url)
{
    // The loader keeps the last pictures, but a bar that rebuilds need not even ask.
    if (m_pictureShown && url == m_pictureUrl)
        return;
    // Tells "nothing shown yet" from "shown for an empty address". Without it, a first profile
    // that has no picture would match the empty m_pictureUrl and never get the placeholder.
    m_pictureShown = true;
    m_pictureUrl = url;
    const QSize size(kPictureSize, kPictureSize);
    m_pictureLabel->setPixmap(
        PictureLoader::fitted(m_app.pictures.placeholder(), size, true, devicePixelRatioF()));
    // Asked even without an address, so that an older picture still on its way is turned away.
    m_app.pictures.loadInto(m_pictureLabel, url, size, true);
}

void AccountArea::onPictureClicked()
{
    // A menu not yet shown has no real size, so the hint stands in. The right edges are lined up:
    // a menu 200 wide under the 40 wide button starts 160 to its left, and 4 pixels below it.
    const QSize size = m_menu->sizeHint();
    m_menu->popup(
        m_picture->mapToGlobal(QPoint(m_picture->width() - size.width(), m_picture->height() + 4)));
}

void AccountArea::onProfileTriggered()
{
    // For a sub-user the entry serves as a label of company and title; choosing it opens nothing.
    if (m_app.state.isSubUser())
        return;
    if (const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data())
        Q_EMIT profileRequested(*profile);
}

TopBar::TopBar(AppContext& app, bool showSearch, std::function<void(const QString&)> onSearch,
               QWidget* parent)
    : QWidget(parent)
    , m_account(new AccountArea(app, false))
{
    setObjectName(u"topBar"_s);
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kBarHeight);
    setStyleSheet(uR"(
        QWidget#topBar { background: %1; border-radius: 12px; }
        QFrame#topBarSearch { background: %1; border: 1px solid %2; border-radius: 8px; }
        QFrame#topBarSearch QLineEdit { border: none; background: transparent; color: %3;
                                         padding: 0 4px; }
        QLabel#topBarSearchIcon { background: %4; border-radius: 6px; }
    )"_s.arg(rgba(theme::card()), rgba(theme::border()), rgba(theme::textDark()),
             rgba(tint(theme::primary(), 28))));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 16, 0);
    layout->setSpacing(0);
    layout->addSpacing(8);
    // With the search box, a stretch on either side centres it in the space left of the account
    // corner. Without it, this one stretch pushes the corner to the right edge.
    layout->addStretch(1);
    if (showSearch) {
        layout->addWidget(buildSearch(std::move(onSearch)));
        layout->addStretch(1);
    }
    layout->addSpacing(8);
    layout->addWidget(m_account);

    connect(m_account, &AccountArea::profileRequested, this, &TopBar::profileRequested);
    // Hangs on the bar's own signal, so the form opens however that signal is raised. With `this`
    // as context, the link ends when the bar is destroyed.
    connect(this, &TopBar::profileRequested, this, [&app](const PersonalInformationModel& profile) {
        app.router.pushPage(new ProfileSetUp(app, profile));
    });
}

TopBar::~TopBar() = default;

QWidget* TopBar::buildSearch(std::function<void(const QString&)> onSearch)
{
    auto* box = new QFrame;
    box->setObjectName(u"topBarSearch"_s);
    box->setFixedSize(400, 40);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 4, 4, 4);
    layout->setSpacing(8);

    m_search = new QLineEdit;
    m_search->setPlaceholderText(u"Faire une recherche..."_s);
    m_search->setFont(theme::kTextStyle());
    layout->addWidget(m_search, 1);

    auto* icon = new QLabel;
    icon->setObjectName(u"topBarSearchIcon"_s);
    icon->setFixedSize(32, 32);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(theme::icon(Glyph::Search, theme::primary(), 16).pixmap(16, 16));
    layout->addWidget(icon);

    // Calling an empty std::function throws, so nothing is connected without a callback. Otherwise
    // it runs on each change of the text, one typed letter included, and whatever it captures must
    // live as long as the bar.
    if (onSearch)
        connect(m_search, &QLineEdit::textChanged, this,
                [onSearch = std::move(onSearch)](const QString& text) { onSearch(text); });
    return box;
}

// Passes true where TopBar passes false, so a failed profile load is also told in words beside the
// picture.
TopBarTablate::TopBarTablate(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_account(new AccountArea(app, true))
{
    setObjectName(u"topBarTablate"_s);
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kBarHeight);
    // A style sheet set on the bar reaches its children too, which is how the pills made by pill()
    // get their tinted fill and blue text.
    setStyleSheet(uR"(
        QWidget#topBarTablate { background: %1; }
        QWidget#tabletPill { background: %2; border-radius: 17px; }
        QWidget#tabletPill QLabel { color: %3; background: transparent; }
    )"_s.arg(rgba(theme::card()), rgba(tint(theme::primary(), 28)), rgba(theme::primary())));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    layout->addWidget(pill(Glyph::Due, u"Due List"_s));
    layout->addWidget(pill(Glyph::Reports, u"Rapports"_s));
    layout->addWidget(pill(Glyph::PointOfSale, u"Vente"_s));
    layout->addStretch(1);
    layout->addWidget(m_account);

    connect(m_account, &AccountArea::profileRequested, this, &TopBarTablate::profileRequested);
    connect(this, &TopBarTablate::profileRequested, this,
            [&app](const PersonalInformationModel& profile) {
                app.router.pushPage(new TabletProfileSetUp(app, profile));
            });
}

TopBarTablate::~TopBarTablate() = default;

} // namespace tq
