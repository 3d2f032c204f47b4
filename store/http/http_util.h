#pragma once

#include "http/store_message.h"

#include <cstdint>

#include <string>
#include <string_view>

namespace tq::store {

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

// {"error": message} with the given status.
void answerError(StoreAnswer& res, int status, std::string_view message);
void answerJson(StoreAnswer& res, int status, std::string body);
// The HTTP Date header, from which clients learn the store's clock.
void setDateHeader(StoreAnswer& res);
std::int64_t nowMilliseconds();

} // namespace tq::store
