#pragma once

#include "ratelimits.h"
#include "servicerequest.h"
#include "store.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

// The friends service below the network: one request in, one answer out. It runs on the
// calling thread without an event loop; `store` is that thread's connection, `limits` is
// shared by all threads.
//
// What every answer holds:
// - "Content-Type: application/json", "Cache-Control: no-store" and
//   "X-Content-Type-Options: nosniff"; no CORS header (browsers on other sites get nothing).
// - On failure a body {"error": "<one German sentence for the user>"}.
//
// The order of the checks, each with its answer:
//   429 the remote address sent too many requests ("Retry-After" in seconds)
//   413 the body is larger than bodyLimit()
//   401 the Authorization header is missing or holds no well-formed key; only then, since
//       the app forgets its friends state on 401
//   429 the key sent too many requests
//   404 unknown path, 405 known path with another method ("Allow" lists the right ones)
//   415 a body that is not declared "application/json" where one is read
//   then the operation: 422 for a body it cannot use, 404 for an object the key's account
//   does not own (someone else's is answered exactly like one that does not exist), 409 when
//   the key has no profile yet, and for a delivery id that the sender used before for another
//   recipient (except for the state, which is then null, and the profile
//   creation), 429 for its own limits (friend requests by key and by address, whatever the
//   code; new accounts by address; deliveries by key), 503 when the database fails.
ServiceResponse handle(const ServiceRequest& request, Store& store, RateLimits& limits,
                       std::chrono::steady_clock::time_point now);

// handle() in two steps. screen(): the checks up to 415, which need no database and no body
// (a transport runs them on the header alone, with an empty body and the declared length as
// `bodySize`, before it reads the body); an answer when one of them refuses. operate(): the
// operation of a request that screen() let through, with its body; it takes no token of the
// checks before.
std::optional<ServiceResponse> screen(const ServiceRequest& request, std::size_t bodySize,
                                      RateLimits& limits,
                                      std::chrono::steady_clock::time_point now);
ServiceResponse operate(const ServiceRequest& request, Store& store, RateLimits& limits,
                        std::chrono::steady_clock::time_point now);

// The largest body accepted for a request: 600 KiB for a recipe delivery, 4 KiB for all
// else. A transport refuses larger bodies before reading them, with bodyTooLarge().
std::size_t bodyLimit(std::string_view method, std::string_view target);
// The answer 413 to a body above bodyLimit().
ServiceResponse bodyTooLarge();
// The answer 503 when the database failed or did not answer in time; `problem` is the reason,
// for the operator's log.
ServiceResponse databaseUnavailable(std::string problem);
// The answer 400 to bytes that are no readable HTTP request (the connection ends after it).
// The app never sends such a request, so its view of 400 does not matter here.
ServiceResponse unreadableRequest();

namespace ServiceLimits {
inline constexpr std::size_t deliveryBody = 600 * 1024;
inline constexpr std::size_t otherBody = 4 * 1024;
// The longest display name, in user-perceived characters.
inline constexpr int nameLength = 60;
// The longest delivery id a client may choose, in UTF-16 code units (control characters are
// refused).
inline constexpr int deliveryIdLength = 128;
} // namespace ServiceLimits
