#include "ui/shell/router.h"

#include "cloud/auth_session.h"
#include "cloud/sign_in_state.h"
#include "ui/shell/fallback_pages.h"
#include "ui/shell/overlay.h"

#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// A guarded screen: the screen while someone is signed in, the sign-in request page
// otherwise. The screen is built at the first sign-in it sees and dropped at sign-out, so
// that it watches no provider for nobody.
class GuardedPage final : public QWidget {
public:
    // `build` makes the screen under the parent it is given.
    GuardedPage(const AuthSession& session, Router& router,
                std::function<QWidget*(QWidget* parent)> build, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_session(session)
        , m_build(std::move(build))
        , m_layout(new QStackedLayout(this))
        , m_request(new SignInRequiredPage(router, this))
    {
        m_layout->addWidget(m_request);
        connect(&session, &AuthSession::userChanged, this, &GuardedPage::follow);
        follow();
    }

    QWidget* screen() const { return m_screen; }

private:
    void follow()
    {
        if (m_session.isSignedIn()) {
            if (!m_screen) {
                m_screen = m_build(this);
                m_layout->addWidget(m_screen);
            }
            m_layout->setCurrentWidget(m_screen);
            return;
        }
        m_layout->setCurrentWidget(m_request);
        if (m_screen) {
            m_layout->removeWidget(m_screen);
            m_screen->deleteLater();
            m_screen = nullptr;
        }
    }

    const AuthSession& m_session;
    std::function<QWidget*(QWidget* parent)> m_build;
    QStackedLayout* m_layout;
    QWidget* m_request;
    QWidget* m_screen = nullptr;
};

const QString kDashboard = u"/dashBoard"_s;

// The page that may be kept: the screen itself, or the one a guarded page shows.
KeptPage* keptPageOf(QWidget* page)
{
    if (auto* guarded = dynamic_cast<GuardedPage*>(page))
        page = guarded->screen();
    return dynamic_cast<KeptPage*>(page);
}
const QString kRefusedMessage = u"Accès non autorisé!"_s;

} // namespace

Router::Router(const AuthSession& session, const SignInState& state, Overlay& overlay,
               QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_state(state)
    , m_overlay(overlay)
    , m_view(new QStackedWidget)
{
    // Pages built for an account, or for a role, go with it.
    connect(&session, &AuthSession::userChanged, this, &Router::dropKeptPages);
    connect(&state, &SignInState::changed, this, &Router::dropKeptPages);
}

Router::~Router()
{
    // The view belongs to the window that shows it once placed there.
    if (!m_view->parent())
        delete m_view;
}

void Router::addRoute(const QString& name, Route route)
{
    m_routes.insert(name, std::move(route));
}

bool Router::hasRoute(const QString& name) const
{
    return m_routes.contains(name);
}

void Router::addGrant(const QString& name, bool Permissions::*permission, bool ownerOnly)
{
    m_grants.insert(name, {permission, ownerOnly});
}

Router::Outcome Router::resolve(const QString& name) const
{
    const auto it = m_routes.constFind(name);
    const bool known = it != m_routes.constEnd();
    if (known && it->guarded && !m_session.isSignedIn())
        return Outcome::SignInRequired;
    // A role is refused what it may not open, whether or not its screen is built yet.
    const Grant grant = known ? Grant{it->permission, it->ownerOnly} : m_grants.value(name);
    if (grant.ownerOnly && m_state.isSubUser())
        return Outcome::Refused;
    if (grant.permission && !(m_state.permissions().*(grant.permission)))
        return Outcome::Refused;
    return known ? Outcome::Screen : Outcome::Unknown;
}

QWidget* Router::current() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.last().widget.data();
}

QWidget* Router::build(const QString& name, const QVariant& argument)
{
    switch (resolve(name)) {
    case Outcome::Unknown:
        return new RouteErrorPage(*this, m_view);
    case Outcome::Refused:
        m_overlay.showError(kRefusedMessage);
        return nullptr;
    case Outcome::SignInRequired:
    case Outcome::Screen:
        break;
    }
    const Route& route = m_routes[name];
    // Made under the view that shows it, so that nothing is moved there once made.
    if (!route.guarded)
        return route.build(argument, m_view);
    auto builder = route.build;
    return new GuardedPage(
        m_session, *this,
        [builder, argument](QWidget* parent) { return builder(argument, parent); }, m_view);
}

