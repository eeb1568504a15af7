/*
 * Drives the friends screen and the recipe sheet through real sessions and checks both what they
 * show and which HTTP requests result. Most tests build a Fixture: answers are queued on the
 * scripted server, a screen method starts an operation, idle() waits for the session to finish,
 * and the recorded requests are compared. The QR tests paint the item into an image and check its
 * pixels or read it back. The service tests at the end share two sessions and two diaries held by
 * the test class, and the later ones use the profile and friendship left by the earlier ones.
 */
#include "accountkey.h"
#include "diary.h"
#include "friendlistmodel.h"
#include "friendsscreen.h"
#include "friendsserver.h"
#include "friendssession.h"
#include "server/twophones.h"
#include "mainwindow.h"
#include "networkthreads.h"
#include "qrcodeitem.h"
#include "sendrecipescreen.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <ZXing/ReadBarcode.h>
#include <csignal>
#include <memory>

// Pulls the statically linked QML module into this program and registers it, so that the "import
// Kostkladde" in qmlBindsTheScreens() can be resolved.
Q_IMPORT_QML_PLUGIN(KostkladdePlugin)

// The friends tab and the sheet "Rezept an Freunde" over a real FriendsSession: against the
// scripted service of tests/friends (which records what the screens made the session send)
// and against the service program itself.

namespace {

const QString key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const QByteArray ok = R"({"ok":true})";
// Tests rely on these values: f1 is the friend that recipes are sent to, and the code ABCD1234EF56
// is the one expected as KK-ABCD-1234-EF56.
const QByteArray snapshotJson =
    R"({"me":{"name":"Anna","code":"ABCD1234EF56"},"friends":[{"id":"f1","name":"Ben"}],)"
    R"("requests":[{"id":"r1","name":"Cem"}],)"
    R"("inbox":[{"id":"i1","sender":"Ben","name":"Linsensuppe"}]})";
// A profile without friends, which is different from having no state at all; sheetWithoutFriends()
// covers both.
const QByteArray lonelyJson =
    R"({"me":{"name":"Anna","code":"ABCD1234EF56"},"friends":[],"requests":[],"inbox":[]})";
// Operations end within the session's deadline; the waits only keep a broken test from
// hanging.
constexpr int wait = 40000;

using TwoPhones::soup;

// Builds a session from explicit options. Without an endpoint the session counts as not
// configured. The default deadline is read from a default-constructed Options, so tests that pass
// none run with the session's own value.
std::unique_ptr<FriendsSession>
makeSession(std::optional<QUrl> endpoint, std::optional<QSslConfiguration> tls,
            const QString& keyDirectory,
            std::chrono::milliseconds deadline = FriendsSession::Options().deadline) {
    FriendsSession::Options options;
    options.endpoint = std::move(endpoint);
    options.keyDirectory = keyDirectory;
    options.credentials = std::make_shared<NoCredentialStore>();
    options.tls = std::move(tls);
    options.deadline = deadline;
    return std::make_unique<FriendsSession>(std::move(options));
}

// Writes the account key for `endpoint`, so that the session asks the service at once.
void writeKey(const QString& directory, const QUrl& endpoint) {
    // The directory has to exist first, because opening a QFile does not create its parent
    // folders.
    QDir().mkpath(directory);
    // The file name is derived from the endpoint, so the URL given here must be the same one that
    // the session is made with; otherwise the session would look for a key under another name.
    QFile file(QDir(directory).filePath(AccountKeys::keyName(endpoint)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(key.toUtf8());
}

// The scripted service, a session with a key for it, the screens over that session and a
// diary holding soup().
struct Fixture {
    // Members are destroyed in reverse order: the sheet and the screen go first, then the diary,
    // the session and the server, and the directory last. The raw pointers set in the constructor
    // therefore stay valid for as long as the screens exist, unless a test resets the session
    // itself.
    QTemporaryDir root;
    FriendsServer server;
    std::unique_ptr<FriendsSession> session;
    std::unique_ptr<Diary> diary;
    FriendsScreen screen;
    SendRecipeScreen sheet;

    explicit Fixture(const TestCertificate& certificate) : server(certificate) {
        // The key is written before the session is made, and for the same URL, so that the session
        // finds it and has something to ask the service with.
        writeKey(keyDirectory(), server.url("/api"));
        session = makeSession(server.url("/api"), certificate.trust(), keyDirectory());
        diary = std::make_unique<Diary>(root.filePath("Kostkladde/Diary.json"));
        (void)diary->change([](Backup& data) { data.recipes.append(soup()); });
        screen.setSession(session.get());
        screen.setDiary(diary.get());
        sheet.setSession(session.get());
        sheet.setDiary(diary.get());
        // Names the recipe appended to the diary above; the delivery sent later carries that
        // recipe's content.
        sheet.setRecipeId(soup().id);
    }

    QString keyDirectory() const { return root.filePath("Kostkladde/Friends"); }

    // Waits for the running operation to end.
    bool idle() {
        // Runs the event loop while waiting, which lets the replies arrive. Returns true at once
        // when nothing is running, and false if the session is still busy after 40 seconds.
        return QTest::qWaitFor([&] { return !session->busy(); }, wait);
    }

    // Brings the screen to a loaded state. The answer is queued before the refresh that consumes
    // it, and the recorded request is dropped at the end, so a test can count its own requests
    // from index 0. A QVERIFY that fails in here leaves only this helper; the calling test runs
    // on, already marked as failed.
    void loadState(const QByteArray& json = snapshotJson) {
        server.answer(200, json);
        screen.refresh();
        QVERIFY(idle());
        QVERIFY(screen.hasState());
        server.requests.clear();
    }
};

// Reads one role over all rows, top to bottom, through data() as a view would. A role without a
// value comes out as an empty string.
QStringList column(const FriendListModel& model, int role) {
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.data(model.index(row), role).toString());
    return values;
}

// The "id" member of a request body.
QString deliveryId(const FriendsServer::Request& request) {
    // A body that is not JSON, or has no id, gives an empty string. Two such results would compare
    // equal, so callers also check the form of the id or that it is not empty.
    return QJsonDocument::fromJson(request.body).object().value("id").toString();
}

// What a reader makes of `image`, with a white quiet zone added around it, as the screen
// draws one.
ZXing::Result readBack(const QImage& image) {
    // The 48 extra pixels are 24 on each side, matching the position at which the image is drawn
    // below.
    QImage framed(image.width() + 48, image.height() + 48, QImage::Format_Grayscale8);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.drawImage(24, 24, image);
    // Painting has to be finished before the pixels are read directly from memory.
    painter.end();
    // The view does not own the pixels, so framed must outlive the call. The line length is passed
    // explicitly because QImage pads its rows to multiples of four bytes: a 29-pixel image framed
    // to 77 pixels takes 80 bytes per row.
    return ZXing::ReadBarcode(ZXing::ImageView(framed.constBits(), framed.width(), framed.height(),
                                               ZXing::ImageFormat::Lum,
                                               int(framed.bytesPerLine())));
}

// The item painted into an image of `side` device pixels at `scale` device pixels per point.
QImage rendered(QrCodeItem& item, qreal side, qreal scale) {
    // The item is sized in points while the image is in device pixels: 240 pixels at scale 1.5
    // make an item of 160 points.
    item.setSize(QSizeF(side / scale, side / scale));
    QImage image{int(side), int(side), QImage::Format_RGB32};
    // Red is neither of the symbol's colours, so a pixel that the item leaves unpainted is noticed
    // by the tests that expect pure black or white.
    image.fill(Qt::red);
    QPainter painter(&image);
    // Gives paint() the transform it would meet on a high-density screen, from which it has to
    // work out the device pixels.
    painter.scale(scale, scale);
    item.paint(&painter);
    return image;
}

} // namespace

// The test functions are defined below the class: moc misreads raw string literals in it.
class TestUiFriends : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs the slots in the order of their declaration here, with this one before all
    // others and cleanupTestCase() after them. Moving a definition further down changes nothing;
    // moving a declaration does.
    void initTestCase();
    void cleanupTestCase();

