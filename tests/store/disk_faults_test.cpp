// The store on a disk that fills, a database file damaged while serving, and a data folder that
// can no longer be written: nothing acknowledged is lost, the client is told what happened, and
// the log says what to do.

#include "engine/store_health.h"
#include "fault_vfs.h"
#include "raw_client.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace tq::store::test {

namespace {

// The lines a store logs, kept for the test to read.
class LogLines {
public:
    std::function<void(const std::string&)> sink()
    {
        return [this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        };
    }
    // How many lines hold `text`.
    std::size_t count(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        return static_cast<std::size_t>(
            std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            }));
    }
    std::string all()
    {
        std::lock_guard lock(m_mutex);
        std::string out;
        for (const auto& line : m_lines)
            out += line + "\n";
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Settings whose log goes to `lines`, for a store over the file system that fails on demand.
StoreSettings faultyDiskSettings(LogLines& lines)
{
    installFaultVfs();
    StoreSettings s = testSettings();
    s.log = lines.sink();
    return s;
}

Json errorOf(const Reply& reply)
{
    return Json::parse(reply.body).at("error");
}

Json signInBody(const Account& account)
{
    return {{"email", account.email}, {"password", account.password}, {"returnSecureToken", true}};
}

// The product "p1" of the owner's shop, stored before any fault.
bool storesOneProduct(RunningStore& store, const Account& owner)
{
    return store
               .send(owner, "PUT", "/" + owner.uid + "/Products/p1.json",
                     R"({"productName":"Riz"})")
               .status == 200;
}

Reply refresh(RunningStore& store, const std::string& refreshToken)
{
    return store.auth("token", {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}});
}

// A shop with one product, on a disk the test makes fail.
class FaultyDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = store.signUpOwner("owner@example.com");
        node = "/" + owner.uid;
        ASSERT_TRUE(storesOneProduct(store, owner));
    }
    LogLines lines;
    RunningStore store{faultyDiskSettings(lines)};
    Account owner;
    std::string node;
};

TEST_F(FaultyDiskTest, aFullDiskAnswersWrites507WhileReadsAndSignInGoOnThenWritesResume)
{
    std::string heldToken;
    {
        const ArmedDiskFault full(DiskFault::Full);
        // Every kind of write, several times: each refused, one log line for them all.
        for (int i = 0; i < 3; ++i) {
            for (const auto& [method, target, body] : std::vector<std::array<std::string, 3>>{
                     {"PUT", node + "/Products/p2.json", R"({"productName":"Mil"})"},
                     {"PATCH", node + ".json", R"({"Products/p1/productStock":"4"})"},
                     {"POST", node + "/Expense.json", R"({"amount":"5"})"},
                     {"DELETE", node + "/Products/p1.json", ""}}) {
                const Reply refused = store.send(owner, method, target, body);
                EXPECT_EQ(refused.status, 507) << method << " " << refused.body;
                EXPECT_EQ(errorOf(refused), "Insufficient storage");
            }
        }
        EXPECT_EQ(lines.count("is full"), 1u) << lines.all();
        EXPECT_EQ(lines.count(store.dataDir().string()), 1u) << lines.all();

        // Reads go on, and what was acknowledged is there.
        const Reply read = store.send(owner, "GET", node + "/Products.json");
        ASSERT_EQ(read.status, 200);
        EXPECT_EQ(read.json(), Json::parse(R"({"p1":{"productName":"Riz"}})"));

        // An owner signs in without a write, and the session holds for a refresh.
        const Reply signedIn = store.auth("signInWithPassword", signInBody(owner));
        ASSERT_EQ(signedIn.status, 200) << signedIn.body;
        heldToken = signedIn.json().at("refreshToken").get<std::string>();
        const std::string idToken = signedIn.json().at("idToken").get<std::string>();
        EXPECT_EQ(store.get(withAuth(node + "/Products/p1.json", idToken)).status, 200);
        EXPECT_EQ(refresh(store, heldToken).status, 200);
        EXPECT_EQ(lines.count("has room again"), 0u) << lines.all();

        // A sign-up cannot do without its write.
        const Reply signUp =
            store.auth("signUp", {{"email", "new@example.com"}, {"password", "secret123"}});
        EXPECT_EQ(signUp.status, 507) << signUp.body;
        EXPECT_EQ(errorOf(signUp).at("code"), 507);
        EXPECT_EQ(errorOf(signUp).at("message").get<std::string>().rfind("INSUFFICIENT_STORAGE", 0),
                  0u);
    }

    // Room again: writes resume without a restart, and the log says so.
    EXPECT_EQ(
        store.send(owner, "PUT", node + "/Products/p2.json", R"({"productName":"Mil"})").status,
        200);
    EXPECT_EQ(lines.count("has room again"), 1u) << lines.all();
    EXPECT_EQ(store.send(owner, "GET", node + "/Products/p2/productName.json").json(), "Mil");
    EXPECT_EQ(
        store.auth("signUp", {{"email", "new@example.com"}, {"password", "secret123"}}).status,
        200);

    // The session held while the disk was full is stored at its next refresh and outlives a
    // restart.
    ASSERT_EQ(refresh(store, heldToken).status, 200);
    store.stop();
    store.start();
    EXPECT_EQ(refresh(store, heldToken).status, 200);
}

