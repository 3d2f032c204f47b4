/*
 * Holds what the sign-in, sign-up and reset pages share: field checks, the card and its page, and
 * the flows behind their buttons. A start function launches a coroutine and drops its task; the
 * coroutine shows a busy overlay, awaits the request and then either reports the error or moves on
 * to the next page. An error is told twice, in the overlay and, when the matching bar text is not
 * empty, in the message bar. Since a page may be gone before its request ends, the flows hold
 * widgets through QPointer only.
 */
#include "ui/auth/auth_kit.h"

#include "cloud/store_errors.h"
#include "provider/provider_scope.h"
#include "routine/sign_in_routine.h"
#include "ui/auth/profile_add.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"
#include "ui/shell/theme.h"

#include <QCoroTask>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tq::auth {

namespace {

// Shared by the sign-in and reset texts, so that an unknown address reads the same in both.
const QString kNoUser = u"Aucun utilisateur trouvé pour cet e-mail."_s;
const QString kWrongPassword = u"Mauvais mot de passe fourni pour cet utilisateur."_s;

bool isWrongPassword(const QString& code)
{
    // Where the service hides whether the address exists, one code stands for both mistakes.
    return code == u"INVALID_PASSWORD"_s || code == u"INVALID_LOGIN_CREDENTIALS"_s;
}

// A refusal of the authentication service itself, as opposed to a failure of ours (no answer,
// an answer we cannot read, an account or role we cannot use).
bool isServiceRefusal(const Error& error)
{
    // These codes count as ours even when an HTTP status came with them.
    static const QSet<QString> ours = {u"NETWORK"_s,          u"INVALID_ANSWER"_s,
                                       u"INVALID_NODE"_s,     u"INVALID_ADDRESS"_s,
                                       u"INSECURE_ADDRESS"_s, u"ROLE_LOOKUP_FAILED"_s};
    // Status 0 means that no HTTP answer was had. An INVALID_ANSWER with status 200 is ours and
    // its message reaches the bar; an unlisted code with status 400 is the service's and the bar
    // texts turn it into an empty string.
    return error.status != 0 && !ours.contains(error.code);
}

// A field whose page was destroyed during the request reads as null here and is skipped.
void emptyFields(const QList<QPointer<FormField>>& fields)
{
    for (const QPointer<FormField>& field : fields) {
        if (field)
            field->setText({});
    }
}

// The pages and providers belong to the account and role they were built for: another one
// signed in without a sign-out between starts afresh, as after a sign-out.
void followAccount(AppContext& app)
{
    // The providers are reset only when the router answers true. Both flows call this before they
    // open the next page, so that page is not built on data about to be reset.
    if (app.router.followSignIn(u"/"_s))
        app.providers.resetAll();
}

// The fields come by value, as the coroutine outlives the click that started it. They are emptied
// only on success, so a refused password stays in its field to be corrected.
QCoro::Task<> signIn(AppContext& app, QList<QPointer<FormField>> passwordFields)
{
    app.overlay.showBusy(u"Connexion..."_s);
    const Result<SignInOutcome> signedIn = co_await app.logIn.signIn();
    if (!signedIn) {
        app.overlay.showError(signedIn.error().message);
        // The overlay has shown the message by now; an empty text here means that the bar adds
        // nothing.
        const QString bar = signInBarText(signedIn.error());
        if (!bar.isEmpty())
            app.overlay.showMessageBar(bar);
        co_return;
    }
    emptyFields(passwordFields);
    app.overlay.showSuccess(u"Réussie"_s);
    followAccount(app);
    app.router.push(u"/dashBoard"_s);
}

QCoro::Task<> signUp(AppContext& app, QList<QPointer<FormField>> passwordFields)
{
    app.overlay.showBusy(u"Enregistrement..."_s);
    const Result<SignUpOutcome> signedUp = co_await app.signUp.signUp();
    if (!signedUp) {
        // The overlay text is the same for every failure; the cause, where signUpBarText() has
        // one, appears in the bar.
        app.overlay.showError(u"Échec avec erreur"_s);
        const QString bar = signUpBarText(signedUp.error());
        if (!bar.isEmpty())
            app.overlay.showMessageBar(bar);
        co_return;
    }
    emptyFields(passwordFields);
    app.overlay.showSuccess(u"Réussie"_s);
    followAccount(app);
    // Only a new account goes on to the profile form; any other kind of outcome opens the
    // dashboard.
    if (signedUp.value().kind == SignUpOutcome::Kind::NewAccount)
        app.router.pushPage(new ProfileAdd(app));
    else
        app.router.push(u"/dashBoard"_s);
}

// The screen is a QPointer and the e-mail a copy, because the user may leave the page while the
// request runs.
QCoro::Task<> reset(AppContext& app, QPointer<QWidget> screen, QString email)
{
    app.overlay.showBusy(u"Envoi d'un e-mail de réinitialisation"_s);
    const Result<Done> sent = co_await app.logIn.sendPasswordReset(email);
    if (!sent) {
        app.overlay.showError(resetErrorText(sent.error()));
        const QString bar = resetBarText(sent.error());
        if (!bar.isEmpty())
            app.overlay.showMessageBar(bar);
        co_return;
    }
    // Read after the wait: if the user has left the page meanwhile, the sign-in page is not pushed
    // over whatever is shown now.
    const bool shown = screen && screen->isVisible();
    if (app.options.embeddedStoreDir.isEmpty()) {
        app.overlay.showSuccess(resetSentText(app.options));
    } else {
        // A command to type in a terminal: it stays on screen until the user closes it.
        app.overlay.dismiss();
        // Without the page the dialog has no parent and stands alone. It opens without blocking,
        // so the sign-in page can be pushed beneath it.
        openResetInstructions(app.options, screen ? screen->window() : nullptr);
    }
    if (shown)
        app.router.push(u"/login"_s);
}

} // namespace

