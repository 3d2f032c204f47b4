/*
 * Checks that what the store has acknowledged outlives a sudden end of its process. The main test
 * starts a store process on the same folder again and again, compares the stored tree with a
 * record of every write attempted so far, then lets client threads write until the process is
 * killed. A write that got its 200 must be there, one that did not may be there or not, and a
 * PATCH must be there whole or not at all. Two further tests look at what this rests on: the
 * journal and sync settings of each open connection, and the rule that one folder serves one store
 * at a time.
 */
#include "store_fixture.h"
#include "store_process.h"

#include "engine/database.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tq::store::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, not an exception, so a failure message can
// still be built when no log was written.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The end of a store's log: it holds one line per request, too many to print whole.
std::string logTail(const fs::path& file)
{
    const std::string text = readFile(file);
    constexpr std::size_t kTail = 2000;
    return text.size() > kTail ? "..." + text.substr(text.size() - kTail) : text;
}

// The exit code means something only for a process that ended by itself, so one ended by a signal
// gives false whatever code is asked for.
bool exitedWith(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// Each client writes values numbered by its own sequence: a distinct path, a pair of paths in
// one PATCH, or the client's one path written over and over. Half are PATCHes, so that kills
// often land inside one.
enum class WriteKind { Single, Pair, Overwrite };

// The kind follows from the number alone: 0 is a Pair, 1 a Single, 2 a Pair, 3 an Overwrite, and 4
// starts again. A client's overwrites are therefore 3, 7, 11 and so on. The number must not be
// negative, since it becomes an index.
WriteKind kindOf(std::int64_t sequence)
{
    constexpr std::array kCycle{WriteKind::Pair, WriteKind::Single, WriteKind::Pair,
                                WriteKind::Overwrite};
    return kCycle[static_cast<std::size_t>(sequence) % kCycle.size()];
}

// One write as the client saw it. When answered is false the outcome is open: the kill may have
// come before the write was stored or between storing it and answering.
struct Attempt {
    WriteKind kind;
    std::string key;
    std::int64_t value;
    bool answered;
};

// The sequence is the caller's and goes on from one store process to the next, so a number, and
// with it a key made from one, is not used twice by a client. Both the sequence and the list of
// attempts belong to one thread while it runs; the caller may read them only after joining it.
void writeUntilStopped(int port, const Account& owner, int client, std::int64_t& sequence,
                       const std::atomic<bool>& stop, std::vector<Attempt>& attempts)
{
    const std::string node = "/" + owner.uid;
    const auto signedIn = [&owner](const std::string& target) {
        return withAuth(target, owner.idToken);
    };
    while (!stop) {
        // The number is used up before the request is sent, so a write whose outcome is unknown
        // never shares its value with a later one.
        const std::int64_t value = sequence++;
        const std::string text = std::to_string(value);
        const WriteKind kind = kindOf(value);
        // The overwritten path is the client's; the others are new for every write.
        std::string key = "c";
        key += std::to_string(client);
        // Client 2 writes value 5 under "c2-5", but value 7, an overwrite, under plain "c2".
        if (kind != WriteKind::Overwrite)
            key += "-" + text;
        Attempt attempt{kind, std::move(key), value, false};
        Reply reply;
        switch (kind) {
        case WriteKind::Single:
            reply =
                sendRequest(port, "PUT", signedIn(node + "/single/" + attempt.key + ".json"), text);
            break;
        case WriteKind::Pair:
            // Both paths carry the same value in one request, so finding only one of them, or two
            // different values, shows a PATCH that was split.
            reply =
                sendRequest(port, "PATCH", signedIn(node + ".json"),
                            Json{{"a/" + attempt.key, value}, {"b/" + attempt.key, value}}.dump());
            break;
        case WriteKind::Overwrite:
            reply =
                sendRequest(port, "PUT", signedIn(node + "/last/" + attempt.key + ".json"), text);
            break;
        }
        attempt.answered = reply.status == 200;
        // Unanswered writes are recorded too; otherwise one that was stored just before the kill
        // would look like data nobody wrote.
        attempts.push_back(std::move(attempt));
    }
}

// What the stored tree gets wrong about the writes made so far, one line per fault.
std::vector<std::string> findFaults(const Json& tree, const std::vector<Attempt>& attempts)
{
    // Gives a pointer into the tree, or null when the path is absent, which includes a tree that
    // is null because nothing has been stored yet. The presence checks come first because a const
    // tree cannot add a missing key on access.
    const auto stored = [&tree](const std::string& list, const std::string& key) -> const Json* {
        if (!tree.is_object() || !tree.contains(list) || !tree[list].contains(key))
            return nullptr;
        return &tree[list][key];
    };
    std::vector<std::string> faults;
    // Every key sent under each list, answered or not, for the search for unknown data at the end.
    std::map<std::string, std::set<std::string>> written;
    // Sequences start at 0, so -1 lies below any real value and stands for no answer yet.
    struct Range {
        std::int64_t answered = -1;
        std::int64_t sent = -1;
    };
    std::map<std::string, Range> overwrites;
    for (const Attempt& a : attempts) {
        const std::string what = a.key + " = " + std::to_string(a.value);
        switch (a.kind) {
        case WriteKind::Single: {
            written["single"].insert(a.key);
            const Json* value = stored("single", a.key);
            // An unanswered write may be absent, but if it is stored it must still hold the value
            // that was sent.
            if (a.answered && !value)
                faults.push_back("answered PUT lost: single/" + what);
            else if (value && *value != a.value)
                faults.push_back("single/" + what + " holds " + value->dump());
            break;
        }
        case WriteKind::Pair: {
            written["a"].insert(a.key);
            written["b"].insert(a.key);
            const Json* first = stored("a", a.key);
            const Json* second = stored("b", a.key);
            // True when exactly one of the two is present. It is tested before the answer is
            // looked at, because half a PATCH is a fault even if the client never got a reply.
            // Past this branch both pointers are set or both are null, so checking the first is
            // enough.
            if (!first != !second)
                faults.push_back("PATCH half applied: " + what);
            else if (a.answered && !first)
                faults.push_back("answered PATCH lost: " + what);
            else if (first && (*first != a.value || *second != a.value))
                faults.push_back("PATCH " + what + " holds " + first->dump() + ", " +
                                 second->dump());
            break;
        }
        case WriteKind::Overwrite: {
            written["last"].insert(a.key);
            // Each later attempt replaces the bounds, so a client's attempts must come in the
            // order they were sent. A key belongs to one client, so how the clients' lists follow
            // one another does not matter.
            Range& range = overwrites[a.key];
            range.sent = a.value;
            if (a.answered)
                range.answered = a.value;
            break;
        }
        }
    }
    // The store holds the last answered value or one sent after it, never an older one.
    for (const auto& [key, range] : overwrites) {
        const Json* value = stored("last", key);
        if (!value) {
            // With nothing answered, an absent value is allowed. With 3 and 7 answered and 11 sent
            // without an answer, 7 and 11 pass, while 3 is too old.
            if (range.answered >= 0)
                faults.push_back("last/" + key + " lost, last answered " +
                                 std::to_string(range.answered));
        } else if (!value->is_number_integer() || *value < range.answered || *value > range.sent) {
            faults.push_back("last/" + key + " holds " + value->dump() + ", answered up to " +
                             std::to_string(range.answered) + ", sent up to " +
                             std::to_string(range.sent));
        }
    }
    if (tree.is_object()) {
        for (const auto& [list, children] : tree.items()) {
            // The opposite direction: everything stored must come from a recorded attempt. Testing
            // the list name first also keeps the lookup below from adding an empty entry.
            if (!written.contains(list) || !children.is_object()) {
                faults.push_back("unexpected " + list + " = " + children.dump());
                continue;
            }
            for (const auto& [key, value] : children.items()) {
                if (!written[list].contains(key))
                    faults.push_back("never written: " + list + "/" + key);
            }
        }
    } else if (!tree.is_null()) {
        // A null root is no fault in itself, as it is what an empty store holds; answered writes
        // missing from it were reported above.
        faults.push_back("unexpected root " + tree.dump());
    }
    return faults;
}

std::string firstLines(const std::vector<std::string>& lines, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < count; ++i)
        out += "\n  " + lines[i];
    return out;
}

