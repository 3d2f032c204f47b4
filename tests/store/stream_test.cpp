// REST streaming against a real store process: the events each write gives, the reader's
// access at the open and at every event, expiry of its token, keep-alive, a stalled reader
// and the bound of streams per account.

#include "raw_client.h"
#include "store_fixture.h"
#include "store_process.h"

#include <gtest/gtest.h>

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <functional>
#include <optional>
#include <thread>

using namespace tq::store;
using namespace tq::store::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

namespace http = boost::beast::http;

// One server-sent event: the name comes from its "event: " line and the value from its "data: "
// line, parsed as JSON. Without a data line the value stays null.
struct Event {
    std::string name;
    Json data;
};

// A reader of one stream, speaking HTTP on a connection of its own.
class EventReader {
public:
    // Only sends the request. The answer is read by the later calls, so a reader nobody calls
    // leaves its bytes waiting in the connection.
    EventReader(int port, const std::string& target, const std::string& source = "127.0.0.1")
        : m_connection(std::make_unique<RawConnection>(port, source))
    {
        // Eager parsing lets one put go on from the head into the body instead of stopping after
        // each part of the message.
        m_parser.eager(true);
        // A stream has no natural end and its whole body is kept, so the parser's default size
        // limit would cut off the tests that send many megabytes.
        m_parser.body_limit(boost::none);
        m_connection->send("GET " + target +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n");
    }

    // The answer's status once its head has come; 0 when none came.
    int status(std::chrono::milliseconds timeout = 5s)
    {
        // Reads in slices of 100 ms, so a closed connection or the deadline is noticed soon; the
        // wait may overrun by about one slice.
        const auto until = Clock::now() + timeout;
        while (!m_parser.is_header_done() && !m_closed && Clock::now() < until)
            feed(100ms);
        return m_parser.is_header_done() ? static_cast<int>(m_parser.get().result_int()) : 0;
    }
    std::string header(http::field name) { return std::string(m_parser.get()[name]); }
    // The body of an answer that is not a stream.
    std::string body(std::chrono::milliseconds timeout = 5s)
    {
        // At the deadline or on a close this returns what has come so far, which may be a part of
        // the body.
        const auto until = Clock::now() + timeout;
        while (!m_parser.is_done() && !m_closed && Clock::now() < until)
            feed(100ms);
        return m_parser.get().body();
    }

    // The next event within `timeout`.
    std::optional<Event> next(std::chrono::milliseconds timeout = 5s)
    {
        const auto until = Clock::now() + timeout;
        for (;;) {
            // Events are cut out of the growing body and m_used is the offset of the first byte
            // not yet handed out. For "event: put\ndata: 1\n\n" at the start of the body the blank
            // line is found at 18 and m_used becomes 20. The search comes before the check for a
            // close or the deadline, so an event already received is still returned after the
            // store has hung up.
            const std::string& body = m_parser.get().body();
            const std::size_t end = body.find("\n\n", m_used);
            if (end != std::string::npos) {
                const std::string text = body.substr(m_used, end - m_used);
                m_used = end + 2;
                return parse(text);
            }
            if (m_closed || Clock::now() >= until)
                return std::nullopt;
            feed(100ms);
        }
    }

    // Whether the store ends the stream within `timeout`, what comes meanwhile dropped.
    bool endsWithin(std::chrono::milliseconds timeout)
    {
        // Reading goes on during the wait because the close lies behind whatever bytes are still
        // queued on the connection.
        const auto until = Clock::now() + timeout;
        while (!m_closed && Clock::now() < until)
            feed(100ms);
        return m_closed;
    }

private:
    static Event parse(const std::string& text)
    {
        // Works on the text of one event without its closing blank line, so the last line has no
        // newline and ends at the end of the text. The offsets 7 and 6 are the lengths of "event:
        // " and "data: "; other lines are skipped.
        Event event;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t stop = text.find('\n', start);
            if (stop == std::string::npos)
                stop = text.size();
            const std::string line = text.substr(start, stop - start);
            if (line.starts_with("event: "))
                event.name = line.substr(7);
            else if (line.starts_with("data: "))
                event.data = Json::parse(line.substr(6));
            start = stop + 1;
        }
        return event;
    }

