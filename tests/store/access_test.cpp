/*
 * Runs the store over HTTP as several accounts and checks who may read or write what, that refused
 * requests leave the data as it was, and which tokens are honoured. The table test turns a JSON
 * row into one or more requests, groups them by the sub-user's permissions, seeds the matching
 * data and sends them in turn. The fixture signs up the accounts first, because their uids are
 * needed to fill in the marks in the table and to key the seeded data. The other tests send their
 * own requests, one of them to a second store whose log is captured.
 */
#include "store_fixture.h"

#include "engine/database.h"
#include "http/fault_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

using namespace tq::store;
using namespace tq::store::test;

namespace {

// Puts the uid of an account wherever its name stands in braces, so "/{owner}/Products.json"
// becomes "/" plus the owner's uid plus "/Products.json". The search resumes at the start of the
// inserted uid, so a uid must not contain its own mark or the loop would not end.
std::string substitute(std::string text, const std::map<std::string, Account>& accounts)
{
    for (const auto& [name, account] : accounts) {
        const std::string mark = "{" + name + "}";
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), account.uid);
    }
    return text;
}

// The shops, entries and roles every case starts from; the sub-user's role grants `granted`.
Json startingData(const std::map<std::string, Account>& accounts,
                  const std::vector<std::string>& granted)
{
    // The at() lookups throw on a missing name, so the fixture must have signed up the accounts
    // before this runs.
    const auto& owner = accounts.at("owner").uid;
    const auto& other = accounts.at("other").uid;
    Json data;
    data[owner] = Json::parse(R"({
        "Personal Information": {"companyName": "Boutique A", "remainingShopBalance": 1000,
            "saleInvoiceCounter": 5, "purchaseInvoiceCounter": 3, "dueInvoiceCounter": 2},
        "Products": {"p1": {"productName": "Riz", "productStock": "10", "serialNumber": ["A1", "A2"]}},
        "Categories": {"k1": {"categoryName": "Riz"}},
        "Brands": {"br1": {"brandName": "Uncle"}},
        "Units": {"u1": {"unitName": "Kg"}},
        "Customers": {
            "c1": {"customerName": "Awa", "phoneNumber": "770000001", "type": "Détaillant",
                   "due": "200", "remainedBalance": "50"},
            "c2": {"customerName": "Moussa", "phoneNumber": "770000003", "type": "Fournisseur",
                   "due": "100"}},
        "Sales Transition": {"s1": {"totalAmount": 1000, "dueAmount": 200, "isPaid": false,
                                    "invoiceNumber": "5"}},
        "Purchase Transition": {"b1": {"totalAmount": 500, "dueAmount": 100, "isPaid": false,
                                       "invoiceNumber": "3"}},
        "Daily Transaction": {"e1": {"type": "Vente", "paymentIn": 1000}},
        "Due Transaction": {"d1": {"payDueAmount": 200}},
        "Expense": {"x1": {"amount": "300", "expenseFor": "Loyer"}},
        "Expense Category": {"xc1": {"categoryName": "Loyer"}},
        "Income": {"i1": {"amount": "150", "incomeFor": "Divers"}},
        "Income Category": {"ic1": {"categoryName": "Divers"}}
    })");
    data[other] = {{"Personal Information", {{"companyName", "Boutique B"}}}};
    // Roles sit outside the shops' own nodes, keyed by the uid of the sub-user and naming the shop
    // owner they belong to.
    data["Admin Panel"]["User Role"][accounts.at("sub").uid] =
        roleRecord("sub@example.com", owner, granted);
    data["Admin Panel"]["User Role"][accounts.at("otherSub").uid] =
        roleRecord("othersub@example.com", other);
    return data;
}

// One request of the table, as one account under one role of the sub-user.
struct Asked {
    std::string name;
    std::string as;
    bool allowed = false;
    // Also the key by which the table test groups requests, so two requests with equal lists share
    // one seeding.
    std::vector<std::string> granted;
};

