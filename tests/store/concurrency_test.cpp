/*
 * Races eight clients against one running store on a single path and checks that no write gets
 * lost. One test lets the store do the adding through an increment request; the other reads, adds
 * one itself and writes on condition that the ETag still matches, retrying on 412. Each client
 * thread appends the integers its successful writes produced to a slot of its own, so the slots
 * need no lock, and they are read only after the threads have been joined. The pooled values must
 * then be exactly 1 up to the number of writes, and the stored value must equal that number.
 */
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <latch>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tq::store::test {

namespace {

constexpr int kClients = 8;

// Runs `body(client)` on kClients threads released together, so that their requests overlap.
template <typename Body> void runClients(Body body)
{
    // The count must equal the number of threads started below: with fewer arrivals every client
    // would wait here for ever.
    std::latch start(kClients);
    std::vector<std::thread> threads;
    for (int client = 0; client < kClients; ++client) {
        // The index is copied because the loop changes it, while the latch and the body are taken
        // by reference, which holds because the threads are joined before this function returns.
        threads.emplace_back([&, client] {
            start.arrive_and_wait();
            // An exception that left a thread would end the whole test program, so it becomes a
            // failure of this client and the others go on.
            try {
                body(client);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "client " << client << ": " << e.what();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
}

std::optional<std::int64_t> integerIn(const Json& value)
{
    // A fraction, a string or null gives nullopt, so callers can tell a wrong answer from a
    // number.
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

// Every value from 1 to the count, once each: no two writers started from the same value.
void expectOneToCount(std::vector<std::vector<std::int64_t>> perClient, std::size_t count)
{
    std::vector<std::int64_t> all;
    for (const auto& values : perClient)
        all.insert(all.end(), values.begin(), values.end());
    // Clients finish in any order, so only the sorted pool can be compared: {1,3} and {2} pass for
    // a count of 3, while {1,2} and {2} give 1,2,2 and fail.
    std::sort(all.begin(), all.end());
    std::vector<std::int64_t> expected(count);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(all, expected);
}

TEST(Concurrency, IncrementsFromManyClientsAreNeverLost)
{
    constexpr int kPerClient = 50;
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    const std::string target = withAuth("/" + owner.uid + "/shop/balance.json", owner.idToken);
    std::vector<std::vector<std::int64_t>> results(kClients);
    runClients([&](int client) {
        for (int i = 0; i < kPerClient; ++i) {
            const Reply reply =
                sendRequest(store.port(), "PUT", target, R"({".sv": {"increment": 1}})");
            // The body is parsed only after a 200, so an error answer is reported as it came.
            const auto value = reply.status == 200 ? integerIn(reply.json()) : std::nullopt;
            if (!value) {
                ADD_FAILURE() << "client " << client << ": " << reply.status << " " << reply.body;
                return;
            }
            results[client].push_back(*value);
        }
    });
    // Each answer is the value its own increment produced, so one client's answers rise.
    for (int client = 0; client < kClients; ++client) {
        const auto& values = results[client];
        // With greater_equal the search stops at the first neighbour that does not rise, so 3,5,5
        // fails as well as 5,3.
        EXPECT_TRUE(std::adjacent_find(values.begin(), values.end(), std::greater_equal<>()) ==
                    values.end())
            << "client " << client;
    }
    expectOneToCount(results, kClients * kPerClient);
    EXPECT_EQ(store.get(target).body, std::to_string(kClients * kPerClient));
}

TEST(Concurrency, ConditionalUpdatesRetryUntilEachOneLands)
{
    constexpr int kPerClient = 20;
    // Bounds the retries: a stale ETag in a 412 answer would otherwise loop forever.
    constexpr int kMaxAttempts = 50 * kPerClient;
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    const std::string target =
        withAuth("/" + owner.uid + "/shop/invoiceNumber.json", owner.idToken);
    std::vector<std::vector<std::int64_t>> written(kClients);
    std::atomic<int> conflicts = 0;
    runClients([&](int client) {
        // Counted over all of this client's writes, not per value, so the limit of 1000 is shared
        // by its 20 increments.
        int attempts = 0;
        while (written[client].size() < kPerClient) {
            const Reply read =
                sendRequest(store.port(), "GET", target, {}, {{"X-Firebase-ETag", "true"}});
            if (read.status != 200 || read.header("ETag").empty()) {
                ADD_FAILURE() << "client " << client << ": GET " << read.status << " " << read.body;
                return;
            }
            Json current = read.json();
            std::string etag = read.header("ETag");
            // A refused PUT brings the current value and its ETag, so the next try starts from
            // those without another GET.
            for (;;) {
                // Nothing stored yet counts as 0.
                const auto value =
                    current.is_null() ? std::optional<std::int64_t>(0) : integerIn(current);
                if (!value || ++attempts > kMaxAttempts) {
                    ADD_FAILURE() << "client " << client << ": gave up at " << current.dump()
                                  << " after " << attempts << " attempts";
                    return;
                }
                const Reply put = sendRequest(store.port(), "PUT", target,
                                              std::to_string(*value + 1), {{"if-match", etag}});
                if (put.status == 200) {
                    written[client].push_back(*value + 1);
                    break;
                }
                if (put.status != 412 || put.header("ETag").empty()) {
                    ADD_FAILURE() << "client " << client << ": PUT " << put.status << " "
                                  << put.body;
                    return;
                }
                // Atomic because all clients add to the same counter.
                ++conflicts;
                current = put.json();
                etag = put.header("ETag");
            }
        }
    });
    std::size_t successes = 0;
    for (const auto& values : written)
        successes += values.size();
    EXPECT_EQ(successes, std::size_t{kClients * kPerClient});
    expectOneToCount(written, kClients * kPerClient);
    EXPECT_EQ(store.get(target).body, std::to_string(kClients * kPerClient));
    // Without a single conflict the retry path never ran, so the test fails instead of passing
    // with nothing shown.
    EXPECT_GT(conflicts, 0) << "no two clients ever raced, so no retry was tried";
}

} // namespace

} // namespace tq::store::test