    void feed(std::chrono::milliseconds wait)
    {
        // Bytes the parser does not consume stay in m_raw and are offered again together with the
        // next read. A head split over two reads is therefore parsed once its rest arrives.
        m_raw += m_connection->readFor(wait);
        boost::beast::error_code ec;
        while (!m_raw.empty() && !m_parser.is_done()) {
            const std::size_t used =
                m_parser.put(boost::asio::buffer(m_raw.data(), m_raw.size()), ec);
            m_raw.erase(0, used);
            // Without this stop the loop would spin on an incomplete element, since the same bytes
            // would be offered again with nothing new behind them.
            if (ec == http::error::need_more || used == 0)
                break;
            if (ec)
                break;
        }
        // Looked at after parsing, so the bytes of this read are in the body before the callers
        // see the connection as closed.
        if (m_connection->closedWithin(0ms))
            m_closed = true;
    }

    std::unique_ptr<RawConnection> m_connection;
    http::response_parser<http::string_body> m_parser;
    std::string m_raw;
    std::size_t m_used = 0;
    bool m_closed = false;
};

// "/<path>.json", blanks encoded.
std::string jsonTarget(const std::string& path)
{
    // Blanks are the one character encoded: "Admin Panel/User Role" becomes
    // "/Admin%20Panel/User%20Role.json". Names with other reserved characters need their own
    // encoding before they come here.
    std::string out(1, '/');
    for (const char c : path) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    out += ".json";
    return out;
}

// A store process and the accounts of one shop on it.
struct Shop {
    // Starts the store on a fresh folder, waits for its port, then signs the owner up and writes a
    // first record into the owner's node. The options are passed on to the store's command line,
    // which is how a test shortens a lifetime or lowers a bound.
    explicit Shop(const std::vector<std::string>& options = {})
        : process(dir.path() / "data", dir.path() / "store.log", options)
        , port(process.awaitPort(10s))
    {
        // A constructor cannot use the ASSERT macros, which return from the function, so a store
        // that does not start is reported by throwing. The members built so far are destroyed,
        // which ends the process.
        if (port == 0)
            throw std::runtime_error("the store did not start");
        owner = signUpOn(port, "owner@example.com");
        EXPECT_EQ(write(owner, "PUT", "Personal Information", R"({"companyName":"Boutique"})"),
                  200);
    }

    Reply send(const Account& as, const std::string& method, const std::string& path,
               const std::string& body = {})
    {
        // The path is taken from the root of the database here, while write puts the owner's uid
        // in front of it.
        return sendRequest(port, method, withAuth(jsonTarget(path), as.idToken), body);
    }
    // A path of the shop's node.
    int write(const Account& as, const std::string& method, const std::string& path,
              const std::string& body = {})
    {
        return send(as, method, owner.uid + "/" + path, body).status;
    }
    std::string target(const Account& as, const std::string& path) const
    {
        return withAuth(jsonTarget(path), as.idToken);
    }
    // A stream of a path of the shop's node, its first event read.
    std::unique_ptr<EventReader> stream(const Account& as, const std::string& path,
                                        Json* first = nullptr)
    {
        // An empty path gives the target of the node itself, written with a trailing slash before
        // ".json".
        auto reader = std::make_unique<EventReader>(port, target(as, owner.uid + "/" + path));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The reader is handed back even after a failure.
        EXPECT_EQ(reader->status(), 200);
        // Taking the opening put here means that the caller's first next() gives an event caused
        // by a later write.
        const auto event = reader->next();
        EXPECT_TRUE(event && event->name == "put") << "no first put";
        if (event && first)
            *first = event->data;
        return reader;
    }
    // Signs up an account and has the owner write the role record that ties it to this shop. Until
    // that record exists the account is a stranger to the node.
    Account subUser(const std::string& email)
    {
        Account sub = signUpOn(port, email);
        EXPECT_EQ(send(owner, "PUT", "Admin Panel/User Role/" + sub.uid,
                       roleRecord(email, owner.uid).dump())
                      .status,
                  200);
        return sub;
    }

    // The order of these members matters. The process needs the folder and the port needs the
    // process when they are built; in the reverse order of destruction the store is killed before
    // its folder goes away.
    TempDir dir;
    StoreProcess process;
    int port = 0;
    Account owner;
};

