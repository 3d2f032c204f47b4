#pragma once

#include "http/store_message.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace tq::store {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;

// The request as the handlers see it: the path decoded, the query parsed, the body moved in.
StoreRequest toStoreRequest(BeastRequest&& message);

// Why a parsed request head must be refused with 400 as HTTP says, or empty: an HTTP/1.1
// request without its one Host header, or a target with a malformed percent escape.
const char* malformedHead(const BeastRequest& head);

// Why a parsed request head must be refused with 400 before its body is read, or empty: two
// Content-Length headers, Content-Length with Transfer-Encoding, or a coding other than
// chunked, any of which lets two readers of the same bytes see different requests.
const char* ambiguousFraming(const BeastRequest& head);

} // namespace tq::store
