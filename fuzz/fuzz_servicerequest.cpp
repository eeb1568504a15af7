// Fuzz target for the friends service behind its HTTP transport: the input is the byte stream
// of one connection, read as the transport reads it (one parser per request, the header
// limit, the body limit chosen from the header) and answered by handle() on a SQLite store,
// up to 16 requests of a kept-alive connection. Every answer must keep the promises of
// handler.h and read back from its HTTP form unchanged.
//
// The store starts each input from the same small world: Anna, Ben and Cem have profiles,
// Anna and Ben are friends, Cem's friend request waits for Anna, and each of Anna and Ben has
// a recipe from the other in an inbox that holds two; key "dddd…" has no profile yet. Ids
// and friend codes come from the random generator, so this program replaces it with a
// counter (see RAND_bytes below): the world's ids are then always the same and stand in the
// dictionary, and a saved input replays alike. Rate limits never refuse, and the clocks
// advance by a fixed step per request.

#include "handler.h"
#include "httpexchange.h"
#include "route.h"
#include "schema.h"
#include "sqlitedatabase.h"
#include "store.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <openssl/rand.h>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace http = boost::beast::http;

namespace {

// How many times RAND_bytes was asked; each answer is this count in every byte, so the n-th
// id is "nnnn…" in hexadecimal: the first account's id is "0101…01", its code "020202020202".
unsigned randomCalls = 0;

} // namespace

// Takes the place of OpenSSL's generator in this program only (the executable's definition
// wins over the shared library's). Within one input the count stays far below 256, so ids
// and codes never repeat.
extern "C" int RAND_bytes(unsigned char* buffer, int count) {
    ++randomCalls;
    std::memset(buffer, int(randomCalls & 0xFF), std::size_t(count));
    return 1;
}

namespace {

constexpr std::size_t maxRequests = 16;
constexpr std::string_view peer = "192.0.2.1";
constexpr std::array<int, 13> statuses = {200, 201, 204, 400, 401, 404, 405,
                                          409, 413, 415, 422, 429, 503};

// Stops the run; libFuzzer then saves the input that led here.
[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_servicerequest: %s\n%s\n", what, detail.c_str());
    __builtin_trap();
}

RateLimits::Rules openRules() {
    const RateRule open{1e9, std::chrono::milliseconds(1)};
    return {open, open, open, open, open, open, open};
}

// Row stamps in microseconds: each input starts at the same time, after the world's rows.
std::int64_t stamp = 0;
constexpr std::int64_t worldStart = 1'700'000'000'000'000;

// Small inboxes, so that a full one is two deliveries away (Anna's and Ben's hold one each).
StoreOptions storeOptions() {
    return {2, [] { return stamp += 1000; }};
}

std::string keyOf(char person) {
    return std::string(64, person);
}

std::string idOf(unsigned call) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", call);
    std::string id;
    for (int i = 0; i < 16; ++i)
        id += digits;
    return id;
}

constexpr std::string_view recipe =
    R"({"format":"kostkladde-recipe","version":1,"recipe":{"name":"Linsensuppe",)"
    R"("tag":"Mittagessen","time":45,"servings":4,"ingredients":[{"amount":250,)"
    R"("kcal":340,"name":"Rote Linsen","unit":"g"}],"steps":"Alles kochen."}})";

constexpr std::array<std::string_view, 5> tables = {"accounts", "friend_requests", "friendships",
                                                    "deliveries", "inbox"};

// The store and the world every input starts from.
struct World {
    std::unique_ptr<SqlDatabase> database;
    unsigned randomCallsAfter = 0; // RAND_bytes calls the world took
    std::int64_t stampAfter = 0;
    std::int64_t changesAfterReset = -1;

    std::int64_t changes() {
        const auto result = database->execute("SELECT total_changes()");
        if (!result)
            fail("total_changes() fails", result.error().message);
        return result->integer(0, 0);
    }

    void run(std::string_view sql) {
        if (const auto done = database->execute(sql); !done)
            fail("the world's SQL fails", std::string(sql) + ": " + done.error().message);
    }

