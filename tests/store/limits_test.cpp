// The bounds of the store's network front, against a real store process: each attack runs
// while another client's small GET must still be answered at once.

#include "raw_client.h"
#include "store_fixture.h"
#include "store_process.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <future>
#include <thread>

using namespace tq::store;
using namespace tq::store::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// The longest a small GET may take during an attack, connection and any TLS handshake included.
// The cases cut the store's deadlines to one second, so a till that had to wait for one to run out
// would come near or past this.
constexpr auto kPrompt = 1000ms;

// A self-signed certificate for 127.0.0.1, made for the test.
bool makeCertificate(const fs::path& cert, const fs::path& key)
{
    // Needs the openssl tool on the PATH. -nodes leaves the key without a passphrase, so the store
    // can load it unattended, and the subjectAltName entry ties the certificate to the loopback
    // address.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout " +
        key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
    // std::system returns a wait status, so the exit code has to be taken out of it; a shell ended
    // by a signal counts as a failure.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A small GET over TLS by a till that trusts the store's certificate.
TimedAnswer tlsGet(int port, const fs::path& ca)
{
    // Started before the connection is made, so the time covers the connect and the handshake,
    // where a busy store could also keep a till waiting.
    const auto start = Clock::now();
    TimedAnswer answer;
    // An exception leaves the status as constructed, which fails the caller's comparison with 401;
    // the time is filled in either way.
    try {
        net::io_context ioc;
        net::ssl::context context(net::ssl::context::tls_client);
        // The certificate is self-signed, so it serves as its own authority. With verify_peer, the
        // handshake fails for any certificate that does not lead back to this file.
        context.load_verify_file(ca.string());
        context.set_verify_mode(net::ssl::verify_peer);
        beast::ssl_stream<beast::tcp_stream> stream(ioc, context);
        beast::get_lowest_layer(stream).expires_after(10s);
        beast::get_lowest_layer(stream).connect(net::ip::tcp::endpoint(
            net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
        stream.handshake(net::ssl::stream_base::client);
        http::request<http::empty_body> req{http::verb::get, "/x.json", 11};
        req.set(http::field::host, "127.0.0.1");
        http::write(stream, req);
        beast::flat_buffer buffer;
        http::response<http::string_body> res;
        http::read(stream, buffer, res);
        answer.status = static_cast<int>(res.result_int());
    } catch (const std::exception&) {
    }
    answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return answer;
}

// Reads the resident memory from Linux's /proc. The value is in kB after a six-character label:
// stoul skips the blanks and stops at the unit, so "VmRSS:  20480 kB" gives 20480 * 1024 =
// 20971520. The result is 0 if the file or the line is not there.
std::size_t residentBytes(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("VmRSS:"))
            return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
}

// A loopback address of its own for the n-th attacking connection, so that the bound per
// address does not hide the one under test.
std::string attacker(int n)
{
    return "127.0." + std::to_string(10 + n / 200) + "." + std::to_string(1 + n % 200);
}

// The length is declared apart from the body, so a caller can announce a large body and send only
// a part of it.
std::string head(const std::string& method, const std::string& target, std::size_t length)
{
    return method + " " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/json\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

// What a case needs to know of the running process. The GET it makes carries no token, so a
// healthy store answers it with 401, and that is the status runCase expects.
struct Store {
    int port = 0;
    pid_t pid = -1;
    fs::path ca;
    bool tls = false;
    // The small GET of a till elsewhere, over TLS when the store serves it.
    TimedAnswer till() const { return tls ? tlsGet(port, ca) : timedGet(port, "127.0.0.2"); }
};

// One bound of the store: the command-line options that make it small enough to reach, and the
// attack that runs into it.
struct LimitCase {
    const char* name;
    std::vector<std::string> options;
    bool tls;
    // Starts the attack and returns once it is in place; what it leaves running is checked
    // by `then`, after the till's GET.
    std::function<std::function<void()>(const Store&)> attack;
};

// Returns void because the ASSERT macros leave the function by a plain return. A case that fails
// here therefore ends alone, and the next one still runs.
void runCase(const LimitCase& c)
{
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> options = c.options;
    Store store;
    store.tls = c.tls;
    if (c.tls) {
        store.ca = dir.path() / "store.crt";
        ASSERT_TRUE(makeCertificate(store.ca, dir.path() / "store.key"));
        options.insert(options.end(), {"--tls-cert", store.ca.string(), "--tls-key",
                                       (dir.path() / "store.key").string()});
    }
    // Declared after the temporary folder, so it is destroyed first and the folder is removed only
    // after the process object is gone.
    StoreProcess process(dir.path() / "data", dir.path() / "store.log", options);
    store.port = process.awaitPort(10s);
    ASSERT_NE(store.port, 0);
    store.pid = process.pid();
    // A reference before the attack: a store that did not start properly or a bad certificate
    // fails here and is not blamed on the bound.
    const TimedAnswer before = store.till();
    ASSERT_EQ(before.status, 401) << "the till's GET before the attack";

    // The returned function owns the connections of the attack where they must stay open, so they
    // are still there during the till's GET on the next line.
    const auto then = c.attack(store);
    const TimedAnswer during = store.till();
    EXPECT_EQ(during.status, 401) << "the till's GET during the attack";
    EXPECT_LT(during.took, kPrompt) << "the till waited behind the attack";
    then();
}

} // namespace

TEST(Limits, EachBoundHoldsWhileOtherTillsAreServed)
{
    const std::vector<LimitCase> cases = {
        {"a head arriving slowly is answered 408 at its deadline",
         {"--head-timeout", "1"},
         false,
         [](const Store& store) -> std::function<void()> {
             // Shared ownership lets the connections outlive this lambda, and keeps the returned
             // closure copyable, as std::function requires.
             auto slow = std::make_shared<std::vector<RawConnection>>();
             for (int i = 0; i < 64; ++i) {
                 slow->emplace_back(store.port, attacker(i));
                 // No blank line follows, so the head stays unfinished and its one-second deadline
                 // is running.
                 slow->back().send("GET /x.json HTTP/1.1\r\nHost: 127.0.0.1\r\n");
             }
             return [slow] {
                 const auto start = Clock::now();
                 // One header line every 300 ms does not keep a connection open.
                 std::string got;
                 // Up to ten rounds of 300 ms, 3 seconds in all, left as soon as the first
                 // connection has an answer. If each new line restarted the deadline, no 408 would
                 // come within them.
                 for (int line = 0; line < 10 && got.empty(); ++line) {
                     for (auto& connection : *slow)
                         connection.send("X-Line: " + std::to_string(line) + "\r\n");
                     got = slow->front().readFor(300ms);
                 }
                 // The first twelve characters are the version and the status code, whatever
                 // reason phrase follows.
                 EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 408") << got;
                 EXPECT_LT(Clock::now() - start, 2500ms);
                 for (auto& connection : *slow)
                     EXPECT_TRUE(connection.closedWithin(2s));
             };
         }},
        {"a TLS handshake never finished is closed at its deadline",
         {"--handshake-timeout", "1"},
         true,
         [](const Store& store) -> std::function<void()> {
             auto silent = std::make_shared<std::vector<RawConnection>>();
             // The connections send nothing at all, so the store waits for the first message of
             // the handshake.
             for (int i = 0; i < 48; ++i)
                 silent->emplace_back(store.port, attacker(i));
             const auto start = Clock::now();
             return [silent, start] {
                 for (auto& connection : *silent)
                     EXPECT_TRUE(connection.closedWithin(3s));
                 // One limit for all 48 together: the deadlines have to run side by side, since
                 // one after another they would take about 48 seconds.
                 EXPECT_LT(Clock::now() - start, 3s);
             };
         }},
        {"too many connections from one address: the next is closed at once",
         {"--max-connections-per-address", "8", "--max-connections", "20"},
         false,
         [](const Store& store) -> std::function<void()> {
             auto held = std::make_shared<std::vector<RawConnection>>();
             for (int i = 0; i < 8; ++i)
                 held->emplace_back(store.port, "127.0.3.1");
             // Eight connections from this address fill its bound while the total is still far
             // below 20, so only the bound per address can close this one.
             RawConnection ninth(store.port, "127.0.3.1");
             const auto start = Clock::now();
             EXPECT_TRUE(ninth.closedWithin(1s));
             EXPECT_LT(Clock::now() - start, 500ms);
             // The bound of all connections together closes the next one too.
             for (int i = 0; i < 12; ++i)
                 held->emplace_back(store.port, attacker(i));
             // The 8 held and the 12 just added make 20, the bound of the whole store. This
             // address has no connection yet, so its own bound is not what closes it.
             RawConnection over(store.port, "127.0.3.2");
             EXPECT_TRUE(over.closedWithin(1s));
             // Room for the till again once one of them leaves.
             held->pop_back();
             // Gives the store time to notice the closed connection and free its place before the
             // till connects.
             std::this_thread::sleep_for(100ms);
             // The body is empty, but the capture matters: it keeps the other 19 connections open
             // while the till makes its GET.
             return [held] {
             };
         }},
        {"headers over the bound are answered 431, and the memory comes back",
         {},
         false,
         [](const Store& store) -> std::function<void()> {
             const std::size_t before = residentBytes(store.pid);
             const std::string line = "X-Filler: " + std::string(4000, 'a') + "\r\n";
             std::vector<std::thread> attackers;
             for (int t = 0; t < 8; ++t) {
                 // `t` is copied because the loop goes on changing it. `store` and `line` may be
                 // references, as the threads are joined before either goes away.
                 attackers.emplace_back([&store, &line, t] {
                     for (int i = 0; i < 25; ++i) {
                         // The index runs from 0 to 199 over the eight threads without a repeat,
                         // so each connection has an address of its own.
                         RawConnection c(store.port, attacker(t * 25 + i));
                         std::string huge = "GET /x.json HTTP/1.1\r\nHost: 127.0.0.1\r\n";
                         // A line is 4012 bytes, so 250 of them come to just over 1 MB, and the
                         // head is never finished with a blank line.
                         for (int n = 0; n < 250 && huge.size() < 1'000'000; ++n)
                             huge += line;
                         c.send(huge);
                         const auto answers = parseAnswers(c.readUntilClosed(5s));
                         // No answer is accepted here: when the store closes with input still
                         // unread, the connection may be reset and the 431 lost on the way.
                         if (!answers.empty()) {
                             EXPECT_EQ(answers[0].status, 431);
                         }
                     }
                 });
             }
             for (auto& a : attackers)
                 a.join();
             // Here the answer is required. Four lines, 16048 bytes, would stay under 16 KB with
             // the two lines before them; the fifth takes the head past it by so little that the
             // 431 should get through.
             RawConnection just(store.port, "127.0.3.9");
             // 16 KB and a little more, in five lines.
             just.send("GET /x.json HTTP/1.1\r\nHost: 127.0.0.1\r\n" + line + line + line + line +
                       line + "\r\n");
             const auto answers = parseAnswers(just.readUntilClosed(5s));
             EXPECT_EQ(answers.size(), 1u);
             if (!answers.empty()) {
                 EXPECT_EQ(answers[0].status, 431);
             }
             return [pid = store.pid, before] {
                 // Time for the store to let go of its buffers. The 200 connections tried to send
                 // about 200 MB in all, so keeping what they sent would go well past the 50 MB
                 // allowed here.
                 std::this_thread::sleep_for(3s);
                 EXPECT_LT(residentBytes(pid), before + 50 * 1024 * 1024);
             };
         }},
        {"two Content-Length headers are refused with 400",
         {},
         false,
         [](const Store& store) -> std::function<void()> {
             RawConnection c(store.port, "127.0.3.4");
             // The two lengths differ and the body fits either. A store that believed the first
             // would take the last byte for the start of another request, so exactly one answer is
             // expected.
             c.send("PUT /x.json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1\r\n"
                    "Content-Length: 2\r\n\r\n12");
             const auto answers = parseAnswers(c.readUntilClosed(5s));
             EXPECT_EQ(answers.size(), 1u);
             if (!answers.empty()) {
                 EXPECT_EQ(answers[0].status, 400);
             }
             return [] {
             };
         }},
        {"a body over the bound of bodies in flight waits, then is answered 503",
         {"--max-body-bytes", "1500000", "--max-bodies-in-flight", "2000000", "--body-wait", "1"},
         false,
         [](const Store& store) -> std::function<void()> {
             const Account owner = signUpOn(store.port, "owner@example.com");
             const std::string target = withAuth("/" + owner.uid + "/big.json", owner.idToken);
             // With its quotes this is 1400002 bytes, under the bound of 1500000 for one body.
             // With the 800002 bytes of the second body the sum is 2200004, over the 2000000
             // allowed in flight.
             const std::string big = "\"" + std::string(1'400'000, 'x') + "\"";
             auto first = std::make_shared<RawConnection>(store.port, "127.0.3.5");
             // Only 1000 bytes of the body follow the head, so the second body can be held back
             // only if the declared length is what counts.
             first->send(head("PUT", target, big.size()) + big.substr(0, 1000));
             // Lets the store read the first head, so that its share is taken before the second
             // request arrives.
             std::this_thread::sleep_for(200ms);
             const std::string other = "\"" + std::string(800'000, 'y') + "\"";
             const auto start = Clock::now();
             RawConnection second(store.port, "127.0.3.6");
             second.send(head("PUT", target, other.size()) + other);
             const auto refused = parseAnswers(second.readUntilClosed(5s));
             // Shows that the request waited for room, as --body-wait sets one second, and was not
             // refused at once; the 100 ms are slack for timing.
             EXPECT_GE(Clock::now() - start, 900ms);
             EXPECT_EQ(refused.size(), 1u);
             if (!refused.empty()) {
                 EXPECT_EQ(refused[0].status, 503);
                 EXPECT_NE(refused[0].head.find("Retry-After: 1"), std::string::npos)
                     << refused[0].head;
             }
             return [first, big, target, port = store.port, other] {
                 // Goes on at the byte where the first part ended, which completes the body and
                 // lets the store release its share.
                 first->send(big.substr(1000));
                 const auto stored = readAnswers(*first, 1, 10s);
                 ASSERT_EQ(stored.size(), 1u);
                 EXPECT_EQ(stored[0].status, 200);
                 // The same address and body as the refused request, so the only difference is the
                 // room that has come free.
                 RawConnection again(port, "127.0.3.6");
                 again.send(head("PUT", target, other.size()) + other);
                 const auto answers = readAnswers(again, 1, 10s);
                 ASSERT_EQ(answers.size(), 1u);
                 EXPECT_EQ(answers[0].status, 200) << "room again once the first is stored";
             };
         }},
        {"a kept-open connection idle past its bound is closed",
         {"--idle-timeout", "1"},
         false,
         [](const Store& store) -> std::function<void()> {
             auto idle = std::make_shared<RawConnection>(store.port, "127.0.3.7");
             // HTTP/1.1 keeps a connection open unless told otherwise, so after the answer it is
             // idle, and the idle bound applies rather than the one for heads.
             idle->send("GET /x.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
             EXPECT_EQ(readAnswers(*idle, 1, 5s).size(), 1u);
             const auto start = Clock::now();
             return [idle, start] {
                 EXPECT_TRUE(idle->closedWithin(3s));
                 // The lower limit shows that the store did keep the connection for about its
                 // one-second bound instead of closing it right after the answer.
                 EXPECT_GE(Clock::now() - start, 800ms);
             };
         }},
    };
    // Each case gets a new process and data folder, so no connections, counts or accounts carry
    // over from one to the next.
    for (const auto& c : cases)
        runCase(c);
}
