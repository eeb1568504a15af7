#include "selfsigned.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslCertificateExtension>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// The service's own certificate: made once into two PEM files, loaded by Qt, and trusted by a
// client that trusts nothing else.

namespace {

struct Files {
    QString certificate;
    QString key;

    explicit Files(const QString& directory)
        : certificate(directory + "/friends-certificate.pem"), key(directory + "/friends-key.pem") {
    }

    std::expected<void, std::string> make(const std::vector<std::string>& names) const {
        return SelfSigned::make(certificate.toStdString(), key.toStdString(), names);
    }
    bool exist() const { return SelfSigned::exists(certificate.toStdString(), key.toStdString()); }
};

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSslCertificate loadCertificate(const QString& path) {
    return QSslCertificate(contents(path), QSsl::Pem);
}

unsigned mode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every file below `directory`, relative to it.
QStringList filesIn(const QString& directory) {
    QStringList files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(directory).relativeFilePath(it.next()));
    files.sort();
    return files;
}

std::vector<std::string> toStd(const QStringList& list) {
    std::vector<std::string> names;
    for (const QString& name : list)
        names.push_back(name.toStdString());
    return names;
}

} // namespace

class TestServerSelfSigned : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void files();
    void certificate();
    void alternativeNames_data();
    void alternativeNames();
    void handshake_data();
    void handshake();
    void refused_data();
    void refused();
    void madeAgainWhenHalfMissing();
    void covers_data();
    void covers();

private:
    QTemporaryDir m_directory;
    QTemporaryDir m_otherDirectory;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QSslCertificate m_other; // made the same way, for the same names
};

void TestServerSelfSigned::initTestCase() {
    const Files files(m_directory.path());
    QVERIFY(!files.exist());
    const auto made = files.make({"127.0.0.1", "localhost"});
    QVERIFY2(made, made ? "" : made.error().c_str());
    m_certificate = loadCertificate(files.certificate);
    m_key = QSslKey(contents(files.key), QSsl::Ec, QSsl::Pem);
    QVERIFY(!m_certificate.isNull());
    QVERIFY(!m_key.isNull());

    const Files other(m_otherDirectory.path());
    QVERIFY(other.make({"127.0.0.1", "localhost"}));
    m_other = loadCertificate(other.certificate);
    QVERIFY(!m_other.isNull());
    QVERIFY(m_other != m_certificate);
}

// The key is the owner's alone, and no temporary file stays behind.
void TestServerSelfSigned::files() {
    const Files files(m_directory.path());
    QVERIFY(files.exist());
    QCOMPARE(mode(files.key), 0600u);
    QCOMPARE(mode(files.certificate), 0644u);
    QCOMPARE(filesIn(m_directory.path()),
             QStringList({"friends-certificate.pem", "friends-key.pem"}));
    QVERIFY(contents(files.key).startsWith("-----BEGIN PRIVATE KEY-----\n"));
    QCOMPARE(m_key.type(), QSsl::PrivateKey);
    QCOMPARE(m_key.length(), 256);
}

void TestServerSelfSigned::certificate() {
    const QSslCertificate& certificate = m_certificate;
    QVERIFY(certificate.isSelfSigned());
    QCOMPARE(certificate.version(), QByteArray("3"));
    QCOMPARE(certificate.subjectInfo(QSslCertificate::CommonName), QStringList("127.0.0.1"));
    QCOMPARE(certificate.issuerDisplayName(), certificate.subjectDisplayName());
    QCOMPARE(certificate.publicKey().algorithm(), QSsl::Ec);
    QVERIFY(certificate.toText().contains("ecdsa-with-SHA256"));

    // From an hour ago (so a client whose clock is a little behind accepts it) for ten years.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(certificate.effectiveDate().secsTo(now) >= 3600);
    QVERIFY(certificate.effectiveDate().secsTo(now) < 3600 + 600);
    QCOMPARE(certificate.effectiveDate().daysTo(certificate.expiryDate()), 3652);

    // 128 random bits: 16 bytes, or 17 with a leading zero byte when the top bit is set.
    QVERIFY(certificate.serialNumber().split(':').size() >= 16);
    QVERIFY(certificate.serialNumber() != m_other.serialNumber());

    QMap<QString, QSslCertificateExtension> extensions;
    for (const QSslCertificateExtension& extension : certificate.extensions())
        extensions.insert(extension.name(), extension);
    QCOMPARE(extensions.keys(), QStringList({"basicConstraints", "extendedKeyUsage", "keyUsage",
                                             "subjectAltName", "subjectKeyIdentifier"}));
    QVERIFY(extensions["basicConstraints"].isCritical());
    QCOMPARE(extensions["basicConstraints"].value().toMap().value("ca"), QVariant(true));
    QVERIFY(extensions["keyUsage"].isCritical());
    QCOMPARE(extensions["keyUsage"].value().toStringList(),
             QStringList({"Digital Signature", "Certificate Sign"}));
    QCOMPARE(extensions["extendedKeyUsage"].value().toStringList(),
             QStringList("TLS Web Server Authentication"));
}

