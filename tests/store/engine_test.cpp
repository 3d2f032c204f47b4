/*
 * Checks the engine's stand-alone parts without opening a database: key order and path encoding,
 * key validity and escaping, value normalization, output and order, and push ids. Most tests run a
 * table of inputs through one function and name the input on failure. The path test instead sorts
 * one seeded random list in two ways and requires the same result, then decodes each encoded path
 * back. The tests share no state, so they can run in any order.
 */
#include "engine/json_value.h"
#include "engine/key.h"
#include "engine/push_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

using namespace tq::store;

TEST(KeyOrder, IntegersFirstNumericallyThenBytes)
{
    // Expected order, as the service sorts keys.
    const std::vector<std::string> ordered = {"-2147483648", "-10", "-1", "0",  "2",   "10",
                                              "2147483647",  "-0",  "00", "01", "10a", "2147483648",
                                              "A",           "Z",   "a",  "ab", "b",   "é"};
    // Each ordered pair is compared, a key with itself included, so the result must be exactly -1,
    // 0 or 1 and flip sign when the arguments swap. Only plain decimals in the 32-bit range count
    // as integers: "-0", "00" and "2147483648" come after "2147483647", among the text keys.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(compareKeys(ordered[i], ordered[j]), expected)
                << ordered[i] << " vs " << ordered[j];
        }
    }
}

TEST(KeyOrder, EncodedPathsSortDepthFirstInKeyOrder)
{
    // Byte order of stored paths must equal the tree's output order, for any keys.
    std::mt19937 rng(7);
    // The pool holds integer keys, near-integers such as "05", and keys that begin with another
    // key. Those last are the hard ones: "a b" must come after every child of "a", which a bare
    // '/' between segments would not give, since a space is a smaller byte than '/'.
    const std::vector<std::string> pool = {"0",  "1",   "2", "9",   "10", "-3", "a",  "a-b",
                                           "ab", "a b", "b", "-Mx", "_z", "~",  "05", "é"};
    std::vector<Path> paths;
    for (int n = 0; n < 400; ++n) {
        Path p;
        const int depth = 1 + static_cast<int>(rng() % 3);
        for (int d = 0; d < depth; ++d)
            p.push_back(pool[rng() % pool.size()]);
        paths.push_back(p);
    }
    auto byKeys = paths;
    // The first differing segment decides. When one path is the start of the other, the shorter
    // goes first, so a parent precedes its children. Repeated paths are equal, so an unstable sort
    // still gives one possible result.
    std::sort(byKeys.begin(), byKeys.end(), [](const Path& a, const Path& b) {
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (const int c = compareKeys(a[i], b[i]))
                return c < 0;
        }
        return a.size() < b.size();
    });
    auto byBytes = paths;
    std::sort(byBytes.begin(), byBytes.end(),
              [](const Path& a, const Path& b) { return encodePath(a) < encodePath(b); });
    EXPECT_EQ(byKeys, byBytes);
    for (const auto& p : paths) {
        Path decoded;
        const std::string encoded = encodePath(p);
        for (const auto seg : encodedSegments(encoded))
            decoded.push_back(decodeSegment(seg));
        EXPECT_EQ(decoded, p);
        // Twelve chars are enough for the longest 32-bit key, "-2147483648", which has eleven. The
        // buffer is reused, so each result is compared before the next segment is decoded.
        std::array<char, 12> digits;
        // Incrementing inside the macro works because EXPECT_EQ evaluates each argument once.
        for (std::size_t i = 0; const auto seg : encodedSegments(encoded))
            EXPECT_EQ(decodeSegment(seg, digits), p[i++]);
    }
}