// One row of the table below: what to stream, what to write and which events must come out, in
// order. An empty seededPath means nothing is written beforehand, and an empty events list means
// the reader must see nothing.
struct WriteCase {
    const char* name;
    // The streamed path, below the shop's node.
    std::string streamed;
    // Written first, before the stream opens.
    std::string seededPath;
    std::string seeded;
    // The write: method, path below the node, body, and whether a stranger sends it.
    std::string method;
    std::string path;
    std::string body;
    bool byStranger = false;
    // The events it gives, "$name" standing for the push id a POST answers.
    std::vector<std::pair<std::string, Json>> events;
};

// Puts the real push id into an expected value, since the store picks it at the time of the POST.
// With the id "-Nabc" the string "/$name" becomes "/-Nabc". Objects are walked through their
// values; keys and arrays are left as they are, and so is a string without the mark.
Json withName(Json value, const std::string& name)
{
    if (value.is_string() && value.get<std::string>().find("$name") != std::string::npos) {
        std::string text = value.get<std::string>();
        text.replace(text.find("$name"), 5, name);
        return text;
    }
    if (value.is_object()) {
        for (auto& [key, child] : value.items())
            child = withName(child, name);
    }
    return value;
}

} // namespace

// The cases share one store and run in order, so a row may rest on an earlier one: the delete
// removes the p1 that the first row wrote. Each row opens its own stream, so events of earlier
// rows cannot reach it. Expected paths are relative to the streamed path, which is why the same
// kind of write shows as "/Products/p4" from the node and as "/s2" from inside the collection.
TEST(Streaming, EachCommittedWriteGivesItsEvents)
{
    Shop shop;
    const Account stranger = signUpOn(shop.port, "stranger@example.com");
    const WriteCase cases[] = {
        {"a put of a record",
         "Products",
         "",
         "",
         "PUT",
         "Products/p1",
         R"({"productName":"Savon","productStock":"4"})",
         false,
         {{"put", {{"path", "/p1"}, {"data", {{"productName", "Savon"}, {"productStock", "4"}}}}}}},
        {"a patch of two records",
         "Products",
         "",
         "",
         "PATCH",
         "Products",
         R"({"p2":{"productName":"Riz"},"p3":{"productName":"Huile"}})",
         false,
         {{"patch",
           {{"path", "/"},
            {"data", {{"p2", {{"productName", "Riz"}}}, {"p3", {{"productName", "Huile"}}}}}}}}},
        {"a patch of one field",
         "Products",
         "",
         "",
         "PATCH",
         "Products/p2",
         R"({"productStock":"9"})",
         false,
         {{"put", {{"path", "/p2/productStock"}, {"data", "9"}}}}},
        {"a multi-path update across two collections",
         "",
         "",
         "",
         "PATCH",
         "",
         R"({"Products/p4":{"productName":"Sel"},"Sales Transition/s1":{"totalAmount":500}})",
         false,
         {{"put", {{"path", "/Products/p4"}, {"data", {{"productName", "Sel"}}}}},
          {"put", {{"path", "/Sales Transition/s1"}, {"data", {{"totalAmount", 500}}}}}}},
        {"a multi-path update seen from one of its collections",
         "Sales Transition",
         "",
         "",
         "PATCH",
         "",
         R"({"Products/p5":{"productName":"Thé"},"Sales Transition/s2":{"x":1}})",
         false,
         {{"put", {{"path", "/s2"}, {"data", {{"x", 1}}}}}}},
        {"a server increment gives its result",
         "Personal Information",
         "Personal Information/remainingShopBalance",
         "1000",
         "PUT",
         "Personal Information/remainingShopBalance",
         R"({".sv":{"increment":250}})",
         false,
         {{"put", {{"path", "/remainingShopBalance"}, {"data", 1250}}}}},
        {"a post gives its push id",
         "Products",
         "",
         "",
         "POST",
         "Products",
         R"({"productName":"Lait"})",
         false,
         {{"put", {{"path", "/$name"}, {"data", {{"productName", "Lait"}}}}}}},
        {"a delete",
         "Products",
         "",
         "",
         "DELETE",
         "Products/p1",
         "",
         false,
         {{"put", {{"path", "/p1"}, {"data", nullptr}}}}},
        {"a write over the streamed path from above",
         "Products/p3",
         "",
         "",
         "PUT",
         "Products",
         R"({"p3":{"productName":"Mil"},"p9":{"productName":"Maïs"}})",
         false,
         {{"put", {{"path", "/"}, {"data", {{"productName", "Mil"}}}}}}},
        {"a write outside the path gives nothing",
         "Products",
         "",
         "",
         "PUT",
         "Customers/c1",
         R"({"customerName":"Awa"})",
         false,
         {}},
        {"a write refused by the rules gives nothing",
         "Products",
         "",
         "",
         "PUT",
         "Products/p7",
         R"({"productName":"Volé"})",
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeding comes before the stream opens, so the seeded value is part of the opening put
        // and not an event to account for. In the increment row 1000 is seeded and 250 added, and
        // the event must carry 1250.
        if (!c.seededPath.empty()) {
            ASSERT_EQ(shop.write(shop.owner, "PUT", c.seededPath, c.seeded), 200);
        }
        const auto reader = shop.stream(shop.owner, c.streamed);
        // Uses send rather than write because a row with an empty path addresses the node itself,
        // without a slash after the uid.
        const Reply reply =
            shop.send(c.byStranger ? stranger : shop.owner, c.method,
                      shop.owner.uid + (c.path.empty() ? "" : "/" + c.path), c.body);
        ASSERT_EQ(reply.status, c.byStranger ? 401 : 200) << reply.body;
        // Only a POST answers with a name; for the other methods the empty string is never put in,
        // as their rows hold no "$name".
        const std::string name =
            c.method == "POST" ? reply.json().at("name").get<std::string>() : std::string();
        for (const auto& [event, data] : c.events) {
            const auto got = reader->next();
            ASSERT_TRUE(got) << "no " << event << " event";
            EXPECT_EQ(got->name, event);
            EXPECT_EQ(got->data, withName(data, name));
        }
        // A mark under the path: the next event must be its own, nothing in between.
        const std::string mark = c.streamed.empty() ? "Products/mark" : c.streamed + "/mark";
        // Waiting for silence would be slow and prove little. A further write on the same stream
        // shows at once whether an unexpected event was queued before it.
        ASSERT_EQ(shop.write(shop.owner, "PUT", mark, "1"), 200);
        const auto got = reader->next();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->name, "put");
        EXPECT_EQ(got->data.value("path", ""), c.streamed.empty() ? "/Products/mark" : "/mark");
        // Removes the mark again so that it does not show up in the collections the following rows
        // work on.
        ASSERT_EQ(shop.write(shop.owner, "DELETE", mark), 200);
    }
}

