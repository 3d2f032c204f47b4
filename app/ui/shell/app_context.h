#pragma once

#include "cloud/cloud_options.h"

class QNetworkAccessManager;

namespace tq {

class AuthSession;
class LogInRepo;
class Overlay;
class PictureLoader;
class ProviderScope;
class RoutineFactory;
class Router;
class SignInState;
class SignUpRepo;
class StoreRoutines;

// What every screen reaches: the session, the sign-in state, the one provider scope, the store
// routines and the factory of the others, the overlay, the router and the picture loader. No
// cloud client: a screen reads through providers and writes through routines. Made once at
// start-up; the objects it names outlive every screen.
struct AppContext {
    CloudOptions options;
    QNetworkAccessManager& network;
    AuthSession& session;
    SignInState& state;
    ProviderScope& providers;
    StoreRoutines& routines;
    RoutineFactory& factory;
    Overlay& overlay;
    Router& router;
    PictureLoader& pictures;
    LogInRepo& logIn;   // the sign-in screens' e-mail and password, and the sign-in
    SignUpRepo& signUp; // the same for the sign-up screens
};

} // namespace tq