    void notConfigured();
    void displayForm_data();
    void displayForm();
    void ownCodeFromTheState();
    void canStart_data();
    void canStart();
    void nothingStartsWhileBusy();
    void nameIsSentAsTyped();
    void codeIsSentAsTyped_data();
    void codeIsSentAsTyped();
    void scanningFillsTheCodeOnly();
    void rowsOfTheState();
    void refusedKeyBringsTheSetupBack();
    void timeoutEndsBusy();
    void shareCopiesTheDisplayForm();
    void goingAwayWhileRunning_data();
    void goingAwayWhileRunning();

    void sheetWithoutFriends_data();
    void sheetWithoutFriends();
    void failedSendIsRetriedWithItsId();
    void everyOpeningHasNewIds();

    void qrCode_data();
    void qrCode();
    void qrCodeWithoutSymbol_data();
    void qrCodeWithoutSymbol();
    void qrModulesStaySharp_data();
    void qrModulesStaySharp();

    void qmlBindsTheScreens();

    // Keep this order: the first registers Anna, the second needs her code and makes Ben her
    // friend, and the third needs that friendship to send a recipe.
    void serviceSetup();
    void serviceRequestBecomesFriend();
    void serviceSendAndSave();

private:
    // The endpoint is set only in initTestCase(), under KK_SERVICE and after the program has
    // printed its address. Without it the service tests skip themselves.
    bool serviceRuns() const { return m_endpoint.has_value(); }

    // Holds the certificates, the service's directory and both users' keys and diaries. As the
    // first member it is destroyed last, after everything that uses files in it.
    QTemporaryDir m_directory;
    TestCertificate m_certificate;
    // The service program and its two users' sessions and screens (Anna and Ben); the
    // service tests build on each other in their order.
    QProcess m_service;
    std::optional<QUrl> m_endpoint;
    // Trust in the service program's own certificate. The scripted server uses m_certificate
    // instead, and the two are not interchangeable.
    std::optional<QSslConfiguration> m_trust;
    std::unique_ptr<FriendsSession> m_anna;
    std::unique_ptr<FriendsSession> m_ben;
    std::unique_ptr<Diary> m_annaDiary;
    std::unique_ptr<Diary> m_benDiary;
};

void TestUiFriends::initTestCase() {
    // Redirects the standard writable locations to test folders, so that code asking for them does
    // not reach the user's real data. It has to come before anything asks for such a path.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_directory.isValid());
    QDir().mkpath(m_directory.filePath("certificates"));
    m_certificate = TestCertificate::make(m_directory.filePath("certificates"));
    QVERIFY2(m_certificate.isValid(), "openssl could not make a test certificate");

#ifdef KK_SERVICE
    // The service program as an operator starts it; it prints the address for the app once
    // it listens, and trusts its own certificate.
    const QString serviceDirectory = m_directory.filePath("service");
    QDir().mkpath(serviceDirectory);
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The real port is
    // then known only from the program's output.
    m_service.start(KK_SERVICE, {"--listen", "127.0.0.1:0", "--directory", serviceDirectory});
    QVERIFY(m_service.waitForStarted());
    QString address;
    // The outer loop waits up to 20 seconds for each new piece of output and ends when none comes
    // or the program exits. The inner one takes complete lines only; half a line stays buffered
    // until the rest arrives.
    while (address.isEmpty() && m_service.waitForReadyRead(20000)) {
        while (m_service.canReadLine()) {
            const QString line = QString::fromUtf8(m_service.readLine()).trimmed();
            // The prefix is 21 characters long, counted after decoding. In UTF-8 it would be 22
            // bytes, because "ü" takes two, so the cut must be made on the QString.
            if (line.startsWith("Adresse für die App: "))
                address = line.mid(21);
        }
    }
    QVERIFY2(address.startsWith("https://127.0.0.1:"), qPrintable(address));
    // Read only after the address has appeared, when the program is up and its certificate is in
    // place.
    QFile certificate(QDir(serviceDirectory).filePath("friends-certificate.pem"));
    QVERIFY(certificate.open(QIODevice::ReadOnly));
    m_trust = FriendsSession::trustFor(certificate.readAll());
    QVERIFY(m_trust);
    m_endpoint = FriendsSession::parseEndpoint(address.toUtf8());
    QVERIFY(m_endpoint);
    m_anna = makeSession(m_endpoint, m_trust, m_directory.filePath("anna/Kostkladde/Friends"));
    m_ben = makeSession(m_endpoint, m_trust, m_directory.filePath("ben/Kostkladde/Friends"));
    m_annaDiary = std::make_unique<Diary>(m_directory.filePath("anna/Kostkladde/Diary.json"));
    m_benDiary = std::make_unique<Diary>(m_directory.filePath("ben/Kostkladde/Diary.json"));
    // Only Ben's diary is given the soup. Anna's gets none here, so the copy that
    // serviceSendAndSave() finds there came through the service.
    QVERIFY(m_benDiary->change([](Backup& data) { data.recipes.append(soup()); }));
#endif
}

