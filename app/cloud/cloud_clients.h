#pragma once

#include "cloud/auth_client.h"
#include "cloud/auth_session.h"
#include "cloud/cloud_options.h"
#include "cloud/rest_client.h"

#include <QNetworkAccessManager>

namespace tq {

// The cloud clients of one till, against one store: what the program's root owns and hands to
// its providers and routines, never to a screen.
struct CloudClients {
    explicit CloudClients(const CloudOptions& options)
        : auth(network, options)
        , session(auth)
        , rest(network, session, options.requestTimeoutMs)
    {
    }
    CloudClients(const CloudClients&) = delete;
    CloudClients& operator=(const CloudClients&) = delete;

    QNetworkAccessManager network;
    AuthClient auth;
    AuthSession session;
    RestClient rest;
};

} // namespace tq
