/*
 * Tests that writes committed together still behave as if each were alone, with its own answer,
 * order and rollback. The first test lets clients race freely; the others hold the writer, start
 * writes on threads of their own, wait until the queue has them, and release the writer by leaving
 * a scope. Futures are collected only after that scope, since a queued write cannot finish while
 * the writer is held. The HTTP tests share the fixture's store and owner, and the last test calls
 * Database directly.
 */
#include "store_fixture.h"

#include "engine/database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tq::store::test {

namespace {

using namespace std::chrono_literals;

// Holds the writer connection so that the writes sent meanwhile queue up; released, they are
// all committed as one group.
class HeldWriter {
public:
    explicit HeldWriter(Database& db)
        : m_db(db)
        , m_txn(db.write())
    {
    }
    ~HeldWriter() { release(); }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    // Waits until `count` writes wait for the writer; false (and released) after 10 s.
    bool waitForQueued(std::size_t count)
    {
        // The queue length is polled, as the requests arrive through other threads at their own
        // pace.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (m_db.queuedWrites() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                // Records the failure without leaving the caller. The release that follows lets
                // the queued requests finish; otherwise waiting for their futures would hang.
                ADD_FAILURE() << m_db.queuedWrites() << " writes queued, " << count << " expected";
                release();
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Resetting an empty pointer does nothing, so an early release and the one in the destructor
    // can both happen.
    void release() { m_txn.reset(); }

private:
    Database& m_db;
    std::unique_ptr<WriteTxn> m_txn;
};

class GroupCommit : public ::testing::Test {
protected:
    GroupCommit()
        : owner(store.signUpOwner("owner@example.com"))
    {
    }

    std::string target(const std::string& path, const Account& as) const
    {
        // An empty path gives "/<uid>/.json", the shop's root, which the multi-path updates below
        // are sent to.
        return withAuth("/" + as.uid + "/" + path + ".json", as.idToken);
    }
    std::string target(const std::string& path) const { return target(path, owner); }

    // Sends a request on a connection of its own; its answer once the group is committed.
    std::future<Reply> start(const std::string& method, const std::string& to,
                             const std::string& body = {}, const httplib::Headers& headers = {})
    {
        // Arguments and port are copied into the task, because it runs on another thread and may
        // outlast the caller's temporaries. The launch policy forces a real thread; a deferred
        // task would not send anything until get().
        return std::async(std::launch::async, [port = store.port(), method, to, body, headers] {
            return sendRequest(port, method, to, body, headers);
        });
    }

    Json read(const std::string& path) { return store.get(target(path)).json(); }

