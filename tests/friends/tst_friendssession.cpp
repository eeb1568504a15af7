/*
 * Drives a FriendsSession against a FriendsServer on the loopback address and checks what is sent,
 * which state and notice follow and what the diary keeps. A test builds a Fixture, queues answers
 * in the order the operation will ask for them, runs the operation and compares the recorded
 * request lines. run() picks an operation by name for the data-driven tests. The server lives in
 * the test's own thread, so it answers only while QCoro::waitFor() runs the event loop; between
 * two waits a test can look at an operation that is still under way.
 */
#include "diary.h"
#include "fakecredentialstore.h"
#include "friendsserver.h"
#include "friendssession.h"
#include "networkthreads.h"
#include "sharedrecipe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Fixture writes this into the key file, and routes() expects it back in the Authorization header.
const QString key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const QString setUpFirst = "Richte zuerst dein Freunde-Profil ein.";
const QString unreachable = "Der Freunde-Dienst ist gerade nicht erreichbar.";
const QString badId = "Die Antwort des Freunde-Dienstes enthält eine ungültige Kennung.";
const QString saved = "Rezept in deiner Sammlung gespeichert.";

const QByteArray ok = R"({"ok":true})";
// The wire form of snapshot below; the two have to change together. The members since and version
// have no counterpart there, so each reload also shows that additional members are accepted.
const QByteArray snapshotJson =
    R"({"me":{"name":"Anna","code":"ABCD1234EF56"},"friends":[{"id":"f1","name":"Ben"}],)"
    R"("requests":[{"id":"r1","name":"Cem","since":"gestern"}],)"
    R"("inbox":[{"id":"i1","sender":"Ben","name":"Linsensuppe"}],"version":"2"})";
const FriendsSnapshot snapshot{
    {"Anna", "ABCD1234EF56"}, {{"f1", "Ben"}}, {{"r1", "Cem"}}, {{"i1", "Ben", "Linsensuppe"}}};
// The friend from snapshot: the id becomes the recipient in the request, and the name appears in
// the notice.
const FriendPerson ben{"f1", "Ben"};
const FriendRecipe inboxItem{"i1", "Ben", "Linsensuppe"};

// The id and the image belong to the sender's own collection. A recipe saved from the inbox comes
// out with another id and without an image, as savingTwiceAddsOneRecipe() checks.
Recipe soup() {
    Recipe recipe;
    recipe.id = "R-7";
    recipe.name = "Linsensuppe";
    recipe.tag = "Mittagessen";
    recipe.time = 45;
    recipe.servings = 4;
    recipe.ingredients = {{"Rote Linsen", 250, 340, std::nullopt, FoodUnit::g}};
    recipe.steps = "Kochen.";
    recipe.image = "soup.jpg";
    return recipe;
}
QByteArray sharedSoup() {
    // value() throws if the recipe cannot be encoded, so a test never goes on with an empty body.
    return SharedRecipe::from(soup()).encoded().value();
}

// A server, a session for its address below `path` and a place for keys and the diary.
struct Fixture {
    // Members are destroyed in reverse order: the session goes first, while the server and the
    // directory it works with still exist.
    QTemporaryDir root;
    FriendsServer server;
    std::unique_ptr<FriendsSession> session;

    Fixture(const TestCertificate& certificate, bool withKey = true, const QString& path = "/api")
        : server(certificate) {
        // The address contains the port, so the server must be listening by now; its constructor
        // in the initialiser list sees to that.
        const QUrl endpoint = server.url(path);
        if (withKey) {
            QDir().mkpath(keyDirectory());
            // The file name is a hash of the whole address with port and path, so the key has to
            // be written for this very endpoint. Closing the file at the end of the block comes
            // before the session looks for it.
            QFile file(QDir(keyDirectory()).filePath(AccountKeys::keyName(endpoint)));
            file.open(QIODevice::WriteOnly);
            file.write(key.toUtf8());
        }
        session = makeSession(endpoint, certificate.trust());
    }

    QString keyDirectory() const { return root.filePath("Kostkladde/Friends"); }
    QString diaryFile() const { return root.filePath("Kostkladde/Diary.json"); }

    std::unique_ptr<FriendsSession>
    makeSession(std::optional<QUrl> endpoint, std::optional<QSslConfiguration> tls,
                std::shared_ptr<CredentialStore> credentials = nullptr,
                std::chrono::milliseconds deadline = FriendsSession::Options().deadline) const {
        // Without an endpoint the session is not configured, and without tls it trusts the
        // system's certificates. The default deadline is read from Options, so the tests run with
        // the app's own value unless they pass another.
        FriendsSession::Options options;
        options.endpoint = std::move(endpoint);
        options.deadline = deadline;
        options.keyDirectory = keyDirectory();
        // By default there is no credential store, which keeps the tests away from the user's real
        // keychain and leads the session to the key file.
        options.credentials =
            credentials ? std::move(credentials) : std::make_shared<NoCredentialStore>();
        options.tls = std::move(tls);
        return std::make_unique<FriendsSession>(std::move(options));
    }

    // Loads a state, so that a test can see it cleared or kept.
    void loadState() {
        server.answer(200, snapshotJson);
        QCoro::waitFor(session->refresh());
        // Forgets the request made here, so that lines() shows just what the test does afterwards.
        server.requests.clear();
    }

    QByteArrayList lines() const {
        QByteArrayList list;
        for (const auto& request : server.requests)
            list.append(request.line());
        return list;
    }
};

// Runs the operation `name` as a screen would, to its end; the result of send() and save(),
// else true.
bool run(FriendsSession& session, const QString& name, const QString& id, Diary* diary) {
    // diary is dereferenced for "save" alone, so it may be null for the others. An unknown name
    // runs nothing and gives true.
    if (name == "refresh")
        QCoro::waitFor(session.refresh());
    else if (name == "register")
        QCoro::waitFor(session.registerProfile("  Anna "));
    else if (name == "invite")
        QCoro::waitFor(session.invite(" kostkladde:friend:KK-ABCD-1234-EF56 "));
    else if (name == "accept")
        QCoro::waitFor(session.respond(id, true));
    else if (name == "decline")
        QCoro::waitFor(session.respond(id, false));
    else if (name == "send")
        return QCoro::waitFor(session.send(soup(), ben, "d-1"));
    else if (name == "save")
        return QCoro::waitFor(session.save({id, "Ben", "Linsensuppe"}, *diary));
    // These operations have no result of their own; true lets routes() check the outcome in one
    // way for all of them.
    return true;
}

