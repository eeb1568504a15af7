#include "bearerkey.h"
#include "opendatabase.h"
#include "randomtext.h"
#include "schema.h"
#include "store.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The store's SQL on both databases: every test runs once on a temporary SQLite file and once
// on the PostgreSQL database named by KK_TEST_POSTGRES (scripts/with-postgres sets it; without
// it those rows are skipped).

namespace {

using Invitation = Store::Invitation;
using Delivery = Store::Delivery;

// Reads the bytes as UTF-8. QCOMPARE prints both QStrings when they differ, so a failure shows the
// actual text.
QString print(const std::string& text) {
    return QString::fromStdString(text);
}

// Keeps the order of the list, so comparing the result checks the order as well as the content.
QStringList names(const std::vector<Person>& people) {
    QStringList list;
    for (const Person& person : people)
        list.append(print(person.name));
    return list;
}

// Joins sender and recipe name, so a delivery of "1" by Ben reads "Ben:1" and equal names from two
// senders stay distinct.
QStringList names(const std::vector<InboxEntry>& entries) {
    QStringList list;
    for (const InboxEntry& entry : entries)
        list.append(print(entry.sender + ":" + entry.name));
    return list;
}

} // namespace

class TestServerStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Global data: Qt Test repeats each test function, with all its own rows, for each row added
    // here.
    void initTestCase_data();
    // Qt Test calls this before every single data row, not just once per function, so no row sees
    // the accounts of the one before.
    void init();
    void cleanup();

    void schema();
    void accounts();
    void invitations_data();
    void invitations();
    void answers_data();
    void answers();
    void deliveries_data();
    void deliveries();
    void inbox();
    void order();
    void twoConnections();

private:
    // A connection to the test's database.
    std::unique_ptr<SqlDatabase> connect();
    // A new account whose key is `name`, and its key's digest.
    Account make(const std::string& name);
    // Asks the store anew on each call, so a check after a change never looks at an older list.
    Snapshot snapshot(const Account& account) { return m_store->snapshot(account).value(); }

    // Declared first and so destroyed last: the directory is deleted only after the members below
    // have released the files in it.
    QTemporaryDir m_directory;
    // Set by init() for the current row and read by connect(), which lets twoConnections() open
    // the same database a second time.
    std::string m_address;
    // The store's clock. It isn't set back between tests, so it only rises during the run.
    std::int64_t m_time = 0;
    std::unique_ptr<SqlDatabase> m_database;
    std::unique_ptr<Store> m_store;
};

void TestServerStore::initTestCase_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

// Logs the reason and returns null on failure. The callers check the pointer, because QVERIFY
// returns without a value and can't be used in a function that has a result.
std::unique_ptr<SqlDatabase> TestServerStore::connect() {
    auto database = openDatabase(m_address);
    if (!database)
        qWarning("%s", database.error().message.c_str());
    return database ? std::move(*database) : nullptr;
}

void TestServerStore::init() {
    QFETCH_GLOBAL(QString, backend);
    if (backend == "postgresql") {
        m_address = qEnvironmentVariable("KK_TEST_POSTGRES").toStdString();
        if (m_address.empty())
            QSKIP("KK_TEST_POSTGRES names no database (scripts/with-postgres starts one)");
    } else {
        static int count = 0;
        m_address = m_directory.filePath(QString("store-%1.db").arg(++count)).toStdString();
    }
    m_database = connect();
    QVERIFY(m_database);
    if (backend == "postgresql") { // every test starts on an empty database
        QVERIFY(m_database->execute("DROP SCHEMA public CASCADE"));
        QVERIFY(m_database->execute("CREATE SCHEMA public"));
    }
    QVERIFY(Schema::prepare(*m_database));
    m_store =
        std::make_unique<Store>(*m_database, StoreOptions{3, [this] { return m_time += 1000; }});
}

