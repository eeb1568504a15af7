/*
 * Sends hand-made requests through the service's handle() on a temporary SQLite store and compares
 * statuses, bodies, headers and the stored state with tables of expected results. Each data row
 * starts on its own ServiceWorld, which init() makes; the world records every answer it gives, and
 * cleanup() then holds all recorded answers against the rules they share before it drops the
 * world. People are single hexadecimal digits that stand for a whole key, so a test first signs
 * them up and befriends them through the service, then makes the call it is about. No test waits:
 * the clock is the world's `now`, which only rates() moves.
 */
#include "friendcode.h"
#include "randomtext.h"
#include "servicetestworld.h"

#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A database that fails every statement, as one that went away.
class BrokenDatabase : public SqlDatabase {
public:
    // Together with the failing begin() this makes an operation fail at its first step, whether it
    // opens a transaction or runs a statement directly.
    std::expected<SqlResult, SqlError> execute(std::string_view,
                                               const std::vector<SqlValue>&) override {
        // everyRoute() expects this text again as the `problem` of the 503 answer, so the two must
        // stay the same.
        return std::unexpected(SqlError{"connection lost"});
    }
    std::expected<void, SqlError> begin() override {
        return std::unexpected(SqlError{"connection lost"});
    }
    // Success is enough here, as begin() already refuses to open a transaction that could be
    // committed.
    std::expected<void, SqlError> commit() override { return {}; }
    void rollback() override {}
};

// Compared with the whole 404 body in codeForms(), so a change of the service's wording has to be
// made here as well.
const QByteArray unknownCodeText = R"({"error":"Dieser Freundescode ist unbekannt."})";

// The request of `operation` about the object `id` (for "invite" the code, for "deliver" the
// recipient), without a key.
ServiceRequest routeRequest(const QString& operation,
                            const QString& id = RandomText::id().c_str()) {
    // The default `id` is evaluated anew on each call, so a call without one names a fresh,
    // well-formed id that belongs to nothing. authorisationMatrix() uses this as its pattern of an
    // unknown object.
    const std::string object = id.toStdString();
    ServiceRequest request;
    request.peer = "192.0.2.1";
    // Sets the content type only along with a body, as ServiceWorld::call() does. A test that adds
    // a body later has to set the type itself, as bodySizes() does.
    auto set = [&](std::string method, std::string target, std::string body = {}) {
        request.method = std::move(method);
        request.target = std::move(target);
        request.body = std::move(body);
        if (!request.body.empty())
            request.contentType = "application/json";
    };
    // A name that is not in this chain leaves method and target empty, so a new operation in a
    // _data table needs its branch here too.
    if (operation == "state")
        set("GET", "/v1/state");
    else if (operation == "profile")
        set("POST", "/v1/profile", R"({"name":"Fritz"})");
    else if (operation == "invite")
        set("POST", "/v1/requests", R"({"code":")" + object + R"("})");
    else if (operation == "accept")
        set("POST", "/v1/requests/" + object + "/accept");
    else if (operation == "decline")
        set("DELETE", "/v1/requests/" + object);
    else if (operation == "deliver")
        set("POST", "/v1/inbox", deliveryBody("d-1", id, recipeJson("Linsensuppe")));
    else if (operation == "fetch")
        set("GET", "/v1/inbox/" + object);
    else if (operation == "remove")
        set("DELETE", "/v1/inbox/" + object);
    return request;
}

// Takes the request by value: the caller's own stays without a key and can be sent again, which
// everyRoute() relies on. `person` has to be a lower-case hexadecimal digit to give a well-formed
// key.
ServiceRequest withKey(ServiceRequest request, char person) {
    request.authorization = "Bearer " + keyOf(person);
    return request;
}

// Anna (a) and Ben (b) are friends, so are Cem (c) and Dana (d); Eli (e) knows nobody.
// Friend requests: Dana → Anna, Cem → Ben, Eli → Cem, Anna → Eli. Recipes: Ben → Anna
// ("Bohnensalat"), Anna → Ben ("Kuchen"), Dana → Cem ("Suppe").
void buildNeighbourhood(ServiceWorld& w) {
    // All five sign up first, because invite() reads the code of the invited person from that
    // person's state. The statuses of these steps are not looked at; a step that failed shows in
    // authorisationMatrix() as an empty id.
    w.signUp('a', "Anna");
    w.signUp('b', "Ben");
    w.signUp('c', "Cem");
    w.signUp('d', "Dana");
    w.signUp('e', "Eli");
    // An invitation has to come before its accept(), which finds the request in the state of the
    // accepting person by the name of the sender.
    w.invite('a', 'b');
    w.accept('b', "Anna");
    w.invite('c', 'd');
    w.accept('d', "Cem");
    // These four requests stay open. Each is between two people who are not friends and have not
    // asked each other before, since asking back would accept the request instead of leaving one.
    w.invite('d', 'a');
    w.invite('c', 'b');
    w.invite('e', 'c');
    w.invite('a', 'e');
    // The recipient is named by the id in the sender's own list of friends, so both friendships
    // must stand by now.
    w.deliver('b', w.idIn('b', "friends", "Anna"), "d1", "Bohnensalat");
    w.deliver('a', w.idIn('a', "friends", "Ben"), "d2", "Kuchen");
    w.deliver('d', w.idIn('d', "friends", "Cem"), "d3", "Suppe");
}

// The id of the object that `owner` names for Anna, seen from the operation.
QString objectFor(ServiceWorld& w, const QString& operation, const QString& owner) {
    // A new random id has the right form but belongs to nothing, unlike the "malformed" one below,
    // which is too short for an id of 32 characters.
    if (owner == "unknown")
        return RandomText::id().c_str();
    if (owner == "malformed")
        return "r1";
    // Each id is read from the state of the person whose list holds the object, that is with a key
    // other than Anna's in all cases but "own".
    if (operation == "accept" || operation == "decline") {
        if (owner == "own")
            return w.idIn('a', "requests", "Dana");
        if (owner == "friend's")
            return w.idIn('b', "requests", "Cem");
        if (owner == "stranger's")
            return w.idIn('c', "requests", "Eli");
        // Anna sent this request to Eli, so it is listed with Eli. She is a party to it, yet only
        // its recipient may answer it.
        if (owner == "sent")
            return w.idIn('e', "requests", "Anna");
    }
    // Inbox entries are looked up by sender: "own" is what Ben sent to Anna, "friend's" what Anna
    // sent to Ben, and "stranger's" what Dana sent to Cem.
    if (operation == "fetch" || operation == "remove") {
        if (owner == "own")
            return w.idIn('a', "inbox", "Ben");
        if (owner == "friend's")
            return w.idIn('b', "inbox", "Anna");
        if (owner == "stranger's")
            return w.idIn('c', "inbox", "Dana");
    }
    // For a delivery the object is the recipient. "own" is Anna herself, under the id that Ben has
    // for her in his list of friends.
    if (operation == "deliver") {
        if (owner == "friend's")
            return w.idIn('a', "friends", "Ben");
        if (owner == "stranger's")
            return w.idIn('d', "friends", "Cem");
        if (owner == "own")
            return w.idIn('b', "friends", "Anna");
    }
    // Reached for a pair that has no object, such as "deliver" with "sent"; the caller stops on
    // the empty id.
    return {};
}