// Runs "send" or "refresh" and keeps, once it ended, what send() gave (false for refresh).
QCoro::Task<> keepOutcome(FriendsSession* session, QString name, std::optional<bool>* outcome) {
    // The task starts running when it is called and returns to the caller at its first wait. The
    // name is taken by value because the coroutine outlives the call; session and outcome are
    // pointers whose targets the caller has to keep.
    if (name == "send") {
        // A local of the coroutine lives on while it is suspended, until the awaited send has
        // ended.
        const Recipe recipe = soup();
        QCoro::Task<bool> sending = session->send(recipe, ben, "d-1");
        *outcome = co_await sending;
    } else {
        QCoro::Task<> refreshing = session->refresh();
        co_await refreshing;
        *outcome = false;
    }
}

int countOf(const Diary& diary, const QString& id) {
    // Gives the number rather than a yes or no, so that a recipe added twice is noticed.
    const auto& recipes = diary.data().recipes;
    return int(std::count_if(recipes.cbegin(), recipes.cend(),
                             [&](const Recipe& recipe) { return recipe.id == id; }));
}

} // namespace

// The test functions are defined below the class: moc misreads raw string literals in it.
class TestFriendsSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void parseEndpoint_data();
    void parseEndpoint();
    void endpointFromResources();
    void trustFor_data();
    void trustFor();
    void trustFromResources();

    void routes_data();
    void routes();
    void endpointPath_data();
    void endpointPath();
    void idsStayOneSegment_data();
    void idsStayOneSegment();

    void stateAnswers_data();
    void stateAnswers();
    void failures_data();
    void failures();
    void replyOkFalseIsSuccess();
    void untrustedCertificate();
    void tricklingAnswerEndsAtTheDeadline();
    void namesFromTheServiceAreCleaned();

    void withoutKey();
    void notConfigured();
    void secondOperationIsDropped();
    void cancelledShowsNoNotice();
    void goingAwayEndsTheOperation_data();
    void goingAwayEndsTheOperation();
    void retriedDeliveryKeepsItsId();
    void savingTwiceAddsOneRecipe();
    void savingRefusedRecipe_data();
    void savingRefusedRecipe();
    void savingIntoRefusingDiary_data();
    void savingIntoRefusingDiary();

private:
    // Holds the two PEM files. The certificate is made once for the whole run, since each one
    // costs a run of openssl.
    QTemporaryDir m_certificates;
    TestCertificate m_certificate;
};

void TestFriendsSession::initTestCase() {
    // Sends QStandardPaths to separate test locations, away from the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    m_certificate = TestCertificate::make(m_certificates.path());
    // A failure in initTestCase() makes Qt Test skip all test functions, so none runs with a null
    // certificate.
    QVERIFY2(m_certificate.isValid(), "openssl could not make a test certificate");
}

// The sessions' network threads end before the process does (see waitForNetworkThreads).
void TestFriendsSession::cleanupTestCase() {
    QVERIFY(waitForNetworkThreads());
}

void TestFriendsSession::parseEndpoint_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("endpoint"); // empty: not configured
    QTest::newRow("plain") << QByteArray("https://friends.example/api")
                           << "https://friends.example/api";
    // White space around the address goes, Windows line ends included, while the port and the
    // trailing slash stay.
    QTest::newRow("blank lines and spaces around")
        << QByteArray("\n  https://friends.example:8443/ \r\n\n")
        << "https://friends.example:8443/";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("blank") << QByteArray(" \n ") << "";
    QTest::newRow("http") << QByteArray("http://friends.example/") << "";
    // QUrl turns the scheme into lower case while parsing, so refusing this address takes a look
    // at the text itself.
    QTest::newRow("scheme in capitals") << QByteArray("HTTPS://friends.example/") << "";
    QTest::newRow("no host") << QByteArray("https:///api") << "";
    QTest::newRow("not a URL") << QByteArray("https://friends example/") << "";
    // Blank lines around the address are fine, but a second address is not: there is no rule for
    // which one would count.
    QTest::newRow("two lines") << QByteArray("https://a.example/\nhttps://b.example/") << "";
    QTest::newRow("not UTF-8") << QByteArray("https://friends.example/\xff") << "";
}

void TestFriendsSession::parseEndpoint() {
    QFETCH(QByteArray, text);
    QFETCH(QString, endpoint);
    const auto parsed = FriendsSession::parseEndpoint(text);
    // An empty expectation stands for an address that must be refused.
    QCOMPARE(parsed.has_value(), !endpoint.isEmpty());
    if (parsed)
        QCOMPARE(parsed->toString(), endpoint);
}

