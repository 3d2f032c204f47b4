/*
 * Carries a refusal from the code that finds it to the code that answers: the exception holds the
 * status, and its runtime_error text is the message. The constants give each reason one wording;
 * operations.cpp throws several of them with status 400.
 */
#pragma once

#include <stdexcept>
#include <string>

namespace tq::store {

// A refusal answered to the client as {"error": message} with the given HTTP status.
class StoreError : public std::runtime_error {
public:
    StoreError(int status, const std::string& message)
        : std::runtime_error(message)
        , m_status(status)
    {
    }
    int status() const { return m_status; }

private:
    int m_status;
};

namespace errors {
inline constexpr const char* kBadJson =
    "Invalid data; couldn't parse JSON object, array, or value.";
inline constexpr const char* kBadPath = "Invalid path: Invalid token in path";
// The 768 here, and the 32 and 10 MB below, repeat kMaxKeyBytes, kMaxDepth and kMaxStringBytes of
// key.h by hand, so a changed limit needs its text changed too.
inline constexpr const char* kBadKey =
    "Invalid data; a key can't be empty, longer than 768 bytes, or contain . $ # [ ] / or a "
    "control character.";
inline constexpr const char* kTooDeep = "Invalid data; the path is more than 32 levels deep.";
inline constexpr const char* kStringTooLong = "Invalid data; a string value is longer than 10 MB.";
inline constexpr const char* kBadServerValue = "Invalid data; unsupported server value.";
inline constexpr const char* kIncrementNotFinite =
    "Invalid data; the result of the increment is not a finite number.";
// patchPaths tests for these two names before isValidKey, whose ban on dots would otherwise answer
// kBadKey.
inline constexpr const char* kPriority =
    "Invalid data; the keys .value and .priority are not supported.";
inline constexpr const char* kAncestor =
    "Invalid data; a path in the update is an ancestor of another path.";
inline constexpr const char* kPatchNotObject =
    "Invalid data; couldn't parse JSON object. A PATCH body must be a JSON object.";
inline constexpr const char* kPermission = "Permission denied";
} // namespace errors

} // namespace tq::store
