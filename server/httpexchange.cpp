/*
 * Translates between Beast messages and the service's own request and answer types. The calls
 * follow the exchange: prepareParser() before reading, limitBody() once the header is complete,
 * serviceRequest() when the body is in, httpResponse() for the answer.
 */
#include "httpexchange.h"

#include "handler.h"

namespace http = boost::beast::http;

void prepareParser(HttpRequestParser& parser) {
    parser.header_limit(static_cast<std::uint32_t>(HttpLimits::headerBytes));
    // The route is not known yet, so the largest limit applies until limitBody() sets the one for
    // the route.
    parser.body_limit(ServiceLimits::deliveryBody);
}

bool limitBody(HttpRequestParser& parser) {
    const auto& header = parser.get();
    const std::size_t limit = bodyLimit(std::string_view(header.method_string()),
                                        std::string_view(header.target()));
    parser.body_limit(limit);
    const auto length = parser.content_length();
    // Without a Content-Length (a chunked body) the result is true, and the parser's limit stops
    // the reading. A declared 5000 on a route with 4096 gives false.
    return !length || *length <= limit;
}

ServiceRequest serviceRequest(const HttpRequestParser& parser, std::string peer) {
    const auto& message = parser.get();
    ServiceRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    if (const auto field = message.find(http::field::authorization); field != message.end())
        request.authorization = std::string(field->value());
    if (const auto field = message.find(http::field::content_type); field != message.end())
        request.contentType = std::string(field->value());
    request.body = message.body();
    request.peer = std::move(peer);
    return request;
}

HttpResponse httpResponse(const ServiceResponse& response, unsigned version, bool keepAlive) {
    HttpResponse message{static_cast<http::status>(response.status), version};
    message.set(http::field::server, "Kostkladde");
    for (const auto& [name, value] : response.headers)
        message.insert(name, value);
    message.body() = response.body;
    message.keep_alive(keepAlive);
    // Must follow the body, since it derives Content-Length from it.
    message.prepare_payload();
    return message;
}