// The sessions go first, then their network threads end before the process does (see
// waitForNetworkThreads), then the service program is stopped as the system stops it.
void TestUiFriends::cleanupTestCase() {
    m_anna.reset();
    m_ben.reset();
    QVERIFY(waitForNetworkThreads());
    // In a build without KK_SERVICE the process was never started, and there is nothing to stop.
    if (m_service.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_service.processId()), SIGTERM);
        QVERIFY(m_service.waitForFinished(10000));
        QCOMPARE(m_service.exitCode(), 0);
    }
}

// Without an address of the service only the waiting text shows, and appearing asks nothing.
void TestUiFriends::notConfigured() {
    QTemporaryDir root;
    const auto session = makeSession(std::nullopt, std::nullopt, root.filePath("Friends"));
    FriendsScreen screen;
    QVERIFY(!screen.configured());
    screen.setSession(session.get());
    // The spies are set up after setSession(), so signals caused by attaching the session are not
    // counted.
    QSignalSpy busy(session.get(), &FriendsSession::busyChanged);
    QSignalSpy refreshing(&screen, &FriendsScreen::refreshingChanged);

    screen.refresh();
    QVERIFY(!screen.configured());
    QVERIFY(!screen.hasState());
    QVERIFY(!screen.busy());
    // Stronger than checking busy() alone: an operation that began and ended within refresh()
    // would have left two signals.
    QCOMPARE(busy.count(), 0);
    QCOMPARE(refreshing.count(), 0);
    // Asking without a configured service must not create the key directory either.
    QVERIFY(!QDir(root.filePath("Friends")).exists());
    QCOMPARE(screen.notConfiguredText(), "Der Freunde-Dienst wird eingerichtet.");
    QCOMPARE(screen.notConfiguredHint(), "Welchen Freunde-Dienst die App nutzt, legt ihre "
                                         "Installation fest; in dieser ist keiner eingetragen.");

    SendRecipeScreen sheet;
    sheet.setSession(session.get());
    sheet.start();
    QCOMPARE(busy.count(), 0);
    QVERIFY(!sheet.hasFriends());
}

void TestUiFriends::displayForm_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("display");
    QTest::newRow("twelve") << "ABCD1234EF56"
                            << "KK-ABCD-1234-EF56";
    // The static function adds its prefix even to an empty code. The screen's displayCode() is
    // empty instead while there is no state, as ownCodeFromTheState() checks.
    QTest::newRow("empty") << ""
                           << "KK-";
    QTest::newRow("five") << "ABCD1"
                          << "KK-ABCD-1";
    // A dash is put before a group, not after one, so exactly four characters end without a
    // trailing dash, while a fifth starts a new group.
    QTest::newRow("four") << "ABCD"
                          << "KK-ABCD";
    QTest::newRow("one") << "A"
                         << "KK-A";
}

void TestUiFriends::displayForm() {
    QFETCH(QString, code);
    QFETCH(QString, display);
    QCOMPARE(FriendsScreen::displayForm(code), display);
    QCOMPARE(FriendsScreen::qrTextFor(code), "kostkladde:friend:" + display);
}

void TestUiFriends::ownCodeFromTheState() {
    Fixture f(m_certificate);
    QCOMPARE(f.screen.displayCode(), QString()); // no state, no code
    QSignalSpy changed(&f.screen, &FriendsScreen::stateChanged);
    f.loadState();
    QVERIFY(changed.count() >= 1);
    QCOMPARE(f.screen.displayCode(), "KK-ABCD-1234-EF56");
    QCOMPARE(f.screen.qrText(), "kostkladde:friend:KK-ABCD-1234-EF56");
}

void TestUiFriends::canStart_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces") << "   " << false;
    QTest::newRow("line breaks and tabs") << " \n\t\r\n " << false;
    QTest::newRow("surrounded") << "  Anna " << true;
    QTest::newRow("plain") << "Anna" << true;
}

// "Profil anlegen" and "Anfrage senden" need more than white space and line breaks.
void TestUiFriends::canStart() {
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    Fixture f(m_certificate);
    QSignalSpy registerChanged(&f.screen, &FriendsScreen::canRegisterChanged);
    QSignalSpy inviteChanged(&f.screen, &FriendsScreen::canInviteChanged);
    f.screen.setName(text);
    f.screen.setCode(text);
    QCOMPARE(f.screen.canRegister(), enabled);
    QCOMPARE(f.screen.canInvite(), enabled);
    // The signal follows the text and not the result: three spaces are a change from the initial
    // empty text and give one signal, although canRegister() stays false. Setting "" changes
    // nothing and gives none.
    QCOMPARE(registerChanged.count(), text.isEmpty() ? 0 : 1);
    QCOMPARE(inviteChanged.count(), text.isEmpty() ? 0 : 1);

    // A press that the disabled button would not allow sends nothing.
    f.screen.registerProfile();
    // With "Anna" the registration above has already made the session busy, so this call is
    // dropped. With blank text neither call starts anything, which is why busy() equals enabled in
    // both cases.
    f.screen.invite();
    QCOMPARE(f.session->busy(), enabled);
    QVERIFY(f.idle());
    if (!enabled)
        QVERIFY(f.server.requests.isEmpty());
}