QWidget* Router::push(const QString& name, const QVariant& argument)
{
    if (QWidget* kept = argument.isValid() ? nullptr : takeKept(name)) {
        place(kept, name);
        keptPageOf(kept)->reopened();
        return kept;
    }
    QWidget* page = build(name, argument);
    if (page)
        place(page, name);
    return page;
}

QWidget* Router::replace(const QString& name, const QVariant& argument)
{
    QWidget* kept = argument.isValid() ? nullptr : takeKept(name);
    QWidget* page = kept ? kept : build(name, argument);
    if (!page)
        return nullptr;
    removeTop();
    place(page, name);
    if (kept)
        keptPageOf(kept)->reopened();
    return page;
}

QWidget* Router::openFromSidebar(const QString& name, const QVariant& argument)
{
    if (resolve(name) == Outcome::Refused) {
        m_overlay.showError(kRefusedMessage);
        return nullptr;
    }
    // The dashboard is the sidebar's home: what lies above it goes.
    qsizetype anchor = 0;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].route == kDashboard) {
            anchor = i;
            break;
        }
    }
    while (m_pages.size() > anchor + 1)
        removeTop();
    if (!m_pages.isEmpty() && m_pages.last().route == name && !argument.isValid())
        return current();
    return push(name, argument);
}

QWidget* Router::resetTo(const QString& name)
{
    while (!m_pages.isEmpty())
        removeTop();
    dropKeptPages();
    m_owner.reset();
    return push(name);
}

bool Router::followSignIn(const QString& name)
{
    const Owner now = signedInOwner();
    const bool another = m_owner.has_value() && *m_owner != now;
    // Pages built for another account or role would show what this one may not see.
    if (another)
        resetTo(name);
    m_owner = now;
    return another;
}

Router::Owner Router::signedInOwner() const
{
    return {m_session.uid(), m_state.values()};
}

void Router::pushPage(QWidget* page)
{
    place(page, {});
}

void Router::pop()
{
    if (m_pages.size() > 1)
        removeTop();
}

void Router::place(QWidget* page, const QString& route)
{
    m_pages.append({page, route});
    m_view->addWidget(page);
    m_view->setCurrentWidget(page);
    Q_EMIT currentChanged(page);
}

void Router::removeTop()
{
    if (m_pages.isEmpty())
        return;
    const Page top = m_pages.takeLast();
    if (top.widget) {
        m_view->removeWidget(top.widget);
        if (!keep(top.widget, top.route))
            top.widget->deleteLater();
    }
    if (QWidget* below = current())
        m_view->setCurrentWidget(below);
    Q_EMIT currentChanged(current());
}

void Router::setKeptFor(std::chrono::milliseconds keptFor)
{
    m_keptFor = keptFor;
    if (keptFor <= std::chrono::milliseconds::zero())
        dropKeptPages();
}

QWidget* Router::keptPage(const QString& name) const
{
    return m_kept.value(name).page;
}

void Router::dropKeptPages()
{
    const QHash<QString, Kept> kept = std::exchange(m_kept, {});
    for (const Kept& each : kept) {
        if (each.page)
            each.page->deleteLater();
    }
}

bool Router::keep(QWidget* page, const QString& route)
{
    if (route.isEmpty() || m_keptFor <= std::chrono::milliseconds::zero() ||
        !m_session.isSignedIn())
        return false;
    const KeptPage* keepable = keptPageOf(page);
    if (keepable == nullptr || !keepable->standsAsOpened())
        return false;
    if (const QPointer<QWidget> older = m_kept.take(route).page; older && older != page)
        older->deleteLater();
    // Hidden in the view, which still owns it: shown again, it is not polished anew.
    page->hide();
    auto* expiry = new QTimer(page);
    expiry->setSingleShot(true);
    connect(expiry, &QTimer::timeout, this, [this, page, route] {
        if (m_kept.value(route).page == page) {
            m_kept.remove(route);
            page->deleteLater();
        }
    });
    expiry->start(m_keptFor);
    m_kept.insert(route, {page, expiry});
    return true;
}

QWidget* Router::takeKept(const QString& name)
{
    const Kept kept = m_kept.take(name);
    const QPointer<QWidget> page = kept.page;
    if (!page)
        return nullptr;
    delete kept.expiry; // a child of the page, alive with it
    // The role may have changed meanwhile: the route is resolved as on any opening.
    if (resolve(name) != Outcome::Screen || keptPageOf(page) == nullptr) {
        page->deleteLater();
        return nullptr;
    }
    return page;
}

} // namespace tq
