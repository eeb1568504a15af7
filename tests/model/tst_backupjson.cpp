/*
 * Tests the JSON form of a data set by running encodeBackup and decodeBackup against fixed files,
 * against each other and against hand-written JSON. Data built by richBackup or manyEntries goes
 * through the writer and back through the reader, while the tests of error messages glue text
 * fragments together with document and feed them straight to the reader. A slot whose name ends in
 * _data fills a table that Qt Test runs before the slot of the same name, which then runs once for
 * each row. The two JsonThreads settings force the one-thread and the split paths on small inputs,
 * so that both can be held to the same result and the same error.
 */
#include "backupjson.h"

#include <QFile>
#include <QTest>
#include <limits>
#include <vector>

// Test table columns keep their values by meta-type, so these types must be declared here, outside
// any namespace and before addColumn or QFETCH names them.
Q_DECLARE_METATYPE(Profile)
Q_DECLARE_METATYPE(Backup)
Q_DECLARE_METATYPE(JsonThreads)

namespace {

// A data set document with the given recipes and entries, everything else minimal.
QByteArray document(const QByteArray& recipes, const QByteArray& entries,
                    const QByteArray& extra = {}) {
    // The arguments are pasted in as raw text. An empty one leaves an empty list, several elements
    // need their own commas, and `extra` has to start with a comma because it follows the closing
    // bracket of the entries.
    return R"({"version": 1, "profile": {}, "recipes": [)" + recipes + R"(], "entries": [)" +
           entries + "]" + extra + "}";
}

// Left open on purpose: a test adds members and then the closing brace. Values such as 250, lunch,
// true and E1 occur just once here, so a replace() on a copy changes exactly one member; keep that
// so when editing the text.
const QByteArray entry = R"({"id": "E1", "date": "2024-03-05", "meal": "lunch", "name": "Suppe",
    "kcal": 250, "detail": "1 Portion", "eaten": true)";
