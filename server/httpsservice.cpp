#include "httpsservice.h"

#include "handler.h"
#include "httpexchange.h"
#include "opendatabase.h"
#include "peeraddress.h"
#include "schema.h"
#include "store.h"

#include <array>
#include <atomic>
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
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <malloc.h>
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

    bool take(const std::string& group) {
        const std::lock_guard lock(m_mutex);
        std::size_t& held = m_held[group];
        if (held >= m_perAddress || m_all >= m_total) {
            if (held == 0)
                m_held.erase(group);
            return false;
        }
        ++held;
        ++m_all;
        m_height = std::max(m_height, m_all);
        return true;
    }
    std::size_t all() {
        const std::lock_guard lock(m_mutex);
        return m_all;
    }
    // The most connections held at once since the last call.
    std::size_t takeHeight() {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_height, m_all);
    }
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
    std::size_t m_height = 0;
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

// A worker: the event loop of its connections, and a database thread (its own loop) that
// alone uses the worker's database connection.
// The loops go first when a worker ends, so the work they still hold ends while the store
// exists; the database loop before the other, whose timers its work refers to.
struct Worker {
    std::unique_ptr<SqlDatabase> database;
    std::unique_ptr<Store> store;
    asio::io_context context{1};
    asio::io_context databaseContext{1};
};

// Whether the database answers, for the operator's log: an outage is logged once when it
// begins, with its reason, and once when it ends. Shared by all workers.
class DatabaseHealth {
public:
    void failed(std::string reason, const HttpsService::Log& log) {
        const std::lock_guard lock(m_mutex);
        ++m_refused;
        if (m_down)
            return;
        m_down = true;
        m_since = std::chrono::steady_clock::now();
        log("Die Datenbank ist gestört: " + (reason.empty() ? "ohne Angabe" : reason) +
            ". Anfragen an sie werden mit 503 beantwortet, bis sie wieder antwortet.");
    }
    void answered(const HttpsService::Log& log) {
        if (!m_down.load(std::memory_order_relaxed))
            return;
        const std::lock_guard lock(m_mutex);
        if (!m_down)
            return;
        m_down = false;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - m_since)
                                 .count();
        log("Die Datenbank antwortet wieder, nach " + std::to_string(seconds) + " s; " +
            std::to_string(m_refused) + " Anfragen wurden mit 503 beantwortet.");
        m_refused = 0;
    }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_down = false;
    std::chrono::steady_clock::time_point m_since;
    std::size_t m_refused = 0;
};

// A request on its way to the database thread and its answer on the way back; `done` (a
// timer of the connection's loop) ends the wait, when the answer is there or the time is up.
struct DatabaseCall {
    explicit DatabaseCall(asio::io_context& context) : done(context) {}
    std::optional<ServiceResponse> response;
    asio::steady_timer done;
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

struct HttpsService::Internals {
    ServiceSettings settings;
    Log log;
    ssl::context tls{ssl::context::tls_server};
    RateLimits limits;
    ConnectionCounts counts;
    // After what their connections use, so that they end first.
    std::vector<std::unique_ptr<Worker>> workers;
    std::optional<tcp::acceptor> acceptor;
    std::size_t next = 0;
    DatabaseHealth health;

    // Limits and counts read the member `settings`, not the parameter `s`, which has been moved
    // from by then.
    Internals(ServiceSettings s, Log l)
        : settings(std::move(s)), log(std::move(l)),
          limits(settings.rateLimited ? settings.rates : unlimited()),
          counts(settings.connectionsPerAddress, settings.connections) {}

    static RateLimits::Rules unlimited() {
        const RateRule open{1e12, std::chrono::nanoseconds(1)};
        return {open, open, open, open, open, open, open};
    }

