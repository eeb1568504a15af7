/*
 * Fetches a packaged product's values from the product database by barcode. fetch() refuses a
 * malformed code, takes the address from requestAddress(), hands the request with its bounds to
 * m_http and waits; the HTTP status then picks a failure or lets decodeProductReply() read the
 * body. Base address, TLS settings and time limits are read while fetch() builds the request, so
 * they have to be set before it is called.
 */
#include "productlookup.h"

#include <QSysInfo>

namespace {

std::unexpected<LookupFailure> failure(QString message) {
    return std::unexpected(LookupFailure{AppError{std::move(message)}});
}

// The name of the operating system the app runs on, as people write it.
QString operatingSystem() {
    // On Linux productType() names the distribution, such as "ubuntu", so a desktop Linux matches
    // none of these names and is told by its kernel below. Android has to be tested first, since
    // its kernel is "linux" too.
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

} // namespace

ProductLookup::ProductLookup(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_http(network), m_baseAddress(defaultBaseAddress()) {}

ProductLookup::~ProductLookup() {
    // Each lookup is resumed from here with a cancellation, before this object is gone.
    m_closing = true;
    // Cancelled callers are resumed inside this call; one that calls fetch() again must already
    // find m_closing set.
    m_http.cancelAll();
}

bool ProductLookup::isValidBarcode(QStringView code) {
    if (code.size() < 8 || code.size() > 14)
        return false;
    // QChar::isDigit() would let digits of other scripts through; this range keeps the code fit
    // for the URL path as it stands. The check digit is not verified.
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
    // Names the product members decodeProductReply() reads; a further one has to be added in both
    // places.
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

    HttpsRequest request;
    request.request.setUrl(*address);
    request.request.setRawHeader("User-Agent", userAgent());
    request.request.setRawHeader("Accept", "application/json");
    request.redirects = HttpsRequest::Redirects::sameOrigin;
    request.maximumRedirects = 5;
    request.maximumBodySize = maximumBodySize;
    request.transferTimeout = m_transferTimeout;
    request.deadline = m_deadline;
    request.tls = m_sslConfiguration;

    // Named before it is awaited: GCC 12 destroys an object built inside a co_await twice.
    QCoro::Task<HttpsAnswer> sending = m_http.send(std::move(request));
    // `code` is a by-value parameter, so it lives in the coroutine frame and can still be used
    // after the wait.
    const HttpsAnswer answer = co_await sending;
    // When the lookup was destroyed, `this` is going away: touch nothing of it.
    if (answer.outcome == HttpsAnswer::Outcome::cancelled)
        co_return std::unexpected(LookupFailure{AppError{}, true});
    // Whatever kept the database from answering (also a body too large or too slow) reads
    // the same for the user.
    if (answer.outcome != HttpsAnswer::Outcome::answered)
        co_return failure(ProductMessages::unreachable());
    switch (answer.status) {
    case 200:
        break;
    case 404:
        co_return failure(ProductMessages::notFound());
    case 429:
        co_return failure(ProductMessages::tooManyRequests());
    default:
        co_return failure(ProductMessages::unreachable());
    }
    auto product = decodeProductReply(answer.body, code);
    if (!product)
        co_return failure(product.error().message);
    co_return std::move(*product);
}