QByteArray bodyOf(const ServiceResponse& response) {
    return QByteArray::fromStdString(response.body);
}

// Keeps the order in which the state lists the entries, since deliveries() compares the order too.
QStringList inboxNames(ServiceWorld& w, char person) {
    QStringList names;
    for (const QJsonValue entry : w.state(person)["inbox"].toArray())
        names.append(entry["name"].toString());
    return names;
}

} // namespace

// The test functions are defined below the class: moc misreads raw string literals in it.
class TestServerHandler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each data row, not once per function, so no
    // row sees the accounts, requests or used-up limits of another.
    void init();
    void cleanup();

    // Qt Test finds the table of a test by its name plus "_data"; renaming one of a pair without
    // the other cuts the test off from its rows.
    void everyRoute_data();
    void everyRoute();
    void authorization_data();
    void authorization();
    void authorisationMatrix_data();
    void authorisationMatrix();
    void paths_data();
    void paths();
    void contentTypes_data();
    void contentTypes();

    void profileNames_data();
    void profileNames();
    void codeForms_data();
    void codeForms();
    void newCodes();
    void invitations_data();
    void invitations();
    void deliveries_data();
    void deliveries();
    void deliveryIdToAnotherFriend();
    void refusedRecipes_data();
    void refusedRecipes();

    void bodySizes_data();
    void bodySizes();
    void rates_data();
    void rates();

private:
    // Lives from init() to cleanup() of one data row; the tests may use it without a check, as a
    // failed init() keeps them from running.
    std::unique_ptr<ServiceWorld> m_world;
};

// The world is made before it is checked, so cleanup() has one to go through even when the
// database could not be opened.
void TestServerHandler::init() {
    m_world = std::make_unique<ServiceWorld>();
    QVERIFY(m_world->isValid());
}

// What holds for every answer the service gave in the test.
void TestServerHandler::cleanup() {
    // Goes through the recorded answers by reference. Sending another request inside this loop
    // would append to the same vector and could move its elements away.
    for (const ServiceResponse& answer : m_world->answers) {
        const QByteArray body = bodyOf(answer);
        QCOMPARE(ServiceWorld::header(answer, "Content-Type"), "application/json");
        QCOMPARE(ServiceWorld::header(answer, "Cache-Control"), "no-store");
        // Without such a header a browser does not let a page from another origin read the
        // answers. Names are compared in lower case because header names do not depend on case.
        for (const auto& [name, value] : answer.headers)
            QVERIFY2(!QByteArray::fromStdString(name).toLower().startsWith("access-control-"),
                     name.c_str());
        // Qt's parser takes an object or an array at the top level, so the bare null that stands
        // for the state of a key without an account is allowed separately.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        QVERIFY2(body == "null" || error.error == QJsonParseError::NoError, body);
        // An error body is an object with the text under "error" and nothing else, which also
        // keeps internal details such as `problem` from turning up as further members.
        if (answer.status >= 400) {
            QVERIFY2(!document["error"].toString().isEmpty(), body);
            QCOMPARE(document.object().size(), 1);
        }
        // Holds in both directions: a 429 needs the header, and an answer with another status must
        // not carry it.
        QVERIFY(answer.header("Retry-After").has_value() == (answer.status == 429));
        QVERIFY2(answer.status != 400, "the app would show its own sentence for a 400");
        // The internal description of a failure goes with a 503 and with no other status.
        QCOMPARE(answer.problem.empty(), answer.status != 503);
        // Also in both directions: this text appears in each 401 and nowhere else, so a database
        // failure or an unknown object cannot read like a rejected key.
        QCOMPARE(answer.status == 401, body.contains("Schlüssel deines Freunde-Profils"));
    }
    // The members go in reverse order of their declaration: the store before the database it was
    // made on, and the temporary directory last, when the file in it is closed.
    m_world.reset();
}

void TestServerHandler::everyRoute_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("withoutProfile"); // the status for a good key without an account
    QTest::newRow("state") << "state" << 200;
    QTest::newRow("profile") << "profile" << 200;
    // From here on the route needs an account. The object in the request does not exist either, so
    // these rows also fix that the 409 comes ahead of a 404 or 422.
    QTest::newRow("invite") << "invite" << 409;
    QTest::newRow("accept") << "accept" << 409;
    QTest::newRow("decline") << "decline" << 409;
    QTest::newRow("deliver") << "deliver" << 409;
    QTest::newRow("fetch") << "fetch" << 409;
    QTest::newRow("remove") << "remove" << 409;
}

// Every route: 401 without a key and with a malformed one, the state null or "set up first"
// for a key without a profile, 503 (never 401) when the database fails.
void TestServerHandler::everyRoute() {
    QFETCH(QString, operation);
    QFETCH(int, withoutProfile);
    ServiceWorld& w = *m_world;
    // One text serves all routes: as a friend code it is well-formed but unknown, as the id of a
    // request, recipe or recipient it is malformed. Key and account must be judged before it.
    const ServiceRequest request = routeRequest(operation, "KK-0000-0000-0000");

    QCOMPARE(w.send(request).status, 401);
    ServiceRequest malformed = request;
    // One digit short of the 64, and otherwise a proper key, so the length alone is what gets it
    // refused.
    malformed.authorization = "Bearer " + std::string(63, 'f');
    QCOMPARE(w.send(malformed).status, 401);

    // Nobody signed up with the key "fff…". For "profile" this very call creates the account,
    // which is why that row expects 200.
    const ServiceResponse answer = w.send(withKey(request, 'f'));
    QCOMPARE(answer.status, withoutProfile);
    if (operation == "state")
        QCOMPARE(bodyOf(answer), "null");
    if (withoutProfile == 409)
        QCOMPARE(bodyOf(answer), R"({"error":"Richte zuerst dein Freunde-Profil ein."})");

    // The same request now meets a store on the failing database. It does not go through send(),
    // so the answer is added to the record by hand and cleanup() checks it like the others.
    BrokenDatabase broken;
    Store store(broken);
    w.answers.push_back(handle(withKey(request, 'f'), store, *w.limits, w.now));
    QCOMPARE(w.answers.back().status, 503);
    QCOMPARE(QByteArray::fromStdString(w.answers.back().problem), "connection lost");
}

