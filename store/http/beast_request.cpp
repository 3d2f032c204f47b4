/*
 * Turns a parsed Beast message into a StoreRequest and offers two checks on its head. Each check
 * returns null when it finds nothing, or a phrase for the first problem met. toStoreRequest calls
 * neither, so running them is up to the caller.
 */
#include "http/beast_request.h"

#include <boost/beast/core/string.hpp>

namespace tq::store {

namespace http = boost::beast::http;

namespace {

// The origin form of a target: an absolute one ("http://host/a.json?x") loses its scheme and
// host, which the store, the only one it serves, does not need.
std::string_view originForm(std::string_view target)
{
    const std::size_t scheme = target.find("://");
    if (scheme == std::string_view::npos || target.empty() || target.front() == '/')
        return target;
    const std::string_view name = target.substr(0, scheme);
    if (!boost::beast::iequals(name, "http") && !boost::beast::iequals(name, "https"))
        return target;
    const std::size_t path = target.find_first_of("/?", scheme + 3);
    return path == std::string_view::npos ? std::string_view() : target.substr(path);
}

} // namespace

StoreRequest toStoreRequest(BeastRequest&& message)
{
    StoreRequest req;
    req.method = std::string(message.method_string());
    req.target = originForm(message.target());
    if (req.target.empty() || req.target.front() == '?')
        req.target.insert(req.target.begin(), '/');
    // Split before decoding, so an escaped question mark in the path cannot start the query.
    // Without a query, npos makes substr take the whole target.
    const std::size_t q = req.target.find('?');
    req.path = decodePercent(std::string_view(req.target).substr(0, q), false);
    if (q != std::string::npos)
        req.params = parseQueryText(std::string_view(req.target).substr(q + 1));
    for (const auto& field : message)
        req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    req.body = std::move(message.body());
    return req;
}

const char* malformedHead(const BeastRequest& head)
{
    const auto hosts = head.count(http::field::host);
    if (hosts > 1)
        return "two Host headers";
    // Version 11 is HTTP/1.1, which requires Host; HTTP/1.0 may omit it.
    if (hosts == 0 && head.version() >= 11)
        return "no Host header";
    if (hasMalformedPercent(head.target()))
        return "a malformed percent escape";
    return nullptr;
}

const char* ambiguousFraming(const BeastRequest& head)
{
    const auto lengths = head.count(http::field::content_length);
    const auto codings = head.count(http::field::transfer_encoding);
    // A single field can still hold a list: "5, 5" counts as one header, so the comma is looked
    // for too.
    if (lengths > 1 ||
        (lengths == 1 && head[http::field::content_length].find(',') != std::string_view::npos))
        return "two Content-Length headers";
    if (lengths > 0 && codings > 0)
        return "Content-Length with Transfer-Encoding";
    // The whole value is compared, so "gzip, chunked" is refused as well.
    if (codings > 1 ||
        (codings == 1 && !boost::beast::iequals(head[http::field::transfer_encoding], "chunked")))
        return "a transfer coding other than chunked";
    return nullptr;
}

} // namespace tq::store
