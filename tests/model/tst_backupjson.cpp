#include "backupjson.h"

#include <QFile>
#include <QTest>

Q_DECLARE_METATYPE(Profile)

namespace {

// A data set document with the given recipes and entries, everything else minimal.
QByteArray document(const QByteArray& recipes, const QByteArray& entries,
                    const QByteArray& extra = {}) {
    return R"({"version": 1, "profile": {}, "recipes": [)" + recipes + R"(], "entries": [)" +
           entries + "]" + extra + "}";
}

const QByteArray entry = R"({"id": "E1", "date": "2024-03-05", "meal": "lunch", "name": "Suppe",
    "kcal": 250, "detail": "1 Portion", "eaten": true)";
const QByteArray recipe = R"({"id": "R1", "name": "Suppe", "tag": "Mittag", "time": 20,
    "servings": 2, "ingredients": [{"name": "Linsen", "amount": 200, "kcal": 340)";

Backup richBackup() {
    Backup b = Backup::empty();
    b.profile = {"Anna", "170", "64.5", "34", "female", "moderate", "lose", "1800", "60"};
    Recipe r;
    r.id = "R1";
    r.name = "Linsensuppe „Oma“\n\tmit \"Speck\" \\ und 🥕";
    r.tag = "Mittagessen";
    r.time = 45;
    r.servings = 4;
    r.steps = "Alles kochen.";
    r.image = "bowl";
    r.example = true;
    r.ingredients = {{"Linsen", 250, 340,
                      NutrientMap{{Nutrient::protein, 24}, {Nutrient::fiber, 17}}, FoodUnit::g},
                     {"Brühe", 1000, 5, NutrientMap{}, FoodUnit::ml},
                     {"Salz", 0.1, 0, std::nullopt, std::nullopt}};
    b.recipes = {r};
    MealEntry e;
    e.id = "E1";
    e.date = "2024-03-05";
    e.meal = Meal::dinner;
    e.name = r.name;
    e.kcal = 0.1 + 0.2;
    e.detail = "1,5 Portionen";
    e.eaten = true;
    e.image = "bowl";
    e.recipeId = "R1";
    e.source = "Open Food Facts";
    NutrientMap nutrition{{Nutrient::salt, 1e-7}, {Nutrient::sugars, 123456789.125}};
    nutrition.set(QStringLiteral("zink"), 3); // kept through a round trip, refused by validation
    e.nutrition = nutrition;
    e.quantity = MealQuantity{1.5, MealQuantity::Unit::portions};
    e.shoppingIngredients =
        QList<ShoppingIngredient>{{"Linsen", 93.75, FoodUnit::g}, {"Salz", 5e-324, std::nullopt}};
    MealEntry plain = e;
    plain.id = "E2";
    plain.meal = Meal::snack;
    plain.image.reset();
    plain.recipeId.reset();
    plain.source.reset();
    plain.nutrition.reset();
    plain.quantity.reset();
    plain.shoppingIngredients = QList<ShoppingIngredient>{};
    b.entries = {e, plain};
    b.weightLog = QList<Measurement>{{"2024-03-05", 64.5}, {"2024-01-01", 70}};
    b.shoppingList =
        ShoppingSelection{"2024-03-01", "2024-03-07", {{"g:linsen", 93.75}, {"g/ml:ä", 1}}};
    return b;
}

} // namespace

class TestBackupJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyDataSetGolden() {
        QFile golden(QFINDTESTDATA("../data/empty-backup.json"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QByteArray expected = golden.readAll();
        const QByteArray written = encodeBackup(Backup::empty());
        QCOMPARE(written, expected);
        QCOMPARE(decodeBackup(written), Backup::empty());
    }

    void richRoundTrip() {
        const Backup rich = richBackup();
        const QByteArray bytes = encodeBackup(rich);
        const auto decoded = decodeBackup(bytes);
        QVERIFY2(decoded, decoded ? "" : qPrintable(decoded.error().message));
        QVERIFY(*decoded == rich);
        QCOMPARE(encodeBackup(*decoded), bytes);
        // Absent optionals are left out, present empty ones are written.
        QVERIFY(!bytes.contains("null"));
        QVERIFY(bytes.contains(R"("shoppingIngredients": [])"));
        QVERIFY(bytes.contains(R"("nutrition": {})"));
    }

    void sortedKeys() {
        const QByteArray bytes = encodeBackup(richBackup());
        // Nutrient tables and ticked ids are objects with sorted member names, too.
        QVERIFY(bytes.indexOf("\"salt\"") < bytes.indexOf("\"sugars\""));
        QVERIFY(bytes.indexOf("\"sugars\"") < bytes.indexOf("\"zink\""));
        QVERIFY(bytes.indexOf("\"g/ml:ä\"") < bytes.indexOf("\"g:linsen\""));
        QVERIFY(bytes.indexOf("\"entries\"") < bytes.indexOf("\"profile\""));
        QVERIFY(bytes.indexOf("\"shoppingList\"") < bytes.indexOf("\"version\""));
    }

    void numbersReadBackExactly_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("float sum") << 0.1 + 0.2;
        QTest::newRow("third") << 1.0 / 3;
        QTest::newRow("large integer") << 123456789012345.0;
        QTest::newRow("beyond integer form") << 1e300;
        QTest::newRow("smallest subnormal") << 5e-324;
        QTest::newRow("largest double") << 1.7976931348623157e308;
        QTest::newRow("negative zero") << -0.0;
        QTest::newRow("hundredths") << 0.29;
        QTest::newRow("negative hundredths") << -0.05;
        QTest::newRow("ten-thousandths") << 1234.5678;
        QTest::newRow("large with cents") << 99999999999.99;
        QTest::newRow("many decimals") << 51.68125;
    }
    void numbersReadBackExactly() {
        QFETCH(double, value);
        Backup b = Backup::empty();
        b.weightLog->append({"2024-01-01", value});
        const auto decoded = decodeBackup(encodeBackup(b));
        QVERIFY(decoded);
        const double back = decoded->weightLog->first().weight;
        QCOMPARE(std::memcmp(&back, &value, sizeof value), 0);
    }

