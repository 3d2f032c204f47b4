// The data folder's own care: the store refuses to start on a damaged database or on a folder it
// cannot write, and the backup, restore and check commands keep a shop's books whole.

#include "store_fixture.h"
#include "store_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

namespace tq::store::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Root may write whatever the rights say: the cases about rights run the store as this user.
constexpr uid_t kUnprivileged = 65534;

// The effective user is what the kernel checks on file access, so this tells whether the rights
// cases have to give up root first.
bool asRoot()
{
    return ::geteuid() == 0;
}

// What one run of the program left behind. A killed run keeps code -1, so it can't be taken for a
// refusal, which exits with 1.
struct Outcome {
    int code = -1; // -1: ended by a signal, or killed past its time
    std::string output;
};

// Runs the store's program with `args`, its standard output and error taken together; one still
// running after `timeout` (a store that started) is killed.
Outcome runStore(const std::vector<std::string>& args, bool unprivileged = false,
                 std::chrono::milliseconds timeout = 60s)
{
    // The strings in `all` own the bytes that `argv` points into, so `all` must be complete before
    // the pointers are taken and must not grow after.
    std::vector<std::string> all{TQ_STORE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all)
        argv.push_back(arg.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    int out[2];
    // Both ends close on exec, while the copies dup2 makes do not. The program thus holds the pipe
    // only as its standard output and error, and the pipe ends when it exits.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    // Without root there is nothing to drop, and the program runs as the user of the test.
    const bool drop = unprivileged && asRoot();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        // The order matters: once setuid has given root up, the process may no longer change its
        // groups. Exit code 126 marks a failed drop and 127 a failed exec, so neither passes for
        // the store's own 1.
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivileged) != 0 ||
                     ::setuid(kUnprivileged) != 0))
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Outcome outcome;
    // One deadline covers the whole run, so a program that keeps printing can't extend its time
    // with each line.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{out[0], POLLIN, 0};
        const int polled = left > 0ms ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        // Reached when the time is up or poll fails. The kill makes the waitpid below return, and
        // the code then comes out as -1.
        if (polled <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t size = ::read(out[0], buffer, sizeof buffer);
        // A size of 0 means that the write end is closed everywhere, here normally because the
        // program has ended. This needs the parent's own copy of that end closed before the loop.
        if (size <= 0)
            break;
        outcome.output.append(buffer, static_cast<std::size_t>(size));
    }
    ::close(out[0]);
    int status = 0;
    // The child is waited for after a kill too, so no zombie stays behind, and a signal that
    // interrupts the wait just starts it again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Gives the tree to the user the rights cases run as, when the test runs as root.
void giveAway(const fs::path& root)
{
    // Only root may hand files to another user. Otherwise the files already belong to the user the
    // store will run as.
    if (!asRoot())
        return;
    ::chown(root.c_str(), kUnprivileged, kUnprivileged);
    // The iterator leaves out `root` itself, which is why it is changed separately above. lchown
    // changes a symbolic link and not what it points to.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ::lchown(entry.path().c_str(), kUnprivileged, kUnprivileged);
}

// Reads bytes unchanged, so that two results can be compared for an identical file. A file that
// can't be opened gives an empty string.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Overwrites 8 KB in the middle of a database, on page boundaries: a store's files have no free
// pages (nothing is ever vacuumed away), so these are pages of its b-trees.
void damage(const fs::path& file)
{
    const auto size = fs::file_size(file);
    // With at least four pages the two overwritten ones stay clear of the first page and end
    // within the file: for 16384 bytes they cover 8192 to 16383.
    ASSERT_GE(size, 4 * 4096u) << file;
    // Opening for reading as well keeps the content, where writing alone would truncate the file.
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    // Rounds the middle down to a page: a file of 1000000 bytes has its middle at 500000, which is
    // in page 122, so the writing starts at 499712.
    io.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
    const std::string garbage(8192, '\xa5');
    io.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// Builds the same records for the same count, so a test can compute again what makeShop stored.
// Record 100, for example, has key s00100, customer Client 3 (100 % 97), amount 1600, payment
// Mobile Money and day 17 (1 + 100 % 28).
Json salesRecords(int count)
{
    Json sales = Json::object();
    for (int i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "s%05d", i);
        sales[key] = {{"invoiceNumber", i},
                      {"customerName", "Client " + std::to_string(i % 97)},
                      {"totalAmount", std::to_string(1500 + i)},
                      {"paymentType", i % 3 == 0 ? "Espèces" : "Mobile Money"},
                      {"purchaseDate", "2026-12-" + std::to_string(1 + i % 28)}};
    }
    return sales;
}

