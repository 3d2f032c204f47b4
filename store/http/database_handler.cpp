/*
 * Serves the tree over HTTP for paths that end in .json. handle() parses the path, the query and
 * the token in that order, then passes on to openStream(), read() or write(); most refusals leave
 * as a StoreError carrying the status. A read checks the rules on one snapshot and answers from
 * the same one, through a closure that runs after the handler has returned. A write has its rules
 * checked from within applyWrite(). checkHead() makes the path and token tests alone, without
 * using the body.
 */
#include "http/database_handler.h"

#include "engine/operations.h"
#include "engine/store_error.h"
#include "http/http_util.h"
#include "rules/access_rules.h"

#include <algorithm>
#include <cctype>

namespace tq::store {

namespace {

constexpr std::string_view kSuffix = ".json";

// How the answer is written, as opposed to which value it holds; set from the print parameter.
struct Options {
    bool pretty = false;
    bool silent = false;
};

Path parsePath(const std::string& urlPath)
{
    // The suffix is cut off without a look, so isDatabasePath() must have accepted the path first.
    // "/a/b.json" leaves "/a/b".
    const std::string_view text =
        std::string_view(urlPath).substr(0, urlPath.size() - kSuffix.size());
    Path path = splitPath(text);
    for (const auto& key : path) {
        if (!isValidKey(key))
            throw StoreError(400, errors::kBadPath);
    }
    if (path.size() > kMaxDepth)
        throw StoreError(400, errors::kTooDeep);
    return path;
}

Json parseParam(const std::string& value, const std::string& name)
{
    try {
        return Json::parse(value);
    } catch (const Json::exception&) {
        throw StoreError(400, name + " must be a valid JSON value");
    }
}

Json primitiveParam(const std::string& value, const std::string& name)
{
    Json parsed = parseParam(value, name);
    // Strings, numbers, booleans and null all pass; only containers are refused.
    if (parsed.is_object() || parsed.is_array())
        throw StoreError(400, name + " must be a JSON primitive");
    return parsed.is_number() ? canonicalNumber(parsed) : parsed;
}

std::size_t limitParam(const std::string& value, const std::string& name)
{
    Json parsed;
    try {
        parsed = Json::parse(value);
    } catch (const Json::exception&) {
    }
    // Text that failed to parse has left `parsed` null, so it meets the same refusal as 1.5, -1 or
    // a quoted "3".
    if (!parsed.is_number_unsigned() &&
        !(parsed.is_number_integer() && parsed.get<std::int64_t>() >= 0))
        throw StoreError(400, name + " must be a positive integer");
    return parsed.get<std::size_t>();
}

QuerySpec parseQuery(const StoreRequest& req, const Path& path, const Database& db,
                     Options& options)
{
    QuerySpec q;
    // Notes that a bound or limit was given, so the rules on combinations can wait until the loop
    // ends and do not depend on the order of the parameters.
    bool filtered = false;
    for (const auto& [name, value] : req.params) {
        if (name.empty())
            continue;
        if (name == "print") {
            // Both flags come from the one value, so pretty and silent never hold together.
            options.pretty = value == "pretty";
            options.silent = value == "silent";
        } else if (name == "shallow") {
            q.shallow = value == "true";
        } else if (name == "orderBy") {
            Json order;
            try {
                // The name must arrive as a JSON string, quotes included: "age" in quotes parses,
                // while a bare age fails, leaves `order` null and is refused below.
                order = Json::parse(value);
            } catch (const Json::exception&) {
            }
            if (!order.is_string())
                throw StoreError(400, "orderBy must be a valid JSON encoded path");
            const auto& text = order.get_ref<const std::string&>();
            if (text == "$key") {
                q.order = QuerySpec::Order::Key;
            } else if (text == "$value") {
                q.order = QuerySpec::Order::Value;
            } else {
                q.order = QuerySpec::Order::Child;
                // The child may lie deeper than one level: "a/b" orders by the value two keys
                // down, and each key must be valid.
                q.child = splitPath(text);
                if (q.child.empty())
                    throw StoreError(400, "orderBy must be a valid JSON encoded path");
                for (const auto& key : q.child) {
                    if (!isValidKey(key))
                        throw StoreError(400, "orderBy must be a valid JSON encoded path");
                }
            }
        } else if (name == "equalTo") {
            q.equalTo = primitiveParam(value, name);
            filtered = true;
        } else if (name == "startAt") {
            q.startAt = primitiveParam(value, name);
            filtered = true;
        } else if (name == "endAt") {
            q.endAt = primitiveParam(value, name);
            filtered = true;
        } else if (name == "limitToFirst") {
            q.limitToFirst = limitParam(value, name);
            filtered = true;
        } else if (name == "limitToLast") {
            q.limitToLast = limitParam(value, name);
            filtered = true;
        }
    }
    // Tested ahead of the next rule, so shallow=true with limitToFirst=2 is refused as a mix and
    // not for its missing orderBy.
    if (q.shallow && (q.isQuery() || filtered))
        throw StoreError(400, "Mixing shallow with other query parameters is not allowed");
    if (filtered && !q.isQuery())
        throw StoreError(400, "orderBy must be defined when other query parameters are defined");
    if (q.limitToFirst && q.limitToLast)
        throw StoreError(400, "limitToFirst and limitToLast cannot both be defined");
    if (q.equalTo && (q.startAt || q.endAt))
        throw StoreError(400, "equalTo cannot be combined with startAt or endAt");
    if (q.order == QuerySpec::Order::Key) {
        // Keys are strings, so a bound of another type has nothing to compare with: startAt=5 is
        // refused here and startAt="5" passes.
        for (const auto* bound : {&q.equalTo, &q.startAt, &q.endAt}) {
            if (*bound && !(*bound)->is_string())
                throw StoreError(400, "orderBy \"$key\" requires string values for startAt, "
                                      "endAt and equalTo");
        }
    }
    if (q.order == QuerySpec::Order::Value || q.order == QuerySpec::Order::Child) {
        // An index on the values themselves is looked up under the single segment ".value".
        // Ordering by key skips this test and needs no declared index.
        const Path index = q.order == QuerySpec::Order::Value ? Path{".value"} : q.child;
        if (!db.hasIndex(path, index)) {
            // joinPath() begins with a slash, which the rules' notation leaves out: "/a/b" is
            // named as "a/b".
            const std::string name = q.order == QuerySpec::Order::Value
                                         ? std::string(".value")
                                         : joinPath(q.child).substr(1);
            throw StoreError(400, "Index not defined, add \".indexOn\": \"" + name +
                                      "\", for path \"" + joinPath(path) + "\", to the rules");
        }
    }
    return q;
}

// Stops a stream whose client went away.
struct ClientGone {};

void read(Database& db, const std::string& uid, FaultHooks* faults, const Path& path,
          const QuerySpec& query, const Options& options, const StoreRequest& req, StoreAnswer& res)
{
    if (faults) {
        // Asked before the rules, so a planned refusal answers even a reader who has no access.
        if (const auto refusal = faults->takeReadRefusal(joinPath(path))) {
            answerError(res, refusal->status, refusal->text);
            return;
        }
    }
    // Shared with the closure below, which keeps this state readable while the body is sent,
    // whatever is committed meanwhile.
    std::shared_ptr<Snapshot> snapshot = db.read();
    checkRead(*snapshot, uid, path, query);
    if (faults)
        res.cutAfter = faults->takeCut(joinPath(path));
    // Taken from the snapshot that also yields the body, so tag and value belong together. It is
    // set before the silent case returns, so a 204 carries it too.
    if (req.header("X-Firebase-ETag") == "true")
        res.setHeader("ETag", snapshot->etag(path));
    if (options.silent) {
        res.status = 204;
        return;
    }
    res.status = 200;
    res.contentType = kJsonType;
    // Path and query are captured by value because the closure outlives this call's references.
    res.stream = [snapshot, path, query, pretty = options.pretty](const BodySink& sink) {
        try {
            JsonWriter out(
                [&sink](std::string_view s) {
                    if (!sink(s))
                        throw ClientGone{};
                },
                pretty);
            writeReadValue(*snapshot, path, query, out);
            // Inside the try, as flushing calls the sink and may find the client gone.
            out.flush();
        } catch (const ClientGone&) {
            return false;
        }
        return true;
    };
}

bool wantsEvents(const StoreRequest& req)
{
    // The header may occur more than once, so every occurrence is looked at.
    const auto range = req.headers.equal_range("Accept");
    return std::any_of(range.first, range.second, [](const auto& header) {
        std::string value = header.second;
        // tolower() is undefined for negative values, hence the unsigned char.
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A substring search, so the type is also found within a list such as "text/html,
        // text/event-stream;q=0.9".
        return value.find("text/event-stream") != std::string::npos;
    });
}

// A GET that stays open and sends the changes under its path as events.
void openStream(Database& db, ChangeStreams& streams, FaultHooks* faults, const TokenUser& user,
                const std::string& token, const Path& path, const QuerySpec& query,
                StoreAnswer& res)
{
    // A test's refusal of the next read refuses an opening too: it is the same read.
    if (faults) {
        if (const auto refusal = faults->takeReadRefusal(joinPath(path))) {
            answerError(res, refusal->status, refusal->text);
            return;
        }
    }
    // Refused as the same GET would be, before the account's bound is looked at.
    checkRead(*db.read(), user.uid, path, query);
    std::shared_ptr<ChangeStream> stream = streams.open(user, token, path, query);
    if (!stream)
        throw StoreError(429, "Too many streams open for this account");
    // Taken once the stream is registered: a commit after it reaches the stream as an event.
    std::shared_ptr<Snapshot> snapshot = db.read();
    // The data may have changed since the first check, so the snapshot that will be sent is
    // checked itself. A throw here destroys the stream, whose destructor gives the account its
    // place back.
    checkRead(*snapshot, user.uid, path, query);
    res.status = 200;
    res.contentType = "text/event-stream";
    res.setHeader("Cache-Control", "no-cache");
    res.stream = [snapshot, path, query](const BodySink& sink) {
        return ChangeStream::writeFirstEvent(*snapshot, path, query, sink);
    };
    // The answer owns the stream from here on; the registry holds only a bare pointer to it.
    res.events = std::move(stream);
}

// The paths a write touches, as fault patterns see them.
std::vector<std::string> touchedPaths(const WriteRequest& request)
{
    // A patch of /a with the keys "b" and "c/d" gives /a, /a/b and /a/c/d. The other kinds give
    // just the request's path, so a POST is matched by its parent.
    std::vector<std::string> out{joinPath(request.path)};
    if (request.kind == WriteKind::Patch && request.body.is_object()) {
        for (auto it = request.body.begin(); it != request.body.end(); ++it)
            out.push_back(joinPath(request.path) + "/" + it.key());
    }
    return out;
}

void write(Database& db, const std::string& uid, FaultHooks* faults, const Path& path,
           const Options& options, const StoreRequest& req, StoreAnswer& res)
{
    WriteRequest request;
    request.path = path;
    if (req.method == "PUT")
        request.kind = WriteKind::Put;
    else if (req.method == "POST")
        request.kind = WriteKind::Post;
    else if (req.method == "PATCH")
        request.kind = WriteKind::Patch;
    else
        request.kind = WriteKind::Delete;
    // A delete carries no value, so whatever body came with it is not parsed.
    if (request.kind != WriteKind::Delete)
        request.body = parseBody(req.body, kMaxDepth + 1);
    // Only a put or a delete is made conditional; on a POST or PATCH the header has no effect.
    if ((request.kind == WriteKind::Put || request.kind == WriteKind::Delete) &&
        req.hasHeader("if-match"))
        request.ifMatch = req.header("if-match");

    FaultHooks::Drop drop = FaultHooks::Drop::kNone;
    // The order matters: a refusal or a dropped request returns before the action and the write,
    // so neither happens.
    if (faults) {
        const auto paths = touchedPaths(request);
        if (const auto refusal = faults->takeRefusal(paths)) {
            answerError(res, refusal->status, refusal->text);
            return;
        }
        // Taken before the write but acted on in two places: kRequest ends here with nothing
        // stored, kAnswer only after the write is done. The client sees no answer in either case.
        drop = faults->takeDrop(paths);
        if (drop == FaultHooks::Drop::kRequest) {
            res.drop = true;
            return;
        }
        // Outside the hooks' lock: the action may write into the store itself.
        if (const std::function<void()> before = faults->takeBeforeWrite(paths))
            before();
    }
    // The rules are asked from inside applyWrite(), on the snapshot it hands over; one taken here
    // could be out of date by the time the write is made.
    const WriteOutcome outcome =
        applyWrite(db, request, nowMilliseconds(), [&uid](Snapshot& current, const auto& changes) {
            checkWrite(current, uid, changes);
        });
    if (drop == FaultHooks::Drop::kAnswer) {
        res.drop = true;
        return;
    }
    // Set ahead of the silent case, so a 204 keeps the tag.
    if (outcome.etag)
        res.setHeader("ETag", *outcome.etag);
    // Only a 200 is shortened to 204; any other status is answered with its body even under
    // print=silent.
    if (outcome.status == 200 && options.silent) {
        res.status = 204;
        return;
    }
    answerJson(res, outcome.status, toJsonText(outcome.answer, options.pretty));
}

} // namespace

bool DatabaseHandler::isDatabasePath(const std::string& path)
{
    // The length test comes first because the subtraction after it would wrap around for a path
    // shorter than the suffix.
    return path.size() >= kSuffix.size() &&
           path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

TokenUser DatabaseHandler::userOf(const StoreRequest& req)
{
    // No token means an empty user, whom the rules may still let read. A token that fails
    // verification is refused with 401 and not treated as absent.
    if (!req.hasParam("auth"))
        return {};
    auto verified = m_auth.verifyIdToken(req.param("auth"));
    if (const auto* refusal = std::get_if<std::string>(&verified))
        throw StoreError(401, *refusal);
    return std::get<TokenUser>(verified);
}

void DatabaseHandler::checkHead(const StoreRequest& req)
{
    // Called for what it throws; the parsed path is not kept, and handle() parses it again.
    parsePath(req.path);
    // The rules let no write through without an account.
    if (userOf(req).uid.empty() && req.method != "GET")
        throw StoreError(401, errors::kPermission);
}

void DatabaseHandler::handle(const StoreRequest& req, StoreAnswer& res)
{
    // Parsed before the token is looked at, so a malformed path or query gets its 400 even when
    // the token is bad too.
    const Path path = parsePath(req.path);
    Options options;
    const QuerySpec query = parseQuery(req, path, m_db, options);
    const TokenUser user = userOf(req);
    const std::string& uid = user.uid;
    // Without m_streams, a GET that asks for events is answered as a plain read. The stream is
    // given the raw token because it verifies it again for as long as it stays open.
    if (req.method == "GET" && m_streams && wantsEvents(req))
        openStream(m_db, *m_streams, m_faults, user, req.param("auth"), path, query, res);
    else if (req.method == "GET")
        read(m_db, uid, m_faults, path, query, options, req, res);
    else
        write(m_db, uid, m_faults, path, options, req, res);
}

} // namespace tq::store
