#pragma once

#include "engine/json_value.h"
#include "http/store_server.h"

#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

namespace tq::store::test {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct Reply {
    int status = 0; // 0: no answer
    std::string body;
    httplib::Headers headers;

    Json json() const { return Json::parse(body); }
    std::string header(const std::string& name) const;
};

// A store serving a temporary folder on a free loopback port, in this process.
class RunningStore {
public:
    RunningStore();
    explicit RunningStore(StoreSettings settings);

    StoreServer& server() { return *m_server; }
    int port() const { return m_server->port(); }

    Reply send(const std::string& method, const std::string& target, const std::string& body = {},
               const httplib::Headers& headers = {});
    Reply get(const std::string& target) { return send("GET", target); }
    Reply put(const std::string& target, const std::string& body) { return send("PUT", target, body); }

private:
    TempDir m_dir;
    std::unique_ptr<StoreServer> m_server;
};

// A request by a client of its own (one connection), for tests that use many.
Reply sendRequest(int port, const std::string& method, const std::string& target,
                  const std::string& body = {}, const httplib::Headers& headers = {});

} // namespace tq::store::test