// A row as the requests it stands for: itself, or a row with "grants" asked as the owner and
// as the sub-user under roles of no permission, of each permission alone and of all of them.
std::vector<Asked> expand(const Json& row)
{
    const std::string name = row.at("name");
    // A row without "grants" names its account and outcome itself. The sub-user's role then holds
    // all the flags, which matters only if that account is the sub-user.
    if (!row.contains("grants"))
        return {{name, row.at("as"), row.at("allowed").get<bool>(), permissionFlags()}};
    // With "every member" the list becomes all the flags and even the role with no permission is
    // allowed. With an explicit list that role is refused, and an empty list refuses the sub-user
    // under every role.
    const bool every = row.at("grants") == "every member";
    const std::vector<std::string> listed =
        every ? permissionFlags() : row.at("grants").get<std::vector<std::string>>();
    std::vector<Asked> asked = {
        {name + " (owner)", "owner", row.at("owner").get<bool>(), permissionFlags()},
        {name + " (no permission)", "sub", every, {}},
        {name + " (every permission)", "sub", !listed.empty(), permissionFlags()},
    };
    // With a list naming one flag, the request under that flag alone is allowed and those under
    // each other flag are refused. A row therefore yields three requests plus one per flag.
    for (const std::string& flag : permissionFlags()) {
        const bool allowed = std::find(listed.begin(), listed.end(), flag) != listed.end();
        asked.push_back({name + " (" + flag + ")", "sub", allowed, {flag}});
    }
    return asked;
}

// Each test gets its own store and newly signed-up accounts, so no data or uid carries over
// between tests.
class Access : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"owner", "sub", "other", "otherSub", "fresh"})
            accounts[name] = store.signUp(std::string(name) + "@example.com");
        // The empty token is what makes sendAs leave out the credentials.
        accounts["anonymous"] = Account{};
    }

    // Reads the whole database from the engine, past HTTP and the access rules, so it shows the
    // true state even after a refused request.
    Json stored() { return store.server().database().read()->read({}); }

    Reply sendAs(const std::string& who, const std::string& method, const std::string& path,
                 const std::string& body = {})
    {
        const Account& as = accounts.at(who);
        return as.idToken.empty() ? store.send(method, path, body)
                                  : store.send(as, method, path, body);
    }

    RunningStore store;
    std::map<std::string, Account> accounts;
};

TEST_F(Access, CasesOfTheSharedTable)
{
    std::ifstream file(TQ_ACCESS_CASES);
    ASSERT_TRUE(file) << TQ_ACCESS_CASES;
    const Json table = Json::parse(file);
    // Asked role by role, so that the data is seeded again only after a write that changed it.
    std::map<std::vector<std::string>, std::vector<std::pair<const Json*, Asked>>> byRole;
    // The groups keep pointers into the table, which is const and outlives them, so the rows must
    // not be copied or moved meanwhile.
    for (const auto& row : table.at("cases")) {
        for (Asked& asked : expand(row))
            byRole[asked.granted].emplace_back(&row, std::move(asked));
    }
    for (const auto& [granted, requests] : byRole) {
        // The seeded data goes through the same normalisation before it is compared, because the
        // store may hold an equal value in another form than the literal above.
        const Json start =
            normalize(Json::parse(substitute(startingData(accounts, granted).dump(), accounts)));
        bool seeded = false;
        for (const auto& [row, asked] : requests) {
            SCOPED_TRACE(asked.name);
            // Seeding is skipped while the data is known to equal the start, which holds after an
            // allowed GET or a refusal.
            if (!seeded)
                store.seed({}, start);
            const std::string method = row->at("method");
            const std::string path = substitute(row->at("path"), accounts);
            const std::string body =
                row->contains("body") ? substitute(row->at("body").dump(), accounts) : "";
            const Reply reply = sendAs(asked.as, method, path, body);
            if (asked.allowed) {
                EXPECT_EQ(reply.status, 200) << reply.body;
                // An allowed request other than GET may have changed the data, so the next one
                // needs a new seed.
                seeded = method == "GET";
            } else {
                EXPECT_EQ(reply.status, 401) << reply.body;
                EXPECT_EQ(reply.body, R"({"error":"Permission denied"})");
                EXPECT_EQ(stored(), start) << "a refused request changed the data";
                seeded = true;
            }
        }
    }
}