void TestServerStore::cleanup() {
    // The store goes first because it was built on this connection.
    m_store.reset();
    m_database.reset();
}

// The name also serves as the key, so calling this twice with one name in a test yields the same
// account rather than a second one.
Account TestServerStore::make(const std::string& name) {
    return m_store->createAccount(BearerKey::digest(name), name).value();
}

// The tables are made once; an older layout is brought up to date, a newer one is refused.
void TestServerStore::schema() {
    QVERIFY(Schema::prepare(*m_database));
    const auto versions = m_database->execute("SELECT version FROM schema_version");
    QVERIFY(versions);
    QCOMPARE(versions->rows.size(), std::size_t(1));
    QCOMPARE(versions->integer(0, 0), Schema::version);

    // Layout 1 had no recipient of a delivery: its ids stay repeated for any recipient.
    const Account anna = make("Anna");
    const Account ben = make("Ben");
    QCOMPARE(m_store->invite(anna, ben.code).value(), Invitation::sent);
    QCOMPARE(m_store->invite(ben, anna.code).value(), Invitation::becameFriends);
    QVERIFY(m_database->execute("ALTER TABLE deliveries DROP COLUMN recipient"));
    QVERIFY(m_database->execute("INSERT INTO deliveries (sender, delivery, created) "
                                "VALUES ($1, 'old', 1)",
                                {anna.id}));
    QVERIFY(m_database->execute("UPDATE schema_version SET version = 1"));
    QVERIFY(Schema::prepare(*m_database));
    QCOMPARE(m_database->execute("SELECT version FROM schema_version")->integer(0, 0),
             Schema::version);
    QCOMPARE(m_store->deliver(anna, ben.id, "old", "R", "{}").value(), Delivery::repeated);
    QCOMPARE(m_store->deliver(anna, ben.id, "new", "R", "{}").value(), Delivery::delivered);

    QVERIFY(m_database->execute("UPDATE schema_version SET version = $1", {Schema::version + 1}));
    const auto refused = Schema::prepare(*m_database);
    QVERIFY(!refused);
    QVERIFY2(refused.error().message.find("newer") != std::string::npos,
             refused.error().message.c_str());
}

void TestServerStore::accounts() {
    const std::string key = BearerKey::digest("Anna");
    // An unknown key is no error: the call succeeds and the value inside it is empty.
    QVERIFY(!m_store->account(key).value());

    // Accented letters, an emoji of four UTF-8 bytes, quotes and a backslash must come back from
    // the database unchanged.
    const Account anna = m_store->createAccount(key, "Zoë 🍲 \"Anna\" \\").value();
    QVERIFY(RandomText::isId(anna.id));
    // \A and \z tie the pattern to the whole text; a $ at the end would also let a trailing
    // newline pass.
    QVERIFY(QRegularExpression("\\A[0-9A-F]{12}\\z").match(print(anna.code)).hasMatch());
    QCOMPARE(print(anna.name), "Zoë 🍲 \"Anna\" \\");
    QVERIFY(m_store->account(key).value() == anna);
    QVERIFY(!m_store->account(BearerKey::digest("Ben")).value());

    // The same key again (two first requests at once): the one account, renamed.
    const Account again = m_store->createAccount(key, "Anna").value();
    QCOMPARE(print(again.id), print(anna.id));
    QCOMPARE(print(again.code), print(anna.code));
    QVERIFY(m_store->rename(anna.id, "Anna B."));
    QCOMPARE(print(m_store->account(key).value()->name), "Anna B.");

    const Account ben = make("Ben");
    QVERIFY(ben.id != anna.id && ben.code != anna.code);
    // Here anna is still the copy from before the renames, and inviting with it works all the
    // same.
    QCOMPARE(m_store->invite(anna, ben.code).value(), Invitation::sent);
}

