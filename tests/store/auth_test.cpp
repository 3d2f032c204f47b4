/*
 * Checks the store's account service over HTTP: sign-up, sign-in, lookup, refresh, password change
 * and reset, deletion, sign-in limits, and what is kept on disk. Each test starts a store on its
 * own temporary folder, sends JSON or form requests and compares whole answers with expected ones.
 * Tokens are taken apart and built here with OpenSSL, so the store's own encoder is not trusted to
 * check itself. Tests that depend on time share a clock with the store and advance it rather than
 * sleep. Restarts reuse the folder, which shows what survives them.
 */
#include "store_fixture.h"

#include "auth/auth_service.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

using namespace tq::store;
using namespace tq::store::test;

namespace {

// The key travels in the query even for a form request. A key given only in the form body is
// answered with 403, as a row further down checks.
const std::string kRefreshPath = "/securetoken.googleapis.com/v1/token?key=test-key";
const std::string kFormType = "application/x-www-form-urlencoded";
// Read from the default settings, which the settings used here leave unchanged, so issuer and
// audience are compared with what the store really uses.
const std::string kProject = AuthSettings{}.projectId;
const std::string kTooMany =
    "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled due to "
    "many failed login attempts. You can immediately restore it by resetting your password or "
    "you can try again later.";
// The database answers a refused token with one of these two texts. The second also covers tokens
// that are within their hour but older than a password change.
const std::string kUnreadable = "Could not parse auth token.";
const std::string kExpired = "Auth token is expired";

std::string accountsPath(const std::string& op)
{
    return "/identitytoolkit.googleapis.com/v1/accounts:" + op + "?key=test-key";
}

// Cheap key derivation, so that the whole file runs in a few seconds.
AuthSettings quickSettings()
{
    AuthSettings s;
    s.pbkdf2Iterations = 1000;
    return s;
}

// Under e-mail privacy a failed sign-in does not tell an unknown address from a wrong password,
// and a reset mail for an unknown address is answered like any other.
AuthSettings privateSettings()
{
    AuthSettings s = quickSettings();
    s.emailPrivacy = true;
    return s;
}

// The extra pair of braces around "message", "domain" and "reason" makes "errors" an array holding
// one object. With one pair fewer it would be a plain object and no comparison would match.
Json authError(const std::string& message)
{
    return {{"error",
             {{"code", 400},
              {"message", message},
              {"errors", {{{"message", message}, {"domain", "global"}, {"reason", "invalid"}}}}}}};
}

// Read in binary, since the token secret is raw bytes. A file that cannot be opened reads as an
// empty string, which the callers catch by checking the size or by comparing.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The system's time, not the StoreClock, so it must not be compared with times from a store whose
// clock was advanced.
std::int64_t nowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Base64url written here with OpenSSL directly, so that forged tokens do not depend on the
// store's own encoder.
std::string base64Url(std::string_view bytes)
{
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends. For 32 bytes that is 4 * 11 + 1 = 45.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    // The returned length leaves out the NUL, so 32 bytes give 44 characters here and 43 once the
    // single "=" is removed.
    out.resize(static_cast<std::size_t>(n));
    out.erase(std::remove(out.begin(), out.end(), '='), out.end());
    std::replace(out.begin(), out.end(), '+', '-');
    std::replace(out.begin(), out.end(), '/', '_');
    return out;
}

// Undoes base64Url: restores the standard alphabet and the dropped padding before decoding. The
// text must be well-formed base64url.
std::string fromBase64Url(std::string text)
{
    std::replace(text.begin(), text.end(), '-', '+');
    std::replace(text.begin(), text.end(), '_', '/');
    // Fills the length up to a multiple of four: 43 characters need (4 - 3) % 4 = 1, and 36 need
    // (4 - 0) % 4 = 0. The outer modulo keeps a full length from gaining four.
    const std::size_t padding = (4 - text.size() % 4) % 4;
    text.append(padding, '=');
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    // EVP_DecodeBlock counts the padding as decoded zero bytes. A 43-character signature yields 33
    // bytes, and taking off the one padding byte leaves the 32 that were encoded.
    out.resize(static_cast<std::size_t>(std::max(n, 0)) - padding);
    return out;
}

// Returns the raw 32 bytes of the MAC, not hex. The length is passed along because the bytes may
// include zeros, at which a plain C string would end.
std::string hs256(const std::string& key, const std::string& input)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &size);
    return {reinterpret_cast<const char*>(mac), size};
}

// The signature covers the two encoded segments and the dot between them. The header is signed as
// given, so a token can name one algorithm and still carry an HS256 signature.
std::string signedToken(const Json& header, const Json& payload, const std::string& key)
{
    const std::string input = base64Url(header.dump()) + "." + base64Url(payload.dump());
    return input + "." + base64Url(hs256(key, input));
}

std::vector<std::string> jwtSegments(const std::string& token)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    // Empty segments are kept, so "a.b." gives "a", "b" and an empty third, and text without a dot
    // gives a single segment.
    for (std::size_t dot; (dot = token.find('.', start)) != std::string::npos; start = dot + 1)
        segments.push_back(token.substr(start, dot - start));
    segments.push_back(token.substr(start));
    return segments;
}

// A POST from a chosen loopback source address (the whole 127/8 block reaches the store), for
// the sign-in limits that count per client address.
Reply postFrom(const std::string& source, int port, const std::string& target, const Json& body)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The source port stays zero, so the system picks a free one and only the address is fixed.
    // Repeated calls from one address then do not compete for a port.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Reply reply;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        // If the address cannot be bound or the store not reached, the Reply goes back untouched
        // and the caller's check of the status reports it.
        return reply;
    }
    const std::string text = body.dump();
    // "Connection: close" makes the server end the connection after its answer, which is how the
    // reading loop below learns that the answer is complete.
    const std::string request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                "Content-Type: application/json\r\nConnection: close\r\n" +
                                "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" +
                                text;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // Limits each wait to five seconds. When it runs out, recv returns -1, the loop ends and the
    // test goes on with what has arrived.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string raw;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        raw.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    const std::size_t split = raw.find("\r\n\r\n");
    // In "HTTP/1.1 200 OK" the status is the three characters from offset 9, so more than 12 must
    // have arrived, along with the blank line that ends the headers. Everything after that line is
    // taken as the body, unchanged.
    if (raw.size() > 12 && split != std::string::npos) {
        reply.status = std::stoi(raw.substr(9, 3));
        reply.body = raw.substr(split + 4);
    }
    return reply;
}

