#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace tq::store {

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

// {"error": message} with the given status.
void answerError(httplib::Response& res, int status, std::string_view message);
void answerJson(httplib::Response& res, int status, std::string body);
// The HTTP Date header, from which clients learn the store's clock.
void setDateHeader(httplib::Response& res);
std::int64_t nowMilliseconds();

} // namespace tq::store