// A small tmpfs, where the test may mount one.
class TmpfsMount {
public:
    TmpfsMount(std::filesystem::path at, const char* options)
        : m_at(std::move(at))
    {
        std::filesystem::create_directories(m_at);
        m_mounted = ::mount("tmpfs", m_at.c_str(), "tmpfs", 0, options) == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_at;
    bool m_mounted = false;
};

// Fills the file system of `file` to its last byte.
void fill(const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary);
    const std::string block(64 * 1024, 'f');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
        out.flush();
    out.close();
    // The last bytes that a block did not fit.
    std::ofstream rest(file, std::ios::binary | std::ios::app);
    while (rest.put('f'))
        rest.flush();
}

TEST(RealFullDiskTest, aFileSystemFilledUpAnswers507ThenTakesWritesAgain)
{
    const TempDir dir;
    const TmpfsMount disk(dir.path() / "disk", "size=4m");
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    LogLines lines;
    StoreSettings settings = testSettings();
    settings.log = lines.sink();
    RunningStore store(settings, dir.path() / "disk" / "data");
    const Account owner = store.signUpOwner("tmpfs@example.com");
    const std::string node = "/" + owner.uid;
    ASSERT_TRUE(storesOneProduct(store, owner));

    fill(dir.path() / "disk" / "filler");
    const std::string large = Json{{"productName", std::string(400 * 1024, 'x')}}.dump();
    const Reply refused = store.send(owner, "PUT", node + "/Products/p2.json", large);
    EXPECT_EQ(refused.status, 507) << refused.body << "\n" << lines.all();
    EXPECT_EQ(store.send(owner, "GET", node + "/Products/p1/productName.json").json(), "Riz");
    EXPECT_EQ(store.auth("signInWithPassword", signInBody(owner)).status, 200);
    EXPECT_EQ(lines.count("is full"), 1u) << lines.all();

    std::filesystem::remove(dir.path() / "disk" / "filler");
    EXPECT_EQ(store.send(owner, "PUT", node + "/Products/p2.json", large).status, 200);
    EXPECT_EQ(lines.count("has room again"), 1u) << lines.all();
    store.stop();
}

TEST_F(FaultyDiskTest, aSessionHeldInMemoryEndsWithAPasswordChange)
{
    std::string heldToken;
    {
        const ArmedDiskFault full(DiskFault::Full);
        const Reply signedIn = store.auth("signInWithPassword", signInBody(owner));
        ASSERT_EQ(signedIn.status, 200);
        heldToken = signedIn.json().at("refreshToken").get<std::string>();
    }
    const Reply changed = store.auth(
        "update",
        {{"idToken", owner.idToken}, {"password", "another123"}, {"returnSecureToken", true}});
    ASSERT_EQ(changed.status, 200) << changed.body;
    const Reply refused = refresh(store, heldToken);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(errorOf(refused).at("message"), "INVALID_REFRESH_TOKEN");
}

// A folder whose disk went away while the store served it.
TEST_F(FaultyDiskTest, aDiskGoneMakesTheStoreReadOnlyWithoutEndingIt)
{
    {
        const ArmedDiskFault gone(DiskFault::Gone);
        const Reply first = store.send(owner, "PUT", node + "/Products/p2.json", R"({"a":1})");
        EXPECT_EQ(first.status, 503) << first.body;
        EXPECT_NE(errorOf(first).get<std::string>().find("read-only"), std::string::npos);
        EXPECT_EQ(lines.count("can no longer be written"), 1u) << lines.all();
    }
    // Read-only until a restart, even once the disk is back; reads go on.
    for (int i = 0; i < 3; ++i) {
        const Reply refused =
            store.send(owner, "PATCH", node + ".json", R"({"Products/p3":{"a":1}})");
        EXPECT_EQ(refused.status, 503);
        EXPECT_EQ(errorOf(refused), errors::kReadOnlyUnwritable);
    }
    EXPECT_EQ(
        store.auth("signUp", {{"email", "new@example.com"}, {"password", "secret123"}}).status,
        503);
    EXPECT_EQ(store.send(owner, "GET", node + "/Products/p1/productName.json").json(), "Riz");
    EXPECT_EQ(store.auth("signInWithPassword", signInBody(owner)).status, 200);
    EXPECT_EQ(lines.count("can no longer be written"), 1u) << lines.all();

    store.stop();
    store.start();
    EXPECT_EQ(store.send(owner, "PUT", node + "/Products/p2.json", R"({"a":1})").status, 200);
}

