/*
 * Checks the JSON file in which a single recipe is passed on: its exact bytes, its size limit,
 * what reading accepts or refuses, and the export to a folder. Most reading tests put JSON
 * together with file(), store it with write() in a temporary directory and hand the path to
 * SharedRecipe::read(). Writing tests start from lentilSoup() and go through SharedRecipe::from()
 * to encoded() or exportFile(). Failures come back as an error whose German message is compared
 * word for word. Each test makes its own directory, so none depends on another.
 */
#include "sharedrecipe.h"
#include "store/inchild.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// The two messages keep the reasons for a refusal apart: a test for the size limit fails if the
// file was turned down for its content, and the other way round.
const QString tooLarge = "Die Rezeptdatei ist zu groß.";
const QString invalid = "Diese Datei enthält kein gültiges Kostkladde-Rezept.";

// Fills the id, image and sample flag too, so that the tests can show that these stay out of the
// file. The steps hold quotes and a line break, which JSON has to escape, and the second
// ingredient has neither nutrition nor unit.
Recipe lentilSoup() {
    Recipe recipe;
    recipe.id = "R-1";
    recipe.name = "Linsensuppe";
    recipe.tag = "Mittagessen";
    recipe.time = 45;
    recipe.servings = 4;
    // The empty NutrientMap makes the optional hold a table; without it the set() calls below
    // would reach into an empty optional.
    Ingredient lentils{"Rote Linsen", 250, 340, NutrientMap{}, FoodUnit::g};
    lentils.nutrition->set(Nutrient::protein, 24);
    lentils.nutrition->set(Nutrient::fat, 1.5);
    recipe.ingredients = {lentils, Ingredient{"Brühe", 1000, 4.5, std::nullopt, std::nullopt}};
    recipe.steps = "Alles \"kochen\".\nFertig.";
    recipe.image = "soup.jpg";
    recipe.example = true;
    return recipe;
}

// A recipe file whose payload is `payload` (the members inside "recipe").
QByteArray file(const QByteArray& payload,
                const QByteArray& head = R"("format":"kostkladde-recipe","version":1)") {
    // The head stands before the recipe member and can be replaced, which lets refused_data()
    // change the format or version and keep a valid payload. The payload comes without its outer
    // braces and without a comma at its end.
    return "{" + head + R"(,"recipe":{)" + payload + "}}";
}
const QByteArray ingredients = R"("ingredients":[{"name":"Mehl","amount":500,"kcal":350}])";
// Has no steps, so a test can append a steps member of its own, beginning with a comma.
const QByteArray plain = R"("name":"Brot","tag":"","time":60,"servings":10,)" + ingredients;

// The file is closed when `out` goes out of scope, so the content is complete on disk before the
// caller reads it. The path is valid only as long as `dir` lives, and a second call with the same
// directory replaces the file.
QString write(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath("import.json");
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(content);
    return path;
}

// A valid file of exactly `size` bytes: the steps are filled up.
QByteArray fileOfSize(qsizetype size) {
    // The file with empty steps is the fixed part, and each x adds one byte. It takes 167 bytes,
    // so a size of 524288 needs 524121 times x. `size` must not be smaller than the fixed part.
    const QByteArray empty = file(plain + R"(,"steps":"")");
    return file(plain + R"(,"steps":")" + QByteArray(size - empty.size(), 'x') + "\"");
}

} // namespace

// The test functions are defined below the class: moc misreads raw string literals in it.
class TestSharedRecipe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compactFormat();
    void readsBackWhatItWrites();
    void encodedSizeLimit_data();
    void encodedSizeLimit();
    void readSizeLimit_data();
    void readSizeLimit();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void missingFile();
    void notAFile_data();
    void notAFile();
    void importingTwiceGivesTwoRecipes();
    void exportWritesAFileToShare();
    void exportTooLarge();
};

