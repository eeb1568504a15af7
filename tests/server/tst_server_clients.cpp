#include "diary.h"
#include "friends/friendsserver.h"
#include "friendssession.h"
#include "networkthreads.h"
#include "servicetestworld.h"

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

Recipe soup() {
    Recipe recipe;
    recipe.id = "R-7";
    recipe.name = "Linsensuppe";
    recipe.tag = "Mittagessen";
    recipe.time = 45;
    recipe.servings = 4;
    recipe.ingredients = {{"Rote Linsen", 250, 340, std::nullopt, FoodUnit::g},
                          {"Gemüsebrühe", 1000, 5, std::nullopt, FoodUnit::ml}};
    recipe.steps = "Linsen waschen.\nKochen.";
    return recipe;
}

QString displayForm(const QString& code) {
    return "KK-" + code.mid(0, 4) + "-" + code.mid(4, 4) + "-" + code.mid(8, 4);
}

} // namespace

class TestServerClients : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void twoPeople();

private:
    std::unique_ptr<FriendsSession> session(const QUrl& endpoint, const QString& phone) const;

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

std::unique_ptr<FriendsSession> TestServerClients::session(const QUrl& endpoint,
                                                           const QString& phone) const {
    FriendsSession::Options options;
    options.endpoint = endpoint;
    options.keyDirectory = m_directory.filePath(phone + "/Kostkladde/Friends");
    options.credentials = std::make_shared<NoCredentialStore>();
    options.tls = m_certificate.trust();
    return std::make_unique<FriendsSession>(std::move(options));
}

// Anna and Ben sign up, become friends by Anna's code, Ben sends Anna a recipe (twice, as a
// retry does) and Anna takes it into her diary.
void TestServerClients::twoPeople() {
    ServiceWorld world;
    QVERIFY(world.isValid());
    ServiceBridge bridge(m_certificate, world);
    const QUrl endpoint = bridge.url("/kostkladde");
    const auto anna = session(endpoint, "anna");
    const auto ben = session(endpoint, "ben");

    QCoro::waitFor(anna->registerProfile(" Anna "));
    QVERIFY(!anna->notice());
    QVERIFY(anna->state());
    QCOMPARE(anna->state()->me.name, "Anna");
    const QString code = anna->state()->me.code;
    QVERIFY(QRegularExpression("\\A[0-9A-F]{12}\\z").match(code).hasMatch());
    QCoro::waitFor(ben->registerProfile("Ben"));
    QCOMPARE(ben->state()->me.name, "Ben");

    QCoro::waitFor(ben->invite(" " + displayForm(code) + " "));
    QCOMPARE(ben->notice().value_or(""), QString("Freundesanfrage verschickt."));
    QCoro::waitFor(anna->refresh());
    QCOMPARE(anna->state()->requests.size(), 1);
    const FriendPerson request = anna->state()->requests.first();
    QCOMPARE(request.name, "Ben");

    QCoro::waitFor(anna->respond(request.id, true));
    QVERIFY(!anna->notice());
    QVERIFY(anna->state()->requests.isEmpty());
    QCOMPARE(anna->state()->friends.size(), 1);
    QCOMPARE(anna->state()->friends.first().name, "Ben");
    QCoro::waitFor(ben->refresh());
    QCOMPARE(ben->state()->friends.size(), 1);
    const FriendPerson annaForBen = ben->state()->friends.first();
    QCOMPARE(annaForBen.name, "Anna");

    QVERIFY(QCoro::waitFor(ben->send(soup(), annaForBen, "D-1")));
    QCOMPARE(ben->notice().value_or(""), QString("Rezept an Anna verschickt."));
    QVERIFY(QCoro::waitFor(ben->send(soup(), annaForBen, "D-1")));
    QCoro::waitFor(anna->refresh());
    QCOMPARE(anna->state()->inbox.size(), 1);
    const FriendRecipe item = anna->state()->inbox.first();
    QCOMPARE(item.sender, "Ben");
    QCOMPARE(item.name, "Linsensuppe");

    Diary diary(m_directory.filePath("anna/Kostkladde/Diary.json"));
    QVERIFY(QCoro::waitFor(anna->save(item, diary)));
    QCOMPARE(anna->notice().value_or(""), QString("Rezept in deiner Sammlung gespeichert."));
    QVERIFY(anna->state()->inbox.isEmpty());
    const auto& recipes = diary.data().recipes;
    const auto saved = std::find_if(recipes.cbegin(), recipes.cend(),
                                    [&](const Recipe& r) { return r.id == "shared-" + item.id; });
    QVERIFY(saved != recipes.cend());
    Recipe expected = soup();
    expected.id = saved->id;
    QCOMPARE(*saved, expected);

    // The service's refusals reach the user as its sentences.
    QCoro::waitFor(anna->invite("KK-0000-0000-0000"));
    QCOMPARE(anna->notice().value_or(""), QString("Dieser Freundescode ist unbekannt."));
    QCoro::waitFor(anna->invite(displayForm(code)));
    QCOMPARE(anna->notice().value_or(""), QString("Das ist dein eigener Freundescode."));
    QVERIFY(anna->state()); // kept: no 401

    // Every request went below the endpoint's path.
    for (const QByteArray& line : bridge.lines)
        QVERIFY2(line.contains(" /kostkladde/v1/"), line);
    QCOMPARE(bridge.lines.size(), 17);
}

QTEST_GUILESS_MAIN(TestServerClients)
#include "tst_server_clients.moc"