void TestServerHandler::authorization_data() {
    QTest::addColumn<std::optional<std::string>>("header");
    QTest::addColumn<int>("status");
    const std::string key = keyOf('a');
    // The column holds std::optional<std::string>, and the value has to be of exactly that type.
    // Adding a std::string to the literal makes it so.
    QTest::newRow("key") << std::optional("Bearer " + key) << 200;
    QTest::newRow("scheme in lower case") << std::optional("bearer " + key) << 200;
    QTest::newRow("two spaces, space around") << std::optional(" BEARER  " + key + " ") << 200;
    // No header at all, as opposed to the next row, where the header is there but empty.
    QTest::newRow("missing") << std::optional<std::string>() << 401;
    // The type is written out because std::optional("") would hold a const char* and not fit the
    // column.
    QTest::newRow("empty") << std::optional<std::string>("") << 401;
    QTest::newRow("scheme only") << std::optional<std::string>("Bearer") << 401;
    QTest::newRow("no scheme") << std::optional(key) << 401;
    QTest::newRow("other scheme") << std::optional("Basic " + key) << 401;
    QTest::newRow("no space") << std::optional("Bearer" + key) << 401;
    // keyOf('a') is the same digit 64 times, so leaving out the first one gives 63 valid digits.
    QTest::newRow("63 characters") << std::optional("Bearer " + key.substr(1)) << 401;
    QTest::newRow("65 characters") << std::optional("Bearer " + key + "a") << 401;
    // Right length and hexadecimal, but a key is accepted in lower case only, while the scheme in
    // front of it may be written in any case.
    QTest::newRow("upper case digits") << std::optional("Bearer " + std::string(64, 'A')) << 401;
    QTest::newRow("not hexadecimal") << std::optional("Bearer " + std::string(64, 'g')) << 401;
    QTest::newRow("two keys") << std::optional("Bearer " + key + " " + key) << 401;
    // 63 digits and the NUL make 64 characters, so a check of the length alone would let this
    // pass. The NUL is added as a std::string of length one, because a plain literal would end
    // before it.
    QTest::newRow("key with NUL") << std::optional("Bearer " + key.substr(1) + std::string(1, '\0'))
                                  << 401;
}

void TestServerHandler::authorization() {
    QFETCH(std::optional<std::string>, header);
    QFETCH(int, status);
    ServiceWorld& w = *m_world;
    // A good key gets 200 for the state even without an account, with null as the body. Only with
    // the account can the name below show that the key was matched to its owner.
    w.signUp('a', "Anna");
    ServiceRequest request = routeRequest("state");
    request.authorization = header;
    const ServiceResponse answer = w.send(request);
    QCOMPARE(answer.status, status);
    if (status == 200)
        QCOMPARE(w.object(answer)["me"].toObject()["name"].toString(), "Anna");
}

void TestServerHandler::authorisationMatrix_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("owner"); // whose object Anna names (see objectFor)
    QTest::addColumn<int>("status");
    // Two operations with six owners each give twelve rows. "sent" occurs only here, since there
    // is no such view of a recipe in an inbox.
    for (const char* operation : {"accept", "decline"}) {
        QTest::addRow("%s own request", operation) << operation << "own" << 200;
        for (const char* owner : {"friend's", "stranger's", "sent", "unknown", "malformed"})
            QTest::addRow("%s %s request", operation, owner) << operation << owner << 404;
    }
    // Ten more rows, five for each operation.
    for (const char* operation : {"fetch", "remove"}) {
        QTest::addRow("%s own recipe", operation) << operation << "own" << 200;
        for (const char* owner : {"friend's", "stranger's", "unknown", "malformed"})
            QTest::addRow("%s %s recipe", operation, owner) << operation << owner << 404;
    }
    QTest::newRow("deliver to a friend") << "deliver"
                                         << "friend's" << 200;
    QTest::newRow("deliver to a stranger") << "deliver"
                                           << "stranger's" << 404;
    // The one place where "own" is refused: here it names the recipient, and nobody is their own
    // friend.
    QTest::newRow("deliver to oneself") << "deliver"
                                        << "own" << 404;
    QTest::newRow("deliver to an unknown id") << "deliver"
                                              << "unknown" << 404;
    QTest::newRow("deliver to a malformed id") << "deliver"
                                               << "malformed" << 404;
}

// Anna reaches only her own objects; anybody else's answers exactly like an unknown id and
// stays as it was.
void TestServerHandler::authorisationMatrix() {
    QFETCH(QString, operation);
    QFETCH(QString, owner);
    QFETCH(int, status);
    ServiceWorld& w = *m_world;
    buildNeighbourhood(w);
    const QString id = objectFor(w, operation, owner);
    // Stops here if building the neighbourhood went wrong; an empty id would otherwise lead to a
    // 404 by itself and make the refused rows pass for the wrong reason.
    QVERIFY(!id.isEmpty());

    // Taken after the id was looked up and right before the call, for all five people, so that a
    // change at anybody's side shows up.
    const QByteArray before = w.everything("abcde");
    const ServiceResponse answer = w.send(withKey(routeRequest(operation, id), 'a'));
    QCOMPARE(answer.status, status);
    if (status == 404) {
        QCOMPARE(w.everything("abcde"), before);
        // Repeats the operation with a fresh random id. Body and headers must be the same, so that
        // Anna cannot tell from the answer whether the object she named exists.
        const ServiceResponse unknown = w.send(withKey(routeRequest(operation), 'a'));
        QCOMPARE(bodyOf(answer), bodyOf(unknown));
        QVERIFY(answer.headers == unknown.headers);
    }
    // "own" is the recipe from Ben, and it has to come back byte for byte as it was delivered.
    if (operation == "fetch" && status == 200)
        QCOMPARE(bodyOf(answer), recipeJson("Bohnensalat"));
}