void TestFriendsSession::endpointFromResources() {
    QTemporaryDir resources;
    // The session then looks for its resources in this directory instead of among those built into
    // the app.
    const Storage storage(FileSystem::system(), resources.path() + "/");
    // Without the file the app is simply not configured; there is no error to handle.
    QVERIFY(!FriendsSession::endpointFromResources(storage));
    QFile file(resources.filePath("endpoint.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("https://friends.example/api\n");
    file.close();
    QCOMPARE(FriendsSession::endpointFromResources(storage), QUrl("https://friends.example/api"));

    // The app carries the address the build wrote (empty unless a build sets one).
    QFile built(KK_FRIENDS_ENDPOINT_FILE);
    // Both sides go through parseEndpoint(), so the comparison holds whether or not the build set
    // an address.
    QVERIFY(built.open(QIODevice::ReadOnly));
    QCOMPARE(FriendsSession::endpointFromResources(),
             FriendsSession::parseEndpoint(built.readAll()));
    // Two unset endpoints would also be equal if the resource were missing altogether, so its
    // presence is checked separately.
    QVERIFY(Storage().resource("endpoint", "txt"));
}

void TestFriendsSession::trustFor_data() {
    QTest::addColumn<QByteArray>("pem");
    QTest::addColumn<bool>("trusted"); // exactly the test certificate; else nothing
    // Data functions run after initTestCase(), so the certificate exists by now.
    const QByteArray pem = m_certificate.certificate.toPem();
    QByteArray damaged = pem;
    // The first line of the PEM text has 27 characters, so its line feed is at index 27 and the
    // bytes 37 to 56 are overwritten. The result is still Base64 between intact markers; only the
    // certificate inside no longer decodes.
    damaged.replace(pem.indexOf('\n') + 10, 20, QByteArray(20, 'A'));
    QTest::newRow("certificate") << pem << true;
    // PEM allows text outside the markers.
    QTest::newRow("text around it") << "Zertifikat des Dienstes\n" + pem + "\nEnde\n" << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("kein Zertifikat\n\xff\x00") << false;
    QTest::newRow("DER instead of PEM") << m_certificate.certificate.toDer() << false;
    QTest::newRow("damaged") << damaged << false;
    // One unreadable block spoils the whole text. Taking just the good one would quietly trust
    // less than the file was meant to say.
    QTest::newRow("certificate and a damaged one") << pem + damaged << false;
    QTest::newRow("key only") << m_certificate.key.toPem() << false;
}

void TestFriendsSession::trustFor() {
    QFETCH(QByteArray, pem);
    QFETCH(bool, trusted);
    const auto trust = FriendsSession::trustFor(pem);
    QCOMPARE(trust.has_value(), trusted);
    // Comparing the whole list shows that the system's authorities were replaced and not merely
    // added to.
    if (trust)
        QCOMPARE(trust->caCertificates(), QList<QSslCertificate>({m_certificate.certificate}));
}

void TestFriendsSession::trustFromResources() {
    QTemporaryDir resources;
    const Storage storage(FileSystem::system(), resources.path() + "/");
    // No bundled certificate gives no configuration at all, which leaves the system's certificates
    // in force. That differs from a configuration with an empty list, which trusts nobody.
    QVERIFY(!FriendsSession::trustFromResources(storage));

    QFile file(resources.filePath("friends-certificate.pem"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(m_certificate.certificate.toPem());
    file.close();
    auto trust = FriendsSession::trustFromResources(storage);
    QVERIFY(trust);
    QCOMPARE(trust->caCertificates(), QList<QSslCertificate>({m_certificate.certificate}));

    // A bundled certificate that does not read trusts nothing, not the system's certificates.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("kein Zertifikat");
    file.close();
    trust = FriendsSession::trustFromResources(storage);
    QVERIFY(trust);
    QVERIFY(trust->caCertificates().isEmpty());

    // The app carries the certificate the build was given, or none.
    const QString built = KK_FRIENDS_CERTIFICATE_FILE;
    trust = FriendsSession::trustFromResources();
    // The resource has to be there exactly when the build was given a certificate file.
    QCOMPARE(Storage().resource("friends-certificate", "pem").has_value(), !built.isEmpty());
    if (built.isEmpty()) {
        QVERIFY(!trust);
    } else {
        QVERIFY(trust);
        // fromPath() reads all certificates in the file, so a bundle of several is compared in
        // full.
        QCOMPARE(trust->caCertificates(), QSslCertificate::fromPath(built));
        // Without this, two empty lists would count as equal and hide a file that does not read.
        QVERIFY(!trust->caCertificates().isEmpty());
    }
}

void TestFriendsSession::routes_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArrayList>("answers"); // all with status 200
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArrayList>("bodies"); // empty: no body
    QTest::addColumn<bool>("reloads");
    QTest::addColumn<QString>("notice");

    QTest::newRow("refresh") << "refresh" << QByteArrayList{snapshotJson}
                             << QByteArrayList{"GET /api/v1/state"} << QByteArrayList{""} << true
                             << "";
    // Registering takes two answers, the profile and the state loaded after it. The blanks around
    // the name go out as typed.
    QTest::newRow("register") << "register"
                              << QByteArrayList{R"({"name":"  Anna ","code":"ABCD1234EF56"})",
                                                snapshotJson}
                              << QByteArrayList{"POST /api/v1/profile", "GET /api/v1/state"}
                              << QByteArrayList{R"({"name":"  Anna "})", ""} << true << "";
    // The code is sent exactly as entered, prefix and blanks included. Nothing is reloaded, so one
    // answer is enough.
    QTest::newRow("invite") << "invite" << QByteArrayList{ok}
                            << QByteArrayList{"POST /api/v1/requests"}
                            << QByteArrayList{R"({"code":" kostkladde:friend:KK-ABCD-1234-EF56 "})"}
                            << false << "Freundesanfrage verschickt.";
    // Accepting and declining both change the lists, so the state is loaded again after either.
    QTest::newRow("accept") << "accept" << QByteArrayList{ok, snapshotJson}
                            << QByteArrayList{"POST /api/v1/requests/r1/accept",
                                              "GET /api/v1/state"}
                            << QByteArrayList{"", ""} << true << "";
    QTest::newRow("decline") << "decline" << QByteArrayList{ok, snapshotJson}
                             << QByteArrayList{"DELETE /api/v1/requests/r1", "GET /api/v1/state"}
                             << QByteArrayList{"", ""} << true << "";
    // The recipe is embedded as a JSON object, not as a quoted text. Bodies are compared byte for
    // byte, so the order of id, recipient and recipe counts as well.
    QTest::newRow("send") << "send" << QByteArrayList{ok} << QByteArrayList{"POST /api/v1/inbox"}
                          << QByteArrayList{R"({"id":"d-1","recipient":"f1","recipe":)" +
                                            sharedSoup() + "}"}
                          << false << "Rezept an Ben verschickt.";
    // The recipe is fetched, stored in the diary and only then deleted from the inbox, so a
    // failure in between cannot lose it. The reload comes last.
    QTest::newRow("save") << "save" << QByteArrayList{sharedSoup(), ok, snapshotJson}
                          << QByteArrayList{"GET /api/v1/inbox/i1", "DELETE /api/v1/inbox/i1",
                                            "GET /api/v1/state"}
                          << QByteArrayList{"", "", ""} << true << saved;
}

void TestFriendsSession::routes() {
    QFETCH(QString, operation);
    QFETCH(QByteArrayList, answers);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArrayList, bodies);
    QFETCH(bool, reloads);
    QFETCH(QString, notice);

    Fixture f(m_certificate);
    Diary diary(f.diaryFile());
    for (const QByteArray& answer : answers)
        f.server.answer(200, answer);
    // "i1" is an item of the inbox and "r1" a friend request; operations without an id ignore it.
    QVERIFY(run(*f.session, operation, operation == "save" ? "i1" : "r1", &diary));

    QCOMPARE(f.lines(), lines);
    // QCOMPARE leaves the function on a mismatch, so from here on there are as many requests as
    // lines and the index fits.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const FriendsServer::Request& request = f.server.requests[i];
        QCOMPARE(request.header("Authorization"), "Bearer " + key.toUtf8());
        QCOMPARE(request.body, bodies[i]);
        // A request without a body must not claim a content type; an absent header compares equal
        // to the empty array.
        QCOMPARE(request.header("Content-Type"),
                 bodies[i].isEmpty() ? QByteArray() : QByteArray("application/json"));
        // isNull() asks for an absent header, not merely an empty one.
        QVERIFY(request.header("Cookie").isNull());
    }
    QCOMPARE(f.session->notice().value_or(""), notice);
    // The fixture starts without a state, so one is there only if the operation loaded it.
    QCOMPARE(f.session->state().has_value(), reloads);
    if (reloads)
        QCOMPARE(*f.session->state(), snapshot);
    QVERIFY(!f.session->busy());
}

void TestFriendsSession::endpointPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("target");
    // The service's own path is joined to the endpoint's with exactly one slash, whether or not
    // the endpoint ends in one. "/api" and "/api/" therefore reach the same target, although each
    // has a key of its own.
    QTest::newRow("no path") << "" << QByteArray("/v1/state");
    QTest::newRow("root") << "/" << QByteArray("/v1/state");
    QTest::newRow("without trailing slash") << "/api" << QByteArray("/api/v1/state");
    QTest::newRow("with trailing slash") << "/api/" << QByteArray("/api/v1/state");
    QTest::newRow("deeper") << "/a/b/" << QByteArray("/a/b/v1/state");
}