void TestServerStore::invitations_data() {
    QTest::addColumn<QString>("steps"); // "ab": Anna asks Ben, "ba": Ben asks Anna
    QTest::addColumn<int>("outcome");   // of the last step
    QTest::addColumn<QStringList>("bensRequests");
    QTest::addColumn<QStringList>("annasFriends");
    QTest::newRow("sent") << "ab" << int(Invitation::sent) << QStringList{"Anna"} << QStringList{};
    QTest::newRow("sent twice") << "ab ab" << int(Invitation::sent) << QStringList{"Anna"}
                                << QStringList{};
    QTest::newRow("asked back") << "ab ba" << int(Invitation::becameFriends) << QStringList{}
                                << QStringList{"Ben"};
    QTest::newRow("already friends")
        << "ab ba ab" << int(Invitation::alreadyFriends) << QStringList{} << QStringList{"Ben"};
    QTest::newRow("own code") << "aa" << int(Invitation::ownCode) << QStringList{} << QStringList{};
    QTest::newRow("unknown code") << "a?" << int(Invitation::unknownCode) << QStringList{}
                                  << QStringList{};
}

void TestServerStore::invitations() {
    QFETCH(QString, steps);
    QFETCH(int, outcome);
    QFETCH(QStringList, bensRequests);
    QFETCH(QStringList, annasFriends);
    const Account anna = make("Anna");
    const Account ben = make("Ben");
    auto person = [&](QChar c) { return c == 'a' ? anna : ben; };
    Store::Result<Invitation> last = Invitation::sent;
    for (const QString& step : steps.split(' ')) {
        const std::string code = step[1] == '?' ? "000000000000" : person(step[1]).code;
        last = m_store->invite(person(step[0]), code);
        QVERIFY(last);
    }
    QCOMPARE(int(*last), outcome);
    QCOMPARE(names(snapshot(ben).requests), bensRequests);
    QCOMPARE(names(snapshot(anna).friends), annasFriends);
    QCOMPARE(names(snapshot(ben).friends),
             annasFriends.isEmpty() ? QStringList{} : QStringList{"Anna"});
    QCOMPARE(names(snapshot(anna).requests), QStringList{});
}

void TestServerStore::answers_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("by"); // who answers Anna's request to Ben
    QTest::addColumn<bool>("done");
    // The last column is the value accept() or decline() returns: whether there was a request this
    // account could answer.
    QTest::newRow("Ben accepts") << true << "Ben" << true;
    QTest::newRow("Ben declines") << false << "Ben" << true;
    QTest::newRow("Anna accepts her own") << true << "Anna" << false;
    QTest::newRow("Anna withdraws") << false << "Anna" << false;
    QTest::newRow("Cem accepts") << true << "Cem" << false;
    QTest::newRow("Cem declines") << false << "Cem" << false;
}

// Only the recipient answers a request; accepting makes friends on both sides.
void TestServerStore::answers() {
    QFETCH(bool, accept);
    QFETCH(QString, by);
    QFETCH(bool, done);
    const Account anna = make("Anna");
    const Account ben = make("Ben");
    const Account cem = make("Cem");
    QCOMPARE(m_store->invite(anna, ben.code).value(), Invitation::sent);
    const std::string request = snapshot(ben).requests.at(0).id;
    QVERIFY(RandomText::isId(request));

    const Account& who = by == "Ben" ? ben : by == "Anna" ? anna : cem;
    QCOMPARE(accept ? m_store->accept(who, request).value()
                    : m_store->decline(who, request).value(),
             done);
    QCOMPARE(snapshot(ben).requests.size(), std::size_t(done ? 0 : 1));
    const bool friends = done && accept;
    QCOMPARE(names(snapshot(anna).friends), friends ? QStringList{"Ben"} : QStringList{});
    QCOMPARE(names(snapshot(ben).friends), friends ? QStringList{"Anna"} : QStringList{});
    QCOMPARE(names(snapshot(cem).friends), QStringList{});
    if (friends)
        QCOMPARE(print(snapshot(anna).friends.at(0).id), print(ben.id));
    // An answered request is gone.
    QCOMPARE(m_store->accept(ben, request).value(), !done);
}