// A set variable is read as a decimal number, and text that is not a number counts as 0.
unsigned chooseSeed()
{
    if (const char* fixed = std::getenv("TQ_STORE_SEED"))
        return static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    return std::random_device{}();
}

// Eleven rounds for ten kills: each round starts the store and checks the tree, and all but the
// last then write and kill. The check at the start of a round thus judges the kill that ended the
// one before.
TEST(Durability, AnsweredWritesSurviveKillsAndPatchesStayWhole)
{
    constexpr int kKills = 10;
    constexpr int kClients = 4;
    const unsigned seed = chooseSeed();
    std::cout << "seed " << seed << " (TQ_STORE_SEED=" << seed << " repeats this run)" << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The seed fixes the kill delays, from 50 to 400 ms with both ends included, but not how the
    // client threads and the store interleave.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killDelayMs(50, 400);

    TempDir dir;
    const fs::path data = dir.path() / "data";
    const fs::path log = dir.path() / "store.log";
    std::vector<std::vector<Attempt>> attempts(kClients);
    std::vector<std::int64_t> sequences(kClients, 0);
    std::size_t answeredInAll = 0;
    // Made on the first start; the signing secret in the folder keeps its token valid.
    std::optional<Account> owner;

    for (int kills = 0;; ++kills) {
        // The killed store's lock must be gone, or this one refuses the folder and exits.
        StoreProcess store(data, log);
        const int port = store.awaitPort(10s);
        ASSERT_NE(port, 0) << "no store after " << kills << " kills:\n" << logTail(log);
        if (!owner)
            owner = signUpOn(port, "owner@example.com");
        const Reply tree =
            sendRequest(port, "GET", withAuth("/" + owner->uid + ".json", owner->idToken));
        ASSERT_EQ(tree.status, 200) << tree.body;

        // The attempts of all rounds are checked again after each restart, so a write that
        // survived one kill and vanished after a later one is found too.
        std::vector<Attempt> all;
        for (const auto& list : attempts)
            all.insert(all.end(), list.begin(), list.end());
        const std::vector<std::string> faults = findFaults(tree.json(), all);
        EXPECT_TRUE(faults.empty())
            << "after " << kills << " kills, " << faults.size() << " faults in " << all.size()
            << " writes:" << firstLines(faults, 10);

        // The last round ends the store with SIGTERM and expects exit code 0, so an orderly stop
        // is tested on a folder that has been through every kill.
        if (kills == kKills) {
            store.signal(SIGTERM);
            EXPECT_TRUE(exitedWith(store.waitForExit(10s), 0)) << logTail(log);
            break;
        }

        // The lists grow over all rounds; their lengths now mark where this round's attempts
        // begin.
        std::vector<std::size_t> before;
        for (const auto& list : attempts)
            before.push_back(list.size());
        const int delayMs = killDelayMs(random);
        std::atomic<bool> stop = false;
        std::vector<std::thread> clients;
        // A thread copies its arguments unless they are wrapped, and here the client must write to
        // the caller's sequence and list. Neither outer vector changes size while the threads run,
        // so the references stay valid.
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back(writeUntilStopped, port, std::cref(*owner), c,
                                 std::ref(sequences[c]), std::cref(stop), std::ref(attempts[c]));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // The kill comes before the stop flag so that it meets clients still writing. Stopping
        // them first would let open requests finish, and the kill would strike an idle store.
        // Requests sent between the kill and the flag are recorded as unanswered.
        store.signal(SIGKILL);
        const int status = store.waitForExit(10s);
        stop = true;
        for (auto& client : clients)
            client.join();
        // Checked only after the joins, because leaving the test with threads still running would
        // end the whole program. A store that crashed or exited by itself would show another
        // status than SIGKILL.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the store ended before it was killed:\n"
            << logTail(log);
        std::size_t answered = 0;
        for (int c = 0; c < kClients; ++c) {
            const auto& list = attempts[c];
            answered += static_cast<std::size_t>(
                std::count_if(list.begin() + static_cast<std::ptrdiff_t>(before[c]), list.end(),
                              [](const Attempt& a) { return a.answered; }));
        }
        std::cout << "kill " << kills + 1 << " after " << delayMs << " ms, " << answered
                  << " writes answered" << std::endl;
        answeredInAll += answered;
    }
    // If every kill came before the first answer, the checks for lost writes would have had
    // nothing to look for.
    EXPECT_GT(answeredInAll, 0u) << "no write was answered before a kill; nothing was tested";
}

