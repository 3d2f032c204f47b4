#pragma once

#include "auth/auth_service.h"
#include "engine/database.h"
#include "http/fault_hooks.h"

#include "http/store_message.h"

namespace tq::store {

// The Realtime Database REST interface on `<path>.json`.
class DatabaseHandler {
public:
    DatabaseHandler(Database& db, AuthService& auth, FaultHooks* faults)
        : m_db(db)
        , m_auth(auth)
        , m_faults(faults)
    {
    }

    static bool isDatabasePath(const std::string& path);
    void handle(const StoreRequest& req, StoreAnswer& res);

private:
    Database& m_db;
    AuthService& m_auth;
    FaultHooks* m_faults;
};

} // namespace tq::store