void TestFriendsSession::endpointPath() {
    QFETCH(QString, path);
    QFETCH(QByteArray, target);
    Fixture f(m_certificate, true, path);
    f.server.answer(200, snapshotJson);
    QCoro::waitFor(f.session->refresh());
    QCOMPARE(f.lines(), QByteArrayList{"GET " + target});
    QCOMPARE(f.session->state(), std::optional(snapshot));
}

void TestFriendsSession::idsStayOneSegment_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("line"); // empty: nothing is sent
    // An id comes from the service and is put into a path. It has to stay one segment there, so
    // its slash is sent as %2F.
    QTest::newRow("slash") << "save"
                           << "a/b" << QByteArray("GET /api/v1/inbox/a%2Fb");
    QTest::newRow("dots and slash") << "save"
                                    << "../state" << QByteArray("GET /api/v1/inbox/..%2Fstate");
    // The percent sign itself becomes %25, so "%41" goes out as "%2541". Left as it is, the
    // service would read it as "A".
    QTest::newRow("query, fragment, percent")
        << "save"
        << "x?y#z%41" << QByteArray("GET /api/v1/inbox/x%3Fy%23z%2541");
    QTest::newRow("umlaut and blank") << "save"
                                      << "ä b" << QByteArray("GET /api/v1/inbox/%C3%A4%20b");
    // Unencoded, /api/v1/requests/../../profile/accept would resolve to /api/profile/accept, a
    // route of quite another kind.
    QTest::newRow("accept up two levels")
        << "accept"
        << "../../profile" << QByteArray("POST /api/v1/requests/..%2F..%2Fprofile/accept");
    // Without the encoding this would address the accept route below r1 instead of a request with
    // this odd id.
    QTest::newRow("decline with slash")
        << "decline"
        << "r1/accept" << QByteArray("DELETE /api/v1/requests/r1%2Faccept");
    // URLs resolve these whatever their encoding, so they are never sent.
    QTest::newRow("two dots") << "save"
                              << ".." << QByteArray();
    QTest::newRow("one dot") << "decline"
                             << "." << QByteArray();
    QTest::newRow("empty") << "accept"
                           << "" << QByteArray();
}

void TestFriendsSession::idsStayOneSegment() {
    QFETCH(QString, operation);
    QFETCH(QString, id);
    QFETCH(QByteArray, line);
    Fixture f(m_certificate);
    Diary diary(f.diaryFile());
    // The 500 ends the operation after its first request, so one line is all there is to compare.
    // Ids that are refused leave this answer unused.
    f.server.answer(500, R"({"error":"Halt."})");
    run(*f.session, operation, id, &diary);
    QCOMPARE(f.lines(), line.isEmpty() ? QByteArrayList() : QByteArrayList{line});
    // The notice tells the two cases apart: "Halt." can come only from the server, badId only from
    // the session.
    QCOMPARE(f.session->notice(), std::optional<QString>(line.isEmpty() ? badId : "Halt."));
}

void TestFriendsSession::stateAnswers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("kept"); // the earlier state stays
    QTest::addColumn<QString>("notice");
    // A JSON null is a valid answer without a state, so the old one is cleared and no notice
    // appears.
    QTest::newRow("null") << QByteArray("null") << false << "";
    QTest::newRow("null with blanks") << QByteArray(" null\n") << false << "";
    // An answer that does not fit is named in the notice, down to the missing member, and leaves
    // the earlier state on display.
    QTest::newRow("without inbox")
        << QByteArray(R"({"me":{"name":"A","code":"C"},"friends":[],"requests":[]})") << true
        << "Die Antwort des Freunde-Dienstes ist ungültig: Die Angabe inbox fehlt.";
    QTest::newRow("friend without name")
        << QByteArray(R"({"me":{"name":"A","code":"C"},"friends":[{"id":"f1"}],"requests":[],)"
                      R"("inbox":[]})")
        << true
        << "Die Antwort des Freunde-Dienstes ist ungültig: Die Angabe friends[0].name fehlt.";
    QTest::newRow("a list") << QByteArray("[]") << true
                            << "Die Antwort des Freunde-Dienstes ist ungültig: Die Angabe "
                               "(oberste Ebene) ist eine Liste, erwartet wird ein Objekt.";
    QTest::newRow("not JSON") << QByteArray("<html></html>") << true
                              << "Die Antwort des Freunde-Dienstes ist kein gültiges JSON.";
    // An empty body is not the same as null: it is no JSON at all, so the state stays.
    QTest::newRow("empty") << QByteArray() << true
                           << "Die Antwort des Freunde-Dienstes ist kein gültiges JSON.";
}

