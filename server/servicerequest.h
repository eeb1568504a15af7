#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One HTTP request to the friends service, as the transport read it.
struct ServiceRequest {
    std::string method;                       // "GET", "POST", "DELETE", …
    std::string target;                       // the request target: path and query, as sent
    std::optional<std::string> authorization; // the Authorization header, when sent
    std::string contentType;                  // the Content-Type header, or empty
    std::string body;
    std::string peer; // the remote address ("192.0.2.7", "2001:db8::7"), without port
};

// The answer to send: always a JSON body.
struct ServiceResponse {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // in this order, after the status
    // What went wrong inside the service (a database failure), for the operator's log; never
    // sent. Empty for answers that report the client's own mistake.
    std::string problem;

    // The value of the header `name` (exact spelling), or nothing.
    std::optional<std::string> header(std::string_view name) const {
        for (const auto& [key, value] : headers)
            if (key == name)
                return value;
        return std::nullopt;
    }
};
