/*
 * Fills store answers with JSON bodies and a date, and reads the clock. Error answers go through
 * the same path as other JSON, so both carry the same content type.
 */
#include "http/http_util.h"

#include "engine/json_value.h"

#include <chrono>
#include <ctime>

namespace tq::store {

void answerError(StoreAnswer& res, int status, std::string_view message)
{
    answerJson(res, status, toJsonText(Json{{"error", std::string(message)}}));
}

void answerJson(StoreAnswer& res, int status, std::string body)
{
    res.status = status;
    res.setContent(std::move(body), kJsonType);
}

void setDateHeader(StoreAnswer& res)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    // A Date the answer already carries is kept.
    if (!res.hasHeader("Date"))
        res.setHeader("Date", buf);
}

std::int64_t nowMilliseconds()
{
    using namespace std::chrono;
    // Wall-clock time, so it can step backwards when the system clock is adjusted.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace tq::store