// Open at three levels: the ingredient, the ingredient list and the recipe. The shortest way to
// close it is "}]}"; text put before the first brace lands in the ingredient, text after the
// bracket in the recipe.
const QByteArray recipe = R"({"id": "R1", "name": "Suppe", "tag": "Mittag", "time": 20,
    "servings": 2, "ingredients": [{"name": "Linsen", "amount": 200, "kcal": 340)";

// A data set with every field; each optional field of recipes, ingredients, entries and
// shopping ingredients is present somewhere and absent somewhere else (the empty data set
// leaves out the shopping list).
Backup richBackup() {
    Backup b = Backup::empty();
    // Matched by position, and all of them are texts, so two swapped values would still compile.
    b.profile = {"Anna", "170", "64.5", "34", "female", "moderate", "lose", "1800", "60"};
    Recipe r;
    r.id = "R1";
    // Covers what a string writer has to handle: quotes, backslash, newline and tab need escapes,
    // while the German quotes and the carrot are multi-byte UTF-8, the carrot being a surrogate
    // pair in a QString.
    r.name = "Linsensuppe „Oma“\n\tmit \"Speck\" \\ und 🥕";
    r.tag = "Mittagessen";
    r.time = 45;
    r.servings = 4;
    r.steps = "Alles kochen.";
    r.image = "bowl";
    r.example = true;
    // A filled nutrient table, an empty one and none at all: empty and absent are different values
    // and must stay so after reading back.
    r.ingredients = {{"Linsen", 250, 340,
                      NutrientMap{{Nutrient::protein, 24}, {Nutrient::fiber, 17}}, FoodUnit::g},
                     {"Brühe", 1000, 5, NutrientMap{}, FoodUnit::ml},
                     {"Salz", 0.1, 0, std::nullopt, std::nullopt}};
    Recipe bare;
    bare.id = "R2";
    bare.name = "Apfel";
    bare.tag = "";
    bare.time = 0;
    bare.servings = 1;
    bare.ingredients = {{"Apfel", 150, 52, std::nullopt, std::nullopt}};
    // Copied before steps and example are set, so R2 lacks both while R3 has them as an empty text
    // and false. A writer that drops "empty" values would turn R3's into absent ones.
    Recipe own = bare;
    own.id = "R3";
    own.steps = "";
    own.example = false;
    b.recipes = {r, bare, own};
    MealEntry e;
    e.id = "E1";
    e.date = "2024-03-05";
    e.meal = Meal::dinner;
    e.name = r.name;
    // The sum is 0.30000000000000004, not 0.3, so it survives only if enough digits (17 here) are
    // written.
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
    // Shares the texts and amounts of E1 but drops its optionals. The shopping ingredients become
    // an empty list instead of being reset; E3 below leaves them unset, so filled, empty and
    // absent all occur.
    MealEntry plain = e;
    plain.id = "E2";
    plain.meal = Meal::snack;
    plain.image.reset();
    plain.recipeId.reset();
    plain.source.reset();
    plain.nutrition.reset();
    plain.quantity.reset();
    plain.shoppingIngredients = QList<ShoppingIngredient>{};
    MealEntry planned;
    planned.id = "E3";
    planned.date = "2024-03-06";
    planned.meal = Meal::breakfast;
    planned.name = "Milch";
    planned.kcal = 64;
    planned.detail = QStringLiteral("200 ml\x01"); // a control character, written escaped
    planned.eaten = false;
    planned.quantity = MealQuantity{200, MealQuantity::Unit::ml};
    b.entries = {e, plain, planned};
    // The later day comes first, so sorting the log in either direction of the round trip would
    // make the comparison fail.
    b.weightLog = QList<Measurement>{{"2024-03-05", 64.5}, {"2024-01-01", 70}};
    // The ticked ids are given in the reverse of their written order; sortedKeys() checks that
    // they come out sorted.
    b.shoppingList =
        ShoppingSelection{"2024-03-01", "2024-03-07", {{"g:linsen", 93.75}, {"g/ml:ä", 1}}};
    return b;
}

// A data set of `count` entries made from those of richBackup(), each with its own id.
Backup manyEntries(int count) {
    // Cycles through the three rich entries: with a count of 7, entry 4 is a copy of E2 with the
    // id "4". Recipes, weight log and shopping list stay as they are, and a count of 0 leaves an
    // empty entry list.
    const Backup rich = richBackup();
    Backup b = rich;
    b.entries.clear();
    for (int i = 0; i < count; ++i) {
        MealEntry e = rich.entries[i % rich.entries.size()];
        e.id = QString::number(i);
        b.entries.append(e);
    }
    return b;
}

// A threshold no size reaches in practice, which switches the path it guards off.
constexpr qsizetype never = std::numeric_limits<qsizetype>::max();
// Everything on the calling thread.
constexpr JsonThreads oneThread{never, never};
// Entry lists of two or more split, every document and buffer with its pages mapped ahead.
constexpr JsonThreads twoThreads{2, 0};

// The lines in which two texts differ, from a longest common subsequence of their lines:
// "-n: line" for line n of the expected text, "+n: line" for line n of the actual one.
QByteArray lineDiff(const QByteArray& expected, const QByteArray& actual) {
    // A text ending in a newline yields a last, empty piece, so a missing final newline shows up
    // as a differing line as well.
    const QList<QByteArray> a = expected.split('\n'), b = actual.split('\n');
    // The table has a cell for each pair of lines, so time and memory grow with the product of
    // both lengths. The extra row and column of zeros stand for the used-up end of a text.
    const std::size_t n = std::size_t(a.size()), m = std::size_t(b.size());
    // common[i][j]: the length of the longest common subsequence of a[i..] and b[j..].
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    // Filled from the ends backwards because each cell needs its neighbours at i + 1 and j + 1.
    // The test comes before the decrement, so the unsigned index reaches 0 in the body without
    // wrapping.
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = a[qsizetype(i)] == b[qsizetype(j)]
                               ? common[i + 1][j + 1] + 1
                               : std::max(common[i + 1][j], common[i][j + 1]);
    QByteArray diff;
    int shown = 0;
    std::size_t i = 0, j = 0;
    // Stops after 60 differing lines to keep the failure message readable; equal lines are skipped
    // and not counted.
    while ((i < n || j < m) && shown < 60) {
        if (i < n && j < m && a[qsizetype(i)] == b[qsizetype(j)]) {
            // Step along in both texts where the lines agree. Otherwise drop the line whose loss
            // keeps the longer common rest. On a tie the expected line goes first: for a, b, c
            // against a, x, c both rests have length 1, giving "-2: b" and then "+2: x". The check
            // for j == m must stay in front, as common[i][j + 1] would lie outside the row there.
            ++i, ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            diff += '-' + QByteArray::number(qulonglong(i + 1)) + ": " + a[qsizetype(i)] + '\n';
            ++i, ++shown;
        } else {
            diff += '+' + QByteArray::number(qulonglong(j + 1)) + ": " + b[qsizetype(j)] + '\n';
            ++j, ++shown;
        }
    }
    return diff;
}

} // namespace

