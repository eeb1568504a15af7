/*
 * Accepts TCP connections, spreads them over worker threads in turn and answers HTTP requests on
 * them over TLS. start() loads the certificate, opens one database connection per worker and
 * listens; run() then drives the event loops until stop(). The accept() coroutine runs on the
 * first worker and starts one serve() coroutine per admitted connection on that connection's
 * worker, where answer() hands complete requests to handle(). The workers share the rate limits,
 * the connection counts, the TLS context and the log, while stores and event loops belong to one
 * worker each.
 */
#include "httpsservice.h"

#include "handler.h"
#include "httpexchange.h"
#include "opendatabase.h"
#include "peeraddress.h"
#include "schema.h"
#include "store.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <mutex>
#include <openssl/ssl.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Stream = beast::ssl_stream<beast::tcp_stream>;

namespace {

// How many connections each remote address holds, and all together.
class ConnectionCounts {
public:
    ConnectionCounts(std::size_t perAddress, std::size_t total)
        : m_perAddress(perAddress), m_total(total) {}

    // Claims a place for one more connection, or refuses and changes nothing. Both limits are
    // checked under one lock, so two threads cannot both take the last place. With a limit of 64
    // per address, the 64th call finds 63 held and succeeds; the 65th finds 64 and is refused.
    bool take(const std::string& group) {
        const std::lock_guard lock(m_mutex);
        std::size_t& held = m_held[group];
        if (held >= m_perAddress || m_all >= m_total) {
            // The lookup above creates an entry for a new address. When the total limit refuses
            // that address, the empty entry must go again, or the map would grow with refused
            // addresses.
            if (held == 0)
                m_held.erase(group);
            return false;
        }
        ++held;
        ++m_all;
        return true;
    }
    // Must be called exactly once for each take() that returned true; ConnectionSlot sees to that.
    // Runs on worker threads while accept() calls take() on the first one, hence the lock. An
    // entry that falls to zero is removed, so the map holds only addresses with open connections.
    void give(const std::string& group) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_held.find(group);
        if (found != m_held.end() && --found->second == 0)
            m_held.erase(found);
        --m_all;
    }

private:
    std::size_t m_perAddress;
    std::size_t m_total;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::size_t> m_held;
    std::size_t m_all = 0;
};

// One connection's place in ConnectionCounts, given back when the connection ends.
class ConnectionSlot {
public:
    // Takes over a place already claimed: take() must have returned true for the same group
    // before.
    ConnectionSlot(ConnectionCounts& counts, std::string group)
        : m_counts(&counts), m_group(std::move(group)) {}
    // Leaves the source without counts, so that its destructor gives nothing back. The slot is
    // moved on its way into serve(), and the place must be returned once, not once per moved
    // object.
    ConnectionSlot(ConnectionSlot&& other) noexcept
        : m_counts(std::exchange(other.m_counts, nullptr)), m_group(std::move(other.m_group)) {}
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(ConnectionSlot&&) = delete;
    ~ConnectionSlot() {
        if (m_counts)
            m_counts->give(m_group);
    }

private:
    ConnectionCounts* m_counts;
    std::string m_group;
};

// A worker thread's event loop and database connection.
// The loop goes first when a worker ends, so the connections it still holds end while the
// store exists.
struct Worker {
    // The store works on a reference to this database, so the database is declared first and
    // destroyed last.
    std::unique_ptr<SqlDatabase> database;
    std::unique_ptr<Store> store;
    // The hint 1 tells Asio that a single thread runs this loop; run() keeps to that.
    asio::io_context context{1};
};

// Whether `error` says the bytes were no HTTP request (answered with 400), rather than that
// the connection ended, failed or ran out of time (closed without an answer).
bool isUnreadable(const beast::error_code& error) {
    // Errors of TLS, of the socket and of deadlines belong to other categories than Beast's HTTP
    // errors, so they end here.
    if (error.category() != http::make_error_code(http::error::bad_method).category())
        return false;
    // The first three mean that the input stopped, not that it was malformed. A body over the
    // limit is readable too; serve() checks for it before asking here.
    return error != http::error::end_of_stream && error != http::error::partial_message &&
           error != http::error::need_more && error != http::error::body_limit;
}

} // namespace

// The order of the members matters: settings come before limits and counts, which are built from
// them, and what connections use comes before the workers, whose loops hold the connections.
struct HttpsService::Internals {
    ServiceSettings settings;
    Log log;
    ssl::context tls{ssl::context::tls_server};
    RateLimits limits;
    ConnectionCounts counts;
    // After what their connections use, so that they end first.
    std::vector<std::unique_ptr<Worker>> workers;
    // Registered with the first worker's loop, so it is declared after the workers and destroyed
    // before them.
    std::optional<tcp::acceptor> acceptor;
    // Index of the worker for the next connection. Only accept() touches it, so it needs no lock.
    std::size_t next = 0;

