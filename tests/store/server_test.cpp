/*
 * Tests the store around its normal request handling: injected faults, the command-line program
 * working on a data directory, and serving over TLS. The fault tests arm hooks shared with a
 * running store, then check both what the client sees and what was written. The import test stops
 * the store before the program runs and starts it again to read the result, while the password
 * reset runs beside a started store. The TLS tests build servers straight from settings, because
 * refusing to be built is part of what they check.
 */
#include "store_fixture.h"

#include "engine/database.h"
#include "http/fault_hooks.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>

using namespace tq::store;
using namespace tq::store::test;
using namespace std::chrono_literals;

namespace {

// A running store with fault hooks and one signed-in owner, set up anew for each fault test.
struct Faulty {
    Faulty()
        : faults(std::make_shared<FaultHooks>())
        , store([this] {
            // The store gets the same shared object the test keeps, so a fault armed after the
            // start still reaches the running store.
            StoreSettings settings = testSettings();
            settings.faults = faults;
            return settings;
        }())
        , owner(store.signUp("owner@example.com"))
        , node("/" + owner.uid)
    {
    }
    // The path must be percent-encoded and end in .json; an absent value comes back as a null
    // Json.
    Json read(const std::string& path) { return store.send(owner, "GET", node + path).json(); }

    // Members are built in the order they are declared: the store's settings read faults, the
    // owner is signed up at the store, and node needs the owner's id. Reordering them would use
    // members before they exist.
    std::shared_ptr<FaultHooks> faults;
    RunningStore store;
    Account owner;
    std::string node;
};

// One patch that writes two records under different names, so a write carried out by half would
// show.
const std::string kSale =
    R"({"Sales Transition/s1":{"totalAmount":500},"Daily Transaction/e1":{"paymentIn":500}})";

TEST(Faults, RefuseTheNextMatchingWriteOnce)
{
    Faulty f;
    // The patch below goes to the node itself and names Daily Transaction only in its body, so the
    // match must look at the paths written, not just at the address.
    f.faults->refuseNextWrite(503, "Daily Transaction");
    EXPECT_EQ(f.store.send(f.owner, "PUT", f.node + "/Products/p1.json", "1").status, 200)
        << "a write elsewhere is not refused";
    const Reply refused = f.store.send(f.owner, "PATCH", f.node + ".json", kSale);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, R"({"error":"Service Unavailable"})");
    // The fault names the other half of the patch, yet this half must be missing too: a refused
    // patch writes nothing.
    EXPECT_EQ(f.read("/Sales%20Transition.json"), Json());
    EXPECT_EQ(f.store.send(f.owner, "PATCH", f.node + ".json", kSale).status, 200);
}

TEST(Faults, ALostAnswerStillCommits)
{
    Faulty f;
    f.faults->dropAnswerOfNextWrite();
    const Reply lost = f.store.send(f.owner, "PATCH", f.node + ".json", kSale);
    // Status 0 stands for a request that got no answer at all.
    EXPECT_EQ(lost.status, 0) << "an answer arrived: " << lost.body;
    EXPECT_EQ(f.read("/Daily%20Transaction/e1/paymentIn.json"), 500);
    // The retry a client makes after a lost answer is refused whole: nothing is booked twice.
    EXPECT_EQ(f.store.send(f.owner, "PATCH", f.node + ".json", kSale).status, 401);
}

TEST(Faults, RefuseTheNextMatchingReadOnce)
{
    Faulty f;
    f.faults->refuseNextRead(503, "User Role");
    // Neither this write nor the read after it uses the fault up; it waits for the first read that
    // matches.
    EXPECT_EQ(f.store.send(f.owner, "PUT", f.node + "/Products/p1.json", "1").status, 200)
        << "a write is not refused by a read fault";
    EXPECT_EQ(f.store.send(f.owner, "GET", f.node + ".json").status, 200)
        << "a read elsewhere is not refused";
    const std::string role = "/Admin%20Panel/User%20Role/" + f.owner.uid + ".json";
    const Reply refused = f.store.send(f.owner, "GET", role);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, R"({"error":"Service Unavailable"})");
    EXPECT_EQ(f.store.send(f.owner, "GET", role).status, 200);
}

TEST(Faults, DelayedAnswers)
{
    Faulty f;
    f.faults->setAnswerDelay(300ms);
    // The steady clock doesn't jump when the system time is set. Only a lower bound is checked, so
    // a slow machine can't fail the test.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.store.send(f.owner, "GET", f.node + ".json").status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

// Runs a shell command and gives its exit code, or -1 when it did not exit normally. For a
// pipeline that is the code of the last command, so "echo ... | reset-password" reports on the
// reset.
int run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Collects standard output only; the exit code is dropped, and a command that can't be started
// gives an empty text.
std::string capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, pipe))
            out += buf;
        pclose(pipe);
    }
    return out;
}