// While an operation runs, both buttons are off, and a second start is dropped.
void TestUiFriends::nothingStartsWhileBusy() {
    Fixture f(m_certificate);
    f.screen.setName("Anna");
    f.screen.setCode("ABCD1234EF56");
    QSignalSpy busy(&f.screen, &FriendsScreen::busyChanged);
    f.server.answer(200, snapshotJson);
    f.screen.refresh();
    // The operation counts as running as soon as refresh() returns, before the event loop has
    // turned. The calls below therefore meet a busy session for certain.
    QVERIFY(f.screen.busy());
    QVERIFY(f.screen.refreshing());
    QVERIFY(!f.screen.canRegister());
    QVERIFY(!f.screen.canInvite());
    f.screen.invite();
    f.screen.refresh();
    QVERIFY(f.idle());
    // The screen's own flag may fall slightly after the session's, so it is given time instead of
    // being checked at once.
    QTRY_VERIFY(!f.screen.refreshing());
    QCOMPARE(f.server.requests.size(), 1);
    QCOMPARE(f.server.requests.first().line(), "GET /api/v1/state");
    QVERIFY(f.screen.canRegister());
    QVERIFY(f.screen.canInvite());
    // One change to busy and one back. A start that had been queued instead of dropped would add
    // another pair.
    QCOMPARE(busy.count(), 2);
}

void TestUiFriends::nameIsSentAsTyped() {
    Fixture f(m_certificate);
    // Answers are used in the order they are queued: this one for the profile request, the next
    // for the state that the session loads after it.
    f.server.answer(200, R"({"name":"Anna","code":"ABCD1234EF56"})");
    f.server.answer(200, snapshotJson);
    f.screen.setName("  Anna ");
    f.screen.registerProfile();
    QVERIFY(f.idle());
    QCOMPARE(f.server.requests.size(), 2);
    QCOMPARE(f.server.requests[0].line(), "POST /api/v1/profile");
    // The surrounding spaces go out unchanged. canRegister() disregards them only when deciding
    // whether there is a name at all.
    QCOMPARE(f.server.requests[0].body, FriendsJson::nameBody("  Anna "));
    QVERIFY(f.screen.hasState());
    QCOMPARE(f.screen.name(), "  Anna "); // kept after the operation
}

void TestUiFriends::codeIsSentAsTyped_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("display form") << "KK-ABCD-1234-EF56";
    QTest::newRow("raw code") << "abcd1234ef56";
    QTest::newRow("scanned text") << " kostkladde:friend:KK-ABCD-1234-EF56\n";
}

void TestUiFriends::codeIsSentAsTyped() {
    QFETCH(QString, code);
    Fixture f(m_certificate);
    f.loadState();
    f.server.answer(200, ok);
    f.screen.setCode(code);
    f.screen.invite();
    QVERIFY(f.idle());
    // An invitation is a single request; unlike registering or responding, it is not followed by a
    // reload of the state.
    QCOMPARE(f.server.requests.size(), 1);
    QCOMPARE(f.server.requests[0].line(), "POST /api/v1/requests");
    // The screen does not normalise the code: lower case, the scanned prefix and even the line
    // break at the end of the third row reach the request body.
    QCOMPARE(f.server.requests[0].body, FriendsJson::inviteBody(code));
    QCOMPARE(f.screen.notice(), "Freundesanfrage verschickt.");
    QVERIFY(f.screen.hasNotice());
    QCOMPARE(f.screen.code(), code);
}

void TestUiFriends::scanningFillsTheCodeOnly() {
    Fixture f(m_certificate);
    f.loadState();
    f.screen.setScanning(true);
    QVERIFY(f.screen.scanning());
    // Set up after scanning was switched on, so the one signal expected below is the switching off
    // by takeScanned().
    QSignalSpy scanning(&f.screen, &FriendsScreen::scanningChanged);
    f.screen.takeScanned("kostkladde:friend:KK-0000-1111-2222");
    QCOMPARE(f.screen.code(), "kostkladde:friend:KK-0000-1111-2222");
    QVERIFY(!f.screen.scanning());
    QCOMPARE(scanning.count(), 1);
    QVERIFY(!f.session->busy());
    // Lets pending events run once, so that a request started with a delay would be seen by the
    // next check.
    QTest::qWait(0);
    QVERIFY(f.server.requests.isEmpty());
}

