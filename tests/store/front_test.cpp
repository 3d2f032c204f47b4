// How the store's network front reads requests and frames answers.

#include "raw_client.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tq::store;
using namespace tq::store::test;
using namespace std::chrono_literals;

namespace {

// A PUT carries Content-Length even with an empty body, as "Content-Length: 0"; other methods send
// it only along with a body.
std::string request(const std::string& method, const std::string& target,
                    const std::string& body = {}, const std::string& version = "HTTP/1.1")
{
    std::string text = method + " " + target + " " + version + "\r\nHost: 127.0.0.1\r\n";
    if (!body.empty() || method == "PUT")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// A store with one shop whose owner's token the raw requests carry.
struct Shop {
    RunningStore store;
    // Initialized by a call on store, so store has to stay declared above it.
    Account owner = store.signUp("owner@example.com");
    // Callers include the suffix and any query in the path: at("/p.json?shallow=true") puts the
    // owner's uid in front, and withAuth adds the token.
    std::string at(const std::string& path) const
    {
        return withAuth("/" + owner.uid + path, owner.idToken);
    }
    std::string read(const std::string& path) { return store.get(at(path)).body; }
};

TEST(Front, AnHttp10ClientGetsItsAnswerWithoutChunks)
{
    Shop shop;
    RunningStore& store = shop.store;
    Json records = Json::object();
    // The 3000 records make the answer long enough that the HTTP/1.1 read further down comes in
    // chunks.
    for (int i = 10000; i < 13000; ++i)
        records[std::to_string(i)] = {{"totalAmount", i}, {"note", "vente"}};
    store.seed({shop.owner.uid, "Sales"}, records);

    RawConnection old(store.port());
    ASSERT_TRUE(old.send(request("GET", shop.at("/Sales.json"), {}, "HTTP/1.0")));
    // Without chunks, the close of the connection can mark the end of the body for an HTTP/1.0
    // client, so everything up to it is read.
    const std::string bytes = old.readUntilClosed(10s);
    const auto answers = parseAnswers(bytes);
    ASSERT_EQ(answers.size(), 1u) << bytes.substr(0, 300);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_FALSE(answers[0].chunked) << answers[0].head;
    EXPECT_EQ(answers[0].head.find("Transfer-Encoding"), std::string::npos) << answers[0].head;
    // A plain truth check keeps a failure from printing two bodies of 3000 records each.
    EXPECT_TRUE(answers[0].body == toJsonText(records));

    // The same read by a client of HTTP/1.1 streams in chunks.
    RawConnection current(store.port());
    // Both requests go out in one send. The second answer can be found only if the chunks of the
    // first end exactly where they should.
    ASSERT_TRUE(
        current.send(request("GET", shop.at("/Sales.json")) + request("GET", shop.at(".json"))));
    const auto chunked = readAnswers(current, 2, 5s);
    ASSERT_EQ(chunked.size(), 2u);
    EXPECT_TRUE(chunked[0].chunked);
    EXPECT_TRUE(chunked[0].body == toJsonText(records));
}

TEST(Front, PipelinedRequestsAreAnsweredInOrder)
{
    Shop shop;
    std::string pipeline;
    // Answers 0 to 19 belong to these PUTs, 20 to 39 to the GETs and 40 to the shallow read, 41 in
    // all. Each GET finds its value only if the PUT before it in the pipeline has already been
    // carried out.
    for (int i = 0; i < 20; ++i)
        pipeline +=
            request("PUT", shop.at("/p/n" + std::to_string(i) + ".json"), std::to_string(i));
    for (int i = 0; i < 20; ++i)
        pipeline += request("GET", shop.at("/p/n" + std::to_string(i) + ".json"));
    pipeline += request("GET", shop.at("/p.json?shallow=true"));
    RawConnection connection(shop.store.port());
    // Everything is sent before any answer is read, so the server has to keep the waiting requests
    // apart by itself.
    ASSERT_TRUE(connection.send(pipeline));
    const auto answers = readAnswers(connection, 41, 10s);
    ASSERT_EQ(answers.size(), 41u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(answers[i].status, 200);
        EXPECT_EQ(answers[i].body, std::to_string(i)) << "PUT answer " << i;
        EXPECT_EQ(answers[20 + i].body, std::to_string(i)) << "GET answer " << i;
    }
    // The shallow read lists the children n0 to n19.
    EXPECT_EQ(Json::parse(answers[40].body).size(), 20u);
}

// head holds the header lines that follow Host, each with its own CRLF; the test adds the blank
// line.
struct FramingCase {
    const char* name;
    const char* head;
};

// Requests whose length two readers could read differently: each is refused with 400 and the
// connection closes, so what follows it is never taken for a request of its own.
TEST(Front, AmbiguousBodyLengthsAreRefused)
{
    const FramingCase cases[] = {
        {"two equal Content-Length", "Content-Length: 1\r\nContent-Length: 1\r\n"},
        {"two different Content-Length", "Content-Length: 1\r\nContent-Length: 40\r\n"},
        {"a Content-Length list", "Content-Length: 1, 1\r\n"},
        {"Content-Length then chunked", "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n"},
        {"chunked then Content-Length", "Transfer-Encoding: chunked\r\nContent-Length: 1\r\n"},
        {"Content-Length with another coding", "Content-Length: 1\r\nTransfer-Encoding: gzip\r\n"},
        {"a coding other than chunked", "Transfer-Encoding: gzip\r\n"},
    };
    Shop shop;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(shop.store.port());
        // A complete request with a valid token: if the server ever took it for one of its own, it
        // would succeed and leave a 1 to be found below.
        const std::string smuggled = request("PUT", shop.at("/smuggled.json"), "1");
        // The body starts with the single byte 7. A reader that believes a length of 1 sees the
        // second PUT as a new request, while one that believes 40 swallows the start of it as
        // body.
        ASSERT_TRUE(connection.send("PUT " + shop.at("/x.json") +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.head + "\r\n7" +
                                    smuggled));
        // Reading up to the close shows that there was exactly one answer and nothing after it.
        const auto answers = parseAnswers(connection.readUntilClosed(5s));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].status, 400);
        EXPECT_EQ(answers[0].body, R"({"error":"Bad request"})");
        // These reads use the ordinary client, not the refused connection. Two nulls mean that
        // neither the ambiguous PUT nor the one behind it was stored.
        EXPECT_EQ(shop.read("/smuggled.json"), "null");
        EXPECT_EQ(shop.read("/x.json"), "null");
    }
    // A chunked body alone is read as it should be.
    RawConnection chunked(shop.store.port());
    // The chunks of 2 and 6 bytes join to {"a":12}, with the cut inside the key, so the body must
    // be put together before it is parsed. The chunk of size 0 ends it.
    ASSERT_TRUE(chunked.send("PUT " + shop.at("/x.json") +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                             "2\r\n{\"\r\n6\r\na\":12}\r\n0\r\n\r\n"));
    const auto answers = parseAnswers(chunked.readUntilClosed(5s));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(shop.read("/x/a.json"), "12");
}

