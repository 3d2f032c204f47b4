#include "http/http_front.h"

#include "http/beast_request.h"
#include "http/http_util.h"
#include "http/store_message.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tq::store {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kAwait = net::as_tuple(net::use_awaitable);
// A streamed answer goes out in pieces of this size.
constexpr std::size_t kPieceBytes = 64 * 1024;
// A stream's events that come this close together go out in one piece, so that a busy writer
// costs each reader one wake-up per gathering instead of one per write.
constexpr auto kEventGathering = 20ms;

template <class Stream> beast::tcp_stream& lowest(Stream& stream)
{
    return beast::get_lowest_layer(stream);
}

// Errors of Beast's parser, as opposed to those of the connection.
bool isParseError(const beast::error_code& ec)
{
    return ec.category() == beast::error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

// As many open files as the system lets this process have: every connection holds one.
void raiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

struct HttpFront::Impl {
    Impl(Options o, RequestHandler h)
        : options(std::move(o))
        , handler(std::move(h))
        , ioc(static_cast<int>(options.ioThreads))
        , workers(options.workers)
        , eventWorkers(std::max<std::size_t>(1, options.eventThreads))
        , acceptor(ioc)
        , trimTimer(ioc)
    {
    }

    void log(const std::string& line) const
    {
        if (options.log)
            options.log(line);
    }

    // --- connections per address and in all

    bool admit(const std::string& address)
    {
        std::lock_guard lock(mutex);
        if (open >= options.limits.maxConnections)
            return false;
        std::size_t& mine = perAddress[address];
        if (mine >= options.limits.maxConnectionsPerAddress)
            return false;
        ++mine;
        ++open;
        return true;
    }

    void leave(const std::string& address)
    {
        std::lock_guard lock(mutex);
        --open;
        if (const auto it = perAddress.find(address); it != perAddress.end() && --it->second == 0)
            perAddress.erase(it);
        released = true;
    }

    // --- the bodies in flight

    bool tryReserve(std::size_t bytes)
    {
        std::lock_guard lock(mutex);
        if (bodiesInFlight > 0 && bodiesInFlight + bytes > options.limits.maxBodiesInFlight)
            return false;
        bodiesInFlight += bytes;
        return true;
    }

    void unreserve(std::size_t bytes)
    {
        std::lock_guard lock(mutex);
        bodiesInFlight -= bytes;
        released = true;
    }

    // Waits for room for a body of `bytes` until the wait bound; false: none was made.
    net::awaitable<bool> reserveBody(std::size_t bytes)
    {
        const auto until = Clock::now() + options.limits.bodyWait;
        net::steady_timer timer(co_await net::this_coro::executor);
        while (!tryReserve(bytes)) {
            if (Clock::now() >= until || stopping)
                co_return false;
            timer.expires_after(std::min<Clock::duration>(20ms, until - Clock::now()));
            co_await timer.async_wait(kAwait);
        }
        co_return true;
    }

    struct Reservation {
        Impl* front = nullptr;
        std::size_t bytes = 0;
        void reset()
        {
            if (front && bytes)
                front->unreserve(bytes);
            bytes = 0;
        }
        ~Reservation() { reset(); }
    };

    // --- work off the network threads

    // Runs `work` on a worker and resumes the connection once it is done.
    template <class Work> net::awaitable<void> onWorker(Work& work)
    {
        co_await onPool(workers, work);
    }

    // The same on a pool of threads of its own.
    template <class Work> net::awaitable<void> onPool(net::thread_pool& pool, Work& work)
    {
        std::exception_ptr failure;
        co_await net::async_initiate<decltype(net::use_awaitable), void()>(
            [&pool, &work, &failure](auto done) {
                net::post(pool, [&work, &failure, done = std::move(done)]() mutable {
                    try {
                        work();
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    const auto back = net::get_associated_executor(done);
                    net::post(back, std::move(done));
                });
            },
            net::use_awaitable);
        if (failure)
            std::rethrow_exception(failure);
    }

    // --- answers

    template <class Stream>
    net::awaitable<bool> writeAnswer(Stream& stream, StoreAnswer& answer, bool keepAlive,
                                     bool headOnly, bool oldClient)
    {
        http::response<http::string_body> res{static_cast<http::status>(answer.status), 11};
        for (const auto& [name, value] : answer.headers)
            res.insert(name, value);
        if (!answer.contentType.empty())
            res.set(http::field::content_type, answer.contentType);
        // A stream of events ends its connection.
        res.keep_alive(keepAlive && !answer.events);
        const auto timeout = options.limits.ioTimeout;
        if (!answer.stream) {
            res.body() = std::move(answer.body);
            res.prepare_payload();
            lowest(stream).expires_after(timeout);
            if (headOnly) {
                http::response_serializer<http::string_body> head{res};
                const auto [ec, n] = co_await http::async_write_header(stream, head, kAwait);
                co_return !ec;
            }
            const auto [ec, n] = co_await http::async_write(stream, res, kAwait);
            co_return !ec;
        }

        // A client of HTTP/1.0 reads the body up to the end of the connection.
        if (!oldClient)
            res.chunked(true);
        http::response_serializer<http::string_body> head{res};
        lowest(stream).expires_after(timeout);
        if (const auto [ec, n] = co_await http::async_write_header(stream, head, kAwait); ec)
            co_return false;

        const auto strand = co_await net::this_coro::executor;
        bool sent = false;
        auto produce = [&] {
            auto piece = std::make_shared<std::string>();
            // Hands the piece to the connection and waits until it is written.
            const auto flush = [&]() -> bool {
                auto written = std::make_shared<std::promise<bool>>();
                auto future = written->get_future();
                net::post(strand, [&stream, piece, written, oldClient, timeout] {
                    lowest(stream).expires_after(timeout);
                    const auto done = [piece, written](beast::error_code ec, std::size_t) {
                        written->set_value(!ec);
                    };
                    if (oldClient)
                        net::async_write(stream, net::buffer(*piece), done);
                    else
                        net::async_write(stream, http::make_chunk(net::buffer(*piece)), done);
                });
                while (future.wait_for(100ms) != std::future_status::ready) {
                    if (stopping)
                        return false;
                }
                if (!future.get())
                    return false;
                piece = std::make_shared<std::string>();
                return true;
            };
            const bool whole = answer.stream([&](std::string_view s) {
                piece->append(s);
                return piece->size() < kPieceBytes || flush();
            });
            sent = whole && (piece->empty() || flush());
        };
        co_await onWorker(produce);
        // What it holds (a read's snapshot) goes now, not when a stream of events ends.
        answer.stream = nullptr;
        if (!sent)
            co_return false;
        if (answer.events && !co_await sendEvents(stream, *answer.events, oldClient))
            co_return false;
        if (!oldClient) {
            lowest(stream).expires_after(timeout);
            const auto [ec, n] = co_await net::async_write(stream, http::make_chunk_last(), kAwait);
            co_return !ec;
        }
        co_return true;
    }

    // The events of an answer that stays open, until its source ends it, the reader goes or
    // falls too far behind, or the store stops. Nothing runs while it waits.
    template <class Stream>
    net::awaitable<bool> sendEvents(Stream& stream, EventSource& source, bool oldClient)
    {
        struct Waker {
            explicit Waker(const net::any_io_executor& executor)
                : timer(executor)
            {
            }
            net::steady_timer timer;
            bool woken = false;
            bool dropped = false;
            std::function<void()> abort;
        };
        const net::any_io_executor strand = co_await net::this_coro::executor;
        auto waker = std::make_shared<Waker>(strand);
        waker->abort = [&stream] {
            lowest(stream).cancel();
        };
        const std::weak_ptr<Waker> weak = waker;
        struct Detach {
            EventSource& source;
            ~Detach() { source.detach(); }
        } detach{source};
        const auto alert = [](Waker& w) {
            w.woken = true;
            w.timer.cancel();
        };
        source.attach([weak, strand, alert](bool closeNow) {
            net::post(strand, [weak, closeNow, alert] {
                const auto w = weak.lock();
                if (!w)
                    return;
                if (closeNow && !w->dropped) {
                    w->dropped = true;
                    w->abort();
                }
                alert(*w);
            });
        });
        // A reader that closes its side is noticed at once, not at the next event.
        auto& socket = lowest(stream).socket();
        socket.async_wait(tcp::socket::wait_read, [weak, &socket, alert](beast::error_code ec) {
            const auto w = weak.lock();
            if (!w || ec)
                return;
            char byte = 0;
            beast::error_code peekError;
            socket.non_blocking(true, peekError);
            const std::size_t n =
                socket.receive(net::buffer(&byte, 1), tcp::socket::message_peek, peekError);
            if (n == 0 && peekError != net::error::would_block) {
                w->dropped = true;
                alert(*w);
            }
        });

        auto wakeAt = Clock::now();
        auto lastPull = Clock::now() - kEventGathering;
        for (;;) {
            if (!waker->woken) {
                waker->timer.expires_at(wakeAt);
                co_await waker->timer.async_wait(kAwait);
            }
            while (!waker->dropped && !stopping && Clock::now() < lastPull + kEventGathering) {
                waker->timer.expires_at(lastPull + kEventGathering);
                co_await waker->timer.async_wait(kAwait);
            }
            waker->woken = false;
            if (waker->dropped || stopping)
                co_return false;
            lastPull = Clock::now();
            EventBatch batch;
            auto pull = [&source, &batch] {
                batch = source.pull();
            };
            co_await onPool(eventWorkers, pull);
            if (waker->dropped || stopping)
                co_return false;
            if (!batch.text.empty()) {
                lowest(stream).expires_after(options.limits.ioTimeout);
                const auto [ec, n] =
                    oldClient ? co_await net::async_write(stream, net::buffer(batch.text), kAwait)
                              : co_await net::async_write(
                                    stream, http::make_chunk(net::buffer(batch.text)), kAwait);
                if (ec)
                    co_return false;
            }
            if (batch.end)
                co_return true;
            wakeAt = batch.wakeAt;
        }
    }

    // Answers a request the front refuses itself, then the connection closes.
    template <class Stream>
    net::awaitable<void> refuse(Stream& stream, const std::string& peer, int status,
                                const char* text, const std::string& what)
    {
        StoreAnswer answer;
        setDateHeader(answer);
        answerError(answer, status, text);
        if (status == 503)
            answer.setHeader(
                "Retry-After",
                std::to_string(std::max<long long>(
                    1, std::chrono::duration_cast<std::chrono::seconds>(options.limits.bodyWait)
                           .count())));
        log(what + " " + std::to_string(status) + " (" + text + ") from " + peer);
        co_await writeAnswer(stream, answer, false, false, false);
    }

    // --- one connection

    // Reads a request's head as async_read_header does, but refuses a line that ends with a
    // bare LF at once (the parser would wait for a CRLF until the head's deadline), and hands
    // the parser the head whole, so that its bound counts the request line too.
    template <class Stream>
    net::awaitable<beast::error_code> readHead(Stream& stream, beast::flat_buffer& buffer,
                                               http::request_parser<http::string_body>& parser)
    {
        const std::size_t limit = options.limits.maxHeadBytes;
        for (;;) {
            const std::string_view bytes(static_cast<const char*>(buffer.data().data()),
                                         buffer.size());
            const std::size_t end = bytes.find("\r\n\r\n");
            const std::string_view head =
                bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 4);
            for (std::size_t lf = head.find('\n'); lf != std::string_view::npos;
                 lf = head.find('\n', lf + 1)) {
                if (lf == 0 || head[lf - 1] != '\r')
                    co_return http::error::bad_line_ending;
            }
            if (end != std::string_view::npos || bytes.size() >= limit) {
                beast::error_code ec;
                buffer.consume(parser.put(buffer.data(), ec));
                if (ec && ec != http::error::need_more)
                    co_return ec;
                co_return parser.is_header_done() ? beast::error_code()
                                                  : beast::error_code(http::error::header_limit);
            }
            const auto [ec, n] = co_await stream.async_read_some(buffer.prepare(4096), kAwait);
            if (ec == net::error::eof || ec == net::ssl::error::stream_truncated)
                co_return bytes.empty() ? http::error::end_of_stream : http::error::partial_message;
            if (ec)
                co_return ec;
            buffer.commit(n);
        }
    }

    template <class Stream>
    net::awaitable<void> serve(Stream& stream, const std::string& peer, int peerPort)
    {
        const FrontLimits& limits = options.limits;
        beast::flat_buffer buffer;
        for (bool first = true;; first = false) {
            if (!first && buffer.size() == 0) {
                lowest(stream).expires_after(limits.idleTimeout);
                const auto [ec, n] = co_await stream.async_read_some(buffer.prepare(4096), kAwait);
                if (ec)
                    co_return;
                buffer.commit(n);
            }

            http::request_parser<http::string_body> parser;
            parser.header_limit(
                static_cast<std::uint32_t>(std::min<std::size_t>(limits.maxHeadBytes, UINT32_MAX)));
            parser.body_limit(boost::none);

            // The head has its own deadline, which cancels the read so that 408 can be sent.
            struct HeadDeadline {
                bool armed = true;
                bool fired = false;
            };
            auto deadline = std::make_shared<HeadDeadline>();
            net::steady_timer timer(co_await net::this_coro::executor);
            timer.expires_after(limits.headTimeout);
            timer.async_wait([deadline, &stream](beast::error_code ec) {
                if (!ec && deadline->armed) {
                    deadline->fired = true;
                    lowest(stream).cancel();
                }
            });
            lowest(stream).expires_never();
            const beast::error_code headError = co_await readHead(stream, buffer, parser);
            deadline->armed = false;
            timer.cancel();
            if (headError) {
                if (deadline->fired) {
                    if (parser.got_some() || buffer.size() > 0)
                        co_await refuse(stream, peer, 408, "Request timeout", "slow head");
                } else if (headError == http::error::header_limit) {
                    co_await refuse(stream, peer, 431, "Request header fields too large",
                                    "large head");
                } else if (isParseError(headError)) {
                    co_await refuse(stream, peer, 400, "Bad request", "unreadable head");
                }
                co_return;
            }

            const BeastRequest& head = parser.get();
            const std::string method(head.method_string());
            const std::string path(head.target().substr(0, head.target().find('?')));
            if (const char* why = ambiguousFraming(head)) {
                co_await refuse(stream, peer, 400, "Bad request", method + " with " + why);
                co_return;
            }
            if (const char* why = malformedHead(head)) {
                co_await refuse(stream, peer, 400, "Bad request", method + " with " + why);
                co_return;
            }
            if (head.target().size() > limits.maxTargetBytes) {
                co_await refuse(stream, peer, 414, "URI too long", method);
                co_return;
            }
            const std::uint64_t length = parser.content_length().value_or(0);
            if (length > limits.maxBodyBytes) {
                co_await refuse(stream, peer, 413, "Payload too large", method + " " + path);
                co_return;
            }
            Reservation reservation{this, 0};
            if (parser.chunked() || length > 0) {
                const std::size_t bytes = parser.chunked() ? limits.maxBodyBytes : length;
                if (!co_await reserveBody(bytes)) {
                    co_await refuse(stream, peer, 503, "Service Unavailable",
                                    method + " " + path + " waited for room for its body:");
                    co_return;
                }
                reservation.bytes = bytes;
                if (beast::iequals(head[http::field::expect], "100-continue")) {
                    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                    lowest(stream).expires_after(limits.ioTimeout);
                    const auto [ec, n] =
                        co_await net::async_write(stream, net::buffer(kContinue), kAwait);
                    if (ec)
                        co_return;
                }
            }
            parser.body_limit(limits.maxBodyBytes);
            while (!parser.is_done()) {
                lowest(stream).expires_after(limits.ioTimeout);
                const auto [ec, n] = co_await http::async_read_some(stream, buffer, parser, kAwait);
                if (ec == http::error::body_limit) {
                    co_await refuse(stream, peer, 413, "Payload too large", method + " " + path);
                    co_return;
                }
                if (ec) {
                    if (isParseError(ec))
                        co_await refuse(stream, peer, 400, "Bad request", method + " " + path);
                    co_return;
                }
            }

            const bool oldClient = parser.get().version() < 11;
            const bool keepAlive = !oldClient && parser.get().keep_alive();
            StoreRequest req = toStoreRequest(parser.release());
            req.remoteAddr = peer;
            req.remotePort = peerPort;
            StoreAnswer answer;
            auto handle = [this, &req, &answer] {
                handler(req, answer);
            };
            co_await onWorker(handle);
            req.body = std::string();
            reservation.reset();
            if (answer.drop)
                co_return;
            const int status = answer.status;
            const bool events = answer.events != nullptr;
            if (events)
                log(method + " " + req.path + " " + std::to_string(status) + " stream opened");
            const bool sent = co_await writeAnswer(stream, answer, keepAlive && !stopping,
                                                   method == "HEAD", oldClient);
            log(method + " " + req.path + " " + std::to_string(status) +
                (events ? " stream ended" : ""));
            if (!sent || !keepAlive || stopping || events)
                co_return;
        }
    }

    net::awaitable<void> plainSession(tcp::socket socket, std::string peer, int peerPort)
    {
        beast::tcp_stream stream(std::move(socket));
        co_await serve(stream, peer, peerPort);
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream.close();
    }

    net::awaitable<void> tlsSession(tcp::socket socket, std::string peer, int peerPort)
    {
        beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), *tls);
        lowest(stream).expires_after(options.limits.handshakeTimeout);
        if (const auto [ec] = co_await stream.async_handshake(ssl::stream_base::server, kAwait);
            ec) {
            if (ec == beast::error::timeout)
                log("TLS handshake not finished in time by " + peer);
            co_return;
        }
        co_await serve(stream, peer, peerPort);
        lowest(stream).expires_after(1s);
        co_await stream.async_shutdown(kAwait);
        lowest(stream).close();
    }

    net::awaitable<void> acceptLoop()
    {
        net::steady_timer pause(ioc);
        for (;;) {
            auto [ec, socket] = co_await acceptor.async_accept(net::make_strand(ioc), kAwait);
            if (stopping || ec == net::error::operation_aborted)
                co_return;
            if (ec) {
                // Out of file descriptors, most likely: let some connections end first.
                pause.expires_after(50ms);
                co_await pause.async_wait(kAwait);
                continue;
            }
            beast::error_code peerError;
            const tcp::endpoint remote = socket.remote_endpoint(peerError);
            if (peerError)
                continue;
            std::string peer = remote.address().to_string();
            if (!admit(peer)) {
                log("connection from " + peer + " closed: too many open");
                socket.close(peerError);
                continue;
            }
            socket.set_option(tcp::no_delay(true), peerError);
            const auto executor = socket.get_executor();
            auto session = [](Impl* front, tcp::socket s, std::string peer,
                              int peerPort) -> net::awaitable<void> {
                try {
                    if (front->tls)
                        co_await front->tlsSession(std::move(s), peer, peerPort);
                    else
                        co_await front->plainSession(std::move(s), peer, peerPort);
                } catch (const std::exception& e) {
                    front->log(std::string("connection from ") + peer + " failed: " + e.what());
                }
                front->leave(peer);
            };
            net::co_spawn(executor, session(this, std::move(socket), peer, remote.port()),
                          net::detached);
        }
    }

    // Freed request buffers go back to the system, so that an attack leaves no lasting mark.
    void scheduleTrim()
    {
        trimTimer.expires_after(2s);
        trimTimer.async_wait([this](beast::error_code ec) {
            if (ec || stopping)
                return;
            if (released.exchange(false))
                net::post(workers, [] { malloc_trim(0); });
            scheduleTrim();
        });
    }

    // What the connections' frames use stays until the context that holds them is gone.
    Options options;
    RequestHandler handler;
    std::optional<ssl::context> tls;
    std::atomic<bool> stopping = false;
    std::atomic<bool> released = false;
    std::mutex mutex;
    std::size_t open = 0;
    std::map<std::string, std::size_t> perAddress;
    std::size_t bodiesInFlight = 0;

    net::io_context ioc;
    net::thread_pool workers;
    net::thread_pool eventWorkers;
    tcp::acceptor acceptor;
    net::steady_timer trimTimer;
    int port = 0;
    std::vector<std::thread> threads;
};

