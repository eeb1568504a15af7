/*
 * Exercises the diary store against real files in temporary directories: starting with absent,
 * damaged, oversized or linked files, edits accepted and refused, changes made by other programs,
 * and import of backups. A typical case builds a Fixture, opens a Diary on its path, edits through
 * the store and compares the data in memory, the bytes on disk and the error text, with
 * encodeBackup and decodeBackup as the yardstick for the file. Reads that might hang run through
 * inChild, and failing file operations come from ScriptedFileSystem. QtTest runs initTestCase
 * first, then each `_data` slot before its test, which runs once per row.
 */
#include "backupjson.h"
#include "diary.h"
#include "diarydocument.h"
#include "inchild.h"
#include "scriptedfilesystem.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using MealEdit = std::function<void(Backup&)>;
// Lets QTest::addColumn and QFETCH carry the function type in a QVariant. The macro specialises a
// Qt template, so it has to stand at global scope, before the first use in a test table.
Q_DECLARE_METATYPE(MealEdit)
using EntryEdit = std::function<void(MealEntry&)>;
Q_DECLARE_METATYPE(EntryEdit)
using StoreEdit = std::function<std::expected<void, AppError>(Diary&)>;
// The alias is needed here: written out, the comma in `std::expected<void, AppError>` would split
// the type into two macro arguments.
Q_DECLARE_METATYPE(StoreEdit)

namespace {
// The text without a cause, for content that was read but could not be decoded or validated. Where
// a cause is known (a pipe, a folder, a size over the limit), the tests expect a longer form with
// a colon and the cause in the middle.
const QString unreadable = QStringLiteral("Deine gespeicherten Daten konnten nicht gelesen werden. "
                                          "Lade eine gültige Sicherung, um sie zu ersetzen.");
// The refusal of edits while the diary is unreadable; a successful replace() ends that state.
const QString restoreFirst =
    QStringLiteral("Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen.");
// Comes with a reload: the refused edit is lost, the outside version becomes the data, and the
// same edit passes when it is made again.
const QString changedOutside =
    QStringLiteral("Das Tagebuch wurde außerhalb der App geändert und neu geladen; deine letzte "
                   "Änderung wurde nicht gespeichert.");
// Validation's refusal, the same text for an edit that breaks a rule and for an imported file that
// does.
const QString invalid = QStringLiteral("Die Datei enthält ungültige Kostkladde-Daten.");

// Writes in place and creates no folder, so callers make the parent directory first. A QVERIFY
// that fails here records the failure but returns only from this helper; the calling test goes on.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Builds an entry with fixed name and detail, so two calls with the same arguments give equal
// entries and a test can state its expectation separately from the data it stores.
MealEntry entry(const QString& id, const QString& date, double kcal, bool eaten,
                std::optional<NutrientMap> nutrition = std::nullopt) {
    MealEntry e;
    e.id = id;
    e.date = date;
    e.name = "Eintopf";
    e.kcal = kcal;
    e.detail = "1 Portion";
    e.eaten = eaten;
    e.nutrition = nutrition;
    return e;
}

// A profile with all the body data from which the store works out a calorie goal; it sets no
// weight log. The goal of 2000 is neither the 2250 that a weight of 65 gives nor the 2500 that 80
// gives, so a recalculation shows in goalFollowsNewestWeight.
Backup profileWithWeights() {
    Backup b = Backup::empty();
    b.profile = {"Anna", "170", "65", "30", "female", "moderate", "maintain", "2000", ""};
    return b;
}

// Makes `path` a pipe or a folder and returns it.
QString placeSpecial(const QString& kind, const QString& path) {
    // The parent folder must exist for a pipe, since mkfifo creates none, while mkpath makes the
    // missing parents of a folder as well.
    if (kind == "pipe")
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
    else
        QDir().mkpath(path);
    return path;
}

// What lies at `path`, links not followed: "file", "link", "pipe", "folder", "other" or
// "missing".
QString kindOf(const QString& path) {
    // With stat instead of lstat, a link kept and a link replaced by a plain file would both give
    // "file", and the tests that a link stays a link could not tell them apart.
    struct stat info {};
    // A failure of lstat for another reason, such as a parent folder that cannot be searched, also
    // counts as "missing".
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "missing";
    return S_ISREG(info.st_mode)    ? "file"
           : S_ISLNK(info.st_mode)  ? "link"
           : S_ISFIFO(info.st_mode) ? "pipe"
           : S_ISDIR(info.st_mode)  ? "folder"
                                    : "other";
}

// A store over a fresh diary file in a temporary directory.
struct Fixture {
    // Must stay declared before `file`, whose initialiser uses it: members are initialised in
    // order of declaration. The directory is removed with the fixture.
    QTemporaryDir root;
    // The Kostkladde folder does not exist yet. The store creates it on its first save; a test
    // that places something at this path beforehand has to create the folder itself.
    QString file = root.filePath("Kostkladde/Diary.json");
};

} // namespace