    void reading_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        const QString ok;
        QTest::newRow("minimal") << document({}, {}) << ok;
        QTest::newRow("entry without optionals") << document({}, entry + "}") << ok;
        QTest::newRow("null optionals")
            << document(
                   recipe +
                       R"(, "nutrition": null, "unit": null}], "steps": null, "example": null})",
                   entry +
                       R"(, "quantity": null, "nutrition": null, "shoppingIngredients": null, "source": null})",
                   R"(, "weightLog": null, "shoppingList": null)")
            << ok;
        QTest::newRow("unknown members ignored")
            << document(recipe + R"(, "x": [1]}], "rating": 5})",
                        entry + R"(, "comment": {"a": null}})", R"(, "comment": "hallo")")
            << ok;
        QTest::newRow("number with exponent")
            << document({}, entry + R"(, "quantity": {"amount": 2.5e2, "unit": "g"}})") << ok;
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + document({}, {}) << ok;
        QTest::newRow("version 2 reads")
            << QByteArray(R"({"version": 2, "profile": {}, "recipes": [], "entries": []})") << ok;
        QTest::newRow("version as 1.0")
            << QByteArray(R"({"version": 1.0, "profile": {}, "recipes": [], "entries": []})") << ok;

        QTest::newRow("missing version")
            << QByteArray(R"({"profile": {}, "recipes": [], "entries": []})")
            << "Die Angabe version fehlt.";
        QTest::newRow("fractional version")
            << QByteArray(R"({"version": 1.5, "profile": {}, "recipes": [], "entries": []})")
            << "Die Angabe version ist keine gültige ganze Zahl.";
        QTest::newRow("missing profile")
            << QByteArray(R"({"version": 1, "recipes": [], "entries": []})")
            << "Die Angabe profile fehlt.";
        QTest::newRow("profile not an object")
            << QByteArray(R"({"version": 1, "profile": [], "recipes": [], "entries": []})")
            << "Die Angabe profile ist keine gültige Objektangabe.";
        QTest::newRow("null entries")
            << QByteArray(R"({"version": 1, "profile": {}, "recipes": [], "entries": null})")
            << "Die Angabe entries fehlt.";
        QTest::newRow("entry without eaten")
            << document(
                   {},
                   R"({"id": "E", "date": "2024-03-05", "meal": "lunch", "name": "", "kcal": 1, "detail": ""})")
            << "Die Angabe entries[0].eaten fehlt.";
        QTest::newRow("kcal as string")
            << document({}, entry + "}," + QByteArray(entry).replace("250", "\"250\"") + "}")
            << "Die Angabe entries[1].kcal ist keine gültige Zahl.";
        QTest::newRow("name as number")
            << document({}, QByteArray(entry).replace("\"Suppe\"", "7") + "}")
            << "Die Angabe entries[0].name ist keine gültige Textangabe.";
        QTest::newRow("eaten as number")
            << document({}, QByteArray(entry).replace("true", "1") + "}")
            << "Die Angabe entries[0].eaten ist keine gültige Wahrheitsangabe.";
        QTest::newRow("unknown meal")
            << document({}, QByteArray(entry).replace("lunch", "brunch") + "}")
            << "Die Angabe entries[0].meal hat den unbekannten Wert „brunch“.";
        QTest::newRow("meal in other case")
            << document({}, QByteArray(entry).replace("lunch", "Lunch") + "}")
            << "Die Angabe entries[0].meal hat den unbekannten Wert „Lunch“.";
        QTest::newRow("portions as ingredient unit")
            << document(recipe + R"(, "unit": "portions"}]})", {})
            << "Die Angabe recipes[0].ingredients[0].unit hat den unbekannten Wert „portions“.";
        QTest::newRow("quantity without unit")
            << document({}, entry + R"(, "quantity": {"amount": 2}})")
            << "Die Angabe entries[0].quantity.unit fehlt.";
        QTest::newRow("nutrient as string")
            << document({}, entry + R"(, "nutrition": {"fat": "3"}})")
            << "Die Angabe entries[0].nutrition.fat ist keine gültige Zahl.";
        QTest::newRow("shopping amount missing")
            << document(
                   {},
                   entry +
                       R"(, "shoppingIngredients": [{"name": "a", "amount": 1}, {"name": "b"}]})")
            << "Die Angabe entries[0].shoppingIngredients[1].amount fehlt.";
        QTest::newRow("recipe without id")
            << document(QByteArray(recipe).replace(R"("id": "R1",)", "") + "}]}", {})
            << "Die Angabe recipes[0].id fehlt.";
        QTest::newRow("example as string")
            << document(recipe + R"(}], "example": "ja"})", {})
            << "Die Angabe recipes[0].example ist keine gültige Wahrheitsangabe.";
        QTest::newRow("checked value as string")
            << document(
                   {}, {},
                   R"(, "shoppingList": {"start": "2024-01-01", "end": "2024-01-02", "checked": {"g:a": "1"}})")
            << "Die Angabe shoppingList.checked.g:a ist keine gültige Zahl.";
        QTest::newRow("measurement weight null")
            << document({}, {}, R"(, "weightLog": [{"date": "2024-01-01", "weight": null}])")
            << "Die Angabe weightLog[0].weight fehlt.";
        QTest::newRow("entry not an object")
            << document({}, "[]")
            << "Die Angabe entries[0] ist eine Liste, erwartet wird ein Objekt.";

