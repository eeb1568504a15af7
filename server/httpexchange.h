#pragma once

#include "servicerequest.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <string>

// Between HTTP as Boost.Beast reads and writes it and the service's own request and answer.
// The transport and the fuzz target read requests the same way: with one parser per request,
// a limit on the header, and a body limit chosen from the header (bodyLimit()) before a byte
// of the body is read.

namespace HttpLimits {
// The request line and all header fields together.
inline constexpr std::size_t headerBytes = 8 * 1024;
} // namespace HttpLimits

using HttpRequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Sets the header limit, and the largest body limit of any route until the header is known.
// (Beast checks a declared Content-Length against the limit while it reads the header: a
// larger one ends the header with http::error::body_limit, answered with bodyTooLarge().)
void prepareParser(HttpRequestParser& parser);

// After the header: sets the body limit for the request's route. False when the declared
// Content-Length is already above it; the answer is then bodyTooLarge(), without reading.
bool limitBody(HttpRequestParser& parser);

// The service's view of a complete request from `peer` (an address without port).
ServiceRequest serviceRequest(const HttpRequestParser& parser, std::string peer);

// The HTTP answer for `response`, for a request of HTTP version `version` (11 for 1.1).
HttpResponse httpResponse(const ServiceResponse& response, unsigned version, bool keepAlive);
