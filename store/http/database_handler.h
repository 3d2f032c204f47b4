#pragma once

#include "auth/auth_service.h"
#include "engine/database.h"
#include "http/change_streams.h"
#include "http/fault_hooks.h"

#include "http/store_message.h"

namespace tq::store {

// The Realtime Database REST interface on `<path>.json`.
class DatabaseHandler {
public:
    // Without `streams`, a GET asking for events is answered as any other.
    DatabaseHandler(Database& db, AuthService& auth, FaultHooks* faults,
                    ChangeStreams* streams = nullptr)
        : m_db(db)
        , m_auth(auth)
        , m_faults(faults)
        , m_streams(streams)
    {
    }

    static bool isDatabasePath(const std::string& path);
    void handle(const StoreRequest& req, StoreAnswer& res);
    // Throws, before its body is read, the refusal handle() makes whatever the body: its
    // path, its token, and a write without a token.
    void checkHead(const StoreRequest& req);

private:
    // The request's account, none without a token; throws the refusal of a bad token.
    TokenUser userOf(const StoreRequest& req);

    Database& m_db;
    AuthService& m_auth;
    FaultHooks* m_faults;
    ChangeStreams* m_streams;
};

} // namespace tq::store