        QTest::newRow("array at top level")
            << QByteArray("[]") << "Die Datei enthält kein JSON-Objekt.";
        QTest::newRow("string at top level")
            << QByteArray("\"x\"") << "Die Datei enthält kein JSON-Objekt.";
        QTest::newRow("empty file")
            << QByteArray() << "Die Datei ist kein gültiges JSON: Sie ist leer.";
        QTest::newRow("truncated")
            << document({}, {}).chopped(1)
            << "Die Datei ist kein gültiges JSON: Ihr Aufbau ist fehlerhaft.";
        QTest::newRow("invalid UTF-8")
            << document({}, QByteArray(entry).replace("Suppe", "Supp\xe9") + "}")
            << "Die Datei ist kein gültiges JSON: Sie enthält ungültige UTF-8-Zeichen.";
        QTest::newRow("number beyond double")
            << document({}, QByteArray(entry).replace("250", "1e999") + "}")
            << "Die Datei ist kein gültiges JSON: Sie enthält eine ungültige oder zu große Zahl.";
        QTest::newRow("absurd nesting")
            << QByteArray(2000, '[') + QByteArray(2000, ']')
            << "Die Datei ist kein gültiges JSON: Sie ist zu tief verschachtelt.";
        QTest::newRow("trailing comma")
            << QByteArray(R"({"version": 1,})")
            << "Die Datei ist kein gültiges JSON: Ihr Aufbau ist fehlerhaft.";
    }
    void reading() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto result = decodeBackup(json);
        QCOMPARE(result ? QString() : result.error().message, error);
    }

    void profileMembers_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Profile>("expected");
        Profile numbers;
        numbers.age = "34";
        numbers.weight = "72,5";
        QTest::newRow("numbers become input texts")
            << QByteArray(R"({"age": 34, "weight": 72.5, "name": null})") << QString() << numbers;
        Profile texts;
        texts.goal = " 1800 ";
        texts.sex = "divers";
        QTest::newRow("texts unchanged")
            << QByteArray(R"({"goal": " 1800 ", "sex": "divers"})") << QString() << texts;
        QTest::newRow("boolean") << QByteArray(R"({"sex": true})") << "Ungültige Profilangabe: sex."
                                 << Profile{};
        QTest::newRow("object") << QByteArray(R"({"height": {}})")
                                << "Ungültige Profilangabe: height." << Profile{};
        QTest::newRow("first bad member in reading order")
            << QByteArray(R"({"targetWeight": [], "name": false})")
            << "Ungültige Profilangabe: name." << Profile{};
    }
    void profileMembers() {
        QFETCH(QByteArray, profile);
        QFETCH(QString, error);
        QFETCH(Profile, expected);
        const auto result = decodeBackup(
            R"({"version": 1, "recipes": [], "entries": [], "profile": )" + profile + "}");
        if (!error.isEmpty()) {
            QVERIFY(!result);
            QCOMPARE(result.error().message, error);
            return;
        }
        QVERIFY(result);
        QCOMPARE(result->profile, expected);
    }

    void extraMemberDropsOnWrite() {
        const auto read = decodeBackup(document({}, entry + "}", R"(, "comment": "x")"));
        QVERIFY(read);
        const QByteArray written = encodeBackup(*read);
        QVERIFY(!written.contains("comment"));
        QVERIFY(!written.contains("quantity"));
        QVERIFY(!written.contains("weightLog")); // absent when the file had none
    }
};

QTEST_GUILESS_MAIN(TestBackupJson)
#include "tst_backupjson.moc"
