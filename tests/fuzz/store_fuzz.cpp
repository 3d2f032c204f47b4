// libFuzzer target over the store's request handling, without sockets: each input is one
// request, read by the same HTTP parser as the network front and given to the same handlers,
// on a database reset to a small shop before every input.
//
// Input forms (the first word of the first line chooses):
//   METHOD TARGET            a request: header lines follow, then an empty line and the body.
//                            In a database request, auth=@owner, @member or @stranger stands
//                            for a live ID token of that account, and @OWNER, @MEMBER in
//                            the target or the body for its account id.
//   TOKEN                    the body is the payload of a JWT signed with the store's secret,
//                            and is also tried as a token itself.
//   VALUE                    the body is a written value: parsing, validation, normalisation,
//                            output form and key encoding are checked against each other.
//
// Besides crashes and sanitizer reports, the target aborts when a request is answered by an
// exception other than a refusal (the server would answer 500 to bad input), when a 200
// answer is not JSON, or when a value written with PUT does not read back as written.

#include "auth/auth_crypto.h"
#include "auth/auth_service.h"
#include "auth/id_token.h"
#include "engine/database.h"
#include "engine/json_value.h"
#include "engine/key.h"
#include "engine/store_error.h"
#include "http/beast_request.h"
#include "http/database_handler.h"
#include "http/http_front.h"
#include "rules/access_rules.h"
#include "rules/indexes.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/parser.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace tq::store;
namespace fs = std::filesystem;

constexpr const char* kProject = "tallyquill-fuzz";

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "store fuzz: %s\n", what.c_str());
    std::abort();
}

struct Actor {
    std::string uid;
    std::string idToken;
};

// A folder that stays for the whole run; tmpfs when there is one, so that the database's
// fsyncs cost nothing.
fs::path makeFolder()
{
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "tq-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        fail("mkdtemp failed");
    return pattern;
}

struct World {
    fs::path dir = makeFolder();
    Database db{Database::Options{dir / "data", declaredIndexes()}};
    AuthService auth{dir / "data", settings()};
    DatabaseHandler handler{db, auth, nullptr};
    std::string secret = loadOrCreateTokenSecret(dir / "data");
    Actor owner = signUp("owner@fuzz.test");
    Actor member = signUp("member@fuzz.test");
    Actor stranger = signUp("stranger@fuzz.test");
    Json seed = seedTree();

    World()
    {
        std::atexit([] { cleanUp(); });
    }

    static AuthSettings settings()
    {
        AuthSettings s;
        s.projectId = kProject;
        s.pbkdf2Iterations = 1;
        // Tokens must outlive any fuzzing session.
        s.tokenLifetimeSeconds = std::int64_t{10} * 365 * 24 * 3600;
        return s;
    }

    static void cleanUp();

    Actor signUp(const std::string& email)
    {
        StoreRequest req;
        req.method = "POST";
        req.path = "/identitytoolkit.googleapis.com/v1/accounts:signUp";
        req.target = req.path + "?key=fuzz";
        req.body =
            Json{{"email", email}, {"password", "secret123"}, {"returnSecureToken", true}}.dump();
        StoreAnswer res;
        auth.handle(req, res);
        if (res.status != 200)
            fail("sign-up refused: " + res.body);
        const Json answer = Json::parse(res.body);
        return {answer.at("localId").get<std::string>(), answer.at("idToken").get<std::string>()};
    }

    Json seedTree() const
    {
        Json role = {{"email", "member@fuzz.test"},
                     {"databaseId", owner.uid},
                     {"salePermission", true},
                     {"userTitle", "Caissier"}};
        Json shop = {
            {"Personal Information",
             {{"companyName", "Boutique"}, {"saleInvoiceCounter", 3}, {"remainingShopBalance", 0}}},
            {"Sales Transition",
             {{"-Nseed0000000000001",
               {{"invoiceNumber", "1"},
                {"totalAmount", 1500},
                {"productList", R"([{"productName":"Riz","quantity":2}])"}}}}},
            {"Daily Transaction", {{"-Nseed0000000000002", {{"amount", 1500}, {"type", "Vente"}}}}},
            {"Products", {{"0", {{"productName", "Riz"}}}, {"1", {{"productName", "Sucre"}}}}},
        };
        return {{owner.uid, shop}, {kAdminPanel, {{kUserRole, {{member.uid, role}}}}}};
    }

