/*
 * Checks ProductLookup against a local HTTPS server by comparing each outcome, a product or a
 * failure message, with an expected LookupResult. A test gives the server a handler, usually
 * through serve(), builds a client with lookup() that points at that server and accepts its
 * certificate, and blocks in fetch() until the coroutine is done. The certificate and the server
 * are made once in initTestCase() and shared, while the request log and the network manager are
 * renewed before each test function and each data row. The data tables hold the rules for
 * barcodes, HTTP statuses, energy, nutrients, names and transport, and the reply table runs both
 * through decodeProductReply() alone and over the network.
 */
#include "httpsserver.h"
#include "networkthreads.h"
#include "productlookup.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QTest>

// QTest::addColumn and QFETCH keep values by their meta type, so a type used as a table column has
// to be declared here first.
Q_DECLARE_METATYPE(LookupResult)
Q_DECLARE_METATYPE(HttpAnswer)

namespace QTest {
// QCOMPARE calls this specialization for both sides when they differ. It has to stand before the
// first QCOMPARE of two LookupResults, or the failure output would lack the values.
template <> char* toString(const LookupResult& result) {
    QString text;
    if (!result) {
        text = result.error().cancelled
                   ? QStringLiteral("cancelled")
                   : QStringLiteral("failure: ") + result.error().error.message;
    } else {
        // 17 significant digits tell any two different doubles apart, so a mismatch in the last
        // bit stays visible: 0.1 is printed as 0.10000000000000001.
        QStringList members;
        result->nutrition.forEach([&](QStringView name, double value) {
            members << name.toString() + u'=' + QString::number(value, 'g', 17);
        });
        // All four texts go into one arg() call, which fills the places in a single pass. With
        // chained calls a product name containing "%2" would itself be taken for a place to fill.
        // An absent kcal or brand is shown as "-".
        text =
            QStringLiteral("name=\"%1\" kcal=%2 brand=%3 {%4}")
                .arg(result->name,
                     result->kcal ? QString::number(*result->kcal, 'g', 17) : QStringLiteral("-"),
                     result->brand.value_or(QStringLiteral("-")), members.join(u' '));
    }
    // Qt Test takes ownership of the returned buffer and frees it with delete[], which is what
    // qstrdup allocates for.
    return qstrdup(text.toUtf8().constData());
}
} // namespace QTest

namespace {

// The same digits are spelled out in found(), in the expected request target and in the expected
// fallback names, so a change here has to be made there too.
const QString code = QStringLiteral("4006381333931");

// Expected value for an ordinary failure: just the message is set and the cancelled flag keeps its
// default. The cancellation test builds its own value with the flag set.
LookupResult failure(const QString& message) {
    return std::unexpected(LookupFailure{AppError{message}});
}

// Rows that leave out nutrition or brand expect the reply to yield none: product("Milch", 64)
// stands for 64 kcal, no nutrients and no brand.
LookupResult product(const QString& name, std::optional<double> kcal, NutrientMap nutrition = {},
                     std::optional<QString> brand = std::nullopt) {
    return ProductInfo{name, kcal, brand, nutrition};
}

// A reply of status 1 with `product` as the product's JSON.
QByteArray found(const char* productJson) {
    // The product's JSON is pasted in unescaped, so it must be complete JSON itself. As it arrives
    // as a C string, a raw NUL would cut it short; rows that need one write the JSON escape
    // instead.
    return QByteArray(R"({"code":"4006381333931","status":1,"status_verbose":"product found",)"
                      R"("product":)") +
           productJson + "}";
}

// A product named Müsli with the given members of "nutriments".
QByteArray withNutriments(const char* members) {
    // Takes the members as comma-separated text without the outer braces. The joined temporary
    // lives until the end of the full expression, so its constData() is still valid while found()
    // copies from it.
    return found(
        (QByteArray(R"({"product_name":"Müsli","nutriments":{)") + members + "}}").constData());
}

// Awaits a lookup and keeps its result; after a cancellation it asks once more, as a careless
// caller might, and keeps that result too.
QCoro::Task<> keepResults(ProductLookup* lookup, QList<LookupResult>* results) {
    // The coroutine frame holds just the two pointers. The list has to outlive the task, and the
    // lookup is used again after the first co_await, possibly while it is being destroyed.
    results->append(co_await lookup->fetch(code));
    // error() may be read only when there is no value, hence the order of the two conditions. A
    // product or an ordinary failure leaves one entry in the list, a cancellation leaves two.
    if (!results->last() && results->last().error().cancelled)
        results->append(co_await lookup->fetch(code));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with initTestCase() first and
// cleanupTestCase() last, and calls a slot named with _data to fill the table of the slot it
// belongs to. The members are destroyed in reverse order, so the manager goes before the server
// and the server before the certificate and its directory.
class TestProductLookup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Empty until initTestCase() fills it. lookup() and redirects() dereference it without a
    // check; they can, because Qt Test runs no test function after a failed initTestCase().
    std::optional<TestCertificate> m_certificate;
    // init() clears the request log but leaves the handler in place, so a test has to set its own
    // handler before its first request.
    std::unique_ptr<HttpsServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network; // trusts the test certificate

    // A lookup of the test server through the trusting manager.
    std::unique_ptr<ProductLookup> lookup() {
        // The manager is handed over as a plain pointer and stays owned by m_network. Tests keep
        // the returned lookup in a local variable, so it is gone before init() replaces the
        // manager.
        auto result = std::make_unique<ProductLookup>(m_network.get());
        result->setBaseAddress(m_server->origin());
        result->setSslConfiguration(m_certificate->trustingConfiguration());
        return result;
    }

    // waitFor() runs an event loop until the task is finished. That loop also lets the test
    // server, created in this same thread, accept the connection and answer; blocking without it
    // would stall both sides.
    LookupResult fetch(ProductLookup& lookup, const QString& barcode = code) {
        return QCoro::waitFor(lookup.fetch(barcode));
    }

    // Serves one answer to every request.
    void serve(const HttpAnswer& answer) {
        // The answer is captured by value because callers pass temporaries and the handler is
        // called long after serve() has returned.
        m_server->handler = [answer](const HttpRequest&) { return answer; };
    }

private Q_SLOTS:
    // The steps build on each other: the certificate is written into the directory and the server
    // needs the certificate. A failed QVERIFY returns at once, so the later lines never
    // dereference an empty member.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_certificate = TestCertificate::make(m_dir);
        QVERIFY2(m_certificate, "openssl could not make a test certificate");
        m_server = std::make_unique<HttpsServer>(*m_certificate);
        QVERIFY(m_server->isListening());
        m_network = std::make_unique<QNetworkAccessManager>();
    }