Validator emailCheck()
{
    return validators::email(u"L'e-mail ne peut pas être vide"_s,
                             u"Veuillez entrer un email valide"_s);
}

Validator passwordCheck()
{
    return validators::minLength(4, u"Le mot de passe ne peut pas être vide"_s,
                                 u"Veuillez entrer un mot de passe plus grand"_s);
}

Validator confirmationCheck(std::function<QString()> password)
{
    // password() is called at each check, not once here, so a later edit of the first field
    // counts. With "abcd" there, "abc" fails as too short and "abce" as different. An empty string
    // means that the text is accepted.
    return validators::firstOf({passwordCheck(), [password](const QString& text) {
                                    return text == password()
                                               ? QString()
                                               : u"Le mot de passe ne correspond pas"_s;
                                }});
}

int cardWidth(int windowWidth)
{
    // A window of 939 gives 477, one of 940 gives 470 and one of 1440 gives 720; the card gets 7
    // narrower as the window crosses the limit.
    return windowWidth < 940 ? 477 : windowWidth / 2;
}

// The title and the body layout are made without a parent; adding them to the card's layout hands
// them over to the card.
AuthCard::AuthCard(const QString& title, int logoSize, QWidget* parent)
    : QFrame(parent)
    , m_title(new QLabel(title))
    , m_body(new QVBoxLayout)
{
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(0);

    auto* logo = new QLabel;
    logo->setAlignment(Qt::AlignCenter);
    QPixmap mark(theme::markPicture());
    // Scaling keeps the proportions: a 200 by 100 picture in a logoSize of 100 becomes 100 by 50.
    // A picture that could not be loaded is left null and not scaled.
    if (logoSize > 0 && !mark.isNull())
        mark = mark.scaled(logoSize, logoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    logo->setPixmap(mark);
    layout->addWidget(logo);
    layout->addSpacing(8);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: %1; border: none;"_s.arg(theme::border().name()));
    layout->addWidget(divider);
    layout->addSpacing(10);

    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(theme::font(theme::manrope(), 21, QFont::Bold));
    layout->addWidget(m_title);

    m_body->setSpacing(0);
    // Still empty here; what a screen adds through body() later appears under the title.
    layout->addLayout(m_body);
}

CardPage::CardPage(AuthCard* card, WidthRule widthFor, Qt::Orientations scrolls, int topGap,
                   QWidget* parent)
    : QWidget(parent)
    , m_card(card)
    , m_widthFor(std::move(widthFor))
    , m_area(new QScrollArea)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_area->setFrameShape(QFrame::NoFrame);
    // The inner widget grows with the viewport, which gives the stretches around the card room to
    // work.
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(scrolls & Qt::Horizontal ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(scrolls & Qt::Vertical ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
    paintPage(m_area->viewport());
    layout->addWidget(m_area);

    auto* inner = new QWidget;
    paintPage(inner);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(20, 20, 20, 20);
    // A positive gap pins the card near the top. Otherwise the stretch above matches the one below
    // and the card is centred vertically.
    if (topGap > 0)
        column->addSpacing(topGap);
    else
        column->addStretch();
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch();
    // Comes after the inner layout is set, as QScrollArea requires, and passes the inner widget to
    // the area.
    m_area->setWidget(inner);
}

void CardPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitToWindow(window()->width());
}

// A page made before it joined the main window was its own window() until then, so the width is
// worked out again once it is shown.
void CardPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitToWindow(window()->width());
}

void CardPage::fitToWindow(int windowWidth)
{
    // A rule may give zero or less on a very small page, as pageWidth - 40 does for a page of 30;
    // the card is then 1 wide.
    m_card->setFixedWidth(qMax(1, m_widthFor(windowWidth, width())));
}

