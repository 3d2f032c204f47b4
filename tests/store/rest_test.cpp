/*
 * Checks the store's HTTP answers end to end: requests go to a running store, and status and body
 * are compared with expected text. Most tests hand a table to run, which builds one store, signs
 * an owner up, lets an optional seed write data, and plays the rows in order, so a row may depend
 * on the rows above it. Expected bodies pass through placeholder replacement and then become a
 * regular expression. The later tests talk to a store directly, because they need raw bytes,
 * generated trees or bodies near the size limits.
 */
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <regex>

using namespace tq::store;
using namespace tq::store::test;

namespace {

// One request of a scenario and what the store must answer. Steps of one table run in
// order against one store, so later steps see what earlier ones wrote.
struct Step {
    // Goes into the failure trace, so a failing check says which row of the table it came from.
    std::string name;
    std::string method;
    // Written as it goes on the wire: query string included and already percent-encoded, since run
    // only adds the node and fills in the account id.
    std::string target;
    std::string body;
    // Checked in every row, even where the answer text is left open with "*".
    int status;
    // The exact answer text; "<ts>" stands for a timestamp, "<id>" for a push id, "*" for
    // any answer.
    std::string answer;
    // Empty by default, so a row that needs no headers can leave this off.
    httplib::Headers headers = {};
};

// Turns an expected answer into a regular expression that matches it literally except at the
// placeholders. For example {"at":<ts>} becomes \{"at":[0-9]{13}\}.
std::string pattern(const std::string& expected)
{
    std::string out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A compare of four characters near the end of the text is cut to what is left, so it just
        // fails to match there and never reads past the end.
        if (expected.compare(i, 4, "<ts>") == 0) {
            // Exactly thirteen digits, the width of a present-day Unix time in milliseconds; a
            // time in seconds has ten and would not match.
            out += "[0-9]{13}";
            // The loop's own increment adds the fourth step, so scanning resumes right behind the
            // placeholder.
            i += 3;
        } else if (expected.compare(i, 4, "<id>") == 0) {
            // Twenty characters from the URL-safe set. The dash stands first in the class so that
            // it means itself and not a range.
            out += "[-0-9A-Za-z_]{20}";
            i += 3;
        } else {
            // JSON is full of characters that have a meaning in a regular expression. Without the
            // backslash the dot in 3.5 would also accept 3x5, and braces or brackets would change
            // the pattern or make it invalid.
            if (std::string_view("\\^$.|?*+()[]{}").find(expected[i]) != std::string_view::npos)
                out += '\\';
            out += expected[i];
        }
    }
    return out;
}

// Replaces each occurrence from left to right in its own copy of the text. The searched text must
// not be empty, as an empty one matches at every position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again: "a" to "aa" turns "aba" into "aabaa" and stops.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs the steps as one signed-in owner. Targets are under the owner's node unless they start
// with "!"; "{uid}" anywhere is the owner's account id; "$ETAG" in a header value is the last
// ETag the store answered.
void run(const std::vector<Step>& steps,
         const std::function<void(RunningStore&, const Account&)>& seed = {})
{
    RunningStore store;
    // The sign-up comes before the seed, because the seed may need the account id for the records
    // it writes.
    const Account owner = store.signUp("owner@example.com");
    // An empty std::function converts to false, so tables without a seed go straight to their
    // first row.
    if (seed)
        seed(store, owner);
    // Lives across the whole table, so a row can use a tag that an earlier row was given. It is
    // empty until an answer has carried one.
    std::string etag;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        httplib::Headers headers;
        // Takes each header by value: putting the real tag in place of "$ETAG" changes the copy
        // and leaves the table as it was.
        for (auto [name, value] : step.headers) {
            if (value == "$ETAG")
                value = etag;
            headers.emplace(name, value);
        }
        // "/c.json" becomes "/{uid}/c.json", ".json?shallow=true" becomes
        // "/{uid}.json?shallow=true", and "!/someone.json" becomes "/someone.json". The account id
        // is filled in afterwards, so it also works in targets that start with "!".
        const std::string target =
            step.target.starts_with("!") ? step.target.substr(1) : "/{uid}" + step.target;
        const Reply reply = store.send(owner, step.method, replaceAll(target, "{uid}", owner.uid),
                                       replaceAll(step.body, "{uid}", owner.uid), headers);
        // A mismatch is recorded and the table goes on, so one early failure can bring further
        // ones in rows that build on it.
        EXPECT_EQ(reply.status, step.status);
        if (step.answer != "*") {
            // The account id goes in before the text becomes a pattern, so its characters are
            // escaped like the rest.
            const std::string expected = replaceAll(step.answer, "{uid}", owner.uid);
            // The match covers the whole body, not a part of it; an expected empty text therefore
            // demands an empty answer.
            EXPECT_TRUE(std::regex_match(reply.body, std::regex(pattern(expected))))
                << "answer: " << reply.body << "\nexpected: " << expected;
        }
        // An answer without an ETag keeps the previous one, so the tag may come from several rows
        // back.
        if (!reply.header("ETag").empty())
            etag = reply.header("ETag");
    }
}