    // Limits and counts read the member `settings`, not the parameter `s`, which has been moved
    // from by then.
    Internals(ServiceSettings s, Log l)
        : settings(std::move(s)), log(std::move(l)),
          limits(settings.rateLimited ? settings.rates : unlimited()),
          counts(settings.connectionsPerAddress, settings.connections) {}

    // Rules for running without rate limits: handle() still gets a RateLimits object, so its code
    // path is the same with and without them.
    static RateLimits::Rules unlimited() {
        const RateRule open{1e12, std::chrono::nanoseconds(1)};
        return {open, open, open, open, open, open};
    }

    std::expected<void, std::string> prepareTls();
    std::expected<void, std::string> openDatabases();
    std::expected<unsigned short, std::string> listen();
    asio::awaitable<void> accept();
    asio::awaitable<void> serve(Worker& worker, tcp::socket socket, std::string peer,
                                ConnectionSlot slot);
    ServiceResponse answer(Worker& worker, const HttpRequestParser& parser,
                           const std::string& peer);
};

std::expected<void, std::string> HttpsService::Internals::prepareTls() {
    SSL_CTX* context = tls.native_handle();
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // No renegotiation (a cheap way to make the server work hard) and no compression.
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION |
                                     SSL_OP_CIPHER_SERVER_PREFERENCE);
    // TLS 1.2 only with forward secrecy and authenticated encryption; TLS 1.3's suites are
    // all of that kind.
    SSL_CTX_set_cipher_list(context, "ECDHE+AESGCM:ECDHE+CHACHA20");
    beast::error_code error;
    // The file holds the service's own certificate first, followed by the intermediate ones, as
    // OpenSSL expects of a chain file.
    tls.use_certificate_chain_file(settings.certificateFile, error);
    if (error)
        return std::unexpected("Das Zertifikat ist nicht lesbar: " + settings.certificateFile);
    tls.use_private_key_file(settings.keyFile, ssl::context::pem, error);
    if (error)
        return std::unexpected("Der Schlüssel ist nicht lesbar: " + settings.keyFile);
    if (SSL_CTX_check_private_key(context) != 1)
        return std::unexpected("Schlüssel und Zertifikat passen nicht zusammen.");
    return {};
}

std::expected<void, std::string> HttpsService::Internals::openDatabases() {
    // At least one worker, even for zero threads: listen(), start() and run() all use
    // workers.front().
    const unsigned count = std::max(1u, settings.threads);
    for (unsigned i = 0; i < count; ++i) {
        auto database = openDatabase(settings.database);
        if (!database)
            return std::unexpected("Die Datenbank lässt sich nicht öffnen: " +
                                   database.error().message);
        // The tables are set up once, over the first connection and before any other connection is
        // opened, so the workers do not compete in creating them.
        if (i == 0) {
            if (const auto prepared = Schema::prepare(**database); !prepared)
                return std::unexpected("Die Datenbank lässt sich nicht einrichten: " +
                                       prepared.error().message);
        }
        auto worker = std::make_unique<Worker>();
        worker->database = std::move(*database);
        // The database must be in its final place before the store refers to it. Workers live on
        // the heap, so that reference stays valid while the vector grows.
        worker->store = std::make_unique<Store>(*worker->database);
        workers.push_back(std::move(worker));
    }
    return {};
}

std::expected<unsigned short, std::string> HttpsService::Internals::listen() {
    beast::error_code error;
    // A literal address needs no lookup. Only when the text is none is it resolved as a host name,
    // and then the first address found is used.
    asio::ip::address address = asio::ip::make_address(settings.host, error);
    if (error) {
        tcp::resolver resolver(workers.front()->context);
        const auto found = resolver.resolve(settings.host, "", error);
        if (error || found.empty())
            return std::unexpected("Die Adresse ist unbekannt: " + settings.host);
        address = found.begin()->endpoint().address();
    }
    const tcp::endpoint endpoint(address, settings.port);
    acceptor.emplace(workers.front()->context);
    acceptor->open(endpoint.protocol(), error);
    // Each step runs only if the ones before it succeeded, so `error` still holds the first
    // failure when it is reported below.
    if (!error)
        acceptor->set_option(asio::socket_base::reuse_address(true), error);
    if (!error)
        acceptor->bind(endpoint, error);
    if (!error)
        acceptor->listen(asio::socket_base::max_listen_connections, error);
    if (error)
        return std::unexpected("Auf " + settings.host + ":" + std::to_string(settings.port) +
                               " lässt sich nicht lauschen: " + error.message());
    // Asks the socket instead of returning the setting: with port 0 the system has chosen the
    // port.
    return acceptor->local_endpoint().port();
}

