#pragma once

#include "cloud/sign_in_state.h"
#include "core/permissions.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class QStackedWidget;
class QTimer;
class QWidget;

namespace tq {

class AuthSession;
class Overlay;

// A named route: how its screen is built and who may open it.
struct Route {
    // Builds the screen under `parent`, where it is to stand; `argument` is the route's
    // argument (invalid when it has none). A screen made in its place is dressed by the style
    // once, where one moved there afterwards is dressed again, with all it holds.
    std::function<QWidget*(const QVariant& argument, QWidget* parent)> build;
    // Shown only while someone is signed in; otherwise the sign-in request page stands in.
    bool guarded = true;
    // The grant of the active role that the route needs; none when null.
    bool Permissions::*permission = nullptr;
    // Refused to sub-users.
    bool ownerOnly = false;
};

// A page that may stay built a while once it is left, so that opening its route again shows
// it at once instead of working its rows out anew. It is kept only while it can be brought
// back to how it opens, so that coming back to it is the same as opening it again.
class KeptPage {
public:
    virtual ~KeptPage() = default;
    // Nothing open over it, and nothing chosen on it that reopened() does not undo.
    virtual bool standsAsOpened() const = 0;
    // Shown again: as it opens (its first choices, scrolled to its top).
    virtual void reopened() = 0;
};

// Navigation over one page stack: pages opened by route name or as objects, each kept alive
// (with its state) while pages above cover it. Every route is checked against the active
// role when it opens, so a route refused in the sidebar is refused everywhere.
class Router final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Router)

public:
    // What opening a route name leads to.
    enum class Outcome {
        Screen,
        SignInRequired, // guarded, and nobody is signed in
        Refused,        // the active role does not permit it: "Accès non autorisé!"
        Unknown,        // not in the table: "ERREUR DETECTÉE..."
    };

    Router(const AuthSession& session, const SignInState& state, Overlay& overlay,
           QObject* parent = nullptr);
    ~Router() override;

    void addRoute(const QString& name, Route route);
    bool hasRoute(const QString& name) const;
    // The grant that opening `name` needs while no screen is registered under it (a sidebar
    // entry whose screen comes later): a role without it is refused before the name is found
    // unknown. A registered route's own grant stands over it.
    void addGrant(const QString& name, bool Permissions::*permission, bool ownerOnly = false);
    // Resolution alone, for the sidebar and the tests.
    Outcome resolve(const QString& name) const;

    // The widget that shows the top page; the main window holds it.
    QStackedWidget* view() const { return m_view; }
    int depth() const { return int(m_pages.size()); }
    QWidget* current() const;

    // Opens `name` on top. A refused route shows "Accès non autorisé!" and opens nothing
    // (null). Guarded pages turn into the sign-in request page while nobody is signed in.
    QWidget* push(const QString& name, const QVariant& argument = {});
    // The same in place of the top page.
    QWidget* replace(const QString& name, const QVariant& argument = {});
    // Opens an entry of the sidebar: the pages above the bottom one go first, so that a
    // counter that taps all day does not pile pages up.
    QWidget* openFromSidebar(const QString& name, const QVariant& argument = {});
    // Drops every page, then opens `name` (sign-out). The stack then holds pages of nobody.
    QWidget* resetTo(const QString& name);
    // After a successful sign-in: when the account or role now in use is not the one the pages
    // were built for, every page goes and `name` opens alone (as at sign-out), and the answer
    // is true. The pages from then on belong to the account and role now in use.
    bool followSignIn(const QString& name);
    // Opens a page object on top; the router owns it from then on.
    void pushPage(QWidget* page);
    // Closes the top page; the bottom page stays.
    void pop();

    // How long a page left that can be kept (a KeptPage that can be brought back to how it
    // opens) stays built for its route to open again; zero keeps none.
    static constexpr std::chrono::seconds kKeptFor{60};
    void setKeptFor(std::chrono::milliseconds keptFor);
    // The page kept for `name`, if any (for the tests and the benchmarks).
    QWidget* keptPage(const QString& name) const;
    // Every kept page goes (the account changes, or a measure wants cold openings).
    void dropKeptPages();

Q_SIGNALS:
    void currentChanged(QWidget* page);

private:
    struct Page {
        QPointer<QWidget> widget;
        QString route; // empty for a page object
    };

    // The page for `name`, or null when the role refuses it (the message is shown).
    QWidget* build(const QString& name, const QVariant& argument);
    void place(QWidget* page, const QString& route);
    void removeTop();
    // The page kept for `name`, taken back when its route may still open; else null.
    QWidget* takeKept(const QString& name);
    // Keeps the page left when it can be kept; true when it is.
    bool keep(QWidget* page, const QString& route);

    const AuthSession& m_session;
    const SignInState& m_state;
    Overlay& m_overlay;
    struct Grant {
        bool Permissions::*permission = nullptr;
        bool ownerOnly = false;
    };
    // Who the pages were built for: the account and the sign-in state it left.
    struct Owner {
        QString uid;
        SignInState::Values values;
        bool operator==(const Owner&) const = default;
    };
    Owner signedInOwner() const;

    QHash<QString, Route> m_routes;
    QHash<QString, Grant> m_grants;
    std::optional<Owner> m_owner; // none: the pages belong to nobody
    QStackedWidget* m_view;
    QList<Page> m_pages;
    std::chrono::milliseconds m_keptFor = kKeptFor;
    // A page left and kept, hidden in the view, and the timer that drops it (a child of the
    // page).
    struct Kept {
        QPointer<QWidget> page;
        QTimer* expiry = nullptr;
    };
    QHash<QString, Kept> m_kept; // by route
};

} // namespace tq
