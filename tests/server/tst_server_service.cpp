#include "friendssession.h"
#include "httpsservice.h"
#include "networkthreads.h"
#include "twophones.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

// The service program as an operator starts it, with the self-signed certificate it makes
// for itself, and two phones that trust exactly that certificate the way an app built with
// it does. On SQLite, and on PostgreSQL when KK_TEST_POSTGRES names a database.

class TestServerService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void twoPhonesOverTheRealService();
    void refusesBeyondItsOpenFiles();

private:
    QTemporaryDir m_directory;
};

void TestServerService::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_directory.isValid());
}

// The sessions' network threads end before the process does (see waitForNetworkThreads).
void TestServerService::cleanupTestCase() {
    QVERIFY(waitForNetworkThreads());
}

void TestServerService::twoPhonesOverTheRealService() {
    QStringList arguments{"--listen", "127.0.0.1:0", "--directory", m_directory.path()};
    if (const QString postgres = qEnvironmentVariable("KK_TEST_POSTGRES"); !postgres.isEmpty())
        arguments << "--database" << postgres;
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(KK_SERVICE, arguments);
    QVERIFY(service.waitForStarted());

    // It prints the address to build the app with, once it listens.
    QString address;
    while (address.isEmpty() && service.waitForReadyRead(20000)) {
        while (service.canReadLine()) {
            const QString line = QString::fromUtf8(service.readLine()).trimmed();
            if (line.startsWith("Adresse für die App: "))
                address = line.mid(21);
        }
    }
    QVERIFY2(address.startsWith("https://127.0.0.1:"), qPrintable(address));

    QFile certificate(m_directory.filePath("friends-certificate.pem"));
    QVERIFY(certificate.open(QIODevice::ReadOnly));
    const auto trust = FriendsSession::trustFor(certificate.readAll());
    QVERIFY(trust);
    const auto endpoint = FriendsSession::parseEndpoint(address.toUtf8());
    QVERIFY(endpoint);

    TwoPhones::run(*endpoint, *trust, m_directory.path());

    // It ends cleanly when the system stops it.
    ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
    QVERIFY(service.waitForFinished(10000));
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);
}

namespace {

// A plain TCP connection to 127.0.0.1:`port` from the loopback address 127.0.0.`host`; -1
// when it could not be made.
int connectFrom(int host, quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000000u | unsigned(host));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other side closed `fd` within `milliseconds`.
bool closedWithin(int fd, int milliseconds) {
    pollfd one{fd, POLLIN, 0};
    if (::poll(&one, 1, milliseconds) <= 0)
        return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, 0) <= 0;
}

} // namespace

// Started from a shell with the usual low soft limit of open files, the service raises it to
// the hard limit and holds no more connections than that allows: the excess is closed at
// once instead of waiting unaccepted while the service runs out of files.
void TestServerService::refusesBeyondItsOpenFiles() {
    QTemporaryDir directory;
    QProcess service;
    service.setChildProcessModifier([] {
        const rlimit low{128, 256};
        ::setrlimit(RLIMIT_NOFILE, &low);
    });
    service.start(KK_SERVICE,
                  {"--listen", "127.0.0.1:0", "--directory", directory.path(), "--threads", "2"});
    QVERIFY(service.waitForStarted());
    quint16 port = 0;
    std::size_t cap = 0;
    while (cap == 0 && service.waitForReadyRead(20000)) {
        while (service.canReadLine()) {
            const QString line = QString::fromUtf8(service.readLine()).trimmed();
            if (line.startsWith("Adresse für die App: https://127.0.0.1:"))
                port = quint16(line.section(':', -1).toUInt());
            if (line.startsWith("Höchstens "))
                cap = line.section(' ', 1, 1).toULong();
        }
    }
    QVERIFY(port != 0);
    QCOMPARE(cap, connectionCap(256, 2));

    QFile limits(QString("/proc/%1/limits").arg(service.processId()));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    QByteArray openFiles;
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith("Max open files"))
            openFiles = line;
    QVERIFY2(openFiles.simplified().startsWith("Max open files 256 256"), openFiles);

    // Idle connections, 50 from each address (the per-address cap is 64), up to the cap and
    // ten beyond it.
    std::vector<int> held;
    auto closeAll = qScopeGuard([&] {
        for (const int fd : held)
            ::close(fd);
    });
    for (std::size_t i = 0; i < cap + 10; ++i) {
        const int fd = connectFrom(2 + int(i / 50), port);
        QVERIFY(fd >= 0);
        held.push_back(fd);
    }
    for (std::size_t i = cap; i < held.size(); ++i)
        QVERIFY2(closedWithin(held[i], 5000), qPrintable(QString("connection %1").arg(i)));
    QVERIFY(!closedWithin(held.front(), 0));

    ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
    QVERIFY(service.waitForFinished(10000));
    const QByteArray errors = service.readAllStandardError();
    QVERIFY2(!errors.contains("Too many open files"), errors);
}

QTEST_GUILESS_MAIN(TestServerService)
#include "tst_server_service.moc"
