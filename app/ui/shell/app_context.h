#pragma once

#include "cloud/cloud_options.h"

class QNetworkAccessManager;

namespace tq {

class AuthClient;
class AuthSession;
class LogInRepo;
class Overlay;
class PictureLoader;
class ProviderScope;
class RestClient;
class Router;
class SignInState;
class SignUpRepo;
class StoreRoutines;

// What every screen reaches: the cloud clients, the sign-in state, the one provider scope, the
// store routines, the overlay, the router and the picture loader. Made once at start-up; the
// objects it names outlive every screen.
struct AppContext {
    CloudOptions options;
    QNetworkAccessManager& network;
    AuthClient& auth;
    AuthSession& session;
    RestClient& rest;
    SignInState& state;
    ProviderScope& providers;
    StoreRoutines& routines;
    Overlay& overlay;
    Router& router;
    PictureLoader& pictures;
    LogInRepo& logIn;   // the sign-in screens' e-mail and password, and the sign-in
    SignUpRepo& signUp; // the same for the sign-up screens
};

} // namespace tq
