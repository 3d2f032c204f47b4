// Clients that never read their answers, or trickle their bodies, against a real store on
// loopback: another shop's till must still be answered at once, and each of them is ended at
// its bound.

#include "raw_client.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <thread>

using namespace tq::store;
using namespace tq::store::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPrompt = 1000ms;

// About 24 MB of sales, keyed as pushed records are.
Json largeSales()
{
    Json sales = Json::object();
    const std::string note(10000, 'v');
    for (int i = 0; i < 2400; ++i)
        sales["-Nsale" + std::to_string(100000 + i)] = {{"totalAmount", i}, {"note", note}};
    return sales;
}

StoreSettings slowPeerSettings()
{
    StoreSettings settings = testSettings();
    // Two large answers made at most, so that the others have to wait.
    settings.limits.maxAnswersInFlight = 64 * 1024 * 1024;
    settings.limits.bodyWait = 1s;
    return settings;
}

std::string head(const std::string& method, const std::string& target, const std::string& framing)
{
    return method + " " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + "application/json\r\n" + framing +
           "\r\n";
}

std::string declared(std::size_t length)
{
    return "Content-Length: " + std::to_string(length) + "\r\n";
}

constexpr const char* kChunked = "Transfer-Encoding: chunked\r\n";

std::chrono::milliseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A shop of its own whose owner reads, writes and signs in while the others attack.
struct Till {
    RunningStore& store;
    Account owner;

    void expectServedAtOnce(const char* when)
    {
        SCOPED_TRACE(when);
        auto start = Clock::now();
        const Reply read =
            store.send(owner, "GET", "/" + owner.uid + "/Personal%20Information.json");
        EXPECT_EQ(read.status, 200);
        EXPECT_LT(since(start), kPrompt) << "the read waited behind the attack";
        start = Clock::now();
        const Reply write = store.send(owner, "PUT", "/" + owner.uid + "/Notes/till.json", "1");
        EXPECT_EQ(write.status, 200);
        EXPECT_LT(since(start), kPrompt) << "the write waited behind the attack";
        start = Clock::now();
        const Reply signedIn = store.auth(
            "signInWithPassword",
            {{"email", owner.email}, {"password", "secret123"}, {"returnSecureToken", true}});
        EXPECT_EQ(signedIn.status, 200);
        EXPECT_LT(since(start), kPrompt) << "the sign-in waited behind the attack";
    }
};

std::string attacker(int n)
{
    return "127.0.5." + std::to_string(1 + n);
}

} // namespace

// How many never read, and whether they open streams, whose first value goes out as it is made,
// or plain reads, made whole first.
class SlowReaders : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(SlowReaders, ASmallReadIsAnsweredWhileLargeAnswersAreNeverRead)
{
    const auto [count, streams] = GetParam();
    RunningStore store(slowPeerSettings());
    const Account reader = store.signUp("reader@example.com");
    store.seed({reader.uid, "Sales"}, largeSales());
    Till till{store, store.signUpOwner("till@example.com")};
    const std::string large = withAuth("/" + reader.uid + "/Sales.json", reader.idToken);

