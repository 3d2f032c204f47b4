#pragma once

#include "engine/key.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tq::store {

using Json = nlohmann::json;
using Sink = std::function<void(std::string_view)>;

// Parses a request body; refuses malformed JSON, invalid UTF-8 and nesting beyond `maxDepth`.
Json parseBody(std::string_view text, std::size_t maxDepth);

// Checks a value about to be written at a path `baseDepth` levels deep: keys, depth, string
// sizes and the shape of server values.
void validateWritten(const Json& value, std::size_t baseDepth);

bool isServerValue(const Json& value);

// Replaces every server value; `increment` gets the path relative to the value's root and
// the increment, and returns the resolved number.
using IncrementResolver = std::function<Json(const Path& relative, const Json& delta)>;
Json resolveServerValues(const Json& value, std::int64_t nowMs, const IncrementResolver& increment);

// The stored form of a written value: arrays become objects keyed by index, null members and
// empty objects vanish (an empty result is null), numbers are canonical.
Json normalize(const Json& value);

// A number as the database keeps it: integers when exact (up to 2^53), doubles otherwise.
Json canonicalNumber(const Json& number);
Json addNumbers(const Json& a, const Json& b);

// Whether an object with these keys comes back as an array: all keys are non-negative
// integers and more than half of the places from 0 to the largest are present.
bool readsAsArray(const Json& object);
// The array rule by its figures: `count` non-negative integer keys, the largest `largest`.
bool arrayByCount(std::int64_t count, std::int64_t largest);

// The order of values in queries: null, false, true, numbers, strings, objects.
int compareValues(const Json& a, const Json& b);

// Whether a string's JSON text is the string itself between quotes: nothing to escape and
// valid UTF-8, so that the serializer would write it byte for byte.
bool writesAsItStands(std::string_view text);

// Writes JSON in the database's output form: object keys in key order, the array rule,
// compact or indented as the service indents.
class JsonWriter {
public:
    JsonWriter(Sink sink, bool pretty);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject();
    void key(std::string_view key);
    void endObject();
    void beginArray();
    void endArray();
    // A primitive already in JSON text form.
    void raw(std::string_view json);
    void value(const Json& value);
    void flush();

private:
    void beforeValue();
    void newline();
    void write(std::string_view text);

    Sink m_sink;
    bool m_pretty;
    std::string m_buffer;
    struct Level {
        bool first = true;
    };
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};

std::string toJsonText(const Json& value, bool pretty = false);

} // namespace tq::store
