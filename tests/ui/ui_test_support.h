#pragma once

#include "cloud/shop_till.h"
#include "provider/provider_scope.h"
#include "routine/routine_factory.h"
#include "routine/sign_in_routine.h"
#include "routine/store_routines.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_loader.h"
#include "ui/routes.h"
#include "ui/shell/router.h"

#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QSettings>
#include <QStringList>
#include <QThreadPool>

namespace tq::test {

// The global pool holds `threads` threads while it lives, so that a count of many records is
// cut into that many parts at most.
class PoolThreads final {
public:
    explicit PoolThreads(int threads)
        : m_previous(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    }
    ~PoolThreads() { QThreadPool::globalInstance()->setMaxThreadCount(m_previous); }
    PoolThreads(const PoolThreads&) = delete;
    PoolThreads& operator=(const PoolThreads&) = delete;

private:
    int m_previous;
};

// What a report screen shows of its figures: its cards' values, then each row's texts, to be
// set against a screen made now.
template <typename Screen> QStringList shownFigures(const Screen& screen)
{
    QStringList shown = screen.cards()->values();
    const auto* model = screen.model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->text(r, c));
        shown.append(cells.join(u'|'));
    }
    return shown;
}

// The whole program around one window, on a running store: what a screen test needs. Signed
// out at first; signIn() does what a sign-in leaves.
struct TestApp {
    TestApp(store::test::RunningStore& store, const QString& settingsFile)
        : clients(optionsFor(store))
        , settings(settingsFile, QSettings::IniFormat)
        , state(clients.auth.options().databaseUrl, settings)
        , providers(clients.rest, state, u"qrc:/images/quillmark.png"_s)
        , routines(clients.rest, state)
        , factory(clients.rest, clients.auth, state, routines)
        , overlay(&window)
        , router(clients.session, state, overlay)
        , pictures(clients.network)
        , logIn(clients.network, clients.session, state)
        , signUp(clients.session, state)
        , context{clients.auth.options(),
                  clients.network,
                  clients.session,
                  state,
                  providers,
                  routines,
                  factory,
                  overlay,
                  router,
                  pictures,
                  logIn,
                  signUp}
    {
        window.setCentralWidget(router.view());
        window.resize(1280, 800);
    }

    // Signs `as` in, working on `node` (its own when empty), with `role` as the active
    // role's grants.
    void signIn(const store::test::Account& as, const QString& node = {},
                const Permissions& role = {})
    {
        Result<AuthTokens> tokens = finish(clients.auth.signIn(
            QString::fromStdString(as.email), QString::fromStdString(as.password)));
        if (!tokens)
            qFatal("sign-in refused: %s", qPrintable(tokens.error().code));
        clients.session.signedIn(tokens.value());
        SignInState::Values values;
        values.email = QString::fromStdString(as.email);
        values.activeDatabaseId = node.isEmpty() ? tokens.value().uid : node;
        values.isSubUser = values.activeDatabaseId != tokens.value().uid;
        values.subUserTitle = values.isSubUser ? u"Caisse"_s : QString();
        values.permissions = role;
        state.commitSignIn(values, true);
    }

    // The program's routes added, the window shown at 1440 x 900 over a first page, and `route`
    // opened on top: the page pushed, and the screen of type T on it (null when none).
    template <typename T> std::pair<QWidget*, T*> openOverAPage(const QString& route)
    {
        registerRoutes(context);
        window.resize(1440, 900);
        window.show();
        router.pushPage(new QLabel(u"home"_s));
        QWidget* page = router.push(route);
        return {page, page ? page->findChild<T*>() : nullptr};
    }

    Clients clients;
    QSettings settings;
    SignInState state;
    ProviderScope providers;
    StoreRoutines routines;
    RoutineFactory factory;
    QMainWindow window;
    Overlay overlay;
    Router router;
    PictureLoader pictures;
    LogInRepo logIn;
    SignUpRepo signUp;
    AppContext context;
};

} // namespace tq::test
