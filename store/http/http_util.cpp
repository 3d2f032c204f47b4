#include "http/http_util.h"

#include "engine/json_value.h"

#include <chrono>
#include <ctime>

namespace tq::store {

void answerError(httplib::Response& res, int status, std::string_view message)
{
    answerJson(res, status, toJsonText(Json{{"error", std::string(message)}}));
}

void answerJson(httplib::Response& res, int status, std::string body)
{
    res.status = status;
    res.set_content(std::move(body), kJsonType);
}

void setDateHeader(httplib::Response& res)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!res.has_header("Date"))
        res.set_header("Date", buf);
}

std::int64_t nowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace tq::store
