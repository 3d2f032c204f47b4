#include "ui/shell/router.h"

#include "cloud/auth_session.h"
#include "cloud/sign_in_state.h"
#include "ui/shell/fallback_pages.h"
#include "ui/shell/overlay.h"

#include <QStackedLayout>
#include <QStackedWidget>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// A guarded screen: the screen while someone is signed in, the sign-in request page
// otherwise. The screen is built at the first sign-in it sees and dropped at sign-out, so
// that it watches no provider for nobody.
class GuardedPage final : public QWidget {
public:
    GuardedPage(const AuthSession& session, Router& router, std::function<QWidget*()> build,
                QWidget* parent = nullptr)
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

private:
    void follow()
    {
        if (m_session.isSignedIn()) {
            if (!m_screen) {
                m_screen = m_build();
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
    std::function<QWidget*()> m_build;
    QStackedLayout* m_layout;
    QWidget* m_request;
    QWidget* m_screen = nullptr;
};

const QString kDashboard = u"/dashBoard"_s;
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
        return new RouteErrorPage(*this);
    case Outcome::Refused:
        m_overlay.showError(kRefusedMessage);
        return nullptr;
    case Outcome::SignInRequired:
    case Outcome::Screen:
        break;
    }
    const Route& route = m_routes[name];
    if (!route.guarded)
        return route.build(argument);
    auto builder = route.build;
    return new GuardedPage(m_session, *this, [builder, argument] { return builder(argument); });
}

QWidget* Router::push(const QString& name, const QVariant& argument)
{
    QWidget* page = build(name, argument);
    if (page)
        place(page, name);
    return page;
}

QWidget* Router::replace(const QString& name, const QVariant& argument)
{
    QWidget* page = build(name, argument);
    if (!page)
        return nullptr;
    removeTop();
    place(page, name);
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
        top.widget->deleteLater();
    }
    if (QWidget* below = current())
        m_view->setCurrentWidget(below);
    Q_EMIT currentChanged(current());
}

} // namespace tq