// The three lists in the service's order, with ids for the buttons.
void TestUiFriends::rowsOfTheState() {
    Fixture f(m_certificate);
    // The rows are deliberately in neither name nor id order: Zoe (f2) comes before Ben (f1). A
    // model that sorted them would fail the comparisons below.
    f.loadState(R"({"me":{"name":"Anna","code":"ABCD1234EF56"},)"
                R"("friends":[{"id":"f2","name":"Zoe"},{"id":"f1","name":"Ben"}],)"
                R"("requests":[{"id":"r1","name":"Cem"}],"inbox":[)"
                R"({"id":"i2","sender":"Zoe","name":"Brot"},)"
                R"({"id":"i1","sender":"Ben","name":"Linsensuppe"}]})");
    using Role = FriendListModel::Role;
    QCOMPARE(column(*f.screen.friends(), Role::IdRole), QStringList({"f2", "f1"}));
    QCOMPARE(column(*f.screen.friends(), Role::NameRole), QStringList({"Zoe", "Ben"}));
    QCOMPARE(column(*f.screen.friends(), Role::DetailRole), QStringList({"", ""}));
    QCOMPARE(column(*f.screen.requests(), Role::ItemIdRole), QStringList({"r1"}));
    QCOMPARE(column(*f.screen.requests(), Role::NameRole), QStringList({"Cem"}));
    QCOMPARE(column(*f.screen.inbox(), Role::IdRole), QStringList({"i2", "i1"}));
    QCOMPARE(column(*f.screen.inbox(), Role::NameRole), QStringList({"Brot", "Linsensuppe"}));
    QCOMPARE(column(*f.screen.inbox(), Role::DetailRole), QStringList({"Von Zoe", "Von Ben"}));
    // QML delegates reach the values by these names, so a renamed role would break them without a
    // compile error.
    const QHash<int, QByteArray> roles = f.screen.inbox()->roleNames();
    QCOMPARE(roles.value(Role::IdRole), "id");
    QCOMPARE(roles.value(Role::NameRole), "name");
    QCOMPARE(roles.value(Role::DetailRole), "detail");

    // Declining reloads the state: the request row goes, the others stay.
    QSignalSpy removed(f.screen.requests(), &QAbstractItemModel::rowsRemoved);
    // Counts removed rows, despite its name. Zero means that no friend row was taken out while the
    // request row went, so an unchanged list is not emptied and refilled on a reload.
    QSignalSpy friendsReset(f.screen.friends(), &QAbstractItemModel::rowsRemoved);
    f.server.answer(200, ok);
    // The reload that follows the DELETE. It leaves the inbox empty as well, which the last check
    // of this test relies on.
    f.server.answer(200, R"({"me":{"name":"Anna","code":"ABCD1234EF56"},)"
                         R"("friends":[{"id":"f2","name":"Zoe"},{"id":"f1","name":"Ben"}],)"
                         R"("requests":[],"inbox":[]})");
    f.screen.respond("r1", false);
    QVERIFY(f.idle());
    QCOMPARE(f.server.requests[0].line(), "DELETE /api/v1/requests/r1");
    QCOMPARE(f.screen.requests()->rowCount(), 0);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(friendsReset.count(), 0);
    QCOMPARE(f.screen.friends()->rowCount(), 2);
    QCOMPARE(f.screen.inbox()->rowCount(), 0);
}

// A 401 answer drops the state: the setup section shows again and the lists are empty.
void TestUiFriends::refusedKeyBringsTheSetupBack() {
    Fixture f(m_certificate);
    f.loadState();
    // Nothing is queued for this refresh, so the empty script answers 500. That leaves the state
    // loaded above in place, and hasFriends() is still true below; only the 401 that follows drops
    // it.
    f.sheet.start();
    QVERIFY(f.idle());
    f.server.requests.clear();
    QVERIFY(f.sheet.hasFriends());
    QSignalSpy changed(&f.screen, &FriendsScreen::stateChanged);
    f.server.answer(401, R"({"error":"Unbekannter Schlüssel."})");
    f.screen.refresh();
    QVERIFY(f.idle());
    QVERIFY(!f.screen.hasState());
    QVERIFY(changed.count() >= 1);
    QCOMPARE(f.screen.requests()->rowCount(), 0);
    QCOMPARE(f.screen.friends()->rowCount(), 0);
    QCOMPARE(f.screen.inbox()->rowCount(), 0);
    QCOMPARE(f.screen.displayCode(), QString());
    // The sheet was not started again: it follows the state of the session it shares with the
    // screen.
    QVERIFY(!f.sheet.hasFriends());
    QCOMPARE(f.sheet.friends()->rowCount(), 0);
}

// A service that takes the connection and never answers: the operation ends at the
// session's deadline, with a notice, and the screen is usable again.
void TestUiFriends::timeoutEndsBusy() {
    QTemporaryDir root;
    QTcpServer silent;
    // The connection is accepted, but nothing ever answers the TLS handshake, so neither an error
    // nor a reply ends the operation.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QUrl endpoint(QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort()));
    // Without a key the refresh would have nothing to ask and could end without touching the
    // network, and the deadline would not be tested.
    writeKey(root.filePath("Friends"), endpoint);
    // A deadline of 300 ms keeps the test short; the 40 seconds of wait are only the upper limit
    // for noticing it.
    const auto session = makeSession(endpoint, m_certificate.trust(), root.filePath("Friends"),
                                     std::chrono::milliseconds(300));
    FriendsScreen screen;
    screen.setSession(session.get());
    QSignalSpy notice(&screen, &FriendsScreen::noticeChanged);
    screen.refresh();
    QVERIFY(screen.busy());
    QVERIFY(screen.refreshing());
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy(), wait);
    QTRY_VERIFY(!screen.refreshing());
    QCOMPARE(screen.notice(), "Der Freunde-Dienst hat nicht rechtzeitig geantwortet.");
    QVERIFY(screen.hasNotice());
    QVERIFY(notice.count() >= 1);
}

void TestUiFriends::shareCopiesTheDisplayForm() {
    Fixture f(m_certificate);
    f.screen.shareCode(); // no code yet
    QCOMPARE(f.screen.copiedText(), QString());
    f.loadState();
    QSignalSpy copied(&f.screen, &FriendsScreen::copiedTextChanged);
    f.screen.shareCode();
    QCOMPARE(QGuiApplication::clipboard()->text(), "KK-ABCD-1234-EF56");
    QCOMPARE(f.screen.copiedText(), "Code kopiert.");
    f.screen.clearCopied();
    QCOMPARE(f.screen.copiedText(), QString());
    // One change when the text appears and one when it is cleared. The first shareCode() came
    // before the spy and is covered by the check for an empty text.
    QCOMPARE(copied.count(), 2);
}

void TestUiFriends::goingAwayWhileRunning_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("friends screen") << "screen";
    QTest::newRow("send sheet") << "sheet";
    QTest::newRow("session") << "session";
}