void TestServerHandler::paths_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("allow");
    QTest::newRow("at the root") << "GET"
                                 << "/v1/state" << 200 << "";
    // The service may be published below any path: what stands in front of "/v1/" does not matter,
    // as this row and the next show with one and two segments.
    QTest::newRow("below a path") << "GET"
                                  << "/kostkladde/v1/state" << 200 << "";
    QTest::newRow("below a deeper path") << "GET"
                                         << "/a/b/v1/state" << 200 << "";
    QTest::newRow("with a query") << "GET"
                                  << "/v1/state?x=1" << 200 << "";
    // The part from "/v1/" on has to match exactly; neither slashes nor capitals are smoothed
    // over.
    QTest::newRow("trailing slash") << "GET"
                                    << "/v1/state/" << 404 << "";
    QTest::newRow("double slash") << "GET"
                                  << "/v1//state" << 404 << "";
    QTest::newRow("other version") << "GET"
                                   << "/v2/state" << 404 << "";
    QTest::newRow("no version") << "GET"
                                << "/state" << 404 << "";
    QTest::newRow("no leading slash") << "GET"
                                      << "v1/state" << 404 << "";
    QTest::newRow("capitals") << "GET"
                              << "/v1/State" << 404 << "";
    QTest::newRow("unknown route") << "GET"
                                   << "/v1/friends" << 404 << "";
    QTest::newRow("empty id") << "GET"
                              << "/v1/inbox/" << 404 << "";
    QTest::newRow("accept without id") << "POST"
                                       << "/v1/requests//accept" << 404 << "";
    // A known path with another method is a 405 and lists what would work in "Allow"; an unknown
    // path is a 404 without that header.
    QTest::newRow("POST state") << "POST"
                                << "/v1/state" << 405 << "GET";
    QTest::newRow("GET profile") << "GET"
                                 << "/v1/profile" << 405 << "POST";
    // "x" is no valid id, yet the answer is 405: the method is judged before the id.
    QTest::newRow("PUT inbox item") << "PUT"
                                    << "/v1/inbox/x" << 405 << "GET, DELETE";
    QTest::newRow("GET request") << "GET"
                                 << "/v1/requests/x" << 405 << "DELETE";
    // Method names are case-sensitive in HTTP, so "get" is another method than "GET".
    QTest::newRow("method in lower case") << "get"
                                          << "/v1/state" << 405 << "GET";
}

void TestServerHandler::paths() {
    QFETCH(QString, method);
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, allow);
    ServiceWorld& w = *m_world;
    w.signUp('a', "Anna");
    const ServiceResponse answer = w.call(method.toStdString(), target.toStdString(), keyOf('a'));
    QCOMPARE(answer.status, status);
    // For an answer without "Allow" header() returns a null array, which becomes a QString equal
    // to the empty text in the table.
    QCOMPARE(QString(ServiceWorld::header(answer, "Allow")), allow);
    if (status == 200)
        QCOMPARE(w.object(answer)["me"].toObject()["name"].toString(), "Anna");
}

void TestServerHandler::contentTypes_data() {
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("status");
    QTest::newRow("JSON") << "application/json" << 200;
    QTest::newRow("with charset") << "application/json; charset=utf-8" << 200;
    QTest::newRow("capitals") << "Application/JSON" << 200;
    QTest::newRow("missing") << "" << 415;
    QTest::newRow("text") << "text/plain" << 415;
    QTest::newRow("form") << "application/x-www-form-urlencoded" << 415;
    // Begins like the accepted type, so this row would pass if only the start of the header were
    // compared.
    QTest::newRow("JSON as prefix") << "application/jsonx" << 415;
}

void TestServerHandler::contentTypes() {
    QFETCH(QString, contentType);
    QFETCH(int, status);
    ServiceRequest request = withKey(routeRequest("profile"), 'a');
    // Replaces the type that routeRequest() set with the body; the body itself is good in every
    // row, so the type alone decides.
    request.contentType = contentType.toStdString();
    QCOMPARE(m_world->send(request).status, status);
}

void TestServerHandler::profileNames_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown"); // the name, or the start of the error text
    QTest::newRow("plain") << QByteArray(R"({"name":"Anna"})") << 200 << "Anna";
    // In a raw string \n stays a backslash and an n, which makes it a JSON escape: the line break
    // comes about only when the service parses the body.
    QTest::newRow("spaces around") << QByteArray(R"({"name":"  Anna \n"})") << 200 << "Anna";
    QTest::newRow("inner line break")
        << QByteArray(R"({"name":"Anna\nBerg"})") << 200 << "Anna Berg";
    QTest::newRow("umlaut and emoji")
        << QByteArray(R"({"name":"Zoë 🍲 Groß"})") << 200 << "Zoë 🍲 Groß";
    // The longest name allowed; the next row is one character over it.
    QTest::newRow("60 characters")
        << QByteArray(R"({"name":")" + QByteArray(60, 'x') + R"("})") << 200 << QString(60, 'x');
    QTest::newRow("61 characters") << QByteArray(R"({"name":")" + QByteArray(61, 'x') + R"("})")
                                   << 422 << "Der Anzeigename darf höchstens 60 Zeichen lang sein.";
    QTest::newRow("empty") << QByteArray(R"({"name":""})") << 422
                           << "Bitte gib einen Anzeigenamen ein.";
    QTest::newRow("only spaces") << QByteArray(R"({"name":" \t "})") << 422
                                 << "Bitte gib einen Anzeigenamen ein.";
    QTest::newRow("no name") << QByteArray(R"({"nom":"Anna"})") << 422
                             << "Die Anfrage ist ungültig: Die Angabe name fehlt.";
    // Ends with a space because only the start of the message is compared; the rest depends on
    // what is wrong with the value.
    QTest::newRow("number") << QByteArray(R"({"name":5})") << 422
                            << "Die Anfrage ist ungültig: Die Angabe name ";
    QTest::newRow("array") << QByteArray(R"(["Anna"])") << 422
                           << "Die Anfrage ist ungültig: Die Angabe (oberste Ebene) ";
    QTest::newRow("not JSON") << QByteArray("name=Anna") << 422
                              << "Die Anfrage ist kein gültiges JSON.";
    // The raw string stops before the closing brace, so the body is an unfinished object.
    QTest::newRow("cut off") << QByteArray(R"({"name":"Anna")") << 422
                             << "Die Anfrage ist kein gültiges JSON.";
}

// The display name is cleaned and checked; a second profile request renames the account and
// keeps its code.
void TestServerHandler::profileNames() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, shown);
    ServiceWorld& w = *m_world;
    const ServiceResponse answer = w.call("POST", "/v1/profile", keyOf('a'), body.toStdString());
    QCOMPARE(answer.status, status);
    // A refused name must not leave an account behind: the state for the key is still null.
    if (status != 200) {
        const QString error = w.object(answer)["error"].toString();
        QVERIFY2(error.startsWith(shown), qPrintable(error));
        QCOMPARE(bodyOf(w.call("GET", "/v1/state", keyOf('a'))), "null");
        return;
    }
    const QJsonObject account = w.object(answer);
    QCOMPARE(account["name"].toString(), shown);
    // \A and \z tie the pattern to the whole text; $ would also accept a line break at the end.
    QVERIFY(QRegularExpression("\\A[0-9A-F]{12}\\z").match(account["code"].toString()).hasMatch());
    // The answer to the profile request and "me" in the state are the same object, member for
    // member.
    QCOMPARE(w.state('a')["me"].toObject(), account);

    // The same key again is a change of name and not a second account. The code has to survive, as
    // friends may already have passed it on.
    QCOMPARE(w.signUp('a', "Anna Neu"), 200);
    QCOMPARE(w.state('a')["me"].toObject()["name"].toString(), "Anna Neu");
    QCOMPARE(w.code('a'), account["code"].toString());
}