void TestServerStore::deliveries_data() {
    QTest::addColumn<QStringList>("steps"); // "sender>recipient:delivery id"
    QTest::addColumn<int>("outcome");       // of the last step
    QTest::addColumn<QStringList>("annasInbox");
    using D = Delivery;
    QTest::newRow("delivered") << QStringList{"Ben>Anna:1"} << int(D::delivered)
                               << QStringList{"Ben:1"};
    QTest::newRow("repeated") << QStringList{"Ben>Anna:1", "Ben>Anna:1"} << int(D::repeated)
                              << QStringList{"Ben:1"};
    QTest::newRow("same id from another sender")
        << QStringList{"Ben>Anna:1", "Cem>Anna:1"} << int(D::delivered)
        << QStringList{"Ben:1", "Cem:1"};
    QTest::newRow("to a stranger")
        << QStringList{"Dana>Anna:1"} << int(D::notFriend) << QStringList{};
    QTest::newRow("to oneself") << QStringList{"Anna>Anna:1"} << int(D::notFriend) << QStringList{};
    QTest::newRow("inbox full") << QStringList{"Ben>Anna:1", "Ben>Anna:2", "Cem>Anna:3",
                                               "Cem>Anna:4"}
                                << int(D::inboxFull) << QStringList{"Ben:1", "Ben:2", "Cem:3"};
    QTest::newRow("repeated into a full inbox")
        << QStringList{"Ben>Anna:1", "Ben>Anna:2", "Cem>Anna:3", "Ben>Anna:2"} << int(D::repeated)
        << QStringList{"Ben:1", "Ben:2", "Cem:3"};
    QTest::newRow("refused id used later")
        << QStringList{"Cem>Ben:7", "Cem>Anna:7"} << int(D::delivered) << QStringList{"Cem:7"};
    QTest::newRow("same id to another friend")
        << QStringList{"Anna>Ben:1", "Anna>Cem:1"} << int(D::otherRecipient) << QStringList{};
    QTest::newRow("same id to the first friend again")
        << QStringList{"Anna>Ben:1", "Anna>Cem:1", "Anna>Ben:1"} << int(D::repeated)
        << QStringList{};
}

// Deliveries go to friends only, once per sender and delivery id, up to the inbox capacity
// (3 here). The recipe's name is the delivery id in these steps.
void TestServerStore::deliveries() {
    QFETCH(QStringList, steps);
    QFETCH(int, outcome);
    QFETCH(QStringList, annasInbox);
    std::map<QString, Account> people;
    for (const char* name : {"Anna", "Ben", "Cem", "Dana"})
        people[name] = make(name);
    for (const char* name : {"Ben", "Cem"}) {
        QCOMPARE(m_store->invite(people[name], people["Anna"].code).value(), Invitation::sent);
        QCOMPARE(m_store->invite(people["Anna"], people[name].code).value(),
                 Invitation::becameFriends);
    }
    Store::Result<Delivery> last = Delivery::delivered;
    for (const QString& step : steps) {
        const QStringList parts = step.split(QRegularExpression("[>:]"));
        const std::string id = parts[2].toStdString();
        last = m_store->deliver(people[parts[0]], people[parts[1]].id, id, id,
                                R"({"recipe":")" + id + R"("})");
        QVERIFY(last);
    }
    QCOMPARE(int(*last), outcome);
    QCOMPARE(names(snapshot(people["Anna"]).inbox), annasInbox);
    // Nothing reached anyone else with an id that was taken.
    if (outcome == int(Delivery::otherRecipient))
        QCOMPARE(snapshot(people["Cem"]).inbox.size(), std::size_t(0));
}