// A store on a data folder that outlives restarts.
class AuthStore {
public:
    explicit AuthStore(AuthSettings settings = quickSettings()) { start(std::move(settings)); }

    // The new server is built before the pointer is assigned, so a running one would still hold
    // the folder at that moment. Call stop first, as restart does. If the constructor throws, the
    // pointer keeps its former value.
    void start(AuthSettings settings)
    {
        StoreSettings s;
        s.dataDir = dataDir();
        s.auth = std::move(settings);
        m_server = std::make_unique<StoreServer>(std::move(s));
    }
    // Afterwards only dataDir, start and restart may be used until a server runs again, since the
    // request helpers take the port from the server.
    void stop() { m_server.reset(); }
    void restart(AuthSettings settings)
    {
        stop();
        start(std::move(settings));
    }

    std::filesystem::path dataDir() const { return m_dir.path() / "data"; }
    // Asked of the server for each request rather than remembered, because a restart puts another
    // server in its place.
    int port() const { return m_server->port(); }

    Reply call(const std::string& op, const Json& body)
    {
        return sendRequest(port(), "POST", accountsPath(op), body.dump());
    }
    // The token goes into the form unescaped, so it must hold no character with a meaning there,
    // such as "&", "+" or "%".
    Reply refresh(const std::string& refreshToken)
    {
        return sendRequest(port(), "POST", kRefreshPath,
                           "grant_type=refresh_token&refresh_token=" + refreshToken,
                           {{"Content-Type", kFormType}});
    }
    // A database read of the account's own node: 200 when the token is honoured.
    Reply readOwnNode(const std::string& uid, const std::string& idToken)
    {
        return sendRequest(port(), "GET", "/" + uid + ".json?auth=" + idToken);
    }
    // EXPECT rather than ASSERT, because a fatal check cannot be used in a function that returns a
    // value. After a failure the caller gets the error answer and its own checks fail on the
    // missing fields.
    Json signUp(const std::string& email, const std::string& password)
    {
        const Reply reply =
            call("signUp", {{"email", email}, {"password", password}, {"returnSecureToken", true}});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json();
    }
    Json signIn(const std::string& email, const std::string& password)
    {
        const Reply reply =
            call("signInWithPassword",
                 {{"email", email}, {"password", password}, {"returnSecureToken", true}});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json();
    }
    // The code of the newest reset mailed to `email`.
    std::string resetCode(const std::string& email)
    {
        EXPECT_EQ(call("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", email}}).status,
                  200);
        // No mail reaches the test, so the code is read from the data folder. The list is not
        // filtered by address: the last entry is taken as the one just requested. With nothing
        // pending the result is an empty string.
        const auto pending = AuthService::pendingResets(dataDir());
        return pending.empty() ? std::string() : pending.back().code;
    }

private:
    // Declared before the server, so on destruction the server stops first and the folder goes
    // after it.
    TempDir m_dir;
    std::unique_ptr<StoreServer> m_server;
};

// Compares parsed JSON, so spacing and the order of keys do not matter, but an extra or missing
// field fails. The raw body is printed to show which.
void expectAnswer(const Reply& reply, int status, const Json& answer)
{
    EXPECT_EQ(reply.status, status);
    EXPECT_EQ(reply.json(), answer) << reply.body;
}

Json signInBody(const std::string& email, const std::string& password)
{
    return {{"email", email}, {"password", password}, {"returnSecureToken", true}};
}

} // namespace

// Each row runs in both e-mail modes against one store holding owner@shop.test; a row without
// a private answer expects the same answer in both.
TEST(AuthAccounts, RefusalsInBothEmailModes)
{
    struct Row {
        std::string name;
        std::string op;
        Json body;
        Json answer;
        std::optional<Json> privateAnswer = std::nullopt;
    };
    const std::vector<Row> rows = {
        {"sign-up without an e-mail",
         "signUp",
         {{"password", "secret-1"}},
         authError("MISSING_EMAIL")},
        {"sign-up with an address without @",
         "signUp",
         {{"email", "owner.shop.test"}, {"password", "secret-1"}},
         authError("INVALID_EMAIL")},
        {"sign-up with a blank inside the address",
         "signUp",
         {{"email", "new owner@shop.test"}, {"password", "secret-1"}},
         authError("INVALID_EMAIL")},
        {"sign-up with an empty domain label",
         "signUp",
         {{"email", "new@shop..test"}, {"password", "secret-1"}},
         authError("INVALID_EMAIL")},
        {"sign-up without a password",
         "signUp",
         {{"email", "new@shop.test"}},
         authError("MISSING_PASSWORD")},
        {"sign-up with five characters",
         "signUp",
         {{"email", "new@shop.test"}, {"password", "12345"}},
         authError("WEAK_PASSWORD : Password should be at least 6 characters")},
        {"sign-up with five accented characters in ten bytes",
         "signUp",
         {{"email", "new@shop.test"}, {"password", "ééééé"}},
         authError("WEAK_PASSWORD : Password should be at least 6 characters")},
        {"sign-up of a taken address in other letter case",
         "signUp",
         {{"email", "Owner@SHOP.test"}, {"password", "secret-2"}},
         authError("EMAIL_EXISTS")},
        {"sign-in without an e-mail",
         "signInWithPassword",
         {{"password", "secret-1"}},
         authError("MISSING_EMAIL")},
        {"sign-in with an invalid address",
         "signInWithPassword",
         {{"email", "owner@"}, {"password", "secret-1"}},
         authError("INVALID_EMAIL")},
        {"sign-in without a password",
         "signInWithPassword",
         {{"email", "owner@shop.test"}},
         authError("MISSING_PASSWORD")},
        {"sign-in of an unknown address", "signInWithPassword",
         signInBody("nobody@shop.test", "secret-1"), authError("EMAIL_NOT_FOUND"),
         authError("INVALID_LOGIN_CREDENTIALS")},
        {"sign-in with a wrong password", "signInWithPassword",
         signInBody("owner@shop.test", "secret-2"), authError("INVALID_PASSWORD"),
         authError("INVALID_LOGIN_CREDENTIALS")},
        {"sign-in with the password in other letter case", "signInWithPassword",
         signInBody("owner@shop.test", "SECRET-1"), authError("INVALID_PASSWORD"),
         authError("INVALID_LOGIN_CREDENTIALS")},
        {"reset mail for an unknown address",
         "sendOobCode",
         {{"requestType", "PASSWORD_RESET"}, {"email", "nobody@shop.test"}},
         authError("EMAIL_NOT_FOUND"),
         Json{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"},
              {"email", "nobody@shop.test"}}},
        {"reset mail without a request type",
         "sendOobCode",
         {{"email", "owner@shop.test"}},
         authError("MISSING_REQ_TYPE")},
        {"mail of a kind this store does not send",
         "sendOobCode",
         {{"requestType", "VERIFY_EMAIL"}, {"email", "owner@shop.test"}},
         authError("INVALID_REQ_TYPE : Only PASSWORD_RESET is supported.")},
        {"reset mail without an e-mail",
         "sendOobCode",
         {{"requestType", "PASSWORD_RESET"}},
         authError("MISSING_EMAIL")},
        {"reset without a code",
         "resetPassword",
         {{"newPassword", "secret-3"}},
         authError("MISSING_OOB_CODE")},
        {"reset with a made-up code",
         "resetPassword",
         {{"oobCode", "made-up"}, {"newPassword", "secret-3"}},
         authError("INVALID_OOB_CODE")},
        {"lookup with a token that is no JWT",
         "lookup",
         {{"idToken", "not-a-token"}},
         authError("INVALID_ID_TOKEN")},
        {"update without a token",
         "update",
         {{"password", "secret-3"}},
         authError("INVALID_ID_TOKEN")},
        {"delete with a token that is no JWT",
         "delete",
         {{"idToken", "a.b.c"}},
         authError("INVALID_ID_TOKEN")},
        {"an e-mail that is not text",
         "signUp",
         {{"email", 7}, {"password", "secret-1"}},
         Json{
             {"error",
              {{"code", 400},
               {"message", "Invalid JSON payload received. Invalid value at 'email' (TYPE_STRING)"},
               {"errors",
                {{{"message",
                   "Invalid JSON payload received. Invalid value at 'email' (TYPE_STRING)"},
                  {"domain", "global"},
                  {"reason", "invalid"}}}},
               {"status", "INVALID_ARGUMENT"}}}}},
    };
    // Each mode gets a new store, so failures counted in the first do not carry into the second.
    for (const bool privacy : {false, true}) {
        AuthStore store(privacy ? privateSettings() : quickSettings());
        store.signUp("owner@shop.test", "secret-1");
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name + (privacy ? " (e-mail privacy)" : ""));
            const Json& expected = privacy && row.privateAnswer ? *row.privateAnswer : row.answer;
            const Reply reply = store.call(row.op, row.body);
            expectAnswer(reply, expected.contains("error") ? 400 : 200, expected);
        }
        // Under privacy the unknown address got a normal answer, so only the folder can show that
        // no code was made for it.
        EXPECT_TRUE(AuthService::pendingResets(store.dataDir()).empty())
            << "no reset is written for an unknown address";
    }
}

