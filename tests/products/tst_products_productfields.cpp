/*
 * Drives a ProductFields form through its setters and slots and checks what it shows, with lookups
 * answered by an HttpsServer in the same process, so the event loop must run for an answer to
 * arrive. The certificate and server are made once in initTestCase, while init makes a network
 * manager and services for each test function and each of its data rows. A test then builds its
 * form from those services, acts on it, and either compares at once or first waits for a lookup or
 * a photo reading to end. Forms hold a plain pointer to the services, and the services hold
 * pointers to the manager and the reader, so they have to go in that order.
 */
#include "httpsserver.h"
#include "labelimages.h"
#include "labelreader.h"
#include "networkthreads.h"
#include "productfields.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using Inputs = QMap<Nutrient::Case, QString>;
// The alias is needed here: the comma in QMap<Nutrient::Case, QString> would split the macro's
// argument in two.
Q_DECLARE_METATYPE(Inputs)
Q_DECLARE_METATYPE(NutritionLabel)

namespace {

// Codes the test server knows, and what it answers for them.
const QString withBrand = QStringLiteral("4006381333931"); // Müsli by Kölln, 372 kcal
const QString withoutEnergy = QStringLiteral("40000001");  // Wasser, salt only
const QString withoutBrand = QStringLiteral("40000002");   // Apfelsaft, 46 kcal
// A lookup of this code stays in the loading state for as long as a test needs, without racing
// against an answer.
const QString silent = QStringLiteral("40000003");         // never answered
const QString unknown = QStringLiteral("40000009");        // 404

// The envelope shared by the known codes; `product` holds only the fields a case needs, so a field
// left out counts as missing in the database.
QByteArray productReply(const QJsonObject& product) {
    return QJsonDocument(QJsonObject{{"status", 1}, {"product", product}}).toJson();
}

// Cuts the code out of the request path. For "/product/40000001.json", start is 0 + 9, the length
// of "/product/", and ".json" stands at 17, so 8 characters are taken; a query after ".json" plays
// no part.
HttpAnswer answerFor(const HttpRequest& request) {
    const QString target = QString::fromLatin1(request.target);
    const qsizetype start = target.indexOf(u"/product/") + 9;
    const QString code = target.mid(start, target.indexOf(u".json") - start);
    // There are no sugars in this product on purpose: lookupKeepsTypedValuesUntilFound checks that
    // typed sugars disappear when it is found.
    if (code == withBrand)
        return {200, productReply({{"product_name", "Müsli"},
                                   {"brands", "Kölln"},
                                   {"nutriments", QJsonObject{{"energy-kcal_100g", 372},
                                                              {"proteins_100g", 13.5},
                                                              {"fat_100g", 7}}}})};
    // Without an energy value the product still counts as found, but the kcal input stays empty
    // and the status asks for it.
    if (code == withoutEnergy)
        return {200, productReply({{"product_name", "Wasser"},
                                   {"nutriments", QJsonObject{{"salt_100g", 0.01}}}})};
    if (code == withoutBrand)
        return {200, productReply({{"product_name", "Apfelsaft"},
                                   {"nutriments", QJsonObject{{"energy-kcal_100g", 46}}}})};
    // With Silence the server returns before writing anything and leaves the connection open; the
    // empty braces are the body and headers it does not use.
    if (code == silent)
        return {200, {}, {}, HttpAnswer::Silence};
    // Reached by any code not handled above, `unknown` among them.
    return {404, "{}"};
}

// Builds what a label reading would give, so the tests of suggestions need no photo. A `unit` of
// nullopt stands for a label whose reference amount was not recognised.
NutritionLabel label(std::optional<QString> unit, NutrientMap values) {
    return NutritionLabel{std::move(unit), std::move(values), false};
}

// A camera that is there or not and whose access is granted or refused.
CameraAccess camera(bool present, bool granted) {
    CameraAccess access;
    access.hasPhotoCamera = [present] { return present; };
    // The coroutine has nothing to wait for and QCoro tasks start at once, so the answer is there
    // when the call returns. openLabelCamera relies on this, as it compares without running
    // events.
    access.requestAccess = [granted]() -> QCoro::Task<bool> { co_return granted; };
    return access;
}

// Expected for a photo without a bitmap, for a missing file and for a file that is no image.
const QString unreadable = QStringLiteral("Das Foto konnte nicht gelesen werden.");

} // namespace

