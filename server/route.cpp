/*
 * Maps a request's method and target to an operation. findRoute() cuts off the query, splits the
 * path at its slashes, skips past the first "v1" and compares the number and text of the remaining
 * segments; choose() then settles the method. A path that fits no pattern gives a default Route,
 * whose match is unknownPath.
 */
#include "route.h"

#include <vector>

namespace {

// Empty segments are kept: "inbox/" gives "inbox" and "". The views point into the caller's text.
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> list;
    for (;;) {
        const auto slash = path.find('/');
        list.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos)
            return list;
        path.remove_prefix(slash + 1);
    }
}

// A path with one or two methods; `allowed` lists them for a wrong one.
Route choose(std::string_view method, std::string_view id, std::string_view first,
             Operation firstOperation, std::string_view second = {},
             Operation secondOperation = Operation::state) {
    Route route;
    // The id is filled in even when the method turns out wrong.
    route.id = std::string(id);
    if (method == first || (!second.empty() && method == second)) {
        route.match = Route::Match::found;
        route.operation = method == first ? firstOperation : secondOperation;
    } else {
        route.match = Route::Match::wrongMethod;
        // PUT on an inbox item gives "GET, DELETE".
        route.allowed =
            second.empty() ? std::string(first) : std::string(first) + ", " + std::string(second);
    }
    return route;
}

} // namespace

Route findRoute(std::string_view method, std::string_view target) {
    if (const auto query = target.find('?'); query != std::string_view::npos)
        target = target.substr(0, query);
    if (!target.starts_with('/'))
        return {};
    const std::vector<std::string_view> parts = segments(target.substr(1));
    std::size_t start = 0;
    while (start < parts.size() && parts[start] != "v1")
        ++start;
    if (start == parts.size())
        return {};
    // For "/a/v1/inbox/7", `start` is 1 and the route is "inbox", "7". A later "v1" is an ordinary
    // segment.
    const std::vector<std::string_view> route(parts.begin() + std::ptrdiff_t(start) + 1,
                                              parts.end());

    const auto size = route.size();
    if (size == 1 && route[0] == "state")
        return choose(method, {}, "GET", Operation::state);
    if (size == 1 && route[0] == "profile")
        return choose(method, {}, "POST", Operation::createProfile);
    if (size == 1 && route[0] == "requests")
        return choose(method, {}, "POST", Operation::invite);
    // The check for an empty id makes "requests//accept" an unknown path instead of a request
    // without an id.
    if (size == 3 && route[0] == "requests" && !route[1].empty() && route[2] == "accept")
        return choose(method, route[1], "POST", Operation::acceptRequest);
    if (size == 2 && route[0] == "requests" && !route[1].empty())
        return choose(method, route[1], "DELETE", Operation::declineRequest);
    if (size == 1 && route[0] == "inbox")
        return choose(method, {}, "POST", Operation::deliver);
    if (size == 2 && route[0] == "inbox" && !route[1].empty())
        return choose(method, route[1], "GET", Operation::fetchRecipe, "DELETE",
                      Operation::removeRecipe);
    return {};
}

bool takesBody(Operation operation) {
    return operation == Operation::createProfile || operation == Operation::invite ||
           operation == Operation::deliver;
}