void TestFriendsSession::stateAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(bool, kept);
    QFETCH(QString, notice);
    Fixture f(m_certificate);
    // Starts from a loaded state; otherwise a cleared one would look the same as one that never
    // came.
    f.loadState();
    f.server.answer(200, body);
    QCoro::waitFor(f.session->refresh());
    QCOMPARE(f.session->state(), kept ? std::optional(snapshot) : std::nullopt);
    QCOMPARE(f.session->notice().value_or(""), notice);
}

void TestFriendsSession::failures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<bool>("cleared"); // the state is gone
    QTest::addColumn<QString>("notice");

    // Stands for the page a proxy might send. Its body is no JSON with an error text, so the
    // general notice is shown instead of the markup.
    const QByteArray html = "<html><body><h1>502 Bad Gateway</h1></body></html>";
    QTest::newRow("500 with message") << 500 << QByteArray(R"({"error":"Server kaputt."})")
                                      << QByteArray() << false << "Server kaputt.";
    QTest::newRow("502 with HTML") << 502 << html << QByteArray() << false << unreachable;
    QTest::newRow("401 with message") << 401 << QByteArray(R"({"error":"Unbekannter Schlüssel."})")
                                      << QByteArray() << true << "Unbekannter Schlüssel.";
    // A 401 clears the state whatever its body says; the other failures here leave it alone.
    QTest::newRow("401 empty") << 401 << QByteArray() << QByteArray() << true << unreachable;
    // Qt reports a 400 as an invalid protocol operation; it is still the service's answer.
    QTest::newRow("400 with message") << 400 << QByteArray(R"({"error":"Ungültige Anfrage."})")
                                      << QByteArray() << false << "Ungültige Anfrage.";
    QTest::newRow("409 with message") << 409 << QByteArray(R"({"error":"Schon befreundet."})")
                                      << QByteArray() << false << "Schon befreundet.";
    QTest::newRow("403 with other members")
        << 403 << QByteArray(R"({"error":"Nein.","code":7})") << QByteArray() << false << "Nein.";
    // The member error must be a text; a number is treated as if there were no message.
    QTest::newRow("404 error not a text")
        << 404 << QByteArray(R"({"error":5})") << QByteArray() << false << unreachable;
    // A redirect counts as a failure and its own message is used; the check of the request lines
    // below shows that it was not followed.
    QTest::newRow("redirect") << 302 << QByteArray(R"({"error":"Umgezogen."})")
                              << QByteArray("/elsewhere/v1/requests") << false << "Umgezogen.";
    QTest::newRow("redirect to another host")
        << 307 << QByteArray() << QByteArray("https://friends.example/v1/requests") << false
        << unreachable;
    // Service messages are shown cleaned and cut.
    QTest::newRow("500 with a 4 MB message")
        << 500 << R"({"error":")" + QByteArray(4'000'000, 'x') + R"("})" << QByteArray() << false
        << QString(299, u'x') + "…";
    // The line break becomes one blank, NUL and the direction override U+202E vanish, and the tab
    // at the end is trimmed. The row above loses its length instead: four million characters
    // shrink to 299 and an ellipsis, 300 in all.
    QTest::newRow("500 with line breaks, NUL and overrides in the message")
        << 500 << QByteArray(R"({"error":"Bitte\r\nspäter \u0000erneut\u202e versuchen.\t"})")
        << QByteArray() << false << "Bitte später erneut versuchen.";
    // Nothing is left after cleaning, so the message counts as missing rather than giving an empty
    // notice.
    QTest::newRow("500 with a message of controls only")
        << 500 << QByteArray(R"({"error":"\n\u202e\u0000 "})") << QByteArray() << false
        << unreachable;
    // The status says success, but the operation needs a JSON reply and an empty body is none.
    QTest::newRow("204 without body") << 204 << QByteArray() << QByteArray() << false
                                      << "Die Antwort des Freunde-Dienstes ist kein gültiges JSON.";

    // Answers are read up to 4 MiB.
    const QByteArray head = R"({"ok":true,"pad":")";
    // The head has 18 bytes and the closing quote and brace 2, so 4194304 - 18 - 2 = 4194284 bytes
    // of padding make the body exactly 4 MiB.
    const qsizetype room = 4 * 1024 * 1024 - head.size() - 2;
    QTest::newRow("4 MiB") << 200 << head + QByteArray(room, 'x') + "\"}" << QByteArray() << false
                           << "Freundesanfrage verschickt.";
    // The limit itself is still accepted, so this row differs from the one before by a single
    // byte.
    QTest::newRow("4 MiB and one byte")
        << 200 << head + QByteArray(room + 1, 'x') + "\"}" << QByteArray() << false
        << "Die Antwort des Freunde-Dienstes ist zu groß.";
}

void TestFriendsSession::failures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    QFETCH(bool, cleared);
    QFETCH(QString, notice);
    Fixture f(m_certificate);
    f.loadState();
    // The state must be gone before the message appears.
    std::optional<bool> stateWithNotice;
    // The state is noted at the moment a notice appears. A signal that comes with no notice set is
    // passed over.
    connect(f.session.get(), &FriendsSession::noticeChanged, this, [&] {
        if (f.session->notice())
            stateWithNotice = f.session->state().has_value();
    });
    FriendsServer::Answer answer{status, body};
    if (!location.isEmpty())
        answer.headers.append({"Location", location});
    // Goes straight into the script, because answer() has no parameter for additional headers.
    f.server.script.append(answer);
    QCoro::waitFor(f.session->invite("ABCD"));
    QCOMPARE(f.session->notice().value_or(""), notice);
    // Stays empty if no notice was ever signalled, and then this comparison fails too.
    QCOMPARE(stateWithNotice, std::optional(!cleared));
    QCOMPARE(f.session->state().has_value(), !cleared);
    QCOMPARE(f.lines(), QByteArrayList{"POST /api/v1/requests"}); // never followed
}