// Has no fields, so nothing carries over from one row or test to the next.
class TestBackupJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The whole written form of a data set against a file in tests/data.
    void golden_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Backup>("backup");
        QTest::newRow("empty data set") << "empty-backup.json" << Backup::empty();
        QTest::newRow("rich data set") << "rich-backup.json" << richBackup();
    }
    void golden() {
        QFETCH(QString, file);
        QFETCH(Backup, backup);
        // Looks the file up relative to the test's source or build directory. If it is not found,
        // the path is empty and the open below fails the test.
        QFile golden(QFINDTESTDATA("../data/" + file));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QByteArray expected = golden.readAll();
        const QByteArray written = encodeBackup(backup);
        // Compared by hand so that a mismatch is reported as a line diff, which is built only in
        // that case.
        if (written != expected)
            QFAIL("The written data set differs from " + file.toUtf8() +
                  " (- in the file, + written):\n" + lineDiff(expected, written));
        // The written bytes equal the file at this point, so this also proves that the file itself
        // reads back to the data set.
        QCOMPARE(decodeBackup(written), backup);
    }

    void richRoundTrip() {
        const Backup rich = richBackup();
        const QByteArray bytes = encodeBackup(rich);
        const auto decoded = decodeBackup(bytes);
        // There is an error to read only when decoding failed, hence the condition around the
        // message.
        QVERIFY2(decoded, decoded ? "" : qPrintable(decoded.error().message));
        QVERIFY(*decoded == rich);
        // Writing the decoded copy again must give the same bytes, which would expose a difference
        // that == overlooks.
        QCOMPARE(encodeBackup(*decoded), bytes);
        // Absent optionals are left out, present empty ones are written.
        QVERIFY(!bytes.contains("null"));
        // This list is that of entry E2, and the empty table below belongs to the ingredient
        // Brühe. The search is by exact bytes, including the single space after the colon.
        QVERIFY(bytes.contains(R"("shoppingIngredients": [])"));
        QVERIFY(bytes.contains(R"("nutrition": {})"));
    }

    void sortedKeys() {
        const QByteArray bytes = encodeBackup(richBackup());
        // Nutrient tables and ticked ids are objects with sorted member names, too.
        QVERIFY(bytes.indexOf("\"salt\"") < bytes.indexOf("\"sugars\""));
        QVERIFY(bytes.indexOf("\"sugars\"") < bytes.indexOf("\"zink\""));
        // The slash (0x2F) sorts before the colon (0x3A), so "g/ml:ä" precedes "g:linsen".
        QVERIFY(bytes.indexOf("\"g/ml:ä\"") < bytes.indexOf("\"g:linsen\""));
        QVERIFY(bytes.indexOf("\"entries\"") < bytes.indexOf("\"profile\""));
        QVERIFY(bytes.indexOf("\"shoppingList\"") < bytes.indexOf("\"version\""));
    }

    void numbersReadBackExactly_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("float sum") << 0.1 + 0.2;
        QTest::newRow("third") << 1.0 / 3;
        // Below 2^53, so it is exact as a double and as a 64-bit integer, unlike 1e300 in the next
        // row, which would overflow an integer.
        QTest::newRow("large integer") << 123456789012345.0;
        QTest::newRow("beyond integer form") << 1e300;
        QTest::newRow("smallest subnormal") << 5e-324;
        QTest::newRow("largest double") << 1.7976931348623157e308;
        QTest::newRow("negative zero") << -0.0;
        // Multiplying 0.29 by 100 gives 28.999999999999996, so a writer that scales and cuts off
        // instead of rounding would produce 0.28.
        QTest::newRow("hundredths") << 0.29;
        // The whole part is 0, so the sign is lost if it is taken from that part alone.
        QTest::newRow("negative hundredths") << -0.05;
        QTest::newRow("ten-thousandths") << 1234.5678;
        QTest::newRow("large with cents") << 99999999999.99;
        // Five decimals, one more than ten-thousandths can hold, so a form with four decimals
        // would change the value.
        QTest::newRow("many decimals") << 51.68125;
    }
    void numbersReadBackExactly() {
        QFETCH(double, value);
        Backup b = Backup::empty();
        // Relies on the empty data set having a weight log; dereferencing an absent one would be
        // undefined.
        b.weightLog->append({"2024-01-01", value});
        const auto decoded = decodeBackup(encodeBackup(b));
        QVERIFY(decoded);
        const double back = decoded->weightLog->first().weight;
        // Compares the bytes because QCOMPARE on doubles allows a small relative difference and ==
        // takes -0.0 for 0.
        QCOMPARE(std::memcmp(&back, &value, sizeof value), 0);
    }

    void reading_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // An empty expected message means that reading succeeds.
        const QString ok;
        QTest::newRow("minimal") << document({}, {}) << ok;
        QTest::newRow("entry without optionals") << document({}, entry + "}") << ok;
        // A null counts as absent. Optional members accept it, in every object tried here and at
        // the top level, while a required one is reported as missing; see "null entries" and
        // "measurement weight null".
        QTest::newRow("null optionals")
            << document(
                   recipe +
                       R"(, "nutrition": null, "unit": null}], "steps": null, "example": null})",
                   entry +
                       R"(, "quantity": null, "nutrition": null, "shoppingIngredients": null, "source": null})",
                   R"(, "weightLog": null, "shoppingList": null)")
            << ok;
        // Unknown members sit at each level and include a list and an object, so the reader has to
        // skip whole nested values, not just single tokens.
        QTest::newRow("unknown members ignored")
            << document(recipe + R"(, "x": [1]}], "rating": 5})",
                        entry + R"(, "comment": {"a": null}})", R"(, "comment": "hallo")")
            << ok;
        QTest::newRow("number with exponent")
            << document({}, entry + R"(, "quantity": {"amount": 2.5e2, "unit": "g"}})") << ok;
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + document({}, {}) << ok;
        // Reading asks only for a whole number; a version other than 1 is no error at this stage.
        QTest::newRow("version 2 reads")
            << QByteArray(R"({"version": 2, "profile": {}, "recipes": [], "entries": []})") << ok;
        // The value decides, not the notation: 1.0 is whole and accepted, 1.5 below is not.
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
        // The first entry is intact, so the index 1 in the message shows that the path counts list
        // positions. The fragment is copied first because replace() works in place.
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
        // The unit is valid for the quantity of an entry but not for an ingredient, so the two
        // must not share one list of names.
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
        // The comma goes together with the member; otherwise the text would be broken JSON and
        // fail with the syntax message instead.
        QTest::newRow("recipe without id")
            << document(QByteArray(recipe).replace(R"("id": "R1",)", "") + "}]}", {})
            << "Die Angabe recipes[0].id fehlt.";
        QTest::newRow("example as string")
            << document(recipe + R"(}], "example": "ja"})", {})
            << "Die Angabe recipes[0].example ist keine gültige Wahrheitsangabe.";
        // Inside a table with free keys, the key itself ends the path, colon included.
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
        // Loses just the closing brace, so all members are there and only the structure is wrong.
        QTest::newRow("truncated")
            << document({}, {}).chopped(1)
            << "Die Datei ist kein gültiges JSON: Ihr Aufbau ist fehlerhaft.";
        // The byte 0xE9 opens a three-byte UTF-8 sequence, but a quote follows it.
        QTest::newRow("invalid UTF-8")
            << document({}, QByteArray(entry).replace("Suppe", "Supp\xe9") + "}")
            << "Die Datei ist kein gültiges JSON: Sie enthält ungültige UTF-8-Zeichen.";
        QTest::newRow("number beyond double")
            << document({}, QByteArray(entry).replace("250", "1e999") + "}")
            << "Die Datei ist kein gültiges JSON: Sie enthält eine ungültige oder zu große Zahl.";
        // The brackets are balanced, so only the depth can be at fault, and it is reported ahead
        // of the missing top-level object.
        QTest::newRow("absurd nesting")
            << QByteArray(2000, '[') + QByteArray(2000, ']')
            << "Die Datei ist kein gültiges JSON: Sie ist zu tief verschachtelt.";
        // The profile is missing too, but a syntax error takes precedence over missing members.
        QTest::newRow("trailing comma")
            << QByteArray(R"({"version": 1,})")
            << "Die Datei ist kein gültiges JSON: Ihr Aufbau ist fehlerhaft.";
    }
    void reading() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto result = decodeBackup(json);
        // Success becomes an empty text, so one comparison covers both outcomes: an unexpected
        // error prints its message, and an unexpected success shows up as an empty one.
        QCOMPARE(result ? QString() : result.error().message, error);
    }

    void profileMembers_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Profile>("expected");
        // Numbers turn into the texts a user would type, with a decimal comma: 72.5 becomes
        // "72,5". The null name keeps its default.
        Profile numbers;
        numbers.age = "34";
        numbers.weight = "72,5";
        QTest::newRow("numbers become input texts")
            << QByteArray(R"({"age": 34, "weight": 72.5, "name": null})") << QString() << numbers;
        // Surrounding spaces and an unusual value pass through as they are; reading neither trims
        // nor checks them.
        Profile texts;
        texts.goal = " 1800 ";
        texts.sex = "divers";
        QTest::newRow("texts unchanged")
            << QByteArray(R"({"goal": " 1800 ", "sex": "divers"})") << QString() << texts;
        QTest::newRow("boolean") << QByteArray(R"({"sex": true})") << "Ungültige Profilangabe: sex."
                                 << Profile{};
        QTest::newRow("object") << QByteArray(R"({"height": {}})")
                                << "Ungültige Profilangabe: height." << Profile{};
        // The height of the bad member in the document does not matter: targetWeight stands first
        // there, yet name is reported, because the reader goes through the members in its own
        // order.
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
        // Leave before the result is dereferenced, as it holds no value in the error rows.
        if (!error.isEmpty()) {
            QVERIFY(!result);
            QCOMPARE(result.error().message, error);
            return;
        }
        QVERIFY(result);
        QCOMPARE(result->profile, expected);
    }

    // Long entry lists are read and written in two halves on two threads, and large documents
    // have their pages mapped on a second thread; the result is the same as on one thread.
    void twoThreadsGiveTheSameResult_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<JsonThreads>("threads");
        QTest::newRow("1 entry, split from 1 (not split: a half would be empty)")
            << 1 << JsonThreads{1, never};
        QTest::newRow("2 entries, split and mapped") << 2 << twoThreads;
        // An odd count makes the halves unequal, which would show an entry lost or doubled at the
        // seam.
        QTest::newRow("3 entries, split and mapped") << 3 << twoThreads;
        QTest::newRow("7 entries, split") << 7 << JsonThreads{2, never};
        QTest::newRow("7 entries, mapped") << 7 << JsonThreads{never, 0};
        // About 5 MB: both paths as the diary takes them.
        QTest::newRow("12000 entries, default thresholds") << 12000 << JsonThreads{};
    }
    void twoThreadsGiveTheSameResult() {
        QFETCH(int, entries);
        QFETCH(JsonThreads, threads);
        const Backup backup = manyEntries(entries);
        // The one-thread output is the reference for the other paths.
        const QByteArray written = encodeBackup(backup, oneThread);
        // Each path the thresholds allow is taken.
        if (threads.splitEntriesFrom != never)
            QVERIFY(entries >= threads.splitEntriesFrom);
        // Without these checks, a raised default threshold would quietly turn the last row into
        // another one-thread run.
        if (threads.mapPagesFrom != never)
            QVERIFY(written.size() >= threads.mapPagesFrom);
        QCOMPARE(encodeBackup(backup, threads), written);

        const auto one = decodeBackup(written, false, oneThread);
        const auto two = decodeBackup(written, false, threads);
        QVERIFY(one && two);
        // Both results are compared with the source data and not just with each other, so a
        // mistake common to both paths cannot pass.
        QVERIFY(*one == backup);
        QVERIFY(*two == backup);
    }

    // Each half of a split list has its own failure; the one first in list order is reported,
    // also when both halves fail.
    void firstFailureInListOrder_data() {
        QTest::addColumn<QList<int>>("broken");
        QTest::addColumn<QString>("error");
        // With six entries, entries 0 to 2 are the first half and 3 to 5 the second.
        QTest::newRow("both halves fail")
            << QList<int>{1, 4} << "Die Angabe entries[1].kcal ist keine gültige Zahl.";
        // Entry 3 is the first of its half and entry 2 the last of the other, so the second half
        // can fail earlier in time. Position in the list must still win.
        QTest::newRow("first half late, second half early")
            << QList<int>{2, 3} << "Die Angabe entries[2].kcal ist keine gültige Zahl.";
        QTest::newRow("second half only") << QList<int>{4} << "Die Angabe entries[4].eaten fehlt.";
        QTest::newRow("last entry only") << QList<int>{5} << "Die Angabe entries[5].eaten fehlt.";
    }
    void firstFailureInListOrder() {
        QFETCH(QList<int>, broken);
        QFETCH(QString, error);
        QByteArrayList entries;
        for (int i = 0; i < 6; ++i) {
            // The two kinds of damage give different messages, which tell the halves apart. The
            // text stays valid JSON either way, since the comma is removed along with the eaten
            // member.
            QByteArray e = QByteArray(entry).replace("E1", "E" + QByteArray::number(i)) + "}";
            // A wrong type in the first half, a missing member in the second.
            if (broken.contains(i))
                e = i < 3 ? e.replace("250", "\"250\"") : e.replace(", \"eaten\": true", "");
            entries.append(e);
        }
        const QByteArray json = document({}, entries.join(", "));
        // One thread meets the failures in list order anyway; the split run has to choose between
        // two and must arrive at the same text.
        for (const JsonThreads& threads : {oneThread, twoThreads}) {
            const auto result = decodeBackup(json, false, threads);
            QVERIFY(!result);
            QCOMPARE(result.error().message, error);
        }
    }

    void extraMemberDropsOnWrite() {
        // The data set has no weight log, no quantity and one unknown member, so plain searches
        // for these names in the output are enough.
        const auto read = decodeBackup(document({}, entry + "}", R"(, "comment": "x")"));
        QVERIFY(read);
        const QByteArray written = encodeBackup(*read);
        QVERIFY(!written.contains("comment"));
        QVERIFY(!written.contains("quantity"));
        QVERIFY(!written.contains("weightLog")); // absent when the file had none
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestBackupJson)
#include "tst_backupjson.moc"
