#include "diary.h"
#include "friends/friendsserver.h"
#include "friendssession.h"
#include "networkthreads.h"
#include "servicetestworld.h"
#include "twophones.h"

#include <QStandardPaths>
#include <QTest>

// Two real FriendsSessions, as two phones run them, against the service's handler: a small
// HTTPS server on 127.0.0.1 hands every request to handle() as it arrived and sends back the
// answer, so what the sessions send and what they read of the answers is what the service
// will see and say.

namespace {

// HTTPS in front of handle(), one request per connection.
class ServiceBridge : public QObject {
public:
    ServiceBridge(const TestCertificate& certificate, ServiceWorld& world) : m_world(world) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate.certificate);
        configuration.setPrivateKey(certificate.key);
        m_server.setSslConfiguration(configuration);
        connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    QList<QByteArray> lines; // "METHOD target" of every request

private:
    void serve(QTcpSocket* socket) {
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
            const QList<QByteArray> head = buffer->left(end).split('\n');
            const QList<QByteArray> first = head.value(0).trimmed().split(' ');
            ServiceRequest request;
            request.method = first.value(0).toStdString();
            request.target = first.value(1).toStdString();
            request.peer = socket->peerAddress().toString().toStdString();
            qsizetype length = 0;
            for (qsizetype i = 1; i < head.size(); ++i) {
                const qsizetype colon = head[i].indexOf(':');
                const QByteArray name = head[i].left(colon).trimmed().toLower();
                const QByteArray value = head[i].mid(colon + 1).trimmed();
                if (name == "authorization")
                    request.authorization = value.toStdString();
                else if (name == "content-type")
                    request.contentType = value.toStdString();
                else if (name == "content-length")
                    length = value.toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return; // the body is still on its way
            request.body = buffer->mid(end + 4, length).toStdString();
            lines.append(first.value(0) + ' ' + first.value(1));

            const ServiceResponse answer = m_world.send(request);
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Antwort\r\n";
            for (const auto& [name, value] : answer.headers)
                reply += QByteArray::fromStdString(name + ": " + value + "\r\n");
            reply += "Content-Length: " + QByteArray::number(qsizetype(answer.body.size())) +
                     "\r\nConnection: close\r\n\r\n" + QByteArray::fromStdString(answer.body);
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }

    ServiceWorld& m_world;
    QSslServer m_server;
};

} // namespace

class TestServerClients : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void twoPeople();

private:
    QTemporaryDir m_directory;
    TestCertificate m_certificate;
};

void TestServerClients::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    m_certificate = TestCertificate::make(m_directory.path());
    QVERIFY2(m_certificate.isValid(), "openssl could not make a test certificate");
}

// The sessions' network threads end before the process does (see waitForNetworkThreads).
void TestServerClients::cleanupTestCase() {
    QVERIFY(waitForNetworkThreads());
}

// The two phones' story against the handler; every request went below the endpoint's path.
void TestServerClients::twoPeople() {
    ServiceWorld world;
    QVERIFY(world.isValid());
    ServiceBridge bridge(m_certificate, world);
    TwoPhones::run(bridge.url("/kostkladde"), m_certificate.trust(), m_directory.path());
    if (QTest::currentTestFailed())
        return;
    for (const QByteArray& line : bridge.lines)
        QVERIFY2(line.contains(" /kostkladde/v1/"), line);
    QCOMPARE(bridge.lines.size(), 17);
}

QTEST_GUILESS_MAIN(TestServerClients)
#include "tst_server_clients.moc"