// Runs for the life of the service on the first worker's loop and never waits for a connection it
// has started. A failed or refused connection only leads to the next round; a cancelled accept
// ends the loop.
asio::awaitable<void> HttpsService::Internals::accept() {
    for (;;) {
        Worker& worker = *workers[next];
        // Moves on before the outcome is known, so a refused connection uses up a turn too. With
        // three workers the order is 0, 1, 2, 0.
        next = (next + 1) % workers.size();
        beast::error_code error;
        // The socket is created on the chosen worker's loop, although the accept itself runs on
        // the first one. Its later operations therefore complete on that worker's thread.
        tcp::socket socket =
            co_await acceptor->async_accept(worker.context, asio::redirect_error(asio::use_awaitable, error));
        if (error == asio::error::operation_aborted)
            co_return;
        if (error) {
            // Out of file descriptors, for example: wait a moment instead of spinning.
            log("Verbindung nicht angenommen: " + error.message());
            asio::steady_timer pause(acceptor->get_executor(), std::chrono::milliseconds(100));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
            continue;
        }
        // Fails when the client has already gone again; the connection is then dropped before it
        // takes a place.
        const std::string peer = socket.remote_endpoint(error).address().to_string();
        if (error)
            continue;
        std::string group = rateGroup(peer);
        if (!counts.take(group))
            continue; // the socket closes as it goes out of scope
        // Answers go out without waiting to be joined with later data. A failure here costs only
        // speed, so the error is not looked at.
        socket.set_option(tcp::no_delay(true), error);
        // The socket, the address and the slot are handed over by value, because the coroutine
        // runs on another loop and outlives this round. From here on the slot gives the place
        // back.
        asio::co_spawn(worker.context,
                       serve(worker, std::move(socket), peer, ConnectionSlot(counts, group)),
                       asio::detached);
    }
}

// Runs handle() to its end without suspending, so the worker's other connections wait meanwhile.
// The log is called from the worker threads and must stand being called by several at once.
ServiceResponse HttpsService::Internals::answer(Worker& worker, const HttpRequestParser& parser,
                                                const std::string& peer) {
    const ServiceRequest request = serviceRequest(parser, peer);
    ServiceResponse response =
        handle(request, *worker.store, limits, std::chrono::steady_clock::now());
    if (!response.problem.empty())
        log(std::to_string(response.status) + " " + request.method + ": " + response.problem);
    return response;
}

