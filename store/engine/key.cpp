/*
 * Checks and compares keys, splits and joins paths, and encodes a path as a string whose byte
 * order is the key order. An encoded key is the byte 0x01, then 0x02 and eight hex digits for an
 * integer, or 0x03 and the text. isValidKey refuses control bytes, so these marks cannot occur
 * inside a valid key, and a path sorts directly before its descendants. compareKeys and
 * appendEncodedKey both decide by integerKey and have to stay in step.
 */
#include "engine/key.h"

#include <charconv>
#include <cstdio>

namespace tq::store {

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence would be at i + extra, so this one is cut off by the end
        // of the text.
        if (i + extra >= n)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past U+10FFFF: C0 AF would decode to 0x2F,
        // which fits in one byte.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) ||
            (extra == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isValidKey(std::string_view key)
{
    if (key.empty() || key.size() > kMaxKeyBytes)
        return false;
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x1F || c == 0x7F || ch == '.' || ch == '$' || ch == '#' || ch == '[' ||
            ch == ']' || ch == '/')
            return false;
    }
    return isValidUtf8(key);
}

// Accepts one spelling per int32, so that decoding gives back the same text; "05" and "2147483648"
// stay text keys. Eleven characters fit -2147483648, and the limit also keeps the int64 conversion
// from overflowing.
std::optional<std::int32_t> integerKey(std::string_view key)
{
    if (key.empty() || key.size() > 11)
        return std::nullopt;
    std::size_t start = key[0] == '-' ? 1 : 0;
    if (start == key.size())
        return std::nullopt;
    if (key[start] == '0' && (key.size() > start + 1 || start == 1))
        return std::nullopt; // "05", "-0"
    for (std::size_t i = start; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9')
            return std::nullopt;
    }
    std::int64_t value = 0;
    std::from_chars(key.data(), key.data() + key.size(), value);
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Integers come first, by value, then text by bytes: "2", "10", "a".
int compareKeys(std::string_view a, std::string_view b)
{
    const auto ia = integerKey(a);
    const auto ib = integerKey(b);
    if (ia && ib)
        return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
    if (ia)
        return -1;
    if (ib)
        return 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Path splitPath(std::string_view text)
{
    Path out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t slash = text.find('/', pos);
        const std::size_t end = slash == std::string_view::npos ? text.size() : slash;
        // Empty parts are skipped: "/a//b/" gives a, b, and "/" gives the empty root path.
        if (end > pos)
            out.emplace_back(text.substr(pos, end - pos));
        if (slash == std::string_view::npos)
            break;
        pos = slash + 1;
    }
    return out;
}

std::string joinPath(const Path& path)
{
    std::string out;
    for (const auto& key : path) {
        out += '/';
        out += key;
    }
    return out.empty() ? std::string("/") : out;
}

bool isPrefixOf(const Path& ancestor, const Path& path)
{
    if (ancestor.size() > path.size())
        return false;
    for (std::size_t i = 0; i < ancestor.size(); ++i) {
        if (ancestor[i] != path[i])
            return false;
    }
    return true;
}

void appendEncodedKey(std::string& out, std::string_view key)
{
    out += '\x01';
    if (const auto n = integerKey(key)) {
        char buf[9];
        // Adding 2^31 moves the int32 range to 0 and up, so fixed-width hex sorts like the
        // numbers: -1 becomes 7FFFFFFF and 5 becomes 80000005.
        const auto biased =
            static_cast<std::uint32_t>(static_cast<std::int64_t>(*n) + 2147483648LL);
        std::snprintf(buf, sizeof buf, "%08X", biased);
        out += '\x02';
        out.append(buf, 8);
    } else {
        out += '\x03';
        out += key;
    }
}

std::string encodePath(const Path& path)
{
    std::string out;
    for (const auto& key : path)
        appendEncodedKey(out, key);
    return out;
}

// Takes a segment as encodedSegments returns it, without the leading 0x01 and with the tag byte
// first.
std::string decodeSegment(std::string_view seg)
{
    if (seg.empty())
        return {};
    if (seg[0] == '\x02') {
        std::uint32_t biased = 0;
        std::from_chars(seg.data() + 1, seg.data() + seg.size(), biased, 16);
        return std::to_string(static_cast<std::int64_t>(biased) - 2147483648LL);
    }
    return std::string(seg.substr(1));
}

std::optional<std::int32_t> segmentInteger(std::string_view seg)
{
    if (seg.empty() || seg[0] != '\x02')
        return std::nullopt;
    std::uint32_t biased = 0;
    std::from_chars(seg.data() + 1, seg.data() + seg.size(), biased, 16);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(biased) - 2147483648LL);
}

// Needs no allocation: the result points into digits for an integer and into seg for text, so it
// lasts only as long as they do, and reusing digits overwrites an earlier result.
std::string_view decodeSegment(std::string_view seg, std::array<char, 12>& digits)
{
    if (seg.empty())
        return {};
    if (const auto n = segmentInteger(seg)) {
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *n).ptr;
        return {digits.data(), static_cast<std::size_t>(end - digits.data())};
    }
    return seg.substr(1);
}

// The views point into the text behind encoded, which must outlive them.
std::vector<std::string_view> encodedSegments(std::string_view encoded)
{
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < encoded.size()) {
        // encoded[pos] is a separator
        const std::size_t next = encoded.find('\x01', pos + 1);
        const std::size_t end = next == std::string_view::npos ? encoded.size() : next;
        out.push_back(encoded.substr(pos + 1, end - pos - 1));
        pos = end;
    }
    return out;
}

// Descendants continue with 0x01 and a longer sibling key with a byte above 0x1F, so encoded plus
// 0x02 lies after the subtree and before that sibling.
std::string subtreeEnd(std::string_view encoded)
{
    std::string out(encoded);
    out += '\x02';
    return out;
}

} // namespace tq::store