    // Builds the world through the handler, as its people would, and keeps a copy of it.
    void build() {
        // An empty name: SQLite's private temporary database, gone with the connection.
        auto opened = SqliteDatabase::open("");
        if (!opened)
            fail("no SQLite database", opened.error().message);
        database = std::move(*opened);
        if (const auto prepared = Schema::prepare(*database); !prepared)
            fail("no tables", prepared.error().message);

        randomCalls = 0;
        stamp = worldStart;
        Store store(*database, storeOptions());
        RateLimits limits(openRules());
        const auto step = [&](char person, std::string method, std::string target,
                              std::string body) {
            ServiceRequest request{std::move(method),  std::move(target), "Bearer " + keyOf(person),
                                   "application/json", std::move(body),   std::string(peer)};
            const ServiceResponse answer =
                handle(request, store, limits, std::chrono::steady_clock::time_point{});
            if (answer.status != 200)
                fail("the world cannot be built", request.target + " " + answer.body);
        };
        const auto deliver = [&](char from, std::string to, std::string id) {
            step(from, "POST", "/v1/inbox",
                 R"({"id":")" + id + R"(","recipient":")" + to + R"(","recipe":)" +
                     std::string(recipe) + "}");
        };
        step('a', "POST", "/v1/profile", R"({"name":"Anna"})"); // id 01…, code 020202020202
        step('b', "POST", "/v1/profile", R"({"name":"Ben"})");  // id 03…, code 040404040404
        step('c', "POST", "/v1/profile", R"({"name":"Cem"})");  // id 05…, code 060606060606
        step('a', "POST", "/v1/requests", R"({"code":"040404040404"})"); // request 07…
        step('b', "POST", "/v1/requests/" + idOf(7) + "/accept", {});
        step('c', "POST", "/v1/requests", R"({"code":"KK-0202-0202-0202"})"); // request 08…
        deliver('b', idOf(1), "ben-1");  // inbox item 09… for Anna
        deliver('a', idOf(3), "anna-1"); // inbox item 0a… for Ben
        if (randomCalls != 10)
            fail("the world took other random values than planned");
        randomCallsAfter = randomCalls;
        stampAfter = stamp;

        for (const std::string_view table : tables)
            run("CREATE TABLE world_" + std::string(table) + " AS SELECT * FROM " +
                std::string(table));
        changesAfterReset = changes();
    }

    // Back to the world as built, when the last input changed anything.
    void reset() {
        randomCalls = randomCallsAfter;
        stamp = stampAfter;
        if (changes() == changesAfterReset)
            return;
        run("BEGIN");
        for (auto table = tables.rbegin(); table != tables.rend(); ++table)
            run("DELETE FROM " + std::string(*table));
        for (const std::string_view table : tables)
            run("INSERT INTO " + std::string(table) + " SELECT * FROM world_" + std::string(table));
        run("COMMIT");
        changesAfterReset = changes();
    }
};

World& world() {
    static World* instance = [] {
        auto* made = new World; // kept to the end of the process
        made->build();
        return made;
    }();
    return *instance;
}

