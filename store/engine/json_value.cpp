/*
 * Converts JSON between request text, the form the database stores and the text sent back.
 * Validation and the resolving of server values have to come before normalize, which treats
 * {".sv": ...} as a plain object; resolve in turn copies a malformed one as data, so validation
 * comes first. JsonWriter goes the other way: it buffers output for a sink and turns objects keyed
 * by index into arrays again. Numbers share one canonical form, integers within 2^53 of zero and
 * doubles otherwise.
 */
#include "engine/json_value.h"

#include "engine/store_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tq::store {

namespace {

// Up to 2^53 a double holds every integer exactly, so the integer and double forms of a number
// agree.
constexpr std::int64_t kMaxExact = std::int64_t{1} << 53;

int rank(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return 0;
    case Json::value_t::boolean:
        // false and true have ranks of their own, so compareValues needs no case for booleans.
        return v.get<bool>() ? 2 : 1;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return 3;
    case Json::value_t::string:
        return 4;
    default:
        return 5;
    }
}

// Json objects iterate in byte order, which puts "10" before "2"; the output is sorted by KeyLess
// instead.
std::vector<std::string> sortedKeys(const Json& object)
{
    std::vector<std::string> keys;
    keys.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    std::sort(keys.begin(), keys.end(), KeyLess{});
    return keys;
}

void validate(const Json& value, std::size_t depth)
{
    if (depth > kMaxDepth)
        throw StoreError(400, errors::kTooDeep);
    if (value.is_string()) {
        if (value.get_ref<const std::string&>().size() > kMaxStringBytes)
            throw StoreError(400, errors::kStringTooLong);
    } else if (value.is_object()) {
        // A server value counts as a leaf: its ".sv" key would fail isValidKey below, so it is
        // checked as a whole and not descended into.
        if (value.contains(".sv")) {
            if (!isServerValue(value))
                throw StoreError(400, errors::kBadServerValue);
            return;
        }
        for (auto it = value.begin(); it != value.end(); ++it) {
            // isValidKey would refuse these for their dot too; testing them first gives them their
            // own error.
            if (it.key() == ".value" || it.key() == ".priority")
                throw StoreError(400, errors::kPriority);
            if (!isValidKey(it.key()))
                throw StoreError(400, errors::kBadKey);
            validate(it.value(), depth + 1);
        }
    } else if (value.is_array()) {
        for (const auto& element : value)
            validate(element, depth + 1);
    }
}

Json resolve(const Json& value, Path& relative, std::int64_t nowMs,
             const IncrementResolver& increment)
{
    if (value.is_object()) {
        if (isServerValue(value)) {
            const Json& sv = value.at(".sv");
            if (sv.is_string())
                return nowMs;
            return increment(relative, sv.at("increment"));
        }
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            // The path grows and shrinks with the recursion, so the increment in
            // {"a":{"n":{".sv":{"increment":5}}}} is resolved with the path a, n and the delta 5.
            relative.push_back(it.key());
            out[it.key()] = resolve(it.value(), relative, nowMs, increment);
            relative.pop_back();
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (std::size_t i = 0; i < value.size(); ++i) {
            relative.push_back(std::to_string(i));
            out.push_back(resolve(value[i], relative, nowMs, increment));
            relative.pop_back();
        }
        return out;
    }
    return value;
}

} // namespace

bool writesAsItStands(std::string_view text)
{
    bool ascii = true;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || ch == '"' || ch == '\\')
            return false;
        ascii = ascii && c < 0x80;
    }
    return ascii || isValidUtf8(text);
}

Json parseBody(std::string_view text, std::size_t maxDepth)
{
    try {
        // Throwing from the callback stops the parse at the first value that is too deep, before
        // the rest of the text is built into a tree.
        Json::parser_callback_t guard = [maxDepth](int depth, Json::parse_event_t, Json&) {
            if (static_cast<std::size_t>(depth) > maxDepth)
                throw StoreError(400, errors::kTooDeep);
            return true;
        };
        return Json::parse(text.begin(), text.end(), guard);
    } catch (const Json::exception&) {
        throw StoreError(400, errors::kBadJson);
    }
}

