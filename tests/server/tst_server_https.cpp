#include "friends/friendsserver.h"
#include "httpsservice.h"

#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSslSocket>
#include <QTest>
#include <csignal>
#include <thread>

// The service's HTTPS transport with raw TLS clients: keep-alive, the limits it enforces
// before the handler sees a request (header size, body size by route, connections per
// address) and the deadlines that close slow or idle connections.

namespace {

const QByteArray key = "Bearer " + QByteArray(64, 'a');

// A raw TLS connection that trusts the test certificate.
struct Client {
    QSslSocket socket;

    bool connect(quint16 port, const TestCertificate& certificate) {
        QSslConfiguration configuration = certificate.trust();
        socket.setSslConfiguration(configuration);
        socket.connectToHostEncrypted("127.0.0.1", port);
        return socket.waitForEncrypted(10000);
    }
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
        socket.waitForBytesWritten(5000);
    }
    // One answer: its head and, by Content-Length, its body; empty when none came.
    QByteArray answer() {
        QByteArray bytes = buffered;
        buffered.clear();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            const qsizetype end = bytes.indexOf("\r\n\r\n");
            if (end >= 0) {
                const QByteArray head = bytes.left(end).toLower();
                const qsizetype at = head.indexOf("content-length: ");
                const qsizetype length =
                    at < 0 ? 0 : head.mid(at + 16, head.indexOf('\r', at) - at - 16).toLongLong();
                if (bytes.size() >= end + 4 + length) {
                    buffered = bytes.mid(end + 4 + length);
                    return bytes.left(end + 4 + length);
                }
            }
            if (socket.state() != QAbstractSocket::ConnectedState && !socket.bytesAvailable())
                break;
            socket.waitForReadyRead(200);
            bytes += socket.readAll();
        }
        return bytes;
    }
    // Whether the service closes the connection within a few seconds.
    bool closedByService() {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        return socket.waitForDisconnected(8000);
    }
    QByteArray buffered;
};

// A service of its own for a test, with the lines it logged.
struct RunningService {
    explicit RunningService(ServiceSettings settings) {
        service = std::make_unique<HttpsService>(settings, [this](const std::string& line) {
            const QMutexLocker lock(&mutex);
            logged.append(QString::fromStdString(line));
        });
        if (const auto started = service->start()) {
            port = *started;
            thread = std::thread([this] { service->run(); });
        } else {
            qWarning("%s", started.error().c_str());
        }
    }
    ~RunningService() {
        if (thread.joinable()) {
            service->stop();
            thread.join();
        }
    }
    QStringList log() {
        const QMutexLocker lock(&mutex);
        return logged;
    }
    // The logged lines that contain `text`.
    qsizetype count(const QString& text) { return log().filter(text).size(); }

    std::unique_ptr<HttpsService> service;
    std::thread thread;
    quint16 port = 0;
    QMutex mutex;
    QStringList logged;
};

// Holds the processes of the test's PostgreSQL cluster (the postmaster and all its children,
// the connection's backend too) stopped, as a database behind a network partition looks;
// lets them go on when it ends, however the test ends.
struct StoppedPostgres {
    explicit StoppedPostgres(pid_t postmaster) {
        pids.push_back(postmaster);
        QFile children(QString("/proc/%1/task/%1/children").arg(postmaster));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray& child : children.readAll().split(' '))
                if (const pid_t pid = child.trimmed().toInt(); pid > 0)
                    pids.push_back(pid);
        for (const pid_t pid : pids)
            ::kill(pid, SIGSTOP);
    }
    ~StoppedPostgres() { resume(); }
    void resume() {
        for (const pid_t pid : pids)
            ::kill(pid, SIGCONT);
        pids.clear();
    }
    std::vector<pid_t> pids;
};

QByteArray statusLine(const QByteArray& answer) {
    return answer.left(answer.indexOf("\r\n"));
}

QByteArray get(const QByteArray& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + key + "\r\n\r\n";
}

QByteArray post(const QByteArray& target, const QByteArray& body,
                const QByteArray& extraHeaders = {}) {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + key +
           "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

} // namespace

class TestServerHttps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void keepsConnectionsAlive();
    void refusesBeforeTheHandler_data();
    void refusesBeforeTheHandler();
    void sendsContinueForAcceptedBodies();
    void closesSlowAndIdleConnections();
    void limitsConnectionsPerAddress();
    void limitsRatesBeforeTheBodyAndHandshakes();
    void answersWhileTheDatabaseIsLocked();
    void answersWhileTheDatabaseHangs();

private:
    ServiceSettings settingsFor(const QString& database) const;
    void answersWithoutTheDatabase(Client& early, quint16 port);

    QTemporaryDir m_directory;
    TestCertificate m_certificate;
    std::unique_ptr<HttpsService> m_service;
    std::thread m_thread;
    quint16 m_port = 0;
};