// Sends raw bytes on a new connection and returns what comes back before the store closes it.
std::string rawExchange(int port, const std::string& bytes)
{
    // Uses a plain socket so that a test can send a request an HTTP client would not, such as
    // headers that announce a body which never follows.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection gives an empty text, which then fails the caller's comparison instead of
    // ending the test program.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return {};
    }
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    // The five seconds apply to each wait for data, not to the whole exchange; a store that keeps
    // the connection open and silent ends the loop below through this limit.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Stops at 0, when the store has closed, and at a negative result, which covers errors and the
    // timeout. Whatever came before that is still returned, and an answer longer than the buffer
    // is gathered over several turns.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

} // namespace

// Follows one small shop through the verbs, each row reading or changing what the rows above left
// behind; moving or dropping a row changes what later ones must expect.
TEST(Rest, Verbs)
{
    // The stock goes from 12 to 11 to 10 by two patches, the second through a deep key, while
    // productName stays. A PUT answers what was stored, so its null child is gone, whereas a PATCH
    // answers the update itself, with deep keys and empty objects as sent. Writing null to the
    // only phone removes c1 and Customers with it, because empty parents are not kept. The silent
    // PUT answers 204 with no body, and the row after it proves that the value was written all the
    // same.
    run({
        {"absent value reads as null", "GET", "/shop/Products.json", "", 200, "null"},
        {"put answers the stored value", "PUT", "/shop/Products/p1.json",
         R"({"productName":"Riz","productStock":"12","gone":null})", 200,
         R"({"productName":"Riz","productStock":"12"})"},
        {"get reads it back", "GET", "/shop/Products/p1/productName.json", "", 200, R"("Riz")"},
        {"patch keeps the other children", "PATCH", "/shop/Products/p1.json",
         R"({"productStock":"11","productCode":"A1"})", 200,
         R"({"productCode":"A1","productStock":"11"})"},
        {"patch result", "GET", "/shop/Products/p1.json", "", 200,
         R"({"productCode":"A1","productName":"Riz","productStock":"11"})"},
        {"multi-path patch with deep keys", "PATCH", "/shop.json",
         R"({"Products/p1/productStock":"10","Customers/c1":{"phone":"77"}})", 200,
         R"({"Customers/c1":{"phone":"77"},"Products/p1/productStock":"10"})"},
        {"deep keys landed", "GET", "/shop.json", "", 200,
         R"({"Customers":{"c1":{"phone":"77"}},"Products":{"p1":{"productCode":"A1","productName":"Riz","productStock":"10"}}})"},
        {"post answers a push id", "POST", "/shop/Sales.json", R"({"total":5})", 200,
         R"({"name":"<id>"})"},
        {"posted record is there", "GET", "/shop/Sales.json", "", 200, R"({"<id>":{"total":5}})"},
        {"null removes", "PUT", "/shop/Customers/c1/phone.json", "null", 200, "null"},
        {"empty parents vanish", "GET", "/shop/Customers.json", "", 200, "null"},
        {"empty object removes", "PATCH", "/shop.json", R"({"Sales":{}})", 200, R"({"Sales":{}})"},
        {"sales gone", "GET", "/shop/Sales.json", "", 200, "null"},
        {"primitive replaced by a subtree", "PUT", "/shop/Products/p1/productName/x.json", "1", 200,
         "1"},
        {"subtree replaced by a primitive", "PUT", "/shop/Products/p1.json", "7", 200, "7"},
        {"delete answers null", "DELETE", "/shop/Products.json", "", 200, "null"},
        {"deleted", "GET", "/shop.json", "", 200, "null"},
        {"print=silent answers nothing", "PUT", "/shop/a.json?print=silent", "1", 204, ""},
        {"silent write landed", "GET", "/shop/a.json", "", 200, "1"},
        {"print=pretty indents", "PUT", "/shop/b.json?print=pretty", R"({"x":{"y":true}})", 200,
         "{\n  \"x\" : {\n    \"y\" : true\n  }\n}"},
        {"empty query parameters are ignored", "GET", "/shop/a.json?&print=pretty", "", 200, "1"},
        {"blanks in keys arrive percent-encoded", "PUT", "/shop/Personal%20Information/name.json",
         R"("Boutique")", 200, R"("Boutique")"},
        {"read by its decoded name", "GET", "/shop/Personal%20Information.json", "", 200,
         R"({"name":"Boutique"})"},
        {"the node's top is readable", "GET", "/.json?shallow=true", "", 200, R"({"shop":true})"},
        {"HEAD is refused", "HEAD", "/shop.json", "", 405, ""},
        {"other verbs are refused", "OPTIONS", "/shop.json", "", 405, "*"},
        {"a path without .json is no database path", "GET", "/shop", "", 404, "*"},
        {"another node is not the owner's", "GET", "!/someone.json", "", 401,
         R"({"error":"Permission denied"})"},
    });
}