void TestSharedRecipe::compactFormat() {
    // Compared byte for byte, so the order of the members is part of the format: the recipe keeps
    // a fixed order, while ingredients and nutrients are sorted by key. Fat therefore comes before
    // protein, although lentilSoup() sets protein first. Unset nutrition and unit are left out
    // instead of written as null.
    const QByteArray full = R"({"format":"kostkladde-recipe","version":1,"recipe":{)"
                            R"("name":"Linsensuppe","tag":"Mittagessen","time":45,)"
                            R"("servings":4,"ingredients":[{"amount":250,"kcal":340,)"
                            R"("name":"Rote Linsen","nutrition":{"fat":1.5,"protein":24},)"
                            R"("unit":"g"},{"amount":1000,"kcal":4.5,"name":"Brühe"}],)"
                            R"("steps":"Alles \"kochen\".\nFertig."}})";
    QCOMPARE(SharedRecipe::from(lentilSoup()).encoded().value(), full);

    Recipe withoutSteps = lentilSoup();
    // Missing steps leave out the whole member; an empty text would still be written.
    withoutSteps.steps.reset();
    withoutSteps.ingredients.removeFirst();
    const QByteArray shorter = R"({"format":"kostkladde-recipe","version":1,"recipe":{)"
                               R"("name":"Linsensuppe","tag":"Mittagessen","time":45,)"
                               R"("servings":4,"ingredients":[)"
                               R"({"amount":1000,"kcal":4.5,"name":"Brühe"}]}})";
    QCOMPARE(SharedRecipe::from(withoutSteps).encoded().value(), shorter);
}

// Escaped quotes and line breaks have to survive the round trip, and nutrition and unit of the
// second ingredient have to stay unset.
void TestSharedRecipe::readsBackWhatItWrites() {
    const SharedRecipe shared = SharedRecipe::from(lentilSoup());
    QCOMPARE(SharedRecipe::decode(shared.encoded().value()).value(), shared);
}

void TestSharedRecipe::encodedSizeLimit_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("accepted");
    // The limit is 512 * 1024 bytes, and a file of exactly that size still passes.
    QTest::newRow("at the limit") << qsizetype(524288) << true;
    QTest::newRow("one byte more") << qsizetype(524289) << false;
}

void TestSharedRecipe::encodedSizeLimit() {
    QFETCH(qsizetype, size);
    QFETCH(bool, accepted);
    Recipe recipe = lentilSoup();
    // Empty steps, not missing ones, so that the measured size already includes the member's name
    // and quotes. The filler then adds exactly one byte per character.
    recipe.steps = "";
    const qsizetype empty = SharedRecipe::from(recipe).encoded().value().size();
    recipe.steps = QString(size - empty, 'x');
    const auto encoded = SharedRecipe::from(recipe).encoded();
    QCOMPARE(bool(encoded), accepted);
    if (accepted)
        QCOMPARE(encoded->size(), size);
    else
        QCOMPARE(encoded.error().message, tooLarge);
}

void TestSharedRecipe::readSizeLimit_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the limit") << qsizetype(524288) << true;
    QTest::newRow("one byte more") << qsizetype(524289) << false;
    // The content is valid JSON at each of these sizes, so only the size can be the reason for a
    // refusal.
    QTest::newRow("far larger") << qsizetype(3 * 524288) << false;
}

void TestSharedRecipe::readSizeLimit() {
    QFETCH(qsizetype, size);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QByteArray content = fileOfSize(size);
    // Guards the test itself: if the helper were off by one byte, the rows would no longer test
    // the edge.
    QCOMPARE(content.size(), size);
    const auto recipe = SharedRecipe::read(write(dir, content));
    QCOMPARE(bool(recipe), accepted);
    if (accepted) {
        // Whatever exceeds the fixed part must arrive as steps, which shows that a file at the
        // limit is not cut off.
        const qsizetype fixed = file(plain + R"(,"steps":"")").size();
        QCOMPARE(recipe->steps->size(), size - fixed);
    } else
        QCOMPARE(recipe.error().message, tooLarge);
}

