/*
 * Serves HTTPS on a loopback port that the system picks, and plays back scripted answers. A
 * connection taken from QSslServer gets a byte buffer of its own, where arriving data collects
 * until the head and the announced body are complete. The parsed request then goes into requests,
 * and respond() takes the next entry of script. All this happens in signal handlers, so nothing is
 * answered until the test lets its event loop run, and an answer has to be queued before the
 * request that needs it arrives.
 */
#pragma once

// A friends service for the tests: HTTPS on 127.0.0.1 with a certificate made for the test
// run. It records every request as it arrived and answers from a script, one answer per
// request in order.

#include "trickle.h"

#include <QDir>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

// A self-signed certificate for 127.0.0.1 made with openssl.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;

    // Lets the openssl tool write both PEM files into directory, which must exist already, and
    // reads them back. It blocks for up to 30 seconds. Any failure gives a pair of null objects,
    // which isValid() reports.
    static TestCertificate make(const QString& directory) {
        const QString cert = QDir(directory).filePath("cert.pem");
        const QString key = QDir(directory).filePath("key.pem");
        QProcess openssl;
        // Clients match an IP address in the URL against an IP entry in subjectAltName, so the
        // common name alone would not do. With -nodes the key is written unencrypted and can be
        // read without a passphrase.
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
        // waitForFinished() is also false when the program could not be started, so a machine
        // without openssl ends here too.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return {QSslCertificate(), QSslKey()};
        QFile certFile(cert);
        QFile keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return {QSslCertificate(), QSslKey()};
        // QSslKey has to be told the algorithm; QSsl::Ec must match the -newkey ec above, or the
        // key would be null.
        return {QSslCertificate(certFile.readAll(), QSsl::Pem),
                QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
    }
    bool isValid() const { return !certificate.isNull() && !key.isNull(); }

    // What a client needs to trust the server.
    QSslConfiguration trust() const {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // This replaces the list of authorities instead of extending it, so a client with this
        // configuration accepts the test certificate and no public authority.
        configuration.setCaCertificates({certificate});
        return configuration;
    }
};

class FriendsServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // as sent, percent-encoding included
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The value of the header `name` (any case), or a null array when it is absent.
        QByteArray header(const QByteArray& name) const {
            // The first match wins when a header is repeated.
            for (const auto& [key, value] : headers)
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            return {};
        }
        QByteArray line() const { return method + ' ' + target; }
    };
    // Tests fill this by position, as in {status, body}, so the order of the members matters.
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        bool trickle = false; // the body one byte every 100 ms
    };

    explicit FriendsServer(const TestCertificate& certificate) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate.certificate);
        configuration.setPrivateKey(certificate.key);
        m_server.setSslConfiguration(configuration);
        connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            // One signal can stand for several connections, so the queue is emptied each time.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    bool isListening() const { return m_server.isListening(); }
    QUrl url(const QString& path = QString()) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // Queues the answer to the next request not yet answered.
    void answer(int status, const QByteArray& body,
                const QByteArray& contentType = "application/json") {
        script.append({status, body, contentType, {}});
    }

    QList<Request> requests;
    QList<Answer> script;

private:
    void serve(QTcpSocket* socket) {
        // A request may arrive in several pieces. Both handlers share this buffer by pointer, and
        // the disconnect handler frees it.
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            // Splitting at the line feed leaves a carriage return at the end of each line, which
            // trimmed() takes off.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            // Stays 0 without a Content-Length, so a plain GET is complete as soon as its head is.
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                const QByteArray name = lines[i].left(colon).trimmed();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                request.headers.append({name, value});
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            // The 4 is the blank line's "\r\n\r\n". With end = 100 and length = 20 the request is
            // complete at 124 bytes.
            if (buffer->size() < end + 4 + length)
                return; // the body is still on its way
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            // Recorded before the answer goes out, so a test that has waited for the answer finds
            // the request here.
            requests.append(request);
            respond(socket);
        });
    }

    void respond(QTcpSocket* socket) {
        // With an empty script the client gets a 500 with a text of its own, so a request the test
        // did not expect shows up as a failure instead of hanging.
        const Answer answer = script.isEmpty()
                                  ? Answer{500, R"({"error":"Keine Antwort vorgesehen."})"}
                                  : script.takeFirst();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Antwort\r\n";
        head += "Content-Type: " + answer.contentType + "\r\n";
        // The full size is announced even for a trickling body, so the client knows that more is
        // due and keeps waiting.
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!answer.trickle) {
            socket->write(head + answer.body);
            socket->disconnectFromHost(); // after everything written was sent
            return;
        }
        socket->write(head);
        trickle(socket, answer.body);
    }

    QSslServer m_server;
};