    void reset()
    {
        auto txn = db.write();
        txn->set({}, Json());
        txn->set({}, seed);
        txn->commit();
    }

    // Account ids are made anew on every run, so inputs name them by these words.
    void substituteIds(std::string& text) const
    {
        for (const auto& [word, uid] : {std::pair{std::string_view("@OWNER"), &owner.uid},
                                        std::pair{std::string_view("@MEMBER"), &member.uid}}) {
            for (std::size_t at = text.find(word); at != std::string::npos;
                 at = text.find(word, at + uid->size()))
                text.replace(at, word.size(), *uid);
        }
    }

    std::string tokenFor(const std::string& name) const
    {
        if (name == "@owner")
            return owner.idToken;
        if (name == "@member")
            return member.idToken;
        if (name == "@stranger")
            return stranger.idToken;
        return name;
    }
};

World* g_world = nullptr;

void World::cleanUp()
{
    if (!g_world)
        return;
    const fs::path dir = g_world->dir;
    delete g_world;
    g_world = nullptr;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

World& world()
{
    if (!g_world)
        g_world = new World();
    return *g_world;
}

struct Input {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

Input split(std::string_view data)
{
    Input in;
    auto line = [&data]() {
        const std::size_t end = data.find('\n');
        std::string_view out = data.substr(0, end);
        data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
        if (!out.empty() && out.back() == '\r')
            out.remove_suffix(1);
        return out;
    };
    const std::string_view first = line();
    const std::size_t space = first.find(' ');
    in.method = std::string(first.substr(0, space));
    if (space != std::string_view::npos)
        in.target = std::string(first.substr(space + 1));
    while (!data.empty()) {
        const std::string_view header = line();
        if (header.empty())
            break;
        const std::size_t colon = header.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        in.headers.emplace_back(std::string(header.substr(0, colon)), std::string(value));
    }
    in.body = std::string(data);
    return in;
}

// The request as the network front hands it to a handler, read from the bytes a client would
// send by the front's parser with the front's bounds; none when the front refuses it.
std::optional<StoreRequest> toRequest(const Input& in)
{
    namespace http = boost::beast::http;
    std::string raw = in.method + " " + in.target + " HTTP/1.1\r\n";
    bool framed = false;
    for (const auto& [name, value] : in.headers) {
        raw += name + ": " + value + "\r\n";
        framed = framed || boost::beast::iequals(name, "Content-Length") ||
                 boost::beast::iequals(name, "Transfer-Encoding");
    }
    if (!framed)
        raw += "Content-Length: " + std::to_string(in.body.size()) + "\r\n";
    raw += "\r\n" + in.body;

    const FrontLimits limits;
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    parser.header_limit(static_cast<std::uint32_t>(limits.maxHeadBytes));
    parser.body_limit(limits.maxBodyBytes);
    boost::beast::error_code ec;
    std::string_view left = raw;
    while (!parser.is_done()) {
        const std::size_t used = parser.put(boost::asio::buffer(left.data(), left.size()), ec);
        left.remove_prefix(used);
        if (ec == http::error::need_more && used > 0)
            continue;
        if (ec == http::error::need_more)
            parser.put_eof(ec);
        if (ec || used == 0)
            break;
    }
    if (!parser.is_done() || ambiguousFraming(parser.get()) ||
        parser.get().target().size() > limits.maxTargetBytes)
        return std::nullopt;
    return toStoreRequest(parser.release());
}

// Makes an answer's streamed body, as the front sends it.
std::string drain(StoreAnswer& res)
{
    if (!res.stream)
        return res.body;
    std::string out;
    if (!res.stream([&out](std::string_view s) {
            out.append(s);
            return true;
        }))
        fail("an answer's stream stopped without an error");
    return out;
}

void expectJson(const std::string& text, const std::string& what)
{
    if (!Json::accept(text))
        fail(what + " is not JSON: " + text.substr(0, 200));
}

void checkReadBack(World& w, const StoreRequest& req)
{
    if (req.body.find(".sv") != std::string::npos || req.hasHeader("if-match"))
        return;
    const Json written = normalize(parseBody(req.body, kMaxDepth + 1));
    const Path path = splitPath(std::string_view(req.path).substr(0, req.path.size() - 5));
    const Json stored = w.db.read()->read(path);
    if (stored != written)
        fail("PUT " + req.path + " stored " + stored.dump() + " instead of " + written.dump());
    // And the same as a GET streams it.
    std::string streamed;
    {
        JsonWriter out([&streamed](std::string_view s) { streamed.append(s); }, false);
        w.db.read()->write(path, out);
        out.flush();
    }
    if (normalize(Json::parse(streamed)) != written)
        fail("PUT " + req.path + " streams back " + streamed.substr(0, 200));
}

void runRequest(Input in)
{
    World& w = world();
    w.reset();
    w.substituteIds(in.target);
    w.substituteIds(in.body);
    std::optional<StoreRequest> parsed = toRequest(in);
    if (!parsed)
        return;
    StoreRequest& req = *parsed;
    if (const auto it = req.params.find("auth"); it != req.params.end())
        it->second = w.tokenFor(it->second);
    StoreAnswer res;
    // The methods and paths the server's front lets through to the handlers.
    const bool isAuth = AuthService::isAuthPath(req.path);
    const std::string& m = req.method;
    if ((m != "GET" && m != "PUT" && m != "POST" && m != "PATCH" && m != "DELETE") ||
        (!isAuth && !DatabaseHandler::isDatabasePath(req.path)))
        return;
    try {
        if (isAuth)
            w.auth.handle(req, res);
        else
            w.handler.handle(req, res);
    } catch (const StoreError& e) {
        if (e.status() < 400 || e.status() >= 500)
            fail("refusal with status " + std::to_string(e.status()));
        return;
    } catch (const std::exception& e) {
        fail(std::string("unexpected exception (a 500 for bad input): ") + e.what());
    }
    const std::string body = drain(res);
    if (res.status == 200) {
        expectJson(body, "a 200 answer");
        if (!isAuth && req.method == "PUT")
            checkReadBack(w, req);
    }
}

std::string signedToken(const World& w, const std::string& payload)
{
    const std::string input =
        base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." + base64UrlEncode(payload);
    return input + "." + base64UrlEncode(hmacSha256(w.secret, input));
}

void runToken(const std::string& body)
{
    World& w = world();
    for (const std::string& token : {body, signedToken(w, body)}) {
        const auto user = w.auth.verifyIdToken(token);
        if (const auto* found = std::get_if<TokenUser>(&user)) {
            if (found->uid != w.owner.uid && found->uid != w.member.uid &&
                found->uid != w.stranger.uid)
                fail("a token named an account that does not exist: " + found->uid);
        }
    }
}

int sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void checkKeys(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end() && keys.size() < 64; ++it)
        keys.push_back(it.key());
    for (const auto& key : keys) {
        const std::string encoded = encodePath({key});
        const auto segments = encodedSegments(encoded);
        if (segments.size() != 1 || decodeSegment(segments[0]) != key)
            fail("key does not survive its encoding: " + key);
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const std::string a = encodePath({keys[i - 1]});
        const std::string b = encodePath({keys[i]});
        if (sign(compareKeys(keys[i - 1], keys[i])) != sign(a.compare(b)))
            fail("key order and stored order differ: " + keys[i - 1] + " / " + keys[i]);
    }
}

void runValue(const std::string& body)
{
    Json value;
    try {
        value = parseBody(body, kMaxDepth + 1);
        validateWritten(value, 0);
    } catch (const StoreError&) {
        return;
    }
    const Json normalized = normalize(value);
    if (normalized.is_object())
        checkKeys(normalized);
    for (const bool pretty : {false, true}) {
        const std::string text = toJsonText(normalized, pretty);
        const Json back = Json::parse(text, nullptr, false);
        if (back.is_discarded())
            fail("output form is not JSON: " + text.substr(0, 200));
        if (normalize(back) != normalized)
            fail("output form does not read back: " + text.substr(0, 200));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in = split(std::string_view(reinterpret_cast<const char*>(data), size));
    if (in.method == "TOKEN")
        runToken(in.body);
    else if (in.method == "VALUE")
        runValue(in.body);
    else
        runRequest(std::move(in));
    return 0;
}