// The request is a function because the target carries a uid and token that exist only once the
// shop has signed up. A null body stands for a refusal: the test then expects the error text and a
// closed connection.
struct HeadCase {
    const char* name;
    // The request, given the shop's target of "/x.json".
    std::function<std::string(const std::string& target)> request;
    int status;
    // The value a 200 answers.
    const char* body;
};

// Heads answered as HTTP says, each at once: the store's own deadline for a head is far longer
// than the time these cases may take.
TEST(Front, EachHeadIsAnsweredAsHttpSays)
{
    Shop shop;
    ASSERT_EQ(shop.store.put(shop.at("/x.json"), "7").status, 200);
    // Captured by reference in the absolute target case, so it must outlive the table.
    const std::string host = "127.0.0.1:" + std::to_string(shop.store.port());
    const HeadCase cases[] = {
        {"HTTP/1.1 with its Host",
         [](const std::string& t) { return "GET " + t + " HTTP/1.1\r\nHost: a\r\n\r\n"; }, 200,
         "7"},
        {"HTTP/1.1 without Host",
         [](const std::string& t) { return "GET " + t + " HTTP/1.1\r\n\r\n"; }, 400, nullptr},
        {"HTTP/1.1 with two Host headers",
         [](const std::string& t) {
             return "GET " + t + " HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n";
         },
         400, nullptr},
        {"HTTP/1.0 without Host",
         [](const std::string& t) { return "GET " + t + " HTTP/1.0\r\n\r\n"; }, 200, "7"},
        {"an absolute target",
         [&host](const std::string& t) {
             return "GET http://" + host + t + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
         },
         200, "7"},
        {"an absolute target in capitals, with https",
         [](const std::string& t) {
             // The authority differs from the Host header and the scheme is https on a plain
             // connection; the answer still comes from the path alone.
             return "GET HTTPS://shop.example" + t + " HTTP/1.1\r\nHost: a\r\n\r\n";
         },
         200, "7"},
        {"a letter written as %78",
         [](const std::string& t) {
             // Replaces only the file name: the text before "x.json" and everything from the '?'
             // on, token included, are kept. %78 decodes to x, so the same node is read.
             return "GET " + t.substr(0, t.find("x.json")) + "%78.json" + t.substr(t.find('?')) +
                    " HTTP/1.1\r\nHost: a\r\n\r\n";
         },
         200, "7"},
        {"%zz in the path",
         [](const std::string& t) { return "GET /%zz" + t + " HTTP/1.1\r\nHost: a\r\n\r\n"; }, 400,
         nullptr},
        {"a % cut short at the path's end",
         [](const std::string& t) {
             // Cutting at the '?' drops the token as well, yet the expected status is 400: the
             // broken escape is refused before access is considered.
             return "GET " + t.substr(0, t.find('?')) + "%4 HTTP/1.1\r\nHost: a\r\n\r\n";
         },
         400, nullptr},
        {"%zz in the query",
         [](const std::string& t) { return "GET " + t + "&print=%zz HTTP/1.1\r\nHost: a\r\n\r\n"; },
         400, nullptr},
        {"lines ending with a bare LF",
         [](const std::string& t) { return "GET " + t + " HTTP/1.1\nHost: a\n\n"; }, 400, nullptr},
        {"one header line ending with a bare LF",
         [](const std::string& t) {
             // Only the Host line ends in a bare LF, so one such line is enough to refuse a head
             // that is otherwise well formed.
             return "GET " + t + " HTTP/1.1\r\nHost: a\nAccept: */*\r\n\r\n";
         },
         400, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(shop.store.port());
        // The clock starts before the send, so the limit of one second covers the whole exchange.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(connection.send(c.request(shop.at("/x.json"))));
        const auto answers = readAnswers(connection, 1, 3s);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(answers[0].status, c.status) << answers[0].body;
        if (c.body) {
            EXPECT_EQ(answers[0].body, c.body);
        } else {
            EXPECT_EQ(answers[0].body, R"({"error":"Bad request"})");
            // After a refused head the server has no reliable start for a next request, so the
            // connection must not stay open.
            EXPECT_TRUE(connection.closedWithin(1s));
        }
    }
}

TEST(Front, AClientThatAsksToContinueIsToldTo)
{
    Shop shop;
    RawConnection connection(shop.store.port());
    // Only the head is sent; the two bytes it announces are held back until the server asks for
    // them.
    ASSERT_TRUE(connection.send("PUT " + shop.at("/x.json") +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n"));
    // Twelve characters cover the version and status of the interim answer. Reading it here also
    // takes it off the connection, so the later read finds the final answer first.
    EXPECT_EQ(connection.readFor(500ms).substr(0, 12), "HTTP/1.1 100");
    // Completes the announced length of 2, which lets the PUT run and answer with the stored
    // value.
    ASSERT_TRUE(connection.send("42"));
    const auto answers = readAnswers(connection, 1, 5s);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, "42");
}

} // namespace