TEST(AuthAccounts, RequestsOutsideTheOperations)
{
    AuthStore store;
    const Json missingKey = {{"error",
                              {{"code", 403},
                               {"message", "The request is missing a valid API key."},
                               {"errors",
                                {{{"message", "The request is missing a valid API key."},
                                  {"domain", "global"},
                                  {"reason", "forbidden"}}}},
                               {"status", "PERMISSION_DENIED"}}}};
    // A valid sign-up, so that the missing key or the wrong path is the sole reason for a refusal.
    // Were one let through, the sign-in at the end would succeed.
    const std::string signUp = R"({"email":"a@shop.test","password":"secret-1"})";
    struct Row {
        std::string name;
        std::string method;
        std::string target;
        std::string body;
        int status;
        // Without an answer, only the code inside the error object is compared, and it must equal
        // the HTTP status.
        std::optional<Json> answer;
        httplib::Headers headers = {};
    };
    const std::vector<Row> rows = {
        {"no API key", "POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp", signUp, 403,
         missingKey},
        {"an empty API key", "POST",
         "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=", signUp, 403, missingKey},
        {"a refresh with the key in its form body only",
         "POST",
         "/securetoken.googleapis.com/v1/token",
         "grant_type=refresh_token&refresh_token=x&key=k",
         403,
         missingKey,
         {{"Content-Type", kFormType}}},
        {"an unknown operation", "POST", accountsPath("signInWithCustomToken"), "{}", 404,
         std::nullopt},
        {"an unknown service path", "POST",
         "/identitytoolkit.googleapis.com/v2/accounts:signUp?key=k", signUp, 404, std::nullopt},
        {"an operation read with GET", "GET", accountsPath("lookup"), "", 404, std::nullopt},
        {"a body that is no JSON", "POST", accountsPath("signUp"), "{email:", 400, std::nullopt},
        {"a body that is a JSON array", "POST", accountsPath("signUp"), "[]", 400, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Reply reply =
            sendRequest(store.port(), row.method, row.target, row.body, row.headers);
        EXPECT_EQ(reply.status, row.status) << reply.body;
        if (row.answer)
            EXPECT_EQ(reply.json(), *row.answer) << reply.body;
        else
            EXPECT_EQ(reply.json()["error"]["code"], row.status) << reply.body;
    }
    EXPECT_EQ(store.call("signInWithPassword", signInBody("a@shop.test", "secret-1")).status, 400)
        << "refused requests created no account";
}

TEST(AuthAccounts, SignUpSignInLookupAndRefreshAnswers)
{
    AuthStore store;
    // The address is given in mixed case on purpose: the answer, the claims and the later sign-in
    // all show it in lower case.
    const Json up = store.signUp("Owner@Shop.TEST", "secret-1");
    const std::string uid = up.value("localId", "");
    EXPECT_TRUE(std::regex_match(uid, std::regex("[A-Za-z0-9]{28}"))) << uid;
    EXPECT_EQ(up["kind"], "identitytoolkit#SignupNewUserResponse");
    EXPECT_EQ(up["email"], "owner@shop.test");
    // The lifetime is sent as text here, while the times in the claims are numbers.
    EXPECT_EQ(up["expiresIn"], "3600");
    EXPECT_FALSE(up.value("refreshToken", "").empty());
    EXPECT_EQ(store.signUp("second@shop.test", "secret-1")["localId"].get<std::string>().size(),
              28u);
    EXPECT_NE(store.signUp("third@shop.test", "secret-1")["localId"], uid);

    const std::vector<std::string> segments = jwtSegments(up.value("idToken", ""));
    ASSERT_EQ(segments.size(), 3u);
    // The header is compared as exact text, so key order and spacing count here.
    EXPECT_EQ(fromBase64Url(segments[0]), R"({"alg":"HS256","typ":"JWT"})");
    const Json claims = Json::parse(fromBase64Url(segments[1]));
    EXPECT_EQ(claims["iss"], "https://securetoken.google.com/" + kProject);
    EXPECT_EQ(claims["aud"], kProject);
    EXPECT_EQ(claims["sub"], uid);
    EXPECT_EQ(claims["user_id"], uid);
    EXPECT_EQ(claims["email"], "owner@shop.test");
    // The claims must span the same 3600 seconds that expiresIn announces.
    EXPECT_EQ(claims["exp"].get<std::int64_t>() - claims["iat"].get<std::int64_t>(), 3600);
    // Five seconds allow for a slow run between the sign-up and this line. The store has no clock
    // set by the test, so its times can be held against the system's.
    EXPECT_LE(std::abs(claims["iat"].get<std::int64_t>() - nowSeconds()), 5);
    EXPECT_EQ(claims["auth_time"], claims["iat"]);
    EXPECT_EQ(store.readOwnNode(uid, up["idToken"]).status, 200);

    const Json in = store.signIn("OWNER@shop.test", "secret-1");
    EXPECT_EQ(in["kind"], "identitytoolkit#VerifyPasswordResponse");
    EXPECT_EQ(in["localId"], uid);
    EXPECT_EQ(in["email"], "owner@shop.test");
    EXPECT_EQ(in["registered"], true);
    EXPECT_EQ(in["expiresIn"], "3600");
    // Each sign-in opens a session with its own refresh token and leaves the earlier one valid.
    EXPECT_NE(in["refreshToken"], up["refreshToken"]);

    const Reply lookup = store.call("lookup", {{"idToken", in["idToken"]}});
    ASSERT_EQ(lookup.status, 200) << lookup.body;
    const Json user = lookup.json()["users"][0];
    // The names are collected and compared as a whole list, so a field added to the answer, such
    // as a password hash, fails the test.
    std::vector<std::string> keys;
    for (const auto& [key, value] : user.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"createdAt", "email", "emailVerified", "lastLoginAt",
                                              "localId", "passwordUpdatedAt", "validSince"}));
    EXPECT_EQ(user["localId"], uid);
    EXPECT_EQ(user["emailVerified"], false);
    EXPECT_TRUE(user["passwordUpdatedAt"].is_number_integer());
    // Thirteen digits are milliseconds since 1970 and ten are seconds. These three times are sent
    // as text, passwordUpdatedAt as a number.
    EXPECT_TRUE(std::regex_match(user["createdAt"].get<std::string>(), std::regex("[0-9]{13}")));
    EXPECT_TRUE(std::regex_match(user["lastLoginAt"].get<std::string>(), std::regex("[0-9]{13}")));
    EXPECT_TRUE(std::regex_match(user["validSince"].get<std::string>(), std::regex("[0-9]{10}")));
    EXPECT_EQ(lookup.body.find("secret-1"), std::string::npos);

    const Reply refreshed = store.refresh(in["refreshToken"]);
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    const Json r = refreshed.json();
    EXPECT_EQ(r["token_type"], "Bearer");
    EXPECT_EQ(r["expires_in"], "3600");
    EXPECT_EQ(r["user_id"], uid);
    EXPECT_EQ(r["project_id"], kProject);
    // A refresh hands back the refresh token it was given instead of replacing it, so the same
    // token serves again in the JSON request below.
    EXPECT_EQ(r["refresh_token"], in["refreshToken"]);
    const Json refreshedClaims = Json::parse(fromBase64Url(jwtSegments(r["id_token"])[1]));
    EXPECT_EQ(refreshedClaims["auth_time"],
              Json::parse(fromBase64Url(jwtSegments(in["idToken"])[1]))["auth_time"])
        << "a refresh keeps the time of the sign-in";
    EXPECT_EQ(store.readOwnNode(uid, r["id_token"]).status, 200);
    const Reply asJson = sendRequest(
        store.port(), "POST", kRefreshPath,
        Json{{"grant_type", "refresh_token"}, {"refresh_token", in["refreshToken"]}}.dump());
    EXPECT_EQ(asJson.status, 200) << "a JSON body is taken as well as a form";
}