// Checks the opening put for a collection, for a path where nothing is stored, and for a large
// value. The absent path must still give an event, with null as its data, so a reader can tell an
// empty place from a stream that has not answered.
TEST(Streaming, TheFirstEventIsTheValueAtThePath)
{
    Shop shop;
    ASSERT_EQ(shop.write(shop.owner, "PUT", "Products",
                         R"({"a":{"productName":"Savon"},"b":{"productName":"Riz"}})"),
              200);
    Json first;
    // The returned reader is dropped at the end of the statement, which closes the stream; the
    // value has been copied out by then.
    shop.stream(shop.owner, "Products", &first);
    EXPECT_EQ(first, Json::parse(R"({"path":"/","data":{"a":{"productName":"Savon"},)"
                                 R"("b":{"productName":"Riz"}}})"));
    Json absent;
    shop.stream(shop.owner, "Nothing/here", &absent);
    EXPECT_EQ(absent, Json::parse(R"({"path":"/","data":null})"));
    // A value of megabytes, sent as it is read (past its first 256 KB), comes whole.
    Json many = Json::object();
    // 6000 names of 300 characters make 1.8 MB before keys and punctuation. The PUT replaces the
    // whole collection, so the two records from above are gone and the comparison with this object
    // is exact.
    for (int i = 0; i < 6000; ++i)
        many["p" + std::to_string(100000 + i)] = {{"productName", std::string(300, 'x')},
                                                  {"productStock", i}};
    ASSERT_EQ(shop.write(shop.owner, "PUT", "Products", many.dump()), 200);
    Json large;
    shop.stream(shop.owner, "Products", &large);
    EXPECT_EQ(large, (Json{{"path", "/"}, {"data", many}}));
}