// A service on a free port with the test certificate, `database` and one worker.
ServiceSettings TestServerHttps::settingsFor(const QString& database) const {
    ServiceSettings settings;
    settings.port = 0;
    settings.certificateFile = m_directory.filePath("cert.pem").toStdString();
    settings.keyFile = m_directory.filePath("key.pem").toStdString();
    settings.database = database.toStdString();
    settings.threads = 1;
    return settings;
}

// While a request waits for the database, what needs none is answered at once: on `early`,
// a connection made before, and on a new one.
void TestServerHttps::answersWithoutTheDatabase(Client& early, quint16 port) {
    early.send("GET /v1/state HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(statusLine(early.answer()), "HTTP/1.1 401 Unauthorized");
    Client late;
    QVERIFY(late.connect(port, m_certificate));
    late.send(get("/v1/nothing"));
    QCOMPARE(statusLine(late.answer()), "HTTP/1.1 404 Not Found");
}

void TestServerHttps::initTestCase() {
    m_certificate = TestCertificate::make(m_directory.path());
    QVERIFY2(m_certificate.isValid(), "openssl could not make a test certificate");
    ServiceSettings settings = settingsFor(m_directory.filePath("friends.db"));
    settings.threads = 2;
    settings.connectionsPerAddress = 3;
    settings.headerDeadline = std::chrono::seconds(1);
    settings.idleDeadline = std::chrono::seconds(2);
    settings.rateLimited = false;
    m_service = std::make_unique<HttpsService>(
        settings, [](const std::string& line) { qWarning("%s", line.c_str()); });
    const auto port = m_service->start();
    QVERIFY2(port.has_value(), port ? "" : port.error().c_str());
    m_port = *port;
    m_thread = std::thread([this] { m_service->run(); });
}

void TestServerHttps::cleanupTestCase() {
    if (m_thread.joinable()) {
        m_service->stop();
        m_thread.join();
    }
}

// Several requests, pipelined too, are answered in order on one connection.
void TestServerHttps::keepsConnectionsAlive() {
    Client client;
    QVERIFY(client.connect(m_port, m_certificate));
    client.send(get("/v1/state"));
    QByteArray answer = client.answer();
    QCOMPARE(statusLine(answer), "HTTP/1.1 200 OK");
    QVERIFY(answer.endsWith("\r\n\r\nnull"));
    QVERIFY(answer.contains("Cache-Control: no-store"));

    client.send(post("/v1/profile", "{\"name\":\"Anna\"}") + get("/v1/state"));
    QCOMPARE(statusLine(client.answer()), "HTTP/1.1 200 OK");
    answer = client.answer();
    QCOMPARE(statusLine(answer), "HTTP/1.1 200 OK");
    QVERIFY(answer.contains("\"name\":\"Anna\""));
    QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
}

void TestServerHttps::refusesBeforeTheHandler_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");

    QTest::newRow("header over 8 KiB")
        << "GET /v1/state HTTP/1.1\r\nHost: x\r\nX-Padding: " + QByteArray(9000, 'p') + "\r\n\r\n"
        << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("no HTTP") << QByteArray("HELLO\r\n\r\n")
                             << QByteArray("HTTP/1.1 400 Bad Request");
    // Refused on the declared length, before the body is sent.
    QTest::newRow("profile body over 4 KiB declared")
        << "POST /v1/profile HTTP/1.1\r\nHost: x\r\nAuthorization: " + key +
               "\r\nContent-Type: application/json\r\nContent-Length: 5000\r\n\r\n"
        << QByteArray("HTTP/1.1 413 Payload Too Large");
    QTest::newRow("delivery over 600 KiB declared")
        << "POST /kostkladde/v1/inbox HTTP/1.1\r\nHost: x\r\nAuthorization: " + key +
               "\r\nContent-Type: application/json\r\nContent-Length: 614401\r\n\r\n"
        << QByteArray("HTTP/1.1 413 Payload Too Large");
    // A chunked body has no declared length: it is refused once it grows too large.
    QTest::newRow("chunked body over 4 KiB")
        << "POST /v1/requests HTTP/1.1\r\nHost: x\r\nAuthorization: " + key +
               "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
               "1000\r\n" + QByteArray(4096, ' ') + "\r\n10\r\n" + QByteArray(16, ' ') +
               "\r\n0\r\n\r\n"
        << QByteArray("HTTP/1.1 413 Payload Too Large");
    // Refused on the header alone: the body (sent or not) is never read.
    const QByteArray length = "Content-Length: 600000\r\n";
    QTest::newRow("no key") << "POST /v1/inbox HTTP/1.1\r\nHost: x\r\n" + length +
                                   "Content-Type: application/json\r\n\r\n"
                            << QByteArray("HTTP/1.1 401 Unauthorized");
    QTest::newRow("unknown path") << "POST /v1/outbox HTTP/1.1\r\nHost: x\r\nAuthorization: " +
                                         key + "\r\nContent-Length: 3000\r\n" +
                                         "Content-Type: application/json\r\n\r\n"
                                  << QByteArray("HTTP/1.1 404 Not Found");
    QTest::newRow("not JSON") << "POST /v1/inbox HTTP/1.1\r\nHost: x\r\nAuthorization: " + key +
                                     "\r\n" + length + "Content-Type: text/plain\r\n\r\n"
                              << QByteArray("HTTP/1.1 415 Unsupported Media Type");
}

