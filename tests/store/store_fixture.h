#pragma once

#include "engine/json_value.h"
#include "http/store_server.h"

#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tq::store::test {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct Reply {
    int status = 0; // 0: no answer
    std::string body;
    httplib::Headers headers;

    Json json() const { return Json::parse(body); }
    std::string header(const std::string& name) const;
};

// An account signed up on a store, with its current tokens.
struct Account {
    std::string email;
    std::string password;
    std::string uid;
    std::string idToken;
    std::string refreshToken;
};

inline constexpr const char* kApiKey = "test-api-key";
inline constexpr const char* kProjectId = "tallyquill-test";

// Settings for tests: fast password hashing, short tokens, a fixed project id.
StoreSettings testSettings();
// The same, with `faults` to refuse, delay or cut chosen requests.
StoreSettings faultySettings(std::shared_ptr<FaultHooks> faults);

// A store serving a temporary folder on a free loopback port, in this process.
class RunningStore {
public:
    RunningStore();
    // Folder, host and port are the fixture's own; the rest comes from `settings`.
    explicit RunningStore(StoreSettings settings);
    // Serves an existing folder (a restart).
    RunningStore(StoreSettings settings, const std::filesystem::path& dataDir);

    StoreServer& server() { return *m_server; }
    int port() const { return m_port; }

    // Stops serving, as a store that is shut down: its connections drop, its folder and port
    // stay its own. server() and the requests must wait for start().
    void stop();
    // Serves the same folder on the same port again, with the same settings.
    void start();
    bool isRunning() const { return m_server != nullptr; }

    Reply send(const std::string& method, const std::string& target, const std::string& body = {},
               const httplib::Headers& headers = {});
    Reply get(const std::string& target) { return send("GET", target); }
    Reply put(const std::string& target, const std::string& body)
    {
        return send("PUT", target, body);
    }
    // The same with `?auth=` (or `&auth=`) and the account's ID token added to the target.
    Reply send(const Account& as, const std::string& method, const std::string& target,
               const std::string& body = {}, const httplib::Headers& headers = {});

    // POST to an authentication operation ("signUp", "signInWithPassword", ...).
    Reply auth(const std::string& op, const Json& body);
    // A new account with a shop node of its own (its profile written).
    Account signUpOwner(const std::string& email, const std::string& password = "secret123");
    // A new account without a node, then its role record naming `owner`'s node, as the owner
    // writes it.
    Account signUpSubUser(const Account& owner, const std::string& email,
                          const std::string& password = "secret123");
    // The same, its role granting only `granted`.
    Account signUpSubUser(const Account& owner, const std::string& email,
                          const std::vector<std::string>& granted);
    Account signUp(const std::string& email, const std::string& password = "secret123");

    // Writes straight into the database, past the access rules (seeding); while stopped, into
    // the folder's database, as another program would.
    void seed(const Path& path, const Json& value);
    const std::filesystem::path& dataDir() const { return m_dataDir; }

private:
    TempDir m_dir;
    std::filesystem::path m_dataDir;
    StoreSettings m_settings; // as served, with the port taken
    int m_port = 0;
    std::unique_ptr<StoreServer> m_server;
};

// The fifteen permission flags of a role record, in the record's order.
const std::vector<std::string>& permissionFlags();
// A role record granting every permission.
Json roleRecord(const std::string& email, const std::string& ownerUid);
// A role record granting the permissions `granted` names, and no other.
Json roleRecord(const std::string& email, const std::string& ownerUid,
                const std::vector<std::string>& granted);
// What `owner` reads at `path` under its node ("" for the whole node; blanks as they stand).
Json storedAt(RunningStore& store, const Account& owner, const std::string& path);
// The shop's role records as its owner lists them; throws when the list is refused.
Json storedRoles(RunningStore& store, const Account& owner);
// How many records `owner` reads in `collection` of its node.
std::size_t countOf(RunningStore& store, const Account& owner, const std::string& collection);
// A product as the program stores it, "Article <code>" at 150 sold and 100 bought, with its
// serial numbers when given.
Json productRecord(const std::string& code, const std::string& stock, const Json& serials = {});
// A buyer or a supplier (`type` "Fournisseur") as the program stores it, owing `due`.
Json partyRecord(const std::string& name, const std::string& phone, const std::string& due,
                 const std::string& type);

// A shop profile as a shop that has sold for a while holds it: counters at 7, 8 and 9, an
// opening balance of 10000 and a running one of 34000 (as text when asked).
Json profileRecord(const std::string& pictureUrl, bool remainingAsText);

// Signs a new account up on the store at `port`; throws when refused.
Account signUpOn(int port, const std::string& email, const std::string& password = "secret123");
// Adds the token as the `auth` query parameter.
std::string withAuth(const std::string& target, const std::string& idToken);

// A request by a client of its own (one connection), for tests that use many.
Reply sendRequest(int port, const std::string& method, const std::string& target,
                  const std::string& body = {}, const httplib::Headers& headers = {});

} // namespace tq::store::test