HttpFront::HttpFront(Options options, RequestHandler handler)
    : d(std::make_unique<Impl>(std::move(options), std::move(handler)))
{
    // A client that goes away while it is answered must not end the store.
    std::signal(SIGPIPE, SIG_IGN);
    raiseFileLimit();
    const Options& o = d->options;
    if (!o.tlsCert.empty()) {
        d->tls.emplace(ssl::context::tls_server);
        d->tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                            ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                            ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        beast::error_code ec;
        d->tls->use_certificate_chain_file(o.tlsCert.string(), ec);
        if (!ec)
            d->tls->use_private_key_file(o.tlsKey.string(), ssl::context::pem, ec);
        if (ec)
            throw std::runtime_error("cannot load the TLS certificate or key");
    }

    const std::string where = o.host + ":" + std::to_string(o.port);
    beast::error_code ec;
    tcp::resolver resolver(d->ioc);
    const auto found =
        resolver.resolve(o.host, std::to_string(o.port),
                         tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty())
        throw std::runtime_error("cannot listen on " + where);
    const tcp::endpoint endpoint = found.begin()->endpoint();
    d->acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        d->acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        d->acceptor.bind(endpoint, ec);
    if (!ec)
        d->acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    d->port = d->acceptor.local_endpoint().port();

    net::co_spawn(d->ioc, d->acceptLoop(), net::detached);
    d->scheduleTrim();
    for (std::size_t i = 0; i < std::max<std::size_t>(1, o.ioThreads); ++i)
        d->threads.emplace_back([this] { d->ioc.run(); });
}

HttpFront::~HttpFront()
{
    stop();
}

int HttpFront::port() const
{
    return d->port;
}

void HttpFront::stop()
{
    if (d->stopping.exchange(true))
        return;
    d->ioc.stop();
    for (auto& thread : d->threads)
        thread.join();
    d->threads.clear();
    beast::error_code ec;
    d->acceptor.close(ec);
    // Streamed answers see `stopping` and give up; handlers run to their end.
    d->workers.join();
    d->eventWorkers.join();
}

} // namespace tq::store