// Refusals of the transport itself, and requests refused on their header, are answered before
// any body is read and end the connection after the answer.
void TestServerHttps::refusesBeforeTheHandler() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    Client client;
    QVERIFY(client.connect(m_port, m_certificate));
    client.send(request);
    const QByteArray answer = client.answer();
    QCOMPARE(statusLine(answer), status);
    QVERIFY(answer.contains("{\"error\":\""));
    QVERIFY(answer.contains("Connection: close"));
    QVERIFY(client.closedByService());
}

// A client that asks before sending its body gets "100 Continue", and then the answer.
void TestServerHttps::sendsContinueForAcceptedBodies() {
    Client client;
    QVERIFY(client.connect(m_port, m_certificate));
    const QByteArray body = "{\"name\":\"Ben\"}";
    const QByteArray head = post("/v1/profile", body, "Expect: 100-continue\r\n");
    client.send(head.chopped(body.size()));
    QCOMPARE(statusLine(client.answer()), "HTTP/1.1 100 Continue");
    client.send(body);
    QCOMPARE(statusLine(client.answer()), "HTTP/1.1 200 OK");
}

// A header that does not arrive in time, and a kept connection without a next request, are
// closed.
void TestServerHttps::closesSlowAndIdleConnections() {
    Client slow;
    QVERIFY(slow.connect(m_port, m_certificate));
    slow.send("GET /v1/state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    QVERIFY(slow.closedByService());

    Client idle;
    QVERIFY(idle.connect(m_port, m_certificate));
    idle.send(get("/v1/state"));
    QCOMPARE(statusLine(idle.answer()), "HTTP/1.1 200 OK");
    QVERIFY(idle.closedByService());
}

// Beyond three connections from one address a new one is closed at once; when one ends, a
// new one is taken again.
void TestServerHttps::limitsConnectionsPerAddress() {
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<Client>());
        QVERIFY(held.back()->connect(m_port, m_certificate));
    }
    Client refused;
    QVERIFY(!refused.connect(m_port, m_certificate));

    held.front()->socket.disconnectFromHost();
    held.front()->socket.waitForDisconnected(5000);
    held.erase(held.begin());
    bool connected = false;
    // The service notices the closed connection a moment later.
    for (int attempt = 0; attempt < 50 && !connected; ++attempt) {
        Client candidate;
        connected = candidate.connect(m_port, m_certificate);
        if (!connected)
            QTest::qWait(100);
    }
    QVERIFY(connected);
}

// A rate-limited request is answered 429 on its header, without its body; an address that
// starts too many TLS handshakes is refused before the next one.
void TestServerHttps::limitsRatesBeforeTheBodyAndHandshakes() {
    ServiceSettings settings = settingsFor(m_directory.filePath("rates.db"));
    settings.rates.request = {1, std::chrono::seconds(60)};
    settings.rates.handshake = {4, std::chrono::seconds(60)};
    RunningService running(settings);
    QVERIFY(running.port);

    Client first;
    QVERIFY(first.connect(running.port, m_certificate));
    first.send(get("/v1/state"));
    QCOMPARE(statusLine(first.answer()), "HTTP/1.1 200 OK");

    Client limited;
    QVERIFY(limited.connect(running.port, m_certificate));
    limited.send("POST /v1/inbox HTTP/1.1\r\nHost: x\r\nAuthorization: " + key +
                 "\r\nContent-Type: application/json\r\nContent-Length: 600000\r\n\r\n");
    const QByteArray answer = limited.answer();
    QCOMPARE(statusLine(answer), "HTTP/1.1 429 Too Many Requests");
    QVERIFY(answer.contains("Retry-After: "));
    QVERIFY(limited.closedByService());

    // Two handshakes taken; two more, then none.
    std::vector<std::unique_ptr<Client>> more;
    for (int i = 0; i < 2; ++i) {
        more.push_back(std::make_unique<Client>());
        QVERIFY(more.back()->connect(running.port, m_certificate));
    }
    Client refused;
    QVERIFY(!refused.connect(running.port, m_certificate));
}