void TestServerHandler::codeForms_data() {
    QTest::addColumn<QString>("form"); // %1: Ben's code, %2: its display form
    QTest::addColumn<int>("status");
    QTest::newRow("raw") << "%1" << 200;
    QTest::newRow("display") << "%2" << 200;
    QTest::newRow("QR text") << "kostkladde:friend:%2" << 200;
    // "lower:", "chop:" and "own:" are instructions to codeForms(), which removes them; the
    // service does not see them.
    QTest::newRow("raw, lower case") << "lower:%1" << 200;
    QTest::newRow("display, lower case") << "lower:%2" << 200;
    QTest::newRow("QR text, upper case") << "KOSTKLADDE:FRIEND:%2" << 200;
    QTest::newRow("spaces and line breaks around") << " \t%2 \r\n" << 200;
    QTest::newRow("Unicode spaces around") << "\u00a0kostkladde:friend:%2\u2003" << 200;
    QTest::newRow("eleven digits") << "chop:%1" << 422;
    // F is a valid digit, so only the length of thirteen is wrong.
    QTest::newRow("thirteen digits") << "%1F" << 422;
    // Twelve characters as required, but G to L are not hexadecimal.
    QTest::newRow("not hexadecimal") << "ABCDEFGHIJKL" << 422;
    // Four full-width letters and eight digits are twelve characters too, so this would pass if
    // letters were taken by their Unicode meaning instead of as plain ASCII.
    QTest::newRow("full-width letters") << "ＡＢＣＤ12345678" << 422;
    QTest::newRow("groups without KK") << "0123-4567-89AB" << 422;
    QTest::newRow("other grouping") << "KK-012345-6789AB" << 422;
    QTest::newRow("space inside") << "KK-0123 -4567-89AB" << 422;
    QTest::newRow("KK without groups") << "KK-0123456789AB" << 422;
    QTest::newRow("QR text of the raw code") << "kostkladde:friend:%1" << 422;
    QTest::newRow("other QR text") << "kostkladde:freund:%2" << 422;
    QTest::newRow("empty") << "" << 422;
    // Well-formed but nobody's: the 404 for it differs from the 422 for a text that is no code.
    QTest::newRow("unknown code") << "KK-0000-0000-0000" << 404;
    QTest::newRow("own code") << "own:%2" << 422;
}