void TestSharedRecipe::accepted_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    // Optional, because missing steps and empty steps are different results: null reads as
    // missing, while "" stays an empty text.
    QTest::addColumn<std::optional<QString>>("steps");
    QTest::addColumn<QString>("ingredient");

    QTest::newRow("without steps") << file(plain) << "Brot" << std::optional<QString>() << "Mehl";
    QTest::newRow("steps null") << file(plain + R"(,"steps":null)") << "Brot"
                                << std::optional<QString>() << "Mehl";
    QTest::newRow("empty steps") << file(plain + R"(,"steps":"")") << "Brot"
                                 << std::optional<QString>("") << "Mehl";
    // The numbers also sit on the edge of what is accepted: time 0, 1 serving, amount 0.1 and kcal
    // 1000.
    QTest::newRow("name trimmed, ingredient name not")
        << file(R"("name":" \t Brot\n ","tag":"","time":0,"servings":1,)"
                R"("ingredients":[{"name":" Mehl ","amount":0.1,"kcal":1000}])")
        << "Brot" << std::optional<QString>() << " Mehl ";
    // Version 1.0 is the same JSON number as 1. The id "X" must not be taken over, which the UUID
    // pattern in accepted() makes sure of.
    QTest::newRow("other order, unknown members, id and image ignored")
        << QByteArray(R"({"recipe":{"ingredients":[{"kcal":350,"amount":500,"name":"Mehl",)"
                      R"("extra":1}],"servings":10,"time":60,"tag":"","name":"Brot",)"
                      R"("id":"X","image":"a.jpg","example":true},"version":1.0,)"
                      R"("format":"kostkladde-recipe","app":"other"})")
        << "Brot" << std::optional<QString>() << "Mehl";
    // A zero-width no-break space is no white space, and no byte order mark inside a text.
    QTest::newRow("leading U+FEFF")
        << file(R"("name":" \ufeffBrot","tag":"","time":1,"servings":1,)" + ingredients)
        << QChar(0xFEFF) + QString("Brot") << std::optional<QString>() << "Mehl";
    // Here the marks come first and the blank after them. Trimming stops at the first mark, so
    // both marks and the blank stay in the name.
    QTest::newRow("leading U+FEFF as UTF-8")
        << file("\"name\":\"\xEF\xBB\xBF\xEF\xBB\xBF "
                "Brot\",\"tag\":\"\",\"time\":1,\"servings\":1," +
                ingredients)
        << QString(2, QChar(0xFEFF)) + " Brot" << std::optional<QString>() << "Mehl";
    // 100 user-perceived characters of two or more UTF-16 units each.
    QTest::newRow("100 accented letters")
        << file(R"("name":")" + QString("e\u0301").repeated(100).toUtf8() + R"(",)" +
                R"("tag":"","time":1,"servings":1,)" + ingredients)
        << QString("e\u0301").repeated(100) << std::optional<QString>() << "Mehl";
    // A flag consists of two code points of two UTF-16 units each. The name is therefore 400 units
    // long but counts as 100 characters, which is still allowed.
    QTest::newRow("100 flags") << file(R"("name":")" + QString("🇩🇪").repeated(100).toUtf8() +
                                       R"(",)" + R"("tag":"","time":1,"servings":1,)" + ingredients)
                               << QString("🇩🇪").repeated(100) << std::optional<QString>() << "Mehl";
}

void TestSharedRecipe::accepted() {
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, steps);
    QFETCH(QString, ingredient);
    QTemporaryDir dir;
    const auto recipe = SharedRecipe::read(write(dir, content));
    // error() may only be called when there is no recipe, hence the condition in the message.
    QVERIFY2(recipe, recipe ? "" : qPrintable(recipe.error().message));
    QCOMPARE(recipe->name, name);
    QCOMPARE(recipe->steps, steps);
    // value(0) returns a default ingredient for an empty list, so a lost ingredient shows up as a
    // wrong name instead of an access out of range.
    QCOMPARE(recipe->ingredients.value(0).name, ingredient);
    QVERIFY(!recipe->image && !recipe->example);
    QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                .match(recipe->id)
                .hasMatch());
}