// A screen that goes away while its operation runs is not touched when it ends; a session
// that goes away ends the operation, and the screen's refresh with it.
void TestUiFriends::goingAwayWhileRunning() {
    QFETCH(QString, what);
    Fixture f(m_certificate);
    f.loadState();
    f.sheet.start();
    QVERIFY(f.idle());
    // These live beside the fixture's own screens on the same session, so one can be deleted in
    // mid-operation while others are still attached.
    auto screen = std::make_unique<FriendsScreen>();
    auto sheet = std::make_unique<SendRecipeScreen>();
    screen->setSession(f.session.get());
    sheet->setSession(f.session.get());
    sheet->setDiary(f.diary.get());
    sheet->setRecipeId(soup().id);
    sheet->start(); // its refresh gets the 500 answer of an empty script
    QVERIFY(f.idle());
    // Queued for the operation started next: a delivery needs a plain ok, a refresh a whole state.
    f.server.answer(200, what == "sheet" ? ok : snapshotJson);
    if (what == "sheet")
        sheet->send("f1");
    else
        screen->refresh();
    QVERIFY(f.session->busy());
    if (what == "screen")
        screen.reset();
    else if (what == "sheet")
        sheet.reset();
    else
        f.session.reset();
    // In the "session" row there is no session left for idle() to ask. In the others the operation
    // must still run to its end without the deleted screen.
    if (f.session)
        QVERIFY(f.idle());
    if (screen) {
        QTRY_VERIFY(!screen->refreshing());
        QVERIFY(!screen->busy());
        // Nobody calls setSession(nullptr) here; the screen has to notice by itself that its
        // session was destroyed, and then no longer counts as configured.
        QCOMPARE(screen->configured(), what != "session");
    }
}

void TestUiFriends::sheetWithoutFriends_data() {
    QTest::addColumn<QByteArray>("state");
    // A JSON null is the service's answer for a key without a profile. The sheet must treat it
    // like a profile with an empty friends list.
    QTest::newRow("no state") << QByteArray("null");
    QTest::newRow("no friends") << lonelyJson;
}

void TestUiFriends::sheetWithoutFriends() {
    QFETCH(QByteArray, state);
    Fixture f(m_certificate);
    f.server.answer(200, state);
    f.sheet.start();
    QVERIFY(f.sheet.busy());
    QVERIFY(f.idle());
    QCOMPARE(f.server.requests.size(), 1);
    QVERIFY(!f.sheet.hasFriends());
    QCOMPARE(f.sheet.friends()->rowCount(), 0);
    QCOMPARE(f.sheet.emptyText(), "Füge zuerst im Bereich Freunde einen bestätigten Freund hinzu.");
    // An id that is not in the friends list starts nothing, even though the recipe and the diary
    // are set.
    f.sheet.send("f1");
    QVERIFY(!f.session->busy());
}

// A failed delivery leaves the sheet open with the failure; the retry carries the id of the
// first attempt, and its success closes the sheet.
void TestUiFriends::failedSendIsRetriedWithItsId() {
    Fixture f(m_certificate);
    f.server.answer(200, snapshotJson);
    f.sheet.start();
    QVERIFY(f.idle());
    QVERIFY(f.sheet.hasFriends());
    QCOMPARE(column(*f.sheet.friends(), FriendListModel::NameRole), QStringList({"Ben"}));
    f.server.requests.clear();

    QSignalSpy sent(&f.sheet, &SendRecipeScreen::sent);
    f.server.answer(503, R"({"error":"Der Dienst wird gewartet."})");
    f.sheet.send("f1");
    QVERIFY(f.sheet.busy());
    QVERIFY(f.idle());
    // Gives a late sent() signal the chance to arrive before its absence is checked.
    QTest::qWait(0);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(f.sheet.notice(), "Der Dienst wird gewartet.");
    QVERIFY(f.sheet.hasNotice());
    // The map goes from friend id to delivery id. The entry outlives the failure, and that is how
    // the second send("f1") comes to use the same id.
    QCOMPARE(f.sheet.deliveries().size(), 1);

    f.server.answer(200, ok);
    f.sheet.send("f1");
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, wait);
    QCOMPARE(f.sheet.notice(), "Rezept an Ben verschickt.");
    QCOMPARE(f.server.requests.size(), 2);
    for (const auto& request : f.server.requests) {
        QCOMPARE(request.line(), "POST /api/v1/inbox");
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value("recipient").toString(), "f1");
        // The recipe sits one level down, inside an envelope that is itself the member "recipe" of
        // the request.
        QCOMPARE(body.value("recipe")["recipe"]["name"].toString(), "Linsensuppe");
    }
    const QString first = deliveryId(f.server.requests[0]);
    QCOMPARE(deliveryId(f.server.requests[1]), first);
    // A lower-case UUID without braces. \A and \z match only the real ends of the text, whereas $
    // would also accept a line break at the end.
    QVERIFY2(
        QRegularExpression("\\A[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\z")
            .match(first)
            .hasMatch(),
        qPrintable(first));
    // Success does not remove the entry; the next start() does, as everyOpeningHasNewIds() shows.
    QCOMPARE(f.sheet.deliveries().value("f1"), first);
}

// Each opening of the sheet starts with no ids: sending again later is a new delivery.
void TestUiFriends::everyOpeningHasNewIds() {
    Fixture f(m_certificate);
    QStringList ids;
    for (int opening = 0; opening < 2; ++opening) {
        f.server.answer(200, snapshotJson);
        f.sheet.start();
        // Checked before the refresh has ended: start() itself empties the map. In the second
        // round it would otherwise still hold the id for f1 from the first.
        QVERIFY(f.sheet.deliveries().isEmpty());
        QVERIFY(f.idle());
        // Drops the recorded state request, so that the delivery is request 0.
        f.server.requests.clear();
        f.server.answer(200, ok);
        f.sheet.send("f1");
        QVERIFY(f.idle());
        QCOMPARE(f.server.requests.size(), 1);
        ids.append(deliveryId(f.server.requests[0]));
    }
    QCOMPARE(ids.size(), 2);
    // Two empty strings or two unreadable bodies must not pass for ids, so the first is checked
    // before the comparison.
    QVERIFY(!ids[0].isEmpty());
    QVERIFY(ids[0] != ids[1]);
}

void TestUiFriends::qrCode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modules");
    // 35 bytes are more than version 2 holds at level M (26): version 3.
    QTest::newRow("friend code") << "kostkladde:friend:KK-ABCD-1234-EF56" << 29;
    // A QR symbol of version v has 17 + 4v modules per side. Three bytes fit version 1, hence 21;
    // version 3 gives the 29 of the other rows.
    QTest::newRow("short") << "KK-" << 21;
    // These 26 characters are 30 bytes in UTF-8, as "ë" takes two and the emoji four. Counted as
    // characters they would still fit the 26 bytes of version 2.
    QTest::newRow("beyond ASCII") << "kostkladde:friend:KK-Zoë-🍲" << 29;
}