// Every form a code is passed on in reaches its owner; anything else is refused, without a
// request.
void TestServerHandler::codeForms() {
    QFETCH(QString, form);
    QFETCH(int, status);
    ServiceWorld& w = *m_world;
    w.signUp('a', "Anna");
    w.signUp('b', "Ben");
    QString raw = w.code('b');
    // Has to come before the template is filled, because it exchanges the code that goes into it
    // for Anna's. Cutting the four characters of "own:" leaves "%2".
    if (form.startsWith("own:")) {
        raw = w.code('a');
        form.remove(0, 4);
    }
    // For example 0123456789AB becomes KK-0123-4567-89AB.
    const QString display = "KK-" + raw.mid(0, 4) + "-" + raw.mid(4, 4) + "-" + raw.mid(8, 4);
    QString code = QString(form).replace("%1", raw).replace("%2", display);
    // Only after filling in, so that the code itself is changed: "lower:%2" turns into
    // "kk-0123-4567-89ab", and "chop:%1" loses the last of its twelve digits.
    if (code.startsWith("lower:"))
        code = code.mid(6).toLower();
    if (code.startsWith("chop:"))
        code = code.mid(5).chopped(1);

    // Lets Qt escape the code, as some forms contain tabs and line breaks. QJsonDocument holds
    // only an array or an object, so the text is written as ["…"] and the two brackets are cut off
    // again.
    const QByteArray body =
        R"({"code":)" +
        QJsonDocument(QJsonArray{code}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + "}";
    const ServiceResponse answer = w.call("POST", "/v1/requests", keyOf('a'), body.toStdString());
    QCOMPARE(answer.status, status);
    // Looks at Ben's side even in the "own:" row, where the code is Anna's and he must not get a
    // request either.
    QCOMPARE(w.state('b')["requests"].toArray().size(), status == 200 ? 1 : 0);
    if (status == 200)
        QCOMPARE(w.idIn('b', "requests", "Anna").size(), 32);
    if (status == 404)
        QCOMPARE(bodyOf(answer), unknownCodeText);
}

// generate() gives the raw form, which parse() has to return unchanged; value_or("") turns a
// failed parse into a plain mismatch. Twelve hexadecimal digits allow 16^12, about 281 trillion
// codes, so two equal ones in a row are not to be expected.
void TestServerHandler::newCodes() {
    const QRegularExpression form("\\A[0-9A-F]{12}\\z");
    const std::string first = FriendCode::generate();
    QVERIFY(form.match(QString::fromStdString(first)).hasMatch());
    QCOMPARE(FriendCode::parse(QString::fromStdString(first)).value_or(""), first);
    QVERIFY(FriendCode::generate() != first);
    QVERIFY(RandomText::isId(RandomText::id()));
    QVERIFY(RandomText::id() != RandomText::id());
}

void TestServerHandler::invitations_data() {
    QTest::addColumn<QStringList>("steps"); // "x>y": x invites y, "x+y": x accepts y
    QTest::addColumn<int>("status");        // of the last step
    QTest::addColumn<QString>("annasFriends");
    QTest::addColumn<QString>("bensRequests");
    QTest::newRow("asked") << QStringList{"a>b"} << 200 << ""
                           << "Anna";
    // The repeat succeeds but adds nothing: the names are joined with commas, so a second request
    // would read "Anna,Anna".
    QTest::newRow("asked twice") << QStringList{"a>b", "a>b"} << 200 << ""
                                 << "Anna";
    QTest::newRow("accepted") << QStringList{"a>b", "b+a"} << 200 << "Ben"
                              << "";
    // The first acceptance uses the request up, and its id is unknown from then on.
    QTest::newRow("accepted twice") << QStringList{"a>b", "b+a", "b+a"} << 404 << "Ben"
                                    << "";
    // Ben asking Anna while her request is open counts as accepting it: they are friends at once
    // and no request is left on either side.
    QTest::newRow("asked back") << QStringList{"a>b", "b>a"} << 200 << "Ben"
                                << "";
    QTest::newRow("asked after accepting") << QStringList{"a>b", "b+a", "a>b"} << 409 << "Ben"
                                           << "";
    QTest::newRow("asked both ways, one accepted")
        << QStringList{"a>b", "b+a", "b>a"} << 409 << "Ben"
        << "";
    // "x-y" is the third kind of step: x declines the request of y.
    QTest::newRow("declined") << QStringList{"a>b", "b-a"} << 200 << ""
                              << "";
    // Declining is no lasting block; the new request reaches Ben like a first one.
    QTest::newRow("asked again after declining") << QStringList{"a>b", "b-a", "a>b"} << 200 << ""
                                                 << "Anna";
}

void TestServerHandler::invitations() {
    QFETCH(QStringList, steps);
    QFETCH(int, status);
    QFETCH(QString, annasFriends);
    QFETCH(QString, bensRequests);
    ServiceWorld& w = *m_world;
    w.signUp('a', "Anna");
    w.signUp('b', "Ben");
    const QMap<QChar, QString> names{{'a', "Anna"}, {'b', "Ben"}};
    int last = 0;
    // Kept across the steps, because a request that was answered is no longer listed and its id
    // could not be looked up again.
    QString requestId;
    for (const QString& step : steps) {
        // The first character is the person who acts and the third the other one: in "b+a" Ben
        // calls the service about the request from Anna.
        const char from = step[0].toLatin1();
        const char to = step[2].toLatin1();
        if (step[1] == '>') {
            last = w.invite(from, to);
            continue;
        }
        // Answering the same request again reuses its id.
        const QString id = w.idIn(from, "requests", names[to]);
        // In "accepted twice" the second "b+a" finds no request in Ben's state, so the id from the
        // first one is sent again and leads to the expected 404.
        requestId = id.isEmpty() ? requestId : id;
        const std::string path = "/v1/requests/" + requestId.toStdString();
        last = step[1] == '+' ? w.call("POST", path + "/accept", keyOf(from)).status
                              : w.call("DELETE", path, keyOf(from)).status;
    }
    // Only the status of the last step is compared; an earlier step that failed shows in the lists
    // below.
    QCOMPARE(last, status);
    QStringList friends;
    for (const QJsonValue person : w.state('a')["friends"].toArray())
        friends.append(person["name"].toString());
    QCOMPARE(friends.join(","), annasFriends);
    QStringList requests;
    for (const QJsonValue person : w.state('b')["requests"].toArray())
        requests.append(person["name"].toString());
    QCOMPARE(requests.join(","), bensRequests);
    // Matters for the rows in which Ben asks Anna: neither accepting by asking back nor the
    // refusal between friends may leave a request with her.
    QCOMPARE(w.state('a')["requests"].toArray().size(), 0);
    // The friendship has to stand on both sides, with an id of its full 32 characters.
    if (!annasFriends.isEmpty())
        QCOMPARE(w.idIn('b', "friends", "Anna").size(), 32);
}

void TestServerHandler::deliveries_data() {
    QTest::addColumn<QStringList>("steps"); // "sender:delivery id:recipe", or "remove"
    QTest::addColumn<QStringList>("inbox"); // Anna's, in order
    QTest::newRow("one") << QStringList{"b:d-1:Suppe"} << QStringList{"Suppe"};
    QTest::newRow("same id twice")
        << QStringList{"b:d-1:Suppe", "b:d-1:Suppe"} << QStringList{"Suppe"};
    // The id decides, not the content: the second delivery is answered as a success, and the first
    // recipe stays.
    QTest::newRow("same id, other recipe")
        << QStringList{"b:d-1:Suppe", "b:d-1:Kuchen"} << QStringList{"Suppe"};
    QTest::newRow("two ids") << QStringList{"b:d-1:Suppe", "b:d-2:Kuchen"}
                             << QStringList{"Suppe", "Kuchen"};
    QTest::newRow("same id from two senders")
        << QStringList{"b:d-1:Suppe", "c:d-1:Kuchen"} << QStringList{"Suppe", "Kuchen"};
    // The service remembers the id although the recipe is gone, so a late repeat does not bring
    // back what Anna removed.
    QTest::newRow("same id after removal")
        << QStringList{"b:d-1:Suppe", "remove", "b:d-1:Suppe"} << QStringList{};
}

// A delivery id counts once per sender, also after the recipe left the inbox.
void TestServerHandler::deliveries() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, inbox);
    ServiceWorld& w = *m_world;
    w.signUp('a', "Anna");
    w.signUp('b', "Ben");
    w.signUp('c', "Cem");
    w.invite('b', 'a');
    w.accept('a', "Ben");
    w.invite('c', 'a');
    w.accept('a', "Cem");
    for (const QString& step : steps) {
        // Removes the first entry of the inbox, so a step of this kind needs a delivery before it.
        if (step == "remove") {
            const std::string id = w.state('a')["inbox"][0]["id"].toString().toStdString();
            QCOMPARE(w.call("DELETE", "/v1/inbox/" + id, keyOf('a')).status, 200);
            continue;
        }
        // "b:d-1:Suppe" splits into the sender b, the delivery id d-1 and the recipe name Suppe;
        // none of the three may contain a colon.
        const QStringList parts = step.split(':');
        const char sender = parts[0][0].toLatin1();
        const ServiceResponse answer =
            w.call("POST", "/v1/inbox", keyOf(sender),
                   deliveryBody(parts[1], w.idIn(sender, "friends", "Anna"), recipeJson(parts[2])));
        // A repeat gets the same answer as a first delivery, so a sender who did not receive the
        // first answer can simply send again.
        QCOMPARE(answer.status, 200);
        QCOMPARE(bodyOf(answer), R"({"ok":true})");
    }
    QCOMPARE(inboxNames(w, 'a'), inbox);
    // Fetches each recipe as well, because the list alone shows only names; the content has to be
    // the one delivered under that name.
    for (const QJsonValue entry : w.state('a')["inbox"].toArray()) {
        const std::string id = entry["id"].toString().toStdString();
        QCOMPARE(bodyOf(w.call("GET", "/v1/inbox/" + id, keyOf('a'))),
                 recipeJson(entry["name"].toString()));
    }
}

