#pragma once

#include "httpsclient.h"
#include "productreply.h"

#include <QObject>
#include <QSslConfiguration>
#include <QUrl>
#include <chrono>
#include <expected>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// Why a lookup gave no product: one of the sentences of ProductMessages for the user, or the
// cancellation of the request because its ProductLookup went away (then nothing is shown and
// the caller stops quietly; `error` is empty).
struct LookupFailure {
    AppError error;
    bool cancelled = false;

    bool operator==(const LookupFailure&) const = default;
};

using LookupResult = std::expected<ProductInfo, LookupFailure>;

// The client of the Open Food Facts product database (API version 2): one HTTPS GET per
// lookup, nothing kept between lookups. Requests run on the thread of the object (the main
// thread).
//
// Every lookup ends within its deadline (20 s), also when the database sends a byte now and
// then; redirects are followed only within the database's HTTPS origin, five at most.
//
// Going away ends every lookup (the rule FriendsSession follows too): the destructor aborts
// each request, which resumes its fetch() at once, while the object still exists; the fetch
// ends with a cancellation and touches nothing of the object after that. So the owner of a
// lookup (a form) ends its requests by going away, and a caller resumed with a cancellation
// must not use the lookup again (a fetch started then is cancelled at once).
class ProductLookup : public QObject {
    Q_OBJECT

public:
    // `network` is shared and must outlive the lookup. Requests trust the system's
    // certificate authorities unless setSslConfiguration() says otherwise.
    explicit ProductLookup(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~ProductLookup() override;

    // True for 8 to 14 characters, each an ASCII digit; nothing is trimmed.
    static bool isValidBarcode(QStringView code);

    // The build's base address of the product database (an HTTPS origin).
    static QUrl defaultBaseAddress();
    QUrl baseAddress() const { return m_baseAddress; }
    void setBaseAddress(const QUrl& origin) { m_baseAddress = origin; }

    // TLS settings of the requests (tests add their own certificate authority). Use one
    // network access manager per trust configuration: a manager reuses TLS sessions.
    void setSslConfiguration(const QSslConfiguration& configuration);

    // How long a transfer may stand still before it fails (15 s).
    std::chrono::milliseconds transferTimeout() const { return m_transferTimeout; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    // How long a lookup may take in all (20 s).
    std::chrono::milliseconds deadline() const { return m_deadline; }
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

    // The request's User-Agent: "Kostkladde/<version> (<operating system>)".
    static QByteArray userAgent();

    // Largest reply body read; a larger one counts as the database being unreachable.
    static constexpr qint64 maximumBodySize = 4 * 1024 * 1024;

    // Looks the product up: its values, or why there are none.
    [[nodiscard]] QCoro::Task<LookupResult> fetch(QString code);

private:
    // The request address for `code`, or nothing when the base address is no HTTPS origin.
    std::optional<QUrl> requestAddress(const QString& code) const;

    HttpsClient m_http;
    QUrl m_baseAddress;
    std::optional<QSslConfiguration> m_sslConfiguration;
    std::chrono::milliseconds m_transferTimeout{15000};
    std::chrono::milliseconds m_deadline{20000};
    bool m_closing = false; // the destructor runs
};