// A recipe is read and removed by its recipient only.
void TestServerStore::inbox() {
    const Account anna = make("Anna");
    const Account ben = make("Ben");
    QCOMPARE(m_store->invite(anna, ben.code).value(), Invitation::sent);
    QCOMPARE(m_store->invite(ben, anna.code).value(), Invitation::becameFriends);
    const std::string recipe = R"({"format":"kostkladde-recipe","name":"Süß \"ü\""})";
    QCOMPARE(m_store->deliver(ben, anna.id, "d", "Suppe", recipe).value(), Delivery::delivered);
    // This id belongs to the inbox entry and is what recipe() and removeRecipe() take, not the
    // delivery id "d" chosen by the sender.
    const std::string item = snapshot(anna).inbox.at(0).id;
    QVERIFY(RandomText::isId(item));

    // For the sender the entry looks absent: an empty value here and false from removeRecipe(),
    // neither of them an error.
    QVERIFY(!m_store->recipe(ben, item).value());
    QCOMPARE(print(m_store->recipe(anna, item).value().value_or("")), print(recipe));
    QCOMPARE(m_store->removeRecipe(ben, item).value(), false);
    QCOMPARE(snapshot(anna).inbox.size(), std::size_t(1));
    QCOMPARE(m_store->removeRecipe(anna, item).value(), true);
    QCOMPARE(m_store->removeRecipe(anna, item).value(), false);
    QVERIFY(!m_store->recipe(anna, item).value());
    QCOMPARE(snapshot(anna).inbox.size(), std::size_t(0));
}

// The lists are in the order their entries came about.
void TestServerStore::order() {
    const Account anna = make("Anna");
    std::vector<Account> others;
    for (const char* name : {"Ida", "Bea", "Hugo", "Cem"})
        others.push_back(make(name));
    for (const Account& other : others)
        QCOMPARE(m_store->invite(other, anna.code).value(), Invitation::sent);
    QCOMPARE(names(snapshot(anna).requests), (QStringList{"Ida", "Bea", "Hugo", "Cem"}));
    for (const std::size_t i : {2, 0, 3})
        QCOMPARE(m_store->invite(anna, others[i].code).value(), Invitation::becameFriends);
    QCOMPARE(names(snapshot(anna).friends), (QStringList{"Hugo", "Ida", "Cem"}));
    QCOMPARE(names(snapshot(anna).requests), QStringList{"Bea"});
    for (const std::size_t i : {3, 0, 2})
        QCOMPARE(m_store->deliver(others[i], anna.id, "d", "R", "{}").value(), Delivery::delivered);
    QCOMPARE(names(snapshot(anna).inbox), (QStringList{"Cem:R", "Ida:R", "Hugo:R"}));
    QCOMPARE(print(snapshot(anna).me.code), print(anna.code));
}

// Two connections (two threads or two service instances) share the data, and a delivery
// repeated on the other connection is still recognised.
void TestServerStore::twoConnections() {
    const auto second = connect();
    QVERIFY(second);
    QVERIFY(Schema::prepare(*second));
    // Declared after its connection, so it is destroyed before it.
    Store other(*second);
    const Account anna = make("Anna");
    const Account ben = other.createAccount(BearerKey::digest("Ben"), "Ben").value();
    // Anna was created through the first connection and must be visible through the second at
    // once.
    QVERIFY(other.account(BearerKey::digest("Anna")).value() == anna);
    QCOMPARE(other.invite(ben, anna.code).value(), Invitation::sent);
    QCOMPARE(m_store->invite(anna, ben.code).value(), Invitation::becameFriends);
    QCOMPARE(other.deliver(ben, anna.id, "d", "Suppe", "{}").value(), Delivery::delivered);
    QCOMPARE(m_store->deliver(ben, anna.id, "d", "Suppe", "{}").value(), Delivery::repeated);
    QCOMPARE(names(other.snapshot(anna).value().inbox), QStringList{"Ben:Suppe"});
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestServerStore)
#include "tst_server_store.moc"