void TestFriendsSession::replyOkFalseIsSuccess() {
    Fixture f(m_certificate);
    // The HTTP status decides about success. The member ok only has to be a boolean, whichever
    // value it has.
    f.server.answer(200, R"({"ok":false})");
    QVERIFY(QCoro::waitFor(f.session->send(soup(), ben, "d-1")));
    QCOMPARE(f.session->notice(), std::optional<QString>("Rezept an Ben verschickt."));
    // Here the type is wrong, so the reply is refused although the status is 200.
    f.server.answer(200, R"({"ok":"yes"})");
    QVERIFY(!QCoro::waitFor(f.session->send(soup(), ben, "d-1")));
    QCOMPARE(f.session->notice(),
             std::optional<QString>("Die Antwort des Freunde-Dienstes ist ungültig: Die Angabe ok "
                                    "ist keine gültige Wahrheitsangabe."));
}

void TestFriendsSession::untrustedCertificate() {
    // A session that trusts only the system's certificates, with its own manager.
    Fixture f(m_certificate);
    const auto strict = f.makeSession(f.server.url("/api"), std::nullopt);
    f.server.answer(200, ok);
    QCoro::waitFor(strict->invite("ABCD"));
    QCOMPARE(strict->notice(),
             std::optional<QString>(
                 "Es konnte keine sichere Verbindung zum Freunde-Dienst hergestellt werden."));
    // The handshake fails before any HTTP is exchanged, so the key never left the client. The
    // queued answer stays unused.
    QVERIFY(f.server.requests.isEmpty());

    // Nobody listening.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // Listening for a moment yields a port that was free; once the listener is closed, a
    // connection to it is refused. That has to give another notice than a certificate problem.
    const QUrl nowhere(QString("https://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    const auto lost = f.makeSession(nowhere, m_certificate.trust());
    QCoro::waitFor(lost->registerProfile("Anna"));
    QCOMPARE(lost->notice(),
             std::optional<QString>("Die Verbindung zum Freunde-Dienst ist fehlgeschlagen."));
}

// A server that sends a byte now and then never lets the transfer time-out fire: the
// deadline ends the request, and the session takes the next operation.
void TestFriendsSession::tricklingAnswerEndsAtTheDeadline() {
    // The test uses a much shorter deadline, so the app's real one is pinned down separately.
    QCOMPARE(FriendsSession::Options().deadline, std::chrono::milliseconds(30000));
    Fixture f(m_certificate);
    f.session = f.makeSession(f.server.url("/api"), m_certificate.trust(), nullptr,
                              std::chrono::milliseconds(300));
    // Together these are 11 + 100 = 111 bytes, which take about 11 seconds at one byte every 100
    // ms, far beyond the 300 ms allowed. The blanks keep the body valid JSON, so the deadline is
    // the only thing wrong.
    FriendsServer::Answer trickling{200, ok + QByteArray(100, ' ')};
    trickling.trickle = true;
    f.server.script.append(trickling);
    // Meant for the second invitation; the first one has taken the trickling answer.
    f.server.answer(200, ok);
    QCoro::waitFor(f.session->invite("ABCD"));
    QCOMPARE(f.session->notice(),
             std::optional<QString>("Der Freunde-Dienst hat nicht rechtzeitig geantwortet."));
    QVERIFY(!f.session->busy());
    // The next operation runs instead of being dropped (how it ends depends on the machine's
    // speed under so short a deadline).
    auto inviting = f.session->invite("ABCD");
    // The operation runs up to its first wait within the call, so busy() is already true before
    // any event is handled.
    QVERIFY(f.session->busy());
    QCoro::waitFor(inviting);
    QVERIFY(!f.session->busy());
}

// Names shown on the friends screens arrive cleaned and cut; ids stay as sent.
void TestFriendsSession::namesFromTheServiceAreCleaned() {
    Fixture f(m_certificate);
    // Each name carries something to remove: overrides, isolates, NUL, line breaks, repeated
    // blanks. The tab inside "Linsen\tsuppe" turns into a blank, as it separates two words.
    f.server.answer(200, R"({"me":{"name":" Anna\u202e\n","code":"ABCD1234\u0000EF56"},)"
                         R"("friends":[{"id":"f\n1","name":"Ben\u0000 \u2066Ben\u2069"}],)"
                         R"("requests":[{"id":"r1","name":")" +
                             QByteArray(1'000'000, 'y') +
                             R"("}],"inbox":[{"id":"i1","sender":"Ben\r\n",)"
                             R"("name":"Linsen\tsuppe  \u200f"}]})");
    QCoro::waitFor(f.session->refresh());
    // The friend's id keeps its line break because it goes back to the service and has to match
    // there. Names are cut at 200 characters, here 199 and the ellipsis, which is shorter than the
    // 300 for messages.
    const FriendsSnapshot cleaned{{"Anna", "ABCD1234EF56"},
                                  {{"f\n1", "Ben Ben"}},
                                  {{"r1", QString(199, u'y') + "…"}},
                                  {{"i1", "Ben", "Linsen suppe"}}};
    QCOMPARE(f.session->state(), std::optional(cleaned));
}

void TestFriendsSession::withoutKey() {
    Fixture f(m_certificate, false);
    QSignalSpy states(f.session.get(), &FriendsSession::stateChanged);
    // Refreshing without a profile is nothing to complain about: no request, no change of state
    // and no notice.
    QCoro::waitFor(f.session->refresh());
    QVERIFY(f.server.requests.isEmpty());
    QVERIFY(states.isEmpty());
    QCOMPARE(f.session->notice(), std::nullopt);

    QCoro::waitFor(f.session->invite("ABCD"));
    // An action the user asked for does explain itself, unlike the refresh above.
    QCOMPARE(f.session->notice(), std::optional(setUpFirst));
    QVERIFY(f.server.requests.isEmpty());
    // Only registering may create a key; an invitation must not leave one behind.
    QVERIFY(!QDir(f.keyDirectory()).exists());

    // Creating the profile makes the key and sends it.
    f.server.answer(200, R"({"name":"Anna","code":"ABCD1234EF56"})");
    f.server.answer(200, snapshotJson);
    QCoro::waitFor(f.session->registerProfile("Anna"));
    QCOMPARE(f.session->notice(), std::nullopt);
    QCOMPARE(f.session->state(), std::optional(snapshot));
    // The fixture wrote no key, so a file under this name was made by the session.
    QFile file(QDir(f.keyDirectory()).filePath(AccountKeys::keyName(f.server.url("/api"))));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray made = file.readAll();
    QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromLatin1(made)).hasMatch());
    // Checked before the loop, which would pass without a single comparison if nothing had been
    // sent.
    QCOMPARE(f.server.requests.size(), 2);
    // The new key is used for the profile and for the state loaded right after it.
    for (const auto& request : f.server.requests)
        QCOMPARE(request.header("Authorization"), "Bearer " + made);
}