// A kill cannot lose what the page cache still holds, so the fsync of each commit is checked
// where it is set: on every connection, readers included.
TEST(Durability, EveryConnectionUsesWalAndFullSync)
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    const std::string stock = "/" + owner.uid + "/stock";
    ASSERT_EQ(store.send(owner, "PUT", stock + ".json", R"({"k1": 3, "k2": 5})").status, 200);
    // The server runs inside the test's own process here, which gives direct access to the
    // database object and its connections.
    Database& db = store.server().database();
    {
        // Snapshots held here keep their connections busy, so the clients' reads open more.
        std::vector<std::unique_ptr<ReadTxn>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(db.read());
            EXPECT_TRUE(held.back()->exists({owner.uid, "stock"}));
        }
        std::vector<std::thread> readers;
        for (int r = 0; r < 4; ++r) {
            readers.emplace_back([&] {
                for (int i = 0; i < 10; ++i)
                    EXPECT_EQ(store.send(owner, "GET", stock + "/k2.json").body, "5");
            });
        }
        // The readers are joined while the snapshots are still held, so none of their requests can
        // be served by a connection that a snapshot has given back.
        for (auto& reader : readers)
            reader.join();
    }
    const std::vector<ConnectionSettings> settings = db.connectionSettings();
    // The writer, the three held readers and at least one opened for the clients.
    EXPECT_GE(settings.size(), 5u);
    // Each connection is checked by itself, so a single reader opened with other settings fails
    // the test, and the index in the message tells which one it was.
    for (std::size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(settings[i].journalMode, "wal") << "connection " << i;
        EXPECT_EQ(settings[i].synchronous, 2) << "connection " << i;
    }
}