    // Runs before each data row as well, so a count of the server's requests covers that row
    // alone.
    void init() {
        m_server->requests.clear();
        // A fresh manager per test: no connection or TLS session carries over.
        m_network = std::make_unique<QNetworkAccessManager>();
    }

    // The managers' threads end before the process does (see waitForNetworkThreads).
    void cleanupTestCase() {
        // The manager goes first, since its network thread runs on as long as the manager exists
        // and the wait below would be in vain.
        m_network.reset();
        QVERIFY(waitForNetworkThreads());
    }

    // A barcode is 8 to 14 ASCII digits and nothing else. The check digit is not verified: for
    // 1234567 it would be 0, because 3 × (1+3+5+7) + (2+4+6) = 60, yet 12345678 is valid.
    void isValidBarcode_data() {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<bool>("valid");
        QTest::newRow("7 digits") << "1234567" << false;
        QTest::newRow("8 digits") << "12345678" << true;
        QTest::newRow("14 digits") << "12345678901234" << true;
        QTest::newRow("15 digits") << "123456789012345" << false;
        QTest::newRow("leading zeros") << "0200000000036" << true;
        QTest::newRow("blank inside") << "1234 5678" << false;
        QTest::newRow("blank at the end") << "12345678 " << false;
        // This text and the next have eight characters, so the length is not what rules them out.
        // QChar::isDigit() accepts both last characters, which makes it unfit for this check.
        QTest::newRow("full-width digit") << u"1234567\uFF18"_qs << false;
        QTest::newRow("Arabic-Indic digit") << u"1234567\u0668"_qs << false;
        QTest::newRow("letter") << "1234567X" << false;
        // Nine characters, within the allowed length, and a number parser would accept the sign;
        // the check has to look at each character.
        QTest::newRow("sign") << "+12345678" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isValidBarcode() {
        QFETCH(QString, barcode);
        QFETCH(bool, valid);
        QCOMPARE(ProductLookup::isValidBarcode(barcode), valid);
    }

    // An empty base keeps the test server's address, "-" stands for an empty QUrl, and other text
    // replaces the address. The first four rows fail by their barcode; the others pair a good
    // barcode with a base that is not a bare https origin.
    void badCodeSendsNothing_data() {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("base");
        QTest::newRow("7 digits") << "1234567"
                                  << "";
        QTest::newRow("15 digits") << "123456789012345"
                                   << "";
        // 13 digits and a blank make 14 characters, so the blank alone is the reason for the
        // refusal.
        QTest::newRow("blank inside") << "4006381 333931"
                                      << "";
        QTest::newRow("full-width digit") << u"400638133393\uFF11"_qs << "";
        // Nothing has to listen at these addresses. An attempt to connect would end in the message
        // for an unreachable server, so the expected badCode() shows that the base is refused
        // beforehand.
        QTest::newRow("base over plain HTTP") << code << "http://127.0.0.1:1";
        QTest::newRow("base with a path") << code << "https://127.0.0.1:1/api";
        QTest::newRow("base with a query") << code << "https://127.0.0.1:1/?x=1";
        QTest::newRow("base with user info") << code << "https://u:p@127.0.0.1:1";
        QTest::newRow("empty base") << code << "-";
    }
    void badCodeSendsNothing() {
        QFETCH(QString, barcode);
        QFETCH(QString, base);
        // With a good answer ready, a request sent by mistake to this server would bring back a
        // product and fail the comparison.
        serve({200, withNutriments(R"("energy-kcal_100g":100)")});
        auto client = lookup();
        if (base == u"-")
            client->setBaseAddress(QUrl());
        else if (!base.isEmpty())
            client->setBaseAddress(QUrl(base));
        QCOMPARE(fetch(*client, barcode), failure(ProductMessages::badCode()));
        // Keeps the event loop running for a moment, so that a request sent after the result was
        // delivered would still reach the server's log before it is checked.
        QTest::qWait(50);
        QVERIFY(m_server->requests.isEmpty());
    }

    void request() {
        serve({200, withNutriments(R"("energy-kcal_100g":100)")});
        auto client = lookup();
        QVERIFY(fetch(*client).has_value());
        // Guards the first() below, which must not be called on an empty list, and shows that one
        // lookup sends one request.
        QCOMPARE(m_server->requests.size(), 1);
        const HttpRequest& sent = m_server->requests.first();
        QCOMPARE(sent.method, "GET");
        // Compared as exact text, so the order of the fields counts. The list limits the reply to
        // the members that the lookup reads from the product.
        QCOMPARE(sent.target, "/api/v2/product/4006381333931.json"
                              "?fields=product_name_de,product_name,brands,nutriments");
        QCOMPARE(sent.headers.value("user-agent"), "Kostkladde/1.0 (Linux)");
        QCOMPARE(ProductLookup::userAgent(), "Kostkladde/1.0 (Linux)");
        QCOMPARE(sent.headers.value("accept"), "application/json");
        // The test server does not use the default HTTPS port, so the port has to be part of the
        // Host header.
        QCOMPARE(sent.headers.value("host"),
                 "127.0.0.1:" + QByteArray::number(m_server->serverPort()));
    }

    // Reads settings only and starts no lookup, so the public service is not contacted. The
    // deadline for the whole lookup is longer than the transfer time-out, which leaves a silent
    // server to the time-out: 15 s against 20 s.
    void defaultBaseAddress() {
        QCOMPARE(ProductLookup::defaultBaseAddress(), QUrl("https://world.openfoodfacts.org"));
        ProductLookup fresh(m_network.get());
        QCOMPARE(fresh.baseAddress(), ProductLookup::defaultBaseAddress());
        QCOMPARE(fresh.transferTimeout(), std::chrono::milliseconds(15000));
        QCOMPARE(fresh.deadline(), std::chrono::milliseconds(20000));
    }

    void status_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<LookupResult>("expected");
        // The rows with an error status carry this readable product too, so the status code alone
        // must decide their outcome.
        const QByteArray good = withNutriments(R"("energy-kcal_100g":100)");
        QTest::newRow("200") << 200 << good << product("Müsli", 100);
        QTest::newRow("404") << 404 << good << failure(ProductMessages::notFound());
        QTest::newRow("429") << 429 << good << failure(ProductMessages::tooManyRequests());
        QTest::newRow("500") << 500 << good << failure(ProductMessages::unreachable());
        QTest::newRow("503") << 503 << good << failure(ProductMessages::unreachable());
        // Success codes other than 200 are not read either, even with a good body.
        QTest::newRow("201") << 201 << good << failure(ProductMessages::unreachable());
        QTest::newRow("403") << 403 << good << failure(ProductMessages::unreachable());
        QTest::newRow("not JSON") << 200 << QByteArray("<html>Wartung</html>")
                                  << failure(ProductMessages::unreachable());
        QTest::newRow("empty body")
            << 200 << QByteArray() << failure(ProductMessages::unreachable());
        // Leaves out the last closing brace: what remains must be refused as a whole, not read as
        // far as it goes.
        QTest::newRow("cut short")
            << 200 << good.first(good.size() - 1) << failure(ProductMessages::unreachable());
        // The byte E9 is "é" in Latin-1, but in UTF-8 it opens a three-byte sequence, which the
        // quotation mark after it breaks.
        QTest::newRow("not UTF-8") << 200
                                   << QByteArray("{\"status\":1,\"product\":{\"product_name\":"
                                                 "\"Caf\xE9\"}}")
                                   << failure(ProductMessages::unreachable());
        // Valid JSON, but the top level has to be an object.
        QTest::newRow("a list") << 200 << QByteArray("[]")
                                << failure(ProductMessages::unreachable());
    }
    void status() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(LookupResult, expected);
        serve({status, body});
        auto client = lookup();
        QCOMPARE(fetch(*client), expected);
    }

    void reply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<LookupResult>("expected");
        // Many rows add 1 g of salt. Without any usable value the reply would fail with
        // noValues(), and the row could not show that just the energy or one nutrient was dropped.
        const auto salt = [](double grams) { return NutrientMap{{Nutrient::salt, grams}}; };

        // Energy
        QTest::newRow("kcal") << withNutriments(R"("energy-kcal_100g":250)")
                              << product("Müsli", 250);
        // Energy in kJ is divided by 4.184: 1046 / 4.184 = 250.
        QTest::newRow("kJ alone") << withNutriments(R"("energy-kj_100g":1046)")
                                  << product("Müsli", 250);
        QTest::newRow("generic energy in kJ")
            << withNutriments(R"("energy_100g":1046,"energy_unit":"kJ")") << product("Müsli", 250);
        // The plain energy member counts only when its unit is exactly "kJ". With any other unit,
        // or none, it is left out rather than converted, as the next two rows show as well.
        QTest::newRow("generic energy in kcal is not read")
            << withNutriments(R"("energy_100g":1046,"energy_unit":"kcal","salt_100g":1)")
            << product("Müsli", std::nullopt, salt(1));
        QTest::newRow("unit KJ in other letters is not read")
            << withNutriments(R"("energy_100g":1046,"energy_unit":"KJ","salt_100g":1)")
            << product("Müsli", std::nullopt, salt(1));
        QTest::newRow("generic energy without unit is not read")
            << withNutriments(R"("energy_100g":1046,"energy_unit":null,"salt_100g":1)")
            << product("Müsli", std::nullopt, salt(1));
        // A number in the kcal member settles the matter, even when it is above the limit of 1000
        // and gets dropped. The kJ member is consulted only when kcal holds no number, as with the
        // empty text two rows below.
        QTest::newRow("kcal out of range: no fall-back to kJ")
            << withNutriments(R"("energy-kcal_100g":1200,"energy-kj_100g":1046,"salt_100g":1)")
            << product("Müsli", std::nullopt, salt(1));
        // 1046 kJ would come to 250, so the expected 240 proves which member was used.
        QTest::newRow("kcal before kJ")
            << withNutriments(R"("energy-kcal_100g":240,"energy-kj_100g":1046)")
            << product("Müsli", 240);
        QTest::newRow("kcal text without number: kJ used")
            << withNutriments(R"("energy-kcal_100g":"","energy-kj_100g":1046)")
            << product("Müsli", 250);
        // The limit applies after the conversion and includes its end: 4184 / 4.184 = 1000 is
        // kept, while 4185 / 4.184 is about 1000.24 and is dropped.
        QTest::newRow("4184 kJ is 1000 kcal")
            << withNutriments(R"("energy-kj_100g":4184)") << product("Müsli", 1000);
        QTest::newRow("4185 kJ is too much")
            << withNutriments(R"("energy-kj_100g":4185,"salt_100g":1)")
            << product("Müsli", std::nullopt, salt(1));
        QTest::newRow("negative kJ") << withNutriments(R"("energy-kj_100g":-10,"salt_100g":1)")
                                     << product("Müsli", std::nullopt, salt(1));
        QTest::newRow("kJ as text")
            << withNutriments(R"("energy-kj_100g":"1046")") << product("Müsli", 250);
        // Zero is a value, not a gap: the product has 0 kcal and the reply does not fail with
        // noValues().
        QTest::newRow("zero kcal")
            << withNutriments(R"("energy-kcal_100g":0)") << product("Müsli", 0);

        // Nutrients
        QTest::newRow("fat as German text with blanks")
            << withNutriments(R"("fat_100g":" 12,5 ")")
            << product("Müsli", std::nullopt, {{Nutrient::fat, 12.5}});
        // Text with both separators is not a number here. Reading just its start would give 1.234,
        // a wrong amount that lies within the range.
        QTest::newRow("fat with thousands separator")
            << withNutriments(R"("fat_100g":"1.234,5","salt_100g":1)")
            << product("Müsli", std::nullopt, salt(1));
        QTest::newRow("fat n/a") << withNutriments(R"("fat_100g":"n/a","salt_100g":1)")
                                 << product("Müsli", std::nullopt, salt(1));
        // Too large for a double, so a parser may deliver infinity, which must not get through as
        // an amount.
        QTest::newRow("infinite text") << withNutriments(R"("fat_100g":"1e999","salt_100g":1)")
                                       << product("Müsli", std::nullopt, salt(1));
        // Amounts are grams per 100 g and run from 0 to 100, both ends included. The rows below
        // step just outside at 100.01 and -0.1, and there the value is dropped, not clamped.
        QTest::newRow("salt 100") << withNutriments(R"("salt_100g":100)")
                                  << product("Müsli", std::nullopt, salt(100));
        QTest::newRow("salt 0") << withNutriments(R"("salt_100g":0)")
                                << product("Müsli", std::nullopt, salt(0));
        QTest::newRow("salt 100.01 dropped")
            << withNutriments(R"("salt_100g":100.01,"fat_100g":1)")
            << product("Müsli", std::nullopt, {{Nutrient::fat, 1}});
        QTest::newRow("salt -0.1 dropped") << withNutriments(R"("salt_100g":-0.1,"fat_100g":1)")
                                           << product("Müsli", std::nullopt, {{Nutrient::fat, 1}});
        QTest::newRow("proteins key, protein_100g ignored")
            << withNutriments(R"("proteins_100g":8,"protein_100g":9)")
            << product("Müsli", std::nullopt, {{Nutrient::protein, 8}});
        // Saturated fat is sent along but is not one of the six nutrients kept, so it leaves no
        // trace in the expected product.
        QTest::newRow("all six") << withNutriments(
                                        R"("energy-kcal_100g":380,"proteins_100g":9,)"
                                        R"("carbohydrates_100g":60,"fat_100g":7,"sugars_100g":20,)"
                                        R"("fiber_100g":8,"salt_100g":0.1,"saturated-fat_100g":2)")
                                 << product("Müsli", 380,
                                            {{Nutrient::protein, 9},
                                             {Nutrient::carbohydrates, 60},
                                             {Nutrient::fat, 7},
                                             {Nutrient::sugars, 20},
                                             {Nutrient::fiber, 8},
                                             {Nutrient::salt, 0.1}});
        // A nutrient of the wrong JSON type is skipped by itself: true does not become 1, and the
        // inside of an object or list is not searched. A mistyped name or brand, in contrast,
        // fails the whole reply further down.
        QTest::newRow("true and objects ignored")
            << withNutriments(R"("fat_100g":true,"sugars_100g":{"v":1},"fiber_100g":[1],)"
                              R"("proteins_100g":null,"salt_100g":1)")
            << product("Müsli", std::nullopt, salt(1));
        // Sodium is not converted into salt. At the usual factor of 2.5 the 0.4 g would be 1 g of
        // salt, and the reply would then have a value.
        QTest::newRow("no values") << withNutriments(R"("saturated-fat_100g":2,"sodium_100g":0.4)")
                                   << failure(ProductMessages::noValues());
        QTest::newRow("all out of range")
            << withNutriments(R"("energy-kcal_100g":2000,"fat_100g":120,"salt_100g":-1)")
            << failure(ProductMessages::noValues());
        QTest::newRow("no nutriments")
            << found(R"({"product_name":"Müsli"})") << failure(ProductMessages::noValues());
        QTest::newRow("null nutriments") << found(R"({"product_name":"Müsli","nutriments":null})")
                                         << failure(ProductMessages::noValues());

        // Status and product
        const char* milk = R"({"product_name":"Milch","nutriments":{"energy-kcal_100g":64}})";
        // The status is pasted in as raw JSON, so each row chooses its type; rows for text bring
        // their own quotation marks.
        const auto withStatus = [&](const char* status) {
            return QByteArray(R"({"status":)") + status + R"(,"product":)" + milk + "}";
        };
        QTest::newRow("status text 1") << withStatus(R"("1")") << product("Milch", 64);
        // Text counts when it reads as the integer 1, sign allowed. A leading blank or a decimal
        // point rules it out in the rows below, although the JSON number 1.0 is accepted.
        QTest::newRow("status text +1") << withStatus(R"("+1")") << product("Milch", 64);
        QTest::newRow("status 1.0") << withStatus("1.0") << product("Milch", 64);
        // The product is present and readable here, so the status alone leads to notFound().
        QTest::newRow("status 0") << withStatus("0") << failure(ProductMessages::notFound());
        QTest::newRow("status text with blank")
            << withStatus(R"(" 1")") << failure(ProductMessages::notFound());
        QTest::newRow("status text 1.0")
            << withStatus(R"("1.0")") << failure(ProductMessages::notFound());
        QTest::newRow("status true") << withStatus("true") << failure(ProductMessages::notFound());
        QTest::newRow("status missing")
            << QByteArray(R"({"product":)") + milk + "}" << failure(ProductMessages::notFound());
        QTest::newRow("product missing")
            << QByteArray(R"({"status":0,"status_verbose":"product not found"})")
            << failure(ProductMessages::notFound());
        // A null product is treated like an absent one; a product of another wrong type makes the
        // reply unreadable.
        QTest::newRow("product null, status 1")
            << QByteArray(R"({"status":1,"product":null})") << failure(ProductMessages::notFound());
        QTest::newRow("product a text") << QByteArray(R"({"status":1,"product":"Milch"})")
                                        << failure(ProductMessages::unreachable());
        // The type of the product is judged before the status, otherwise status 0 would give
        // notFound() here.
        QTest::newRow("mistyped product with status 0")
            << QByteArray(R"({"status":0,"product":[]})")
            << failure(ProductMessages::unreachable());

        // Names and brands
        QTest::newRow("German name first")
            << found(R"({"product_name_de":"Apfelsaft","product_name":"Apple juice",)"
                     R"("nutriments":{"energy-kcal_100g":46}})")
            << product("Apfelsaft", 46);
        // The name is the first of product_name_de and product_name that still has text after
        // cleaning, and after those "Produkt " with the barcode. An empty or blank German name
        // therefore does not hide the general one.
        QTest::newRow("empty German name")
            << found(R"({"product_name_de":"","product_name":"Milch",)"
                     R"("nutriments":{"energy-kcal_100g":64}})")
            << product("Milch", 64);
        QTest::newRow("no name") << found(R"({"nutriments":{"energy-kcal_100g":64}})")
                                 << product("Produkt 4006381333931", 64);
        QTest::newRow("blank German name")
            << found(R"({"product_name_de":" \n ","product_name":"Milch",)"
                     R"("nutriments":{"energy-kcal_100g":64}})")
            << product("Milch", 64);
        // U+202E is an invisible direction override. It is removed along with the blanks, so
        // nothing is left and the barcode stands in.
        QTest::newRow("blank name") << found(R"({"product_name":"  \u202e",)"
                                             R"("nutriments":{"energy-kcal_100g":64}})")
                                    << product("Produkt 4006381333931", 64);
        QTest::newRow("brands") << found(R"({"product_name":"Milch","brands":"Hof, Molkerei ",)"
                                         R"("nutriments":{"energy-kcal_100g":64}})")
                                << product("Milch", 64, {}, QStringLiteral("Hof, Molkerei"));
        // Text shown as the product's name and brand and kept in the diary.
        QTest::newRow("line breaks, NUL and direction overrides")
            << found(R"({"product_name":"Voll\nmilch\u0000 \u202e3,5 %\t",)"
                     R"("brands":"\u2066Hof\u2069\r\nMolkerei",)"
                     R"("nutriments":{"energy-kcal_100g":64}})")
            << product(u"Voll milch 3,5 %"_qs, 64, {}, QStringLiteral("Hof Molkerei"));
        // Once cleaned, nothing is left, and the brand is then absent rather than an empty text.
        QTest::newRow("brands of controls only")
            << found(R"({"product_name":"Milch","brands":"\u202e\u0007\n",)"
                     R"("nutriments":{"energy-kcal_100g":64}})")
            << product("Milch", 64);
        // The body stays below the limit of 4 MiB, 4,194,304 bytes, so it is read and the name
        // itself gets shortened: 199 characters and an ellipsis make 200.
        QTest::newRow("name of 4 MB")
            << found((R"({"product_name":")" + QByteArray(4'000'000, 'x') +
                      R"(","nutriments":{"energy-kcal_100g":64}})")
                         .constData())
            << product(QString(199, u'x') + u"…"_qs, 64);
        // One character over 200 is enough for the cut, and brands follow the same rule as names.
        QTest::newRow("long brands")
            << found((R"({"product_name":"Milch","brands":")" + QByteArray(201, 'b') +
                      R"(","nutriments":{"energy-kcal_100g":64}})")
                         .constData())
            << product("Milch", 64, {}, QString(199, u'b') + u"…"_qs);
        QTest::newRow("empty brands")
            << found(R"({"product_name":"Milch","brands":"","nutriments":{"energy-kcal_100g":64}})")
            << product("Milch", 64);
        // The energy is readable, yet the mistyped brand makes the whole reply fail; it is not
        // just left out.
        QTest::newRow("brands a number")
            << found(R"({"product_name":"Milch","brands":5,"nutriments":{"energy-kcal_100g":64}})")
            << failure(ProductMessages::unreachable());
        QTest::newRow("name a number")
            << found(R"({"product_name_de":1,"nutriments":{"energy-kcal_100g":64}})")
            << failure(ProductMessages::unreachable());
        QTest::newRow("nutriments a list") << found(R"({"product_name":"Milch","nutriments":[]})")
                                           << failure(ProductMessages::unreachable());
    }
    void reply() {
        QFETCH(QByteArray, body);
        QFETCH(LookupResult, expected);
        // The decoder alone and the whole lookup through the server agree.
        const auto decoded = decodeProductReply(body, code);
        // The decoder has an error type of its own, so its outcome is rebuilt as a LookupResult
        // before the comparison. It gets the same barcode as the lookup below, which matters for
        // the rows that expect the fallback name.
        QCOMPARE(decoded ? LookupResult(*decoded) : failure(decoded.error().message), expected);
        serve({200, body});
        auto client = lookup();
        QCOMPARE(fetch(*client), expected);
    }

    void transport_data() {
        QTest::addColumn<HttpAnswer>("answer");
        QTest::addColumn<LookupResult>("expected");
        const QByteArray good = withNutriments(R"("energy-kcal_100g":100)");
        QTest::newRow("closed without answer") << HttpAnswer{200, {}, {}, HttpAnswer::Close}
                                               << failure(ProductMessages::unreachable());
        // Ends by the transfer time-out that transport() shortens to one second; with the default
        // this row alone would take 15.
        QTest::newRow("no answer within the time-out")
            << HttpAnswer{200, {}, {}, HttpAnswer::Silence}
            << failure(ProductMessages::unreachable());
        // Without a length the end of the connection is the only mark for the end of the body, so
        // this close must not be treated as a failure.
        QTest::newRow("body ends with the connection")
            << HttpAnswer{200, good, {}, HttpAnswer::ReplyWithoutLength} << product("Müsli", 100);
        // The largest body that is read, and one byte more.
        QByteArray padded = good;
        // The blanks go in right behind the opening brace, where JSON permits them, so the product
        // stays the same and only the size changes. good.size() plus the difference is exactly
        // maximumBodySize.
        padded.insert(1, QByteArray(ProductLookup::maximumBodySize - good.size(), ' '));
        QTest::newRow("body of 4 MiB") << HttpAnswer{200, padded} << product("Müsli", 100);
        padded.insert(1, ' ');
        QTest::newRow("body over 4 MiB")
            << HttpAnswer{200, padded} << failure(ProductMessages::unreachable());
        // No length is announced in advance, so the limit has to be applied to the bytes as they
        // arrive.
        QTest::newRow("body over 4 MiB without length")
            << HttpAnswer{200, padded, {}, HttpAnswer::ReplyWithoutLength}
            << failure(ProductMessages::unreachable());
    }
    void transport() {
        QFETCH(HttpAnswer, answer);
        QFETCH(LookupResult, expected);
        serve(answer);
        auto client = lookup();
        // Long enough that a busy machine never stalls a 4 MiB body this long.
        client->setTransferTimeout(std::chrono::milliseconds(1000));
        QCOMPARE(fetch(*client), expected);
    }

    // A server that sends a byte now and then never lets the transfer time-out fire: the
    // deadline ends the lookup.
    void tricklingAnswerEndsAtTheDeadline() {
        // The body would be a good product if it ever arrived in full, and the transfer time-out
        // keeps its default of 15 s, so just the 300 ms deadline can end this lookup in time.
        serve({200, withNutriments(R"("energy-kcal_100g":100)"), {}, HttpAnswer::Trickle});
        auto client = lookup();
        client->setDeadline(std::chrono::milliseconds(300));
        QCOMPARE(fetch(*client), failure(ProductMessages::unreachable()));
    }

    void connectionRefused() {
        // Listening briefly lets the system pick a free port, and closing leaves nobody behind it.
        // The port is read before close(), since serverPort() returns 0 afterwards.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        auto client = lookup();
        client->setBaseAddress(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port)));
        QCOMPARE(fetch(*client), failure(ProductMessages::unreachable()));
    }

    void untrustedCertificate() {
        serve({200, withNutriments(R"("energy-kcal_100g":100)")});
        // First a trusted request on the shared manager, then an untrusting lookup on a manager
        // of its own: its TLS check must fail, whatever the other manager remembers.
        auto trusted = lookup();
        // Shows that the server is up and answers, so the failure below comes from the certificate
        // and not from a dead server.
        QVERIFY(fetch(*trusted).has_value());
        // Declared before the lookup that uses it, so it is destroyed after it.
        QNetworkAccessManager untrustingNetwork;
        // Gets no SSL configuration, unlike the clients of lookup(), and so relies on the default
        // certificate authorities, which do not know the test certificate.
        ProductLookup untrusting(&untrustingNetwork);
        untrusting.setBaseAddress(m_server->origin());
        QCOMPARE(fetch(untrusting), failure(ProductMessages::unreachable()));
    }

    // A redirect is followed only within the same origin, meaning scheme, host and port together.
    // The last row keeps host and port and differs in the scheme alone.
    void redirects_data() {
        QTest::addColumn<QString>("target"); // %1: this server's port, %2: the other server's
        QTest::addColumn<LookupResult>("expected");
        QTest::newRow("same origin, relative") << "/elsewhere" << product("Müsli", 100);
        QTest::newRow("same origin, absolute")
            << "https://127.0.0.1:%1/elsewhere" << product("Müsli", 100);
        QTest::newRow("other port")
            << "https://127.0.0.1:%2/elsewhere" << failure(ProductMessages::unreachable());
        QTest::newRow("plain HTTP")
            << "http://127.0.0.1:%1/elsewhere" << failure(ProductMessages::unreachable());
    }
    void redirects() {
        QFETCH(QString, target);
        QFETCH(LookupResult, expected);
        HttpsServer other(*m_certificate);
        const QByteArray good = withNutriments(R"("energy-kcal_100g":100)");
        // This server would deliver a good product as well, so following the redirect would show
        // in the result and also in its request log.
        other.handler = [good](const HttpRequest&) { return HttpAnswer{200, good}; };
        // The ports are known only at run time, hence the placeholders in the table. replace()
        // changes its string in place, so it works on a copy of the fetched value.
        const QByteArray location = QString(target)
                                        .replace(u"%1"_qs, QString::number(m_server->serverPort()))
                                        .replace(u"%2"_qs, QString::number(other.serverPort()))
                                        .toUtf8();
        // Captures by value, because the handler stays in m_server after this function has
        // returned. Every target but /elsewhere is redirected, so a redirect that is followed ends
        // after one hop.
        m_server->handler = [good, location](const HttpRequest& request) {
            if (request.target == "/elsewhere")
                return HttpAnswer{200, good};
            return HttpAnswer{302, {}, {{"Location", location}}};
        };
        auto client = lookup();
        QCOMPARE(fetch(*client), expected);
        QVERIFY(other.requests.isEmpty());
    }

    // The lookup goes away while its request waits for the server: the caller is resumed
    // with a cancellation before the destructor returns, and a lookup asked for then is
    // cancelled at once (it would otherwise outlive the object).
    void ownerGoingAwayCancels() {
        serve({200, {}, {}, HttpAnswer::Silence});
        auto client = lookup();
        QList<LookupResult> results;
        // The coroutine starts at once and runs up to its first co_await, so the request is
        // already under way when the task is returned.
        const QCoro::Task<> task = keepResults(client.get(), &results);
        // Waits until the request has really reached the server. Destroying the lookup earlier
        // would test a request that was never sent.
        QTRY_COMPARE(m_server->requests.size(), 1);
        QVERIFY(results.isEmpty());
        // No event loop runs between this line and the check of the task, so both cancellations
        // have to be delivered inside the destructor.
        client.reset();
        QVERIFY(task.isReady());
        // A cancellation has the flag set and an empty message. It is expected twice: for the
        // waiting lookup, and for the one keepResults() asks for when it is resumed.
        const LookupResult cancelled = std::unexpected(LookupFailure{AppError{}, true});
        QCOMPARE(results, QList<LookupResult>({cancelled, cancelled}));
    }

    void twoLookupsAtOnce() {
        // The energy in the answer depends on the barcode in the request, so a result handed to
        // the wrong caller would show up as 11 instead of 22.
        m_server->handler = [](const HttpRequest& request) {
            const char* kcal = request.target.contains("11111111") ? "11" : "22";
            return HttpAnswer{
                200, withNutriments((QByteArray(R"("energy-kcal_100g":)") + kcal).constData())};
        };
        auto client = lookup();
        auto first = client->fetch(QStringLiteral("11111111"));
        auto second = client->fetch(QStringLiteral("22222222"));
        // Waits for the later lookup first. The earlier one may finish meanwhile; its task then
        // holds the result until it is asked for.
        QCOMPARE(QCoro::waitFor(second), product("Müsli", 22));
        QCOMPARE(QCoro::waitFor(first), product("Müsli", 11));
    }

    // Every real reply of the product database in the shared fixtures gives a product or one
    // of the five messages.
    void corpus() {
        // The macro has to expand to a string literal, as it is joined with the text after it at
        // compile time.
        const QDir dir(QStringLiteral(KK_SHARED_FIXTURES "/off"));
        if (!dir.exists())
            QSKIP("Open Food Facts replies not present");
        const QStringList messages{ProductMessages::badCode(), ProductMessages::notFound(),
                                   ProductMessages::tooManyRequests(),
                                   ProductMessages::unreachable(), ProductMessages::noValues()};
        auto client = lookup();
        int products = 0, files = 0;
        QMap<QString, LookupResult> results;
        for (QDirIterator it(dir.path(), {QStringLiteral("*.json")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            serve({200, file.readAll()});
            const LookupResult result = fetch(*client);
            ++files;
            if (result) {
                ++products;
                QVERIFY2(!result->name.isEmpty(), qPrintable(path));
                // Tests whether an energy is present, not its value, so a product with 0 kcal
                // passes.
                QVERIFY2(result->kcal || !result->nutrition.isEmpty(), qPrintable(path));
                QVERIFY2(Nutrient::isValid(result->nutrition, 100), qPrintable(path));
                // The same closed range of 0 to 1000 kcal that the reply table checks at its ends.
                QVERIFY2(!result->kcal || (*result->kcal >= 0 && *result->kcal <= 1000),
                         qPrintable(path));
            } else {
                QVERIFY2(messages.contains(result.error().error.message), qPrintable(path));
            }
            // The key is the bare file name without its folder, so names have to be unique across
            // the subfolders: a second file of the same name would replace the first result.
            results.insert(QFileInfo(path).fileName(), result);
        }
        // A loop over too few files would pass without testing much. These are lower bounds, so
        // adding fixtures does not break them.
        QVERIFY(files >= 30);
        QVERIFY(products >= 15);

        // A few replies whose meaning is known.
        const auto nutella = results.value("3017620422003_nutella_v2_2023_german-name.json");
        QVERIFY(nutella);
        // For an unknown file name value() returns a default result, a product with an empty name,
        // so this line also notices a renamed fixture.
        QCOMPARE(nutella->name, "Nutella");
        QCOMPARE(nutella->kcal, 539.0);
        // energy_100g holds kJ although energy_unit says kcal: no energy rather than 4× too much.
        const auto fanta =
            results.value("5449000011527_fanta-orange_v0_energy100g-string-kJ_unit-kcal.json");
        QVERIFY(fanta);
        QCOMPARE(fanta->kcal, std::nullopt);
        QCOMPARE(results.value("12345678_not-found.json"), failure(ProductMessages::notFound()));
        QCOMPARE(results.value("5449000138040_empty-nutriments.json"),
                 failure(ProductMessages::noValues()));
        QCOMPARE(results.value("3029330003533_2019_FULL_windows-1252_NOT-UTF8.json"),
                 failure(ProductMessages::unreachable()));
        QCOMPARE(results.value("search_fanta_20-products_298KB_not-a-product-reply.json"),
                 failure(ProductMessages::notFound()));
    }
};

// Sets up a QCoreApplication, which gives the network code its event loop without needing a
// display. The moc output is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestProductLookup)
#include "tst_products_lookup.moc"