class TestDiary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Validation checks day keys in the device's time zone: the cases run in one fixed zone.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }

    void firstStartWithoutFile() {
        Fixture f;
        Diary diary(f.file);
        QCOMPARE(diary.error(), std::nullopt);
        // Without a file the examples are the data, held in memory only: the check below that no
        // file exists shows that opening a diary writes nothing.
        QCOMPARE(diary.data(), Diary::examples());
        QVERIFY(!diary.data().recipes.isEmpty());
        QVERIFY(!QFile::exists(f.file));

        // Set up after the constructor and before the change, so the count of 1 belongs to the
        // change alone.
        QSignalSpy changed(&diary, &Diary::dataChanged);
        QVERIFY(diary.change(
            [](Backup& b) { b.entries.append(entry("E1", "2024-03-05", 300, true)); }));
        QCOMPARE(changed.count(), 1);
        // The first save writes the whole data set, not just the new entry, so the examples reach
        // the disk together with it.
        const auto onDisk = decodeBackup(contentOf(f.file));
        QVERIFY(onDisk);
        QCOMPARE(onDisk->recipes, Diary::examples().recipes);
        QCOMPARE(onDisk->entries.size(), 1);
        QCOMPARE(*onDisk, diary.data());
    }

    void examplesAreValidSamples() {
        const Backup examples = Diary::examples();
        QVERIFY(examples.recipes.size() >= 8 && examples.recipes.size() <= 12);
        for (const Recipe& recipe : examples.recipes) {
            QCOMPARE(recipe.example, true);
            QVERIFY(recipe.nutritionPerServing());
        }
        // Equality with the validated copy means more than that validation passes: the examples
        // already have the normalised form, so saving them alters nothing.
        QCOMPARE(examples.validated(), examples);
    }

    void examplesFallBackToEmpty_data() {
        QTest::addColumn<QByteArray>("resource");
        // The empty array means that no resource file is written at all, not that an empty one
        // lies there.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{");
        QTest::newRow("recipe without ingredients")
            << QByteArray(R"({"version": 1, "profile": {}, "entries": [], "recipes": [
                {"id": "R", "name": "Leer", "tag": "", "time": 1, "servings": 1, "ingredients": []}]})");
    }
    void examplesFallBackToEmpty() {
        QFETCH(QByteArray, resource);
        Fixture f;
        if (!resource.isEmpty())
            put(f.root.filePath("Examples.json"), resource);
        // The second argument points the storage at the temporary root, where this test put
        // Examples.json, in place of the usual location of the examples.
        const Storage storage(FileSystem::system(), f.root.path() + "/");
        QCOMPARE(Diary::examples(storage), Backup::empty());
        Diary diary(f.file, storage);
        QCOMPARE(diary.data(), Backup::empty());
        // Unusable examples are not reported to the user: the diary starts empty and in its
        // normal, editable state.
        QCOMPARE(diary.error(), std::nullopt);
    }

    void unreadableFileRefusesEditsUntilReplaced_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("invalid JSON") << QByteArray("{\"version\": 1,");
        QTest::newRow("version 2")
            << QByteArray(R"({"version": 2, "profile": {}, "recipes": [], "entries": []})");
        QTest::newRow("empty file") << QByteArray();
    }
    void unreadableFileRefusesEditsUntilReplaced() {
        QFETCH(QByteArray, content);
        Fixture f;
        QVERIFY(QDir().mkpath(f.root.filePath("Kostkladde")));
        put(f.file, content);
        Diary diary(f.file);
        // The examples are shown in the unreadable state too, but here they must not reach the
        // disk. The loop below checks after each refused edit that the damaged bytes are still
        // there for a rescue.
        QCOMPARE(diary.data(), Diary::examples());
        QCOMPARE(diary.error(), unreadable);

        using Result = std::expected<void, AppError>;
        // Three routes into the store, tried in the same unreadable state: a new entry, an altered
        // recipe and a recorded weight. The second can use first() because the examples contain
        // recipes.
        for (const auto& edit : std::initializer_list<std::function<Result()>>{
                 [&] {
                     return diary.change(
                         [](Backup& b) { b.entries.append(entry("E", "2024-03-05", 1, false)); });
                 },
                 [&] { return diary.change([](Backup& b) { b.recipes.first().name = "x"; }); },
                 [&] {
                     return diary.recordWeight({"2024-03-05", 70});
                 }}) {
            // Cleared before each edit; otherwise the message left by the previous round would
            // satisfy the comparison even if this edit set none.
            diary.setError(std::nullopt);
            QVERIFY(!edit());
            QCOMPARE(diary.error(), restoreFirst);
            QCOMPARE(contentOf(f.file), content);
        }

        // Replacing the whole data set is the way out of the unreadable state: it overwrites the
        // damaged file, and the next edit passes.
        QVERIFY(diary.replace(profileWithWeights()));
        QCOMPARE(diary.data(), profileWithWeights());
        QVERIFY(diary.recordWeight({"2024-03-05", 70}));
        QCOMPARE(decodeBackup(contentOf(f.file)), diary.data());
    }

    void refusedChangeKeepsDataAndFile() {
        Fixture f;
        Diary diary(f.file);
        QVERIFY(diary.change(
            [](Backup& b) { b.entries.append(entry("E1", "2024-03-05", 300, false)); }));
        const Backup before = diary.data();
        const QByteArray file = contentOf(f.file);
        // Starts after the successful change, so a count of 0 further down means that the refused
        // edit sent no signal.
        QSignalSpy changed(&diary, &Diary::dataChanged);
        // The edit function itself succeeds; it is validation of its result that refuses. Data,
        // file bytes and signal count must then all be as before, or the screens and the disk
        // would drift apart.
        QVERIFY(!diary.change([](Backup& b) { b.entries.first().kcal = 2000000; }));
        QCOMPARE(diary.error(), invalid);
        QCOMPARE(diary.data(), before);
        QCOMPARE(contentOf(f.file), file);
        QCOMPARE(changed.count(), 0);
        // recordWeight has to obey validation as change() does: a weight of 501 is refused and
        // leaves no trace in the data.
        QVERIFY(!diary.recordWeight({"2024-03-05", 501}));
        QCOMPARE(diary.data(), before);

        // A later success leaves the message for the screen to clear.
        QVERIFY(diary.change([](Backup& b) { b.entries.first().eaten = true; }));
        QCOMPARE(diary.error(), invalid);
    }

    void rewriteGivesIdenticalBytes() {
        Fixture f;
        Diary diary(f.file);
        QVERIFY(diary.change([](Backup& b) { b.profile.weight = "72,5"; }));
        QCOMPARE(diary.data().profile.weight, QStringLiteral("72.5")); // the normalised value
        const QByteArray first = contentOf(f.file);
        // An empty change must give the same bytes again. The first change turned "72,5" into
        // "72.5", so a second pass finds nothing left to normalise; the last check ties the bytes
        // to encodeBackup of the data in memory.
        QVERIFY(diary.change([](Backup&) {}));
        QCOMPARE(contentOf(f.file), first);
        QCOMPARE(first, encodeBackup(diary.data()));
    }

    void changeEntry_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<EntryEdit>("edit");
        QTest::addColumn<bool>("passes");
        QTest::newRow("tick") << "E2" << EntryEdit([](MealEntry& e) { e.eaten = true; }) << true;
        // -0.0 compares equal to 0.0 as a double, so a slip in the sign would not show in the
        // data; only the comparison of the file's bytes can reveal it.
        QTest::newRow("first entry")
            << "E1" << EntryEdit([](MealEntry& e) { e.kcal = -0.0; }) << true;
        QTest::newRow("new id") << "E3" << EntryEdit([](MealEntry& e) { e.id = "E9"; }) << true;
        // E1 exists already, so this edit would make an id occur twice. The row above uses E9,
        // which is free, and passes.
        QTest::newRow("id of another entry")
            << "E3" << EntryEdit([](MealEntry& e) { e.id = "E1"; }) << false;
        QTest::newRow("invalid day")
            << "E2" << EntryEdit([](MealEntry& e) { e.date = "2024-02-30"; }) << false;
        QTest::newRow("kcal over the limit")
            << "E2" << EntryEdit([](MealEntry& e) { e.kcal = 1000001; }) << false;
    }
    // One entry changed in place: the file, the data and the refusals are those of change().
    void changeEntry() {
        QFETCH(QString, id);
        QFETCH(EntryEdit, edit);
        QFETCH(bool, passes);
        Fixture f;
        Diary diary(f.file);
        // The goal "2000,5" is deliberately not in normalised form, so that the data set which
        // changeEntry() later writes around the edited entry contains a value that validation has
        // rewritten.
        QVERIFY(diary.change([](Backup& b) {
            b.profile.goal = "2000,5";
            for (const char* id : {"E1", "E2", "E3"})
                b.entries.append(entry(id, "2024-03-05", 300, false));
        }));
        // Taken after the change, so it holds the values as validation left them. Applying the
        // same edit function to this copy gives the result that changeEntry() must reach.
        Backup expected = diary.data();
        for (MealEntry& e : expected.entries)
            if (e.id == id)
                edit(e);
        const Backup old = diary.data();
        const QByteArray before = contentOf(f.file);
        QSignalSpy changed(&diary, &Diary::dataChanged);
        QCOMPARE(bool(diary.changeEntry(id, edit)), passes);
        QCOMPARE(changed.count(), passes ? 1 : 0);
        if (passes) {
            // Screens learn which entry changed.
            qsizetype index = 0;
            // Searched in the old data, because the row "new id" renames the entry: E3 becomes E9,
            // and its id can be found only in the list before the change. Its index is 2 either
            // way.
            while (old.entries.at(index).id != id)
                ++index;
            QCOMPARE(changed.first().first().value<DataChange>(),
                     (DataChange{DataChange::entries, index}));
        } else {
            QCOMPARE(diary.error(), invalid);
            QCOMPARE(contentOf(f.file), before);
            // After a refusal the old data is the expectation, so the two comparisons below serve
            // both outcomes.
            expected = old;
        }
        QCOMPARE(diary.data(), expected);
        QCOMPARE(contentOf(f.file), encodeBackup(expected));
        // Later changes of either kind build on it.
        QVERIFY(diary.change([](Backup& b) { b.entries.removeFirst(); }));
        // The id is looked up rather than written out, since the last entry is E9 after the row
        // "new id" and E3 after the others.
        QVERIFY(diary.changeEntry(diary.data().entries.last().id,
                                  [](MealEntry& e) { e.name = "Suppe"; }));
        QCOMPARE(contentOf(f.file), encodeBackup(diary.data()));
        // A second store reads the file afresh, which shows that the bytes made by changing one
        // entry in place also load as the same data.
        QCOMPARE(Diary(f.file).data(), diary.data());
    }

    // The bytes made ahead on another thread serve the next change as those made on demand.
    void changesPreparedAhead() {
        Fixture f;
        QVERIFY(Diary(f.file).change([](Backup& b) {
            b.entries.append(entry("E1", "2024-03-05", 300, false));
            b.entries.append(entry("E2", "2024-03-06", 200, false));
        }));
        // A new store on the existing file, so its first change can draw on the prepared bytes
        // rather than on those left by an earlier save.
        Diary diary(f.file);
        diary.prepareChanges();
        // Asking again while the first preparation may still be running must do no harm.
        diary.prepareChanges();
        QVERIFY(diary.changeEntry("E1", [](MealEntry& e) { e.eaten = true; }));
        // Builds on changeEntry() above. Only E1 remains and it is ticked, so the checks would
        // show if either edit had been lost or made from stale bytes.
        QVERIFY(diary.change([](Backup& b) { b.entries.removeLast(); }));
        QCOMPARE(contentOf(f.file), encodeBackup(diary.data()));
        QCOMPARE(diary.data().entries.size(), 1);
        QVERIFY(diary.data().entries.first().eaten);
        // Prepared and then dropped by a reload, before any change.
        Diary other(f.file);
        other.prepareChanges();
        // One space more leaves the JSON and its data the same, but the file is no longer the one
        // this store read, which is enough to count as a change from outside.
        put(f.file, contentOf(f.file) + " ");
        QVERIFY(!other.change([](Backup& b) { b.entries.clear(); }));
        QCOMPARE(other.error(), changedOutside);
        // Passes after the reload, and the comparison below shows that the file was made from the
        // current data: neither the extra space nor the cleared entries survive.
        QVERIFY(other.change([](Backup& b) { b.entries.clear(); }));
        QCOMPARE(contentOf(f.file), encodeBackup(other.data()));
    }

    void dayTotals() {
        Fixture f;
        Diary diary(f.file);
        const NutrientMap both{{Nutrient::protein, 10}, {Nutrient::fat, 5}};
        const NutrientMap protein{{Nutrient::protein, 20}};
        QVERIFY(diary.change([&](Backup& b) {
            b.entries = {entry("A", "2024-03-05", 500, false, both),
                         entry("B", "2024-03-05", 300, true, both),
                         entry("C", "2024-03-06", 700, true, protein)};
        }));
        // A has 500 kcal on the same day but is not ticked, so B's 300 alone count.
        QCOMPARE(diary.eaten("2024-03-05"), 300.0);
        QCOMPARE(diary.eaten("2024-03-07"), 0.0);

        QVERIFY(diary.change(
            [&](Backup& b) { b.entries.append(entry("D", "2024-03-05", 100, true, protein)); }));
        auto totals = diary.eatenNutrition("2024-03-05");
        // Protein is 10 from B plus 20 from D, making 30; the fat of 5 comes from B alone. As D
        // was eaten and gives no fat, the sum is marked incomplete.
        QCOMPARE(totals.values, (NutrientMap{{Nutrient::protein, 30}, {Nutrient::fat, 5}}));
        QVERIFY(totals.incomplete);

        // D is still eaten but carries no nutrition now. The totals fall back to B's values and
        // stay incomplete, since a meal is missing from them.
        QVERIFY(diary.change([&](Backup& b) { b.entries.last().nutrition.reset(); }));
        totals = diary.eatenNutrition("2024-03-05");
        QCOMPARE(totals.values, both);
        QVERIFY(totals.incomplete);

        totals = diary.eatenNutrition("2024-03-06");
        QCOMPARE(totals.values, protein);
        // C gives protein only and is the sole entry of its day: a nutrient that none of the eaten
        // entries names does not make the totals incomplete.
        QVERIFY(!totals.incomplete);
        totals = diary.eatenNutrition("2024-03-09");
        QVERIFY(totals.values.isEmpty() && !totals.incomplete);
    }

    void goalFollowsNewestWeight() {
        Fixture f;
        Diary diary(f.file);
        QVERIFY(diary.replace(profileWithWeights()));
        // A newest weight that differs recalculates the goal, from 2000 to 2500 at weight 80,
        // while the weight typed into the profile stays "65".
        QVERIFY(diary.recordWeight({"2024-03-05", 80}));
        QCOMPARE(diary.data().profile.goal, QStringLiteral("2500"));
        QCOMPARE(diary.data().profile.weight, QStringLiteral("65")); // the text stays

        QVERIFY(diary.recordWeight({"2024-03-01", 50})); // older day: goal stays
        QCOMPARE(diary.data().profile.goal, QStringLiteral("2500"));

        QVERIFY(diary.change([](Backup& b) { b.profile.goal = "1900"; }));
        // What counts is whether the newest weight changed, not whether one was recorded. Were the
        // goal recalculated here, the 1900 set by hand would be overwritten.
        QVERIFY(diary.recordWeight({"2024-03-05", 80})); // same newest weight again: stays
        QCOMPARE(diary.data().profile.goal, QStringLiteral("1900"));

        QVERIFY(diary.recordWeight({"2024-03-01", 65})); // replaces that day, moves to the end
        // The log is not sorted by day: a day recorded again goes to the end of the list. The
        // newest measurement is therefore found by its date, and a maintainer must not take the
        // last element for it.
        QCOMPARE(*diary.data().weightLog,
                 (QList<Measurement>{{"2024-03-05", 80}, {"2024-03-01", 65}}));

        // Deleting the newest measurement moves the goal to the one now newest.
        QVERIFY(diary.changeMeasurements([](QList<Measurement>& log) { log.removeFirst(); }));
        QCOMPARE(diary.data().profile.goal, QStringLiteral("2250"));
        QVERIFY(diary.changeMeasurements([](QList<Measurement>& log) { log.clear(); }));
        // With no measurement left there is no weight to follow, and the last goal is kept.
        QCOMPARE(diary.data().profile.goal, QStringLiteral("2250"));
        // An emptied log remains a present, empty list; it does not turn into an absent one.
        QVERIFY(diary.data().weightLog && diary.data().weightLog->isEmpty());
    }

    void importSizeLimit_data() {
        // A diary at the data set's limits takes about 49 MB; its backup must come back.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("exactly 64 MiB") << qint64(67108864) << QString();
        QTest::newRow("one byte more") << qint64(67108865) << "Die Sicherung ist zu groß.";
        // The conversion of the first factor makes the whole product 64 bits wide; in plain int, 4
        // * 1024 * 1024 * 1024 = 4294967296 would overflow.
        QTest::newRow("4 GiB") << qint64(4) * 1024 * 1024 * 1024 << "Die Sicherung ist zu groß.";
    }
    void importSizeLimit() {
        // Opening a backup (DiaryDocument) and restoring one (importFile) follow one rule.
        QFETCH(qint64, size);
        QFETCH(QString, error);
        Fixture f;
        const QString path = f.root.filePath("Sicherung.json");
        QByteArray bytes = encodeBackup(profileWithWeights());
        // The file at the limit is filled with spaces, because enlarging it with resize would add
        // zero bytes, which JSON does not accept. For this row the resize below then changes
        // nothing.
        if (error.isEmpty()) // trailing white space is valid JSON
            bytes.append(QByteArray(size - bytes.size(), ' '));
        put(path, bytes);
        QVERIFY(QFile::resize(path, size)); // a larger file is sparse: it is never read
        Diary diary(f.file);
        const auto imported = diary.importFile(path);
        const auto document = DiaryDocument::read(path);
        QCOMPARE(imported ? QString() : imported.error().message, error);
        QCOMPARE(document ? QString() : document.error().message, error);
        // Looking into the document is allowed here because both error texts were compared with
        // the same expectation above: if the import passed, so did the document.
        if (imported) {
            QCOMPARE(*imported, profileWithWeights());
            QCOMPARE(document->backup, *imported);
        }
    }

    void backupThatIsNoFile_data() {
        QTest::addColumn<QString>("special");
        QTest::newRow("folder") << "folder";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("/dev/zero") << "/dev/zero";
        QTest::newRow("/dev/urandom") << "/dev/urandom";
    }
    void backupThatIsNoFile() {
        // Refused at once, without waiting for a writer or reading without end.
        QFETCH(QString, special);
        Fixture f;
        const QString path = special.startsWith("/dev/")
                                 ? special
                                 : placeSpecial(special, f.root.filePath("Sicherung.json"));
        // Something that is not a regular file is reported as an empty backup.
        const QString empty = QStringLiteral("Die Sicherung ist leer.");
        // Runs in a child because opening a pipe without a writer or reading /dev/zero to its end
        // would not return. Only text comes back, so success is shown as the empty string, which
        // differs from the expected message.
        QCOMPARE(inChild([&] {
                     const auto imported = Diary(f.file).importFile(path);
                     return imported ? QString() : imported.error().message;
                 }),
                 empty);
        QCOMPARE(inChild([&] {
                     const auto document = DiaryDocument::read(path);
                     return document ? QString() : document.error().message;
                 }),
                 empty);
    }

    void diaryThatIsNoFile_data() {
        QTest::addColumn<QString>("special");
        QTest::addColumn<QString>("cause");
        QTest::newRow("pipe") << "pipe"
                              << "An der Stelle der Datei liegt keine gewöhnliche Datei.";
        QTest::newRow("folder") << "folder"
                                << "An der Stelle der Datei liegt ein Ordner.";
        QTest::newRow("link to /dev/zero")
            << "/dev/zero"
            << "An der Stelle der Datei liegt keine gewöhnliche Datei.";
    }
    void diaryThatIsNoFile() {
        // The app starts with the diary unreadable; it neither waits nor changes anything.
        QFETCH(QString, special);
        QFETCH(QString, cause);
        Fixture f;
        // Neither a pipe nor a link creates its parent folder, and the store has not yet saved
        // anything that would have.
        QVERIFY(QDir().mkpath(QFileInfo(f.file).absolutePath()));
        if (special.startsWith("/dev/"))
            QVERIFY(QFile::link(special, f.file));
        else
            placeSpecial(special, f.file);
        // Noted before the store touches the path, so that the last check proves the pipe, folder
        // or link was neither replaced nor removed.
        const QString kindBefore = kindOf(f.file);
        QCOMPARE(inChild([&] {
                     Diary diary(f.file);
                     // Read before the edit, since the refusal puts its own message in place of
                     // the one from loading. Both travel back as one text, joined by "|".
                     const QString error = diary.error().value_or("<kein Fehler>");
                     const auto refused = diary.change([](Backup&) {});
                     return error + "|" + (refused ? QString() : refused.error().message);
                 }),
                 "Deine gespeicherten Daten konnten nicht gelesen werden: " + cause +
                     " Lade eine gültige Sicherung, um sie zu ersetzen.|" + restoreFirst);
        QCOMPARE(kindOf(f.file), kindBefore);
    }

    void importAndDocument_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("version 2")
            << QByteArray(R"({"version": 2, "profile": {}, "recipes": [], "entries": []})")
            << invalid;
        QTest::newRow("profile boolean")
            << QByteArray(
                   R"({"version": 1, "profile": {"age": false}, "recipes": [], "entries": []})")
            << "Ungültige Profilangabe: age.";
        QTest::newRow("not JSON") << QByteArray("Hallo")
                                  << "Die Datei ist kein gültiges JSON: Ihr Aufbau ist fehlerhaft.";
        // Some other JSON object, such as a recipe file, is no backup at all; a backup that
        // lacks one of its members keeps the precise message.
        const QString notBackup = "Diese Datei ist keine Kostkladde-Sicherung.";
        QTest::newRow("recipe file")
            << QByteArray(R"({"format": "kostkladde-recipe", "version": 1, "recipe": )"
                          R"({"name": "Suppe", "servings": 2, "ingredients": []}})")
            << notBackup;
        // These two rows and the next two mark the border: a version alone does not make a backup,
        // but a version with at least one of the lists does, and then the message names the
        // missing member.
        QTest::newRow("empty object") << QByteArray("{}") << notBackup;
        QTest::newRow("version only") << QByteArray(R"({"version": 1})") << notBackup;
        QTest::newRow("backup without profile")
            << QByteArray(R"({"version": 1, "recipes": [], "entries": []})")
            << "Die Angabe profile fehlt.";
        QTest::newRow("backup with only entries")
            << QByteArray(R"({"version": 1, "entries": []})") << "Die Angabe profile fehlt.";
        QTest::newRow("array") << QByteArray("[]") << "Die Datei enthält kein JSON-Objekt.";
        // The only row that passes. Numbers are accepted in the profile and kept as text, so 72.5
        // becomes "72.5", whereas the boolean above is refused.
        QTest::newRow("weight as number")
            << QByteArray(
                   R"({"version": 1, "profile": {"weight": 72.5}, "recipes": [], "entries": []})")
            << QString();
    }
    void importAndDocument() {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        Fixture f;
        const QString path = f.root.filePath("Sicherung.json");
        put(path, content);
        Diary diary(f.file);
        const auto imported = diary.importFile(path);
        const auto document = DiaryDocument::read(path);
        QCOMPARE(imported ? QString() : imported.error().message, error);
        QCOMPARE(document ? QString() : document.error().message, error);
        if (imported) {
            QCOMPARE(imported->profile.weight, QStringLiteral("72.5"));
            QCOMPARE(document->backup, *imported);
        }
        // Importing only returns the data. Nothing is written until it is handed to replace(), so
        // the user's diary is not altered by opening a backup.
        QVERIFY(!QFile::exists(f.file)); // the store is untouched
    }

    void documentRoundTrip() {
        Fixture f;
        Diary diary(f.file);
        QVERIFY(diary.recordWeight({"2024-03-05", 70}));
        const QString path = f.root.filePath("Sicherung.json");
        // Writes through DiaryDocument and reads back both ways, so the exported format and the
        // two readers have to agree.
        put(path, DiaryDocument{diary.data()}.write());
        QCOMPARE(diary.importFile(path), diary.data());
        QCOMPARE(DiaryDocument::read(path)->backup, diary.data());
        QCOMPARE(diary.importFile(f.file), diary.data()); // the diary file is a backup, too
        const auto folder = DiaryDocument::read(f.root.path());
        QCOMPARE(folder ? QString() : folder.error().message,
                 QStringLiteral("Die Sicherung ist leer."));
    }

    void linkedDiaryStaysALink_data() {
        // The links from the diary's folder outward, as "name=text"; "@" is the temporary root.
        QTest::addColumn<QStringList>("links");
        QTest::newRow("absolute") << QStringList{"Diary.json=@/Sync/Diary.json"};
        // A relative link is resolved from the folder that holds it, so ".." leads from Kostkladde
        // to the temporary root, whatever the working directory is.
        QTest::newRow("relative") << QStringList{"Diary.json=../Sync/Diary.json"};
        QTest::newRow("link to a link")
            << QStringList{"Diary.json=Weiter.json", "Weiter.json=@/Sync/Diary.json"};
    }
    void linkedDiaryStaysALink() {
        // People link the diary into a synced folder: saving writes the file behind the link.
        QFETCH(QStringList, links);
        Fixture f;
        const QString folder = QFileInfo(f.file).absolutePath();
        const QString synced = f.root.filePath("Sync/Diary.json");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(f.root.filePath("Sync")));
        QVERIFY(Storage().writeAtomically(synced, encodeBackup(profileWithWeights())));
        // A leftover temporary file next to the real file, not next to the link. The listing of
        // the Sync folder below expects it gone, so the clean-up has to work in the folder to
        // which the link leads.
        put(f.root.filePath("Sync/.Diary.json.0000abcd.tmp"), "von einem Absturz");
        for (const QString& link : links) {
            const QString text = link.section('=', 1).replace('@', f.root.path());
            // symlink stores the text as it is and does not check the target, so Diary.json can
            // point to Weiter.json before that second link exists.
            QCOMPARE(
                ::symlink(QFile::encodeName(text).constData(),
                          QFile::encodeName(folder + '/' + link.section('=', 0, 0)).constData()),
                0);
        }

        Diary diary(f.file);
        QCOMPARE(diary.data(), profileWithWeights());
        QVERIFY(diary.recordWeight({"2024-03-05", 70}));
        QCOMPARE(kindOf(f.file), "link");
        QCOMPARE(decodeBackup(contentOf(synced)), diary.data());
        // Hidden makes temporary files, whose names begin with a dot, appear in the listing;
        // System adds broken links and special files. Without them a leftover could go unnoticed.
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(f.root.filePath("Sync")).entryList(all), QStringList{"Diary.json"});
        QCOMPARE(QDir(folder).entryList(all).size(), links.size()); // the links alone

        // The synced copy replaced by the sync tool is noticed through the link.
        QVERIFY(Storage().writeAtomically(synced, encodeBackup(profileWithWeights())));
        QVERIFY(!diary.change([](Backup&) {}));
        QCOMPARE(diary.error(), changedOutside);
        // The weight recorded above is gone from the data: the version from outside wins over what
        // the store held.
        QCOMPARE(diary.data(), profileWithWeights());
    }

    void danglingLinkIsUnreadable() {
        // The synced folder is missing its file: no sample data that a change would write.
        Fixture f;
        QVERIFY(QDir().mkpath(QFileInfo(f.file).absolutePath()));
        QVERIFY(QDir().mkpath(f.root.filePath("Sync")));
        QCOMPARE(::symlink("../Sync/Diary.json", QFile::encodeName(f.file).constData()), 0);
        const QString synced = f.root.filePath("Sync/Diary.json");
        Diary diary(f.file);
        // Differs from a path where nothing lies, which starts with editable examples: a link says
        // that a diary belongs there, so its absence is an error and the message names the
        // resolved target.
        QCOMPARE(diary.error(),
                 "Deine gespeicherten Daten konnten nicht gelesen werden: Die Verknüpfung zeigt "
                 "auf „" +
                     synced +
                     "“, doch dort liegt keine Datei. Lade eine gültige Sicherung, um sie zu "
                     "ersetzen.");
        QVERIFY(!diary.change([](Backup&) {}));
        QCOMPARE(diary.error(), restoreFirst);
        // The refused change must not have created a file at the target, where it could collide
        // with the real diary once the folder is synced.
        QCOMPARE(kindOf(synced), "missing");

        QVERIFY(diary.replace(profileWithWeights())); // restoring a backup writes through it
        QCOMPARE(kindOf(f.file), "link");
        QCOMPARE(decodeBackup(contentOf(synced)), profileWithWeights());
        QVERIFY(diary.recordWeight({"2024-03-05", 70}));
    }

    void restoreWritesThroughLinksOnlyToFiles_data() {
        // What the diary's link points to, and what restoring a backup through it says (empty:
        // it is written).
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        // "@" stands for the path behind the link, which is known only once the fixture exists;
        // the test fills it in before comparing.
        const QString notAFile = "Die Datei konnte nicht gespeichert werden: Die Verknüpfung "
                                 "zeigt auf „@“, doch dort liegt keine gewöhnliche Datei.";
        QTest::newRow("pipe") << "pipe" << notAFile;
        QTest::newRow("socket") << "socket" << notAFile;
        QTest::newRow("device") << "device" << notAFile;
        QTest::newRow("folder") << "folder" << notAFile;
        QTest::newRow("nothing in another's folder")
            << "foreign"
            << "Die Datei konnte nicht gespeichert werden: Die Verknüpfung zeigt auf „@“ in "
               "einem Ordner, der dir nicht gehört.";
        QTest::newRow("file") << "file" << QString();
        QTest::newRow("nothing in an own folder") << "missing" << QString();
    }
    void restoreWritesThroughLinksOnlyToFiles() {
        // A restore replaces the file behind the link, never a device, pipe or socket someone
        // linked the diary to (as root, /dev/zero itself was replaced once).
        QFETCH(QString, target);
        QFETCH(QString, error);
        Fixture f;
        QVERIFY(QDir().mkpath(QFileInfo(f.file).absolutePath()));
        const QString folder = f.root.filePath(target == "foreign" ? "Fremd" : "Ziel");
        QVERIFY(QDir().mkpath(folder));
        const QString linked = folder + "/Ziel";
        const QByteArray name = QFile::encodeName(linked);
        // Stays -1 in the rows without a socket, so that the close further down is skipped for
        // them.
        int listening = -1;
        if (target == "pipe" || target == "folder") {
            placeSpecial(target, linked);
        } else if (target == "socket") {
            listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The field for a socket's path is short and of fixed size. Strictly smaller leaves
            // room for the closing zero byte, which is there because the address was
            // zero-initialised.
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            // bind is what creates the socket's entry in the folder; the entry outlives the
            // descriptor, so kindOf() still gives "socket" after the close below.
            QCOMPARE(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else if (target == "device") {
            // A zero device of the test's own: the system's is never put at risk.
            if (::geteuid() != 0)
                QSKIP("only root can make a device node");
            QCOMPARE(::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)), 0);
        } else if (target == "foreign") {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        } else if (target == "file") {
            // Damaged on purpose: the diary is then unreadable at the start, and the restore has
            // to replace the content behind the link.
            put(linked, "{kaputt");
        }
        QCOMPARE(::symlink(name.constData(), QFile::encodeName(f.file).constData()), 0);
        // "missing" in two rows, "missing" and "foreign". It decides below which files the folder
        // may hold and what must still lie there after a refusal.
        const QString kindBefore = kindOf(linked);

        // The link is read at start as it is (unreadable, or a missing file)...
        Diary diary(f.file);
        // ...and restoring a backup through it writes a file or changes nothing.
        const auto restored = diary.replace(profileWithWeights());
        if (listening >= 0)
            ::close(listening);
        QCOMPARE(kindOf(f.file), "link");
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        const bool written = error.isEmpty();
        // The folder holds the target if it was there before or has been written, and nothing
        // otherwise. An exact list also shows that no temporary file was left behind, in
        // particular after a refusal.
        QCOMPARE(QDir(folder).entryList(all),
                 written || kindBefore != "missing" ? QStringList{"Ziel"} : QStringList());
        if (written) {
            QVERIFY(restored);
            QCOMPARE(kindOf(linked), "file");
            QCOMPARE(decodeBackup(contentOf(linked)), profileWithWeights());
            return;
        }
        QVERIFY(!restored);
        // The store's error and the returned one must be the same text, so a caller may show
        // either.
        QCOMPARE(restored.error().message, QString(error).replace("@", linked));
        QCOMPARE(diary.error(), restored.error().message);
        QCOMPARE(kindOf(linked), kindBefore);
        QVERIFY(!diary.change([](Backup&) {})); // still to be restored
    }

    void tooLargeDiaryIsUnreadable_data() {
        // The limit of a backup that can be restored holds for the diary at start: a larger
        // file is refused unread (a sparse one takes no disk space), and the way out is a
        // restore.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("readable");
        QTest::newRow("exactly 64 MiB") << qint64(67108864) << true;
        QTest::newRow("one byte more") << qint64(67108865) << false;
        QTest::newRow("3 GiB") << qint64(3) * 1024 * 1024 * 1024 << false;
    }
    void tooLargeDiaryIsUnreadable() {
        QFETCH(qint64, size);
        QFETCH(bool, readable);
        Fixture f;
        QVERIFY(QDir().mkpath(QFileInfo(f.file).absolutePath()));
        QByteArray bytes = encodeBackup(profileWithWeights());
        if (readable) // trailing white space is valid JSON
            bytes.append(QByteArray(size - bytes.size(), ' '));
        put(f.file, bytes);
        QVERIFY(QFile::resize(f.file, size));
        const QByteArray head = contentOf(f.file).left(readable ? 0 : 4096);

        Diary diary(f.file);
        if (readable) {
            QCOMPARE(diary.error(), std::nullopt);
            QCOMPARE(diary.data(), profileWithWeights());
            return;
        }
        // Here the cause is named, unlike for damaged content, because the file is turned down for
        // its size before its content is looked at.
        QCOMPARE(diary.error(),
                 "Deine gespeicherten Daten konnten nicht gelesen werden: Die Datei ist zu groß. "
                 "Lade eine gültige Sicherung, um sie zu ersetzen.");
        QCOMPARE(diary.data(), Diary::examples());
        QVERIFY(!diary.recordWeight({"2024-03-05", 70}));
        QCOMPARE(diary.error(), restoreFirst);
        QCOMPARE(QFileInfo(f.file).size(), size); // untouched
        // Restoring works even though the file in place is over the limit: the old content is not
        // needed for it, and the new file is small enough to be edited and loaded again.
        QVERIFY(diary.replace(profileWithWeights()));
        QCOMPARE(decodeBackup(contentOf(f.file)), profileWithWeights());
        QVERIFY(diary.recordWeight({"2024-03-05", 70}));
    }

    void tooManyRecordsAreRefusedBeforeTheyAreRead() {
        // A list longer than validation allows makes the diary unreadable without its records
        // being made: the last entry's error is never reached.
        Fixture f;
        QVERIFY(QDir().mkpath(QFileInfo(f.file).absolutePath()));
        QByteArray bytes = R"({"version": 1, "profile": {}, "recipes": [], "entries": [)";
        const QByteArray one = R"({"date": "2024-03-05", "detail": "1", "eaten": false, )"
                               R"("id": "%1", "kcal": 1, "meal": "lunch", "name": "Brot"}, )";
        // Gives 50001 well-formed entries with the indexes 0 to 50000, each with its own id, so
        // the length of the list is at fault and not a duplicate. The copy is needed because
        // replace() alters the array it is called on.
        for (int i = 0; i < 50001; ++i)
            bytes += QByteArray(one).replace("%1", QByteArray::number(i));
        bytes += R"({"kcal": "viel"}]})";
        put(f.file, bytes);
        // Plain decoding reads up to the broken record at index 50001 and names it, which proves
        // that the trap is in place. The validating decoder below must stop at the length instead
        // and give the general message.
        QVERIFY(decodeBackup(bytes).error().message.contains("entries[50001]"));
        QCOMPARE(decodeValidatedBackup(bytes).error().message, invalid);
        Diary diary(f.file);
        QCOMPARE(diary.error(), unreadable);
    }

    void unknownStampIsNoOutsideChange() {
        // The file's status cannot be read (EIO) once, when the store reads the file or right
        // after it saved it: the next change is no change from outside, and goes through.
        Fixture f;
        {
            Diary setup(f.file);
            QVERIFY(setup.recordWeight({"2024-03-01", 70}));
        }
        int loads = 0;
        // Fails the nth file operation of loading for n = 1, 2 and so on. The count runs on into
        // recordWeight(), but as the target has been passed by then, no second operation fails.
        for (int n = 1;; ++n) {
            ScriptedFileSystem fs;
            fs.target = n;
            fs.action = ScriptedFileSystem::Action::fail;
            Diary scripted(f.file, Storage(fs));
            // Loading took fewer than n operations, so nothing failed in it and the positions are
            // exhausted. With 5 operations, for example, the loop ends at n = 6.
            if (fs.count < n)
                break;
            if (scripted.error())
                continue; // the failure was in reading the file itself
            // Counts the positions at which an operation failed and the diary loaded all the same.
            // The minimum after the loop keeps the test from passing without having met such a
            // case.
            ++loads;
            QVERIFY2(scripted.recordWeight({"2024-03-02", 71}), qPrintable(QString::number(n)));
            QCOMPARE(scripted.error(), std::nullopt);
        }
        QVERIFY(loads >= 2);
    }

    void twoStoresOnOneFile() {
        // The second store must not undo the first one's change with its older copy.
        Fixture f;
        // Both stores start before a file exists, so the first one's save creates the file that
        // the second has not seen.
        Diary first(f.file);
        Diary second(f.file);
        QVERIFY(
            first.change([](Backup& b) { b.entries.append(entry("A", "2024-03-05", 1, false)); }));
        QSignalSpy reloaded(&second, &Diary::dataChanged);
        const auto refused =
            second.change([](Backup& b) { b.entries.append(entry("B", "2024-03-05", 2, false)); });
        QVERIFY(!refused);
        QCOMPARE(refused.error().message, changedOutside);
        QCOMPARE(second.error(), changedOutside);
        // The refused change still sends one signal, because the reload gives the second store new
        // data that the screens have to show.
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(second.data(), first.data());
        QCOMPARE(decodeBackup(contentOf(f.file)), first.data());
        // Now up to date, the next change keeps both.
        QVERIFY(
            second.change([](Backup& b) { b.entries.append(entry("B", "2024-03-05", 2, false)); }));
        // A from the first store and B from the second: the repeated edit was made on the reloaded
        // data.
        QCOMPARE(decodeBackup(contentOf(f.file))->entries.size(), 2);
    }

    void fileChangedBehindTheStore_data() {
        QTest::addColumn<QByteArray>("outside"); // what another program leaves; "" removes it
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("unreadableAfter");
        Backup other = profileWithWeights();
        other.entries.append(entry("X", "2024-01-01", 5, true));
        QTest::newRow("other diary") << encodeBackup(other) << changedOutside << false;
        // Damaged content is not overwritten either: the store turns unreadable, and the bytes
        // stay as the other program left them.
        QTest::newRow("damaged") << QByteArray("{kaputt") << unreadable << true;
        QTest::newRow("removed") << QByteArray() << QString() << false;
    }
    void fileChangedBehindTheStore() {
        QFETCH(QByteArray, outside);
        QFETCH(QString, error);
        QFETCH(bool, unreadableAfter);
        Fixture f;
        Diary diary(f.file);
        // Makes the store save once, so that it knows a state of the file against which the
        // outside change can be noticed.
        QVERIFY(diary.recordWeight({"2024-03-01", 70}));
        // Replaced the way sync tools do it: a new file renamed over the old one.
        if (outside.isEmpty())
            QVERIFY(QFile::remove(f.file));
        else
            QVERIFY(Storage().writeAtomically(f.file, outside));

        const auto result =
            diary.change([](Backup& b) { b.entries.append(entry("N", "2024-03-05", 1, false)); });
        if (error.isEmpty()) {
            QVERIFY(result); // nothing was there to lose
            QCOMPARE(decodeBackup(contentOf(f.file)), diary.data());
            return;
        }
        QVERIFY(!result);
        QCOMPARE(diary.error(), error);
        QCOMPARE(contentOf(f.file), outside); // kept as it was
        if (!unreadableAfter)
            QCOMPARE(diary.data(), *decodeBackup(outside));
        // Shows the state that remains: after a reload the next change passes, but after damage it
        // is refused until a backup is restored.
        QCOMPARE(diary.change([](Backup&) {}).has_value(), !unreadableAfter);
    }

    void fileCreatedAfterStartWithoutOne() {
        Fixture f;
        Diary diary(f.file);
        QVERIFY(Storage().createDirectory(QFileInfo(f.file).absolutePath()));
        QVERIFY(Storage().writeAtomically(f.file, encodeBackup(profileWithWeights())));
        // The absence of a file at the start is remembered as a state of its own. If the new file
        // were not noticed, this change would write the examples over someone's diary.
        QVERIFY(!diary.change([](Backup&) {}));
        QCOMPARE(diary.error(), changedOutside);
        QCOMPARE(diary.data(), profileWithWeights());
    }

    void failedOperationsLeaveEverythingAsBefore_data() {
        QTest::addColumn<StoreEdit>("edit");
        QTest::newRow("change") << StoreEdit([](Diary& d) {
            return d.change(
                [](Backup& b) { b.entries.append(entry("N", "2024-03-05", 1, false)); });
        });
        QTest::newRow("entry added") << StoreEdit(
            [](Diary& d) { return d.addEntries({entry("N", "2024-03-05", 1, false)}); });
        // A and C are not neighbours, so removing them leaves B standing between two gaps.
        QTest::newRow("entries removed") << StoreEdit([](Diary& d) {
            return d.removeEntries({"A", "C"});
        });
        QTest::newRow("entry ticked") << StoreEdit(
            [](Diary& d) { return d.changeEntry("B", [](MealEntry& e) { e.eaten = true; }); });
    }
    void failedOperationsLeaveEverythingAsBefore() {
        // Fail the Nth file operation of a change for N = 1, 2, … until the change succeeds.
        QFETCH(StoreEdit, edit);
        Fixture f;
        {
            Diary setup(f.file);
            QVERIFY(setup.recordWeight({"2024-03-01", 70}));
            QVERIFY(setup.addEntries({entry("A", "2024-03-04", 1, false),
                                      entry("B", "2024-03-04", 2, false),
                                      entry("C", "2024-03-05", 3, false)}));
        }
        const QByteArray original = contentOf(f.file);
        int failures = 0;
        for (int n = 1;; ++n) {
            // Each round starts from the same bytes, written through a storage that does not fail,
            // so one round's outcome cannot affect the next.
            QVERIFY(Storage().writeAtomically(f.file, original));
            ScriptedFileSystem fs;
            Diary scripted(f.file, Storage(fs));
            const Backup before = scripted.data();
            // Set to zero after loading, so n counts the operations of the edit alone. During
            // loading the target was still 0, a number the count cannot have, as it starts at 1.
            fs.count = 0;
            fs.target = n;
            fs.action = ScriptedFileSystem::Action::fail;
            const bool done = edit(scripted).has_value();
            if (done) {
                QVERIFY(scripted.data() != before);
                QCOMPARE(decodeBackup(contentOf(f.file)), scripted.data());
                QCOMPARE(scripted.error(), std::nullopt);
                // Also when the file's status could not be read after the save: nothing
                // changed it from outside, and the next change is kept.
                if (fs.count >= n) {
                    // The failure was hit and the edit still succeeded, so it struck a step after
                    // the save. This change proves that the store does not mistake its own file
                    // for a foreign one.
                    QVERIFY(scripted.change([](Backup& b) { b.profile.name = "Berta"; }));
                    QCOMPARE(decodeBackup(contentOf(f.file)), scripted.data());
                }
            } else {
                ++failures;
                // The three states that must agree after a failure: the data in memory, the file's
                // bytes and an error that tells the user.
                QCOMPARE(scripted.data(), before);
                QCOMPARE(contentOf(f.file), original);
                QVERIFY(scripted.error());
                QVERIFY2(
                    scripted.error()->startsWith("Die Datei konnte nicht gespeichert werden: ") ||
                        scripted.error()->startsWith("Der Ordner konnte nicht angelegt werden: "),
                    qPrintable(*scripted.error()));
                // Still in the normal state: the next changes go through and build on the
                // data as it was.
                QVERIFY(scripted.change([](Backup&) {}));
                // The same edit can be repeated because the failure left no half-made result: N is
                // not taken yet, and A and C are still there to be removed. The target has been
                // passed, so nothing fails this time.
                QVERIFY(edit(scripted));
                QCOMPARE(contentOf(f.file), encodeBackup(scripted.data()));
            }
            if (fs.count < n)
                break; // the change ran without reaching the failing operation
        }
        // Guards the loop itself: were the edit to bypass the scripted file system, the loop would
        // end in its first round and check no failure at all.
        QVERIFY(failures >= 8);
    }

    void entryListEdits_data() {
        QTest::addColumn<StoreEdit>("edit");
        // The same edit as `edit`, written for change(), which serves as the reference for the
        // result.
        QTest::addColumn<MealEdit>("same");
        // The parameter types turn the lambdas into the exact types of the columns; a bare lambda
        // passed to the table would not match them.
        auto row = [](const char* name, StoreEdit edit, MealEdit same) {
            QTest::newRow(name) << edit << same;
        };
        auto removing = [](QSet<QString> ids) {
            // The ids are captured by value, because the function is stored in the table and runs
            // after this helper has returned.
            return MealEdit([ids](Backup& b) {
                b.entries.removeIf([&](const MealEntry& e) { return ids.contains(e.id); });
            });
        };
        const MealEntry added = entry("N", "2024-03-06", 10, true);
        row(
            "one entry added", [=](Diary& d) { return d.addEntries({added}); },
            [=](Backup& b) { b.entries.append(added); });
        row(
            "two entries added",
            [=](Diary& d) {
                return d.addEntries({added, entry("M", "2024-03-07", 1, false)});
            },
            [=](Backup& b) { b.entries << added << entry("M", "2024-03-07", 1, false); });
        // An empty list is a success that alters nothing; the test below then expects the signal
        // not to report the entries as touched.
        row(
            "nothing added", [](Diary& d) { return d.addEntries({}); }, [](Backup&) {});
        row(
            "an id taken", [](Diary& d) { return d.addEntries({entry("B", "2024-03-06", 1, 0)}); },
            [](Backup& b) { b.entries.append(entry("B", "2024-03-06", 1, false)); });
        // Neither id is taken in the diary; the clash lies within the added list, so comparing
        // only with the existing entries would miss it.
        row(
            "one id twice",
            [](Diary& d) {
                return d.addEntries(
                    {entry("X", "2024-03-06", 1, 0), entry("X", "2024-03-07", 1, 0)});
            },
            [](Backup& b) {
                b.entries << entry("X", "2024-03-06", 1, false)
                          << entry("X", "2024-03-07", 1, false);
            });
        row(
            "invalid day", [](Diary& d) { return d.addEntries({entry("N", "2024-02-30", 1, 0)}); },
            [](Backup& b) { b.entries.append(entry("N", "2024-02-30", 1, false)); });
        row(
            "first entry removed", [](Diary& d) { return d.removeEntries({"A"}); },
            removing({"A"}));
        row(
            "entries apart removed",
            [](Diary& d) {
                return d.removeEntries({"B", "D"});
            },
            removing({"B", "D"}));
        row(
            "all removed",
            [](Diary& d) {
                return d.removeEntries({"A", "B", "C", "D", "E"});
            },
            removing({"A", "B", "C", "D", "E"}));
        // Removing an id that does not exist is no error, just as removeIf() simply finds nothing.
        row(
            "unknown id", [](Diary& d) { return d.removeEntries({"Z"}); }, removing({"Z"}));
    }
    // Adding and removing entries in place gives the data, the file and the refusals that the
    // same edit through change() gives; later changes build on it.
    void entryListEdits() {
        QFETCH(StoreEdit, edit);
        QFETCH(MealEdit, same);
        Fixture f;
        Diary diary(f.file);
        QVERIFY(diary.change([](Backup& b) {
            b.entries.clear();
            for (const char* id : {"A", "B", "C", "D", "E"})
                b.entries.append(entry(id, "2024-03-05", 100, false));
        }));
        // A second diary in its own directory, filled with the same data. Whatever change() does
        // there, success or refusal with its message, is what the edit in place has to match.
        Fixture g;
        Diary reference(g.file);
        QVERIFY(reference.replace(diary.data()));
        const auto expected = reference.change(same);
        QSignalSpy changed(&diary, &Diary::dataChanged);
        const QList<MealEntry> before = diary.data().entries;
        const auto got = edit(diary);
        QCOMPARE(got.has_value(), expected.has_value());
        if (!expected)
            QCOMPARE(got.error().message, expected.error().message);
        QCOMPARE(diary.data(), reference.data());
        QCOMPARE(contentOf(f.file), contentOf(g.file));
        // Screens learn that the entries changed, when they did.
        if (got)
            QCOMPARE(changed.first().first().value<DataChange>().touches(DataChange::entries),
                     diary.data().entries != before);
        // In the row that removed every entry C no longer exists, and the call is expected to
        // succeed all the same.
        QVERIFY(diary.changeEntry("C", [](MealEntry& e) { e.eaten = true; }));
        QVERIFY(diary.addEntries({entry("Last", "2024-03-08", 1, false)}));
        QCOMPARE(contentOf(f.file), encodeBackup(diary.data()));
        // Loading the file afresh confirms that the bytes pieced together by several edits in
        // place still form a valid diary with the same data.
        QCOMPARE(Diary(f.file).data(), diary.data());
    }
};

// Supplies main() with an application object that needs no display. The moc file is included below
// because the class with Q_OBJECT is defined in a source file rather than in a header.
QTEST_GUILESS_MAIN(TestDiary)
#include "tst_diary.moc"
