#pragma once

#include "ratelimits.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>

// The friends service on the network: HTTPS (TLS 1.2 or 1.3) with HTTP/1.1 keep-alive, each
// request answered as handle() answers it. It runs `threads` workers, each with an event loop
// for its connections and a database thread with its own database connection; connections
// are spread over the workers in turn.
//
// A request is screened on its connection's event loop as soon as its header is there (see
// screen()): what needs no database (429, 413, 401, 404, 405, 415) is answered there, before a
// byte of the body is read; a refused body is never read, and the connection then closes. The
// rest goes to the worker's database thread, whose answer the event loop waits for at most
// `databaseDeadline`, then answers 503: a database that hangs holds up no other request.
// A database failure is logged when the outage begins, with its reason, and when it ends.
//
// Deadlines close connections that are slow or idle: the TLS handshake, the time from the
// first byte of a request to the end of its header, the body, the answer, and the wait for
// the next request on a kept connection. A remote address (rateGroup) holds at most
// `connectionsPerAddress` connections at once and starts TLS handshakes at the rate of
// RateLimits::Kind::handshake; beyond that, and beyond `connections` in all, a new
// connection is closed at once.
struct ServiceSettings {
    std::string host = "127.0.0.1"; // the address to listen on
    unsigned short port = 8443;     // 0: any free port
    std::string certificateFile;    // PEM: the certificate (chain)
    std::string keyFile;            // PEM: its private key
    std::string database;           // see openDatabase()
    unsigned threads = 2;
    std::size_t connectionsPerAddress = 64;
    std::size_t connections = 10000; // at once, in all; see connectionCap()
    std::chrono::seconds handshakeDeadline{10};
    std::chrono::seconds headerDeadline{10};
    std::chrono::seconds bodyDeadline{30};
    std::chrono::seconds answerDeadline{30};
    std::chrono::seconds idleDeadline{60};
    std::chrono::milliseconds databaseDeadline{4000};
    RateLimits::Rules rates;
    bool rateLimited = true; // false only for load measurements on a private machine
};

// The most connections a service with `threads` workers may hold when the process may have
// `openFiles` files open: each takes one, and the listening socket, the event loops, the
// database connections (three files each on SQLite) and the log need some besides.
std::size_t connectionCap(std::size_t openFiles, unsigned threads);

class HttpsService {
public:
    // Where the operator's messages go (one line each, without a newline). Never a key.
    using Log = std::function<void(const std::string&)>;

    explicit HttpsService(ServiceSettings settings, Log log);
    ~HttpsService();
    HttpsService(const HttpsService&) = delete;
    HttpsService& operator=(const HttpsService&) = delete;

    // Opens the database (creating the tables), loads the certificate and starts listening.
    // The port listened on, or why it could not start (German, for the operator).
    std::expected<unsigned short, std::string> start();
    // Serves until stop(), on the calling thread and the workers.
    void run();
    // Ends run(): open connections are dropped. Safe from any thread and a signal handler's
    // thread (not from inside a signal handler).
    void stop();

private:
    struct Internals;
    std::unique_ptr<Internals> m_internals;
};
