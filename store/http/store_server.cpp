/*
 * Joins the database, the sign-in service, the change streams and their handlers behind one HTTP
 * front, and decides which of them answers a request. A request comes by twice: checkHead may
 * refuse it on its head alone, then dispatch runs the handler, repeating the method and read-only
 * checks because the mode may have changed while the body came in. Failures end in answerFailure,
 * which reports them to the shared health object. That object in turn makes refusedReadOnly turn
 * writes away, and a successful write is reported back to it.
 */
#include "http/store_server.h"

#include "engine/database.h"
#include "engine/store_error.h"
#include "engine/store_health.h"
#include "http/database_handler.h"
#include "http/fault_hooks.h"
#include "http/http_util.h"
#include "rules/indexes.h"

#include <arpa/inet.h>
#include <malloc.h>

#include <thread>

namespace tq::store {

bool isLoopbackAddress(const std::string& host)
{
    if (host == "localhost" || host == "::1")
        return true;
    in_addr addr{};
    return inet_pton(AF_INET, host.c_str(), &addr) == 1 && (ntohl(addr.s_addr) >> 24) == 127;
}

namespace {

// glibc lets the free top of each thread's arena grow with the largest block freed so far (up
// to 64 MB an arena, and malloc_trim never shrinks it), and serves blocks up to 32 MB from the
// arenas once one that size was freed: after a few large bodies and trees every worker kept
// what they had used. Fixed bounds make each free give the space back at once.
void boundFreeMemory()
{
    // 1 MiB. Setting either bound also switches off glibc's own adjustment, which would otherwise
    // raise the thresholds again after a large free.
    constexpr int kBound = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kBound);
    mallopt(M_TRIM_THRESHOLD, kBound);
}

} // namespace

// Members are built in the order of their declaration and destroyed in reverse. The front
// therefore has to stay last: its callbacks use the members above it, so it must start after them
// and be gone before them.
struct StoreServer::Impl {
    explicit Impl(StoreSettings s)
        : settings(checked(std::move(s)))
        , health(settings.dataDir, settings.log)
        , db(Database::Options{settings.dataDir, declaredIndexes()})
        , auth(settings.dataDir, settings.auth, &health)
        , streams(db, auth, settings.streams)
        , databaseHandler(db, auth, settings.faults.get(), &streams)
        , front(
              frontOptions(
                  settings,
                  [this](const StoreRequest& req, StoreAnswer& res) { return checkHead(req, res); },
                  [this](const StoreRequest& req, std::exception_ptr error, StoreAnswer& res) {
                      answerFailure(req, error, res);
                  }),
              [this](const StoreRequest& req, StoreAnswer& res) { dispatch(req, res); })
    {
    }

    // Runs while the first member is initialized, so bad settings throw before the data folder is
    // opened, and the allocator's bounds are set before the other members allocate or start
    // threads.
    static StoreSettings checked(StoreSettings settings)
    {
        boundFreeMemory();
        if (settings.dataDir.empty())
            throw std::runtime_error("no data folder given");
        // One of the two files is enough to count as wanting TLS. A certificate without its key
        // thus reaches the last check and is refused, instead of being served as plain HTTP on
        // loopback.
        const bool tls = !settings.tlsCert.empty() || !settings.tlsKey.empty();
        if (!tls && !isLoopbackAddress(settings.host))
            throw std::runtime_error(settings.host + " is not a loopback address: serving it needs "
                                                     "--tls-cert and --tls-key");
        if (tls && (settings.tlsCert.empty() || settings.tlsKey.empty()))
            throw std::runtime_error("TLS needs both a certificate and its key");
        return settings;
    }

    static HttpFront::Options frontOptions(const StoreSettings& settings, HeadCheck check,
                                           AnswerFailure failed)
    {
        HttpFront::Options o;
        o.check = std::move(check);
        o.failed = std::move(failed);
        o.host = settings.host;
        o.port = settings.port;
        o.tlsCert = settings.tlsCert;
        o.tlsKey = settings.tlsKey;
        o.limits = settings.limits;
        o.workers = settings.threads;
        o.log = settings.log;
        return o;
    }

    static bool knownMethod(const std::string& method)
    {
        return method == "GET" || method == "PUT" || method == "POST" || method == "PATCH" ||
               method == "DELETE";
    }

    // A request's target and token, before its body is read.
    bool checkHead(const StoreRequest& req, StoreAnswer& res)
    {
        // Set before any check, so that a refusal carries the date too.
        setDateHeader(res);
        try {
            if (!knownMethod(req.method))
                answerError(res, 405, "Method not allowed");
            else if (AuthService::isAuthPath(req.path))
                return auth.checkHead(req, res) && !refusedReadOnly(req, res);
            else if (!DatabaseHandler::isDatabasePath(req.path))
                answerError(res, 404, "Not Found");
            else {
                // A refusal here arrives as a StoreError, caught below, while that of the sign-in
                // service is a false return.
                databaseHandler.checkHead(req);
                return !refusedReadOnly(req, res);
            }
        } catch (const StoreError& e) {
            answerError(res, e.status(), e.what());
        }
        return false;
    }

