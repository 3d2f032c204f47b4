#include "ui/my_app.h"

#include "ui/routes.h"
#include "ui/shell/theme.h"

#include <QStackedWidget>

using namespace Qt::StringLiterals;

namespace tq {

MyApp::MyApp(CloudOptions options)
    : m_auth(m_network, options)
    , m_session(m_auth)
    , m_rest(m_network, m_session, options.requestTimeoutMs)
    , m_state(options.databaseUrl, m_settings)
    , m_providers(m_rest, m_state, defaultShopPicture())
    , m_routines(m_rest, m_state)
    , m_overlay(&m_window)
    , m_router(m_session, m_state, m_overlay)
    , m_pictures(m_network)
    , m_logIn(m_network, m_session, m_state)
    , m_signUp(m_session, m_state)
    , m_context{options,    m_network,  m_auth,    m_session, m_rest,     m_state,
                m_providers, m_routines, m_overlay, m_router,  m_pictures, m_logIn,
                m_signUp}
{
    m_window.setWindowTitle(u"Tally Quill"_s);
    m_window.setCentralWidget(m_router.view());
    m_window.resize(1280, 800);
    registerRoutes(m_context);
}

MyApp::~MyApp() = default;

void MyApp::start()
{
    m_router.resetTo(u"/"_s);
    m_window.show();
}

} // namespace tq
