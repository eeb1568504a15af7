#include "httpsclient.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

namespace {

bool sameHttpsOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == u"https" && b.scheme() == u"https" &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

// Whether the reply ended with an HTTP answer (possibly an error status) rather than a
// failure of the transfer (connection, TLS, protocol, time-out, abort).
bool isHttpAnswer(const QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    const int error = reply.error();
    // 201–299: the server refused the content (4xx); 401–499: the server failed (5xx). A 400
    // answer is reported as an invalid protocol operation.
    return error == QNetworkReply::NoError || (error >= 201 && error <= 299) ||
           (error >= 401 && error <= 499) ||
           (error == QNetworkReply::ProtocolInvalidOperationError && status.toInt() == 400);
}

// Aborts `reply` once control is back in the event loop, not from within one of its own
// signals.
void abortLater(QNetworkReply* reply) {
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

} // namespace

// One request in flight and why it was stopped, if it was.
struct HttpsClient::Running {
    QPointer<QNetworkReply> reply;
    bool cancelled = false;
    bool pastDeadline = false;
    bool tooLarge = false;
    bool redirectRefused = false;
};

void HttpsClient::cancelAll() {
    // Aborting finishes a reply at once, which resumes its send() at once.
    const auto running = std::exchange(m_running, {});
    for (const auto& request : running) {
        request->cancelled = true;
        if (request->reply)
            request->reply->abort();
    }
}

QCoro::Task<HttpsAnswer> HttpsClient::send(HttpsRequest exchange) {
    QNetworkRequest request = exchange.request;
    request.setTransferTimeout(int(exchange.transferTimeout.count()));
    if (exchange.redirects == HttpsRequest::Redirects::sameOrigin) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(exchange.maximumRedirects);
    } else {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
    }
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (exchange.tls)
        request.setSslConfiguration(*exchange.tls);

    QNetworkReply* const reply =
        exchange.body ? m_network->sendCustomRequest(request, exchange.method, *exchange.body)
        : exchange.method == "GET" ? m_network->get(request)
                                   : m_network->sendCustomRequest(request, exchange.method);
    const auto running = std::make_shared<Running>();
    running->reply = reply;
    m_running.append(running);

    // The body is read as it arrives, up to its limit; a larger one is not read to its end.
    const qint64 limit = exchange.maximumBodySize;
    QByteArray received;
    auto take = [&] {
        if (running->tooLarge || !reply->isOpen())
            return;
        received += reply->read(limit + 1 - received.size());
        if (received.size() > limit || reply->bytesAvailable() > 0) {
            running->tooLarge = true;
            abortLater(reply);
        }
    };
    auto checkLength = [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit && !running->tooLarge) {
            running->tooLarge = true;
            abortLater(reply);
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkLength);
    if (exchange.redirects == HttpsRequest::Redirects::sameOrigin) {
        const QUrl origin = request.url();
        QObject::connect(reply, &QNetworkReply::redirected, reply, [&, origin](const QUrl& to) {
            if (sameHttpsOrigin(origin, origin.resolved(to))) {
                Q_EMIT reply->redirectAllowed();
            } else {
                running->redirectRefused = true;
                abortLater(reply);
            }
        });
    }
    // The deadline belongs to the reply, so it stays valid until the reply is deleted.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, running] {
        running->pastDeadline = true;
        reply->abort();
    });
    deadline->start(exchange.deadline);

    co_await reply;

    take();
    deadline->stop();
    reply->disconnect();
    reply->deleteLater();

    HttpsAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.status = status.isValid() ? status.toInt() : 0;
    answer.error = reply->error();
    // Cancelled by cancelAll(), possibly from the owner's destructor: touch nothing of `this`.
    if (running->cancelled) {
        answer.outcome = HttpsAnswer::Outcome::cancelled;
        co_return answer;
    }
    m_running.removeOne(running);

    using Outcome = HttpsAnswer::Outcome;
    if (running->tooLarge)
        answer.outcome = Outcome::tooLarge;
    else if (running->pastDeadline)
        answer.outcome = Outcome::timedOut;
    else if (running->redirectRefused)
        answer.outcome = Outcome::failed;
    else if (isHttpAnswer(*reply))
        answer.outcome = Outcome::answered;
    // The transfer time-out aborts the reply; nothing else here aborts it unasked.
    else if (answer.error == QNetworkReply::OperationCanceledError ||
             answer.error == QNetworkReply::TimeoutError)
        answer.outcome = Outcome::timedOut;
    else
        answer.outcome = Outcome::failed;
    if (answer.outcome == Outcome::answered)
        answer.body = std::move(received);
    co_return answer;
}