void TestServerSelfSigned::alternativeNames_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<QStringList>("dns");
    QTest::addColumn<QStringList>("addresses");
    QTest::newRow("address and host") << QStringList{"127.0.0.1", "localhost"} << "127.0.0.1"
                                      << QStringList{"localhost"} << QStringList{"127.0.0.1"};
    QTest::newRow("IPv6, also in brackets")
        << QStringList{"friends.example", "::1", "[fe80::1]"} << "friends.example"
        << QStringList{"friends.example"} << QStringList{"::1", "fe80::1"};
    QTest::newRow("repeated names once")
        << QStringList{"localhost", "127.0.0.1", "localhost", "127.0.0.1"} << "localhost"
        << QStringList{"localhost"} << QStringList{"127.0.0.1"};
    // Only a full dotted quad is an IPv4 address.
    QTest::newRow("three numbers are a host name")
        << QStringList{"10.0.1"} << "10.0.1" << QStringList{"10.0.1"} << QStringList{};
}

void TestServerSelfSigned::alternativeNames() {
    QFETCH(QStringList, names);
    QFETCH(QString, commonName);
    QFETCH(QStringList, dns);
    QFETCH(QStringList, addresses);
    QTemporaryDir directory;
    const Files files(directory.path());
    QVERIFY(files.make(toStd(names)));
    const QSslCertificate certificate = loadCertificate(files.certificate);
    QCOMPARE(certificate.subjectInfo(QSslCertificate::CommonName), QStringList(commonName));
    const auto alternatives = certificate.subjectAlternativeNames();
    QStringList foundDns = alternatives.values(QSsl::DnsEntry);
    QStringList foundAddresses = alternatives.values(QSsl::IpAddressEntry);
    foundDns.sort();
    foundAddresses.sort();
    QCOMPARE(foundDns, dns);
    QCOMPARE(foundAddresses, addresses);
    QCOMPARE(alternatives.size(), dns.size() + addresses.size());
}

// A client that trusts only the service's certificate reaches the service under each of its
// names, and under no other name; a client trusting another certificate does not.
void TestServerSelfSigned::handshake_data() {
    QTest::addColumn<QString>("peerName");
    QTest::addColumn<int>("trust"); // 0: this certificate, 1: the other one, 2: the system's
    QTest::addColumn<int>("error"); // QSslError::NoError: the handshake succeeds
    QTest::newRow("address") << "127.0.0.1" << 0 << int(QSslError::NoError);
    QTest::newRow("host name") << "localhost" << 0 << int(QSslError::NoError);
    QTest::newRow("other name") << "example.org" << 0 << int(QSslError::HostNameMismatch);
    QTest::newRow("other certificate trusted")
        << "127.0.0.1" << 1 << int(QSslError::SelfSignedCertificate);
    QTest::newRow("system trust") << "127.0.0.1" << 2 << int(QSslError::SelfSignedCertificate);
}

void TestServerSelfSigned::handshake() {
    QFETCH(QString, peerName);
    QFETCH(int, trust);
    QFETCH(int, error);

    QSslServer server;
    QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
    serving.setLocalCertificate(m_certificate);
    serving.setPrivateKey(m_key);
    server.setSslConfiguration(serving);
    QVERIFY(server.listen(QHostAddress::LocalHost));

    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    if (trust == 0)
        trusting.setCaCertificates({m_certificate});
    else if (trust == 1)
        trusting.setCaCertificates({m_other});
    QSslSocket client;
    client.setSslConfiguration(trusting);
    QSignalSpy encrypted(&client, &QSslSocket::encrypted);
    QSignalSpy failed(&client, &QSslSocket::errorOccurred);
    client.connectToHostEncrypted("127.0.0.1", server.serverPort(), peerName);
    QTRY_VERIFY_WITH_TIMEOUT(encrypted.size() + failed.size() > 0, 20000);

    QList<QSslError::SslError> errors;
    for (const QSslError& found : client.sslHandshakeErrors())
        errors.append(found.error());
    if (error == QSslError::NoError) {
        QCOMPARE(encrypted.size(), 1);
        QVERIFY(errors.isEmpty());
    } else {
        QCOMPARE(encrypted.size(), 0);
        QVERIFY2(errors.contains(QSslError::SslError(error)),
                 qPrintable(QDebug::toString(client.sslHandshakeErrors())));
    }
}