// A delivery id that went to one friend is refused for another, who gets nothing; to the
// first friend it is still a harmless repeat.
void TestServerHandler::deliveryIdToAnotherFriend() {
    ServiceWorld& w = *m_world;
    w.signUp('a', "Anna");
    w.signUp('b', "Ben");
    w.signUp('c', "Cem");
    for (const char other : {'b', 'c'}) {
        w.invite(other, 'a');
        QCOMPARE(w.accept('a', other == 'b' ? "Ben" : "Cem"), 200);
    }
    // Both ids come from Anna's list of friends, since a recipient is named as the sender sees
    // them.
    const QString ben = w.idIn('a', "friends", "Ben");
    const QString cem = w.idIn('a', "friends", "Cem");
    QCOMPARE(w.deliver('a', ben, "d-1", "Suppe"), 200);
    const ServiceResponse refused =
        w.call("POST", "/v1/inbox", keyOf('a'), deliveryBody("d-1", cem, recipeJson("Kuchen")));
    QCOMPARE(refused.status, 409);
    QCOMPARE(bodyOf(refused),
             R"({"error":"Diese Lieferung wurde schon an jemand anderen geschickt."})");
    QCOMPARE(w.deliver('a', ben, "d-1", "Suppe"), 200);
    // One entry after two successful calls: the repeat following the refusal was not delivered a
    // second time.
    QCOMPARE(inboxNames(w, 'b'), QStringList{"Suppe"});
    QCOMPARE(inboxNames(w, 'c'), QStringList{});
}

void TestServerHandler::refusedRecipes_data() {
    QTest::addColumn<QByteArray>("recipe");
    QTest::addColumn<QString>("id"); // as written in the JSON body
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // its start
    // The starting point for most rows: a valid recipe in which one thing is replaced. Were the
    // replaced text no longer found, the recipe would stay valid and the row would fail with a
    // 200.
    const QByteArray soup = recipeJson("Suppe");
    const QString invalid = "Das Rezept ist ungültig.";
    QTest::newRow("other format") << QByteArray(soup).replace("kostkladde-recipe", "other-recipe")
                                  << "d-1" << 422 << invalid;
    QTest::newRow("version 2") << QByteArray(soup).replace(R"("version":1)", R"("version":2)")
                               << "d-1" << 422 << invalid;
    QTest::newRow("blank name") << recipeJson("  ") << "d-1" << 422 << invalid;
    QTest::newRow("negative servings")
        << QByteArray(soup).replace(R"("servings":2)", R"("servings":-2)") << "d-1" << 422
        << invalid;
    // Renames the member, so to the service it is absent; the message names it with its path
    // inside the request.
    QTest::newRow("no ingredients member")
        << QByteArray(soup).replace("ingredients", "zutaten") << "d-1" << 422
        << "Das Rezept ist ungültig: Die Angabe recipe.ingredients";
    // Here `recipe` itself has the wrong type, which is reported as a fault of the request and not
    // of the recipe.
    QTest::newRow("not an object") << QByteArray(R"("Suppe")") << "d-1" << 422
                                   << "Die Anfrage ist ungültig: Die Angabe recipe ";
    QTest::newRow("empty delivery id")
        << soup << "" << 422 << "Die Lieferung hat keine gültige Kennung.";
    // One character above the limit; the row with 128 shows the longest id that still passes.
    QTest::newRow("long delivery id")
        << soup << QString(129, 'x') << 422 << "Die Lieferung hat keine gültige Kennung.";
    QTest::newRow("delivery id with a control character")
        << soup << R"(d\u0007)" << 422 << "Die Lieferung hat keine gültige Kennung.";
    QTest::newRow("longest delivery id") << soup << QString(128, 'x') << 200 << "";
    // The steps alone reach the limit and the other members take it beyond. The message is the one
    // for the recipe, not the one for the body in bodySizes(), so the whole body has to stay
    // within 614400 bytes.
    QTest::newRow("recipe above the file limit")
        << recipeJson("Suppe", QString(SharedRecipe::sizeLimit, 'x')) << "d-1" << 413
        << "Das Rezept ist zu groß.";
}

// Only recipes the app can take into its collection are delivered.
void TestServerHandler::refusedRecipes() {
    QFETCH(QByteArray, recipe);
    QFETCH(QString, id);
    QFETCH(int, status);
    QFETCH(QString, error);
    ServiceWorld& w = *m_world;
    w.signUp('a', "Anna");
    w.signUp('b', "Ben");
    w.invite('b', 'a');
    w.accept('a', "Ben");
    const ServiceResponse answer = w.call("POST", "/v1/inbox", keyOf('b'),
                                          deliveryBody(id, w.idIn('b', "friends", "Anna"), recipe));
    QCOMPARE(answer.status, status);
    const QString shown = w.object(answer)["error"].toString();
    // An empty `error` means that there must be none. It needs its own case because every text
    // starts with an empty one.
    QVERIFY2(error.isEmpty() ? shown.isEmpty() : shown.startsWith(error), qPrintable(shown));
    QCOMPARE(inboxNames(w, 'a').size(), status == 200 ? 1 : 0);
}

void TestServerHandler::bodySizes_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("size"); // of the whole body, padded with spaces after the JSON
    QTest::addColumn<int>("status");
    QTest::newRow("profile, 4 KiB") << "profile" << 4096 << 200;
    QTest::newRow("profile, 4 KiB + 1") << "profile" << 4097 << 413;
    // At the limit the body is still read and the code looked up, hence the 404 for an unknown
    // code rather than a 413.
    QTest::newRow("invite, 4 KiB") << "invite" << 4096 << 404;
    QTest::newRow("invite, 4 KiB + 1") << "invite" << 4097 << 413;
    // The limit also holds for routes that take no body, and it is judged before the ids, which in
    // the next two rows are unknown.
    QTest::newRow("state, 4 KiB + 1") << "state" << 4097 << 413;
    QTest::newRow("accept, 4 KiB + 1") << "accept" << 4097 << 413;
    QTest::newRow("remove, 4 KiB + 1") << "remove" << 4097 << 413;
    // 600 * 1024 is 614400, the figure that bodySizes() expects from bodyLimit() for a delivery.
    QTest::newRow("delivery, 600 KiB") << "deliver" << 600 * 1024 << 200;
    QTest::newRow("delivery, 600 KiB + 1") << "deliver" << 600 * 1024 + 1 << 413;
}

void TestServerHandler::bodySizes() {
    QFETCH(QString, operation);
    QFETCH(int, size);
    QFETCH(int, status);
    ServiceWorld& w = *m_world;
    w.signUp('a', "Anna");
    w.signUp('b', "Ben");
    w.invite('b', 'a');
    w.accept('a', "Ben");
    // Ben makes the call, so the recipient is Anna as he sees her. Accept and remove get a random
    // id, as their rows end at the size.
    const QString id = operation == "deliver"  ? w.idIn('b', "friends", "Anna")
                       : operation == "invite" ? "KK-0000-0000-0000"
                                               : RandomText::id().c_str();
    ServiceRequest request = withKey(routeRequest(operation, id), 'b');
    // Spaces after a JSON value are allowed, so the padding changes the size and not the meaning.
    // resize() would also cut, so the JSON has to be shorter than the smallest size in the table.
    request.body.resize(std::size_t(size), ' ');
    // routeRequest() gives no type to a request without a body, and the padding has just given it
    // one.
    request.contentType = "application/json";
    const ServiceResponse answer = w.send(request);
    QCOMPARE(answer.status, status);
    if (status == 413)
        QCOMPARE(bodyOf(answer), R"({"error":"Die Anfrage ist zu groß."})");
    const bool delivery = operation == "deliver";
    // bodyLimit() needs only the method and the target, not the body; its figure has to agree with
    // what handle() just enforced.
    QCOMPARE(bodyLimit(request.method, request.target), std::size_t(delivery ? 614400 : 4096));
}

