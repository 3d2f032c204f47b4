#pragma once

#include "cloud/cloud_clients.h"
#include "cloud/cloud_options.h"
#include "cloud/sign_in_state.h"
#include "provider/provider_scope.h"
#include "routine/routine_factory.h"
#include "routine/sign_in_routine.h"
#include "routine/store_routines.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/router.h"

#include <QMainWindow>
#include <QSettings>
#include <QSize>

namespace tq {

// The application's root: the cloud clients, the sign-in state, the one provider scope, the
// main window with its overlay, and the route table. Always opens at "/".
class MyApp final {
public:
    explicit MyApp(CloudOptions options);
    ~MyApp();
    MyApp(const MyApp&) = delete;
    MyApp& operator=(const MyApp&) = delete;

    AppContext& context() { return m_context; }
    // For the sample pictures and the benchmark, which work outside any screen.
    CloudClients& clients() { return m_clients; }
    QMainWindow& window() { return m_window; }

    // Shows the window at "/", `preferred` large, or maximised at the screen's available size
    // when that is smaller.
    void start(QSize preferred = kPreferredSize);

    static constexpr QSize kPreferredSize{1280, 800};
    // The window's size on a screen whose available room is `room`, and whether it opens
    // maximised (when the room is smaller than `preferred` either way).
    static QSize openingSize(QSize room, QSize preferred = kPreferredSize);
    static bool opensMaximised(QSize room, QSize preferred = kPreferredSize);

private:
    CloudClients m_clients;
    QSettings m_settings;
    SignInState m_state;
    ProviderScope m_providers;
    StoreRoutines m_routines;
    RoutineFactory m_factory;
    QMainWindow m_window;
    Overlay m_overlay;
    Router m_router;
    PictureLoader m_pictures;
    LogInRepo m_logIn;
    SignUpRepo m_signUp;
    AppContext m_context;
};

} // namespace tq