bool isServerValue(const Json& value)
{
    // Exactly one member is required, so {".sv":"timestamp","a":1} is no server value and validate
    // refuses it.
    if (!value.is_object() || value.size() != 1 || !value.contains(".sv"))
        return false;
    const Json& sv = value.at(".sv");
    if (sv.is_string())
        return sv.get_ref<const std::string&>() == "timestamp";
    return sv.is_object() && sv.size() == 1 && sv.contains("increment") &&
           sv.at("increment").is_number();
}

void validateWritten(const Json& value, std::size_t baseDepth)
{
    validate(value, baseDepth);
}

Json resolveServerValues(const Json& value, std::int64_t nowMs, const IncrementResolver& increment)
{
    Path relative;
    return resolve(value, relative, nowMs, increment);
}

Json canonicalNumber(const Json& number)
{
    // Unsigned comes first because is_number_integer is true for unsigned values as well, and one
    // above the int64 range would change its value when read as int64.
    if (number.is_number_unsigned()) {
        const auto u = number.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(kMaxExact))
            return static_cast<std::int64_t>(u);
        return static_cast<double>(u);
    }
    if (number.is_number_integer()) {
        const auto i = number.get<std::int64_t>();
        if (i <= kMaxExact && i >= -kMaxExact)
            return i;
        return static_cast<double>(i);
    }
    const double d = number.get<double>();
    // 3.0 becomes 3 and -0.0 becomes 0, while 2.5 stays a double. The range test comes before the
    // cast, which is undefined for a double that int64 cannot hold.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= static_cast<double>(kMaxExact))
        return static_cast<std::int64_t>(d);
    return d;
}

Json addNumbers(const Json& a, const Json& b)
{
    const Json ca = canonicalNumber(a);
    const Json cb = canonicalNumber(b);
    // Both are within 2^53 of zero, so the int64 sum cannot overflow; canonicalNumber turns a sum
    // beyond 2^53 into a double.
    if (ca.is_number_integer() && cb.is_number_integer())
        return canonicalNumber(ca.get<std::int64_t>() + cb.get<std::int64_t>());
    return canonicalNumber(ca.get<double>() + cb.get<double>());
}

// Works from the leaves up, so emptiness spreads: in {"a":{"b":null}} b is dropped, a becomes null
// and is dropped too, and the whole result is null. [null,"x"] becomes {"1":"x"}: an element keeps
// its place through its key.
Json normalize(const Json& value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            Json child = normalize(it.value());
            if (!child.is_null())
                out[it.key()] = std::move(child);
        }
        return out.empty() ? Json() : out;
    }
    if (value.is_array()) {
        Json out = Json::object();
        for (std::size_t i = 0; i < value.size(); ++i) {
            Json child = normalize(value[i]);
            if (!child.is_null())
                out[std::to_string(i)] = std::move(child);
        }
        return out.empty() ? Json() : out;
    }
    if (value.is_number())
        return canonicalNumber(value);
    return value;
}

bool readsAsArray(const Json& object)
{
    if (!object.is_object() || object.empty())
        return false;
    std::int64_t largest = -1;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto n = integerKey(it.key());
        if (!n || *n < 0)
            return false;
        largest = std::max<std::int64_t>(largest, *n);
    }
    return arrayByCount(static_cast<std::int64_t>(object.size()), largest);
}

bool arrayByCount(std::int64_t count, std::int64_t largest)
{
    // largest + 1 is the number of places from 0. Keys 0, 1, 4 give 6 > 5, an array; keys 1, 3
    // give 4 > 4, which fails, so they stay an object.
    return count > 0 && count * 2 > largest + 1;
}