TEST(AuthAccounts, RefreshRefusals)
{
    AuthStore store;
    const std::string refreshToken = store.signUp("owner@shop.test", "secret-1")["refreshToken"];
    struct Row {
        std::string name;
        std::string form;
        std::string code;
    };
    // Each form has one thing wrong and is otherwise complete, so the code in the answer can be
    // traced to that one fault. The last row uses a genuine token of the wrong kind.
    const std::vector<Row> rows = {
        {"another grant type", "grant_type=authorization_code&refresh_token=" + refreshToken,
         "INVALID_GRANT_TYPE"},
        {"no grant type", "refresh_token=" + refreshToken, "INVALID_GRANT_TYPE"},
        {"no refresh token", "grant_type=refresh_token", "MISSING_REFRESH_TOKEN"},
        {"an unknown refresh token",
         "grant_type=refresh_token&refresh_token=" + std::string(43, 'A'), "INVALID_REFRESH_TOKEN"},
        {"the ID token in place of the refresh token",
         "grant_type=refresh_token&refresh_token=" +
             store.signIn("owner@shop.test", "secret-1")["idToken"].get<std::string>(),
         "INVALID_REFRESH_TOKEN"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expectAnswer(sendRequest(store.port(), "POST", kRefreshPath, row.form,
                                 {{"Content-Type", kFormType}}),
                     400, authError(row.code));
    }
}

// Tokens a client might present, forged with the store's own secret where a signature must
// not be what refuses them. Each is checked on a database request and on lookup.
TEST(AuthAccounts, IdTokenChecks)
{
    AuthStore store;
    const Json owner = store.signUp("owner@shop.test", "secret-1");
    const std::string uid = owner["localId"];
    const std::string other = store.signUp("other@shop.test", "secret-1")["localId"];
    // The file's bytes are the HMAC key as they stand, without any decoding, so a token signed
    // here with them is as good as one the store issued.
    const std::string secret = readFile(store.dataDir() / "token-secret");
    ASSERT_EQ(secret.size(), 32u);

    const std::int64_t now = nowSeconds();
    const Json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    // A complete set of valid claims, so that a row which changes one of them is refused for that
    // change alone.
    const auto claims = [&](const std::string& sub) {
        return Json{{"iss", "https://securetoken.google.com/" + kProject},
                    {"aud", kProject},
                    {"sub", sub},
                    {"user_id", sub},
                    {"email", "owner@shop.test"},
                    {"iat", now},
                    {"exp", now + 3600},
                    {"auth_time", now}};
    };
    // Replaces one claim and signs again with the store's own secret. The signature is right, so a
    // refusal must come from the claim.
    const auto with = [&](const char* name, const Json& value) {
        Json c = claims(uid);
        c[name] = value;
        return signedToken(header, c, secret);
    };
    const std::string good = signedToken(header, claims(uid), secret);
    const std::vector<std::string> goodSegments = jwtSegments(good);
    const std::vector<std::string> otherSegments =
        jwtSegments(signedToken(header, claims(other), secret));
    // Both names of the account go. Leaving user_id in place would test the mismatch between the
    // two, which has its own row.
    Json noSub = claims(uid);
    noSub.erase("sub");
    noSub.erase("user_id");

    struct Row {
        std::string name;
        std::string token;
        std::string databaseAnswer; // empty: honoured
        std::string lookupCode;     // empty: honoured
    };
    // The first two rows must be honoured. They prove that tokens built here are accepted, without
    // which the refusals below would show nothing. The last row's uid has the 28 characters of a
    // real one, so it is well formed but unknown: the database calls that token unreadable, while
    // lookup names the missing user.
    const std::vector<Row> rows = {
        {"a token the store issued", owner["idToken"], "", ""},
        {"claims signed here with the store's secret", good, "", ""},
        {"signed with another secret", signedToken(header, claims(uid), std::string(32, 'k')),
         kUnreadable, "INVALID_ID_TOKEN"},
        {"unsigned, algorithm none",
         base64Url(R"({"alg":"none","typ":"JWT"})") + "." + goodSegments[1] + ".", kUnreadable,
         "INVALID_ID_TOKEN"},
        {"algorithm none with a valid HS256 signature",
         signedToken({{"alg", "none"}, {"typ", "JWT"}}, claims(uid), secret), kUnreadable,
         "INVALID_ID_TOKEN"},
        {"another algorithm named over an HS256 signature",
         signedToken({{"alg", "HS512"}, {"typ", "JWT"}}, claims(uid), secret), kUnreadable,
         "INVALID_ID_TOKEN"},
        {"signature cut off", goodSegments[0] + "." + goodSegments[1] + ".", kUnreadable,
         "INVALID_ID_TOKEN"},
        {"payload of another account under this signature",
         goodSegments[0] + "." + otherSegments[1] + "." + goodSegments[2], kUnreadable,
         "INVALID_ID_TOKEN"},
        {"two segments only", goodSegments[0] + "." + goodSegments[1], kUnreadable,
         "INVALID_ID_TOKEN"},
        {"expired", with("exp", now - 10), kExpired, "TOKEN_EXPIRED"},
        {"another project's audience", with("aud", "another-project"), kUnreadable,
         "INVALID_ID_TOKEN"},
        {"another issuer", with("iss", "https://securetoken.google.com/another-project"),
         kUnreadable, "INVALID_ID_TOKEN"},
        {"issued an hour from now", with("iat", now + 3600), kUnreadable, "INVALID_ID_TOKEN"},
        {"no subject", signedToken(header, noSub, secret), kUnreadable, "INVALID_ID_TOKEN"},
        {"user_id other than the subject", with("user_id", other), kUnreadable, "INVALID_ID_TOKEN"},
        {"an account that never existed", signedToken(header, claims(std::string(28, 'Z')), secret),
         kUnreadable, "USER_NOT_FOUND"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The node read is the owner's in each row, so a token for another account would be
        // refused here for its subject as well.
        const Reply read = store.readOwnNode(uid, row.token);
        if (row.databaseAnswer.empty()) {
            EXPECT_EQ(read.status, 200) << read.body;
        } else {
            EXPECT_EQ(read.status, 401);
            EXPECT_EQ(read.json(), Json({{"error", row.databaseAnswer}})) << read.body;
        }
        // The same token goes to lookup, since the two services word their refusals differently:
        // an expired token gets a 401 text from the database and a 400 with TOKEN_EXPIRED here.
        const Reply lookup = store.call("lookup", {{"idToken", row.token}});
        if (row.lookupCode.empty())
            EXPECT_EQ(lookup.status, 200) << lookup.body;
        else
            expectAnswer(lookup, 400, authError(row.lookupCode));
    }
}

TEST(AuthAccounts, PasswordUpdate)
{
    AuthSettings settings = quickSettings();
    // The settings are copied into the store but the clock is a shared pointer, so advancing it
    // through this copy moves the store's time too.
    settings.clock = std::make_shared<StoreClock>();
    AuthStore store(settings);
    const Json first = store.signUp("owner@shop.test", "secret-1");
    const std::string uid = first["localId"];
    const Json second = store.signIn("owner@shop.test", "secret-1");
    expectAnswer(store.call("update", {{"idToken", first["idToken"]},
                                       {"password", "short"},
                                       {"returnSecureToken", true}}),
                 400, authError("WEAK_PASSWORD : Password should be at least 6 characters"));
    // An e-mail change is refused although the token is valid, since only the password can be
    // updated.
    expectAnswer(store.call("update", {{"idToken", first["idToken"]}, {"email", "new@shop.test"}}),
                 400, authError("OPERATION_NOT_ALLOWED : Only the password can be changed."));
    EXPECT_EQ(store.refresh(first["refreshToken"]).status, 200) << "refusals changed nothing";

    // Token times are whole seconds: the change comes a second after the sessions it ends.
    settings.clock->advance(std::chrono::milliseconds(1100));
    // The change is made with the first session's token and asks for new ones, which become the
    // only session left.
    const Reply updated = store.call(
        "update",
        {{"idToken", first["idToken"]}, {"password", "secret-2"}, {"returnSecureToken", true}});
    ASSERT_EQ(updated.status, 200) << updated.body;
    const Json u = updated.json();
    EXPECT_EQ(u["kind"], "identitytoolkit#SetAccountInfoResponse");
    EXPECT_EQ(u["localId"], uid);
    EXPECT_EQ(u["email"], "owner@shop.test");
    EXPECT_EQ(u["expiresIn"], "3600");
    // Neither the hash nor the new password itself may come back in the answer.
    EXPECT_FALSE(u.contains("passwordHash"));
    EXPECT_EQ(updated.body.find("secret-2"), std::string::npos);

    EXPECT_EQ(store.refresh(u["refreshToken"]).status, 200);
    EXPECT_EQ(store.readOwnNode(uid, u["idToken"]).status, 200);
    // Both earlier sessions end, including the one that made the change. Their ID tokens have most
    // of their hour left, but they were issued before the change and so count as expired.
    for (const auto* session : {&first, &second}) {
        expectAnswer(store.refresh((*session)["refreshToken"]), 400,
                     authError("INVALID_REFRESH_TOKEN"));
        expectAnswer(store.readOwnNode(uid, (*session)["idToken"]), 401, Json{{"error", kExpired}});
    }
    expectAnswer(store.call("lookup", {{"idToken", second["idToken"]}}), 400,
                 authError("TOKEN_EXPIRED"));
    expectAnswer(store.call("signInWithPassword", signInBody("owner@shop.test", "secret-1")), 400,
                 authError("INVALID_PASSWORD"));
    store.signIn("owner@shop.test", "secret-2");

    // The clock is not advanced before this second change, so it may fall in the same second as
    // the tokens in u. Only the refresh token, which does not depend on that second, is checked
    // afterwards.
    const Reply quiet = store.call("update", {{"idToken", u["idToken"]}, {"password", "secret-3"}});
    ASSERT_EQ(quiet.status, 200) << quiet.body;
    EXPECT_FALSE(quiet.json().contains("idToken")) << "no tokens unless asked for";
    expectAnswer(store.refresh(u["refreshToken"]), 400, authError("INVALID_REFRESH_TOKEN"));
    store.signIn("owner@shop.test", "secret-3");
}

TEST(AuthAccounts, AccountDeletion)
{
    AuthStore store;
    const Json owner = store.signUp("owner@shop.test", "secret-1");
    const std::string uid = owner["localId"];
    // Taken while the account exists, to show below that a pending code ends with its account.
    const std::string code = store.resetCode("owner@shop.test");
    const Reply deleted = store.call("delete", {{"idToken", owner["idToken"]}});
    expectAnswer(deleted, 200, Json{{"kind", "identitytoolkit#DeleteAccountResponse"}});

    // The token's signature and times are still good, so this refusal shows that the account is
    // looked up when a token is used. The database reports an unreadable token, the account
    // operations a missing user.
    expectAnswer(store.readOwnNode(uid, owner["idToken"]), 401, Json{{"error", kUnreadable}});
    expectAnswer(store.call("lookup", {{"idToken", owner["idToken"]}}), 400,
                 authError("USER_NOT_FOUND"));
    expectAnswer(store.call("delete", {{"idToken", owner["idToken"]}}), 400,
                 authError("USER_NOT_FOUND"));
    expectAnswer(store.refresh(owner["refreshToken"]), 400, authError("INVALID_REFRESH_TOKEN"));
    expectAnswer(store.call("signInWithPassword", signInBody("owner@shop.test", "secret-1")), 400,
                 authError("EMAIL_NOT_FOUND"));
    expectAnswer(store.call("resetPassword", {{"oobCode", code}, {"newPassword", "secret-2"}}), 400,
                 authError("INVALID_OOB_CODE"));

    // A sign-up with the same address and password gives a new uid. The old token names the old
    // uid and stays refused, so data under that node does not pass to the new account.
    const Json again = store.signUp("owner@shop.test", "secret-1");
    EXPECT_NE(again["localId"], uid) << "the address is free again, under a new account";
    expectAnswer(store.readOwnNode(uid, owner["idToken"]), 401, Json{{"error", kUnreadable}});
}

TEST(AuthAccounts, PasswordResetByMailCode)
{
    for (const bool privacy : {false, true}) {
        SCOPED_TRACE(privacy ? "e-mail privacy" : "plain errors");
        AuthStore store(privacy ? privateSettings() : quickSettings());
        const Json owner = store.signUp("owner@shop.test", "secret-1");

        // In milliseconds but cut to the whole second, so it can lie up to 999 ms before the
        // request.
        const std::int64_t before = nowSeconds() * 1000;
        expectAnswer(store.call("sendOobCode",
                                {{"requestType", "PASSWORD_RESET"}, {"email", "OWNER@shop.test"}}),
                     200,
                     Json{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"},
                          {"email", "owner@shop.test"}});
        const auto pending = AuthService::pendingResets(store.dataDir());
        ASSERT_EQ(pending.size(), 1u);
        const PendingReset reset = pending[0];
        EXPECT_EQ(reset.email, "owner@shop.test");
        EXPECT_GE(reset.code.size(), 32u);
        EXPECT_NE(reset.link.find("oobCode=" + reset.code), std::string::npos) << reset.link;
        // The expiry must lie an hour after the request. The five seconds of tolerance take in the
        // cut-off milliseconds and a slow run.
        EXPECT_NEAR(static_cast<double>(reset.expiresAtMs - before), 3600e3, 5e3);

        const Json checked = {{"kind", "identitytoolkit#ResetPasswordResponse"},
                              {"email", "owner@shop.test"},
                              {"requestType", "PASSWORD_RESET"}};
        // Without a new password the call only checks the code and tells whose it is. The answer
        // is the same as that of the reset itself.
        expectAnswer(store.call("resetPassword", {{"oobCode", reset.code}}), 200, checked);
        expectAnswer(
            store.call("resetPassword", {{"oobCode", reset.code}, {"newPassword", "short"}}), 400,
            authError("WEAK_PASSWORD : Password should be at least 6 characters"));
        EXPECT_EQ(AuthService::pendingResets(store.dataDir()).size(), 1u)
            << "checking the code or a weak password leaves it usable";
        expectAnswer(
            store.call("resetPassword", {{"oobCode", reset.code}, {"newPassword", "secret-2"}}),
            200, checked);
        // A code works once. Its second use gets the same refusal as a made-up code.
        expectAnswer(
            store.call("resetPassword", {{"oobCode", reset.code}, {"newPassword", "secret-3"}}),
            400, authError("INVALID_OOB_CODE"));
        EXPECT_TRUE(AuthService::pendingResets(store.dataDir()).empty());

        // A reset ends the sessions opened before it, just as a password update does.
        expectAnswer(store.refresh(owner["refreshToken"]), 400, authError("INVALID_REFRESH_TOKEN"));
        expectAnswer(store.call("signInWithPassword", signInBody("owner@shop.test", "secret-1")),
                     400, authError(privacy ? "INVALID_LOGIN_CREDENTIALS" : "INVALID_PASSWORD"));
        store.signIn("owner@shop.test", "secret-2");
    }
}

TEST(AuthAccounts, ResetCodesOfOneAccount)
{
    AuthSettings settings = quickSettings();
    // With a lifetime of one second, the step of 1100 ms below takes the code past its end without
    // any waiting.
    settings.resetCodeLifetimeSeconds = 1;
    settings.clock = std::make_shared<StoreClock>();
    AuthStore store(settings);
    store.signUp("owner@shop.test", "secret-1");
    store.signUp("other@shop.test", "secret-1");
    const std::string stale = store.resetCode("owner@shop.test");
    // These calls work on the folder without going through the server, so they must be handed the
    // same clock or they would not see the step in time.
    EXPECT_EQ(AuthService::pendingResets(store.dataDir(), *settings.clock).size(), 1u);
    settings.clock->advance(std::chrono::milliseconds(1100));
    expectAnswer(store.call("resetPassword", {{"oobCode", stale}, {"newPassword", "secret-2"}}),
                 400, authError("EXPIRED_OOB_CODE"));
    EXPECT_TRUE(AuthService::pendingResets(store.dataDir(), *settings.clock).empty())
        << "expired codes are not pending";
    // resetPassword returns an error text, or an empty string on success, so a non-empty result
    // means a refusal.
    EXPECT_NE(AuthService::resetPassword(store.dataDir(), stale, "secret-3", *settings.clock), "")
        << "nor taken from the command line";

    // The restart brings back the default code lifetime and a clock that is not advanced. The
    // accounts come from the folder, so both can be used again at once.
    store.restart(quickSettings());
    const std::string first = store.resetCode("owner@shop.test");
    const std::string second = store.resetCode("owner@shop.test");
    const std::string others = store.resetCode("other@shop.test");
    EXPECT_NE(first, second);
    // Using the newer code also ends the older one of the same account, as the next check shows.
    // The reset of the other account goes through after it.
    EXPECT_EQ(
        store.call("resetPassword", {{"oobCode", second}, {"newPassword", "secret-2"}}).status,
        200);
    expectAnswer(store.call("resetPassword", {{"oobCode", first}, {"newPassword", "secret-3"}}),
                 400, authError("INVALID_OOB_CODE"));
    EXPECT_EQ(
        store.call("resetPassword", {{"oobCode", others}, {"newPassword", "secret-4"}}).status, 200)
        << "another account's code is untouched";
    store.signIn("owner@shop.test", "secret-2");
    store.signIn("other@shop.test", "secret-4");
}

TEST(AuthAccounts, ResetFromTheCommandLine)
{
    AuthStore store;
    const Json owner = store.signUp("owner@shop.test", "secret-1");
    const std::string whileRunning = store.resetCode("owner@shop.test");
    // The reset is written to the folder while the server has it open. The server must notice,
    // since the refresh and the sign-in that follow go through it and expect the new state.
    EXPECT_EQ(AuthService::resetPassword(store.dataDir(), whileRunning, "secret-2"), "");
    EXPECT_NE(AuthService::resetPassword(store.dataDir(), whileRunning, "secret-3"), "");
    expectAnswer(store.refresh(owner["refreshToken"]), 400, authError("INVALID_REFRESH_TOKEN"));
    const Json signedIn = store.signIn("owner@shop.test", "secret-2");

    const std::string whileStopped = store.resetCode("owner@shop.test");
    store.stop();
    ASSERT_EQ(AuthService::pendingResets(store.dataDir()).size(), 1u);
    // A weak password and a wrong code are tried first, to show that neither uses up the pending
    // code, which then works.
    EXPECT_NE(AuthService::resetPassword(store.dataDir(), whileStopped, "short"), "");
    EXPECT_NE(AuthService::resetPassword(store.dataDir(), "made-up", "secret-4"), "");
    EXPECT_EQ(AuthService::resetPassword(store.dataDir(), whileStopped, "secret-4"), "");
    EXPECT_TRUE(AuthService::pendingResets(store.dataDir()).empty());

    store.start(quickSettings());
    store.signIn("owner@shop.test", "secret-4");
    // This session was opened under the password that was reset while the store was stopped, so
    // the reset must have ended it in the files too.
    expectAnswer(store.refresh(signedIn["refreshToken"]), 400, authError("INVALID_REFRESH_TOKEN"));

    // A folder that never held a store has no resets to list and refuses the code with an error
    // text rather than an exception.
    TempDir empty;
    EXPECT_TRUE(AuthService::pendingResets(empty.path()).empty());
    EXPECT_NE(AuthService::resetPassword(empty.path(), whileStopped, "secret-5"), "");
}

TEST(AuthAccounts, SignInLimitsPerAddress)
{
    AuthSettings settings = quickSettings();
    // Three failures within one second lock the pair of client address and account for one second.
    // A single step of 1100 ms therefore ends both the window and the lockout.
    settings.maxFailedSignIns = 3;
    settings.failureWindowSeconds = 1;
    settings.lockoutSeconds = 1;
    settings.clock = std::make_shared<StoreClock>();
    AuthStore store(settings);
    store.signUp("owner@shop.test", "secret-1");
    store.signUp("other@shop.test", "secret-1");
    const std::string target = accountsPath("signInWithPassword");
    // Goes through postFrom, since the count depends on the client's address and the usual helper
    // gives no choice of it.
    const auto attempt = [&](const std::string& from, const std::string& email,
                             const std::string& password) {
        return postFrom(from, store.port(), target, signInBody(email, password));
    };
    const Json wrong = authError("INVALID_PASSWORD");

    // A success forgets the failures before it.
    expectAnswer(attempt("127.0.0.1", "owner@shop.test", "wrong-1"), 400, wrong);
    expectAnswer(attempt("127.0.0.1", "owner@shop.test", "wrong-1"), 400, wrong);
    EXPECT_EQ(attempt("127.0.0.1", "owner@shop.test", "secret-1").status, 200);
    expectAnswer(attempt("127.0.0.1", "owner@shop.test", "wrong-1"), 400, wrong);
    expectAnswer(attempt("127.0.0.1", "owner@shop.test", "wrong-1"), 400, wrong);
    // Four failures have come from this address by now, more than the limit of three. The sign-in
    // works because the success in the middle set the count back, leaving two.
    EXPECT_EQ(attempt("127.0.0.1", "owner@shop.test", "secret-1").status, 200);

    // The third failure still gets the ordinary answer. The lockout shows from the next attempt
    // on, which is refused although its password is right.
    for (int i = 0; i < 3; ++i)
        expectAnswer(attempt("127.0.0.1", "owner@shop.test", "wrong-1"), 400, wrong);
    expectAnswer(attempt("127.0.0.1", "owner@shop.test", "secret-1"), 400, authError(kTooMany));
    // The other letter case names the same account, so it cannot be used to get around the count.
    expectAnswer(attempt("127.0.0.1", "OWNER@shop.test", "secret-1"), 400, authError(kTooMany));
    EXPECT_EQ(attempt("127.0.0.2", "owner@shop.test", "secret-1").status, 200)
        << "another address is not locked out";
    EXPECT_EQ(attempt("127.0.0.1", "other@shop.test", "secret-1").status, 200)
        << "another account is not locked out";
    // Two failures, one short of the limit, are left standing for the window check after the clock
    // moves.
    expectAnswer(attempt("127.0.0.2", "owner@shop.test", "wrong-1"), 400, wrong);
    expectAnswer(attempt("127.0.0.2", "owner@shop.test", "wrong-1"), 400, wrong);

    settings.clock->advance(std::chrono::milliseconds(1100));
    EXPECT_EQ(attempt("127.0.0.1", "owner@shop.test", "secret-1").status, 200)
        << "the lockout ends";
    // With the two earlier failures this would be the third and lock the pair. They are 1100 ms
    // old and the window is one second, so it counts as the first and the sign-in after it works.
    expectAnswer(attempt("127.0.0.2", "owner@shop.test", "wrong-1"), 400, wrong);
    EXPECT_EQ(attempt("127.0.0.2", "owner@shop.test", "secret-1").status, 200)
        << "failures older than the window are not counted";

    // An address without an account is counted in the same way, so the fourth attempt is locked
    // out rather than answered with EMAIL_NOT_FOUND.
    for (int i = 0; i < 3; ++i)
        expectAnswer(attempt("127.0.0.3", "nobody@shop.test", "wrong-1"), 400,
                     authError("EMAIL_NOT_FOUND"));
    expectAnswer(attempt("127.0.0.3", "nobody@shop.test", "wrong-1"), 400, authError(kTooMany));
}

TEST(AuthAccounts, SecretFileAndRestarts)
{
    AuthStore store;
    const Json owner = store.signUp("owner@shop.test", "secret-1");
    const std::string uid = owner["localId"];
    const std::filesystem::path secretFile = store.dataDir() / "token-secret";
    struct stat st {};
    ASSERT_EQ(::stat(secretFile.c_str(), &st), 0);
    // Only the owner of the file may read or write it, since whoever holds the secret can sign
    // tokens for any account.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string secret = readFile(secretFile);
    EXPECT_EQ(secret.size(), 32u);

    // Accounts are made under 1000 rounds and under 3000, and each is signed in under the other
    // setting. Changing the number must not lock out the passwords hashed before.
    AuthSettings slower = quickSettings();
    slower.pbkdf2Iterations = 3000;
    store.restart(slower);
    EXPECT_EQ(readFile(secretFile), secret) << "the secret is made once";
    EXPECT_EQ(store.readOwnNode(uid, owner["idToken"]).status, 200)
        << "a token from before the restart";
    EXPECT_EQ(store.refresh(owner["refreshToken"]).status, 200);
    store.signIn("owner@shop.test", "secret-1");
    store.signUp("second@shop.test", "secret-2");

    store.restart(quickSettings());
    store.signIn("owner@shop.test", "secret-1");
    store.signIn("second@shop.test", "secret-2");

    store.stop();
    // The rights are widened while the store is stopped, because it is the next start that is
    // expected to narrow them again.
    std::filesystem::permissions(secretFile, std::filesystem::perms(0644));
    store.start(quickSettings());
    ASSERT_EQ(::stat(secretFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "rights given to others are taken back";
    store.stop();

    // Half of the 32 bytes are cut off. The start must fail and leave the file, as a new secret
    // would end all sessions without a word. No server runs after the exception, so the next step
    // can call start directly.
    std::filesystem::resize_file(secretFile, 16);
    EXPECT_THROW(store.start(quickSettings()), std::runtime_error)
        << "a damaged secret is never replaced silently";
    // A file that is gone is treated differently from a damaged one: the store makes a new secret
    // and starts.
    std::filesystem::remove(secretFile);
    store.start(quickSettings());
    EXPECT_NE(readFile(secretFile), secret);
    // A new secret ends the old tokens.
    expectAnswer(store.readOwnNode(uid, owner["idToken"]), 401, Json{{"error", kUnreadable}});
}

TEST(AuthAccounts, PasswordsNeverStoredInTheClear)
{
    AuthStore store;
    // Each password enters by another route: sign-up, update and reset. They are unusual enough
    // not to turn up in the files by chance.
    const std::vector<std::string> passwords = {"first-Pa55word", "second-Pa55word",
                                                "third-Pa55word"};
    const Json owner = store.signUp("owner@shop.test", passwords[0]);
    const Reply updated = store.call(
        "update",
        {{"idToken", owner["idToken"]}, {"password", passwords[1]}, {"returnSecureToken", true}});
    ASSERT_EQ(updated.status, 200);
    const std::string code = store.resetCode("owner@shop.test");
    ASSERT_EQ(
        store.call("resetPassword", {{"oobCode", code}, {"newPassword", passwords[2]}}).status,
        200);
    // Gives a session that is still open, so its refresh token must be on disk in some form when
    // the files are searched.
    const Json last = store.signIn("owner@shop.test", passwords[2]);

    // Goes through every regular file below the data folder, whatever its name, so a file the
    // store adds later is searched as well.
    const auto scan = [&](const char* when) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(store.dataDir())) {
            if (!entry.is_regular_file())
                continue;
            const std::string bytes = readFile(entry.path());
            for (const auto& password : passwords)
                EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path() << " " << when;
            // Refresh tokens are kept as hashes only.
            EXPECT_EQ(bytes.find(last["refreshToken"].get<std::string>()), std::string::npos)
                << entry.path() << " " << when;
        }
    };
    scan("while the store runs");
    // The second search covers what is written or rewritten as the store shuts down.
    store.stop();
    scan("after it stopped");
}
