#pragma once

// A small HTTPS server on 127.0.0.1 for tests of network clients, with a certificate made at
// test time by the openssl command. Each connection carries one request; the answer comes
// from `handler`.

#include "trickle.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

struct HttpRequest {
    QByteArray method;
    QByteArray target;                    // path and query as sent
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

struct HttpAnswer {
    enum Kind {
        Reply,              // status line, headers, body, then the connection closes
        ReplyWithoutLength, // the same without Content-Length: the body ends with the connection
        Close,              // the connection closes without any answer
        Silence,            // nothing is ever sent
        Trickle,            // status line and headers, then the body one byte every 100 ms
    };
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    Kind kind = Reply;
};

// A self-signed certificate for the address 127.0.0.1 and its key.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;

    // Made with openssl in `dir`; nothing when openssl is missing or fails.
    static std::optional<TestCertificate> make(const QTemporaryDir& dir) {
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", keyPath, "-out", certPath, "-days", "2", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0)
            return std::nullopt;
        QFile keyFile(keyPath), certFile(certPath);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return std::nullopt;
        TestCertificate made{QSslCertificate(certFile.readAll(), QSsl::Pem),
                             QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
        if (made.certificate.isNull() || made.key.isNull())
            return std::nullopt;
        return made;
    }

    // The default TLS settings plus this certificate as a trusted authority.
    QSslConfiguration trustingConfiguration() const {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(certificate);
        return configuration;
    }
};

class HttpsServer : public QTcpServer {
public:
    explicit HttpsServer(const TestCertificate& certificate) : m_certificate(certificate) {
        listen(QHostAddress::LocalHost);
    }

    QUrl origin() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(serverPort())); }

    std::function<HttpAnswer(const HttpRequest&)> handler = [](const HttpRequest&) {
        return HttpAnswer{404, "{}"};
    };
    QList<HttpRequest> requests;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate.certificate);
        socket->setPrivateKey(m_certificate.key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const HttpRequest request = parse(buffer->first(end));
            buffer->clear();
            requests.append(request);
            answer(socket, handler(request));
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    static HttpRequest parse(const QByteArray& head) {
        HttpRequest request;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].first(colon).trimmed().toLower(),
                                       lines[i].sliced(colon + 1).trimmed());
        }
        return request;
    }

    static void answer(QSslSocket* socket, const HttpAnswer& answer) {
        switch (answer.kind) {
        case HttpAnswer::Silence:
            return;
        case HttpAnswer::Close:
            socket->disconnectFromHost();
            return;
        case HttpAnswer::Reply:
        case HttpAnswer::ReplyWithoutLength:
        case HttpAnswer::Trickle:
            break;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
        head += "Content-Type: application/json\r\nConnection: close\r\n";
        if (answer.kind != HttpAnswer::ReplyWithoutLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        socket->write(head + "\r\n");
        if (answer.kind == HttpAnswer::Trickle) {
            trickle(socket, answer.body);
            return;
        }
        socket->write(answer.body);
        socket->disconnectFromHost(); // after the written bytes are sent
    }

    TestCertificate m_certificate;
};
