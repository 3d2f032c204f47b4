#pragma once

#include "auth/auth_service.h"
#include "http/change_streams.h"
#include "http/http_front.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tq::store {

class Database;
class FaultHooks;

struct StoreSettings {
    std::filesystem::path dataDir;
    std::string host = "127.0.0.1";
    int port = 0; // 0: a free port
    // Required for any address other than loopback.
    std::filesystem::path tlsCert;
    std::filesystem::path tlsKey;
    AuthSettings auth;
    FrontLimits limits;
    StreamLimits streams;
    // Workers that run the handlers; the connections themselves hold no thread.
    std::size_t threads = 16;
    // For tests only.
    std::shared_ptr<FaultHooks> faults;
    // One line per request (method, path without its query, status) and per refusal of the
    // front; unset: silent.
    std::function<void(const std::string&)> log;
};

// The local store: the database on a data folder behind its HTTP front, serving on its own
// threads from construction until stop() or destruction.
class StoreServer {
public:
    // Throws std::runtime_error with a readable reason when the folder or the address
    // cannot be used.
    explicit StoreServer(StoreSettings settings);
    ~StoreServer();
    StoreServer(const StoreServer&) = delete;
    StoreServer& operator=(const StoreServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>", or https with TLS.
    std::string address() const;
    void stop();

    Database& database();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

bool isLoopbackAddress(const std::string& host);

} // namespace tq::store
