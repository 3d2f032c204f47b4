#pragma once

#include "engine/database.h"

#include <httplib.h>

namespace tq::store {

// The Realtime Database REST interface on `<path>.json`.
class DatabaseHandler {
public:
    explicit DatabaseHandler(Database& db)
        : m_db(db)
    {
    }

    static bool isDatabasePath(const std::string& path);
    void handle(const httplib::Request& req, httplib::Response& res);

private:
    Database& m_db;
};

} // namespace tq::store
