/*
 * Runs a recipe list screen against a real store kept in a temporary directory. A Fixture first
 * saves its recipes through the store and then hands the store to the screen, so what the screen
 * lists has passed through Diary. The cases then work the screen by search text or by file import
 * and read back its rows, its texts, the store's data and the store's error text. Failure cases
 * also check that recipes and search stay as they were. The case with a damaged store sets up its
 * own file, because the Fixture would replace it with a readable one.
 */
#include "recipesscreen.h"
#include "sharedrecipe.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Compared in full with errorText(), so it has to match the store's wording to the letter.
const QString unreadableMessage =
    QStringLiteral("Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen.");

// A recipe of `kcal` in all for two portions.
Recipe recipe(const QString& id, const QString& name, const QString& tag = "Hauptgericht",
              double kcal = 900, double time = 30) {
    Recipe r;
    r.id = id;
    r.name = name;
    r.tag = tag;
    r.time = time;
    // Two servings halve the total in the row text: the default 900 kcal is listed as 450 kcal per
    // portion.
    r.servings = 2;
    r.ingredients = {{"Zutat", 100, kcal, std::nullopt, FoodUnit::g}};
    return r;
}

// A store over a temporary file holding `recipes`, shown by the list screen.
struct Fixture {
    // The order of the members matters: the store's path is taken from `root`, and destruction
    // runs backwards, so the screen goes before the store it points to and the directory goes
    // last.
    QTemporaryDir root;
    Diary diary{root.filePath("Kostkladde/Diary.json")};
    RecipesScreen screen;

    explicit Fixture(const QList<Recipe>& recipes) {
        Backup backup = Backup::empty();
        backup.recipes = recipes;
        QVERIFY(diary.replace(backup));
        screen.setDiary(&diary);
    }

    QStringList names() const {
        QStringList names;
        for (const RecipeRow& row : screen.recipes()->rows())
            names.append(row.name);
        return names;
    }

    // A recipe file in the temporary directory.
    QUrl file(const QString& name, const QByteArray& content) {
        // `out` is closed when the function returns, which puts the bytes on disk before the
        // caller imports the file. If the file can't be opened, the URL is empty.
        QFile out(root.filePath(name));
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(content);
        return QUrl::fromLocalFile(out.fileName());
    }
};

// Tests depend on the order and the count: followsTheStore() edits index 0, and importTwice()
// expects imports at 5 and 6. The soup has "Nudel" in its tag but not in its name, which shows up
// a search that looks at tags.
const QList<Recipe> searchable{
    recipe("1", "Nudelauflauf", "Auflauf"), recipe("2", "Linsensuppe", "Nudelgericht"),
    recipe("3", "Apfelstrudel"),           recipe("4", "Bratäpfel"),
    recipe("5", "Weißkohl"),
};

QByteArray recipeFile() {
    // The encoded result is dereferenced without a check, so the recipe given here must be one
    // that can be encoded.
    return *SharedRecipe::from(recipe("X", "Ofengemüse")).encoded();
}

} // namespace