// The symbol reads back as the text, at level M.
void TestUiFriends::qrCode() {
    QFETCH(QString, text);
    QFETCH(int, modules);
    QrCodeItem item;
    QSignalSpy changed(&item, &QrCodeItem::symbolChanged);
    item.setText(text);
    QVERIFY(item.available());
    QCOMPARE(item.modules(), modules);
    QCOMPARE(changed.count(), 1);
    const ZXing::Result result = readBack(rendered(item, 160, 1));
    QVERIFY(result.isValid());
    QCOMPARE(QString::fromStdString(result.text()), text);
    QCOMPARE(QString::fromStdString(result.ecLevel()), "M");
    QVERIFY(result.format() == ZXing::BarcodeFormat::QRCode);
}

void TestUiFriends::qrCodeWithoutSymbol_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    // Even the largest symbol, version 40, holds no more than 2331 bytes at level M.
    QTest::newRow("too long") << QString(4000, u'x');
}

// Nothing is drawn in place of a symbol that could not be made.
void TestUiFriends::qrCodeWithoutSymbol() {
    QFETCH(QString, text);
    QrCodeItem item;
    // Starts with a valid symbol, so the test also shows that the old one is dropped and not left
    // standing.
    item.setText("KK-");
    item.setText(text);
    QVERIFY(!item.available());
    QCOMPARE(item.modules(), 0);
    // The image starts out red, so the white expected below shows that the item paints its
    // background even without a symbol.
    const QImage image = rendered(item, 50, 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
}

void TestUiFriends::qrModulesStaySharp_data() {
    QTest::addColumn<qreal>("side");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("cell");
    // 29 modules: the largest whole number of device pixels per module, centred.
    QTest::newRow("160 points") << 160.0 << 1.0 << 5;
    QTest::newRow("160 points at 2x") << 320.0 << 2.0 << 11;
    // 240 / 29 is 8.27, so 8 device pixels. Rounding in points instead would give 160 / 29 = 5
    // points, or 7.5 pixels, and blurred edges.
    QTest::newRow("160 points at 1.5x") << 240.0 << 1.5 << 8;
    QTest::newRow("one pixel per module") << 29.0 << 1.0 << 1;
}

// Every module is a square of whole device pixels in pure black or white, the same size
// everywhere, with the symbol centred.
void TestUiFriends::qrModulesStaySharp() {
    QFETCH(qreal, side);
    QFETCH(qreal, scale);
    QFETCH(int, cell);
    QrCodeItem item;
    item.setText("kostkladde:friend:KK-ABCD-1234-EF56");
    QCOMPARE(item.modules(), 29);
    const QImage image = rendered(item, side, scale);
    // What the modules leave over is split between both sides, rounded down on the left and top:
    // 160 - 5 * 29 = 15 gives an offset of 7, with 8 pixels on the far side.
    const int offset = (int(side) - cell * 29) / 2;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int mx = (x - offset) / cell;
            const int my = (y - offset) / cell;
            // The comparison with offset is needed because integer division rounds towards zero:
            // with offset 7 and cell 5, x = 3 gives -4 / 5 = 0 and would pass for the first
            // module.
            const bool inside = x >= offset && y >= offset && mx < 29 && my < 29;
            // symbol() has one pixel per module. Testing inside first keeps coordinates beyond its
            // edge from being asked for.
            const bool black = inside && item.symbol().pixel(mx, my) == qRgb(0, 0, 0);
            if (image.pixel(x, y) != (black ? qRgb(0, 0, 0) : qRgb(255, 255, 255)))
                QFAIL(qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(readBack(image).isValid());
}

// The screens as the QML files use them: created in QML, given the session from C++, their
// lists and texts bound.
void TestUiFriends::qmlBindsTheScreens() {
    Fixture f(m_certificate);
    f.loadState();
    QQmlEngine engine;
    // Has to be done before the component is loaded, since its imports are resolved then.
    MainWindowComponent::addModuleImportPath(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Kostkladde
        Item {
            id: root
            required property FriendsSession session
            property FriendsScreen screen: FriendsScreen { session: root.session }
            property SendRecipeScreen sheet: SendRecipeScreen { session: root.session }
            property KkQrCode qr: KkQrCode { width: 160; height: 160; text: screen.qrText }
            property string display: screen.displayCode
            property int requests: screen.requests.count
            property int inbox: screen.inbox.count
            property bool hasFriends: sheet.hasFriends
            property int modules: qr.available ? qr.modules : 0
        })",
                      QUrl("qrc:/test/Friends.qml"));
    // The session is a required property, so it must be supplied at creation and cannot be set
    // afterwards. As the last local declared, root is destroyed before the component, the engine
    // and the fixture.
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{"session", QVariant::fromValue(f.session.get())}}));
    QVERIFY2(root, qPrintable(component.errorString()));
    QCOMPARE(root->property("display").toString(), "KK-ABCD-1234-EF56");
    QCOMPARE(root->property("requests").toInt(), 1);
    QCOMPARE(root->property("inbox").toInt(), 1);
    QCOMPARE(root->property("hasFriends").toBool(), true);
    QCOMPARE(root->property("modules").toInt(), 29);

    // A 401 answer reaches the bindings.
    f.server.answer(401, R"({"error":"Unbekannter Schlüssel."})");
    // Called on the session and not on the QML screen, so the bindings can only have learned of
    // the change through the session.
    f.session->refresh();
    QVERIFY(f.idle());
    QCOMPARE(root->property("display").toString(), QString());
    QCOMPARE(root->property("requests").toInt(), 0);
    QCOMPARE(root->property("hasFriends").toBool(), false);
    // Without a code there is no QR text, and the item falls back to having no symbol.
    QCOMPARE(root->property("modules").toInt(), 0);
}