// Another process holds SQLite's write lock: a write is answered 503 once the lock wait ends,
// and meanwhile the service answers what needs no database, on new connections too. The
// outage is logged once, with its reason, and its end once.
void TestServerHttps::answersWhileTheDatabaseIsLocked() {
    ServiceSettings settings = settingsFor(m_directory.filePath("locked.db"));
    settings.rateLimited = false;
    settings.databaseDeadline = std::chrono::seconds(8); // SQLite gives up first, after 2 s
    RunningService running(settings);
    QVERIFY(running.port);
    // Another process takes the write lock and holds it until its input ends.
    QProcess other;
    other.start("/usr/bin/python3", {"-c",
                                     "import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                     "c.execute('BEGIN IMMEDIATE')\n"
                                     "print('locked', flush=True)\n"
                                     "sys.stdin.read()\n"
                                     "c.execute('ROLLBACK')\n",
                                     QString::fromStdString(settings.database)});
    QVERIFY(other.waitForReadyRead(20000));
    QCOMPARE(other.readLine().trimmed(), "locked");

    Client waiting;
    Client early;
    QVERIFY(waiting.connect(running.port, m_certificate));
    QVERIFY(early.connect(running.port, m_certificate));
    waiting.send(post("/v1/profile", "{\"name\":\"Anna\"}"));
    answersWithoutTheDatabase(early, running.port);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(waiting.socket.bytesAvailable(), 0);
    QCOMPARE(statusLine(waiting.answer()), "HTTP/1.1 503 Service Unavailable");
    for (int i = 0; i < 2; ++i) {
        waiting.send(post("/v1/profile", "{\"name\":\"Anna\"}"));
        QCOMPARE(statusLine(waiting.answer()), "HTTP/1.1 503 Service Unavailable");
    }

    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(20000));
    waiting.send(post("/v1/profile", "{\"name\":\"Anna\"}"));
    QCOMPARE(statusLine(waiting.answer()), "HTTP/1.1 200 OK");
    QCOMPARE(running.count("Die Datenbank ist gestört: database is locked."), 1);
    QCOMPARE(running.count("Die Datenbank antwortet wieder"), 1);
    QCOMPARE(running.count("3 Anfragen wurden mit 503 beantwortet"), 1);
    QCOMPARE(running.log().size(), 2);
}

// PostgreSQL stopped, as a database behind a network partition looks: a request that needs
// it is answered 503 within the database deadline, all else meanwhile at once; when the
// database goes on, so does the service. (Beside a temporary cluster: scripts/with-postgres.)
void TestServerHttps::answersWhileTheDatabaseHangs() {
    const QByteArray address = qgetenv("KK_TEST_POSTGRES");
    const pid_t postmaster = qEnvironmentVariableIntValue("KK_TEST_POSTGRES_PID");
    if (address.isEmpty() || postmaster <= 0)
        QSKIP("KK_TEST_POSTGRES names no database (scripts/with-postgres starts one)");
    ServiceSettings settings = settingsFor(QString::fromUtf8(address));
    settings.rateLimited = false;
    RunningService running(settings);
    QVERIFY(running.port);
    Client waiting;
    Client early;
    QVERIFY(waiting.connect(running.port, m_certificate));
    QVERIFY(early.connect(running.port, m_certificate));
    waiting.send(get("/v1/state"));
    QCOMPARE(statusLine(waiting.answer()), "HTTP/1.1 200 OK");
    {
        StoppedPostgres stopped(postmaster);
        waiting.send(get("/v1/state"));
        answersWithoutTheDatabase(early, running.port);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(waiting.socket.bytesAvailable(), 0);
        QCOMPARE(statusLine(waiting.answer()), "HTTP/1.1 503 Service Unavailable");
        waiting.send(get("/v1/state"));
        QCOMPARE(statusLine(waiting.answer()), "HTTP/1.1 503 Service Unavailable");
    }
    // Once it goes on, a new connection is made within a second or two.
    QByteArray status;
    for (int attempt = 0; attempt < 50 && status != "HTTP/1.1 200 OK"; ++attempt) {
        if (attempt > 0)
            QTest::qWait(200);
        waiting.send(get("/v1/state"));
        status = statusLine(waiting.answer());
    }
    QCOMPARE(status, "HTTP/1.1 200 OK");
    QCOMPARE(running.count("Die Datenbank ist gestört: PostgreSQL: "), 1);
    QCOMPARE(running.count("Die Datenbank antwortet wieder"), 1);
}

QTEST_GUILESS_MAIN(TestServerHttps)
#include "tst_server_https.moc"
