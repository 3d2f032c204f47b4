/*
 * Runs a real store inside the test process and gives the tests accounts, requests and sample
 * records to use against it. The requests made here end in sendRequest, which opens a client of
 * its own for the given port; signing up yields an Account whose token withAuth then puts on later
 * targets. Plain requests hand back whatever reply came, while the helpers that prepare accounts
 * throw unless the status is 200. The settings as served, with the port taken, are kept beside the
 * server, so that stop and start can alternate on one folder. Seeding goes to the database
 * directly instead of through a request.
 */
#include "store_fixture.h"

#include "engine/database.h"
#include "rules/indexes.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace tq::store::test {

namespace {
// Only a server ignores SIGPIPE by itself; a client writing to a closed socket must not die.
const bool kIgnoreSigpipe = [] {
    // This holds for the whole process: writing to a socket closed by its peer then fails with an
    // error code instead of ending the test program.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();
} // namespace

TempDir::TempDir()
{
    // mkdtemp overwrites the six X in place, so it needs a writable string, and the path may be
    // taken from it only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "tq-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // With an error code, a folder that can't be removed is left behind quietly; an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string Reply::header(const std::string& name) const
{
    // Header names compare without regard to case. A missing header and one with an empty value
    // both give an empty string.
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

StoreSettings testSettings()
{
    StoreSettings settings;
    settings.auth.projectId = kProjectId;
    settings.auth.pbkdf2Iterations = 1000;
    // No helper here renews an Account's tokens, so a test that uses one for more than 300 seconds
    // has to refresh it itself.
    settings.auth.tokenLifetimeSeconds = 300;
    settings.threads = 8;
    return settings;
}

StoreSettings faultySettings(std::shared_ptr<FaultHooks> faults)
{
    StoreSettings settings = testSettings();
    settings.faults = std::move(faults);
    return settings;
}

RunningStore::RunningStore()
    : RunningStore(testSettings())
{
}

// The empty path passed on selects the fixture's own temporary folder.
RunningStore::RunningStore(StoreSettings settings)
    : RunningStore(std::move(settings), {})
{
}

// A folder given by the caller outlives the fixture; only m_dir is removed. As m_dir is declared
// before m_server, it is destroyed after it, so the server is gone before its folder is deleted.
RunningStore::RunningStore(StoreSettings settings, const std::filesystem::path& dataDir)
{
    (void)kIgnoreSigpipe;
    m_dataDir = dataDir.empty() ? m_dir.path() / "data" : dataDir;
    settings.dataDir = m_dataDir;
    settings.host = "127.0.0.1";
    // Port 0 lets the system choose a free one. The number is read back from the server and stored
    // in m_settings, otherwise start() would come up on another port than the one port() reports.
    settings.port = 0;
    m_settings = settings;
    m_server = std::make_unique<StoreServer>(std::move(settings));
    m_port = m_server->port();
    m_settings.port = m_port;
}

void RunningStore::stop()
{
    // Only the server goes; m_settings and m_port stay for start(). Stopping twice does nothing
    // more.
    m_server.reset();
}

void RunningStore::start()
{
    // Does nothing while a server runs. The settings are not moved from, so this can be repeated
    // after each stop.
    if (!m_server)
        m_server = std::make_unique<StoreServer>(m_settings);
}

std::string withAuth(const std::string& target, const std::string& idToken)
{
    // "/u/Sales.json" gains "?auth=T", while "/u/Sales.json?orderBy=x" gains "&auth=T". The token
    // is appended as it stands, without percent-encoding.
    return target + (target.find('?') == std::string::npos ? "?auth=" : "&auth=") + idToken;
}

Reply RunningStore::send(const Account& as, const std::string& method, const std::string& target,
                         const std::string& body, const httplib::Headers& headers)
{
    return send(method, withAuth(target, as.idToken), body, headers);
}

namespace {

// The target of an authentication operation ("signUp", "token", ...), with the API key.
std::string authTarget(const std::string& op)
{
    // "token" has a path of its own; another operation follows "accounts:", so "signUp" gives
    // ".../v1/accounts:signUp?key=" and then the key.
    const std::string target = op == "token"
                                   ? std::string("/securetoken.googleapis.com/v1/token?key=")
                                   : "/identitytoolkit.googleapis.com/v1/accounts:" + op + "?key=";
    return target + kApiKey;
}

} // namespace

Reply RunningStore::auth(const std::string& op, const Json& body)
{
    return send("POST", authTarget(op), body.dump());
}

Account RunningStore::signUp(const std::string& email, const std::string& password)
{
    return signUpOn(port(), email, password);
}

Account signUpOn(int port, const std::string& email, const std::string& password)
{
    const Json body = {{"email", email}, {"password", password}, {"returnSecureToken", true}};
    // Takes a port instead of a RunningStore, so that it needs nothing but a listening store.
    const Reply reply = sendRequest(port, "POST", authTarget("signUp"), body.dump());
    if (reply.status != 200)
        throw std::runtime_error("sign-up failed: " + reply.body);
    const Json answer = reply.json();
    return {email, password, answer.at("localId").get<std::string>(),
            answer.at("idToken").get<std::string>(), answer.at("refreshToken").get<std::string>()};
}

Account RunningStore::signUpOwner(const std::string& email, const std::string& password)
{
    // The account comes first because its uid names the node and its token authorises the profile
    // write.
    Account owner = signUp(email, password);
    const Reply profile = send(owner, "PUT", "/" + owner.uid + "/Personal%20Information.json",
                               Json{{"companyName", "Boutique " + email},
                                    {"saleInvoiceCounter", 1},
                                    {"purchaseInvoiceCounter", 1},
                                    {"dueInvoiceCounter", 1},
                                    {"shopOpeningBalance", 0},
                                    {"remainingShopBalance", 0}}
                                   .dump());
    if (profile.status != 200)
        throw std::runtime_error("profile write failed: " + profile.body);
    return owner;
}

namespace {

// A new account, then its role record granting `granted` in `owner`'s node, as the owner
// writes it.
Account signUpUnder(RunningStore& store, const Account& owner, const std::string& email,
                    const std::string& password, const std::vector<std::string>& granted)
{
    // The sub-user must exist before its role, since the record is keyed by its uid; the owner's
    // token writes it. The returned uid is the sub-user's own, whereas the shop's data lies under
    // the owner's uid.
    Account sub = store.signUp(email, password);
    const Reply role = store.send(owner, "PUT", "/Admin%20Panel/User%20Role/" + sub.uid + ".json",
                                  roleRecord(email, owner.uid, granted).dump());
    if (role.status != 200)
        throw std::runtime_error("role write failed: " + role.body);
    return sub;
}

} // namespace

Account RunningStore::signUpSubUser(const Account& owner, const std::string& email,
                                    const std::string& password)
{
    return signUpUnder(*this, owner, email, password, permissionFlags());
}

Account RunningStore::signUpSubUser(const Account& owner, const std::string& email,
                                    const std::vector<std::string>& granted)
{
    return signUpUnder(*this, owner, email, "secret123", granted);
}

void RunningStore::seed(const Path& path, const Json& value)
{
    const auto write = [&](Database& db) {
        auto txn = db.write();
        txn->set(path, normalize(value));
        txn->commit();
    };
    // A running store is seeded through the database it already has open, so no second one is
    // opened on the same folder.
    if (m_server) {
        write(m_server->database());
        return;
    }
    // Lives only until this function returns, so it is closed again before a later start() opens
    // the folder.
    Database db(Database::Options{m_dataDir, declaredIndexes()});
    write(db);
}

const std::vector<std::string>& permissionFlags()
{
    static const std::vector<std::string> flags = {"salePermission",
                                                   "partiesPermission",
                                                   "purchasePermission",
                                                   "productPermission",
                                                   "profileEditPermission",
                                                   "addExpensePermission",
                                                   "lossProfitPermission",
                                                   "dueListPermission",
                                                   "stockPermission",
                                                   "reportsPermission",
                                                   "salesListPermission",
                                                   "purchaseListPermission",
                                                   "dailyTransActionPermission",
                                                   "incomePermission",
                                                   "ledgerPermission"};
    return flags;
}

Json roleRecord(const std::string& email, const std::string& ownerUid)
{
    return roleRecord(email, ownerUid, permissionFlags());
}

Json roleRecord(const std::string& email, const std::string& ownerUid,
                const std::vector<std::string>& granted)
{
    Json role = {{"email", email}, {"userTitle", "Caissier"}, {"databaseId", ownerUid}};
    // Each flag is written, as false when not granted: with only "salePermission" granted, the
    // other fourteen are false. A granted name outside permissionFlags() is silently left out.
    for (const std::string& flag : permissionFlags())
        role[flag] = std::find(granted.begin(), granted.end(), flag) != granted.end();
    role["userRoleName"] = "Caisse";
    return role;
}

Json storedAt(RunningStore& store, const Account& owner, const std::string& path)
{
    std::string target = "/" + owner.uid;
    if (!path.empty())
        target += "/" + path;
    // Only blanks are encoded, so other reserved characters must come already encoded. For uid
    // "u1", "Personal Information" becomes "/u1/Personal%20Information.json" and an empty path
    // "/u1.json". The search can restart from the beginning because the replacement holds no
    // blank.
    for (std::size_t at = target.find(' '); at != std::string::npos; at = target.find(' '))
        target.replace(at, 1, "%20");
    // The status is not checked: a refusal's JSON body is returned like data, and an empty body,
    // as when no answer came, makes the parse throw.
    return store.send(owner, "GET", target + ".json").json();
}

Json storedRoles(RunningStore& store, const Account& owner)
{
    // The %22 are the quotes that make both query values JSON strings. As the target already has a
    // query, the token is added with "&auth=".
    const Reply reply = store.send(
        owner, "GET",
        "/Admin%20Panel/User%20Role.json?orderBy=%22databaseId%22&equalTo=%22" + owner.uid + "%22");
    if (reply.status != 200)
        throw std::runtime_error("role list refused: " + reply.body);
    return reply.json();
}

std::size_t countOf(RunningStore& store, const Account& owner, const std::string& collection)
{
    const Json stored = storedAt(store, owner, collection);
    // Counts direct children, so a collection never written, read as null, gives 0.
    return stored.is_null() ? 0 : stored.size();
}

Json productRecord(const std::string& code, const std::string& stock, const Json& serials)
{
    Json record = {{"productName", "Article " + code},
                   {"productCategory", "Divers"},
                   {"productCode", code},
                   {"productStock", stock},
                   {"productSalePrice", "150"},
                   {"productPurchasePrice", "100"},
                   {"productPicture", ""}};
    // A null, which is also the default, leaves the key out altogether; an empty array is still
    // stored.
    if (!serials.is_null())
        record["serialNumber"] = serials;
    return record;
}

Json partyRecord(const std::string& name, const std::string& phone, const std::string& due,
                 const std::string& type)
{
    // Amounts are text here, "0" included, unlike the numbers in profileRecord.
    return {{"customerName", name}, {"phoneNumber", phone},  {"type", type},
            {"profilePicture", ""}, {"emailAddress", ""},    {"customerAddress", ""},
            {"due", due},           {"openingBalance", "0"}, {"remainedBalance", "0"}};
}

Json profileRecord(const std::string& pictureUrl, bool remainingAsText)
{
    Json profile = {{"phoneNumber", 700000},
                    {"companyName", "Boutique"},
                    {"pictureUrl", pictureUrl},
                    {"businessCategory", "Bars"},
                    {"language", ""},
                    {"countryName", "Côte d'Ivoire"},
                    {"saleInvoiceCounter", 7},
                    {"purchaseInvoiceCounter", 8},
                    {"dueInvoiceCounter", 9},
                    {"shopOpeningBalance", 10000},
                    {"remainingShopBalance", 34000}};
    // Replaces the number 34000 under the same key, so the field changes type but not value.
    if (remainingAsText)
        profile["remainingShopBalance"] = "34000";
    return profile;
}

Reply RunningStore::send(const std::string& method, const std::string& target,
                         const std::string& body, const httplib::Headers& headers)
{
    return sendRequest(port(), method, target, body, headers);
}

Reply sendRequest(int port, const std::string& method, const std::string& target,
                  const std::string& body, const httplib::Headers& headers)
{
    // A new client for each call means that tests sending from several threads share no
    // connection.
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    httplib::Request req;
    req.method = method;
    req.path = target;
    req.headers = headers;
    req.body = body;
    // A caller's own Content-Type is kept, so a test can send another one; a request without a
    // body gets none.
    if (!body.empty() && !req.has_header("Content-Type"))
        req.headers.emplace("Content-Type", "application/json");
    auto result = client.send(req);
    Reply reply;
    // When the exchange fails, for instance after 30 seconds without data, the reply keeps status
    // 0 and an empty body. Nothing is thrown, so callers have to look at the status.
    if (result) {
        reply.status = result->status;
        reply.body = result->body;
        reply.headers = result->headers;
    }
    return reply;
}

} // namespace tq::store::test