TEST(CommandLine, ImportLoadsATreeIntoANodeOfAStoppedStore)
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    const std::string file = (store.dataDir().parent_path() / "shop.json").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the import reads it.
    std::ofstream(file) << R"({"Products":{"p1":{"productName":"Riz","serialNumber":["A","B"]}},)"
                           R"("Customers":{"c1":{"due":"0","gone":null}}})";
    const std::string binary = TQ_STORE_BINARY;
    const std::string data = store.dataDir().string();
    store.stop();
    EXPECT_EQ(run(binary + " import --data " + data + " " + owner.uid + " " + file), 0);
    store.start();
    EXPECT_EQ(
        store.send(owner, "GET", "/" + owner.uid + ".json").body,
        R"({"Customers":{"c1":{"due":"0"}},"Products":{"p1":{"productName":"Riz","serialNumber":["A","B"]}}})");

    // Opening the file again empties it, so the second import sees this refused key and nothing
    // else.
    std::ofstream(file) << R"({"bad.key":1})";
    store.stop();
    EXPECT_NE(
        run(binary + " import --data " + data + " " + owner.uid + " " + file + " 2>/dev/null"), 0);
    store.start();
    EXPECT_EQ(store.send(owner, "GET", "/" + owner.uid + "/Products/p1/productName.json").body,
              R"("Riz")")
        << "a refused import changed the node";
}

TEST(CommandLine, PasswordResetThroughTheOutbox)
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com", "ancien-mdp");
    ASSERT_EQ(store.auth("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", owner.email}})
                  .status,
              200);
    const std::string binary = TQ_STORE_BINARY;
    const std::string data = store.dataDir().string();
    const std::string outbox = capture(binary + " outbox --data " + data);
    ASSERT_NE(outbox.find(owner.email), std::string::npos) << outbox;
    const auto at = outbox.find("oobCode=");
    ASSERT_NE(at, std::string::npos) << outbox;
    // The code starts behind the eight characters of "oobCode=" and ends before the next blank,
    // line break or "&"; if none follows, it runs to the end of the text.
    const std::string code = outbox.substr(at + 8, outbox.find_first_of(" \n&", at + 8) - at - 8);

    // The new password comes on standard input, never on the command line.
    EXPECT_EQ(run("echo nouveau-mdp | " + binary + " reset-password --data " + data + " -- " +
                  code + " >/dev/null"),
              0);
    const Json signIn = {{"email", owner.email}, {"returnSecureToken", true}};
    Json withNew = signIn;
    withNew["password"] = "nouveau-mdp";
    Json withOld = signIn;
    withOld["password"] = "ancien-mdp";
    EXPECT_EQ(store.auth("signInWithPassword", withNew).status, 200);
    EXPECT_EQ(store.auth("signInWithPassword", withOld).status, 400);
    // Repeats the reset with the code already spent and must fail, even with a different password.
    EXPECT_NE(run("echo encore-autre | " + binary + " reset-password --data " + data + " -- " +
                  code + " >/dev/null 2>&1"),
              0)
        << "a code works once";
}

} // namespace

namespace {

// A self-signed certificate for 127.0.0.1, made for the test.
struct Certificate {
    explicit Certificate(const std::filesystem::path& dir)
        : cert(dir / "store.crt")
        , key(dir / "store.key")
    {
        // The address is also given as a subject alternative name, because the client connects by
        // IP address and checks it against the certificate.
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1 -keyout " +
            key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
        ok = run(command) == 0;
    }
    std::filesystem::path cert;
    std::filesystem::path key;
    // Stays false when openssl is missing or fails, so a test has to check it before using the
    // files.
    bool ok = false;
};

TEST(Tls, OtherAddressesNeedACertificate)
{
    TempDir dir;
    StoreSettings settings = testSettings();
    settings.dataDir = dir.path() / "data";
    settings.host = "0.0.0.0";
    // Listening beyond loopback without a certificate must already fail in the constructor.
    EXPECT_THROW(StoreServer{settings}, std::runtime_error);
    settings.tlsCert = dir.path() / "missing.crt";
    EXPECT_THROW(StoreServer{settings}, std::runtime_error) << "a key is needed too";
}

TEST(Tls, ATillThatTrustsTheCertificateIsServed)
{
    TempDir dir;
    const Certificate certificate(dir.path());
    ASSERT_TRUE(certificate.ok);
    StoreSettings settings = testSettings();
    settings.dataDir = dir.path() / "data";
    settings.tlsCert = certificate.cert;
    settings.tlsKey = certificate.key;
    // No separate start call follows: once constructed, the server has its port and answers.
    StoreServer server(settings);
    EXPECT_EQ(server.address().rfind("https://", 0), 0u) << server.address();

    httplib::SSLClient trusting("127.0.0.1", server.port());
    // A self-signed certificate is its own issuer, so the client can take the file itself as its
    // authority.
    trusting.set_ca_cert_path(certificate.cert.c_str());
    trusting.enable_server_certificate_verification(true);
    const auto answer = trusting.Post(
        std::string("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=") + kApiKey,
        R"({"email":"tls@example.com","password":"secret123","returnSecureToken":true})",
        "application/json");
    // Without a connection there is no response behind the result, so the check must stop the test
    // before the status is read.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);

    // Verification stays on: a till without the certificate is not served.
    httplib::SSLClient stranger("127.0.0.1", server.port());
    stranger.enable_server_certificate_verification(true);
    stranger.set_ca_cert_path("/nonexistent");
    EXPECT_FALSE(stranger.Get("/x.json"));
}

} // namespace