// The data folder removed (renamed away) while serving: the store notices instead of writing
// into files nobody will find again.
TEST_F(FaultyDiskTest, aFolderRemovedWhileServingIsNotWrittenInto)
{
    std::filesystem::rename(store.dataDir(), store.dataDir().string() + "-moved");
    const Reply write = store.send(owner, "PUT", node + "/Products/p2.json", R"({"a":1})");
    EXPECT_EQ(write.status, 503) << write.body << "\n" << lines.all();
    EXPECT_EQ(lines.count("can no longer be written"), 1u) << lines.all();
    EXPECT_EQ(store.send(owner, "PUT", node + "/Products/p3.json", R"({"a":1})").status, 503);
    std::filesystem::rename(store.dataDir().string() + "-moved", store.dataDir());
}

// Overwrites `bytes` in the middle of a file, as a failing disk would.
void damageMiddle(const std::filesystem::path& file, std::size_t bytes)
{
    const auto size = std::filesystem::file_size(file);
    const auto at = (size / 2) / 4096 * 4096;
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(at));
    const std::string garbage(bytes, '\x5a');
    out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// A large list, spread over many pages (about 1 MB), and one record apart; the store is then
// restarted, so that no connection holds the pages in its cache, and its file damaged in the
// middle while it serves (the store refuses to start on a file already damaged).
void storeProductsAndDamageThem(RunningStore& store, const Account& owner, const std::string& node)
{
    Json products = Json::object();
    for (int i = 0; i < 3000; ++i)
        products[std::string("p").append(std::to_string(100000 + i))] = {
            {"productName", std::string(300, 'x')}, {"productStock", std::to_string(i)}};
    ASSERT_EQ(store.send(owner, "PUT", node + "/Products.json", products.dump()).status, 200);
    store.stop();
    store.start();
    damageMiddle(store.dataDir() / "store.db", 8192);
}

TEST_F(FaultyDiskTest, aDamageFoundWhileServingAnswers500AndMakesTheStoreReadOnly)
{
    ASSERT_NO_FATAL_FAILURE(storeProductsAndDamageThem(store, owner, node));

    // A read that meets the damage is never answered 200 with the beginning of its body.
    const Reply read = store.send(owner, "GET", node + "/Products.json");
    EXPECT_EQ(read.status, 500) << read.body.substr(0, 200);
    EXPECT_EQ(errorOf(read), "Internal server error");
    EXPECT_EQ(lines.count("is damaged"), 1u) << lines.all();
    EXPECT_EQ(lines.count("tallyquill-store check --data " + store.dataDir().string()), 1u)
        << lines.all();

    // Read-only: no write goes into the damaged file.
    const Reply write = store.send(owner, "PUT", node + "/Expense/e1.json", R"({"amount":"5"})");
    EXPECT_EQ(write.status, 503);
    EXPECT_EQ(errorOf(write), errors::kReadOnlyDamaged);
    // Reads go on where they can.
    const Reply profile = store.send(owner, "GET", node + "/Personal%20Information.json");
    EXPECT_EQ(profile.status, 200);
    EXPECT_EQ(store.auth("signInWithPassword", signInBody(owner)).status, 200);
    // Another read of the damage is answered as the first, without a new alarm, and a record
    // is either read or refused, never answered absent.
    EXPECT_EQ(store.send(owner, "GET", node + "/Products.json").status, 500);
    for (int i = 0; i < 3000; i += 7) {
        const std::string key = std::string("p").append(std::to_string(100000 + i));
        const Reply one =
            store.send(owner, "GET", node + "/Products/" + key + "/productStock.json");
        if (one.status == 200)
            EXPECT_EQ(one.json(), std::to_string(i)) << key;
        else
            EXPECT_EQ(one.status, 500) << key;
    }
    EXPECT_EQ(lines.count("is damaged"), 1u) << lines.all();
}

TEST_F(FaultyDiskTest, aStreamWhoseFirstValueMeetsADamageEndsBrokenAndTheStoreGoesReadOnly)
{
    ASSERT_NO_FATAL_FAILURE(storeProductsAndDamageThem(store, owner, node));

    // The first value goes out as it is read: what came before the damage, then the end of
    // the connection, never the end of the event nor of the chunked body.
    RawConnection reader(store.port());
    ASSERT_TRUE(reader.send("GET " + withAuth(node + "/Products.json", owner.idToken) +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n"));
    const std::string got = reader.readUntilClosed(std::chrono::seconds(10));
    EXPECT_TRUE(got.starts_with("HTTP/1.1 200")) << got.substr(0, 200);
    EXPECT_GT(got.size(), 256u * 1024u) << "nothing went out before the damage";
    EXPECT_EQ(got.find("\n\n"), std::string::npos) << "the event ended";
    EXPECT_FALSE(got.ends_with("0\r\n\r\n")) << "the chunked body ended";
    EXPECT_TRUE(reader.closedWithin(std::chrono::seconds(1)));

    EXPECT_EQ(lines.count("is damaged"), 1u) << lines.all();
    const Reply write = store.send(owner, "PUT", node + "/Expense/e1.json", R"({"amount":"5"})");
    EXPECT_EQ(write.status, 503);
    EXPECT_EQ(errorOf(write), errors::kReadOnlyDamaged);
}

} // namespace

} // namespace tq::store::test
