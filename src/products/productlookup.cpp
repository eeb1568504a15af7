#include "productlookup.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>
#include <qcoro/qcoronetworkreply.h>

namespace {

std::unexpected<LookupFailure> failure(QString message) {
    return std::unexpected(LookupFailure{AppError{std::move(message)}});
}

// Deletes a reply once control is back in the event loop: the lookup may end inside one of the
// reply's own signals (an abort).
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

bool sameHttpsOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == u"https" && b.scheme() == u"https" &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

// The name of the operating system the app runs on, as people write it.
QString operatingSystem() {
    const QString product = QSysInfo::productType();
    if (product == u"android")
        return QStringLiteral("Android");
    if (product == u"ios")
        return QStringLiteral("iOS");
    if (product == u"macos")
        return QStringLiteral("macOS");
    if (product == u"windows")
        return QStringLiteral("Windows");
    const QString kernel = QSysInfo::kernelType();
    if (kernel == u"linux")
        return QStringLiteral("Linux");
    if (kernel == u"freebsd")
        return QStringLiteral("FreeBSD");
    return kernel.isEmpty() ? QStringLiteral("unknown") : kernel;
}

// Whether the reply ended with an HTTP answer (possibly an error status) rather than a failure
// of the transfer (connection, TLS, time-out, abort).
bool isHttpAnswer(const QNetworkReply& reply) {
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const int error = reply.error();
    // 201–299: the server refused the content (4xx); 401–499: the server failed (5xx).
    return error == QNetworkReply::NoError || (error >= 201 && error <= 299) ||
           (error >= 401 && error <= 499);
}

} // namespace

// One request in flight; `cancelled` is set when the lookup goes away before it ends.
struct ProductLookup::Running {
    QPointer<QNetworkReply> reply;
    bool cancelled = false;
};

ProductLookup::ProductLookup(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network), m_baseAddress(defaultBaseAddress()) {}

ProductLookup::~ProductLookup() {
    // Aborting finishes each reply at once, which resumes and ends its lookup with a
    // cancellation before this object is gone.
    m_closing = true;
    const auto running = m_running;
    for (const auto& request : running) {
        request->cancelled = true;
        if (request->reply)
            request->reply->abort();
    }
}

bool ProductLookup::isValidBarcode(QStringView code) {
    if (code.size() < 8 || code.size() > 14)
        return false;
    return std::all_of(code.begin(), code.end(),
                       [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; });
}

QUrl ProductLookup::defaultBaseAddress() {
    return QUrl(QStringLiteral(KK_PRODUCT_DATABASE));
}

void ProductLookup::setSslConfiguration(const QSslConfiguration& configuration) {
    m_sslConfiguration = configuration;
}

QByteArray ProductLookup::userAgent() {
    QString version = QStringLiteral(KK_APP_VERSION);
    if (version.isEmpty())
        version = QStringLiteral("1.0");
    return (QStringLiteral("Kostkladde/") + version + QStringLiteral(" (") + operatingSystem() +
            QLatin1Char(')'))
        .toUtf8();
}

std::optional<QUrl> ProductLookup::requestAddress(const QString& code) const {
    const QUrl& base = m_baseAddress;
    const QString path = base.path();
    if (!base.isValid() || base.scheme() != u"https" || base.host().isEmpty() ||
        !base.userInfo().isEmpty() || !(path.isEmpty() || path == u"/") || base.hasQuery() ||
        base.hasFragment())
        return std::nullopt;
    QUrl address = base;
    address.setPath(QStringLiteral("/api/v2/product/") + code + QStringLiteral(".json"));
    address.setQuery(QStringLiteral("fields=product_name_de,product_name,brands,nutriments"));
    if (!address.isValid())
        return std::nullopt;
    return address;
}

QCoro::Task<LookupResult> ProductLookup::fetch(QString code) {
    if (m_closing)
        co_return std::unexpected(LookupFailure{AppError{}, true});
    if (!isValidBarcode(code))
        co_return failure(ProductMessages::badCode());
    const std::optional<QUrl> address = requestAddress(code);
    if (!address)
        co_return failure(ProductMessages::badCode());

    QNetworkRequest request(*address);
    request.setRawHeader("User-Agent", userAgent());
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(int(m_transferTimeout.count()));
    // Redirects are followed only within the same HTTPS origin (checked below).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    if (m_sslConfiguration)
        request.setSslConfiguration(*m_sslConfiguration);

    const std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network->get(request));
    QNetworkReply* const r = reply.get();
    const auto running = std::make_shared<Running>();
    running->reply = r;
    m_running.append(running);

    const QUrl origin = *address;
    connect(r, &QNetworkReply::redirected, r, [r, origin](const QUrl& target) {
        if (sameHttpsOrigin(origin, origin.resolved(target)))
            emit r->redirectAllowed();
        else
            r->abort();
    });
    // A body beyond the limit is not read to its end.
    connect(r, &QNetworkReply::metaDataChanged, r, [r] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maximumBodySize)
            r->abort();
    });
    connect(r, &QNetworkReply::readyRead, r, [r] {
        if (r->bytesAvailable() > maximumBodySize)
            r->abort();
    });

    co_await r;

    // When the lookup was destroyed, `this` is going away: touch nothing of it.
    if (running->cancelled)
        co_return std::unexpected(LookupFailure{AppError{}, true});
    m_running.removeOne(running);

    if (!isHttpAnswer(*r))
        co_return failure(ProductMessages::unreachable());
    switch (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
    case 200:
        break;
    case 404:
        co_return failure(ProductMessages::notFound());
    case 429:
        co_return failure(ProductMessages::tooManyRequests());
    default:
        co_return failure(ProductMessages::unreachable());
    }
    if (r->bytesAvailable() > maximumBodySize)
        co_return failure(ProductMessages::unreachable());
    const QByteArray body = r->readAll();
    auto product = decodeProductReply(body, code);
    if (!product)
        co_return failure(product.error().message);
    co_return std::move(*product);
}