void TestServerHandler::rates_data() {
    QTest::addColumn<int>("kind"); // RateLimits::Kind
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("vary");      // what differs between the calls: "key", "address"
    QTest::addColumn<QStringList>("peers"); // the addresses of the calls, in turn
    using K = RateLimits::Kind;
    const QStringList one{"192.0.2.1"};
    QTest::newRow("requests by address") << int(K::request) << "state"
                                         << "key" << one;
    // All three addresses share their first 64 bits, 2001:db8:1:2, and therefore one allowance,
    // although no two are equal.
    QTest::newRow("requests by IPv6 network")
        << int(K::request) << "state"
        << "key" << QStringList{"2001:db8:1:2::1", "2001:db8:1:2:ffff::9", "2001:db8:1:2::7"};
    QTest::newRow("requests by IPv4 written as IPv6")
        << int(K::request) << "state"
        << "key" << QStringList{"192.0.2.1", "::ffff:192.0.2.1", "192.0.2.1"};
    QTest::newRow("requests by key")
        << int(K::keyRequest) << "state"
        << "address" << QStringList{"192.0.2.1", "192.0.2.2", "2001:db8::1"};
    // The calls name a code that nobody has and are answered with 404, yet they use up the
    // allowance.
    QTest::newRow("friend requests by key, unknown codes too")
        << int(K::inviteByKey) << "invite"
        << "address" << QStringList{"192.0.2.1", "192.0.2.2", "192.0.2.3"};
    QTest::newRow("friend requests by address") << int(K::inviteByAddress) << "invite"
                                                << "key" << one;
    QTest::newRow("new accounts by address") << int(K::newAccount) << "profile"
                                             << "key" << one;
    QTest::newRow("deliveries by key")
        << int(K::delivery) << "deliver"
        << "address" << QStringList{"192.0.2.1", "192.0.2.2", "192.0.2.3"};
}

// Two calls pass, the third waits 30 s ("Retry-After"), and after them it passes; another
// address or key than the counted one is not held up.
void TestServerHandler::rates() {
    QFETCH(int, kind);
    QFETCH(QString, operation);
    QFETCH(QString, vary);
    QFETCH(QStringList, peers);
    // Only the rule under test gets tightened and the others stay open, so a 429 can come from no
    // other rule.
    RateLimits::Rules rules = noLimits();
    const RateRule rule{2, 30s};
    switch (RateLimits::Kind(kind)) {
    case RateLimits::Kind::request:
        rules.request = rule;
        break;
    case RateLimits::Kind::keyRequest:
        rules.keyRequest = rule;
        break;
    case RateLimits::Kind::inviteByKey:
        rules.inviteByKey = rule;
        break;
    case RateLimits::Kind::inviteByAddress:
        rules.inviteByAddress = rule;
        break;
    case RateLimits::Kind::newAccount:
        rules.newAccount = rule;
        break;
    case RateLimits::Kind::delivery:
        rules.delivery = rule;
        break;
    case RateLimits::Kind::handshake: // the transport's (tst_server_https)
        rules.handshake = rule;
        break;
    }
    // People a, b and c are friends of d, made without limits; the calls are theirs (vary
    // "key") or d's.
    ServiceWorld& w = *m_world;
    // For "profile" nobody may exist yet: the rule counts new accounts, and a second profile
    // request of a known key would only rename it.
    if (operation != "profile") {
        w.signUp('d', "Dora");
        for (const char person : {'a', 'b', 'c'}) {
            w.signUp(person, QString(person));
            w.invite(person, 'd');
            w.accept('d', QString(person));
        }
    }
    const QString recipient = operation == "deliver" ? w.idIn('d', "friends", "a") : QString();
    // Has to follow the preparations, whose many calls would otherwise use up the two allowed
    // ones. send() reads `limits` on each call, so the new rules hold from the next one.
    w.limits = std::make_unique<RateLimits>(rules);
    auto attempt = [&](int turn) {
        // With "key" the turns 0, 1 and 2 are the calls of a, b and c, so only the address can tie
        // them together; with "address" they are all d's and only the key does.
        const char person = vary == "key" ? "abc"[turn] : 'd';
        w.now += 1ms;
        ServiceRequest request =
            withKey(routeRequest(operation, operation == "invite"    ? QString("KK-0000-0000-0000")
                                            : operation == "deliver" ? recipient
                                                                     : RandomText::id().c_str()),
                    person);
        // The clock moved just before, so its count gives a new delivery id on each call; a
        // repeated id would not be a new delivery.
        if (operation == "deliver") // a new delivery each time
            request.body = deliveryBody(QString::number(w.now.time_since_epoch().count()),
                                        recipient, recipeJson("Suppe"));
        // A list with one address gives that address for each turn; a list of three gives each
        // turn its own.
        request.peer = peers[turn % peers.size()].toStdString();
        return w.send(request);
    };
    // An invitation that gets through ends in 404 because of the unknown code, so here 404 means
    // "not held up".
    const int passing = operation == "invite" ? 404 : 200;
    QCOMPARE(attempt(0).status, passing);
    QCOMPARE(attempt(1).status, passing);
    // The three calls come at 1, 2 and 3 ms. The third is 2 ms after the first, and still the
    // header and the text are to name the full 30 seconds.
    const ServiceResponse refused = attempt(2);
    QCOMPARE(refused.status, 429);
    QCOMPARE(ServiceWorld::header(refused, "Retry-After"), "30");
    QCOMPARE(w.object(refused)["error"].toString(),
             "Zu viele Anfragen. Bitte versuche es in 30 Sekunden erneut.");
    w.now += 30s;
    // The same person and address as in the refused call, now 30 s and 1 ms later.
    QCOMPARE(attempt(2).status, passing);

    // Someone else, from elsewhere, is not held up.
    ServiceRequest other = withKey(routeRequest("state"), 'e');
    other.peer = "198.51.100.7";
    // The key of e has no account here, and the state answers 200 for it all the same.
    QCOMPARE(w.send(other).status, 200);
}

QTEST_GUILESS_MAIN(TestServerHandler)
#include "tst_server_handler.moc"
