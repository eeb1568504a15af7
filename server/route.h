#pragma once

#include <string>
#include <string_view>

// The operations of the service and the requests that ask for them. A route is the part of
// the target's path after its first segment "v1"; whatever comes before belongs to where the
// service is mounted ("/v1/state", "/kostkladde/v1/state" and "/a/b/v1/state" all ask for
// the state), so a service behind a proxy works with or without the proxy's path. A query
// ("?…") is ignored. Path segments are matched as sent, without percent-decoding: the ids
// the service hands out never need it.
//
//   GET    v1/state                 state
//   POST   v1/profile               createProfile
//   POST   v1/requests              invite
//   POST   v1/requests/{id}/accept  acceptRequest
//   DELETE v1/requests/{id}         declineRequest
//   POST   v1/inbox                 deliver
//   GET    v1/inbox/{id}            fetchRecipe
//   DELETE v1/inbox/{id}            removeRecipe
enum class Operation {
    state,
    createProfile,
    invite,
    acceptRequest,
    declineRequest,
    deliver,
    fetchRecipe,
    removeRecipe,
};

struct Route {
    enum class Match { found, unknownPath, wrongMethod };

    Match match = Match::unknownPath;
    Operation operation = Operation::state; // when found
    std::string id;                         // the {id} segment of the path, when it has one
    std::string allowed;                    // when the method is wrong: the path's methods
};

Route findRoute(std::string_view method, std::string_view target);

// Whether the operation reads a JSON body.
bool takesBody(Operation operation);