// The refusal is the exception the server's constructor throws. Any runtime error comes back as
// text, so the caller has to look for the expected words; a store that does start is closed again
// at once and gives a text without them.
std::string refusalOf(const StoreSettings& settings)
{
    try {
        StoreServer second(settings);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "not refused";
}

// The folder is contested in both directions: first this process holds it against a second server
// here and against a separate process, then the separate process holds it against this one.
TEST(Durability, SecondStoreOnSameFolderIsRefused)
{
    TempDir dir;
    StoreSettings settings = testSettings();
    settings.dataDir = dir.path() / "data";
    const fs::path log = dir.path() / "second.log";
    const std::string inUse = "already used by another store";
    {
        StoreServer first(settings);
        EXPECT_NE(refusalOf(settings).find(inUse), std::string::npos) << refusalOf(settings);

        // Tried after the refusal in this process, so it also shows that refusal kept the lock.
        StoreProcess process(settings.dataDir, log);
        EXPECT_EQ(process.awaitPort(10s), 0) << "a second store serves a folder in use";
        // The log is read only after the process has ended, so that its message is complete. The
        // exit must be the process's own, with a code other than 0, not a death by signal.
        const int status = process.waitForExit(10s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "wait status " << status;
        const std::string message = readFile(log);
        EXPECT_NE(message.find(inUse), std::string::npos) << message;
        EXPECT_NE(message.find(settings.dataDir.string()), std::string::npos) << message;

        // The first store must still take a sign-up and a write after both refusals.
        const Account owner = signUpOn(first.port(), "owner@example.com");
        EXPECT_EQ(sendRequest(first.port(), "PUT",
                              withAuth("/" + owner.uid + "/k.json", owner.idToken), "1")
                      .status,
                  200);
    }
    // Closing frees the folder, also for a store closed as soon as it is made. Such a store
    // could hang in its stop, so it is waited for on a thread of its own with a deadline.
    std::promise<void> reopened;
    // The future has to be taken before the promise is moved into the thread's lambda.
    std::future<void> done = reopened.get_future();
    // The thread is detached and may outlive the test if a store hangs, so it owns its settings
    // and its promise and refers to no local variable.
    std::thread([settings, reopened = std::move(reopened)]() mutable {
        // Each of the twenty stores needs the folder its predecessor held, so a round also shows
        // that the one before let go of it.
        for (int i = 0; i < 20; ++i)
            StoreServer quick(settings);
        reopened.set_value();
    }).detach();
    // The test must not go on before this: one of the quick stores could still hold the folder and
    // the process below would be refused.
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready) << "a store never stopped";

    // Now the process holds the folder against this one.
    StoreProcess process(settings.dataDir, log);
    ASSERT_NE(process.awaitPort(10s), 0) << logTail(log);
    // The port has been announced by now, so the process surely holds the folder when this one
    // tries it.
    EXPECT_NE(refusalOf(settings).find(inUse), std::string::npos) << refusalOf(settings);
    process.signal(SIGTERM);
    EXPECT_TRUE(exitedWith(process.waitForExit(10s), 0)) << logTail(log);
}

} // namespace

} // namespace tq::store::test