// The three contents against the service program: before any state, the setup; after
// "Profil anlegen", the own code the service issued.
void TestUiFriends::serviceSetup() {
    if (!serviceRuns())
        QSKIP("built without the friends service");
    FriendsScreen screen;
    screen.setSession(m_anna.get());
    screen.setDiary(m_annaDiary.get());
    QVERIFY(screen.configured());
    // Without a key there is nothing to ask: the refresh may end before refresh() returns.
    QSignalSpy refreshing(&screen, &FriendsScreen::refreshingChanged);
    screen.refresh();
    // Waits for both changes, on and off. Waiting for refreshing() to be false would also succeed
    // if the refresh had never begun.
    QTRY_COMPARE_WITH_TIMEOUT(refreshing.count(), 2, wait);
    QVERIFY(!screen.refreshing());
    QVERIFY(!screen.busy());
    QVERIFY(!screen.hasState()); // no profile yet: the setup section
    QVERIFY(!screen.hasNotice());

    screen.setName(" Anna ");
    QVERIFY(screen.canRegister());
    screen.registerProfile();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy(), wait);
    QVERIFY2(!screen.hasNotice(), qPrintable(screen.notice()));
    QVERIFY(screen.hasState());
    const QString code = m_anna->state()->me.code;
    QVERIFY(QRegularExpression("\\A[0-9A-F]{12}\\z").match(code).hasMatch());
    // The groups are cut out by hand here, so the check does not depend on displayForm().
    QCOMPARE(screen.displayCode(),
             "KK-" + code.mid(0, 4) + "-" + code.mid(4, 4) + "-" + code.mid(8, 4));
    QCOMPARE(screen.qrText(), "kostkladde:friend:" + screen.displayCode());
    QCOMPARE(screen.name(), " Anna ");
    QCOMPARE(screen.requests()->rowCount(), 0);
    QCOMPARE(screen.friends()->rowCount(), 0);
    QCOMPARE(screen.inbox()->rowCount(), 0);
}

// Ben asks by Anna's display code; Anna's screen lists the request, and accepting moves Ben
// to her friends.
void TestUiFriends::serviceRequestBecomesFriend() {
    if (!serviceRuns())
        QSKIP("built without the friends service");
    QVERIFY(m_anna->state());
    // Registers through the session directly, without a screen, and runs the event loop until the
    // coroutine has finished.
    QCoro::waitFor(m_ben->registerProfile("Ben"));
    QVERIFY(m_ben->state());

    FriendsScreen ben;
    ben.setSession(m_ben.get());
    ben.takeScanned("kostkladde:friend:" + FriendsScreen::displayForm(m_anna->state()->me.code));
    ben.invite();
    QTRY_VERIFY_WITH_TIMEOUT(!ben.busy(), wait);
    QCOMPARE(ben.notice(), "Freundesanfrage verschickt.");

    FriendsScreen anna;
    anna.setSession(m_anna.get());
    // Anna's session last loaded its state before Ben asked, so she has to refresh to see the
    // request.
    anna.refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!anna.refreshing(), wait);
    QCOMPARE(column(*anna.requests(), FriendListModel::NameRole), QStringList({"Ben"}));
    QCOMPARE(anna.friends()->rowCount(), 0);
    // The id is issued by the service and can only be taken from the row, as the button does.
    // value(0) gives an empty string instead of failing when the list has no rows.
    const QString id = column(*anna.requests(), FriendListModel::IdRole).value(0);
    anna.respond(id, true);
    QTRY_VERIFY_WITH_TIMEOUT(!anna.busy(), wait);
    QVERIFY2(!anna.hasNotice(), qPrintable(anna.notice()));
    QCOMPARE(anna.requests()->rowCount(), 0);
    QCOMPARE(column(*anna.friends(), FriendListModel::NameRole), QStringList({"Ben"}));
}

// Ben's sheet sends his soup to Anna; it lands in Anna's inbox, and "In meine Rezepte
// übernehmen" puts it into her diary.
void TestUiFriends::serviceSendAndSave() {
    if (!serviceRuns())
        QSKIP("built without the friends service");
    SendRecipeScreen sheet;
    sheet.setSession(m_ben.get());
    sheet.setDiary(m_benDiary.get());
    sheet.setRecipeId(soup().id);
    sheet.start();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.busy(), wait);
    QCOMPARE(column(*sheet.friends(), FriendListModel::NameRole), QStringList({"Anna"}));
    QSignalSpy sent(&sheet, &SendRecipeScreen::sent);
    sheet.send(column(*sheet.friends(), FriendListModel::IdRole).value(0));
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, wait);
    QCOMPARE(sheet.notice(), "Rezept an Anna verschickt.");

    FriendsScreen anna;
    anna.setSession(m_anna.get());
    anna.setDiary(m_annaDiary.get());
    anna.refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!anna.refreshing(), wait);
    QCOMPARE(column(*anna.inbox(), FriendListModel::NameRole), QStringList({"Linsensuppe"}));
    QCOMPARE(column(*anna.inbox(), FriendListModel::DetailRole), QStringList({"Von Ben"}));
    const QString item = column(*anna.inbox(), FriendListModel::IdRole).value(0);
    anna.save(item);
    QVERIFY(anna.busy());
    QTRY_VERIFY_WITH_TIMEOUT(!anna.busy(), wait);
    QCOMPARE(anna.notice(), "Rezept in deiner Sammlung gespeichert.");
    QCOMPARE(anna.inbox()->rowCount(), 0);
    // Looked at only after the save has ended, because a change to the diary could invalidate the
    // reference and the iterators.
    const auto& recipes = m_annaDiary->data().recipes;
    const auto saved = std::find_if(recipes.cbegin(), recipes.cend(),
                                    [&](const Recipe& r) { return r.id == "shared-" + item; });
    QVERIFY(saved != recipes.cend());
    // The saved copy has an id of its own, formed from the inbox entry. Taking that id over into
    // the expected recipe lets all remaining fields be compared with the original at once.
    Recipe expected = soup();
    expected.id = saved->id;
    QCOMPARE(*saved, expected);
}

// Creates a GUI application, which the clipboard test and the QML test need; a plain core
// application would not be enough.
QTEST_MAIN(TestUiFriends)
#include "tst_ui_friends.moc"
