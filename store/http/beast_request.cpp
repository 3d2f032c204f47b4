#include "http/beast_request.h"

#include <boost/beast/core/string.hpp>

namespace tq::store {

namespace http = boost::beast::http;

StoreRequest toStoreRequest(BeastRequest&& message)
{
    StoreRequest req;
    req.method = std::string(message.method_string());
    req.target = std::string(message.target());
    const std::size_t q = req.target.find('?');
    req.path = decodePercent(std::string_view(req.target).substr(0, q), false);
    if (q != std::string::npos)
        req.params = parseQueryText(std::string_view(req.target).substr(q + 1));
    for (const auto& field : message)
        req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    req.body = std::move(message.body());
    return req;
}

const char* ambiguousFraming(const BeastRequest& head)
{
    const auto lengths = head.count(http::field::content_length);
    const auto codings = head.count(http::field::transfer_encoding);
    if (lengths > 1 ||
        (lengths == 1 && head[http::field::content_length].find(',') != std::string_view::npos))
        return "two Content-Length headers";
    if (lengths > 0 && codings > 0)
        return "Content-Length with Transfer-Encoding";
    if (codings > 1 ||
        (codings == 1 && !boost::beast::iequals(head[http::field::transfer_encoding], "chunked")))
        return "a transfer coding other than chunked";
    return nullptr;
}

} // namespace tq::store