// Sends the same target twice, as a plain GET and as a stream, and compares the two answers
// instead of listing expected statuses. The rules are thus held to one behaviour for both ways of
// reading, whatever that behaviour is for a given row.
TEST(Streaming, AStreamIsOpenedOrRefusedAsTheSameGet)
{
    Shop shop;
    const Account member = shop.subUser("caisse@example.com");
    const Account stranger = signUpOn(shop.port, "stranger@example.com");
    const std::string node = shop.owner.uid;
    struct OpenCase {
        const char* name;
        std::string target;
    };
    const OpenCase cases[] = {
        {"the owner on its node", shop.target(shop.owner, node + "/Products")},
        {"a member on the shop it works for", shop.target(member, node + "/Products")},
        {"a member on its own role record",
         shop.target(member, "Admin Panel/User Role/" + member.uid)},
        {"without a token", "/" + node + "/Products.json"},
        {"a stranger", shop.target(stranger, node + "/Products")},
        {"a damaged token", withAuth("/" + node + "/Products.json", "abc.def.ghi")},
        {"the whole role collection", shop.target(shop.owner, "Admin Panel/User Role")},
        {"the owner's list of its members", shop.target(shop.owner, "Admin Panel/User Role") +
                                                "&orderBy=%22databaseId%22&equalTo=%22" + node +
                                                "%22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is written between the two requests, so the GET's value and the opening put must
        // agree.
        const Reply get = sendRequest(shop.port, "GET", c.target);
        EventReader reader(shop.port, c.target);
        ASSERT_EQ(reader.status(), get.status);
        if (get.status != 200) {
            EXPECT_EQ(reader.body(), get.body);
            continue;
        }
        EXPECT_EQ(reader.header(http::field::content_type), "text/event-stream");
        const auto first = reader.next();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->name, "put");
        EXPECT_EQ(first->data, (Json{{"path", "/"}, {"data", get.json()}}));
    }
}

// Removes a member's role while the member and the owner stream the same collection, then writes a
// product there. The member must get a cancel in place of the product and see its stream closed,
// and the owner must still get the product.
TEST(Streaming, AReaderWhoseAccessEndsIsCancelled)
{
    Shop shop;
    const Account member = shop.subUser("caisse@example.com");
    const auto memberStream = shop.stream(member, "Products");
    const auto ownerStream = shop.stream(shop.owner, "Products");
    // The role record lies outside the shop's products, so this delete gives the owner's stream no
    // event and the put of p1 is the next one it reads.
    ASSERT_EQ(shop.send(shop.owner, "DELETE", "Admin Panel/User Role/" + member.uid).status, 200);
    ASSERT_EQ(shop.write(shop.owner, "PUT", "Products/p1", R"({"productName":"Savon"})"), 200);
    const auto cancel = memberStream->next();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->name, "cancel") << cancel->data;
    EXPECT_TRUE(memberStream->endsWithin(2s));
    // The owner's stream goes on with the product.
    const auto put = ownerStream->next();
    ASSERT_TRUE(put);
    EXPECT_EQ(put->data.value("path", ""), "/p1");
}