TEST(Keys, Validity)
{
    struct Case {
        std::string key;
        bool valid;
    };
    // Both sides of the length limit are covered: 768 bytes pass and 769 fail. The last two keys
    // are not UTF-8: 0xff never occurs in it, and 0xc3 lacks its second byte.
    const std::vector<Case> cases = {
        {"Personal Information", true},
        {"é-ü_~!@%^&*()", true},
        {std::string(768, 'k'), true},
        {std::string(769, 'k'), false},
        {"", false},
        {"a.b", false},
        {"a$", false},
        {"#", false},
        {"[x]", false},
        {"a/b", false},
        {std::string("a\x01", 2), false},
        {"a\x7f", false},
        {"\xff\xfe", false},
        {"\xc3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidKey(c.key), c.valid) << c.key;
}

TEST(Keys, WrittenAsTheSerializerEscapesThem)
{
    // Keys that need nothing escaped are copied as they stand; the answer's bytes must not
    // change for any key.
    const std::vector<std::string> keys = {
        "Sales Transition",
        "-Nabc_123",
        "a\x7f",
        "/slash/",
        "quote\"d",
        "back\\slash",
        std::string("nul\0byte", 8),
        "tab\tand\nnewline",
        "\x1f",
        "é-ü €",
        "\xf0\x9f\x98\x80",
        "\xc3",
        "\xc0\xaf",
        "\xed\xa0\x80",
        "\xf4\x90\x80\x80",
        "\xff",
    };
    for (const auto& key : keys) {
        std::string written;
        JsonWriter out([&written](std::string_view s) { written.append(s); }, false);
        out.beginObject();
        out.key(key);
        out.raw("1");
        out.endObject();
        // The compare below needs the complete text, so whatever the writer may still hold has to
        // reach the callback first.
        out.flush();
        // Appended in steps: GCC 12 warns wrongly on "{" + std::string.
        std::string expected = "{";
        // With the replace handler, invalid UTF-8 such as "\xc3" becomes U+FFFD; the default
        // handler would throw.
        expected += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        expected += ":1}";
        EXPECT_EQ(written, expected) << key;
    }
}

TEST(Values, ArrayRule)
{
    struct Case {
        const char* stored;
        const char* output;
    };
    // How full the index range is decides the form: 3 of 4 slots become an array with a null in
    // the gap, while 1 of 2 or 2 of 6 stay an object. One key that is no plain index, such as "x",
    // "-1" or "00", also keeps the object.
    const Case cases[] = {
        {R"({"0":"a","1":"b"})", R"(["a","b"])"},
        {R"({"0":"a","1":"b","3":"d"})", R"(["a","b",null,"d"])"},
        {R"({"1":"b"})", R"({"1":"b"})"},
        {R"({"0":"a","5":"f"})", R"({"0":"a","5":"f"})"},
        {R"({"0":"a","x":"b"})", R"({"0":"a","x":"b"})"},
        {R"({"-1":"a","0":"b"})", R"({"-1":"a","0":"b"})"},
        {R"({"00":"a","1":"b"})", R"({"1":"b","00":"a"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toJsonText(Json::parse(c.stored)), c.output) << c.stored;
}

TEST(Values, NormalizedForm)
{
    struct Case {
        const char* written;
        const char* stored;
    };
    // Emptiness spreads upwards: "c" loses its null child, is then empty itself and goes too.
    // Array items keep their index as key. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so it is stored as the neighbour ending in 2.
    const Case cases[] = {
        {R"({"a":null,"b":{},"c":{"d":null},"e":1})", R"({"e":1})"},
        {R"({"a":{}})", "null"},
        {R"([null,"x",[]])", R"({"1":"x"})"},
        {"2.0", "2"},
        {"1e3", "1000"},
        {"0.5", "0.5"},
        {"9007199254740993", "9.007199254740992e+15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize(Json::parse(c.written)).dump(), c.stored) << c.written;
}

TEST(Values, QueryOrder)
{
    // Types rank null, false, true, numbers, strings, objects. Integers and fractions share one
    // numeric order, hence 0.5 between -5 and 2.
    const std::vector<Json> ordered = {Json(), false, true, -5,  0.5,
                                       2,      "",    "A",  "a", Json{{"k", 1}}};
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i)
        EXPECT_LT(compareValues(ordered[i], ordered[i + 1]), 0)
            << ordered[i] << " < " << ordered[i + 1];
}

TEST(PushIds, TimeOrderedAndDistinctWithinAMillisecond)
{
    PushIdGenerator ids;
    std::vector<std::string> made;
    // Integer division gives 50 ids to each of four milliseconds, so made[49] is the last of the
    // first one and made[50] opens the second.
    for (int i = 0; i < 200; ++i)
        made.push_back(ids.next(1'700'000'000'000 + i / 50));
    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_EQ(made[i].size(), 20u);
        if (i > 0) {
            EXPECT_LT(made[i - 1], made[i]);
        }
    }
    // The first eight characters are the time.
    EXPECT_EQ(made[0].substr(0, 8), made[49].substr(0, 8));
    EXPECT_NE(made[49].substr(0, 8), made[50].substr(0, 8));
    // A clock that goes back never breaks the order.
    const std::string late = ids.next(1'800'000'000'000);
    EXPECT_LT(made.back(), late);
    EXPECT_LT(late, ids.next(1'600'000'000'000));
}