// Many rows change one detail of a valid file, so the refusal can be traced to that detail. A row
// added here has to stay below the size limit, or it would get the other message.
void TestSharedRecipe::refused_data() {
    QTest::addColumn<QByteArray>("content");
    const QByteArray numbers = R"("tag":"","time":60,"servings":10,)";
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("Linsensuppe");
    QTest::newRow("cut off") << file(plain).chopped(1);
    QTest::newRow("a list") << QByteArray("[]");
    QTest::newRow("a diary file") << QByteArray(R"({"version":1,"recipes":[],"entries":[]})");
    QTest::newRow("version 2") << file(plain, R"("format":"kostkladde-recipe","version":2)");
    // Must not be rounded down to 1, whereas 1.0 is accepted.
    QTest::newRow("version 1.5") << file(plain, R"("format":"kostkladde-recipe","version":1.5)");
    QTest::newRow("version as text")
        << file(plain, R"("format":"kostkladde-recipe","version":"1")");
    QTest::newRow("other format") << file(plain, R"("format":"Kostkladde-Recipe","version":1)");
    QTest::newRow("no format") << file(plain, R"("version":1)");
    QTest::newRow("recipe null") << QByteArray(
        R"({"format":"kostkladde-recipe","version":1,"recipe":null})");
    QTest::newRow("name missing") << file(numbers + ingredients);
    // Null does not stand for a missing value everywhere: it is fine for the steps but not for the
    // name.
    QTest::newRow("name null") << file(R"("name":null,)" + numbers + ingredients);
    QTest::newRow("name of three blanks") << file(R"("name":"   ",)" + numbers + ingredients);
    QTest::newRow("name of line breaks") << file(R"("name":"\n\r\n",)" + numbers + ingredients);
    // One more than the 100 accented letters that accepted_data() allows.
    QTest::newRow("101 characters")
        << file(R"("name":")" + QString("e\u0301").repeated(101).toUtf8() + R"(",)" + numbers +
                ingredients);
    QTest::newRow("time as text") << file(R"("name":"Brot","tag":"","time":"60","servings":10,)" +
                                          ingredients);
    QTest::newRow("steps as number") << file(plain + R"(,"steps":5)");
    // The first ingredient is valid, so this row fails if only the first one is checked.
    QTest::newRow("ingredient of blanks")
        << file(R"("name":"Brot",)" + numbers +
                R"("ingredients":[{"name":"Mehl","amount":500,"kcal":350},)"
                R"({"name":" \t","amount":5,"kcal":0}])");
    QTest::newRow("ingredient without kcal")
        << file(R"("name":"Brot",)" + numbers + R"("ingredients":[{"name":"Mehl","amount":5}])");
    QTest::newRow("ingredient unit kg")
        << file(R"("name":"Brot",)" + numbers +
                R"("ingredients":[{"name":"Mehl","amount":5,"kcal":1,"unit":"kg"}])");
    QTest::newRow("no ingredients") << file(R"("name":"Brot",)" + numbers + R"("ingredients":[])");
    QTest::newRow("0 servings") << file(R"("name":"Brot","tag":"","time":60,"servings":0,)" +
                                        ingredients);
    QTest::newRow("time 3000.5") << file(R"("name":"Brot","tag":"","time":3000.5,"servings":1,)" +
                                         ingredients);
    QTest::newRow("kcal 1000.1") << file(
        R"("name":"Brot",)" + numbers +
        R"("ingredients":[{"name":"Mehl","amount":5,"kcal":1000.1}])");
    // Energy has its own member beside the nutrition table and is no valid key inside it.
    QTest::newRow("nutrient kcal")
        << file(R"("name":"Brot",)" + numbers +
                R"("ingredients":[{"name":"Mehl","amount":5,"kcal":1,"nutrition":{"kcal":5}}])");
    QTest::newRow("fat 100.5") << file(
        R"("name":"Brot",)" + numbers +
        R"("ingredients":[{"name":"Mehl","amount":5,"kcal":1,"nutrition":{"fat":100.5}}])");
}

void TestSharedRecipe::refused() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const auto recipe = SharedRecipe::read(write(dir, content));
    QVERIFY(!recipe);
    QCOMPARE(recipe.error().message, invalid);
}