// A stopped store's folder: an owner and `sales` records of its shop in its node.
Account makeShop(const fs::path& dir, int sales)
{
    // The server lives inside this function and is destroyed on return, so the caller gets a
    // folder that no server of this process is using.
    StoreSettings settings = testSettings();
    settings.dataDir = dir;
    StoreServer server(settings);
    const Account owner = signUpOn(server.port(), "owner@example.com");
    for (int i = 0; i < 5; ++i)
        signUpOn(server.port(), "caisse" + std::to_string(i) + "@example.com");
    // All the records go in one request, as the whole Sales tree of the owner's node.
    const Reply put =
        sendRequest(server.port(), "PUT", withAuth("/" + owner.uid + "/Sales.json", owner.idToken),
                    salesRecords(sales).dump());
    // A throw stops the test here, so that no case goes on with a shop that is empty.
    if (put.status != 200)
        throw std::runtime_error("seeding failed: " + put.body);
    return owner;
}

// Returns the account with a fresh token for the store on `port`, the other fields kept. A refused
// sign-in gives an empty token, which callers can assert on.
Account signIn(int port, const Account& account)
{
    const Json body = {
        {"email", account.email}, {"password", account.password}, {"returnSecureToken", true}};
    const Reply reply =
        sendRequest(port, "POST",
                    std::string("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword"
                                "?key=") +
                        kApiKey,
                    body.dump());
    Account out = account;
    out.idToken = reply.status == 200 ? reply.json().at("idToken").get<std::string>() : "";
    return out;
}

// A failed read comes back as a JSON string such as "status 401". It is no object and equals no
// sales tree, so the checks of the callers fail and print the status.
Json readSales(int port, const Account& owner)
{
    const Reply reply =
        sendRequest(port, "GET", withAuth("/" + owner.uid + "/Sales.json", owner.idToken));
    return reply.status == 200 ? reply.json() : Json("status " + std::to_string(reply.status));
}

// One way to spoil a folder, with the refusal expected for it.
struct StartCase {
    const char* name;
    // Makes the folder `dir` (or leaves it missing) inside the private folder `root`.
    std::function<void(const fs::path& root, const fs::path& dir)> prepare;
    // Set where the refusal comes from file rights, which would not hold back root.
    bool unprivileged;
    // Parts of what the refusal says.
    std::vector<std::string> said;
};