    // Declared before owner, whose initializer signs up through it.
    RunningStore store;
    Account owner;
};

TEST_F(GroupCommit, WritersToOneListAndToOwnPathsAreAllStoredAndReadBack)
{
    constexpr int kClients = 8;
    constexpr int kPerClient = 25;
    // Lets no client start until all eight threads are up, so that their writes overlap.
    std::latch go(kClients);
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread fills only its own element, so no lock is
    // needed. The main thread reads it after the joins.
    std::vector<std::map<std::string, int>> posted(kClients);
    for (int client = 0; client < kClients; ++client) {
        // client is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, client] {
            go.arrive_and_wait();
            const std::string own = target("clients/" + std::to_string(client));
            for (int i = 0; i < kPerClient; ++i) {
                const Json record = {{"client", client}, {"i", i}};
                const Reply post = sendRequest(store.port(), "POST", target("list"), record.dump());
                const Reply put = sendRequest(store.port(), "PUT", own, std::to_string(i));
                if (post.status != 200 || put.status != 200) {
                    ADD_FAILURE() << "client " << client << ": " << post.status << " "
                                  << put.status;
                    return;
                }
                // Acknowledged means readable by the next request.
                const std::string name = post.json().at("name").get<std::string>();
                EXPECT_EQ(sendRequest(store.port(), "GET", target("list/" + name)).json(), record);
                EXPECT_EQ(sendRequest(store.port(), "GET", own).body, std::to_string(i));
                posted[client][name] = i;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    const Json list = read("list");
    std::set<std::pair<int, int>> stored;
    for (int client = 0; client < kClients; ++client) {
        // Each PUT replaces the one before, so the last value, 24, is what remains.
        EXPECT_EQ(read("clients/" + std::to_string(client)), kPerClient - 1);
        for (const auto& [name, i] : posted[client]) {
            ASSERT_TRUE(list.contains(name)) << name;
            EXPECT_EQ(list.at(name), (Json{{"client", client}, {"i", i}}));
            stored.emplace(client, i);
        }
    }
    // 8 clients times 25 records make 200. The list size shows that no record was lost or added,
    // and the set of pairs shows that none was counted twice.
    EXPECT_EQ(list.size(), std::size_t{kClients * kPerClient});
    EXPECT_EQ(stored.size(), std::size_t{kClients * kPerClient});
}

TEST_F(GroupCommit, WritesToOnePathLandInTheOrderTheyQueued)
{
    std::vector<std::future<Reply>> replies;
    {
        HeldWriter held(store.server().database());
        // The next PUT starts only once the queue holds all earlier ones, which fixes the order;
        // requests started together could arrive in any.
        for (const char* value : {"\"first\"", "\"second\"", "\"third\""}) {
            replies.push_back(start("PUT", target("shop/name"), value));
            if (!held.waitForQueued(replies.size()))
                break;
        }
    }
    // The scope above has ended, so the writer is free and the replies can be waited for.
    ASSERT_EQ(replies.size(), 3u);
    for (auto& reply : replies)
        EXPECT_EQ(reply.get().status, 200);
    EXPECT_EQ(read("shop/name"), "third");
}

TEST_F(GroupCommit, FailingWritesFailAloneAndLeaveNothingBehind)
{
    const Account other = store.signUpOwner("other@example.com");
    // The entry must exist beforehand, so that the PATCH below books it a second time.
    store.seed({owner.uid, "Daily Transaction", "entry-1"}, Json{{"amount", 500}});
    store.seed({owner.uid, "shop", "balance"}, 1000);

    struct Case {
        const char* name;
        std::string method;
        std::string to;
        std::string body;
        int status;
    };
    // These are started together and waited for once, so the expected values are chosen to hold in
    // whatever order they queue.
    const std::vector<Case> cases = {
        {"a first write lands", "PUT", target("shop/a"), "1", 200},
        {"another shop's node is refused", "PUT",
         withAuth("/" + other.uid + "/shop/intruder.json", owner.idToken), "1", 401},
        {"an update booking a journal entry twice is refused whole", "PATCH", target(""),
         R"({"Daily Transaction/entry-1": {"amount": 900},
             "shop/balance": {".sv": {"increment": 900}}})",
         401},
        {"a write queued after the refusals lands", "PATCH", target("shop"),
         R"({"b": 2, "balance": {".sv": {"increment": 250}}})", 200},
    };
    std::vector<std::future<Reply>> replies;
    {
        HeldWriter held(store.server().database());
        for (const auto& c : cases)
            replies.push_back(start(c.method, c.to, c.body));
        held.waitForQueued(cases.size());
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(replies[i].get().status, cases[i].status) << cases[i].name;

    // The balance is 1000 + 250. If any part of the refused update had stayed, its 900 would show
    // here and in the journal entry.
    EXPECT_EQ(read("shop"), (Json{{"a", 1}, {"b", 2}, {"balance", 1250}}));
    EXPECT_EQ(read("Daily Transaction"), (Json{{"entry-1", {{"amount", 500}}}}));
    // Read with the other owner's token, since the node would lie in that shop.
    EXPECT_TRUE(store.get(target("shop/intruder", other)).json().is_null());
}

TEST_F(GroupCommit, IncrementsInOneGroupSumExactly)
{
    // All amounts are positive, so the balance rises with each commit; the sort below relies on
    // it. They add up to 878.
    const std::vector<int> deltas = {5, 1, 40, 3, 700, 20, 9, 100};
    std::vector<std::future<Reply>> replies;
    {
        HeldWriter held(store.server().database());
        for (std::size_t i = 0; i < deltas.size(); ++i) {
            // Each update pairs its increment with a journal entry of its own, so none of them
            // books an entry twice.
            const Json body = {
                {"shop/balance", {{".sv", {{"increment", deltas[i]}}}}},
                {"Daily Transaction/entry-" + std::to_string(i), {{"amount", deltas[i]}}}};
            replies.push_back(start("PATCH", target(""), body.dump()));
        }
        held.waitForQueued(deltas.size());
    }
    // Each answer is the balance after its own increment, so in commit order the answers rise
    // by exactly each write's amount.
    std::vector<std::pair<std::int64_t, int>> answers;
    for (std::size_t i = 0; i < deltas.size(); ++i) {
        const Reply reply = replies[i].get();
        ASSERT_EQ(reply.status, 200) << reply.body;
        answers.emplace_back(reply.json().at("shop/balance").get<std::int64_t>(), deltas[i]);
    }
    // The commit order is unknown, but sorting by balance recovers it. If 40 commits first and 5
    // next, the answers are 40 and 45, and the running sum matches at both steps. An increment
    // lost or applied twice would break the match.
    std::sort(answers.begin(), answers.end());
    std::int64_t balance = 0;
    for (const auto& [answer, delta] : answers) {
        balance += delta;
        EXPECT_EQ(answer, balance);
    }
    EXPECT_EQ(read("shop/balance"), 878);
    EXPECT_EQ(read("Daily Transaction").size(), deltas.size());
}

TEST_F(GroupCommit, ConditionalPutLosesToItsNeighbourInTheSameGroup)
{
    const std::string counter = target("shop/invoiceNumber");
    // Nothing is stored at this path yet, so this is the ETag of an absent value. Both PUTs carry
    // it, and it matches only until the first of them lands.
    const Reply before = store.send("GET", counter, {}, {{"X-Firebase-ETag", "true"}});
    const std::string etag = before.header("ETag");
    ASSERT_FALSE(etag.empty());

    std::vector<std::future<Reply>> replies;
    {
        HeldWriter held(store.server().database());
        // Queued one at a time, so that "7" comes first and replies[0] is known to be the winner.
        for (const char* value : {"7", "8"}) {
            replies.push_back(start("PUT", counter, value, {{"if-match", etag}}));
            if (!held.waitForQueued(replies.size()))
                break;
        }
    }
    ASSERT_EQ(replies.size(), 2u);
    const Reply winner = replies[0].get();
    const Reply loser = replies[1].get();
    EXPECT_EQ(winner.status, 200);
    EXPECT_EQ(winner.body, "7");
    // The loser learns the winner's value and the ETag to retry with.
    EXPECT_EQ(loser.status, 412);
    EXPECT_EQ(loser.body, "7");
    EXPECT_EQ(loser.header("ETag"), winner.header("ETag"));
    // The ETag from the refusal is enough for a retry, without another read.
    EXPECT_EQ(store.send("PUT", counter, "8", {{"if-match", loser.header("ETag")}}).status, 200);
    EXPECT_EQ(read("shop/invoiceNumber"), 8);
}

TEST(GroupCommitEngine, AWriteThatThrowsAfterChangingUndoesOnlyItsOwnChanges)
{
    // Declared before db, so the directory outlives the open database.
    TempDir dir;
    Database db({dir.path(), {}});
    const GroupedWrite first = [](WriteTxn& txn) {
        txn.set({"a"}, 1);
    };
    // Overwrites a value set earlier in the group and adds a new key before it throws, so the undo
    // has to restore the one and remove the other.
    const GroupedWrite failing = [](WriteTxn& txn) {
        txn.set({"a"}, 2);
        txn.set({"b"}, 2);
        throw std::runtime_error("refused after changing");
    };
    // Copies what it sees at "a" into "c": 1 if the failing write was undone before this one ran,
    // 2 if its change leaked.
    const GroupedWrite last = [](WriteTxn& txn) {
        txn.set({"c"}, txn.read({"a"}));
    };

    // Declared after db and the three writes. If an assertion leaves the test early, the futures
    // are destroyed first and wait for their threads while everything those use still exists.
    std::vector<std::future<bool>> threw;
    {
        auto held = db.write();
        for (const GroupedWrite* work : {&first, &failing, &last}) {
            // work is copied as a pointer because the loop variable changes; the function it
            // points to stays in the test's scope.
            threw.push_back(std::async(std::launch::async, [&db, work] {
                try {
                    db.writeGrouped(*work);
                } catch (const std::runtime_error&) {
                    return true;
                }
                return false;
            }));
            // One at a time, so that they queue in this order.
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (db.queuedWrites() < threw.size() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            // On a timeout this stops the test, and held is released on the way out, so the queued
            // writes can still finish.
            ASSERT_EQ(db.queuedWrites(), threw.size());
        }
    }
    EXPECT_FALSE(threw[0].get());
    EXPECT_TRUE(threw[1].get());
    EXPECT_FALSE(threw[2].get());
    // The empty path reads the whole tree, so a leftover "b" would show as well.
    EXPECT_EQ(db.read()->read({}), (Json{{"a", 1}, {"c", 1}}));
}

} // namespace

} // namespace tq::store::test