LinkLabel::LinkLabel(const QString& richText, std::function<void()> action, QWidget* parent)
    : QLabel(richText, parent)
    , m_action(std::move(action))
{
    setTextFormat(Qt::RichText);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::font(theme::manrope(), 15));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A press that is dragged off the label and released outside does nothing. The action runs
    // last, as it may leave the page that holds this label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_action)
        m_action();
}

void paintPage(QWidget* widget)
{
    theme::paintBackground(widget, theme::page());
}

// Known mistakes get their own wording first. Any other refusal by the service gives "", and our
// own failures give their message.
QString signInBarText(const Error& error)
{
    if (error.code == u"EMAIL_NOT_FOUND"_s)
        return kNoUser;
    if (isWrongPassword(error.code))
        return kWrongPassword;
    return isServiceRefusal(error) ? QString() : error.message;
}

QString signUpBarText(const Error& error)
{
    if (error.code == u"WEAK_PASSWORD"_s)
        return u"Le mot de passe fourni est trop faible."_s;
    if (error.code == u"EMAIL_EXISTS"_s)
        return u"Le compte existe déjà pour cet e-mail.."_s;
    // Tested before isServiceRefusal(), which would turn an error with a status and an unlisted
    // code into an empty text.
    if (error.status == kDiskFullStatus)
        return diskFullError().message;
    return isServiceRefusal(error) ? QString() : error.message;
}

QString resetSentText(const CloudOptions& options)
{
    if (options.embeddedStoreDir.isEmpty())
        return u"Veuillez vérifier votre boîte de réception"_s;
    // The embedded store sends no mail: it keeps the code in its outbox.
    return u"Aucun e-mail n'est envoyé par le magasin de données local. Sur cet ordinateur, dans "
           u"un terminal ouvert dans le dossier de Tally Quill, cette commande donne le code de "
           u"réinitialisation et la commande qui enregistre le nouveau mot de passe :"_s;
}

// The program path is relative, so the command works from the folder that resetSentText() names.
// For a store in /data/store it ends in "outbox --data /data/store", with backslashes on Windows.
QString resetCommand(const CloudOptions& options)
{
    return u"build/store/tallyquill-store outbox --data "_s +
           QDir::toNativeSeparators(options.embeddedStoreDir);
}

// The returned pointer is good only until the dialog closes, as closing deletes it; callers must
// not delete it themselves.
QDialog* openResetInstructions(const CloudOptions& options, QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(u"resetInstructions"_s);
    dialog->setWindowTitle(u"Réinitialiser le mot de passe"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);
    auto* words = new QLabel(resetSentText(options));
    words->setObjectName(u"resetWords"_s);
    words->setTextFormat(Qt::PlainText);
    words->setWordWrap(true);
    words->setFont(theme::font(theme::manrope(), 14));
    column->addWidget(words);
    // One line whatever the folder, in a font that draws each dash, to select and copy.
    auto* command = new QLabel(resetCommand(options));
    command->setObjectName(u"resetCommand"_s);
    // Plain text keeps a folder name with "<" or "&" in it from being read as markup.
    command->setTextFormat(Qt::PlainText);
    command->setWordWrap(false);
    command->setFont(theme::monospace(14));
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    command->setCursor(Qt::IBeamCursor);
    command->setStyleSheet(u"QLabel { background: %1; border: 1px solid %2; border-radius: 6px; "
                           "padding: 10px 12px; color: %3; }"_s.arg(theme::page().name(),
                                                                    theme::border().name(),
                                                                    theme::textDark().name()));
    column->addWidget(command);
    auto* close = new QPushButton(u"Fermer"_s);
    close->setObjectName(u"closeInstructions"_s);
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(close, 0, Qt::AlignRight);
    // The command needs its whole width; the words wrap within it.
    words->setMinimumWidth(std::min(command->sizeHint().width(), 900));
    dialog->open();
    return dialog;
}

// Unlike the bar text this one passes on the service's own message, so the overlay has something
// to say for refusals that the bar leaves out.
QString resetErrorText(const Error& error)
{
    return error.code == u"EMAIL_NOT_FOUND"_s ? kNoUser : error.message;
}

QString resetBarText(const Error& error)
{
    if (error.code == u"EMAIL_NOT_FOUND"_s)
        return kNoUser;
    if (isWrongPassword(error.code))
        return kWrongPassword;
    return isServiceRefusal(error) ? QString() : error.message;
}

// The coroutine runs to its first wait within this call, so the busy overlay is up on return;
// dropping the task does not stop it.
void startSignIn(AppContext& app, QList<QPointer<FormField>> passwordFields)
{
    signIn(app, std::move(passwordFields));
}

void startSignUp(AppContext& app, QList<QPointer<FormField>> passwordFields)
{
    signUp(app, std::move(passwordFields));
}

void startPasswordReset(AppContext& app, QPointer<QWidget> screen, QString email)
{
    reset(app, std::move(screen), std::move(email));
}

} // namespace tq::auth