// Covers filters, orders, limits and shallow reads, then the requests that must be refused because
// a parameter is malformed, combined wrongly or lacks an index.
TEST(Rest, Queries)
{
    // Ordered by type this gives Détaillant (k1), Fournisseur (k2, k4), Grossiste (k3) and last
    // the object in k5. The shared type of k2 and k4 shows that ties go by key: the first two are
    // k1 and k2. The range from "F" to "G" leaves k3 out, because "Grossiste" sorts after "G".
    const std::string customers = R"({
        "k1":{"name":"Awa","type":"Détaillant","phone":"3"},
        "k2":{"name":"Bio","type":"Fournisseur","phone":"1"},
        "k3":{"name":"Cé","type":"Grossiste"},
        "k4":{"name":"Dia","type":"Fournisseur","phone":"2"},
        "k5":{"name":"Eli","type":{"nested":true}}})";
    // The bare plus decodes to a blank, so that row looks for the key "k 1" and gets an empty
    // object; %2B keeps the plus, and the next two rows write and find "k+1". In the index errors
    // {uid} is filled in on the expected side too, as the message names the full path. The shallow
    // read of the node runs after the seeding PUT and so sees Customers alone.
    run(
        {
            {"seed customers", "PUT", "/Customers.json", customers, 200, "*"},
            {"equalTo on an indexed child", "GET",
             "/Customers.json?orderBy=%22type%22&equalTo=%22Fournisseur%22", "", 200,
             R"({"k2":{"name":"Bio","phone":"1","type":"Fournisseur"},"k4":{"name":"Dia","phone":"2","type":"Fournisseur"}})"},
            {"role list of one owner", "GET",
             "!/Admin%20Panel/User%20Role.json?orderBy=%22databaseId%22&equalTo=%22{uid}%22", "",
             200, R"({"s1":{"databaseId":"{uid}"},"s3":{"databaseId":"{uid}"}})"},
            {"child order: missing first, objects last", "GET",
             "/Customers.json?orderBy=%22type%22&limitToFirst=2", "", 200,
             R"({"k1":{"name":"Awa","phone":"3","type":"Détaillant"},"k2":{"name":"Bio","phone":"1","type":"Fournisseur"}})"},
            {"limitToLast takes the end of the order", "GET",
             "/Customers.json?orderBy=%22type%22&limitToLast=1", "", 200,
             R"({"k5":{"name":"Eli","type":{"nested":true}}})"},
            {"startAt and endAt on a child", "GET",
             "/Customers.json?orderBy=%22type%22&startAt=%22F%22&endAt=%22G%22", "", 200,
             R"({"k2":{"name":"Bio","phone":"1","type":"Fournisseur"},"k4":{"name":"Dia","phone":"2","type":"Fournisseur"}})"},
            {"key order and limits", "GET", "/Customers.json?orderBy=%22$key%22&limitToFirst=2", "",
             200,
             R"({"k1":{"name":"Awa","phone":"3","type":"Détaillant"},"k2":{"name":"Bio","phone":"1","type":"Fournisseur"}})"},
            {"key range", "GET",
             "/Customers.json?orderBy=%22$key%22&startAt=%22k4%22&endAt=%22k9%22&print=pretty", "",
             200, "*"},
            {"a bare plus is a blank", "GET",
             "/Customers.json?orderBy=%22$key%22&equalTo=%22k+1%22", "", 200, "{}"},
            {"an encoded plus is a plus", "PUT", "/Customers/k%2B1.json", R"({"type":"x"})", 200,
             "*"},
            {"found by its encoded plus", "GET",
             "/Customers.json?orderBy=%22$key%22&equalTo=%22k%2B1%22", "", 200,
             R"({"k+1":{"type":"x"}})"},
            {"shallow", "GET", "/Customers/k1.json?shallow=true", "", 200,
             R"({"name":"Awa","phone":"3","type":"Détaillant"})"},
            {"shallow of a primitive", "GET", "/Customers/k1/name.json?shallow=true", "", 200,
             R"("Awa")"},
            {"shallow of objects", "GET", ".json?shallow=true", "", 200, R"({"Customers":true})"},
            {"shallow cannot be combined", "GET", "/Customers.json?shallow=true&orderBy=%22$key%22",
             "", 400, "*"},
            {"filter without orderBy", "GET", "/Customers.json?equalTo=%22x%22", "", 400,
             R"({"error":"orderBy must be defined when other query parameters are defined"})"},
            {"unquoted orderBy", "GET", "/Customers.json?orderBy=type", "", 400,
             R"({"error":"orderBy must be a valid JSON encoded path"})"},
            {"child without an index", "GET", "/Customers.json?orderBy=%22name%22", "", 400,
             R"({"error":"Index not defined, add \".indexOn\": \"name\", for path \"/{uid}/Customers\", to the rules"})"},
            {"value order needs an index", "GET", "/Customers.json?orderBy=%22$value%22", "", 400,
             R"({"error":"Index not defined, add \".indexOn\": \".value\", for path \"/{uid}/Customers\", to the rules"})"},
            {"bad limit", "GET", "/Customers.json?orderBy=%22$key%22&limitToFirst=-1", "", 400,
             "*"},
            {"unparseable bound", "GET", "/Customers.json?orderBy=%22$key%22&equalTo=k1", "", 400,
             "*"},
        },
        [](RunningStore& store, const Account& owner) {
            // These records lie outside the owner's node and are put in before the first row. Two
            // carry the owner's id and s2 another, so the equalTo row must return s1 and s3 and
            // leave s2 out.
            store.seed({"Admin Panel", "User Role"}, {{"s1", {{"databaseId", owner.uid}}},
                                                      {"s2", {{"databaseId", "elsewhere"}}},
                                                      {"s3", {{"databaseId", owner.uid}}}});
        });
}

