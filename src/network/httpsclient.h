#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// One request to a web service over HTTPS, with the bounds every such request keeps: the
// largest body read, the longest stand-still, an overall deadline and a rule for redirects.
// The clients of the services (product database, friends service) fill in the address and
// their header fields and turn the outcome into their own German sentences.
struct HttpsRequest {
    enum class Redirects {
        none,       // a redirect answer is the answer itself; nothing is followed
        sameOrigin, // followed within the request's HTTPS origin, `maximumRedirects` at most;
                    // a redirect anywhere else ends the request as failed
    };

    QNetworkRequest request; // address and header fields
    QByteArray method = QByteArrayLiteral("GET");
    std::optional<QByteArray> body;
    Redirects redirects = Redirects::none;
    int maximumRedirects = 5;
    qint64 maximumBodySize = 4 * 1024 * 1024; // bytes
    // No byte for this long ends the request as timed out.
    std::chrono::milliseconds transferTimeout{15000};
    // From sending to the last byte of the answer; a server that trickles is stopped here.
    std::chrono::milliseconds deadline{30000};
    // Trusted certificates and TLS settings; nothing for the system's.
    std::optional<QSslConfiguration> tls;
};

// How a request ended.
struct HttpsAnswer {
    enum class Outcome {
        answered,  // an HTTP answer of any status, with its whole body
        tooLarge,  // an HTTP answer whose body is larger than allowed (not read to its end)
        timedOut,  // the transfer stood still too long, or the deadline passed
        failed,    // no HTTP answer: connection, TLS, a refused redirect, a broken answer
        cancelled, // ended by HttpsClient::cancelAll()
    };

    Outcome outcome = Outcome::failed;
    int status = 0;  // the HTTP status, when the server sent one (also when too large)
    QByteArray body; // when answered
    QNetworkReply::NetworkError error = QNetworkReply::NoError; // why it failed
};

// Sends HttpsRequests through a network access manager, on the manager's thread, and keeps
// the requests in flight so that their owner can end them.
//
// A request ended by cancelAll() (or by the client going away) resumes its caller at once,
// before cancelAll() returns, with `cancelled`, and touches nothing of the client after that:
// so an owner that calls cancelAll() from its destructor ends its running operations while
// everything they use still exists.
class HttpsClient {
public:
    // `network` must outlive the requests (one manager per trust configuration: a manager
    // reuses TLS sessions).
    explicit HttpsClient(QNetworkAccessManager* network) : m_network(network) {}
    ~HttpsClient() { cancelAll(); }
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // No cookies are sent or kept.
    [[nodiscard]] QCoro::Task<HttpsAnswer> send(HttpsRequest request);

    // Ends every request in flight as cancelled.
    void cancelAll();

private:
    struct Running;

    QNetworkAccessManager* m_network;
    QList<std::shared_ptr<Running>> m_running;
};
