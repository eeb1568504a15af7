#include "friendssession.h"
#include "networkthreads.h"
#include "twophones.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// The service program as an operator starts it, with the self-signed certificate it makes
// for itself, and two phones that trust exactly that certificate the way an app built with
// it does. On SQLite, and on PostgreSQL when KK_TEST_POSTGRES names a database.

class TestServerService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void twoPhonesOverTheRealService();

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

QTEST_GUILESS_MAIN(TestServerService)
#include "tst_server_service.moc"