// QtTest calls a slot named with `_data` first and then runs the slot of the same name once for
// each row added there.
class TestRecipesScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the name is searched, case-insensitively; umlauts fold with their capitals, "ß"
    // matches "ss", and accents still count.
    void search_data() {
        // QFETCH finds a column by its name and type, so both must agree with the variables in
        // search().
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << ""
                               << QStringList{"Nudelauflauf", "Linsensuppe", "Apfelstrudel",
                                              "Bratäpfel", "Weißkohl"};
        // "Linsensuppe" carries the tag "Nudelgericht" and would turn up here if tags were
        // searched.
        QTest::newRow("capitals, not the tag") << "NUDEL" << QStringList{"Nudelauflauf"};
        QTest::newRow("inside the name") << "auf" << QStringList{"Nudelauflauf"};
        QTest::newRow("capital umlaut") << "ÄPFEL" << QStringList{"Bratäpfel"};
        // An "a" followed by the combining diaeresis U+0308 has to find the single character "ä",
        // so a plain comparison of code units is not enough.
        QTest::newRow("decomposed umlaut") << "a\u0308pfel" << QStringList{"Bratäpfel"};
        // "Bratäpfel" stays out: an "a" without its umlaut does not match "ä".
        QTest::newRow("no umlaut") << "apfel" << QStringList{"Apfelstrudel"};
        QTest::newRow("ss for ß") << "WEISS" << QStringList{"Weißkohl"};
        QTest::newRow("capital ß") << "WEIẞ" << QStringList{"Weißkohl"};
        QTest::newRow("nothing") << "Pizza" << QStringList{};
    }
    void search() {
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        Fixture f(searchable);
        f.screen.setSearch(search);
        QCOMPARE(f.names(), names);
    }

    void rowTexts() {
        Fixture f({recipe("1", "Linsensuppe", "Suppe", 900, 30)});
        // 900 kcal over two servings gives the 450 in the text; the 30 is the recipe's time.
        QCOMPARE(f.screen.recipes()->rows(),
                 QList<RecipeRow>({{"1", "Linsensuppe", "450 kcal pro Portion · 30 Min."}}));
    }

    void emptyText_data() {
        QTest::addColumn<bool>("withRecipes");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("text");
        QTest::newRow("no recipes") << false << "" << "Lege dein erstes Rezept an.";
        // A search text outranks the missing recipes: the invitation to add a first recipe appears
        // just when there are no recipes and nothing is searched for.
        QTest::newRow("no recipes, search") << false << "Nudel" << "Keine passenden Rezepte.";
        QTest::newRow("no match") << true << "Pizza" << "Keine passenden Rezepte.";
        QTest::newRow("rows") << true << "" << "";
    }
    void emptyText() {
        QFETCH(bool, withRecipes);
        QFETCH(QString, search);
        QFETCH(QString, text);
        Fixture f(withRecipes ? searchable : QList<Recipe>{});
        f.screen.setSearch(search);
        QCOMPARE(f.screen.emptyText(), text);
    }

    // Typing removes and inserts rows; the list is never reset, so the view keeps its rows.
    void typingChangesRowsWithoutReset() {
        Fixture f(searchable);
        // Both spies start after the Fixture has filled the list, so the first fill is not
        // counted.
        QSignalSpy resets(f.screen.recipes(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(f.screen.recipes(), &QAbstractItemModel::rowsRemoved);
        // "a" drops "Linsensuppe" and "Weißkohl", "ap" leaves "Apfelstrudel" alone, "apf" and the
        // second "ap" change nothing, and the empty text brings all five back.
        for (const char* text : {"a", "ap", "apf", "ap", ""})
            f.screen.setSearch(QString::fromUtf8(text));
        QCOMPARE(resets.size(), 0);
        QVERIFY(removed.size() > 0);
        QCOMPARE(f.names().size(), searchable.size());
    }

    // A change of the store shows at once, under the current search.
    void followsTheStore() {
        Fixture f(searchable);
        f.screen.setSearch("nudel");
        QVERIFY(f.diary.change([](Backup& data) {
            data.recipes.append(recipe("6", "Nudelsalat", "Salat", 800, 15));
            data.recipes[0].time = 45;
        }));
        // The appended recipe is listed after the older match, and the other three stay hidden
        // because the search still applies.
        QCOMPARE(f.names(), QStringList({"Nudelauflauf", "Nudelsalat"}));
        QCOMPARE(f.screen.recipes()->rows()[0].detail, "450 kcal pro Portion · 45 Min.");
    }

    // The reader gives every import its own id; the search is cleared and the notice shown.
    void importTwice() {
        Fixture f(searchable);
        const QUrl file = f.file("Kostkladde-Rezept.json", recipeFile());
        // No recipe matches this text, so the last row checked below can be there just because the
        // import cleared the search.
        f.screen.setSearch("Pizza");
        f.screen.setImporting(true);
        QVERIFY(f.screen.importFile(file));
        QVERIFY(f.screen.imported());
        // Takes the first notice away, so the check after the second import shows that this import
        // sets it again.
        f.screen.setImported(false);
        QVERIFY(f.screen.importFile(file));

        QVERIFY(!f.screen.importing());
        QVERIFY(f.screen.imported());
        QCOMPARE(f.screen.search(), "");
        const QList<Recipe>& recipes = f.diary.data().recipes;
        QCOMPARE(recipes.size(), searchable.size() + 2);
        // Imports are appended: the five searchable recipes fill 0 to 4, the two copies 5 and 6.
        QCOMPARE(recipes[5].name, "Ofengemüse");
        QCOMPARE(recipes[6].name, "Ofengemüse");
        QVERIFY(recipes[5].id != recipes[6].id);
        QCOMPARE(f.names().last(), "Ofengemüse");
        QVERIFY(!f.diary.hasError());
    }

    void importFailure_data() {
        QTest::addColumn<QByteArray>("content"); // none: no file at all
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("message"); // the start of the message
        QTest::newRow("no recipe") << QByteArray("{}") << true
                                   << "Diese Datei enthält kein gültiges Kostkladde-Rezept.";
        // One byte over the limit. The content is no recipe either, so the message also shows that
        // the size is judged before the content.
        QTest::newRow("too large") << QByteArray(SharedRecipe::sizeLimit + 1, ' ') << true
                                   << "Die Rezeptdatei ist zu groß.";
        // A default QByteArray is null, while "{}" is not; importFailure() uses isNull() to leave
        // the file unwritten.
        QTest::newRow("missing") << QByteArray() << true << "Die Datei konnte nicht gelesen werden";
        QTest::newRow("not on this device")
            << QByteArray() << false << "Die Datei konnte nicht gelesen werden";
    }
    void importFailure() {
        QFETCH(QByteArray, content);
        QFETCH(bool, local);
        QFETCH(QString, message);
        Fixture f(searchable);
        f.screen.setSearch("Nudel");
        // Three sources: a URL that names no local file, a local path where nothing exists, and a
        // file written with the row's content.
        const QUrl file = !local             ? QUrl("https://example.org/Kostkladde-Rezept.json")
                          : content.isNull() ? QUrl::fromLocalFile(f.root.filePath("fehlt.json"))
                                             : f.file("Rezept.json", content);
        QVERIFY(!f.screen.importFile(file));
        QVERIFY2(f.diary.errorText().startsWith(message), qPrintable(f.diary.errorText()));
        // A failed import leaves the stored recipes and the typed search alone, so the user is
        // back at the same list.
        QCOMPARE(f.diary.data().recipes, searchable);
        QCOMPARE(f.screen.search(), "Nudel");
        QVERIFY(!f.screen.imported());
    }

    void importIntoUnreadableStore() {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath("Kostkladde")));
        QFile damaged(root.filePath("Kostkladde/Diary.json"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("{");
        // Closed before the store opens the path, so that the lone brace, which is not complete
        // JSON, is on disk by then.
        damaged.close();
        Diary diary(damaged.fileName());
        // What the store holds after the failed load; the refused import must not add to it.
        const QList<Recipe> before = diary.data().recipes;
        RecipesScreen screen;
        screen.setDiary(&diary);
        QFile file(root.filePath("Kostkladde-Rezept.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(recipeFile());
        file.close();

        QVERIFY(!screen.importFile(QUrl::fromLocalFile(file.fileName())));
        // The recipe file itself is valid, so the refusal comes from the state of the store.
        QCOMPARE(diary.errorText(), unreadableMessage);
        QCOMPARE(diary.data().recipes, before);
        QVERIFY(!screen.imported());
    }
};

// Starts a QCoreApplication without a GUI, so nothing used in these tests may need a window or a
// screen.
QTEST_GUILESS_MAIN(TestRecipesScreen)
#include "tst_ui_recipesscreen.moc"