void TestSharedRecipe::missingFile() {
    QTemporaryDir dir;
    const auto recipe = SharedRecipe::read(dir.filePath("fehlt.json"));
    QVERIFY(!recipe);
    QCOMPARE(recipe.error().message,
             "Die Datei konnte nicht gelesen werden: Die Datei oder der Ordner existiert nicht.");
}

void TestSharedRecipe::notAFile_data() {
    QTest::addColumn<QString>("path"); // "pipe" and "folder" are made in a temporary directory
    QTest::addColumn<QString>("error");
    const QString special = "Die Datei konnte nicht gelesen werden: An der Stelle der Datei "
                            "liegt keine gewöhnliche Datei.";
    QTest::newRow("pipe") << "pipe" << special;
    // Used as it stands, while "pipe" and "folder" are replaced by real paths in notAFile().
    // Reading this device would never reach an end.
    QTest::newRow("/dev/zero") << "/dev/zero" << special;
    QTest::newRow("folder")
        << "folder"
        << "Die Datei konnte nicht gelesen werden: An der Stelle der Datei liegt ein "
           "Ordner.";
}

void TestSharedRecipe::notAFile() {
    // Refused at once: no waiting for a pipe's writer, no reading of a device.
    QFETCH(QString, path);
    QFETCH(QString, error);
    QTemporaryDir dir;
    if (path == "pipe") {
        path = dir.filePath("Kostkladde-Rezept.json");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (path == "folder") {
        path = dir.path();
    }
    // Either outcome becomes one text, so a file accepted by mistake appears as a mismatch with
    // the expected message.
    QCOMPARE(inChild([&] {
                 const auto recipe = SharedRecipe::read(path);
                 return recipe ? recipe->name : recipe.error().message;
             }),
             error);
}

void TestSharedRecipe::importingTwiceGivesTwoRecipes() {
    QTemporaryDir dir;
    const QString path = write(dir, SharedRecipe::from(lentilSoup()).encoded().value());
    auto first = SharedRecipe::read(path).value();
    auto second = SharedRecipe::read(path).value();
    QVERIFY(first.id != second.id);
    // With the ids made equal, the comparison covers all the rest: the new id may be the only
    // difference between two imports.
    second.id = first.id;
    QCOMPARE(second, first);
}

void TestSharedRecipe::exportWritesAFileToShare() {
    QTemporaryDir temporary;
    const SharedRecipe shared = SharedRecipe::from(lentilSoup());
    const QString path = shared.exportFile(Storage(), temporary.path()).value();
    const QFileInfo info(path);
    QCOMPARE(info.fileName(), "Kostkladde-Rezept.json");
    // Puts the path together again from the temporary directory and the folder's own name. The two
    // match only if the file lies exactly one folder below it.
    QCOMPARE(info.dir().absolutePath(), QDir(temporary.path()).filePath(info.dir().dirName()));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), shared.encoded().value());

    // Each export has its own folder; the image and sample flag stayed behind.
    const QString second = shared.exportFile(Storage(), temporary.path()).value();
    QVERIFY(QFileInfo(second).dir() != info.dir());
    // Reads the first export after the second was made, so it also shows that the second did not
    // replace it.
    const Recipe imported = SharedRecipe::read(path).value();
    QVERIFY(!imported.image && !imported.example);
    QCOMPARE(imported.name, "Linsensuppe");
}

void TestSharedRecipe::exportTooLarge() {
    QTemporaryDir temporary;
    Recipe recipe = lentilSoup();
    // The steps alone use up the limit, so the members around them push the file over it.
    recipe.steps = QString(SharedRecipe::sizeLimit, 'x');
    const auto path = SharedRecipe::from(recipe).exportFile(Storage(), temporary.path());
    QVERIFY(!path);
    QCOMPARE(path.error().message, tooLarge);
    // Folders count here as well, so a refused export must not leave an empty one behind.
    QVERIFY(QDir(temporary.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestSharedRecipe)
#include "tst_sharedrecipe.moc"
