#pragma once

#include "cloud/cloud_test_support.h"
#include "cloud/sign_in_state.h"

#include <QSettings>

namespace tq::test {

// One till signed in as `as` and working on `node`, as a sign-in would leave it.
struct ShopTill {
    ShopTill(store::test::RunningStore& store, const QString& settingsFile,
             const store::test::Account& as, const QString& node)
        : clients(optionsFor(store))
        , settings(settingsFile, QSettings::IniFormat)
        , state(clients.auth.options().databaseUrl, settings)
    {
        Result<AuthTokens> tokens = finish(clients.auth.signIn(
            QString::fromStdString(as.email), QString::fromStdString(as.password)));
        if (!tokens)
            qFatal("sign-in refused: %s", qPrintable(tokens.error().code));
        clients.session.signedIn(tokens.value());
        SignInState::Values values;
        values.email = QString::fromStdString(as.email);
        values.activeDatabaseId = node;
        values.isSubUser = node != tokens.value().uid;
        state.commitSignIn(values, true);
    }
    // The owner's till, on its own node.
    ShopTill(store::test::RunningStore& store, const QString& settingsFile,
             const store::test::Account& owner)
        : ShopTill(store, settingsFile, owner, QString::fromStdString(owner.uid))
    {
    }

    Clients clients;
    QSettings settings;
    SignInState state;
};

} // namespace tq::test