void TestServerSelfSigned::refused_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("certificateFile"); // below the test's directory
    QTest::addColumn<QString>("keyFile");
    QTest::addColumn<QString>("message"); // its start; %1: the test's directory
    const QStringList names{"127.0.0.1"};
    const QString certificate = "friends-certificate.pem";
    const QString key = "friends-key.pem";
    QTest::newRow("no name") << QStringList{} << certificate << key
                             << "Für das Zertifikat ist kein Name angegeben.";
    QTest::newRow("empty name") << QStringList{"localhost", ""} << certificate << key
                                << "Ungültiger Name für das Zertifikat: \"\"";
    QTest::newRow("space") << QStringList{"my host"} << certificate << key
                           << "Ungültiger Name für das Zertifikat: \"my host\"";
    QTest::newRow("umlaut") << QStringList{"bäcker.example"} << certificate << key
                            << "Ungültiger Name für das Zertifikat: \"bäcker.example\"";
    QTest::newRow("bracketed IPv4") << QStringList{"[127.0.0.1]"} << certificate << key
                                    << "Ungültiger Name für das Zertifikat: \"[127.0.0.1]\"";
    QTest::newRow("first name too long for the common name")
        << QStringList{QString(60, 'a') + ".example"} << certificate << key
        << "Der erste Name ist für das Zertifikat zu lang (höchstens 64 Zeichen): ";
    QTest::newRow("key directory missing")
        << names << certificate << "missing/" + key
        << "Der Schlüssel konnte nicht geschrieben werden: %1/missing/friends-key.pem (";
    QTest::newRow("certificate directory missing")
        << names << "missing/" + certificate << key
        << "Das Zertifikat konnte nicht geschrieben werden: %1/missing/friends-certificate.pem (";
    QTest::newRow("certificate place is a directory")
        << names << "place" << key << "Das Zertifikat konnte nicht geschrieben werden: %1/place (";
}

// Nothing is written, and nothing stays behind.
void TestServerSelfSigned::refused() {
    QFETCH(QStringList, names);
    QFETCH(QString, certificateFile);
    QFETCH(QString, keyFile);
    QFETCH(QString, message);
    QTemporaryDir directory;
    QVERIFY(QDir(directory.path()).mkdir("place"));
    const auto made = SelfSigned::make(directory.filePath(certificateFile).toStdString(),
                                       directory.filePath(keyFile).toStdString(), toStd(names));
    QVERIFY(!made);
    const QString error = QString::fromStdString(made.error());
    QVERIFY2(error.startsWith(message.replace("%1", directory.path())), qPrintable(error));
    QCOMPARE(filesIn(directory.path()), QStringList());
}

// A pair of which one file went missing is made anew; a complete pair is one to use again.
void TestServerSelfSigned::madeAgainWhenHalfMissing() {
    QTemporaryDir directory;
    const Files files(directory.path());
    QVERIFY(files.make({"localhost"}));
    const QByteArray firstKey = contents(files.key);
    const QByteArray firstCertificate = contents(files.certificate);
    QVERIFY(files.exist());

    QVERIFY(QFile::remove(files.certificate));
    QVERIFY(!files.exist());
    QVERIFY(files.make({"localhost"}));
    QVERIFY(files.exist());
    QVERIFY(contents(files.key) != firstKey);
    QVERIFY(contents(files.certificate) != firstCertificate);
    QCOMPARE(mode(files.key), 0600u);
    QCOMPARE(filesIn(directory.path()),
             QStringList({"friends-certificate.pem", "friends-key.pem"}));

    QVERIFY(QFile::remove(files.key));
    QVERIFY(!files.exist());
}

void TestServerSelfSigned::covers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("covered");
    QTest::newRow("its address") << "127.0.0.1" << true;
    QTest::newRow("its host name, any case") << "LocalHost" << true;
    QTest::newRow("another address") << "192.168.1.20" << false;
    QTest::newRow("IPv6 loopback, not among its names") << "::1" << false;
    QTest::newRow("another host name") << "example.org" << false;
}

// What the service checks at start, to warn when the app's address is not in its certificate.
void TestServerSelfSigned::covers() {
    QFETCH(QString, name);
    QFETCH(bool, covered);
    const Files files(m_directory.path());
    QCOMPARE(SelfSigned::covers(files.certificate.toStdString(), name.toStdString()), covered);
    QVERIFY(!SelfSigned::covers(m_directory.filePath("missing.pem").toStdString(), "127.0.0.1"));
}

QTEST_GUILESS_MAIN(TestServerSelfSigned)
#include "tst_server_selfsigned.moc"