// The key as the app sends it: "Bearer", one space, 64 digits 0–9 a–f.
bool isAppKey(std::string_view authorization) {
    constexpr std::string_view scheme = "Bearer ";
    if (authorization.size() != scheme.size() + 64 || !authorization.starts_with(scheme))
        return false;
    return std::all_of(authorization.begin() + scheme.size(), authorization.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// What the transport knew of the request an answer is for.
struct Asked {
    bool handled = false; // read completely and answered by handle()
    std::string method;
    std::string target;
    std::optional<std::string> authorization;
};

std::string describe(const ServiceResponse& answer, const Asked& asked) {
    return asked.method + " " + asked.target + " -> " + std::to_string(answer.status) + " " +
           answer.body + (answer.problem.empty() ? "" : " [" + answer.problem + "]");
}

// With KK_FUZZ_TRACE set, every exchange is written to stderr, for looking at what an input
// (a seed, a saved crash) does.
const bool trace = std::getenv("KK_FUZZ_TRACE") != nullptr;

// The promises of handler.h for one answer, on the answer and on its HTTP form read back.
void check(const ServiceResponse& answer, const Asked& asked, unsigned version, bool keepAlive) {
    const std::string what = describe(answer, asked);
    if (trace)
        std::fprintf(stderr, "%s\n", what.c_str());
    if (std::find(statuses.begin(), statuses.end(), answer.status) == statuses.end())
        fail("an unexpected status", what);
    // The store is a healthy local database: a failure there is one the request provoked.
    if (answer.status == 503 || !answer.problem.empty())
        fail("the database failed", what);

    // The body: JSON, an error object for failures, null only for the state without profile.
    if (answer.status != 204) {
        const Route route = findRoute(asked.method, asked.target);
        const bool state =
            route.match == Route::Match::found && route.operation == Operation::state;
        if (answer.body == "null") {
            if (answer.status != 200 || !state)
                fail("null answers something else than the state", what);
        } else {
            QJsonParseError error;
            const QJsonDocument json =
                QJsonDocument::fromJson(QByteArray::fromStdString(answer.body), &error);
            if (error.error != QJsonParseError::NoError || !json.isObject())
                fail("the body is no JSON object", what);
            const QJsonValue message = json.object().value(QLatin1String("error"));
            if (answer.status >= 400 && (!message.isString() || message.toString().isEmpty()))
                fail("a failure without an error message", what);
            if (answer.status < 400 && !message.isUndefined())
                fail("a success with an error message", what);
        }
    }
    if (answer.status == 405 && answer.header("Allow").value_or("").empty())
        fail("405 without Allow", what);

    if (asked.handled) {
        if (asked.authorization && isAppKey(*asked.authorization) && answer.status == 401)
            fail("401 for a well-formed key", what);
        // Nothing comes before the key check that could refuse here: the limits are open, and
        // the parser took no body above the limit.
        if (!asked.authorization && answer.status != 401)
            fail("no 401 without a key", what);
    }

    // The answer on the wire, read back.
    std::ostringstream wire;
    wire << httpResponse(answer, version, keepAlive);
    const std::string bytes = wire.str();
    http::response_parser<http::string_body> parser;
    parser.eager(true);
    parser.body_limit(boost::none);
    boost::beast::error_code ec;
    const std::size_t used = parser.put(boost::asio::buffer(bytes), ec);
    if (ec || !parser.is_done() || used != bytes.size())
        fail("the answer does not read back", bytes);
    const auto& message = parser.get();
    if (message.result_int() != unsigned(answer.status) || message.body() != answer.body ||
        message.version() != version || message.keep_alive() != keepAlive)
        fail("the answer reads back different", bytes);
    const auto field = [&](std::string_view name) {
        const auto found = message.find(boost::beast::string_view(name.data(), name.size()));
        return found == message.end() ? std::string() : std::string(found->value());
    };
    if (field("Cache-Control") != "no-store")
        fail("no Cache-Control: no-store", bytes);
    if (field("Content-Type") != "application/json")
        fail("no Content-Type: application/json", bytes);
    if (field("X-Content-Type-Options") != "nosniff")
        fail("no X-Content-Type-Options: nosniff", bytes);
    for (const auto& header : message) {
        std::string name(header.name_string());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
        if (name.starts_with("access-control-"))
            fail("a CORS header", bytes);
    }
}

// As the transport decides it: bytes that are no HTTP request, as opposed to a connection
// that ended (here: the input) or a body above the limit.
bool isUnreadable(const boost::beast::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message &&
           ec != http::error::need_more && ec != http::error::body_limit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    w.reset();
    Store store(*w.database, storeOptions());
    RateLimits limits(openRules());
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::size_t n = 0; n < maxRequests && !rest.empty(); ++n) {
        HttpRequestParser parser;
        prepareParser(parser);
        boost::beast::error_code ec;
        // Hands the parser all bytes left; false when it took none and wants more.
        const auto feed = [&] {
            const std::size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), ec);
            rest.remove_prefix(used);
            return used > 0 || bool(ec);
        };
        const auto refuse = [&](const ServiceResponse& answer, unsigned version) {
            check(answer, {}, version, false);
        };

        while (!ec && !parser.is_header_done())
            if (!feed())
                return 0;
        if (ec) {
            // A declared length above every route's limit ends the header already.
            if (ec == http::error::body_limit)
                refuse(bodyTooLarge(), 11);
            else if (isUnreadable(ec))
                refuse(unreadableRequest(), 11);
            return 0; // else the transport closes without an answer
        }
        const unsigned version = parser.get().version();
        if (!limitBody(parser)) {
            refuse(bodyTooLarge(), version);
            return 0;
        }
        while (!ec && !parser.is_done())
            if (!feed())
                return 0;
        if (ec == http::error::body_limit)
            refuse(bodyTooLarge(), version);
        else if (isUnreadable(ec))
            refuse(unreadableRequest(), version);
        if (ec)
            return 0;

        const ServiceRequest request = serviceRequest(parser, std::string(peer));
        Asked asked{true, request.method, request.target, request.authorization};
        const ServiceResponse answer =
            handle(request, store, limits, start + std::chrono::seconds(n));
        const bool keepAlive = parser.get().keep_alive();
        check(answer, asked, version, keepAlive);
        if (!keepAlive)
            break;
    }
    return 0;
}