// On a path nobody writes, no event would tell the reader: the change of the record its access
// rests on does, at once.
TEST(Streaming, AReaderIsCancelledAtOnceWhenItsRoleGoes)
{
    struct RoleCase {
        const char* name;
        // Who removes whose role record: the member's own, or another member's.
        bool byMember;
        bool othersRole;
    };
    const RoleCase cases[] = {
        {"the owner removes the member's role", false, false},
        {"the member gives its role up from another till", true, false},
        {"the owner removes another member's role", false, true},
    };
    // A new shop for each row, since the rows remove role records and end streams that another row
    // would need.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        const Account member = shop.subUser("caisse@example.com");
        const Account other = shop.subUser("autre@example.com");
        const auto memberStream = shop.stream(member, "Products");
        const Account& remover = c.byMember ? member : shop.owner;
        const Account& removed = c.othersRole ? other : member;
        // Taken before the request, so the bound of one second below covers the delete itself as
        // well as the way of the cancel to the reader.
        const auto start = Clock::now();
        ASSERT_EQ(shop.send(remover, "DELETE", "Admin Panel/User Role/" + removed.uid).status, 200);
        if (c.othersRole) {
            // Silence alone would also fit a stream that had died, so the write that follows has
            // to arrive as a put.
            EXPECT_FALSE(memberStream->next(500ms)) << "an event for a role not the reader's";
            ASSERT_EQ(shop.write(shop.owner, "PUT", "Products/p1", R"({"productName":"Savon"})"),
                      200);
            const auto put = memberStream->next();
            ASSERT_TRUE(put);
            EXPECT_EQ(put->name, "put");
            continue;
        }
        const auto cancel = memberStream->next(1s);
        ASSERT_TRUE(cancel) << "no cancel within a second";
        EXPECT_EQ(cancel->name, "cancel") << cancel->data;
        EXPECT_LT(Clock::now() - start, 1s);
        EXPECT_TRUE(memberStream->endsWithin(2s));
    }
}

// Streams a filtered list: the role records whose databaseId is the owner's uid. A member added
// later must appear in it, although the record is written at a path of its own below the
// collection.
TEST(Streaming, AStreamListingMembersFollowsItsQuery)
{
    Shop shop;
    const std::string list = shop.target(shop.owner, "Admin Panel/User Role") +
                             "&orderBy=%22databaseId%22&equalTo=%22" + shop.owner.uid + "%22";
    EventReader reader(shop.port, list);
    ASSERT_EQ(reader.status(), 200);
    const auto first = reader.next();
    ASSERT_TRUE(first);
    // A query that matches nothing opens with an empty object, unlike an absent path, which opens
    // with null.
    EXPECT_EQ(first->data, Json::parse(R"({"path":"/","data":{}})"));
    const Account member = shop.subUser("caisse@example.com");
    const auto next = reader.next();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->name, "put");
    // The record is looked up by the member's uid inside the event's data, so the event has to
    // carry the list's entries by their keys.
    EXPECT_EQ(next->data.at("data").at(member.uid).at("databaseId"), shop.owner.uid);
}

// Covers two ways for a token to lose its force: the account gets a new password, or the token's
// lifetime runs out. Both must give an auth_revoked event. The lifetime of 4 s also limits the
// first part, which needs the tokens of owner and member to be still valid.
TEST(Streaming, AnExpiredTokenOrANewPasswordRevokesTheStream)
{
    Shop shop({"--token-lifetime", "4"});
    {
        const Account member = shop.subUser("caisse@example.com");
        const auto reader = shop.stream(member, "Products");
        const Json change = {
            {"idToken", member.idToken}, {"password", "another456"}, {"returnSecureToken", true}};
        const Reply changed = sendRequest(
            shop.port, "POST",
            std::string("/identitytoolkit.googleapis.com/v1/accounts:update?key=") + kApiKey,
            change.dump());
        ASSERT_EQ(changed.status, 200) << changed.body;
        // The wait of one second is well below the token's lifetime, so the event is put down to
        // the password change.
        const auto revoked = reader->next(1s);
        ASSERT_TRUE(revoked) << "not revoked at once";
        EXPECT_EQ(revoked->name, "auth_revoked");
    }
    // The owner's token was issued at the start: it expires within 4 s.
    const auto start = Clock::now();
    const auto reader = shop.stream(shop.owner, "Products");
    // The wait is longer than the bound checked below, so a late event fails with its measured
    // time and not as a missing one.
    const auto revoked = reader->next(8s);
    ASSERT_TRUE(revoked);
    EXPECT_EQ(revoked->name, "auth_revoked");
    EXPECT_TRUE(revoked->data.is_string());
    // The token has at most 4 s left when the clock starts; the other 2 s are slack for a busy
    // machine.
    EXPECT_LT(Clock::now() - start, 6s);
    EXPECT_TRUE(reader->endsWithin(2s));
}