void TestFriendsSession::notConfigured() {
    Fixture f(m_certificate);
    // The key file is there and the server is running; only the address is missing.
    const auto session = f.makeSession(std::nullopt, m_certificate.trust());
    QVERIFY(!session->isConfigured());
    QSignalSpy busy(session.get(), &FriendsSession::busyChanged);
    QCoro::waitFor(session->refresh());
    // The refresh ends before it would mark the session as busy, so a screen does not flicker.
    QVERIFY(busy.isEmpty());
    QCOMPARE(session->notice(), std::nullopt);
    QVERIFY(!QCoro::waitFor(session->send(soup(), ben, "d-1")));
    // The same hint as for a missing key.
    QCOMPARE(session->notice(), std::optional(setUpFirst));
    QVERIFY(f.server.requests.isEmpty());
}

void TestFriendsSession::secondOperationIsDropped() {
    Fixture f(m_certificate);
    f.loadState();
    f.server.answer(200, ok);
    QSignalSpy notices(f.session.get(), &FriendsSession::noticeChanged);
    // Started but not awaited: the server cannot answer before the event loop runs, so the
    // operation stays open during the checks that follow.
    auto sending = f.session->send(soup(), ben, "d-1");
    QVERIFY(f.session->busy());
    // Counted after the start, as starting an operation may itself change the notice.
    const qsizetype before = notices.size();

    // Dropped calls are over at once, and send() tells its caller by returning false.
    QVERIFY(!QCoro::waitFor(f.session->send(soup(), ben, "d-1")));
    QCoro::waitFor(f.session->invite("ABCD"));
    QCoro::waitFor(f.session->refresh());
    Diary diary(f.diaryFile());
    QCoro::waitFor(f.session->save(inboxItem, diary));
    QCOMPARE(notices.size(), before);
    // A dropped call must not reset the mark that belongs to the running one.
    QVERIFY(f.session->busy());

    // The first delivery still succeeds, and the lines below show that nothing else reached the
    // server.
    QVERIFY(QCoro::waitFor(sending));
    QVERIFY(!f.session->busy());
    QCOMPARE(f.lines(), QByteArrayList{"POST /api/v1/inbox"});
}

void TestFriendsSession::cancelledShowsNoNotice() {
    Fixture f(m_certificate);
    // If this answer were still taken into account, its text would appear as a notice.
    f.server.answer(500, R"({"error":"Zu spät."})");
    auto inviting = f.session->invite("ABCD");
    QVERIFY(f.session->busy());
    f.session->cancel();
    // The coroutine still has to end; waiting for it shows that cancelling does not leave it
    // suspended.
    QCoro::waitFor(inviting);
    QVERIFY(!f.session->busy());
    // The user wanted the end, so it is not reported as a failure.
    QCOMPARE(f.session->notice(), std::nullopt);
}

// The session goes away while an operation waits for the service's answer or for the
// credential store: the operation is resumed before the destructor returns and ends as
// cancelled; the store's late answer reaches nothing of the session.
void TestFriendsSession::goingAwayEndsTheOperation_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("slowStore");
    // The two kinds of waiting matter separately: a network reply belongs to the session, while
    // the store may answer long after the session is gone.
    QTest::newRow("sending, waiting for the service") << "send" << false;
    QTest::newRow("sending, waiting for the credential store") << "send" << true;
    QTest::newRow("refreshing, waiting for the credential store") << "refresh" << true;
}

void TestFriendsSession::goingAwayEndsTheOperation() {
    QFETCH(QString, operation);
    QFETCH(bool, slowStore);
    Fixture f(m_certificate);
    // Shared with the session, so the store survives it and can still answer below.
    const auto store = std::make_shared<FakeCredentialStore>();
    store->holdReads = slowStore;
    f.session = f.makeSession(f.server.url("/api"), m_certificate.trust(), store);
    // Has to remain unused, since each row ends before a request arrives.
    f.server.answer(200, ok);
    std::optional<bool> outcome;
    // Runs until the operation waits and then comes back; the task is kept so that its end can be
    // observed.
    const QCoro::Task<> running = keepOutcome(f.session.get(), operation, &outcome);
    QVERIFY(f.session->busy());
    // The operation must really be waiting here, or the rest would test nothing.
    QVERIFY(!outcome);

    f.session.reset();
    // No event loop has run since the reset, so the coroutine can only have ended inside the
    // destructor.
    QVERIFY(running.isReady());
    // For send() this is its own result. For a refresh, keepOutcome() stores false once the wait
    // is over, so the value just proves that it got there.
    QCOMPARE(outcome, std::optional(false));
    // Resumes the read that was held back, now without a session. In the row without a slow store
    // no read is waiting and this does nothing.
    store->release();
    QVERIFY(f.server.requests.isEmpty());
}

void TestFriendsSession::retriedDeliveryKeepsItsId() {
    Fixture f(m_certificate);
    f.server.answer(503, R"({"error":"Versuch es gleich noch einmal."})");
    f.server.answer(200, ok);
    // The caller chooses the delivery id and passes the same one again after a failure.
    QVERIFY(!QCoro::waitFor(f.session->send(soup(), ben, "3f2a-d")));
    QCOMPARE(f.session->notice(), std::optional<QString>("Versuch es gleich noch einmal."));
    QVERIFY(QCoro::waitFor(f.session->send(soup(), ben, "3f2a-d")));
    QCOMPARE(f.server.requests.size(), 2);
    // Equal bodies, id included, let the service recognise the second delivery as a repeat of the
    // first.
    QCOMPARE(f.server.requests[0].body, f.server.requests[1].body);
    QVERIFY(f.server.requests[1].body.startsWith(R"({"id":"3f2a-d","recipient":"f1",)"));
}