int compareValues(const Json& a, const Json& b)
{
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 3) {
        const double da = a.get<double>();
        const double db = b.get<double>();
        return da < db ? -1 : (da > db ? 1 : 0);
    }
    if (ra == 4) {
        const int c = a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Equal rank is enough here, so two objects compare as 0 whatever they hold.
    return 0;
}

JsonWriter::JsonWriter(Sink sink, bool pretty)
    : m_sink(std::move(sink))
    , m_pretty(pretty)
{
}

// Flushes nothing: text may still be in m_buffer, so the user of the writer must call flush() at
// the end.
JsonWriter::~JsonWriter() = default;

void JsonWriter::write(std::string_view text)
{
    m_buffer.append(text);
    if (m_buffer.size() >= 64 * 1024)
        flush();
}

void JsonWriter::flush()
{
    if (!m_buffer.empty()) {
        m_sink(m_buffer);
        m_buffer.clear();
    }
}

void JsonWriter::newline()
{
    if (!m_pretty)
        return;
    m_buffer += '\n';
    m_buffer.append(m_levels.size() * 2, ' ');
}

void JsonWriter::beforeValue()
{
    // key() has already written the comma and the line break for this value.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_levels.empty()) {
        if (!m_levels.back().first)
            write(",");
        m_levels.back().first = false;
        newline();
    }
}

void JsonWriter::beginObject()
{
    beforeValue();
    write("{");
    m_levels.push_back({});
}

void JsonWriter::key(std::string_view key)
{
    if (!m_levels.back().first)
        write(",");
    m_levels.back().first = false;
    newline();
    if (writesAsItStands(key)) {
        m_buffer += '"';
        m_buffer.append(key);
        m_buffer += '"';
    } else {
        // With replace, invalid UTF-8 comes out as U+FFFD; the library's default handler would
        // throw.
        write(Json(std::string(key)).dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    write(m_pretty ? " : " : ":");
    m_afterKey = true;
}

void JsonWriter::endObject()
{
    const bool empty = m_levels.back().first;
    // Popped before newline(), so the brace gets the indentation of the enclosing level; an empty
    // object stays {} on one line.
    m_levels.pop_back();
    if (!empty)
        newline();
    write("}");
}

void JsonWriter::beginArray()
{
    beforeValue();
    write("[");
    m_levels.push_back({});
}

void JsonWriter::endArray()
{
    const bool empty = m_levels.back().first;
    m_levels.pop_back();
    if (!empty)
        newline();
    write("]");
}

void JsonWriter::raw(std::string_view json)
{
    beforeValue();
    write(json);
}

void JsonWriter::value(const Json& value)
{
    // {"0":"a","2":"c"} has 2 members and the largest key 2, so it is written as ["a",null,"c"].
    // The array rule keeps the added nulls fewer than the members. integerKey accepts one spelling
    // per number, so std::to_string(i) finds the member.
    if (value.is_object() && readsAsArray(value)) {
        std::int64_t largest = 0;
        for (auto it = value.begin(); it != value.end(); ++it)
            largest = std::max<std::int64_t>(largest, *integerKey(it.key()));
        Json array = Json::array();
        for (std::int64_t i = 0; i <= largest; ++i) {
            const auto found = value.find(std::to_string(i));
            array.push_back(found == value.end() ? Json() : *found);
        }
        this->value(array);
        return;
    }
    if (value.is_object()) {
        beginObject();
        for (const auto& k : sortedKeys(value)) {
            key(k);
            this->value(value.at(k));
        }
        endObject();
        return;
    }
    if (value.is_array()) {
        beginArray();
        for (const auto& element : value)
            this->value(element);
        endArray();
        return;
    }
    raw(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string toJsonText(const Json& value, bool pretty)
{
    std::string out;
    JsonWriter writer([&out](std::string_view s) { out.append(s); }, pretty);
    writer.value(value);
    writer.flush();
    return out;
}

} // namespace tq::store
