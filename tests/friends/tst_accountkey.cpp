/*
 * Checks where AccountKeys gets the key for an endpoint: from the credential store, from a file
 * named after the endpoint's hash, or newly generated. Lookups go through lookUp(), which runs the
 * coroutine to its end; its create flag decides whether a missing key may be made.
 * NoCredentialStore leaves only the file, FakeCredentialStore plays a store that answers or fails
 * as told, and CountingFileSystem sits below Storage to count file creations and to make mkdir
 * fail. Tests that touch files each work in a temporary directory of their own.
 */
#include "accountkey.h"
#include "fakecredentialstore.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
using Status = CredentialStore::Status;

// endpointName is the hash of exactly this text, so the two have to change together.
const QUrl endpoint("https://friends.example/api");
// SHA-256 of the text "https://friends.example/api".
const QString endpointName = "baaa448c3b65f359a6a2c2917bf455cfe6e0ef3fe566ef1afc8ec3da3d6d4f99";
// Has the accepted form of 64 lower-case hex digits. Its letters make the upper-case row differ
// from it, and its zeros let credentialStore() derive a second key.
const QString someKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const QString openFailed = "Das Freunde-Profil konnte nicht geöffnet werden.";
const QString setupFailed = "Das Freunde-Profil konnte nicht eingerichtet werden.";

// The file system that counts the files it creates and can refuse to make directories.
class CountingFileSystem : public FileSystem {
public:
    // Counts calls of open() that carry O_CREAT, whether or not they succeed.
    int created = 0;
    // The errno value mkdir() fails with; 0 passes the call on to the real file system.
    int mkdirFailure = 0;
    int open(const char* path, int flags, mode_t mode) override {
        if (flags & O_CREAT)
            ++created;
        return FileSystem::open(path, flags, mode);
    }
    int mkdir(const char* path, mode_t mode) override {
        if (mkdirFailure == 0)
            return FileSystem::mkdir(path, mode);
        // As with the real call, -1 only says that it failed; the reason is read from errno and
        // decides the message.
        errno = mkdirFailure;
        return -1;
    }
};

std::expected<AccountKeys::Lookup, AppError> lookUp(AccountKeys& keys, bool create,
                                                    const QUrl& address = endpoint) {
    // The result has two levels: an AppError when the lookup failed, and a Lookup with an empty
    // key when there simply is none yet.
    return QCoro::waitFor(keys.key(address, create));
}

} // namespace

