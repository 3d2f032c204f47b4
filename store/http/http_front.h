#pragma once

#include "http/store_message.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tq::store {

// What one client, or all of them together, may hold of the store's front. A client past a
// bound is answered as HTTP says (408, 413, 414, 431, 503) or closed at once.
struct FrontLimits {
    // The request line and every header together.
    std::size_t maxHeadBytes = 16 * 1024;
    std::size_t maxTargetBytes = 8 * 1024;
    std::chrono::milliseconds headTimeout{10'000};
    std::chrono::milliseconds handshakeTimeout{10'000};
    // A kept-open connection that sends nothing for this long is closed.
    std::chrono::milliseconds idleTimeout{5'000};
    std::size_t maxConnections = 1024;
    std::size_t maxConnectionsPerAddress = 64;
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
    // The bodies being read and parsed at one moment, all requests together; one client
    // address holds at most a quarter of it (beyond a first body of its own).
    std::size_t maxBodiesInFlight = 64 * 1024 * 1024;
    // How long a body, or a large answer, waits for room before its request is answered 503.
    std::chrono::milliseconds bodyWait{10'000};
    // A request body must arrive whole within this long (408).
    std::chrono::milliseconds bodyTimeout{30'000};
    // The answers made and not yet sent, all connections together; past it a large answer
    // waits for room, holding no worker.
    std::size_t maxAnswersInFlight = 256 * 1024 * 1024;
    // An answer whose reader takes no byte for this long closes its connection.
    std::chrono::milliseconds sendTimeout{30'000};
};

// Called on a worker thread for each request read whole; it may block.
using RequestHandler = std::function<void(const StoreRequest&, StoreAnswer&)>;
// Called on a worker thread with the head of a request that has a body, before the body is
// read (`body` empty); false refuses the request with the answer it made.
using HeadCheck = std::function<bool(const StoreRequest&, StoreAnswer&)>;
// Called on a worker when making a streamed answer threw: it makes, in `res`, the answer sent
// instead, before anything of the failed one went out. Called too when the events of a stream
// fail once its head is sent; the connection then ends without the body's last chunk, and
// `res` is not sent.
using AnswerFailure = std::function<void(const StoreRequest&, std::exception_ptr, StoreAnswer&)>;

// The HTTP/1.1 front (plain or TLS): event-driven connections on a few threads, handlers on a
// pool of workers, so that idle, slow or many clients hold no thread.
class HttpFront {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0; // 0: a free port
        std::filesystem::path tlsCert;
        std::filesystem::path tlsKey;
        FrontLimits limits;
        std::size_t workers = 16;
        // Threads that make the events of streams ready, apart from the workers, so that many
        // streams never hold requests back.
        std::size_t eventThreads = 2;
        std::size_t ioThreads = 2;
        // Unset: every body is read.
        HeadCheck check;
        // Unset: the connection of an answer that failed closes without it.
        AnswerFailure failed;
        // One line per request and per refusal of the front; unset: silent.
        std::function<void(const std::string&)> log;
    };

    // Listens at once; throws std::runtime_error with a readable reason.
    HttpFront(Options options, RequestHandler handler);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    int port() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tq::store