// Each case prepares a folder of its own, starts the store on it and expects exit code 1 with a
// message that names the trouble and the folder.
TEST(StartCheck, TheStoreRefusesADamagedFileOrAFolderItCannotWrite)
{
    const auto shop = [](const fs::path&, const fs::path& dir) {
        makeShop(dir, 2000);
    };
    // Returns a preparation for the file named. The 2000 records give the database enough pages
    // for damage() to work on its middle.
    const auto damaged = [](const char* file) {
        return [file](const fs::path&, const fs::path& dir) {
            makeShop(dir, 2000);
            damage(dir / file);
        };
    };
    // Ten records are enough here, since only the right to write matters. The rights go last, as
    // the shop must be written first.
    const auto readOnly = [](const char* file) {
        return [file](const fs::path&, const fs::path& dir) {
            makeShop(dir, 10);
            ::chmod((dir / file).c_str(), 0400);
        };
    };
    const StartCase cases[] = {
        {"store.db damaged",
         damaged("store.db"),
         false,
         {"store.db is damaged", "tallyquill-store check --data", "tallyquill-store restore"}},
        {"accounts.db damaged",
         damaged("accounts.db"),
         false,
         {"accounts.db is damaged", "tallyquill-store check --data"}},
        {"the folder read-only",
         [&](const fs::path& root, const fs::path& dir) {
             // The shop is filled while the folder can still be written, and only then loses that
             // right.
             shop(root, dir);
             ::chmod(dir.c_str(), 0500);
         },
         true,
         {"the data folder", "cannot be written"}},
        {"store.db read-only", readOnly("store.db"), true, {"store.db cannot be written"}},
        {"accounts.db read-only", readOnly("accounts.db"), true, {"accounts.db cannot be written"}},
        {"the folder missing, its parent read-only",
         [](const fs::path& root, const fs::path&) { ::chmod(root.c_str(), 0500); },
         true,
         {"cannot create the data folder"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const fs::path root = temp.path() / "shop";
        fs::create_directory(root);
        const fs::path dir = root / "data";
        c.prepare(root, dir);
        // Changing the owner leaves the modes as they are, so the rights set by `prepare` now bind
        // the user the store runs as.
        if (c.unprivileged)
            giveAway(temp.path());
        // Port 0 lets the system pick a free port. A store that wrongly starts is killed after 20
        // seconds and gives -1, so the case fails and does not hang.
        const Outcome start =
            runStore({"--data", dir.string(), "--port", "0"}, c.unprivileged, 20s);
        EXPECT_EQ(start.code, 1) << start.output;
        // The store must refuse before it announces that it serves.
        EXPECT_EQ(start.output.find("listening"), std::string::npos) << start.output;
        for (const auto& part : c.said)
            EXPECT_NE(start.output.find(part), std::string::npos) << part << "\n" << start.output;
        EXPECT_NE(start.output.find(dir.string()), std::string::npos) << start.output;
        ::chmod(root.c_str(), 0700);
        // Entries can't be removed from a folder without the write right, so it is given back
        // before `temp` goes. In the last case `dir` was never made.
        if (fs::exists(dir))
            ::chmod(dir.c_str(), 0700);
    }
}

// One write as its client saw it. The two times bracket the moment the store took it, which is all
// a client can know when comparing it with the backup.
struct Write {
    int sequence;
    bool acknowledged;
    Clock::time_point sent;
    Clock::time_point answered;
};

// Keys are unique to a writer and a sequence: writer 3, sequence 42 gives w3-000042. The restored
// tree is searched by the same keys.
std::string saleKey(int writer, int sequence)
{
    char key[32];
    std::snprintf(key, sizeof key, "w%d-%06d", writer, sequence);
    return key;
}

// The writers never stop for the backup, so its exact moment is unknown. The test therefore checks
// bounds: what was acknowledged before it started must be held, and what was sent after it ended
// must not be.
TEST(Backup, TakenWhileEightWritersWriteItRestoresExactlyWhatItHeld)
{
    constexpr int kWriters = 8;
    TempDir temp;
    const fs::path data = temp.path() / "data";
    const fs::path log = temp.path() / "store.log";
    const fs::path backup = temp.path() / "boutique.backup";
    auto store = std::make_unique<StoreProcess>(data, log);
    const int port = store->awaitPort(10s);
    ASSERT_NE(port, 0) << readFile(log);
    const Account owner = signUpOn(port, "owner@example.com");

    std::atomic<bool> stop = false;
    // Each thread appends to its own inner vector and the outer one keeps its size, so no lock is
    // needed. The main thread reads them after the join.
    std::vector<std::vector<Write>> writes(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            // A writer waits for each answer before it sends the next write, so its sequences
            // reach the store in order. The check for gaps rests on this.
            for (int sequence = 0; !stop; ++sequence) {
                const Json sale = {{"writer", w},
                                   {"sequence", sequence},
                                   {"totalAmount", std::to_string(100 * sequence)},
                                   {"customerName", "Client " + std::to_string(w)}};
                const auto sent = Clock::now();
                const Reply reply = sendRequest(
                    port, "PUT",
                    withAuth("/" + owner.uid + "/Sales/" + saleKey(w, sequence) + ".json",
                             owner.idToken),
                    sale.dump());
                writes[w].push_back({sequence, reply.status == 200, sent, Clock::now()});
            }
        });
    }
    // Lets some writes be acknowledged before the backup starts. The pause after the backup lets
    // more arrive that it can't hold.
    std::this_thread::sleep_for(300ms);
    const auto backupStarted = Clock::now();
    const Outcome made = runStore({"backup", "--data", data.string(), backup.string()});
    const auto backupEnded = Clock::now();
    std::this_thread::sleep_for(200ms);
    stop = true;
    for (auto& writer : writers)
        writer.join();
    // Checked after the join because a failed ASSERT returns at once, and destroying a thread not
    // yet joined would end the whole test program.
    ASSERT_EQ(made.code, 0) << made.output;
    // The copy carries the accounts as well as the sales, so only its owner may read it.
    struct stat st {};
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& entry : fs::directory_iterator(temp.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "left behind: " << entry.path();

    // Read once the writers have stopped, this is the final state. It serves to show that the
    // refused restore changed nothing, and later to compare the restored values.
    const Json answered = readSales(port, owner);
    ASSERT_TRUE(answered.is_object()) << answered;
    const Outcome refused = runStore({"restore", "--data", data.string(), backup.string()});
    EXPECT_EQ(refused.code, 1) << refused.output;
    EXPECT_NE(refused.output.find("already used by another store"), std::string::npos)
        << refused.output;
    EXPECT_EQ(readSales(port, owner), answered) << "a refused restore changed the store";

    // The restore is refused while a store uses the folder, so the process must have exited before
    // the next attempt.
    store->signal(SIGTERM);
    store->waitForExit(10s);
    const Outcome restored = runStore({"restore", "--data", data.string(), backup.string()});
    ASSERT_EQ(restored.code, 0) << restored.output;
    EXPECT_NE(restored.output.find("before-restore-"), std::string::npos) << restored.output;

    store = std::make_unique<StoreProcess>(data, log);
    const int again = store->awaitPort(10s);
    ASSERT_NE(again, 0) << readFile(log);
    // The accounts came along: the owner signs in with the same password.
    const Account signedIn = signIn(again, owner);
    ASSERT_FALSE(signedIn.idToken.empty());
    const Json held = readSales(again, signedIn);
    ASSERT_TRUE(held.is_object()) << held;
    std::size_t heldInAll = 0;
    for (int w = 0; w < kWriters; ++w) {
        SCOPED_TRACE("writer " + std::to_string(w));
        // One moment's copy holds each writer's writes up to some point, and none past it.
        int count = 0;
        // Counts up to the first missing sequence: with 0, 1 and 2 held and 3 missing, `count` is
        // 3. A held sequence 4 would then fail below as a gap.
        while (held.contains(saleKey(w, count)))
            ++count;
        for (const auto& [key, value] : held.items()) {
            if (value.at("writer") == w) {
                EXPECT_LT(value.at("sequence").get<int>(), count) << "a gap before " << key;
            }
        }
        for (const Write& write : writes[w]) {
            // Writes that were under way when the backup began are left out, as they may rightly
            // be on either side of it.
            if (write.acknowledged && write.answered < backupStarted) {
                EXPECT_LT(write.sequence, count) << "acknowledged before the backup, not in it";
            }
        }
        if (count > 0) {
            // Each attempt adds one entry, so the index equals the sequence, and `count - 1` is
            // the last write held. If that one was sent in time, so were the earlier ones.
            EXPECT_LT(writes[w][static_cast<std::size_t>(count - 1)].sent, backupEnded)
                << "the backup holds a write sent after it";
        }
        heldInAll += static_cast<std::size_t>(count);
    }
    std::cout << answered.size() << " writes stored, " << held.size() << " in the backup ("
              << made.output.substr(0, made.output.find('\n')) << ")" << std::endl;
    // The sum matches only if each record held belongs to one of the counted runs, with no stray
    // key.
    EXPECT_EQ(heldInAll, held.size());
    EXPECT_LT(held.size(), answered.size()) << "nothing was written after the backup";
    // A key missing from the final state compares as null and fails, so the backup can't hold a
    // record the store never had.
    for (const auto& [key, value] : held.items())
        EXPECT_EQ(value, answered.value(key, Json())) << key;
    store->signal(SIGTERM);
    store->waitForExit(10s);
}

TEST(Backup, ABackupThatCannotBeMadeOrReadLeavesNothingChanged)
{
    TempDir temp;
    const fs::path data = temp.path() / "data";
    makeShop(data, 300);
    const fs::path good = temp.path() / "good.backup";
    ASSERT_EQ(runStore({"backup", "--data", data.string(), good.string()}).code, 0);

    // Three refusals: a source folder that does not exist, a target whose parent is missing, and a
    // target inside the data folder itself.
    const std::pair<fs::path, fs::path> refusedBackups[] = {
        {temp.path() / "elsewhere", temp.path() / "a.backup"},
        {data, temp.path() / "missing" / "a.backup"},
        {data, data / "a.backup"},
    };
    for (const auto& [from, file] : refusedBackups) {
        SCOPED_TRACE(file.string());
        const Outcome made = runStore({"backup", "--data", from.string(), file.string()});
        EXPECT_EQ(made.code, 1) << made.output;
        EXPECT_FALSE(fs::exists(file));
    }

    // A byte changed in a value of the copy: its sum no longer matches.
    const fs::path spoiled = temp.path() / "spoiled.backup";
    fs::copy_file(good, spoiled);
    {
        std::fstream io(spoiled, std::ios::in | std::ios::out | std::ios::binary);
        // Flipping the lowest bit always changes the byte and keeps the file's size. Reading moves
        // the position on, so it is set back before the write.
        io.seekg(static_cast<std::streamoff>(fs::file_size(spoiled) / 3));
        char byte = 0;
        io.get(byte);
        io.seekp(static_cast<std::streamoff>(fs::file_size(spoiled) / 3));
        io.put(static_cast<char>(byte ^ 1));
    }
    // The whole file is compared, so even a restore that wrote the same records in another layout
    // would be noticed.
    const std::string before = readFile(data / "store.db");
    const Outcome restored = runStore({"restore", "--data", data.string(), spoiled.string()});
    EXPECT_EQ(restored.code, 1) << restored.output;
    EXPECT_NE(restored.output.find("not a sound backup"), std::string::npos) << restored.output;
    EXPECT_EQ(readFile(data / "store.db"), before);
    // A refused restore must not leave its working files in the folder either.
    for (const auto& entry : fs::directory_iterator(data))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".restore-")) << entry.path();
}