// Handles one connection: the handshake, then one request after another until an error, an answer
// without keep-alive or a deadline ends it. The parameters live in the coroutine's frame, which
// keeps the slot's place taken until the end.
asio::awaitable<void> HttpsService::Internals::serve(Worker& worker, tcp::socket socket,
                                                     std::string peer, ConnectionSlot slot) {
    (void)slot; // held until the connection ends
    Stream stream(std::move(socket), tls);
    beast::tcp_stream& connection = beast::get_lowest_layer(stream);
    beast::error_code error;
    // Operations awaited with this token write their result to `error` instead of throwing, so it
    // must be checked before the next one overwrites it.
    auto token = asio::redirect_error(asio::use_awaitable, error);

    // A deadline covers the operations that follow until the next expires_after(), so each phase
    // sets its own. When it passes, the pending operation fails and the connection ends.
    connection.expires_after(settings.handshakeDeadline);
    co_await stream.async_handshake(ssl::stream_base::server, token);
    if (error)
        co_return;

    // Outlives the single request: a client may send its next request early, and bytes read beyond
    // one request stay here for the next round.
    beast::flat_buffer buffer;
    for (;;) {
        // Bytes left over from the last read already belong to the next request, so there is
        // nothing to wait for and the header deadline starts at once.
        if (buffer.size() == 0) {
            // Between requests: wait for the next one's first bytes.
            connection.expires_after(settings.idleDeadline);
            const std::size_t read = co_await stream.async_read_some(buffer.prepare(4096), token);
            if (error)
                break;
            buffer.commit(read);
        }
        HttpRequestParser parser;
        prepareParser(parser);
        connection.expires_after(settings.headerDeadline);
        co_await http::async_read_header(stream, buffer, parser, token);

        ServiceResponse response;
        unsigned version = 11;
        // Stays false for refused and unreadable requests. The rest of their bytes may still be on
        // the way and would be taken for a new request, so the connection closes after the answer.
        bool keepAlive = false;
        if (error == http::error::body_limit) {
            response = bodyTooLarge();
        } else if (error) {
            if (!isUnreadable(error))
                break;
            response = unreadableRequest();
        } else {
            version = parser.get().version();
            // The route is known now, so its own body limit replaces the general one before the
            // client is invited to send a body.
            if (!limitBody(parser)) {
                response = bodyTooLarge();
            } else {
                if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
                    // The client waits for this before it sends the body.
                    http::response<http::empty_body> proceed{http::status::continue_, version};
                    connection.expires_after(settings.answerDeadline);
                    co_await http::async_write(stream, proceed, token);
                    if (error)
                        break;
                }
                connection.expires_after(settings.bodyDeadline);
                // Continues with the parser that holds the header, and finishes at once if the
                // request has no body. A chunked body declares no length beforehand, so only this
                // read can find it too large.
                co_await http::async_read(stream, buffer, parser, token);
                if (error == http::error::body_limit)
                    response = bodyTooLarge();
                else if (error && !isUnreadable(error))
                    break;
                else if (error)
                    response = unreadableRequest();
                else {
                    // Follows the client's version and Connection field: HTTP/1.1 stays open
                    // unless it says close, HTTP/1.0 closes unless it says keep-alive.
                    keepAlive = parser.get().keep_alive();
                    response = answer(worker, parser, peer);
                }
            }
        }
        HttpResponse message = httpResponse(response, version, keepAlive);
        connection.expires_after(settings.answerDeadline);
        co_await http::async_write(stream, message, token);
        if (error || !keepAlive)
            break;
    }
    // Sends TLS's close_notify without waiting for the client's: every answer carries its
    // length, so nothing can be cut off unnoticed, and some clients (Qt) never answer it,
    // which would hold the connection until the deadline.
    SSL_set_shutdown(stream.native_handle(), SSL_RECEIVED_SHUTDOWN);
    // Reached by each break above, also after a failed read or write. The shutdown then fails as
    // well, and its error is ignored.
    connection.expires_after(std::chrono::seconds(5));
    co_await stream.async_shutdown(token);
}

HttpsService::HttpsService(ServiceSettings settings, Log log)
    : m_internals(std::make_unique<Internals>(std::move(settings), std::move(log))) {}

// Defined here and not in the header, because Internals is complete only in this file.
HttpsService::~HttpsService() = default;

// The order matters: listen() needs the first worker, which openDatabases() creates, and nobody
// can connect before certificate and tables are ready. The accept loop is only queued here; until
// run() drives it, clients wait in the system's backlog.
std::expected<unsigned short, std::string> HttpsService::start() {
    Internals& in = *m_internals;
    if (auto ready = in.prepareTls(); !ready)
        return std::unexpected(ready.error());
    if (auto ready = in.openDatabases(); !ready)
        return std::unexpected(ready.error());
    auto port = in.listen();
    if (!port)
        return port;
    asio::co_spawn(in.workers.front()->context, in.accept(), asio::detached);
    return port;
}

void HttpsService::run() {
    Internals& in = *m_internals;
    std::vector<std::jthread> threads;
    // Without a guard, run() of a worker's loop would return as soon as it had no connection, and
    // that thread would be gone for later ones.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& worker : in.workers)
        guards.push_back(asio::make_work_guard(worker->context));
    asio::signal_set signals(in.workers.front()->context, SIGINT, SIGTERM);
    // The callback runs on the first worker's loop as ordinary code, not inside the signal
    // handler, so it may call stop(). An error means that the wait was cancelled.
    signals.async_wait([this](const beast::error_code& error, int) {
        if (!error)
            stop();
    });
    // Starts at 1 because the calling thread runs worker 0 itself: four workers mean three extra
    // threads. They are joined when `threads` goes out of scope, so run() returns only after all
    // loops have ended.
    for (std::size_t i = 1; i < in.workers.size(); ++i)
        threads.emplace_back([&worker = *in.workers[i]] { worker.context.run(); });
    in.workers.front()->context.run();
    for (auto& worker : in.workers)
        worker->context.stop();
}

void HttpsService::stop() {
    // Stopping only makes the loops return. Coroutines still suspended are not resumed; they are
    // destroyed together with their worker's context.
    for (auto& worker : m_internals->workers)
        worker->context.stop();
}
