#include "store_fixture.h"

#include "engine/database.h"
#include "http/fault_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace tq::store;
using namespace tq::store::test;

namespace {

std::string substitute(std::string text, const std::map<std::string, Account>& accounts)
{
    for (const auto& [name, account] : accounts) {
        const std::string mark = "{" + name + "}";
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), account.uid);
    }
    return text;
}

// The shops, entries and roles every case starts from.
Json startingData(const std::map<std::string, Account>& accounts)
{
    const auto& owner = accounts.at("owner").uid;
    const auto& other = accounts.at("other").uid;
    Json data;
    data[owner] = {{"Personal Information", {{"companyName", "Boutique A"}}},
                   {"Products", {{"p1", {{"productName", "Riz"}, {"productStock", "10"}}}}},
                   {"Daily Transaction", {{"e1", {{"type", "Vente"}, {"paymentIn", 1000}}}}},
                   {"Due Transaction", {{"d1", {{"payDueAmount", 200}}}}}};
    data[other] = {{"Personal Information", {{"companyName", "Boutique B"}}}};
    data["Admin Panel"]["User Role"][accounts.at("sub").uid] = roleRecord("sub@example.com", owner);
    data["Admin Panel"]["User Role"][accounts.at("otherSub").uid] =
        roleRecord("othersub@example.com", other);
    return data;
}

class Access : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"owner", "sub", "other", "otherSub", "fresh"})
            accounts[name] = store.signUp(std::string(name) + "@example.com");
        accounts["anonymous"] = Account{};
    }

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
    const Json start = normalize(Json::parse(substitute(startingData(accounts).dump(), accounts)));
    for (const auto& row : table.at("cases")) {
        const std::string name = row.at("name");
        SCOPED_TRACE(name);
        store.seed({}, start);
        const std::string path = substitute(row.at("path"), accounts);
        const std::string body =
            row.contains("body") ? substitute(row.at("body").dump(), accounts) : std::string();
        const Reply reply = sendAs(row.at("as"), row.at("method"), path, body);
        if (row.at("allowed").get<bool>()) {
            EXPECT_EQ(reply.status, 200) << reply.body;
        } else {
            EXPECT_EQ(reply.status, 401) << reply.body;
            EXPECT_EQ(reply.body, R"({"error":"Permission denied"})");
            EXPECT_EQ(stored(), start) << "a refused request changed the data";
        }
    }
}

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
    EXPECT_EQ(afterFirst[owner.uid]["Personal Information"]["remainingShopBalance"], 500);
}

TEST_F(Access, TokensAreChecked)
{
    const Account& owner = accounts.at("owner");
    const std::string path = "/" + owner.uid + ".json";
    const std::string token = owner.idToken;
    std::string tampered = token;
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
    std::lock_guard lock(mutex);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(owner.idToken.substr(0, 20)), std::string::npos) << line;
        EXPECT_EQ(line.find(owner.refreshToken), std::string::npos) << line;
        EXPECT_EQ(line.find("motdepasse"), std::string::npos) << line;
        EXPECT_EQ(line.find("wrong-password"), std::string::npos) << line;
        EXPECT_EQ(line.find("?"), std::string::npos) << line;
    }
}

} // namespace
