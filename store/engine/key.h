#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::store {

inline constexpr std::size_t kMaxKeyBytes = 768;
inline constexpr std::size_t kMaxDepth = 32;
inline constexpr std::size_t kMaxStringBytes = 10 * 1024 * 1024;

using Path = std::vector<std::string>;

bool isValidUtf8(std::string_view text);

// A key of a path or of a written object: UTF-8, at most 768 bytes, none of ". $ # [ ] /",
// no ASCII control character.
bool isValidKey(std::string_view key);

// The keys that order as numbers: a canonical decimal 32-bit integer ("0", "-5", not "05").
std::optional<std::int32_t> integerKey(std::string_view key);

// The database's key order: integer keys first, numerically, then the others by bytes.
int compareKeys(std::string_view a, std::string_view b);

struct KeyLess {
    bool operator()(std::string_view a, std::string_view b) const { return compareKeys(a, b) < 0; }
};

// Splits a slash-separated path, ignoring empty segments. Does not validate the keys.
Path splitPath(std::string_view text);
std::string joinPath(const Path& path);

// True when `ancestor` is a proper prefix of `path`, or equal to it.
bool isPrefixOf(const Path& ancestor, const Path& path);

// Storage form of a path: every segment as a 0x01 separator, a tag byte (0x02 integer key,
// 0x03 other key) and the key's bytes (integers as eight hex digits of value + 2^31). Byte order
// of the encoded paths is the depth-first order of the tree in key order. Keys never contain
// control characters, so 0x01 only ever separates segments.
std::string encodePath(const Path& path);
void appendEncodedKey(std::string& out, std::string_view key);
std::string decodeSegment(std::string_view encodedSegment);
// The same without allocating: a view of the segment itself, or of `digits` for an integer key.
std::string_view decodeSegment(std::string_view encodedSegment, std::array<char, 12>& digits);
// The value of an integer key's segment; nothing for another key.
std::optional<std::int32_t> segmentInteger(std::string_view encodedSegment);
// The encoded segments of an encoded path (each without its separator).
std::vector<std::string_view> encodedSegments(std::string_view encoded);

// The smallest encoded path that sorts after `encoded` and every path below it.
std::string subtreeEnd(std::string_view encoded);

} // namespace tq::store