class TestAccountKey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names() {
        QCOMPARE(AccountKeys::keyDirectory("/home/anna/.local/share"),
                 "/home/anna/.local/share/Kostkladde/Friends");
        QCOMPARE(AccountKeys::keyName(endpoint), endpointName);
        // A trailing slash is another address, with a key of its own.
        QVERIFY(AccountKeys::keyName(QUrl("https://friends.example/api/")) != endpointName);
    }

    void generatedKeys() {
        const QRegularExpression form("^[0-9a-f]{64}$");
        const QString first = AccountKeys::generate();
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        // 64 hex digits hold 256 bits, so two equal keys would mean a fixed value rather than
        // chance.
        QVERIFY(AccountKeys::generate() != first);
    }

    void fileStoreCreatesOnlyWhenAsked() {
        QTemporaryDir root;
        const QString directory = root.filePath("Kostkladde/Friends");
        const QString file = directory + "/" + endpointName;
        NoCredentialStore credentials;
        CountingFileSystem fs;
        AccountKeys keys(directory, credentials, Storage(fs));

        // A missing key is no error here, and asking without create must not leave even the parent
        // folder behind.
        const auto none = lookUp(keys, false);
        QVERIFY(none && !none->key);
        QVERIFY(!QDir(root.filePath("Kostkladde")).exists());

        const auto made = lookUp(keys, true);
        QVERIFY(made && made->key);
        QCOMPARE(contentOf(file), made->key->toUtf8());
        // Only the owner may list the directory or read the key.
        QCOMPARE(modeOf(directory), mode_t(0700));
        QCOMPARE(modeOf(file), mode_t(0600));
        // Later lookups have to leave this count alone, so rewriting the file would be noticed
        // even if its content stayed the same.
        const int createdOnce = fs.created;

        const auto again = lookUp(keys, true);
        QVERIFY(again && again->key);
        QCOMPARE(*again->key, *made->key);
        QCOMPARE(fs.created, createdOnce);
        const auto read = lookUp(keys, false);
        QVERIFY(read && read->key == made->key);

        // Another address gets its own file.
        const auto other = lookUp(keys, true, QUrl("https://friends.example/api/"));
        QVERIFY(other && other->key && *other->key != *made->key);
        QCOMPARE(QDir(directory).entryList(QDir::Files).size(), 2);
    }

    void storedFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("failure"); // empty: the content is the key
        QTest::newRow("key") << someKey.toUtf8() << "";
        // The file must hold the 64 characters and nothing else; a trailing line break is not
        // trimmed away.
        QTest::newRow("key and line break") << (someKey + "\n").toUtf8() << openFailed;
        QTest::newRow("63 characters") << someKey.left(63).toUtf8() << openFailed;
        QTest::newRow("empty") << QByteArray() << openFailed;
        QTest::newRow("upper case") << someKey.toUpper().toUtf8() << openFailed;
        QTest::newRow("64 other characters") << QByteArray(64, 'z') << openFailed;
        // The byte 0xff never occurs in UTF-8. The length is right, so a check of the length alone
        // would let this row through.
        QTest::newRow("not UTF-8") << QByteArray(64, '\xff') << openFailed;
    }
    void storedFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, failure);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("Friends"));
        QFile file(root.filePath("Friends/" + endpointName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        NoCredentialStore credentials;
        AccountKeys keys(root.filePath("Friends"), credentials);
        // With create set, an unusable file still has to give the error. A new key in its place
        // would destroy whatever could be recovered from the old one.
        for (const bool create : {false, true}) {
            const auto result = lookUp(keys, create);
            if (failure.isEmpty()) {
                QVERIFY(result && result->key);
                QCOMPARE(*result->key, QString::fromUtf8(content));
            } else {
                QVERIFY(!result);
                QCOMPARE(result.error().message, failure);
            }
        }
        QCOMPARE(contentOf(file.fileName()), content); // never replaced
    }

    void keyFileIsADirectory() {
        QTemporaryDir root;
        // A directory where the key file belongs cannot be read as a file.
        QVERIFY(QDir(root.path()).mkpath("Friends/" + endpointName));
        NoCredentialStore credentials;
        AccountKeys keys(root.filePath("Friends"), credentials);
        const auto result = lookUp(keys, true);
        QVERIFY(!result);
        // Just the start is compared, as the reason after the colon comes from the system.
        QVERIFY(result.error().message.startsWith("Die Datei konnte nicht gelesen werden: "));
    }

    void directoryCannotBeMade() {
        QTemporaryDir root;
        NoCredentialStore credentials;
        CountingFileSystem fs;
        fs.mkdirFailure = ENOSPC;
        AccountKeys keys(root.filePath("Kostkladde/Friends"), credentials, Storage(fs));
        const auto result = lookUp(keys, true);
        QVERIFY(!result);
        QCOMPARE(result.error().message,
                 "Der Ordner konnte nicht angelegt werden: Kein Speicherplatz mehr frei.");
        // Once the directory fails, no attempt to create the key file may follow.
        QCOMPARE(fs.created, 0);
    }

    void fileCannotBeRead() {
        // A key directory under a file: not a missing key but a failed read.
        QTemporaryDir root;
        // A plain file stands where the folder should be, so opening the path fails with ENOTDIR
        // instead of ENOENT. Taken for a missing key, it would lead to an attempt to make one.
        QFile blocker(root.filePath("Kostkladde"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        NoCredentialStore credentials;
        AccountKeys keys(root.filePath("Kostkladde/Friends"), credentials);
        const auto result = lookUp(keys, true);
        QVERIFY(!result);
        QCOMPARE(result.error().message,
                 "Die Datei konnte nicht gelesen werden: Ein Teil des Pfads ist kein Ordner.");
    }

    void credentialStore_data() {
        QTest::addColumn<int>("readStatus");
        QTest::addColumn<int>("writeStatus");
        QTest::addColumn<QString>("stored"); // in the credential store before
        QTest::addColumn<bool>("fileBefore");
        QTest::addColumn<QString>("outcome"); // "stored", "made", "file" or a message
        QTest::addColumn<bool>("inStore");    // a new key ends up in the store
        QTest::addColumn<bool>("fileAfter");

        const int done = int(Status::done);
        QTest::newRow("key in the store")
            << done << done << someKey << false << "stored" << false << false;
        QTest::newRow("new key goes to the store")
            << done << done << "" << false << "made" << true << false;
        // An existing file wins over making a new key, and its key is not copied into the store.
        QTest::newRow("key file from before the store")
            << done << done << "" << true << "file" << false << true;
        // Unavailable means that there is no store to ask, so the new key goes into a file.
        QTest::newRow("no store: file") << int(Status::unavailable) << int(Status::unavailable)
                                        << "" << false << "made" << false << true;
        // Unlike an unavailable store, a failing one does not lead to the file: it may hold a key
        // that could not be read, and a new one would compete with it.
        QTest::newRow("store refuses to read")
            << int(Status::failed) << done << "" << false << openFailed << false << false;
        // A key the store would not take is not put into a file instead; the lookup fails and
        // nothing is left behind.
        QTest::newRow("store refuses to write")
            << done << int(Status::failed) << "" << false << setupFailed << false << false;
        // The entry is not 64 hex digits. It is refused just like a damaged key file.
        QTest::newRow("store holds no key")
            << done << done << "geheim" << false << openFailed << false << false;
    }
    void credentialStore() {
        QFETCH(int, readStatus);
        QFETCH(int, writeStatus);
        QFETCH(QString, stored);
        QFETCH(bool, fileBefore);
        QFETCH(QString, outcome);
        QFETCH(bool, inStore);
        QFETCH(bool, fileAfter);

        QTemporaryDir root;
        const QString directory = root.filePath("Friends");
        const QString file = directory + "/" + endpointName;
        // Turns "00112233..." into "ff112233...", still a valid key but different from someKey, so
        // the result shows which source it came from.
        const QString fileKey = QString(someKey).replace('0', 'f');
        if (fileBefore) {
            QVERIFY(QDir(root.path()).mkpath("Friends"));
            // The file object ends with this block, which flushes and closes it before the lookup
            // reads the file.
            QFile keyFile(file);
            QVERIFY(keyFile.open(QIODevice::WriteOnly));
            keyFile.write(fileKey.toUtf8());
        }
        FakeCredentialStore credentials;
        credentials.readStatus = Status(readStatus);
        credentials.writeStatus = Status(writeStatus);
        if (!stored.isEmpty())
            credentials.entries.insert(endpointName, stored);
        AccountKeys keys(directory, credentials);

        const auto result = lookUp(keys, true);
        if (outcome == "stored" || outcome == "made" || outcome == "file") {
            QVERIFY(result && result->key);
            if (outcome == "stored")
                QCOMPARE(*result->key, stored);
            if (outcome == "file")
                QCOMPARE(*result->key, fileKey);
            // A made key cannot be predicted, so it is only checked to be neither of the two known
            // ones.
            if (outcome == "made")
                QVERIFY(*result->key != someKey && *result->key != fileKey);
        } else {
            QVERIFY(!result);
            QCOMPARE(result.error().message, outcome);
        }
        // An entry the test itself put there does not count: with stored set, this is false
        // although the store contains the name.
        QCOMPARE(credentials.entries.contains(endpointName) && stored.isEmpty(), inStore);
        if (inStore)
            QCOMPARE(credentials.entries.value(endpointName), *result->key);
        QCOMPARE(QFile::exists(file), fileAfter);
        if (fileAfter && !fileBefore)
            QCOMPARE(contentOf(file), result->key->toUtf8());

        // The second call finds the same key and stores nothing more.
        if (result) {
            const int writes = credentials.writes;
            const auto again = lookUp(keys, true);
            QVERIFY(again && again->key == result->key);
            QCOMPARE(credentials.writes, writes);
        }
    }

    void keychainWithoutSessionBus() {
        // Without a reachable session bus the system's store reports itself unavailable
        // (quickly), so the key file is used.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kostkladde-test-bus");
        // The variable is set before the store is used and stays set for the rest of the process.
        // Test functions run in the order of declaration, so one added below this would see it
        // too.
        KeychainStore keychain;
        const auto read = QCoro::waitFor(keychain.read(endpointName));
        QCOMPARE(int(read.status), int(Status::unavailable));
    }
};

// Creates a QCoreApplication, which gives the event loop QCoro::waitFor() needs without asking for
// a display.
QTEST_GUILESS_MAIN(TestAccountKey)
#include "tst_accountkey.moc"
