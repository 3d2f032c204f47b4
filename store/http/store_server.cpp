#include "http/store_server.h"

#include "engine/database.h"
#include "engine/store_error.h"
#include "http/database_handler.h"
#include "http/fault_hooks.h"
#include "http/http_util.h"
#include "rules/indexes.h"

#include <httplib.h>

#include <arpa/inet.h>

#include <atomic>
#include <thread>

namespace tq::store {

namespace {

constexpr std::size_t kMaxBody = 16 * 1024 * 1024;

using Handled = httplib::Server::HandlerResponse;

bool hasBody(const httplib::Request& req)
{
    return req.get_header_value<uint64_t>("Content-Length") > 0 ||
           req.has_header("Transfer-Encoding");
}

} // namespace

bool isLoopbackAddress(const std::string& host)
{
    if (host == "localhost" || host == "::1")
        return true;
    in_addr addr{};
    return inet_pton(AF_INET, host.c_str(), &addr) == 1 && (ntohl(addr.s_addr) >> 24) == 127;
}

struct StoreServer::Impl {
    explicit Impl(StoreSettings s)
        : settings(std::move(s))
        , db(Database::Options{settings.dataDir, declaredIndexes()})
        , auth(settings.dataDir, settings.auth)
        , databaseHandler(db, auth, settings.faults.get())
        , http(makeServer(settings))
    {
    }

    static std::unique_ptr<httplib::Server> makeServer(const StoreSettings& settings)
    {
        const bool tls = !settings.tlsCert.empty() || !settings.tlsKey.empty();
        if (!tls) {
            if (!isLoopbackAddress(settings.host))
                throw std::runtime_error(settings.host +
                                         " is not a loopback address: serving it needs "
                                         "--tls-cert and --tls-key");
            return std::make_unique<httplib::Server>();
        }
        if (settings.tlsCert.empty() || settings.tlsKey.empty())
            throw std::runtime_error("TLS needs both a certificate and its key");
        auto server =
            std::make_unique<httplib::SSLServer>(settings.tlsCert.c_str(), settings.tlsKey.c_str());
        if (!server->is_valid())
            throw std::runtime_error("cannot load the TLS certificate or key");
        return server;
    }

    void dispatch(const httplib::Request& req, httplib::Response& res)
    {
        setDateHeader(res);
        try {
            if (req.method != "GET" && req.method != "PUT" && req.method != "POST" &&
                req.method != "PATCH" && req.method != "DELETE") {
                answerError(res, 405, "Method not allowed");
            } else if (AuthService::isAuthPath(req.path)) {
                auth.handle(req, res);
            } else if (DatabaseHandler::isDatabasePath(req.path)) {
                databaseHandler.handle(req, res);
            } else {
                answerError(res, 404, "Not Found");
            }
        } catch (const StoreError& e) {
            answerError(res, e.status(), e.what());
        }
        if (settings.faults) {
            if (const auto delay = settings.faults->answerDelay(); delay.count() > 0)
                std::this_thread::sleep_for(delay);
        }
    }

    void configure()
    {
        const std::size_t threads = settings.threads;
        http->new_task_queue = [threads] {
            return new httplib::ThreadPool(threads);
        };
        // Without it every answer after the first on a kept-open connection waits ~40 ms.
        http->set_tcp_nodelay(true);
        http->set_keep_alive_timeout(5);
        http->set_read_timeout(30);
        http->set_write_timeout(30);
        http->set_payload_max_length(kMaxBody);

        // Paths are parsed here, not by the library's regular-expression routes. A request
        // with a body comes back through the catch-all routes once its body has been read.
        http->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value<uint64_t>("Content-Length") > kMaxBody) {
                setDateHeader(res);
                answerError(res, 413, "Payload too large");
                return Handled::Handled;
            }
            if (hasBody(req))
                return Handled::Unhandled;
            dispatch(req, res);
            return Handled::Handled;
        });
        const auto withBody = [this](const httplib::Request& req, httplib::Response& res) {
            dispatch(req, res);
        };
        // The library caps a request target at 8 KB, so matching ".*" stays cheap.
        http->Put(".*", withBody);
        http->Post(".*", withBody);
        http->Patch(".*", withBody);
        http->Delete(".*", withBody);
        http->Get(".*", withBody);

        http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
            setDateHeader(res);
            if (res.body.empty() && !res.is_chunked_content_provider_ && !res.content_provider_) {
                const char* text = res.status == 413   ? "Payload too large"
                                   : res.status == 414 ? "URI too long"
                                   : res.status == 404 ? "Not Found"
                                                       : "Bad request";
                answerError(res, res.status, text);
            }
        });
        http->set_exception_handler(
            [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
                std::string what = "unknown";
                try {
                    std::rethrow_exception(ep);
                } catch (const std::exception& e) {
                    what = e.what();
                } catch (...) {
                }
                if (settings.log)
                    settings.log("error " + req.method + " " + req.path + ": " + what);
                setDateHeader(res);
                answerError(res, 500, "Internal server error");
            });
        if (settings.log) {
            http->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
                // The path only: a query string can carry a token.
                settings.log(req.method + " " + req.path + " " + std::to_string(res.status));
            });
        }
    }

    StoreSettings settings;
    Database db;
    AuthService auth;
    DatabaseHandler databaseHandler;
    std::unique_ptr<httplib::Server> http;
    int port = 0;
    std::atomic<bool> listenEnded = false;
    std::thread thread;
};

StoreServer::StoreServer(StoreSettings settings)
{
    if (settings.dataDir.empty())
        throw std::runtime_error("no data folder given");
    d = std::make_unique<Impl>(std::move(settings));
    d->configure();
    const std::string& host = d->settings.host;
    if (d->settings.port == 0) {
        d->port = d->http->bind_to_any_port(host);
        if (d->port <= 0)
            throw std::runtime_error("cannot listen on " + host);
    } else {
        if (!d->http->bind_to_port(host, d->settings.port))
            throw std::runtime_error("cannot listen on " + host + ":" +
                                     std::to_string(d->settings.port));
        d->port = d->settings.port;
    }
    d->thread = std::thread([this] {
        d->http->listen_after_bind();
        d->listenEnded = true;
    });
    // The library's stop() does nothing until its loop has started: a store stopped right
    // after it was made would wait forever for its listening thread.
    while (!d->http->is_running() && !d->listenEnded)
        std::this_thread::yield();
}

StoreServer::~StoreServer()
{
    stop();
}

int StoreServer::port() const
{
    return d->port;
}

std::string StoreServer::address() const
{
    const std::string& host = d->settings.host;
    const bool v6 = host.find(':') != std::string::npos;
    const bool tls = !d->settings.tlsCert.empty();
    return (tls ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" +
           std::to_string(d->port);
}

void StoreServer::stop()
{
    if (d && d->thread.joinable()) {
        d->http->stop();
        d->thread.join();
    }
}

Database& StoreServer::database()
{
    return d->db;
}

} // namespace tq::store