// The update joins a sale, a daily entry and a balance increment in one PATCH. Sending it again
// must not apply even the increment alone, as happens when a client repeats a request whose answer
// it lost.
TEST_F(Access, TheSameUpdateSentTwiceIsRefusedWholeTheSecondTime)
{
    const Account& owner = accounts.at("owner");
    const std::string update =
        Json{{"Sales Transition/s1", {{"totalAmount", 500}}},
             {"Daily Transaction/e2", {{"type", "Vente"}, {"paymentIn", 500}}},
             {"Personal Information/remainingShopBalance", {{".sv", {{"increment", 500}}}}}}
            .dump();
    const std::string node = "/" + owner.uid + ".json";
    ASSERT_EQ(store.send(owner, "PATCH", node, update).status, 200);
    const Json afterFirst = stored();
    const Reply second = store.send(owner, "PATCH", node, update);
    EXPECT_EQ(second.status, 401);
    EXPECT_EQ(stored(), afterFirst) << "the balance moved twice";
    // Nothing is seeded here, so the increment starts from no balance and 0 + 500 gives 500. A
    // second pass would give 1000.
    EXPECT_EQ(afterFirst[owner.uid]["Personal Information"]["remainingShopBalance"], 500);
}

TEST_F(Access, TokensAreChecked)
{
    const Account& owner = accounts.at("owner");
    const std::string path = "/" + owner.uid + ".json";
    const std::string token = owner.idToken;
    std::string tampered = token;
    // The replacement differs from the old character in either case. The middle is used because
    // the last character of a base64url signature can carry spare bits, where a change need not
    // alter the decoded bytes.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string token;
        int status;
    };
    const Case cases[] = {
        {"valid token", token, 200},
        {"garbage", "not-a-token", 401},
        {"tampered", tampered, 401},
        {"signature cut off", token.substr(0, token.rfind('.') + 1), 401},
        {"another account's token on this node", accounts.at("other").idToken, 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.send("GET", withAuth(path, c.token)).status, c.status);
    }
    EXPECT_EQ(store.send("GET", withAuth(path, "bad")).body,
              R"({"error":"Could not parse auth token."})");
}

TEST_F(Access, LogsCarryNeitherTokensNorPasswords)
{
    // Lines and mutex are declared before the store, so they outlive it and its log callback can
    // still use them while it shuts down.
    std::vector<std::string> lines;
    std::mutex mutex;
    StoreSettings settings = testSettings();
    settings.log = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    RunningStore logged(settings);
    const Account owner = logged.signUp("logged@example.com", "motdepasse-9");
    logged.send(owner, "PUT", "/" + owner.uid + "/a.json", "1");
    logged.send(owner, "GET", "/" + owner.uid + "/a.json?print=pretty");
    logged.auth(
        "signInWithPassword",
        {{"email", owner.email}, {"password", "wrong-password"}, {"returnSecureToken", true}});
    logged.auth("token", {});
    // Declared after the store, this lock is released before the store is destroyed, so a line
    // logged during shutdown does not wait on it for good.
    std::lock_guard lock(mutex);
    // Without a single line the checks below would pass without testing anything.
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        // These 20 characters encode the first 15 bytes of the token's JSON header, which the
        // store's tokens have in common, so a shortened token or one from another session is found
        // too.
        EXPECT_EQ(line.find(owner.idToken.substr(0, 20)), std::string::npos) << line;
        EXPECT_EQ(line.find(owner.refreshToken), std::string::npos) << line;
        EXPECT_EQ(line.find("motdepasse"), std::string::npos) << line;
        EXPECT_EQ(line.find("wrong-password"), std::string::npos) << line;
        // Query strings carry the token and the API key, so no part of one may be logged, not even
        // a harmless print option.
        EXPECT_EQ(line.find("?"), std::string::npos) << line;
    }
}

} // namespace