void TestFriendsSession::savingTwiceAddsOneRecipe() {
    Fixture f(m_certificate);
    Diary diary(f.diaryFile());
    // A new diary need not be empty, so the test counts from what it finds.
    const qsizetype recipes = diary.data().recipes.size();

    // The first attempt saves, but the recipe cannot be taken out of the inbox.
    f.server.answer(200, sharedSoup());
    f.server.answer(500, R"({"error":"Gerade nicht."})");
    // The result is false although the recipe is already in the diary, because the item is still
    // in the inbox and the operation is not finished.
    QVERIFY(!QCoro::waitFor(f.session->save(inboxItem, diary)));
    QCOMPARE(f.session->notice(), std::optional<QString>("Gerade nicht."));
    // The recipe's id is made from the inbox id: "i1" becomes "shared-i1". That is how the second
    // attempt can find it again.
    QCOMPARE(countOf(diary, "shared-i1"), 1);

    f.server.answer(200, sharedSoup());
    f.server.answer(200, ok);
    f.server.answer(200, snapshotJson);
    QVERIFY(QCoro::waitFor(f.session->save(inboxItem, diary)));
    QCOMPARE(f.session->notice(), std::optional(saved));
    // Still one: the repeat leaves the diary as it is, but goes on to empty the inbox and load the
    // state.
    QCOMPARE(countOf(diary, "shared-i1"), 1);
    QCOMPARE(diary.data().recipes.size(), recipes + 1);
    // The additional parentheses keep the macro from taking the commas in the list for its own
    // separators.
    QCOMPARE(f.lines(), (QByteArrayList{"GET /api/v1/inbox/i1", "DELETE /api/v1/inbox/i1",
                                        "GET /api/v1/inbox/i1", "DELETE /api/v1/inbox/i1",
                                        "GET /api/v1/state"}));

    // What arrives is the sender's recipe except for the two members that make sense only in the
    // sender's diary.
    Recipe expected = soup();
    expected.id = "shared-i1";
    expected.image.reset();
    QCOMPARE(diary.data().recipes.last(), expected);
    // It is on disk too.
    QCOMPARE(countOf(Diary(f.diaryFile()), "shared-i1"), 1);
    QCOMPARE(diary.error(), std::nullopt);
}

void TestFriendsSession::savingRefusedRecipe_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");
    // Only the number changes and the rest stays valid, so it is the number alone that gets the
    // recipe refused.
    QTest::newRow("version 2")
        << QByteArray(sharedSoup()).replace(R"("version":1)", R"("version":2)")
        << "Diese Datei enthält kein gültiges Kostkladde-Rezept.";
    // Complete in form but without an ingredient, which the rules for a recipe do not allow.
    QTest::newRow("no ingredients")
        << QByteArray(R"({"format":"kostkladde-recipe","version":1,"recipe":{"name":"Suppe",)"
                      R"("tag":"","time":1,"servings":1,"ingredients":[]}})")
        << "Diese Datei enthält kein gültiges Kostkladde-Rezept.";
    // Here a member is missing, so the answer as a whole is called invalid, with the name of the
    // gap, instead of the recipe.
    QTest::newRow("no recipe") << QByteArray(R"({"format":"kostkladde-recipe","version":1})")
                               << "Die Antwort des Freunde-Dienstes ist ungültig: Die Angabe "
                                  "recipe fehlt.";
}

void TestFriendsSession::savingRefusedRecipe() {
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    Fixture f(m_certificate);
    Diary diary(f.diaryFile());
    // A copy, to compare the whole content afterwards and not just the number of recipes.
    const Backup before = diary.data();
    f.server.answer(200, body);
    QVERIFY(!QCoro::waitFor(f.session->save(inboxItem, diary)));
    QCOMPARE(f.session->notice(), std::optional(notice));
    QCOMPARE(f.lines(), QByteArrayList{"GET /api/v1/inbox/i1"}); // stays in the inbox
    QVERIFY(diary.data() == before);
    // Nothing was written: a refused recipe must not even bring the diary file into being.
    QVERIFY(!QFile::exists(f.diaryFile()));
}

// A diary that refuses the recipe shows why in its own error (the app's one alert); the
// session shows no notice and the item stays in the inbox.
void TestFriendsSession::savingIntoRefusingDiary_data() {
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("error");
    QTest::newRow("unreadable diary")
        << true << "Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen.";
    // A diary holds at most 1000 recipes, so the shared one would be number 1001.
    QTest::newRow("diary holding 1000 recipes")
        << false << "Die Datei enthält ungültige Kostkladde-Daten.";
}

void TestFriendsSession::savingIntoRefusingDiary() {
    QFETCH(bool, unreadable);
    QFETCH(QString, error);
    Fixture f(m_certificate);
    // The folder has to exist before the broken file can be put there.
    QVERIFY(QDir().mkpath(QFileInfo(f.diaryFile()).path()));
    if (unreadable) {
        QFile bad(f.diaryFile());
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // An opened object that never closes, so the file cannot be read as JSON.
        bad.write("{");
        bad.close();
    }
    // Made after the file was written, because the diary has to find the broken content.
    Diary diary(f.diaryFile());
    if (!unreadable) {
        Backup full = diary.data();
        // Counts on from the recipes already there: with 3 of them it adds R-3 to R-999 and ends
        // at exactly 1000, each with an id of its own.
        for (qsizetype i = full.recipes.size(); i < 1000; ++i) {
            Recipe recipe = soup();
            recipe.id = QString("R-%1").arg(i);
            full.recipes.append(recipe);
        }
        // The full diary is accepted, so the limit itself is allowed and the later refusal comes
        // from the one recipe more.
        QVERIFY(diary.replace(full));
    }
    // An error may remain from loading the broken file. Clearing it makes sure that the one
    // checked below comes from the save.
    diary.setError(std::nullopt);
    const Backup before = diary.data();

    f.server.answer(200, sharedSoup());
    QVERIFY(!QCoro::waitFor(f.session->save(inboxItem, diary))); // reported to the screen
    QCOMPARE(diary.error(), std::optional(error));
    QCOMPARE(f.session->notice(), std::nullopt);
    QVERIFY(!f.session->busy());
    // Only the fetch was sent. Without a successful save there must be no DELETE, or the recipe
    // would be lost.
    QCOMPARE(f.lines(), QByteArrayList{"GET /api/v1/inbox/i1"});
    QCOMPARE(countOf(diary, "shared-i1"), 0);
    QVERIFY(diary.data() == before);
}

QTEST_GUILESS_MAIN(TestFriendsSession)
#include "tst_friendssession.moc"