    std::vector<RawConnection> idle;
    for (int i = 0; i < count; ++i) {
        idle.emplace_back(store.port(), attacker(i));
        ASSERT_TRUE(
            idle.back().send(head("GET", large, streams ? "Accept: text/event-stream\r\n" : "")));
    }
    const auto start = Clock::now();
    for (int round = 0; round < 3; ++round) {
        till.expectServedAtOnce("while the large answers wait for their readers");
        std::this_thread::sleep_for(100ms);
    }
    // The answers that found room went out in part; the others were refused after their wait,
    // with a time to come back, and no worker held for them. A stream that began to go out
    // and then found no room was cut after the same wait, its maker holding one of the few
    // places of large answers' makers meanwhile.
    int sent = 0;
    int refused = 0;
    const auto until = start + 5s;
    for (auto& connection : idle) {
        const auto left = std::max(
            200ms, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
        const std::string begun = connection.readFor(left, 64 * 1024);
        if (begun.starts_with("HTTP/1.1 200"))
            ++sent;
        if (begun.starts_with("HTTP/1.1 503")) {
            ++refused;
            EXPECT_NE(begun.find("Retry-After: 1"), std::string::npos) << begun;
        }
    }
    EXPECT_GE(sent, 1);
    EXPECT_LE(sent, 3) << "more answers made than their bound holds";
    EXPECT_EQ(sent + refused, count);
    idle.clear();
    // The bytes of the closed connections' answers count no more.
    std::this_thread::sleep_for(200ms);
    RawConnection whole(store.port(), attacker(count));
    ASSERT_TRUE(whole.send(head("GET", large, "Connection: close\r\n")));
    const auto answers = parseAnswers(whole.readUntilClosed(20s));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_GT(answers[0].body.size(), 24'000'000u);
}

INSTANTIATE_TEST_SUITE_P(Connections, SlowReaders,
                         testing::Combine(testing::Values(16, 20), testing::Bool()));

TEST(SlowPeers, AnAnswerWhoseReaderTakesNoByteClosesItsConnection)
{
    StoreSettings settings = slowPeerSettings();
    settings.limits.sendTimeout = 1s;
    RunningStore store(settings);
    const Account reader = store.signUp("reader@example.com");
    const Json sales = largeSales();
    store.seed({reader.uid, "Sales"}, sales);
    const std::string large = withAuth("/" + reader.uid + "/Sales.json", reader.idToken);
    const std::size_t whole = toJsonText(sales).size();

    RawConnection idle(store.port(), attacker(0));
    RawConnection slow(store.port(), attacker(1));
    ASSERT_TRUE(idle.send(head("GET", large, "")));
    ASSERT_TRUE(slow.send(head("GET", large, "Connection: close\r\n")));
    // The slow reader takes a part every 250 ms, for over twice the time-out.
    std::string slowBytes;
    for (const auto start = Clock::now(); Clock::now() - start < 2500ms;) {
        slowBytes += slow.readFor(250ms, 1024 * 1024);
        std::this_thread::sleep_for(250ms);
    }
    slowBytes += slow.readUntilClosed(20s);
    const auto slowAnswers = parseAnswers(slowBytes);
    ASSERT_EQ(slowAnswers.size(), 1u) << "the slow reader's answer was cut";
    EXPECT_EQ(slowAnswers[0].body.size(), whole);

    // What the closed connection left in the system's buffers, then its end.
    const std::string idleBytes = idle.readUntilClosed(3s);
    EXPECT_TRUE(idle.closedWithin(1s));
    EXPECT_TRUE(idleBytes.starts_with("HTTP/1.1 200")) << idleBytes.substr(0, 100);
    EXPECT_LT(idleBytes.size(), whole) << "the reader that took nothing got its whole answer";
}

struct Trickle {
    const char* name;
    std::string method;
    // Empty: the sign-in.
    std::string target;
    // Without: declared at the bound.
    bool chunked;
    // The connections come from one address each, or all from the same one.
    bool oneAddress;
    // Each but `admitted` is answered this status; the admitted trickle on.
    int status;
    int admitted;
};

void PrintTo(const Trickle& trickle, std::ostream* out)
{
    *out << trickle.name;
}

class SlowSenders : public testing::TestWithParam<Trickle> {};

TEST_P(SlowSenders, SignInAndWritesAreAnsweredWhileBodiesTrickleWithoutAToken)
{
    const Trickle& trickle = GetParam();
    RunningStore store(slowPeerSettings());
    Till till{store, store.signUpOwner("till@example.com")};
    const std::string target =
        trickle.target.empty()
            ? std::string("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=") +
                  kApiKey
            : trickle.target;
    const std::string opening =
        head(trickle.method, target,
             trickle.chunked ? kChunked : declared(testSettings().limits.maxBodyBytes));
    std::vector<RawConnection> senders;
    const auto start = Clock::now();
    for (int i = 0; i < 4; ++i) {
        senders.emplace_back(store.port(), attacker(trickle.oneAddress ? 0 : i));
        ASSERT_TRUE(senders.back().send(opening));
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& sender : senders)
            sender.send(trickle.chunked ? "1\r\n{\r\n" : "{");
        till.expectServedAtOnce("while the bodies trickle");
        std::this_thread::sleep_for(100ms);
    }
    int answered = 0;
    const auto until = start + 1500ms;
    for (auto& sender : senders) {
        const auto left = std::max(
            200ms, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
        const auto answers = parseAnswers(sender.readFor(left));
        if (answers.empty())
            continue;
        ++answered;
        EXPECT_EQ(answers[0].status, trickle.status);
    }
    EXPECT_EQ(answered, 4 - trickle.admitted);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, SlowSenders,
    testing::Values(
        Trickle{"a write declared at the bound, without a token", "PUT", "/x/y.json", false, false,
                401, 0},
        Trickle{"a chunked write without a token", "POST", "/x/y.json", true, false, 401, 0},
        Trickle{"a write with a forged token", "PATCH", "/x/y.json?auth=forged", true, false, 401,
                0},
        Trickle{"a chunked sign-in, which holds what it has sent", "POST", "", true, true, 0, 4},
        Trickle{"sign-ins declared at the bound from one address, a quarter of the room", "POST",
                "", false, true, 503, 1}));

TEST(SlowPeers, ABodyMustArriveWholeWithinItsTimeOut)
{
    StoreSettings settings = testSettings();
    settings.limits.bodyTimeout = 1s;
    RunningStore store(settings);
    const Account owner = store.signUpOwner("owner@example.com");
    const std::string target = withAuth("/" + owner.uid + "/Notes/n.json", owner.idToken);
    struct Case {
        const char* name;
        std::string head;
        std::string piece;
    };
    const Case cases[] = {
        {"a declared body", head("PUT", target, declared(1000)), "1"},
        {"a chunked body", head("PUT", target, kChunked), "1\r\n1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection sender(store.port());
        ASSERT_TRUE(sender.send(c.head));
        const auto start = Clock::now();
        // A byte every 200 ms: the body goes on, but not fast enough.
        std::string got;
        while (got.empty() && Clock::now() - start < 4s) {
            sender.send(c.piece);
            got = sender.readFor(200ms);
        }
        const auto answers = parseAnswers(got + sender.readUntilClosed(1s));
        ASSERT_EQ(answers.size(), 1u) << got;
        EXPECT_EQ(answers[0].status, 408);
        EXPECT_GE(since(start), 900ms);
        EXPECT_LT(since(start), 2500ms);
        EXPECT_TRUE(sender.closedWithin(1s));
    }
    // A body that comes at once is stored as before.
    EXPECT_EQ(store.send(owner, "PUT", "/" + owner.uid + "/Notes/n.json", "7").status, 200);
}
