#pragma once

#include "cloud/auth_client.h"
#include "cloud/auth_session.h"
#include "cloud/cloud_options.h"
#include "cloud/rest_client.h"
#include "store/store_fixture.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTest>

#include <optional>

namespace tq::test {

using namespace Qt::StringLiterals;

template <typename T> QCoro::Task<std::optional<T>> optionalOf(QCoro::Task<T> task)
{
    T value = co_await task;
    co_return std::optional<T>(std::move(value));
}

// Runs a task to its end on a local event loop; Result has no empty state for waitFor to
// start from, hence the optional.
template <typename T> T finish(QCoro::Task<T>&& task)
{
    return *QCoro::waitFor(optionalOf(std::move(task)));
}

inline CloudOptions optionsFor(store::test::RunningStore& store)
{
    CloudOptions options;
    options.databaseUrl = QString::fromStdString(store.server().address());
    options.authUrl = options.databaseUrl;
    options.apiKey = QString::fromLatin1(store::test::kApiKey);
    options.projectId = QString::fromLatin1(store::test::kProjectId);
    options.requestTimeoutMs = 10000;
    return options;
}

// The clients one till holds, against one store.
struct Clients {
    explicit Clients(const CloudOptions& options)
        : auth(network, options)
        , session(auth)
        , rest(network, session, options.requestTimeoutMs)
    {
    }

    // Signs a new account up and into the session.
    AuthTokens signUp(const QString& email, const QString& password = u"secret123"_s)
    {
        Result<AuthTokens> tokens = finish(auth.signUp(email, password));
        if (!tokens)
            qFatal("sign-up refused: %s", qPrintable(tokens.error().code));
        session.signedIn(tokens.value());
        return tokens.value();
    }

    QNetworkAccessManager network;
    AuthClient auth;
    AuthSession session;
    RestClient rest;
};

// No text shown to a user may carry an address, a token or a password.
inline bool isClean(const Error& error, const QStringList& secrets)
{
    for (const QString& text : {error.message, error.code}) {
        if (text.contains(u"http"_s, Qt::CaseInsensitive) || text.contains(u"key="_s))
            return false;
        for (const QString& secret : secrets) {
            if (!secret.isEmpty() && text.contains(secret))
                return false;
        }
    }
    return !error.message.isEmpty();
}

} // namespace tq::test