// With an interval of one second the two events are due about 1 s and 2 s after the opening. The
// lower bound of 1.5 s shows that they are spaced out and not sent together, and the upper bound
// of 3 s that the interval is kept.
TEST(Streaming, AnIdleStreamIsKeptAlive)
{
    Shop shop({"--stream-keep-alive", "1"});
    const auto reader = shop.stream(shop.owner, "Products");
    const auto start = Clock::now();
    for (int i = 0; i < 2; ++i) {
        const auto event = reader->next(2s);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->name, "keep-alive");
        EXPECT_TRUE(event->data.is_null());
    }
    EXPECT_GT(Clock::now() - start, 1500ms);
    EXPECT_LT(Clock::now() - start, 3000ms);
}

// One reader stops reading while another follows 96 large writes. The store must go on answering
// writes promptly, deliver each event in order to the reader that keeps up, and close the one that
// does not once its backlog passes the bound.
TEST(Streaming, AStalledReaderIsClosedAtItsBoundWhileTheOthersGoOn)
{
    // The bound is 1 MiB, which is four of the 256 KiB values written below, so the stalled stream
    // passes it early in the run.
    Shop shop({"--max-stream-backlog", "1048576"});
    // Opened and then never read again.
    const auto stalled = shop.stream(shop.owner, "Products");
    const auto reading = shop.stream(shop.owner, "Products");
    const std::string big(256 * 1024, 'x');
    const int writes = 96; // 24 MB: past what the system's buffers hold for the stalled one
    std::vector<std::string> paths;
    // Writes from a second thread so that this one can read meanwhile; otherwise the reading
    // stream would fall behind too. Each write waits for its answer before the next, which fixes
    // the order of the events.
    std::thread writer([&] {
        for (int i = 0; i < writes; ++i) {
            const auto start = Clock::now();
            EXPECT_EQ(shop.write(shop.owner, "PUT", "Products/p" + std::to_string(i),
                                 Json{{"productName", big}}.dump()),
                      200);
            EXPECT_LT(Clock::now() - start, 2s) << "a write waited for a reader";
        }
    });
    int got = 0;
    while (got < writes) {
        const auto event = reading->next(10s);
        // Leaves the loop instead of asserting: a return before the join would destroy a running
        // thread and end the whole test program.
        if (!event)
            break;
        // The n-th event must be the n-th write, so a lost, doubled or swapped event shows at the
        // first place it occurs.
        EXPECT_EQ(event->data.value("path", ""), "/p" + std::to_string(got));
        ++got;
    }
    writer.join();
    EXPECT_EQ(got, writes) << "the reading stream lost events";
    EXPECT_TRUE(stalled->endsWithin(10s)) << "the stalled reader was not closed";
    // Re-opened, it starts again from a whole put.
    Json first;
    shop.stream(shop.owner, "Products", &first);
    EXPECT_EQ(first.at("data").size(), static_cast<std::size_t>(writes));
}

// With a bound of 2 the owner's third stream must be refused, while a member of the same shop can
// still open one, so the count belongs to the account and not to the shop.
TEST(Streaming, AnAccountHoldsABoundedNumberOfStreams)
{
    Shop shop({"--max-streams-per-account", "2"});
    const Account member = shop.subUser("caisse@example.com");
    auto first = shop.stream(shop.owner, "Products");
    const auto second = shop.stream(shop.owner, "Customers");
    {
        // Scoped so that the refused connection is gone before the places are counted again.
        EventReader third(shop.port, shop.target(shop.owner, shop.owner.uid + "/Products"));
        EXPECT_EQ(third.status(), 429);
        EXPECT_EQ(Json::parse(third.body()).at("error"), "Too many streams open for this account");
    }
    // Another account of the same shop is not held back.
    shop.stream(member, "Products");
    // A stream closed gives its place back.
    first.reset();
    // The store learns of the closed connection a little later than the client, so the opening is
    // tried up to 20 times with 100 ms between tries. Each refused reader is closed before the
    // next one.
    bool reopened = false;
    for (int i = 0; i < 20 && !reopened; ++i) {
        EventReader again(shop.port, shop.target(shop.owner, shop.owner.uid + "/Products"));
        reopened = again.status() == 200;
        if (!reopened)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(reopened);
}
