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

#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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
// An answer up to this size never waits for room among the answers in flight.
constexpr std::size_t kSmallAnswerBytes = 256 * 1024;
// What a refused client may still send, dropped, before its connection closes.
constexpr std::size_t kDroppedBytes = 1024 * 1024;
constexpr auto kDropTime = 1s;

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

    // --- waiting for room

    // Waits, holding no thread, until `ready()` or `until`; false: it never was.
    template <class Ready> net::awaitable<bool> waitUntil(Ready ready, Clock::time_point until)
    {
        net::steady_timer timer(co_await net::this_coro::executor);
        while (!ready()) {
            if (Clock::now() >= until || stopping)
                co_return false;
            timer.expires_after(std::min<Clock::duration>(20ms, until - Clock::now()));
            co_await timer.async_wait(kAwait);
        }
        co_return true;
    }

    // --- the bodies in flight

    // Room for `bytes` more of a body that holds `held` already: none past the bound of all
    // bodies, nor past its address's share, unless nothing else holds any.
    bool tryReserve(const std::string& address, std::size_t held, std::size_t bytes)
    {
        std::lock_guard lock(mutex);
        const std::size_t bound = options.limits.maxBodiesInFlight;
        if (bodiesInFlight > held && bodiesInFlight + bytes > bound)
            return false;
        std::size_t& mine = bodiesPerAddress[address];
        if (mine > held && mine + bytes > bound / 4)
            return false;
        mine += bytes;
        bodiesInFlight += bytes;
        return true;
    }

    void unreserve(const std::string& address, std::size_t bytes)
    {
        std::lock_guard lock(mutex);
        bodiesInFlight -= bytes;
        if (const auto it = bodiesPerAddress.find(address);
            it != bodiesPerAddress.end() && (it->second -= bytes) == 0)
            bodiesPerAddress.erase(it);
        released = true;
    }

    struct Reservation {
        Impl* front = nullptr;
        const std::string& address;
        std::size_t bytes = 0;
        void reset()
        {
            if (bytes)
                front->unreserve(address, bytes);
            bytes = 0;
        }
        ~Reservation() { reset(); }
    };

    // Waits for room for `bytes` more of a body until the wait bound; false: none was made.
    net::awaitable<bool> reserveBody(Reservation& reservation, std::size_t bytes)
    {
        const auto until = Clock::now() + options.limits.bodyWait;
        const auto taken = [this, &reservation, bytes] {
            return tryReserve(reservation.address, reservation.bytes, bytes);
        };
        if (!co_await waitUntil(taken, until))
            co_return false;
        reservation.bytes += bytes;
        co_return true;
    }

    // --- the answers in flight

    // Counts `bytes` more of answer `ticket`, which holds `held` already. Past the bound, a
    // large answer grows only while it is the oldest holding any; a small one always does, so
    // that small reads never wait behind large ones.
    bool tryCount(std::uint64_t ticket, std::size_t held, std::size_t bytes, bool always)
    {
        std::lock_guard lock(mutex);
        if (!always && held + bytes > kSmallAnswerBytes &&
            answersInFlight + bytes > options.limits.maxAnswersInFlight && !holders.empty() &&
            *holders.begin() < ticket)
            return false;
        if (held == 0 && bytes > 0)
            holders.insert(ticket);
        answersInFlight += bytes;
        return true;
    }

    void uncount(std::uint64_t ticket, std::size_t bytes, bool all)
    {
        std::lock_guard lock(mutex);
        answersInFlight -= bytes;
        if (all)
            holders.erase(ticket);
        released = true;
    }

    // Workers that may make large answers at once, so that the others stay free.
    std::size_t maxLargeMakers() const { return std::max<std::size_t>(1, options.workers / 4); }

    // A place among the makers of large answers for answer `ticket`. One that gave its bytes
    // back for want of room (`need` set) takes it again once that much fits and no older answer
    // is being made, so that the oldest gets through and the others do not make theirs in vain.
    bool tryTakeMaker(std::uint64_t ticket, std::optional<std::size_t> need)
    {
        std::lock_guard lock(mutex);
        if (makers.size() >= maxLargeMakers())
            return false;
        if (need &&
            ((!makers.empty() && *makers.begin() < ticket) ||
             (answersInFlight > 0 && answersInFlight + *need > options.limits.maxAnswersInFlight)))
            return false;
        makers.insert(ticket);
        return true;
    }

    void leaveMaker(std::uint64_t ticket)
    {
        std::lock_guard lock(mutex);
        makers.erase(ticket);
    }

    struct MakerPlace {
        Impl* front;
        std::uint64_t ticket;
        bool held = false;
        bool take(std::optional<std::size_t> need)
        {
            held = front->tryTakeMaker(ticket, need);
            return held;
        }
        void leave()
        {
            if (held)
                front->leaveMaker(ticket);
            held = false;
        }
        ~MakerPlace() { leave(); }
    };

    // The bytes of an answer made and not yet sent, in pieces ready to go out. A maker on a
    // worker may add pieces while the connection sends and drops the first ones.
    struct Outgoing {
        explicit Outgoing(Impl* f)
            : front(f)
            , ticket(f->nextTicket++)
        {
        }
        Outgoing(const Outgoing&) = delete;
        Outgoing& operator=(const Outgoing&) = delete;
        Impl* front;
        const std::uint64_t ticket;
        std::mutex mutex;
        std::deque<std::string> pieces;
        std::size_t counted = 0;
        // False: a large answer found no room, and `piece` is left as it was.
        bool add(std::string& piece)
        {
            std::lock_guard lock(mutex);
            if (!front->tryCount(ticket, counted, piece.size(), false))
                return false;
            counted += piece.size();
            pieces.push_back(std::move(piece));
            return true;
        }
        // Made already: counted whatever the bound.
        void hold(std::size_t bytes)
        {
            std::lock_guard lock(mutex);
            front->tryCount(ticket, counted, bytes, true);
            counted += bytes;
        }
        // The first piece, if any; it stays in place while pieces are added behind it.
        const std::string* first()
        {
            std::lock_guard lock(mutex);
            return pieces.empty() ? nullptr : &pieces.front();
        }
        void sent()
        {
            std::lock_guard lock(mutex);
            const std::size_t bytes = pieces.front().size();
            pieces.pop_front();
            counted -= bytes;
            front->uncount(ticket, bytes, counted == 0);
        }
        void clear()
        {
            std::lock_guard lock(mutex);
            if (counted)
                front->uncount(ticket, counted, true);
            counted = 0;
            pieces.clear();
        }
        ~Outgoing() { clear(); }
    };

    // What a large answer's maker on a worker and its connection share while the answer goes
    // out as it is made.
    struct Making {
        std::mutex mutex;
        // The answer found its place and room: its head may go out, and from then on its maker
        // waits for room instead of giving its pieces back.
        bool begun = false;
        // The connection takes no more: the maker stops at its next piece.
        bool gone = false;
        bool done = false;
        std::exception_ptr failure;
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

    // Writes all of `bytes`, framed as one piece of a chunked body when `chunked` (never empty
    // then, which would end it), without copying them; false once the connection fails or its
    // reader takes no byte for the send time-out.
    template <class Stream>
    net::awaitable<bool> sendAll(Stream& stream, std::string_view bytes, bool chunked = false)
    {
        std::array<char, 2 * sizeof(std::size_t) + 2> size{};
        std::size_t sizeBytes = 0;
        if (chunked) {
            char* end =
                std::to_chars(size.data(), size.data() + size.size() - 2, bytes.size(), 16).ptr;
            *end++ = '\r';
            *end++ = '\n';
            sizeBytes = static_cast<std::size_t>(end - size.data());
        }
        const std::array<net::const_buffer, 3> parts{net::buffer(size.data(), sizeBytes),
                                                     net::buffer(bytes),
                                                     net::buffer("\r\n", chunked ? 2 : 0)};
        beast::buffers_suffix<std::array<net::const_buffer, 3>> rest(parts);
        while (beast::buffer_bytes(rest) > 0) {
            lowest(stream).expires_after(options.limits.sendTimeout);
            const auto [ec, n] = co_await stream.async_write_some(rest, kAwait);
            if (ec)
                co_return false;
            rest.consume(n);
        }
        co_return true;
    }

    // The same for a whole message, or for its head alone.
    template <class Stream>
    net::awaitable<bool> sendMessage(Stream& stream,
                                     http::response_serializer<http::string_body>& message,
                                     bool headOnly)
    {
        message.split(headOnly);
        while (headOnly ? !message.is_header_done() : !message.is_done()) {
            lowest(stream).expires_after(options.limits.sendTimeout);
            const auto [ec, n] = co_await http::async_write_some(stream, message, kAwait);
            if (ec)
                co_return false;
        }
        co_return true;
    }

    // Whole: made, nothing sent yet. Sent: gone out as it was made, all but the chunked
    // body's end. Cut: it began to go out and cannot end (the connection must close).
    enum class Made { Whole, NoRoom, Failed, Sent, Cut };

    // Makes a streamed answer's body on a worker, in pieces ready to go out. A large one that
    // finds no room among the answers in flight, or no place among their makers, gives its
    // pieces back, waits holding no worker, and is made again. With `head` given (a chunked
    // stream), a large one that found its place goes out as it is made: its reader gets the
    // first bytes while the rest is made, and the maker then waits for room when the answers
    // in flight are full (at most until the body wait, then the answer is cut). A failure
    // once it began is left in `failure`.
    template <class Stream>
    net::awaitable<Made> makeBody(StoreAnswer& answer, Outgoing& body, Stream& stream,
                                  http::response<http::string_body>* head,
                                  std::exception_ptr& failure)
    {
        const auto until = Clock::now() + options.limits.bodyWait;
        MakerPlace place{this, body.ticket};
        for (;;) {
            Making making;
            std::size_t reached = 0;
            bool noRoom = false;
            bool whole = false;
            bool begun = false; // the maker's own copy
            // After the head went out, a piece waits for room rather than being given back.
            const auto addOnceBegun = [&](std::string& made) {
                const auto wait = Clock::now() + options.limits.bodyWait;
                for (;;) {
                    {
                        std::lock_guard lock(making.mutex);
                        if (making.gone)
                            return false;
                    }
                    if (body.add(made))
                        return true;
                    if (stopping || Clock::now() >= wait)
                        return false;
                    std::this_thread::sleep_for(5ms);
                }
            };
            auto make = [&] {
                std::string piece;
                const auto flush = [&] {
                    if (stopping)
                        return false;
                    std::string made = std::exchange(piece, std::string());
                    reached += made.size();
                    if (begun)
                        return addOnceBegun(made);
                    if (!place.held && reached > kSmallAnswerBytes)
                        place.take(std::nullopt);
                    noRoom = !place.held && reached > kSmallAnswerBytes;
                    if (!noRoom)
                        noRoom = !body.add(made);
                    if (!noRoom && head && place.held && reached > kSmallAnswerBytes) {
                        begun = true;
                        std::lock_guard lock(making.mutex);
                        making.begun = true;
                    }
                    return !noRoom;
                };
                whole = answer.stream([&](std::string_view s) {
                    piece.append(s);
                    return piece.size() < kPieceBytes || flush();
                }) && (piece.empty() || flush());
            };
            net::post(workers, [&making, &make] {
                std::exception_ptr thrown;
                try {
                    make();
                } catch (...) {
                    thrown = std::current_exception();
                }
                std::lock_guard lock(making.mutex);
                making.failure = thrown;
                making.done = true;
            });
            // Until the maker is done, and then what it left: the maker uses this frame.
            net::steady_timer timer(co_await net::this_coro::executor);
            bool headSent = false;
            bool sendFailed = false;
            for (;;) {
                bool done = false;
                bool mayGo = false;
                {
                    std::lock_guard lock(making.mutex);
                    done = making.done;
                    mayGo = making.begun && !sendFailed;
                }
                if (mayGo && !headSent) {
                    headSent = true;
                    http::response_serializer<http::string_body> serializer{*head};
                    if (!co_await sendMessage(stream, serializer, true))
                        sendFailed = true;
                } else if (mayGo) {
                    if (const std::string* first = body.first()) {
                        if (co_await sendAll(stream, *first, true))
                            body.sent();
                        else
                            sendFailed = true;
                    } else if (done) {
                        break;
                    }
                } else if (done) {
                    break;
                }
                if (sendFailed) {
                    std::lock_guard lock(making.mutex);
                    making.gone = true;
                }
                if (!done && (sendFailed || !mayGo || !body.first())) {
                    timer.expires_after(2ms);
                    co_await timer.async_wait(kAwait);
                }
            }
            place.leave();
            if (headSent) {
                failure = making.failure;
                co_return whole && !sendFailed && !failure ? Made::Sent : Made::Cut;
            }
            if (making.failure)
                std::rethrow_exception(making.failure);
            if (whole)
                co_return Made::Whole;
            body.clear();
            if (!noRoom)
                co_return Made::Failed;
            const auto taken = [&place, reached] {
                return place.take(reached);
            };
            if (!co_await waitUntil(taken, until))
                co_return stopping ? Made::Failed : Made::NoRoom;
        }
    }

    // Sends an answer the handler made, without a worker: a streamed one is made whole first,
    // but for a large first value of a stream, which goes out as it is made.
    // `req`, when given, is told to the failure handler of an answer that cannot be made.
    template <class Stream>
    net::awaitable<bool> writeAnswer(Stream& stream, StoreAnswer& answer, bool keepAlive,
                                     bool headOnly, bool oldClient, const std::string& peer,
                                     const StoreRequest* req = nullptr)
    {
        http::response<http::string_body> res{static_cast<http::status>(answer.status), 11};
        for (const auto& [name, value] : answer.headers)
            res.insert(name, value);
        if (!answer.contentType.empty())
            res.set(http::field::content_type, answer.contentType);
        // A stream of events ends its connection.
        res.keep_alive(keepAlive && !answer.events);
        if (!answer.stream) {
            res.body() = std::move(answer.body);
            res.prepare_payload();
            Outgoing counted(this);
            counted.hold(res.body().size());
            http::response_serializer<http::string_body> message{res};
            co_return co_await sendMessage(stream, message, headOnly);
        }

        // A read is made whole before it goes, so that one that fails is answered its failure,
        // never 200 with the beginning of its body. A stream's first value goes out as it is
        // made: its reader decodes the first records while the store reads the rest, and one
        // cut on the way is read again once the stream opens again. A client of HTTP/1.0 reads
        // the body up to the end of the connection, so it could not tell a cut one.
        Outgoing body(this);
        Made made = Made::Failed;
        std::exception_ptr failure;
        std::exception_ptr failureOnTheWay;
        const bool early = answer.events && !oldClient && !headOnly && !answer.cutAfter;
        if (!oldClient)
            res.chunked(true);
        try {
            made = co_await makeBody(answer, body, stream, early ? &res : nullptr, failureOnTheWay);
        } catch (...) {
            failure = std::current_exception();
        }
        // What it holds (a read's snapshot) goes now, not when a stream of events ends.
        answer.stream = nullptr;
        if (failure) {
            // Nothing of it went out yet: the client gets the failure's own status, never a
            // 200 with the beginning of the body.
            body.clear();
            answer.events = nullptr;
            if (!req || !options.failed)
                std::rethrow_exception(failure);
            auto fail = [this, req, &failure, &answer] {
                options.failed(*req, failure, answer);
            };
            co_await onWorker(fail);
            co_await writeAnswer(stream, answer, false, headOnly, oldClient, peer);
            co_return false;
        }
        if (made == Made::NoRoom) {
            answer.status = 503;
            co_await refuse(stream, peer, 503, "Service Unavailable",
                            "an answer waited for room to be sent:");
        }
        if (made == Made::Cut) {
            // The head is sent: the answer ends without its last chunk, and a failure is only
            // told.
            if (failureOnTheWay && req && options.failed) {
                StoreAnswer unsent;
                auto fail = [this, req, &failureOnTheWay, &unsent] {
                    options.failed(*req, failureOnTheWay, unsent);
                };
                co_await onWorker(fail);
            }
            co_return false;
        }
        if (made != Made::Whole && made != Made::Sent)
            co_return false;
        if (made == Made::Whole) {
            http::response_serializer<http::string_body> head{res};
            if (!co_await sendMessage(stream, head, true))
                co_return false;
        }
        if (answer.cutAfter) {
            std::string sent;
            for (const std::string& piece : body.pieces)
                sent += piece;
            sent.resize(std::min(sent.size(), *answer.cutAfter));
            if (!sent.empty())
                co_await sendAll(stream, sent, !oldClient);
            co_return false;
        }
        for (; !body.pieces.empty(); body.sent()) {
            if (!co_await sendAll(stream, body.pieces.front(), !oldClient))
                co_return false;
        }
        // No co_await behind || or &&: GCC 12 ran `co_return a || co_await b` with `a` true.
        if (answer.events) {
            bool ended = false;
            std::exception_ptr eventFailure;
            try {
                ended = co_await sendEvents(stream, *answer.events, oldClient);
            } catch (...) {
                eventFailure = std::current_exception();
            }
            if (eventFailure && req && options.failed) {
                // The head is sent: the stream ends without its last chunk, and the failure
                // is only told.
                StoreAnswer unsent;
                auto fail = [this, req, &eventFailure, &unsent] {
                    options.failed(*req, eventFailure, unsent);
                };
                co_await onWorker(fail);
            } else if (eventFailure) {
                std::rethrow_exception(eventFailure);
            }
            if (!ended)
                co_return false;
        }
        if (oldClient)
            co_return true;
        co_return co_await sendAll(stream, "0\r\n\r\n");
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
                if (!co_await sendAll(stream, batch.text, !oldClient))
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
        co_await writeAnswer(stream, answer, false, false, false, peer);
    }

    // --- one connection

    // A deadline for a whole read (a head, a body): it cancels the connection's read so that
    // 408 can be answered.
    class ReadDeadline {
    public:
        template <class Stream>
        ReadDeadline(Stream& stream, const net::any_io_executor& executor,
                     std::chrono::milliseconds after)
            : m_timer(executor)
        {
            m_timer.expires_after(after);
            m_timer.async_wait([state = m_state, &stream](beast::error_code ec) {
                if (!ec && state->armed) {
                    state->fired = true;
                    lowest(stream).cancel();
                }
            });
        }
        ~ReadDeadline() { disarm(); }
        ReadDeadline(const ReadDeadline&) = delete;
        ReadDeadline& operator=(const ReadDeadline&) = delete;

        void disarm()
        {
            m_state->armed = false;
            m_timer.cancel();
        }
        // Passed while the read was going on or before it began.
        bool fired() const { return m_state->fired; }

    private:
        struct State {
            bool armed = true;
            bool fired = false;
        };
        std::shared_ptr<State> m_state = std::make_shared<State>();
        net::steady_timer m_timer;
    };

    // Checks a request's target and token before its body is read. Refused, what the client
    // still sends is dropped for a moment, so that closing on unread bytes does not reset the
    // connection before the client reads its answer.
    template <class Stream>
    net::awaitable<bool> admitsBody(Stream& stream, const BeastRequest& head,
                                    const std::string& peer, int peerPort)
    {
        if (!options.check)
            co_return true;
        BeastRequest copy;
        copy.base() = head.base();
        StoreRequest req = toStoreRequest(std::move(copy));
        req.remoteAddr = peer;
        req.remotePort = peerPort;
        StoreAnswer refusal;
        bool admitted = true;
        auto check = [this, &req, &refusal, &admitted] {
            admitted = options.check(req, refusal);
        };
        co_await onWorker(check);
        if (admitted)
            co_return true;
        log(req.method + " " + req.path + " " + std::to_string(refusal.status) +
            " before its body from " + peer);
        if (co_await writeAnswer(stream, refusal, false, false, false, peer)) {
            std::vector<char> scratch(16 * 1024);
            lowest(stream).expires_after(kDropTime);
            for (std::size_t dropped = 0; dropped < kDroppedBytes;) {
                const auto [ec, n] = co_await stream.async_read_some(net::buffer(scratch), kAwait);
                if (ec)
                    break;
                dropped += n;
            }
        }
        co_return false;
    }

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

            // The head has its own deadline.
            ReadDeadline deadline(stream, co_await net::this_coro::executor, limits.headTimeout);
            lowest(stream).expires_never();
            const beast::error_code headError = co_await readHead(stream, buffer, parser);
            deadline.disarm();
            if (headError) {
                if (deadline.fired()) {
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
            const bool hasBody = parser.chunked() || length > 0;
            if (hasBody) {
                if (!co_await admitsBody(stream, parser.get(), peer, peerPort))
                    co_return;
            }
            const std::string waited = method + " " + path + " waited for room for its body:";
            // A chunked body takes room as it arrives.
            Reservation reservation{this, peer};
            if (length > 0) {
                if (!co_await reserveBody(reservation, length)) {
                    co_await refuse(stream, peer, 503, "Service Unavailable", waited);
                    co_return;
                }
            }
            if (hasBody && beast::iequals(head[http::field::expect], "100-continue")) {
                if (!co_await sendAll(stream, "HTTP/1.1 100 Continue\r\n\r\n"))
                    co_return;
            }
            // The whole body has a deadline of its own.
            std::optional<ReadDeadline> bodyDeadline;
            if (hasBody)
                bodyDeadline.emplace(stream, co_await net::this_coro::executor, limits.bodyTimeout);
            parser.body_limit(limits.maxBodyBytes);
            lowest(stream).expires_never();
            while (bodyDeadline && !parser.is_done()) {
                // Passed while it waited for room, it cancelled nothing yet.
                beast::error_code ec;
                if (!bodyDeadline->fired())
                    std::tie(ec, std::ignore) =
                        co_await http::async_read_some(stream, buffer, parser, kAwait);
                if (bodyDeadline->fired()) {
                    co_await refuse(stream, peer, 408, "Request timeout",
                                    method + " " + path + " with a slow body:");
                    co_return;
                }
                if (ec == http::error::body_limit) {
                    co_await refuse(stream, peer, 413, "Payload too large", method + " " + path);
                    co_return;
                }
                if (ec) {
                    if (isParseError(ec))
                        co_await refuse(stream, peer, 400, "Bad request", method + " " + path);
                    co_return;
                }
                const std::size_t got = parser.get().body().size();
                if (got > reservation.bytes) {
                    const std::size_t more =
                        std::min(limits.maxBodyBytes, got + kPieceBytes) - reservation.bytes;
                    if (!co_await reserveBody(reservation, more)) {
                        co_await refuse(stream, peer, 503, "Service Unavailable", waited);
                        co_return;
                    }
                }
            }
            if (bodyDeadline)
                bodyDeadline->disarm();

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
                                                   method == "HEAD", oldClient, peer, &req);
            log(method + " " + req.path + " " + std::to_string(answer.status) +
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
    std::map<std::string, std::size_t> bodiesPerAddress;
    std::size_t answersInFlight = 0;
    // The answers holding bytes among them, by their order of arrival.
    std::set<std::uint64_t> holders;
    std::atomic<std::uint64_t> nextTicket = 0;
    // The answers being made past the size of a small one, by their order of arrival.
    std::set<std::uint64_t> makers;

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