// Takes one value through its life, from absent to written to deleted, with each write made
// conditional on the tag of the state it expects to replace.
TEST(Rest, ConditionalWrites)
{
    // The tag of an absent value lets the first PUT create 1, and the tag read next lets 2 replace
    // it. The stale PUT of 3 is answered 412 with the current 2 and changes nothing. The retry
    // sends the last tag received and succeeds, so a client need not read again after a 412. The
    // delete goes the same way: refused with the value 3 in the answer, then accepted.
    run({
        {"etag of an absent value",
         "GET",
         "/c.json",
         "",
         200,
         "null",
         {{"X-Firebase-ETag", "true"}}},
        {"create when still absent", "PUT", "/c.json", "1", 200, "1", {{"if-match", "$ETAG"}}},
        {"etag of the value", "GET", "/c.json", "", 200, "1", {{"X-Firebase-ETag", "true"}}},
        {"matching etag writes", "PUT", "/c.json", "2", 200, "2", {{"if-match", "$ETAG"}}},
        {"stale etag answers the current value",
         "PUT",
         "/c.json",
         "3",
         412,
         "2",
         {{"if-match", "stale"}}},
        {"the 412 etag allows the retry", "PUT", "/c.json", "3", 200, "3", {{"if-match", "$ETAG"}}},
        {"conditional delete with a stale etag",
         "DELETE",
         "/c.json",
         "",
         412,
         "3",
         {{"if-match", "stale"}}},
        {"conditional delete", "DELETE", "/c.json", "", 200, "null", {{"if-match", "$ETAG"}}},
        {"deleted", "GET", "/c.json", "", 200, "null"},
    });
}

