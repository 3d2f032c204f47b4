// Faults found by probing the store as an attacker on the shop's network would: the data
// folder's rights, tokens of the second of a password change, increments past any number and
// the limits on accounts, guesses and reset requests.

#include "raw_client.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>

using namespace tq::store;
using namespace tq::store::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Reads the rights with lstat, so a symbolic link reports its own mode and not its target's. The
// mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A path that
// cannot be read gives 0.
unsigned modeOf(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// What starting a store on `dir` says: empty when it starts.
std::string startOn(const fs::path& dir, const std::string& email = "owner@example.com")
{
    // The server lives in this process and only inside the try block, so it is destroyed before
    // the function returns and a second call can open the same folder. A refusal to start arrives
    // as an exception, whose text is the result; a failing sign-up that throws ends up there too.
    StoreSettings settings = testSettings();
    settings.dataDir = dir;
    try {
        StoreServer server(settings);
        const Account owner = signUpOn(server.port(), email);
        // The write makes the store touch its data files, and not just open them, before their
        // rights are looked at. Its reply is not checked here.
        sendRequest(server.port(), "PUT", withAuth("/" + owner.uid + "/p.json", owner.idToken),
                    "1");
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// One state of the data folder before the start, and what must come of it. `prepare` gets a path
// that does not exist yet and may leave it so.
struct FolderCase {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;
    // Empty: the store starts; else a part of its refusal.
    std::string refusal;
    // The folder's exact mode after the start, whether it succeeded or was refused; 0 skips the
    // check, as for the link, where modeOf would report the link itself.
    unsigned modeAfter;
};

TEST(Hardening, TheDataFolderIsPrivateAndNeverChangedOrFollowed)
{
    const FolderCase cases[] = {
        {"a new folder", [](const fs::path&) {}, "", 0700},
        {"an empty private folder",
         [](const fs::path& d) {
             // create_directory is subject to the umask, so the chmod that follows is what makes
             // the mode exact whatever the environment of the test run.
             fs::create_directory(d);
             ::chmod(d.c_str(), 0700);
         },
         "", 0700},
        {"an empty folder others can read",
         [](const fs::path& d) {
             // Empty like the folder before it, so that only the mode can explain the refusal. It
             // must still be 0755 afterwards: the store may neither use the folder nor tighten it.
             fs::create_directory(d);
             ::chmod(d.c_str(), 0755);
         },
         "open to other users (mode 0755)", 0755},
        {"a private folder with other files",
         [](const fs::path& d) {
             fs::create_directory(d);
             ::chmod(d.c_str(), 0700);
             // The temporary stream is closed at the end of the statement, so the file is on disk
             // when the store looks into the folder.
             std::ofstream(d / "notes.txt") << "x";
         },
         "holds other files", 0700},
        {"a symbolic link to an empty private folder",
         [](const fs::path& d) {
             // The target is itself empty and private, a folder the store would accept if named
             // directly, which leaves the link as the one reason to refuse.
             fs::create_directory(d.parent_path() / "real");
             ::chmod((d.parent_path() / "real").c_str(), 0700);
             fs::create_directory_symlink(d.parent_path() / "real", d);
         },
         "symbolic link", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        // Only the parent exists at this point; each case makes `data` or leaves it to the store.
        const fs::path dir = temp.path() / "data";
        c.prepare(dir);
        const std::string said = startOn(dir);
        if (c.refusal.empty()) {
            EXPECT_EQ(said, "");
            // The server has stopped by now, and the log and shared memory files may have gone
            // with it, so each file is checked only if it is present.
            for (const char* file : {"store.db", "store.db-wal", "store.db-shm", "accounts.db"}) {
                if (fs::exists(dir / file)) {
                    EXPECT_EQ(modeOf(dir / file), 0600u) << file;
                }
            }
            // Keeps the loop above from passing on an empty folder: at least store.db has to be
            // there.
            EXPECT_TRUE(fs::exists(dir / "store.db"));
            // The folder is no longer empty, so this start shows that the store's own files do not
            // count as other files. The e-mail differs because the first account is already in the
            // folder.
            EXPECT_EQ(startOn(dir, "again@example.com"), "") << "a store's own folder, again";
        } else {
            EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
            // fs::exists follows links, so in the link case this looks inside the target folder
            // and shows that nothing was created there.
            EXPECT_FALSE(fs::exists(dir / "store.db"));
        }
        if (c.modeAfter != 0) {
            EXPECT_EQ(modeOf(dir), c.modeAfter) << "the folder's rights were changed";
        }
    }
}

// One way of placing a link where the store opens its folder or a file of it, with the part of the
// refusal that must name it.
struct LinkCase {
    const char* name;
    // Makes the data folder `dir` (or a link in its place), `outside` being a private folder
    // elsewhere that the store must never write into.
    std::function<void(const fs::path& dir, const fs::path& outside)> prepare;
    // What follows the folder's path on the command line.
    const char* suffix;
    const char* refusal;
};

// Sets the mode by chmod after the creation, because the umask may take bits from the mode a new
// folder gets.
void privateFolder(const fs::path& dir)
{
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0700);
}

TEST(Hardening, NoLinkLeadsTheStoreOutOfItsFolder)
{
    // Puts the link in place of the data folder itself. With "/" or "/." after the name, the
    // system resolves the link before looking at the path, so a check on the path as given would
    // see an ordinary folder; the three suffixes cover this.
    const auto linkedFolder = [](const fs::path& d, const fs::path& outside) {
        fs::create_directory_symlink(outside, d);
    };
    // Builds the `prepare` step for one file name. The inner lambda copies the pointer, which
    // stays valid because the names passed in are string literals.
    const auto linkedFile = [](const char* file) {
        return [file](const fs::path& d, const fs::path& outside) {
            privateFolder(d);
            // Gives the folder a store.db to sit beside a linked log or shared memory file. When
            // store.db is itself the case, the remove below deletes it again to make room for the
            // link; in the other cases the remove finds nothing.
            std::ofstream(d / "store.db").close();
            fs::remove(d / file);
            // The link dangles, as `outside` is empty. Opening it for creation would make the file
            // over there, which the is_empty check at the end would catch.
            fs::create_symlink(outside / file, d / file);
        };
    };
    const LinkCase cases[] = {
        {"the folder a link, given with a slash", linkedFolder, "/", "is a symbolic link"},
        {"the folder a link, given with /.", linkedFolder, "/.", "is a symbolic link"},
        {"the folder a link, given with ./", linkedFolder, "/./", "is a symbolic link"},
        {"store.db a link", linkedFile("store.db"), "", "store.db is a symbolic link"},
        {"its write-ahead log a link", linkedFile("store.db-wal"), "",
         "store.db-wal is a symbolic link"},
        {"its shared memory a link", linkedFile("store.db-shm"), "",
         "store.db-shm is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const fs::path outside = temp.path() / "elsewhere";
        privateFolder(outside);
        c.prepare(temp.path() / "data", outside);
        // The suffix is joined as text because the path operator / would treat "/" as an absolute
        // path and drop everything before it.
        const std::string said = startOn((temp.path() / "data").string() + c.suffix);
        EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
        // Needed besides the message: a store that wrote first and refused afterwards would pass
        // the check on the text alone.
        EXPECT_TRUE(fs::is_empty(outside)) << "the store wrote through the link";
    }
}

TEST(Hardening, AnImportWaitsForTheStoreServingItsFolderToStop)
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    // The file to import lies beside the data folder and not in it, so it does not become a
    // foreign file among the store's own.
    const fs::path file = store.dataDir().parent_path() / "shop.json";
    std::ofstream(file) << R"({"Products":{"p1":{"productName":"Savon"}}})";
    // Runs the store's binary as a process of its own and returns its exit code with all it
    // printed. The captures are references, so the same call serves before and after the stop.
    const auto import = [&] {
        const std::string command = std::string(TQ_STORE_BINARY) + " import --data " +
                                    store.dataDir().string() + " " + owner.uid + " " +
                                    file.string() + " 2>&1";
        std::string said;
        // popen gives only standard output, hence the 2>&1 in the command, without which the
        // reason for a refusal would be missing from `said`.
        FILE* out = ::popen(command.c_str(), "r");
        char buffer[256];
        while (out && std::fgets(buffer, sizeof buffer, out))
            said += buffer;
        // pclose waits for the command and returns a wait status, not an exit code. The result is
        // -1 when the command could not be run or did not exit normally.
        const int status = out ? ::pclose(out) : -1;
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, said);
    };
    const auto [refused, why] = import();
    EXPECT_EQ(refused, 1) << why;
    EXPECT_NE(why.find("already used by another store"), std::string::npos) << why;
    const std::string product = withAuth("/" + owner.uid + "/Products.json", owner.idToken);
    // The refused import must have left no part of its data behind, as the running store sees it.
    EXPECT_EQ(store.get(product).body, "null");

    store.stop();
    const auto [imported, said] = import();
    EXPECT_EQ(imported, 0) << said;
    // The same URL, with the token from before the stop, is used again below, so the account and
    // its token have to outlive the restart as well.
    store.start();
    EXPECT_EQ(store.get(product).json(), Json::parse(R"({"p1":{"productName":"Savon"}})"));
}

TEST(Hardening, ATokenOfTheSecondOfAPasswordChangeIsRefusedWithTheOlderOnes)
{
    StoreSettings settings = testSettings();
    // The clock is held by a shared pointer, so that advancing it through `settings` also moves
    // the time the running store sees.
    settings.auth.clock = std::make_shared<StoreClock>();
    RunningStore store(settings);
    const Account owner = store.signUp("owner@example.com", "ancien-mdp");
    const std::string node = "/" + owner.uid + ".json";
    // Early in a second of the store's clock, so that the sign-in and the change share it.
    const std::int64_t ms = settings.auth.clock->nowMs();
    // Moves to 20 ms past the next full second. At 730 ms into a second the step is 1000 - 730 +
    // 20 = 290 ms, which leaves 980 ms for the calls that must share the second.
    settings.auth.clock->advance(std::chrono::milliseconds(1000 - ms % 1000 + 20));
    const Reply signedIn = store.auth(
        "signInWithPassword",
        {{"email", owner.email}, {"password", "ancien-mdp"}, {"returnSecureToken", true}});
    ASSERT_EQ(signedIn.status, 200);
    // Issued in the very second of the change below, so a comparison of whole seconds alone could
    // not tell it from the tokens issued after the change.
    const std::string old = signedIn.json().at("idToken");
    const Reply changed = store.auth(
        "update", {{"idToken", old}, {"password", "nouveau-mdp"}, {"returnSecureToken", true}});
    ASSERT_EQ(changed.status, 200) << changed.body;
    const std::string fresh = changed.json().at("idToken");

    EXPECT_EQ(store.send("GET", withAuth(node, old)).status, 401) << "the token of before";
    EXPECT_EQ(store.send("GET", withAuth(node, fresh)).status, 200) << "the token of after";
    // The token endpoint answers with `id_token`, where the account calls use `idToken`. A token
    // refreshed after the change must not be taken for an older one.
    const Reply refreshed =
        store.auth("token", {{"grant_type", "refresh_token"},
                             {"refresh_token", changed.json().at("refreshToken")}});
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_EQ(store.send("GET", withAuth(node, refreshed.json().at("id_token"))).status, 200);
    const Reply again = store.auth(
        "signInWithPassword",
        {{"email", owner.email}, {"password", "nouveau-mdp"}, {"returnSecureToken", true}});
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(store.send("GET", withAuth(node, again.json().at("idToken"))).status, 200)
        << "a sign-in in the same second";
}

TEST(Hardening, AnIncrementPastAnyNumberIsRefusedAndStoresNothing)
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    const std::string profile = "/" + owner.uid + "/Personal%20Information";
    // The balance fits in a double, but twice it, 3e308, is above the largest finite value of
    // about 1.8e308, so the increment below overflows.
    ASSERT_EQ(store.send(owner, "PUT", profile + "/remainingShopBalance.json", "1.5e308").status,
              200);
    // The second path is valid by itself. It is there to show that a PATCH is applied whole or not
    // at all.
    const Reply refused =
        store.send(owner, "PATCH", "/" + owner.uid + ".json",
                   R"({"Personal Information/remainingShopBalance":{".sv":{"increment":1.5e308}},)"
                   R"("Daily Transaction/e1":{"paymentIn":1}})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body,
              R"({"error":"Invalid data; the result of the increment is not a finite number."})");
    EXPECT_EQ(store.send(owner, "GET", profile + "/remainingShopBalance.json").body, "1.5e+308");
    EXPECT_EQ(store.send(owner, "GET", "/" + owner.uid + "/Daily%20Transaction.json").body, "null");
    // A large increment is not refused for its size: 1.5e308 - 1.5e308 is exactly 0, and only the
    // result counts.
    EXPECT_EQ(store
                  .send(owner, "PUT", profile + "/remainingShopBalance.json",
                        R"({".sv":{"increment":-1.5e308}})")
                  .status,
              200)
        << "a finite result is stored";
    EXPECT_EQ(store.send(owner, "GET", profile + "/remainingShopBalance.json").body, "0");
}

// An authentication call from a chosen loopback address, as a till there makes it.
Reply authFrom(const std::string& source, int port, const std::string& op, const Json& body)
{
    const std::string text = body.dump();
    RawConnection connection(port, source);
    // Connection: close makes the store end the connection after its answer, so the read below
    // returns then instead of running to its 10 seconds.
    connection.send("POST /identitytoolkit.googleapis.com/v1/accounts:" + op + "?key=" + kApiKey +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                    "Content-Length: " +
                    std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
    const auto answers = parseAnswers(connection.readUntilClosed(10s));
    // Stays as constructed when no answer could be parsed, so the caller's comparison fails rather
    // than the helper.
    Reply reply;
    if (!answers.empty()) {
        reply.status = answers[0].status;
        reply.body = answers[0].body;
    }
    return reply;
}

// Falls back to the raw body when it is not JSON or has no such field, so a failed comparison
// shows what the store really sent.
std::string message(const Reply& reply)
{
    try {
        return reply.json().at("error").at("message").get<std::string>();
    } catch (const std::exception&) {
        return reply.body;
    }
}

TEST(Hardening, AccountsGuessesAndResetsAreLimited)
{
    StoreSettings settings = testSettings();
    settings.auth.maxSignUpsPerAddress = 3;
    // Set far above the guesses made here, so that the limit per e-mail is the one that is
    // reached.
    settings.auth.maxFailedSignIns = 100;
    settings.auth.maxFailuresPerEmail = 4;
    RunningStore store(settings);
    const int port = store.port();
    const auto signUp = [port](const std::string& from, const std::string& email) {
        return authFrom(from, port, "signUp",
                        {{"email", email}, {"password", "secret123"}, {"returnSecureToken", true}});
    };

    // New accounts per client address.
    for (const char* email : {"a0@example.com", "a1@example.com", "a2@example.com"})
        EXPECT_EQ(signUp("127.0.6.1", email).status, 200);
    const Reply fourth = signUp("127.0.6.1", "a3@example.com");
    EXPECT_EQ(fourth.status, 400);
    EXPECT_EQ(message(fourth), "TOO_MANY_ATTEMPTS_TRY_LATER");
    // The e-mail just refused is accepted here, so the refused attempt created no account and the
    // count belongs to the address.
    EXPECT_EQ(signUp("127.0.6.2", "a3@example.com").status, 200) << "another address";

    // Wrong passwords for one e-mail, each from an address of its own.
    const auto signIn = [port](const std::string& from, const std::string& password) {
        return authFrom(from, port, "signInWithPassword",
                        {{"email", "a0@example.com"}, {"password", password}});
    };
    // The four guesses use up maxFailuresPerEmail, yet each is still answered as a plain wrong
    // password; only the call after them is turned away.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(message(signIn("127.0.7." + std::to_string(i + 1), "devine")),
                  "INVALID_PASSWORD");
    // The password is right and the address new, so nothing but the count for the e-mail can
    // refuse it. rfind with position 0 tests the start of the message, which may go on after the
    // code.
    EXPECT_EQ(message(signIn("127.0.7.9", "secret123")).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0), 0u)
        << "rotating addresses does not buy more guesses";
    EXPECT_EQ(signIn("127.0.7.9", "secret123").status, 400);

    // Reset requests, per e-mail over every address.
    const auto reset = [port](const std::string& from, const std::string& email) {
        return authFrom(from, port, "sendOobCode",
                        {{"requestType", "PASSWORD_RESET"}, {"email", email}});
    };
    // Uses a1 because a0 already carries the failed sign-ins from above.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reset("127.0.8." + std::to_string(i + 1), "a1@example.com").status, 200);
    EXPECT_EQ(message(reset("127.0.8.9", "a1@example.com")), "TOO_MANY_ATTEMPTS_TRY_LATER");
    // The address refused one line earlier succeeds with another e-mail, so the refusal was tied
    // to the e-mail.
    EXPECT_EQ(reset("127.0.8.9", "a2@example.com").status, 200) << "another e-mail";
}

TEST(Hardening, ResetRequestsArePerPairLimitedAsSignInsAre)
{
    StoreSettings settings = testSettings();
    // Two per pair of address and e-mail, a limit that reset requests share with sign-ins: the
    // third request from one address is refused, while the same e-mail from a second address still
    // passes.
    settings.auth.maxFailedSignIns = 2;
    RunningStore store(settings);
    store.signUp("owner@example.com");
    const auto reset = [&store](const std::string& from) {
        return authFrom(from, store.port(), "sendOobCode",
                        {{"requestType", "PASSWORD_RESET"}, {"email", "owner@example.com"}});
    };
    EXPECT_EQ(reset("127.0.9.1").status, 200);
    EXPECT_EQ(reset("127.0.9.1").status, 200);
    EXPECT_EQ(message(reset("127.0.9.1")), "TOO_MANY_ATTEMPTS_TRY_LATER");
    EXPECT_EQ(reset("127.0.9.2").status, 200) << "another address";
}

} // namespace