// Follows the whole repair: check a sound folder, damage it, recover what can be read, start a
// store on that, then bring it back into the damaged folder by backup and restore.
TEST(Check, ASoundFolderIsSaidSoundAndADamagedOneIsRecoveredIntoAFolderThatStarts)
{
    TempDir temp;
    const fs::path data = temp.path() / "data";
    const Account owner = makeShop(data, 3000);
    // makeShop stored these same records, so they can be built again here as the expected values.
    const Json original = salesRecords(3000);

    const Outcome sound = runStore({"check", "--data", data.string()});
    EXPECT_EQ(sound.code, 0) << sound.output;
    EXPECT_NE(sound.output.find("store.db: ok"), std::string::npos) << sound.output;
    EXPECT_NE(sound.output.find("accounts.db: ok"), std::string::npos) << sound.output;

    damage(data / "store.db");
    const std::string damagedBytes = readFile(data / "store.db");
    const fs::path recovered = temp.path() / "recovered";
    // The extra argument is the folder that receives what could be read. The exit code is still 1,
    // because the folder checked is damaged.
    const Outcome checked = runStore({"check", "--data", data.string(), recovered.string()});
    EXPECT_EQ(checked.code, 1) << checked.output;
    EXPECT_NE(checked.output.find("store.db: DAMAGED"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("accounts.db: ok"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("what could be read is in " + recovered.string()),
              std::string::npos)
        << checked.output;
    EXPECT_EQ(readFile(data / "store.db"), damagedBytes) << "the check changed the damaged file";

    const fs::path log = temp.path() / "recovered.log";
    StoreProcess store(recovered, log);
    const int port = store.awaitPort(10s);
    ASSERT_NE(port, 0) << readFile(log);
    const Account signedIn = signIn(port, owner);
    ASSERT_FALSE(signedIn.idToken.empty());
    const Json sales = readSales(port, signedIn);
    ASSERT_TRUE(sales.is_object()) << sales;
    std::cout << sales.size() << " of 3000 records recovered" << std::endl;
    // Two pages of about 250 are lost; what was read is what was written.
    EXPECT_GT(sales.size(), 1500u);
    // Fewer than all shows that the damage reached the sales records, so the recovery was really
    // put to the test.
    EXPECT_LT(sales.size(), 3000u);
    // Records may be missing, but a field that came back must have its first value, so damaged
    // content is not passed on as data.
    for (const auto& [key, record] : sales.items()) {
        for (const auto& [field, value] : record.items())
            EXPECT_EQ(value, original[key][field]) << key << "/" << field;
    }
    store.signal(SIGTERM);
    store.waitForExit(10s);

    // As the check says: a backup of what was recovered, restored into the damaged folder.
    const fs::path backup = temp.path() / "recovered.backup";
    const Outcome made = runStore({"backup", "--data", recovered.string(), backup.string()});
    ASSERT_EQ(made.code, 0) << made.output;
    const Outcome restored = runStore({"restore", "--data", data.string(), backup.string()});
    ASSERT_EQ(restored.code, 0) << restored.output;
    StoreProcess repaired(data, log);
    const int repairedPort = repaired.awaitPort(10s);
    ASSERT_NE(repairedPort, 0) << readFile(log);
    // Signing in with the old password and reading the same sales shows that both accounts and
    // records made the way back.
    EXPECT_EQ(readSales(repairedPort, signIn(repairedPort, owner)), sales);
    repaired.signal(SIGTERM);
    repaired.waitForExit(10s);
}

} // namespace

} // namespace tq::store::test