    std::expected<void, std::string> prepareTls();
    std::expected<void, std::string> openDatabases();
    std::expected<unsigned short, std::string> listen();
    asio::awaitable<void> accept();
    asio::awaitable<void> serve(Worker& worker, tcp::socket socket, std::string peer,
                                ConnectionSlot slot);
    asio::awaitable<ServiceResponse> operateOnDatabase(Worker& worker, ServiceRequest request);
    asio::awaitable<void> giveBackMemory();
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

asio::awaitable<void> HttpsService::Internals::accept() {
    bool failing = false; // logged once for a run of failures
    for (;;) {
        Worker& worker = *workers[next];
        next = (next + 1) % workers.size();
        beast::error_code error;
        tcp::socket socket = co_await acceptor->async_accept(
            worker.context, asio::redirect_error(asio::use_awaitable, error));
        if (error == asio::error::operation_aborted)
            co_return;
        if (error) {
            // Out of file descriptors, for example: wait a moment instead of spinning.
            if (!std::exchange(failing, true))
                log("Verbindung nicht angenommen: " + error.message());
            asio::steady_timer pause(acceptor->get_executor(), std::chrono::milliseconds(100));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
            continue;
        }
        failing = false;
        const std::string peer = socket.remote_endpoint(error).address().to_string();
        if (error)
            continue;
        std::string group = rateGroup(peer);
        if (!counts.take(group))
            continue; // the socket closes as it goes out of scope
        ConnectionSlot slot(counts, group);
        // Handshakes cost the service far more than the client: an address that starts too
        // many is refused before one.
        if (limits.take(RateLimits::Kind::handshake, group, std::chrono::steady_clock::now()))
            continue;
        socket.set_option(tcp::no_delay(true), error);
        asio::co_spawn(worker.context, serve(worker, std::move(socket), peer, std::move(slot)),
                       asio::detached);
    }
}

asio::awaitable<ServiceResponse>
HttpsService::Internals::operateOnDatabase(Worker& worker, ServiceRequest request) {
    const auto deadline = std::chrono::steady_clock::now() + settings.databaseDeadline;
    auto call = std::make_shared<DatabaseCall>(worker.context);
    call->done.expires_at(deadline);
    asio::post(worker.databaseContext,
               [this, &worker, call, deadline, request = std::move(request)]() mutable {
                   // Waited for too long behind a database that hung: answered 503 already.
                   if (std::chrono::steady_clock::now() >= deadline)
                       return;
                   ServiceResponse response =
                       operate(request, *worker.store, limits, std::chrono::steady_clock::now());
                   asio::post(worker.context, [call, response = std::move(response)]() mutable {
                       call->response = std::move(response);
                       call->done.cancel();
                   });
               });
    beast::error_code error;
    co_await call->done.async_wait(asio::redirect_error(asio::use_awaitable, error));
    if (!call->response) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(settings.databaseDeadline);
        call->response = databaseUnavailable("keine Antwort innerhalb von " +
                                             std::to_string(waited.count()) + " ms");
    }
    if (!call->response->problem.empty())
        health.failed(call->response->problem, log);
    else if (call->response->status < 500)
        health.answered(log);
    co_return std::move(*call->response);
}

// glibc keeps the memory of ended connections for the process; after a flood of them it
// would stay at the flood's height. Given back to the system once connections have fallen
// well below their height since the last time.
asio::awaitable<void> HttpsService::Internals::giveBackMemory() {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    std::size_t height = 0;
    for (;;) {
        timer.expires_after(std::chrono::seconds(2));
        beast::error_code error;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
        if (error)
            co_return;
        const std::size_t now = counts.all();
        height = std::max(height, counts.takeHeight());
        if (height >= now + 64 && now <= height / 2) {
            ::malloc_trim(0);
            height = now;
        }
    }
}

asio::awaitable<void> HttpsService::Internals::serve(Worker& worker, tcp::socket socket,
                                                     std::string peer, ConnectionSlot slot) {
    (void)slot; // held until the connection ends
    Stream stream(std::move(socket), tls);
    beast::tcp_stream& connection = beast::get_lowest_layer(stream);
    beast::error_code error;
    auto token = asio::redirect_error(asio::use_awaitable, error);

    connection.expires_after(settings.handshakeDeadline);
    co_await stream.async_handshake(ssl::stream_base::server, token);
    if (error)
        co_return;

    beast::flat_buffer buffer;
    bool bodyUnread = false; // the connection ends before the body of the last request
    for (;;) {
        if (buffer.size() == 0) {
            // Between requests: wait for the next one's first bytes. The buffer holds nothing
            // meanwhile, so that an idle connection keeps no memory of the last request.
            buffer.shrink_to_fit();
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
        bool keepAlive = false;
        if (error == http::error::body_limit) {
            response = bodyTooLarge();
            bodyUnread = true;
        } else if (error) {
            if (!isUnreadable(error))
                break;
            response = unreadableRequest();
        } else {
            version = parser.get().version();
            ServiceRequest request = serviceRequest(parser, peer);
            const std::size_t declared = parser.content_length().value_or(0);
            if (auto refused =
                    screen(request, declared, limits, std::chrono::steady_clock::now())) {
                response = std::move(*refused);
                // Without a body the connection may go on; an unread body ends it.
                bodyUnread = !parser.is_done();
                keepAlive = !bodyUnread && parser.get().keep_alive();
            } else if (!limitBody(parser)) {
                response = bodyTooLarge();
                bodyUnread = true;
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
                co_await http::async_read(stream, buffer, parser, token);
                if (error == http::error::body_limit) {
                    response = bodyTooLarge();
                    bodyUnread = true;
                } else if (error && !isUnreadable(error))
                    break;
                else if (error)
                    response = unreadableRequest();
                else {
                    keepAlive = parser.get().keep_alive();
                    request.body = std::move(parser.get().body());
                    response = co_await operateOnDatabase(worker, std::move(request));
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
    connection.expires_after(std::chrono::seconds(5));
    co_await stream.async_shutdown(token);
    if (!bodyUnread)
        co_return;
    // A body that was refused unread may still be on its way: closing the socket on it would
    // reset the connection and could destroy the answer before the client reads it. So the
    // rest is taken in as it is, undecrypted, for a short while, and thrown away.
    tcp::socket& raw = connection.socket();
    raw.shutdown(tcp::socket::shutdown_send, error);
    std::array<char, 16384> discard;
    std::size_t taken = 0;
    connection.expires_after(std::chrono::seconds(2));
    while (taken < ServiceLimits::deliveryBody + 64 * 1024) {
        taken += co_await connection.async_read_some(asio::buffer(discard), token);
        if (error)
            break;
    }
}

HttpsService::HttpsService(ServiceSettings settings, Log log)
    : m_internals(std::make_unique<Internals>(std::move(settings), std::move(log))) {}

// Defined here and not in the header, because Internals is complete only in this file.
HttpsService::~HttpsService() = default;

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
    asio::co_spawn(in.workers.front()->context, in.giveBackMemory(), asio::detached);
    return port;
}

void HttpsService::run() {
    Internals& in = *m_internals;
    std::vector<std::jthread> threads;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& worker : in.workers) {
        guards.push_back(asio::make_work_guard(worker->context));
        guards.push_back(asio::make_work_guard(worker->databaseContext));
    }
    asio::signal_set signals(in.workers.front()->context, SIGINT, SIGTERM);
    signals.async_wait([this](const beast::error_code& error, int) {
        if (!error)
            stop();
    });
    for (auto& worker : in.workers)
        threads.emplace_back([&worker = *worker] { worker.databaseContext.run(); });
    for (std::size_t i = 1; i < in.workers.size(); ++i)
        threads.emplace_back([&worker = *in.workers[i]] { worker.context.run(); });
    in.workers.front()->context.run();
    stop();
}

void HttpsService::stop() {
    for (auto& worker : m_internals->workers) {
        worker->context.stop();
        worker->databaseContext.stop();
    }
}

std::size_t connectionCap(std::size_t openFiles, unsigned threads) {
    const std::size_t reserve = 32 + 8 * std::size_t(std::max(1u, threads));
    return openFiles > reserve + 1 ? openFiles - reserve : 1;
}
