/*
 * Builds the application's long-lived objects, wires them together and fits the main window to its
 * screen. The constructor passes earlier parts to later ones, gathers them in m_context and
 * registers the routes; start() then goes to the root route, so the routes must already be
 * registered.
 */
#include "ui/my_app.h"

#include "ui/routes.h"
#include "ui/shell/theme.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>

using namespace Qt::StringLiterals;

namespace tq {

// Members initialise in the order the header declares them, whatever this list says, so a part
// must be declared after those it receives; m_context comes last.
MyApp::MyApp(CloudOptions options)
    : m_clients(options)
    , m_state(options.databaseUrl, m_settings)
    , m_providers(m_clients.rest, m_state, defaultShopPicture())
    , m_routines(m_clients.rest, m_state)
    , m_factory(m_clients.rest, m_clients.auth, m_state, m_routines)
    , m_overlay(&m_window)
    , m_router(m_clients.session, m_state, m_overlay)
    , m_pictures(m_clients.network)
    , m_logIn(m_clients.network, m_clients.session, m_state)
    , m_signUp(m_clients.session, m_state)
    , m_context{options,     m_clients.network, m_clients.session, m_state,
                m_providers, m_routines,        m_factory,         m_overlay,
                m_router,    m_pictures,        m_logIn,           m_signUp}
{
    m_window.setWindowTitle(u"Tally Quill"_s);
    m_window.setCentralWidget(m_router.view());
    m_window.resize(kPreferredSize);
    registerRoutes(m_context);
}

MyApp::~MyApp() = default;

QSize MyApp::openingSize(QSize room, QSize preferred)
{
    // A room of 1366 by 768 cuts 1280 by 800 to 1280 by 768.
    return room.isValid() ? preferred.boundedTo(room) : preferred;
}

bool MyApp::opensMaximised(QSize room, QSize preferred)
{
    // One short side is enough: 1366 by 768 is wide enough but 32 too low, so the window opens
    // maximised.
    return room.isValid() &&
           (room.width() < preferred.width() || room.height() < preferred.height());
}

void MyApp::start(QSize preferred)
{
    m_router.resetTo(u"/"_s);
    // A window larger than the screen would hide its right and bottom edges, the sign-out
    // among them.
    const QScreen* screen =
        m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
    // Without a screen the default QSize is invalid, and the preferred size is used uncut.
    const QSize room = screen ? screen->availableSize() : QSize();
    m_window.resize(openingSize(room, preferred));
    if (opensMaximised(room, preferred))
        m_window.showMaximized();
    else
        m_window.show();
}

} // namespace tq