class TestProductFields : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Empty until initTestCase has run; makeServices dereferences it, which is sound because Qt
    // Test skips the test functions when initTestCase fails.
    std::optional<TestCertificate> m_certificate;
    // One server serves the whole run, so its port and certificate stay the same; init empties its
    // list of requests.
    std::unique_ptr<HttpsServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    LabelReader m_reader;
    // Declared after the manager and the reader it points to, so it is also destroyed before them.
    std::unique_ptr<ProductServices> m_services;

    // Needs m_network, m_server and m_certificate to be set. Calling it again destroys the earlier
    // services, so no form may still be using them; openLabelCamera therefore calls it before
    // form().
    void makeServices(CameraAccess access) {
        m_services = std::make_unique<ProductServices>(m_network.get(), &m_reader, access);
        m_services->setBaseAddress(m_server->origin());
        // The server's certificate is self-signed, so a client with the default settings would
        // refuse the TLS handshake.
        m_services->setSslConfiguration(m_certificate->trustingConfiguration());
    }

    // The form gets a plain pointer to m_services and must be gone before cleanup resets them; as
    // a local variable of a test function it is.
    std::unique_ptr<ProductFields> form() {
        auto fields = std::make_unique<ProductFields>();
        fields->setServices(m_services.get());
        return fields;
    }

    // Runs events until the lookup has ended.
    static bool settled(const ProductFields& fields) {
        // Returns false when the lookup is still running after 20 seconds, and true at once when
        // none is running, which incomingCode uses for codes that are not looked up.
        return QTest::qWaitFor([&] { return !fields.loading(); }, 20000);
    }

    // A form whose inputs make a product.
    std::unique_ptr<ProductFields> filledForm() {
        // Only name and kcal are set, because the amount starts at 100 g, which is already valid.
        auto fields = form();
        fields->setName(QStringLiteral("Quark"));
        fields->setKcal(QStringLiteral("67"));
        return fields;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Gives nothing when openssl is missing or fails, so the run stops here with a clear
        // message instead of with failed handshakes in each lookup.
        m_certificate = TestCertificate::make(m_dir);
        QVERIFY2(m_certificate, "openssl could not make a test certificate");
        m_server = std::make_unique<HttpsServer>(*m_certificate);
        // The server's constructor drops the result of listen(), so this is where a failure to get
        // a port shows.
        QVERIFY(m_server->isListening());
        m_server->handler = answerFor;
    }

    // Runs before each data row too. Clearing the requests lets a test compare their number with 1
    // or 0 without regard to earlier tests.
    void init() {
        m_server->requests.clear();
        // Replacing the manager destroys the previous one; cleanup has already dropped the
        // services that pointed to it. The new services can only be made afterwards, as they take
        // the new pointer.
        m_network = std::make_unique<QNetworkAccessManager>();
        makeServices(camera(true, true));
    }

    void cleanup() { m_services.reset(); }

    // The managers' threads end before the process does (see waitForNetworkThreads).
    void cleanupTestCase() {
        // The last manager outlives cleanup, so it has to be destroyed here before its thread can
        // be waited for.
        m_network.reset();
        QVERIFY(waitForNetworkThreads());
    }

    void initialState() {
        const auto fields = form();
        QCOMPARE(fields->amount(), "100");
        QCOMPARE(fields->unit(), "g");
        QCOMPARE(fields->source(), "Manuell");
        QCOMPARE(fields->searchButtonText(), "Produkt suchen");
        // No code has been entered yet; lookup() shows that a valid one enables the search.
        QVERIFY(!fields->searchEnabled());
        QVERIFY(fields->cameraButtonsEnabled());
        QVERIFY(!fields->hasStatus());
        QVERIFY(!fields->hasProduct());
    }

    // Numbers come back in the German form: the server's 13.5 is expected as "13,5" and 0.01 as
    // "0,01".
    void lookup_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kcal");
        QTest::addColumn<Inputs>("nutrients");
        QTest::addColumn<QString>("source");
        QTest::newRow("with brand")
            << withBrand << "Produkt gefunden · Kölln"
            << "Müsli"
            << "372" << Inputs{{Nutrient::protein, "13,5"}, {Nutrient::fat, "7"}}
            << "Open Food Facts";
        QTest::newRow("without energy")
            << withoutEnergy << "Produkt gefunden. Trage die Kalorien von der Verpackung ein."
            << "Wasser"
            << "" << Inputs{{Nutrient::salt, "0,01"}} << "Open Food Facts";
        QTest::newRow("without brand") << withoutBrand << "Produkt gefunden."
                                       << "Apfelsaft"
                                       << "46" << Inputs{} << "Open Food Facts";
        // Nothing was found, so the source stays "Manuell" and no input is filled.
        QTest::newRow("not found") << unknown << ProductMessages::notFound() << ""
                                   << "" << Inputs{} << "Manuell";
    }
    void lookup() {
        QFETCH(QString, code);
        QFETCH(QString, status);
        QFETCH(QString, name);
        QFETCH(QString, kcal);
        QFETCH(Inputs, nutrients);
        QFETCH(QString, source);
        const auto fields = form();
        fields->setCode(code);
        QVERIFY(fields->searchEnabled());
        fields->lookup(code);
        // The checks up to settled() run before any event is processed, so they hold only if
        // lookup() switches to loading before it returns.
        QVERIFY(fields->loading());
        QCOMPARE(fields->searchButtonText(), "Suche läuft …");
        QVERIFY(!fields->searchEnabled());
        QVERIFY(!fields->cameraButtonsEnabled());
        QVERIFY(!fields->codeFieldEnabled());
        QVERIFY(settled(*fields));
        QCOMPARE(fields->statusText(), status);
        QCOMPARE(fields->name(), name);
        QCOMPARE(fields->kcal(), kcal);
        QCOMPARE(fields->nutrientInputs(), nutrients);
        QCOMPARE(fields->source(), source);
        QCOMPARE(fields->searchButtonText(), "Produkt suchen");
        // A single lookup makes a single request, also after the 404.
        QCOMPARE(m_server->requests.size(), 1);
    }

    // Values that came from the database must not be left beside another code.
    void secondLookupClearsTheFirstOnesValues() {
        const auto fields = form();
        fields->lookup(withBrand);
        QVERIFY(settled(*fields));
        fields->lookup(unknown);
        // Compared before waiting: the first product's values and status go when the second lookup
        // starts, not when its answer arrives.
        QCOMPARE(fields->name(), "");
        QCOMPARE(fields->kcal(), "");
        QCOMPARE(fields->nutrientInputs(), Inputs{});
        QCOMPARE(fields->source(), "Manuell");
        QVERIFY(!fields->hasStatus());
        QVERIFY(settled(*fields));
        QCOMPARE(fields->statusText(), ProductMessages::notFound());
        QCOMPARE(fields->name(), "");
    }

    // Counterpart of the test above: values typed by hand survive the start of a lookup and a "not
    // found" answer, since nothing would replace them.
    void lookupKeepsTypedValuesUntilFound() {
        const auto fields = form();
        fields->setName(QStringLiteral("Eigenes Müsli"));
        fields->setKcal(QStringLiteral("399"));
        fields->setNutrientInputs({{Nutrient::fat, "3"}, {Nutrient::sugars, "20"}});
        fields->lookup(unknown);
        QVERIFY(settled(*fields));
        QCOMPARE(fields->name(), "Eigenes Müsli");
        QCOMPARE(fields->kcal(), "399");
        QCOMPARE(fields->nutrientInputs(),
                 (Inputs{{Nutrient::fat, "3"}, {Nutrient::sugars, "20"}}));
        // A found product replaces all of them; sugars are missing in the database.
        fields->lookup(withBrand);
        QVERIFY(settled(*fields));
        QCOMPARE(fields->name(), "Müsli");
        QCOMPARE(fields->kcal(), "372");
        QCOMPARE(fields->nutrientInputs(),
                 (Inputs{{Nutrient::protein, "13,5"}, {Nutrient::fat, "7"}}));
    }

    // The form is complete beforehand, so the running lookup is the only reason for the missing
    // product and for use() emitting nothing.
    void productAbsentWhileLoading() {
        const auto fields = filledForm();
        QVERIFY(fields->hasProduct());
        QSignalSpy used(fields.get(), &ProductFields::used);
        fields->lookup(silent);
        QVERIFY(fields->loading());
        QVERIFY(!fields->product());
        fields->use();
        QCOMPARE(used.size(), 0);
    }

    void destroyedDuringLookup() {
        auto fields = form();
        QSignalSpy loading(fields.get(), &ProductFields::loadingChanged);
        fields->lookup(silent);
        // Waits until the server has the request, so that the form is destroyed in the middle of a
        // live exchange rather than before it began.
        QVERIFY(QTest::qWaitFor([&] { return m_server->requests.size() == 1; }, 20000));
        fields.reset();
        // The one signal is from the start of the lookup; a second would mean that the form
        // reported the end of loading during its destruction.
        QCOMPARE(loading.size(), 1); // nothing was emitted while going away
        QCoreApplication::processEvents();
    }

    void destroyedDuringReading() {
        const QString path = m_dir.filePath(QStringLiteral("blank.png"));
        QImage blank(300, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(blank.save(path));
        {
            // A reader and services of its own, so that the end of this block destroys them while
            // the photo may still be in work. The form goes first, then the services, then the
            // reader.
            LabelReader reader;
            ProductServices services(m_network.get(), &reader, camera(true, true));
            auto fields = std::make_unique<ProductFields>();
            fields->setServices(&services);
            fields->readLabelFile(QUrl::fromLocalFile(path));
            QVERIFY(fields->readingLabel());
            fields.reset();
        } // the reader finishes the photo in hand
        // Its result arrives for a form that is gone.
        QCoreApplication::sendPostedEvents();
        // A result delivered to the destroyed form would show up as a crash here, so the test
        // needs no comparison at its end.
        QCoreApplication::processEvents();
    }

    // A code comes in by the hand-over or from the scanner; only a barcode is looked up.
    void incomingCode_data() {
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("lookedUp");
        QTest::newRow("handed over, 7 digits") << false << "1234567" << false;
        QTest::newRow("scanned, 7 digits") << true << "1234567" << false;
        QTest::newRow("handed over") << false << withBrand << true;
        QTest::newRow("scanned") << true << withBrand << true;
    }
    // Both ways must leave the code in its field, even when it is too short to be looked up.
    void incomingCode() {
        QFETCH(bool, scanned);
        QFETCH(QString, code);
        QFETCH(bool, lookedUp);
        const auto fields = form();
        if (scanned) {
            fields->openScanner();
            QVERIFY(fields->scanRequested());
            fields->deliverScan(code);
            fields->closeScanner();
            QVERIFY(!fields->scanRequested());
        } else {
            std::optional<QString> barcodeToLookup = code;
            fields->handOver(barcodeToLookup);
            // handOver empties the caller's optional, so the same code cannot be handed over
            // twice.
            QVERIFY(!barcodeToLookup);
        }
        QCOMPARE(fields->code(), code);
        QCOMPARE(fields->loading(), lookedUp);
        // False in each row for one of two reasons: seven digits are no barcode, and a real
        // barcode is already being looked up.
        QCOMPARE(fields->searchEnabled(), false);
        QVERIFY(settled(*fields));
        QCOMPARE(m_server->requests.size(), lookedUp ? 1 : 0);
    }

    // Reopening the scanner gives another id, which lets a new request be told apart from the one
    // just closed.
    void eachScannerRequestIsNew() {
        const auto fields = form();
        fields->openScanner();
        const QString first = fields->scanner()->id;
        fields->closeScanner();
        fields->openScanner();
        QVERIFY(fields->scanner()->id != first);
    }

    // While suggestions from a label are open, it is undecided which values count, so the form
    // offers no product. Discarding them brings it back with the typed fat of 0,2 instead of the
    // suggested 0.3, and the source stays "Manuell".
    void suggestionsHoldBackTheProduct() {
        const auto fields = filledForm();
        fields->setNutrientInputs({{Nutrient::fat, "0,2"}});
        fields->setLabel(label("g", {{Nutrient::fat, 0.3}}));
        QVERIFY(!fields->hasProduct());
        QCOMPARE(fields->labelHeading(), "Erkannt pro 100 g");
        QVERIFY(!fields->hasLabelKcal());
        fields->discardLabel();
        QVERIFY(!fields->hasLabel());
        QVERIFY(fields->hasProduct());
        QCOMPARE(fields->nutrientInputs(), (Inputs{{Nutrient::fat, "0,2"}}));
        QCOMPARE(fields->source(), "Manuell");
    }

    void labelTexts() {
        const auto fields = form();
        NutrientMap values{{Nutrient::protein, 3.4}};
        // kcal is no Nutrient case but shares the map under its own key, so labelValues() returns
        // it along with the protein.
        values.set(QStringLiteral("kcal"), 64.25);
        fields->setLabel(label(std::nullopt, values));
        QCOMPARE(fields->labelHeading(), "Erkannte Werte");
        QCOMPARE(fields->labelKcalText(), "64,25 kcal");
        QCOMPARE(fields->labelValues(), (QVariantMap{{"protein", 3.4}, {"kcal", 64.25}}));
    }

    // A label in the form's unit, or without a unit, is merged into the typed values. A label in
    // another unit replaces them all, because values per 100 g would be wrong beside values per
    // 100 ml.
    void apply_data() {
        QTest::addColumn<NutritionLabel>("label");
        QTest::addColumn<QString>("kcal");
        QTest::addColumn<Inputs>("nutrients");
        QTest::addColumn<QString>("unit");
        NutrientMap mlValues{{Nutrient::fat, 1.5}};
        mlValues.set(QStringLiteral("kcal"), 42.5);
        // The form starts with kcal 50, protein 1 and salt 2 per 100 g.
        QTest::newRow("other unit")
            << label("ml", mlValues) << "42,5" << Inputs{{Nutrient::fat, "1,5"}} << "ml";
        // Protein 1 and kcal 50 are not on the label and stay, fat is added, and salt goes from 2
        // to 0,25.
        QTest::newRow("same unit")
            << label("g", {{Nutrient::fat, 1.5}, {Nutrient::salt, 0.25}}) << "50"
            << Inputs{{Nutrient::protein, "1"}, {Nutrient::fat, "1,5"}, {Nutrient::salt, "0,25"}}
            << "g";
        // Without a unit the label is taken to match the form, so only fiber is added and "g"
        // stays.
        QTest::newRow("no unit") << label(std::nullopt, {{Nutrient::fiber, 4}}) << "50"
                                 << Inputs{{Nutrient::protein, "1"},
                                           {Nutrient::fiber, "4"},
                                           {Nutrient::salt, "2"}}
                                 << "g";
    }
    void apply() {
        QFETCH(NutritionLabel, label);
        QFETCH(QString, kcal);
        QFETCH(Inputs, nutrients);
        QFETCH(QString, unit);
        const auto fields = form();
        fields->setName(QStringLiteral("Milch"));
        // Differs from the initial 100, so a reset of the amount by applyLabel() would be noticed.
        fields->setAmount(QStringLiteral("250"));
        fields->setKcal(QStringLiteral("50"));
        fields->setNutrientInputs({{Nutrient::protein, "1"}, {Nutrient::salt, "2"}});
        fields->setLabel(label);
        fields->applyLabel();
        QCOMPARE(fields->kcal(), kcal);
        QCOMPARE(fields->nutrientInputs(), nutrients);
        QCOMPARE(fields->unit(), unit);
        QCOMPARE(fields->name(), "Milch");
        QCOMPARE(fields->amount(), "250");
        QCOMPARE(fields->source(), "Verpackung");
        QVERIFY(!fields->hasLabel());
        QCOMPARE(fields->labelStatusText(), "Prüfe und ergänze die Werte vor dem Speichern.");
        QVERIFY(fields->hasProduct());
        QCOMPARE(fields->product()->source, "Verpackung");
    }

    // The rows sit on and just beyond the limits: amounts of 0,1 and 100000 count, 0,09 and 100001
    // do not, and kcal may be 0 but not 1000,5. `readAmount` is compared only in rows with a
    // product.
    void product_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kcal");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("fat");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("readAmount");
        QTest::newRow("kcal 0") << "Tee"
                                << "0"
                                << "200"
                                << "" << true << 200.0;
        QTest::newRow("kcal 1000,5") << "Öl"
                                     << "1000,5"
                                     << "10"
                                     << "" << false << 0.0;
        QTest::newRow("kcal empty") << "Tee"
                                    << ""
                                    << "200"
                                    << "" << false << 0.0;
        QTest::newRow("amount 0,1") << "Salz"
                                    << "0"
                                    << "0,1"
                                    << "" << true << 0.1;
        QTest::newRow("amount 100000") << "Wasser"
                                       << "0"
                                       << "100000"
                                       << "" << true << 100000.0;
        QTest::newRow("amount 0,09") << "Salz"
                                     << "0"
                                     << "0,09"
                                     << "" << false << 0.0;
        QTest::newRow("amount 100001") << "Wasser"
                                       << "0"
                                       << "100001"
                                       << "" << false << 0.0;
        // The point is read as a decimal point, not as a thousands separator, so this is an amount
        // of 1 and not of 1000.
        QTest::newRow("1.000 reads 1") << "Brot"
                                       << "250"
                                       << "1.000"
                                       << "" << true << 1.0;
        QTest::newRow("blank name") << ""
                                    << "250"
                                    << "100"
                                    << "" << false << 0.0;
        QTest::newRow("name of blanks") << " \n\t "
                                        << "250"
                                        << "100"
                                        << "" << false << 0.0;
        QTest::newRow("nutrient over 100") << "Brot"
                                           << "250"
                                           << "100"
                                           << "101" << false << 0.0;
        QTest::newRow("nutrient not a number") << "Brot"
                                               << "250"
                                               << "100"
                                               << "viel" << false << 0.0;
    }
    void product() {
        QFETCH(QString, name);
        QFETCH(QString, kcal);
        QFETCH(QString, amount);
        QFETCH(QString, fat);
        QFETCH(bool, present);
        QFETCH(double, readAmount);
        const auto fields = form();
        fields->setName(name);
        fields->setKcal(kcal);
        fields->setAmount(amount);
        fields->setNutrient(QStringLiteral("fat"), fat);
        QSignalSpy used(fields.get(), &ProductFields::used);
        fields->use();
        // use() emits exactly when there is a product, so an incomplete form cannot be taken over.
        QCOMPARE(used.size(), present ? 1 : 0);
        QCOMPARE(fields->hasProduct(), present);
        // Each row that yields a product leaves fat empty, which is why the nutrition must be
        // absent here.
        if (present) {
            QCOMPARE(fields->product()->amount, readAmount);
            // No nutrient typed: no table.
            QVERIFY(!fields->product()->nutrition);
        }
    }

    void useHint_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kcal");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("fat");
        QTest::addColumn<QString>("hint");
        // The first missing input is named, in the order of the form.
        QTest::newRow("all missing") << ""
                                     << ""
                                     << ""
                                     << "viel"
                                     << "Gib einen Produktnamen ein.";
        QTest::newRow("name of blanks") << " \t "
                                        << "250"
                                        << "100"
                                        << ""
                                        << "Gib einen Produktnamen ein.";
        QTest::newRow("kcal empty") << "Brot"
                                    << ""
                                    << "100"
                                    << ""
                                    << "Gib die kcal pro 100 g oder ml ein, von 0 bis 1.000.";
        QTest::newRow("kcal 1000,5") << "Öl"
                                     << "1000,5"
                                     << "100"
                                     << ""
                                     << "Gib die kcal pro 100 g oder ml ein, von 0 bis 1.000.";
        QTest::newRow("amount 0,09") << "Salz"
                                     << "0"
                                     << "0,09"
                                     << ""
                                     << "Gib eine Menge von 0,1 bis 100.000 ein.";
        QTest::newRow("nutrient over 100")
            << "Brot"
            << "250"
            << "100"
            << "101"
            << "Prüfe die Nährwerte: Jeder ist eine Zahl von 0 bis 100 (Gramm pro 100 g oder ml).";
        // The only row with an empty hint, and so the only one expected to have a product.
        QTest::newRow("complete") << "Brot"
                                  << "250"
                                  << "100"
                                  << "3,5"
                                  << "";
    }
    void useHint() {
        QFETCH(QString, name);
        QFETCH(QString, kcal);
        QFETCH(QString, amount);
        QFETCH(QString, fat);
        QFETCH(QString, hint);
        const auto fields = form();
        fields->setName(name);
        fields->setKcal(kcal);
        fields->setAmount(amount);
        fields->setNutrient(QStringLiteral("fat"), fat);
        QCOMPARE(fields->useHint(), hint);
        // Ties the hint to the product: a form without a product must say why, and one with a
        // product must not complain.
        QCOMPARE(fields->hasProduct(), hint.isEmpty());
    }

    // Blanks around name and kcal are dropped and the comma is read as the decimal sign. The empty
    // salt input is left out of the nutrition rather than stored as 0.
    void productValues() {
        const auto fields = form();
        fields->setName(QStringLiteral("  Haferdrink\n"));
        fields->setKcal(QStringLiteral(" 46,5 "));
        fields->setAmount(QStringLiteral("250"));
        fields->setUnit(QStringLiteral("ml"));
        fields->setNutrients({{"fat", "1,5"}, {"salt", ""}});
        const ProductAmount expected{.name = "Haferdrink",
                                     .kcal = 46.5,
                                     .amount = 250,
                                     .unit = "ml",
                                     .source = "Manuell",
                                     .nutrition = NutrientMap{{Nutrient::fat, 1.5}}};
        QCOMPARE(fields->product(), std::optional(expected));
    }

    // Inputs are per 100 g, so an amount of 250 scales them by 2.5: 40 kcal become 100 and 2 g of
    // fat become 5. An invalid kcal blanks only its own row, while an invalid amount blanks both.
    void amountRows_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("kcal");
        QTest::addColumn<QString>("kcalText");
        QTest::addColumn<QVariantMap>("nutrients");
        QTest::newRow("250 × 40") << "250"
                                  << "40"
                                  << "100 kcal" << QVariantMap{{"fat", 5.0}};
        QTest::newRow("kcal invalid") << "250"
                                      << "-1"
                                      << "" << QVariantMap{{"fat", 5.0}};
        QTest::newRow("amount invalid") << "0"
                                        << "40"
                                        << "" << QVariantMap{};
    }
    // No name is set, so these rows must work before the form has a product.
    void amountRows() {
        QFETCH(QString, amount);
        QFETCH(QString, kcal);
        QFETCH(QString, kcalText);
        QFETCH(QVariantMap, nutrients);
        const auto fields = form();
        fields->setAmount(amount);
        fields->setKcal(kcal);
        fields->setNutrient(QStringLiteral("fat"), QStringLiteral("2"));
        QCOMPARE(fields->amountKcalText(), kcalText);
        QCOMPARE(fields->hasAmountKcal(), !kcalText.isEmpty());
        QCOMPARE(fields->amountNutrients(), nutrients);
        QCOMPARE(fields->hasAmountNutrients(), !nutrients.isEmpty());
    }

    void openLabelCamera_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("labelStatus");
        // Access would be granted here, so the message can only come from the missing camera.
        QTest::newRow("no camera") << false << true
                                   << "Die Kamera ist auf diesem Gerät nicht verfügbar. Du kannst "
                                      "die Werte von Hand eingeben.";
        QTest::newRow("refused") << true << false
                                 << "Erlaube den Kamerazugriff in den Einstellungen oder gib die "
                                    "Werte von Hand ein.";
        QTest::newRow("granted") << true << true << "";
    }
    void openLabelCamera() {
        QFETCH(bool, present);
        QFETCH(bool, granted);
        QFETCH(QString, labelStatus);
        // Replaces the services from init before the form takes its pointer to them.
        makeServices(camera(present, granted));
        const auto fields = form();
        // Leaves the "unreadable" message behind; the granted row then shows that opening the
        // camera clears it.
        fields->readLabel(LabelPhoto{}); // an earlier message goes
        fields->openLabelCamera();
        QCOMPARE(fields->labelStatusText(), labelStatus);
        QCOMPARE(fields->hasLabelStatus(), !labelStatus.isEmpty());
        QCOMPARE(fields->showingLabelCamera(), labelStatus.isEmpty());
    }

    // A failed photo ends at once, without a reading in progress, and does not hold back a product
    // that was already complete.
    void readLabelWithoutBitmap() {
        const auto fields = filledForm();
        fields->readLabel(LabelPhoto{});
        QCOMPARE(fields->labelStatusText(), unreadable);
        QVERIFY(!fields->readingLabel());
        QVERIFY(fields->hasProduct());
    }

    void readLabelFile_data() {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::addColumn<QString>("labelStatus");
        QImage blank(600, 400, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        blank.save(&buffer, "PNG");
        QTest::newRow("missing file") << QByteArray() << unreadable;
        // The file name has no extension, so only the content can show that this is text and no
        // image.
        QTest::newRow("not an image") << QByteArray("Nährwerte pro 100 g") << unreadable;
        // The image decodes but holds no table, which calls for advice on taking the photo instead
        // of the "unreadable" message.
        QTest::newRow("blank photo") << png
                                     << "Keine eindeutigen Werte erkannt. Fotografiere die "
                                        "Tabelle näher und bei gutem Licht.";
    }
    void readLabelFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, labelStatus);
        const QString path = m_dir.filePath(QStringLiteral("photo"));
        // The rows share one path, and the "missing file" row depends on nothing being there.
        QFile::remove(path);
        if (!bytes.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const auto fields = form();
        fields->readLabelFile(QUrl::fromLocalFile(path));
        // The form must have got hold of the content before readLabelFile() returns; otherwise the
        // blank photo would end as an unreadable one.
        QFile::remove(path); // the camera may remove its file at once
        QVERIFY(QTest::qWaitFor([&] { return !fields->readingLabel(); }, 60000));
        QCOMPARE(fields->labelStatusText(), labelStatus);
        QVERIFY(!fields->hasLabel());
    }

    // Takes the whole path from an image file to suggestions, using a generated picture of a table
    // whose right values are known.
    void readTableFromFile() {
        const LabelTable table = labelTables().first();
        const QString path = m_dir.filePath(QStringLiteral("table.png"));
        QVERIFY(photographLabel(table, LabelLook{}).save(path));
        const auto fields = filledForm();
        fields->readLabelFile(QUrl::fromLocalFile(path));
        QVERIFY(fields->readingLabel());
        // The form was complete before, so the running reading is what holds the product back.
        QVERIFY(!fields->hasProduct());
        QVERIFY(!fields->cameraButtonsEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !fields->readingLabel(); }, 60000));
        QVERIFY2(fields->hasLabel(), qPrintable(fields->labelStatusText()));
        const LabelOutcome outcome = compareLabel(*fields->label(), table.expected);
        // Partial is accepted besides Exact, since text recognition need not find each row; any
        // other outcome fails.
        QVERIFY(outcome == LabelOutcome::Exact || outcome == LabelOutcome::Partial);
        QCOMPARE(fields->labelHeading(), "Erkannt pro 100 g");
    }
};

// Supplies main() with the application object that sockets, timers and the waits above need. The
// moc file has to be included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestProductFields)
#include "tst_products_productfields.moc"