// Covers values the store works out itself at write time, a timestamp or an increment, in PUT,
// PATCH and POST and at the depth where they stand in the body.
TEST(Rest, ServerValues)
{
    // The number goes from nothing to 5, then 3, then 3.5. A text counts as zero, so adding 1 to
    // "12" gives 1 and not 13. The balance goes from 1500 to 999.6. The answers hold the
    // worked-out values, not the ".sv" objects that were sent; only the POST answers with the new
    // name. The refused rows share /x.json, so the closing read of null covers them all.
    run({
        {"timestamp", "PUT", "/t.json", R"({".sv":"timestamp"})", 200, "<ts>"},
        {"increment of a missing value", "PUT", "/n.json", R"({".sv":{"increment":5}})", 200, "5"},
        {"increment of a number", "PUT", "/n.json", R"({".sv":{"increment":-2}})", 200, "3"},
        {"fractional increment", "PUT", "/n.json", R"({".sv":{"increment":0.5}})", 200, "3.5"},
        {"increment of a text counts from zero", "PUT", "/s.json", R"("12")", 200, "*"},
        {"text replaced", "PUT", "/s.json", R"({".sv":{"increment":1}})", 200, "1"},
        {"server values at any depth of a patch", "PATCH", "/shop.json",
         R"({"Personal Information/remainingBalance":{".sv":{"increment":1500}},"Daily/e1":{"at":{".sv":"timestamp"},"amount":1500}})",
         200,
         R"({"Daily/e1":{"amount":1500,"at":<ts>},"Personal Information/remainingBalance":1500})"},
        {"second increment", "PATCH", "/shop.json",
         R"({"Personal Information/remainingBalance":{".sv":{"increment":-500.4}}})", 200,
         R"({"Personal Information/remainingBalance":999.6})"},
        {"in a pushed record", "POST", "/log.json", R"({"at":{".sv":"timestamp"}})", 200,
         R"({"name":"<id>"})"},
        {"unknown server value", "PUT", "/x.json", R"({".sv":"now"})", 400,
         R"({"error":"Invalid data; unsupported server value."})"},
        {"increment of a text", "PUT", "/x.json", R"({".sv":{"increment":"1"}})", 400, "*"},
        {"server value with siblings", "PUT", "/x.json", R"({".sv":"timestamp","a":1})", 400, "*"},
        {"nothing written by refused requests", "GET", "/x.json", "", 200, "null"},
    });
}

// Pins down when integer-keyed children are answered as an array: when each key is a plain integer
// from 0 up and more than half of the places from 0 to the last key are taken. Free places are
// then answered as null; otherwise the answer is an object.
TEST(Rest, ArrayRule)
{
    // Keys 0 and 3 take 2 of 4 places, exactly half, so they stay an object; 1 and 2 take 2 of 3
    // and give [null,"a","b"]; 2, 3 and 4 take 3 of 5. A lone key 1 takes 1 of 2 and is no array.
    // One text key, a negative key or the padded "01" makes the whole level an object. Each level
    // is judged by itself, so an array can hold an object with integer keys. In objects, integer
    // keys come first in numeric order: -1, 9, 10, then a.
    run({
        {"an array is written", "PUT", "/a.json", R"(["x","y",null,"z"])", 200,
         R"(["x","y",null,"z"])"},
        {"kept as indexed children", "GET", "/a/1.json", "", 200, R"("y")"},
        {"read back as an array", "GET", "/a.json", "", 200, R"(["x","y",null,"z"])"},
        {"holes over half make an object", "PUT", "/a.json", R"({"0":"x","7":"y"})", 200,
         R"({"0":"x","7":"y"})"},
        {"mixed keys make an object", "PUT", "/b.json", R"({"0":"x","1":"y","k":"z"})", 200,
         R"({"0":"x","1":"y","k":"z"})"},
        {"integer keys sort numerically", "PUT", "/c.json", R"({"10":1,"9":2,"a":3,"-1":4})", 200,
         R"({"-1":4,"9":2,"10":1,"a":3})"},
        {"an array inside a record", "PATCH", "/r.json", R"({"serials":["S1","S2"]})", 200,
         R"({"serials":["S1","S2"]})"},
        {"removing an element", "DELETE", "/r/serials/0.json", "", 200, "null"},
        {"one of two places left is no array", "GET", "/r/serials.json", "", 200, R"({"1":"S2"})"},
        {"mixed keys read back as an object", "GET", "/b.json", "", 200,
         R"({"0":"x","1":"y","k":"z"})"},
        {"sparse keys read back as an object", "GET", "/a.json", "", 200, R"({"0":"x","7":"y"})"},
        {"negative keys read back as an object", "GET", "/c.json", "", 200,
         R"({"-1":4,"9":2,"10":1,"a":3})"},
        {"an array of records", "PUT", "/d.json", R"([{"n":1},[true,"t"],null,2.5])", 200, "*"},
        {"reads back with its records", "GET", "/d.json", "", 200,
         R"([{"n":1},[true,"t"],null,2.5])"},
        {"records with a hole", "PUT", "/p.json",
         R"({"lines":[{"code":"A","qty":2},null,{"code":"C","qty":1},{"code":"D","qty":3}]})", 200,
         "*"},
        {"read back as an array with null in the hole", "GET", "/p/lines.json", "", 200,
         R"([{"code":"A","qty":2},null,{"code":"C","qty":1},{"code":"D","qty":3}])"},
        {"texts on exactly half the places", "PUT", "/e.json", R"({"0":"a","3":"b"})", 200, "*"},
        {"exactly half is no array", "GET", "/e.json", "", 200, R"({"0":"a","3":"b"})"},
        {"records on exactly half the places", "PUT", "/e.json",
         R"({"0":{"n":1},"1":{"n":2},"7":{"n":3},"6":{"n":4}})", 200, "*"},
        {"exactly half of records is no array", "GET", "/e.json", "", 200,
         R"({"0":{"n":1},"1":{"n":2},"6":{"n":4},"7":{"n":3}})"},
        {"texts from 1", "PUT", "/f.json", R"({"1":"a","2":"b"})", 200, "*"},
        {"keys from 1 read as an array from null", "GET", "/f.json", "", 200, R"([null,"a","b"])"},
        {"records from 2", "PUT", "/f.json", R"({"2":{"n":1},"3":{"n":2},"4":[5]})", 200, "*"},
        {"records from 2 read as an array from two nulls", "GET", "/f.json", "", 200,
         R"([null,null,{"n":1},{"n":2},[5]])"},
        {"one record at 1", "PUT", "/g.json", R"({"1":{"n":1}})", 200, "*"},
        {"one record at 1 is no array", "GET", "/g.json", "", 200, R"({"1":{"n":1}})"},
        {"records and a text key", "PUT", "/m.json", R"({"0":{"n":1},"1":{"n":2},"k":{"n":3}})",
         200, "*"},
        {"records and a text key read as an object", "GET", "/m.json", "", 200,
         R"({"0":{"n":1},"1":{"n":2},"k":{"n":3}})"},
        {"records and a negative key", "PUT", "/m.json",
         R"({"-1":{"n":1},"0":{"n":2},"1":{"n":3}})", 200, "*"},
        {"records and a negative key read as an object", "GET", "/m.json", "", 200,
         R"({"-1":{"n":1},"0":{"n":2},"1":{"n":3}})"},
        {"records and a key that is no integer", "PUT", "/m.json",
         R"({"0":{"n":1},"1":{"n":2},"01":{"n":3}})", 200, "*"},
        {"a padded key reads as a text key", "GET", "/m.json", "", 200,
         R"({"0":{"n":1},"1":{"n":2},"01":{"n":3}})"},
        {"nested arrays", "PUT", "/n.json",
         R"([[["a"],["b","c"]],{"1":[1,{"0":2,"9":3}],"2":4},[{"s":[true]}]])", 200, "*"},
        {"nested arrays read back level by level", "GET", "/n.json", "", 200,
         R"([[["a"],["b","c"]],[null,[1,{"0":2,"9":3}],4],[{"s":[true]}]])"},
        {"an element of a nested array", "GET", "/n/1.json", "", 200,
         R"([null,[1,{"0":2,"9":3}],4])"},
    });
}