    void dispatch(const StoreRequest& req, StoreAnswer& res)
    {
        setDateHeader(res);
        try {
            // The read-only branch has an empty body because refusedReadOnly has already filled
            // the answer. It stands before the handlers, so a refused write reaches neither of
            // them.
            if (!knownMethod(req.method)) {
                answerError(res, 405, "Method not allowed");
            } else if (refusedReadOnly(req, res)) {
            } else if (AuthService::isAuthPath(req.path)) {
                auth.handle(req, res);
            } else if (DatabaseHandler::isDatabasePath(req.path)) {
                databaseHandler.handle(req, res);
            } else {
                answerError(res, 404, "Not Found");
            }
        } catch (const StoreError& e) {
            answerError(res, e.status(), e.what());
        } catch (const std::exception&) {
            answerFailure(req, std::current_exception(), res);
        }
        // A sign-in answers 200 also when it kept its session aside: not a sign of room.
        if (res.status == 200 && knownMethod(req.method) && writes(req))
            health.noteWritten();
        if (settings.faults) {
            // The delay comes after the handler has returned and holds this worker thread: only
            // the answer is late, not the work.
            if (const auto delay = settings.faults->answerDelay(); delay.count() > 0)
                std::this_thread::sleep_for(delay);
        }
    }

    // For sign-in paths the method does not tell, so the service decides; elsewhere anything but
    // GET is a write. Callers check knownMethod first, since a HEAD would count as a write here.
    static bool writes(const StoreRequest& req)
    {
        return AuthService::isAuthPath(req.path) ? AuthService::writesAlways(req)
                                                 : req.method != "GET";
    }

    // A write that read-only mode refuses, answered 503.
    bool refusedReadOnly(const StoreRequest& req, StoreAnswer& res)
    {
        // Read once into a local, so that the decision, the status and the text speak of the same
        // fault even if the mode changes meanwhile.
        const std::optional<StoreFault> mode = health.readOnly();
        if (!mode || !knownMethod(req.method) || !writes(req))
            return false;
        // The flag is true for a write refused because of the mode; answerFailure passes false for
        // the request that met the fault itself.
        answerFault(req, StoreHealth::statusOf(*mode, true), StoreHealth::textOf(*mode, true), res);
        return true;
    }

    void answerFault(const StoreRequest& req, int status, const std::string& text, StoreAnswer& res)
    {
        if (AuthService::isAuthPath(req.path))
            AuthService::answerFault(res, status, text);
        else
            answerError(res, status, text);
    }

    // A request that failed, also once its answer was being made: a fault of the data folder
    // is told to the store's health and answered as such, anything else as 500.
    void answerFailure(const StoreRequest& req, std::exception_ptr error, StoreAnswer& res)
    {
        // The path only: a query string can carry a token.
        const std::string what = req.method + " " + req.path;
        // Stays None for an exception not derived from std::exception, which is then answered like
        // any fault that is not the data folder's.
        StoreFault fault = StoreFault::None;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            fault = health.noteFailure(e, what);
            if (fault == StoreFault::None && settings.log)
                settings.log("error " + what + ": " + e.what());
        } catch (...) {
            if (settings.log)
                settings.log("error " + what);
        }
        // Headers set before the failure belong to an answer that is no longer given. The date
        // goes with them and is set again.
        res.headers.clear();
        setDateHeader(res);
        answerFault(req, StoreHealth::statusOf(fault, false), StoreHealth::textOf(fault, false),
                    res);
    }

    StoreSettings settings;
    StoreHealth health;
    Database db;
    AuthService auth;
    ChangeStreams streams;
    DatabaseHandler databaseHandler;
    HttpFront front;
};

StoreServer::StoreServer(StoreSettings settings)
    : d(std::make_unique<Impl>(std::move(settings)))
{
}

StoreServer::~StoreServer()
{
    stop();
}

int StoreServer::port() const
{
    // Asked of the front, not the settings, where 0 stands for a free port still to be chosen.
    return d->front.port();
}

std::string StoreServer::address() const
{
    const std::string& host = d->settings.host;
    const bool v6 = host.find(':') != std::string::npos;
    const bool tls = !d->settings.tlsCert.empty();
    return (tls ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" +
           std::to_string(d->front.port());
}

void StoreServer::stop()
{
    if (d)
        d->front.stop();
}

Database& StoreServer::database()
{
    return d->db;
}

} // namespace tq::store