// Tests both sides of the limits for key length and depth, and the characters a key may not hold,
// in the path, in the body and in the keys of a patch.
TEST(Rest, KeysAndPaths)
{
    // The longest key that is accepted; the row after it appends one more k for the first length
    // that is refused.
    const std::string longKey(768, 'k');
    std::string deep; // 32 levels with the node
    // Thirty-one levels of "/d" below the owner's node make 32 together.
    for (int i = 0; i < 31; ++i)
        deep += "/d";
    // Depth counts path and body together: cutting the first "/d" off leaves 30 levels below the
    // node, 31 with it, and the body's x and y bring the total to 33. Keys in a path are checked
    // after decoding, which is why %2E is refused like a dot. The refused body and patch rows all
    // aim at /x.json, so the last read shows that none of them wrote anything.
    run({
        {"a key of 768 bytes", "PUT", "/" + longKey + ".json", "1", 200, "1"},
        {"a key of 769 bytes", "PUT", "/" + longKey + "k.json", "1", 400,
         R"({"error":"Invalid path: Invalid token in path"})"},
        {"32 levels", "PUT", deep + ".json", "1", 200, "1"},
        {"33 levels by path", "PUT", deep + "/d.json", "1", 400, "*"},
        {"33 levels by the body", "PUT", deep.substr(2) + ".json", R"({"x":{"y":1}})", 400,
         R"({"error":"Invalid data; the path is more than 32 levels deep."})"},
        {"dot in a path", "GET", "/a%2Eb.json", "", 400,
         R"({"error":"Invalid path: Invalid token in path"})"},
        {"dollar in a path", "GET", "/a$b.json", "", 400, "*"},
        {"hash in a path", "GET", "/a%23b.json", "", 400, "*"},
        {"brackets in a path", "GET", "/a%5Bb%5D.json", "", 400, "*"},
        {"control character in a path", "GET", "/a%01b.json", "", 400, "*"},
        {"invalid UTF-8 in a path", "GET", "/a%FFb.json", "", 400, "*"},
        {"dot in a body key", "PUT", "/x.json", R"({"a.b":1})", 400,
         R"({"error":"Invalid data; a key can't be empty, longer than 768 bytes, or contain . $ # [ ] / or a control character."})"},
        {"slash in a body key", "PUT", "/x.json", R"({"a/b":1})", 400, "*"},
        {"empty body key", "PUT", "/x.json", R"({"":1})", 400, "*"},
        {"priority keys", "PUT", "/x.json", R"({".priority":1})", 400,
         R"({"error":"Invalid data; the keys .value and .priority are not supported."})"},
        {"priority in a patch path", "PATCH", "/x.json", R"({"a/.priority":1})", 400, "*"},
        {"bad key in a patch path", "PATCH", "/x.json", R"({"a/b#":1})", 400, "*"},
        {"nothing written", "GET", "/x.json", "", 200, "null"},
    });
}

// Covers bodies and patches that are refused as a whole, next to close neighbours that must still
// be accepted.
TEST(Rest, Errors)
{
    // A patch may not name both a path and something below it, as "a" and "a/b/c" do. Empty
    // segments are dropped, so "a//b" is "a/b" again and counts as a repeat. The paths a/b, a/c
    // and ab do not lie above one another and pass. The check for null has to stand before that
    // accepted patch, which fills /x.json.
    run({
        {"unparseable JSON", "PUT", "/x.json", "{nope", 400,
         R"({"error":"Invalid data; couldn't parse JSON object, array, or value."})"},
        {"empty body", "PUT", "/x.json", "", 400, "*"},
        {"invalid UTF-8 in a value", "PUT", "/x.json", "\"\xff\"", 400, "*"},
        {"patch of a non-object", "PATCH", "/x.json", "5", 400, "*"},
        {"ancestor paths in one patch", "PATCH", "/x.json", R"({"a":{"b":1},"a/b/c":2})", 400,
         R"({"error":"Invalid data; a path in the update is an ancestor of another path."})"},
        {"the same path twice", "PATCH", "/x.json", R"({"a/b":1,"a//b":2})", 400, "*"},
        {"a refused patch writes nothing", "GET", "/x.json", "", 200, "null"},
        {"siblings are fine", "PATCH", "/x.json", R"({"a/b":1,"a/c":2,"ab":3})", 200, "*"},
        {"empty patch", "PATCH", "/x.json", "{}", 200, "{}"},
        {"unknown address", "GET", "/elsewhere", "", 404, R"({"error":"Not Found"})"},
    });
}

// Tests the two size limits separately, the whole body first and then a single string, and the
// headers that answers carry.
TEST(Rest, LimitsAndHeaders)
{
    RunningStore store;
    // A body over 16 MB is refused from its headers, before a byte of it is sent.
    const std::string head = "PUT /big.json HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Length: 16777217\r\nConnection: close\r\n\r\n";
    // The announced length is 16 * 1024 * 1024 + 1, one byte over. The request has no sign-in
    // either, so a 413 shows that the size is judged before the permission.
    const std::string tooBig = rawExchange(store.port(), head);
    // The first twelve characters hold the protocol and the status code; the reason phrase behind
    // them is left open.
    EXPECT_EQ(tooBig.substr(0, 12), "HTTP/1.1 413") << tooBig;
    EXPECT_NE(tooBig.find("Date: "), std::string::npos);
    // A string over 10 MB within the body limit.
    const Account owner = store.signUp("owner@example.com");
    // The target is written out in full, because only run puts the owner's node in front.
    const std::string big = "/" + owner.uid + "/big.json";
    // 10,485,761 characters and two quotes: one over the string limit and well below the body
    // limit, so the refusal can only concern the string.
    const Reply longString =
        store.send(owner, "PUT", big, "\"" + std::string(10 * 1024 * 1024 + 1, 'x') + "\"");
    EXPECT_EQ(longString.status, 400);
    // Reading null shows that the refused string was not stored, not even in part.
    EXPECT_EQ(store.send(owner, "GET", big).body, "null");
    // Every answer carries the store's clock for client-made push ids.
    const Reply ok = store.send(owner, "GET", big);
    EXPECT_FALSE(ok.header("Date").empty());
    EXPECT_EQ(ok.header("Content-Type"), "application/json; charset=utf-8");
}

// Integer-keyed values too long to see at a glance: the answer keeps the rule that a value
// held whole would give (an array where more than half the places are taken).
TEST(Rest, LongIntegerKeyedValuesKeepTheArrayRule)
{
    // Builds an object with the keys 0 to count - 1 and, unless lastKey is negative, one more at
    // lastKey. That sets how full the range is: keyed(599, 1199, ...) takes 600 of 1,200 places.
    // textBytes pads the note of each record and has no effect on plain texts.
    const auto keyed = [](int count, int lastKey, bool records, std::size_t textBytes = 0) {
        Json value = Json::object();
        // Holds references to the arguments of the call around it, so it may only be used while
        // that call runs.
        const auto element = [&](int i) {
            const std::string number = std::to_string(i);
            return records
                       ? Json{{"code", number}, {"note", std::string(textBytes, 'n')}, {"qty", i}}
                       : Json(number);
        };
        for (int i = 0; i < count; ++i)
            value[std::to_string(i)] = element(i);
        if (lastKey >= 0)
            value[std::to_string(lastKey)] = element(lastKey);
        return value;
    };
    // One value to write and read back, with whether its answer must be an array or an object.
    struct Case {
        const char* name;
        Json value;
        bool array;
    };
    // A single text key after hundreds of integer keys must still turn the whole answer into an
    // object, so the choice can't rest on the first keys alone.
    Json withTextKey = keyed(600, -1, true);
    withTextKey["total"] = {{"qty", 1}};
    // Few records but about 600 KB of text, so the value is long by its bytes and not by its
    // number of children.
    Json largeWithTextKey = keyed(3, -1, true, 200 * 1024);
    largeWithTextKey["total"] = {{"qty", 1}};
    // The pairs lie on both sides of the half: 600 of 1,200 places is an object and 600 of 1,199
    // an array; 1,500 of 3,000 is an object and 1,500 of 2,999 an array. The large records take 4
    // of 5 places.
    const std::vector<Case> cases = {
        {"600 records", keyed(600, -1, true), true},
        {"600 records and a text key", withTextKey, false},
        {"records on exactly half the places, the last far off", keyed(599, 1199, true), false},
        {"records on just over half the places", keyed(599, 1198, true), true},
        {"1,500 texts on exactly half the places", keyed(1499, 2999, false), false},
        {"1,500 texts on just over half the places", keyed(1499, 2998, false), true},
        {"large records", keyed(3, 4, true, 200 * 1024), true},
        {"large records and a text key", largeWithTextKey, false},
    };
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    // The cases share this one place, and each PUT replaces the value of the case before it.
    const std::string target = "/" + owner.uid + "/lines.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A failure here ends the test with its remaining cases, since the comparison below would
        // only see the previous value.
        ASSERT_EQ(store.send(owner, "PUT", target, c.value.dump()).status, 200);
        const Reply reply = store.send(owner, "GET", target);
        ASSERT_EQ(reply.status, 200);
        // The first character already tells an array from an object, which gives a short message
        // when only the rule went wrong.
        EXPECT_EQ(reply.body.front(), c.array ? '[' : '{');
        // Compares every byte with the text made from the same value in memory. As a plain truth
        // check it does not print both bodies on failure, which here run to hundreds of kilobytes.
        EXPECT_TRUE(reply.body == toJsonText(normalize(c.value)));
    }
}

// Writes 5,000 records in one PUT and expects them back complete, in key order and byte for byte.
TEST(Rest, LargeCollectionStreamsInKeyOrder)
{
    RunningStore store;
    Json records = Json::object();
    for (int i = 0; i < 5000; ++i) {
        char key[16];
        // The number is padded to five digits so that text order equals number order: s00009 comes
        // before s00010. With the closing zero a key needs seven characters of the buffer.
        std::snprintf(key, sizeof key, "s%05d", i);
        records[key] = {{"invoiceNumber", std::to_string(i)},
                        {"totalAmount", i * 10},
                        {"productList", Json::array({"a", "b"})}};
    }
    const Account owner = store.signUp("owner@example.com");
    // The blank in the name is percent-encoded by hand, as the target goes into the request line
    // as it stands.
    const std::string sales = "/" + owner.uid + "/Sales%20Transition";
    ASSERT_EQ(store.send(owner, "PUT", sales + ".json", records.dump()).status, 200);
    const Reply all = store.send(owner, "GET", sales + ".json");
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.json(), records);
    // Adds order and spacing to the comparison of parsed values above, where the order of the keys
    // in the text plays no part.
    EXPECT_EQ(all.body, toJsonText(records));
    // The last record, with i = 4999 and so a total of 49990, is also reachable by its own path.
    const Reply one = store.send(owner, "GET", sales + "/s04999/totalAmount.json");
    EXPECT_EQ(one.body, "49990");
}
