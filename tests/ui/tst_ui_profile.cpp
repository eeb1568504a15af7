/*
 * Tests the profile screen against a real diary store in a temporary folder, without a window.
 * Most tests edit the screen's own copy of the profile, call an action such as saving, exporting
 * or importing, and then compare three things: the action's result, the store's data or error
 * text, and the state the screen shows. Export and import use real files, and an import waits for
 * a second step before the store changes. Expected texts are German and are compared literally, so
 * changed wording or number formatting makes these tests fail.
 */
#include "diarydocument.h"
#include "filechoice.h"
#include "profilescreen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Lets the test tables carry an optional log as a column value. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<QList<Measurement>>)

namespace {

// Expected for every refused row of save(), including name, height and weight, although the text
// itself mentions just age and goal.
const QString checkMessage =
    QStringLiteral("Prüfe deine Angaben. Alter und Tagesziel müssen ganze Zahlen sein.");
// Expected when saving is refused because the store could not read its file, which has to be told
// apart from a refusal by the field checks.
const QString restoreFirst =
    QStringLiteral("Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen.");

// Woman, 165 cm, 70 kg, 45 years, sitting with walking and standing: 1345,25 kcal resting
// energy × 1,6 gives 2150 kcal (BMI 25,7, so losing weight is suggested too).
Profile person() {
    // The goal stays unset here. An empty goal passes the checks in save(), and it lets
    // adoptGoal() show that 2150 comes from the estimate.
    Profile p;
    p.name = "Eva";
    p.height = "165";
    p.weight = "70";
    p.age = "45";
    p.sex = "female";
    p.activity = "moderate";
    p.weightGoal = "maintain";
    return p;
}

// The entries differ just in their id, so a test that needs several must pass a different one for
// each.
MealEntry entry(const QString& id) {
    MealEntry e;
    e.id = id;
    e.date = "2024-03-05";
    e.meal = Meal::lunch;
    e.name = "Haferbrei";
    e.kcal = 350;
    e.detail = "1 Portion";
    e.eaten = true;
    return e;
}

Recipe soup() {
    Recipe r;
    r.id = "R1";
    r.name = "Linsensuppe";
    r.tag = "Suppe";
    r.time = 30;
    r.servings = 2;
    r.ingredients = {{"Linsen", 200, 700, std::nullopt, FoodUnit::g}};
    return r;
}

// A damaged diary file: the store starts unreadable with the sample data.
void damage(const QString& file) {
    // QVERIFY leaves just this helper when it fails: the test is marked as failed, but the caller
    // runs on. The same holds for writeBackup() and the constructor of Fixture. The folder is made
    // first because opening a file for writing does not create its parent folders.
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The text stops inside the entries array, so it is not valid JSON. The local QFile closes
    // when the function returns, which puts the bytes on disk before the store is created.
    damaged.write("{\"version\": 1, \"entries\": [");
}

// Writes the file through DiaryDocument rather than through the screen's export, so the import
// tests do not depend on exportTo() working.
void writeBackup(const QString& path, const Backup& backup) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DiaryDocument{backup}.write());
}

// A store over a temporary file holding `profile` and `weightLog`, a clock fixed at noon of
// 5 March 2024 and the screen on both. With `damaged`, the diary file cannot be read.
struct Fixture {
    // Member order matters. The file path is built from root, so root must come first. Destruction
    // runs in reverse: the screen goes before the clock and the diary it was given pointers to,
    // and the folder is removed last.
    QTemporaryDir root;
    QString file = root.filePath("Kostkladde/Diary.json");
    std::optional<Diary> diary;
    Clock clock;
    ProfileScreen screen;

    explicit Fixture(const Profile& profile = person(),
                     std::optional<QList<Measurement>> weightLog = QList<Measurement>{},
                     bool damaged = false) {
        // A fixed date keeps the proposed backup name in exportReadsBack() the same on whatever
        // day the tests run.
        clock.setFixedNow(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
        if (damaged) {
            // The file has to be broken before the store is created over it, because the store is
            // already unreadable when it starts. In this branch profile and weightLog are ignored,
            // so stored() gives the sample data and not the profile passed in.
            damage(file);
            diary.emplace(file);
        } else {
            diary.emplace(file);
            Backup backup = Backup::empty();
            backup.profile = profile;
            backup.weightLog = weightLog;
            // The start data goes in through the store itself, so the tests begin with a readable
            // store. If this check fails, the constructor returns early and the screen has neither
            // diary nor clock.
            QVERIFY(diary->replace(backup));
        }
        // The pointer refers to the object inside the optional, so diary must be filled by now and
        // must not be emplaced again while the screen lives.
        screen.setDiary(&*diary);
        screen.setClock(&clock);
    }
    // Returns a reference, not a snapshot. A test that compares before and after has to copy the
    // result first, as unreadableRefusesSave() does.
    const Profile& stored() const { return diary->data().profile; }
};

// Maps the property names used in the table of save() to members of Profile, so one test body can
// check whichever field a row names. The name must be one of these five: for another, value()
// gives a null member pointer, which must not be dereferenced. A row for a new field needs an
// entry here too.
QString field(const Profile& profile, const QByteArray& name) {
    const QHash<QByteArray, QString Profile::*> fields{{"name", &Profile::name},
                                                       {"height", &Profile::height},
                                                       {"weight", &Profile::weight},
                                                       {"age", &Profile::age},
                                                       {"goal", &Profile::goal}};
    return profile.*fields.value(name);
}

} // namespace

// Qt Test runs each slot as a test, and a slot with a partner ending in _data once per row of that
// table. Each test builds its own Fixture, so no stored data passes from one test or row to the
// next.
class TestProfileScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the first test, so the switch is made before a test asks for a
    // standard folder. It moves the data, settings and cache locations of QStandardPaths to
    // separate test folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each check of save(): `ok` tells whether it passes, `stored` what the store then holds.
    void save_data() {
        // The column names must match the variable names in the QFETCH calls of save(). Refused
        // rows leave stored empty, since that branch compares with the old profile instead.
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("stored");

        const QString forty(40, 'a');
        // The limit of 40 counts characters as a reader sees them, not QString units. Here 40
        // letters with a separate accent take 80 units and still pass.
        const QString combined = QString("e\u0301").repeated(40); // é as e + accent
        // One family emoji is three surrogate pairs and two joiners, so 8 units, and 40 of them
        // make 320. The 41st character in the refused row, a thumb with a skin tone, is also one
        // visible character, of 4 units.
        const QString family = QString::fromUtf8("👨‍👩‍👧").repeated(40);
        QTest::newRow("name 40") << QByteArray("name") << forty << true << forty;
        QTest::newRow("name 41") << QByteArray("name") << forty + "b" << false << "";
        QTest::newRow("name 40 combined") << QByteArray("name") << combined << true << combined;
        QTest::newRow("name 41 combined")
            << QByteArray("name") << combined + "e\u0301" << false << "";
        QTest::newRow("name 40 emoji") << QByteArray("name") << family << true << family;
        QTest::newRow("name 41 emoji")
            << QByteArray("name") << family + QString::fromUtf8("👍🏽") << false << "";
        // The raw text has 44 characters and passes, so the name is trimmed before its length is
        // checked.
        QTest::newRow("name trimmed") << QByteArray("name") << "  " + forty + " \n"
                                      << true << forty;
        QTest::newRow("name empty") << QByteArray("name") << "" << true << "";

        // Both limits belong to the range: 40 and 260 pass, while 39,9 and 260,1 are refused.
        QTest::newRow("height 40") << QByteArray("height") << "40" << true << "40";
        QTest::newRow("height 260") << QByteArray("height") << "260" << true << "260";
        QTest::newRow("height 39,9") << QByteArray("height") << "39,9" << false << "";
        QTest::newRow("height 260,1") << QByteArray("height") << "260,1" << false << "";
        // A decimal comma is stored as a point, so "180,5" becomes "180.5".
        QTest::newRow("height 180,5") << QByteArray("height") << "180,5" << true << "180.5";
        // Blanks around a number are accepted and stored unchanged, unlike those around the name.
        QTest::newRow("height blanks around") << QByteArray("height") << " 180 " << true << " 180 ";
        QTest::newRow("height word") << QByteArray("height") << "groß" << false << "";
        QTest::newRow("height empty") << QByteArray("height") << "" << true << "";
        // An empty text means no value and passes, but a lone blank is refused. Age and goal
        // follow the same rule.
        QTest::newRow("height space") << QByteArray("height") << " " << false << "";

        QTest::newRow("weight 10") << QByteArray("weight") << "10" << true << "10";
        QTest::newRow("weight 500") << QByteArray("weight") << "500" << true << "500";
        QTest::newRow("weight 9,9") << QByteArray("weight") << "9,9" << false << "";
        QTest::newRow("weight 500,5") << QByteArray("weight") << "500,5" << false << "";

        QTest::newRow("age 1") << QByteArray("age") << "1" << true << "1";
        QTest::newRow("age 120") << QByteArray("age") << "120" << true << "120";
        QTest::newRow("age 0") << QByteArray("age") << "0" << false << "";
        QTest::newRow("age 121") << QByteArray("age") << "121" << false << "";
        // Age takes whole numbers, so 30,5 is refused although it lies between 1 and 120. The goal
        // row with 1800,5 checks the same for the goal.
        QTest::newRow("age 30,5") << QByteArray("age") << "30,5" << false << "";
        QTest::newRow("age empty") << QByteArray("age") << "" << true << "";
        QTest::newRow("age space") << QByteArray("age") << " " << false << "";

        QTest::newRow("goal 1") << QByteArray("goal") << "1" << true << "1";
        QTest::newRow("goal 20000") << QByteArray("goal") << "20000" << true << "20000";
        QTest::newRow("goal 20001") << QByteArray("goal") << "20001" << false << "";
        QTest::newRow("goal 0") << QByteArray("goal") << "0" << false << "";
        QTest::newRow("goal 1800,5") << QByteArray("goal") << "1800,5" << false << "";
        QTest::newRow("goal empty") << QByteArray("goal") << "" << true << "";
        QTest::newRow("goal space") << QByteArray("goal") << " " << false << "";
    }
    void save() {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, stored);
        // A complete, valid profile, so a row's result depends on the one field it changes, and a
        // partly stored profile would show up in the comparison after a refusal.
        Profile before;
        before.name = "Vorher";
        before.height = "170";
        before.weight = "70";
        before.age = "40";
        before.goal = "2000";
        Fixture f(before);
        // Sets the field by its property name. setProperty() returns false for a name that is not
        // a declared property, so a misspelt row fails here and does not test an unchanged
        // profile.
        QVERIFY(f.screen.setProperty(field.constData(), text));

        QCOMPARE(f.screen.save(), ok);
        if (ok) {
            QVERIFY(!f.diary->hasError());
            QCOMPARE(f.screen.notice(), "Profil gespeichert.");
            // The leading :: is needed because QFETCH declares a local variable called field,
            // which hides the function.
            QCOMPARE(::field(f.stored(), field), stored);
            // The copy keeps the text as typed; only the name is trimmed.
            QCOMPARE(::field(f.screen.profile(), field), field == "name" ? stored : text);
        } else {
            // A refusal must leave the whole stored profile alone but keep the rejected text in
            // the form, so the user can correct it.
            QCOMPARE(f.diary->errorText(), checkMessage);
            QCOMPARE(f.screen.notice(), "");
            QCOMPARE(f.stored(), before);
            QCOMPARE(::field(f.screen.profile(), field), text);
        }
    }

    // The other fields go to the store as they are; nothing is stored before saving, and a
    // reload drops unsaved edits.
    void copyIsPrivate() {
        Fixture f;
        QCOMPARE(f.screen.profile(), person());
        f.screen.setName("Anna");
        // Index 2 stands for "male" in sexValues(), which the saved profile confirms below.
        f.screen.setSexIndex(2);
        f.screen.setActivity("irgendwas");
        QCOMPARE(f.stored(), person());
        f.screen.reload();
        QCOMPARE(f.screen.profile(), person());

        // The edits are made again because reload() has just dropped them. The made-up activity
        // text shows that save() does not check this field against the known values.
        f.screen.setSexIndex(2);
        f.screen.setActivity("irgendwas");
        QVERIFY(f.screen.save());
        QCOMPARE(f.stored().sex, "male");
        QCOMPARE(f.stored().activity, "irgendwas");
    }

    void choices() {
        // Labels and values are parallel lists: the index picked in one selects the entry in the
        // other. A new option must go into both at the same position.
        QCOMPARE(ProfileScreen::sexLabels(), QStringList({"Auswählen", "Weiblich", "Männlich"}));
        QCOMPARE(ProfileScreen::sexValues(), QStringList({"", "female", "male"}));
        QCOMPARE(ProfileScreen::activityLabels(),
                 QStringList({"Auswählen", "Fast nur sitzend oder liegend", "Überwiegend sitzend",
                              "Sitzend, mit Gehen und Stehen", "Überwiegend auf den Beinen",
                              "Körperlich sehr anstrengender Alltag"}));
        QCOMPARE(ProfileScreen::activityValues(),
                 QStringList({"", "very-low", "low", "moderate", "high", "very-high"}));
        // This list has no "Auswählen" entry, so an empty weight goal also shows index 0, "Gewicht
        // halten".
        QCOMPARE(ProfileScreen::weightGoalLabels(),
                 QStringList({"Gewicht halten", "Abnehmen", "Zunehmen"}));
        QCOMPARE(ProfileScreen::weightGoalValues(), QStringList({"maintain", "lose", "gain"}));

        Fixture f(Profile{});
        QCOMPARE(f.screen.sexIndex(), 0);
        QCOMPARE(f.screen.activityIndex(), 0);
        QCOMPARE(f.screen.weightGoalIndex(), 0);
        // Setting an index writes the value at that position into the profile copy: 5 gives
        // "very-high".
        f.screen.setActivityIndex(5);
        QCOMPARE(f.screen.activity(), "very-high");
        f.screen.setWeightGoalIndex(2);
        QCOMPARE(f.screen.weightGoal(), "gain");
        QCOMPARE(f.screen.weightGoalIndex(), 2);
        // Unknown texts: no activity option chosen, the weight goal shows "Gewicht halten".
        f.screen.setActivity("sportlich");
        f.screen.setWeightGoal("halten");
        QCOMPARE(f.screen.activityIndex(), -1);
        QCOMPARE(f.screen.weightGoalIndex(), 0);
    }

    // The estimate of the edited copy: the goal suggestion only for losing or gaining, the
    // adopt button whenever there is a goal.
    void estimate_data() {
        // An empty suggestion means that none may be shown; estimate() derives the expected
        // visibility from it. The other two rows lie 300 kcal below and above the maintenance
        // value: 2150 − 300 = 1850 and 2150 + 300 = 2450.
        QTest::addColumn<QString>("weightGoal");
        QTest::addColumn<QString>("suggestion");
        QTest::newRow("maintain") << "maintain"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("other") << "halten"
                               << "";
        QTest::newRow("lose") << "lose"
                              << "ca. 1.850 kcal";
        QTest::newRow("gain") << "gain"
                              << "ca. 2.450 kcal";
    }
    void estimate() {
        QFETCH(QString, weightGoal);
        QFETCH(QString, suggestion);
        Fixture f;
        f.screen.setWeightGoal(weightGoal);
        QVERIFY(f.screen.hasMaintenance());
        QCOMPARE(f.screen.maintenanceText(), "ca. 2.150 kcal");
        QCOMPARE(f.screen.showGoalSuggestion(), !suggestion.isEmpty());
        QCOMPARE(f.screen.goalSuggestionText(), suggestion);
        QVERIFY(f.screen.canAdoptGoal());
        QVERIFY(!f.screen.note().isEmpty());

        // Without an age there is no estimate, so the suggestion and the adopt button must go too,
        // and the note asks for the missing details.
        f.screen.setAge("");
        QVERIFY(!f.screen.hasMaintenance());
        QVERIFY(!f.screen.showGoalSuggestion());
        QVERIFY(!f.screen.canAdoptGoal());
        QCOMPARE(f.screen.note(), "Ergänze deine Profilangaben.");
    }

    // The newest measurement replaces the weight field and feeds the estimate, also when it is
    // recorded while the screen is open.
    void measurement() {
        Fixture f;
        QVERIFY(!f.screen.hasMeasurement());
        QCOMPARE(f.screen.maintenanceText(), "ca. 2.150 kcal");

        // 78,5 kg: 1430,25 kcal resting energy × 1,6, to 50 kcal.
        QVERIFY(f.diary->changeMeasurements([](QList<Measurement>& log) {
            log = {{"2024-03-04", 78.5}, {"2024-02-01", 90}};
        }));
        QVERIFY(f.screen.hasMeasurement());
        QCOMPARE(f.screen.measuredWeightText(), "78,5 kg");
        QCOMPARE(f.screen.maintenanceText(), "ca. 2.300 kcal");
        // The profile's weight text no longer counts.
        f.screen.setWeight("200");
        QCOMPARE(f.screen.maintenanceText(), "ca. 2.300 kcal");
    }

    void adoptGoal() {
        Fixture f;
        // Adopting writes the rounded estimate into the goal field as plain digits, without the
        // thousands point of the display, and then saves the whole profile. Other unsaved edits
        // are therefore checked as well, as the second half shows.
        QVERIFY(f.screen.adoptGoal());
        QCOMPARE(f.screen.goal(), "2150");
        QCOMPARE(f.stored().goal, "2150");
        QCOMPARE(f.screen.notice(), "Profil gespeichert.");

        // With a name too long the goal field keeps the adopted goal, but nothing is saved.
        Fixture refused;
        refused.screen.setName(QString(41, 'a'));
        QVERIFY(!refused.screen.adoptGoal());
        QCOMPARE(refused.screen.goal(), "2150");
        QCOMPARE(refused.diary->errorText(), checkMessage);
        QCOMPARE(refused.stored(), person());
        QCOMPARE(refused.screen.notice(), "");
    }

    // An unreadable store refuses saving and adopting with its own message.
    void unreadableRefusesSave() {
        Fixture f(person(), {}, true);
        const Profile before = f.stored();
        // 180 is a valid height, so the refusal must come from the unreadable store and not from
        // the field checks.
        f.screen.setHeight("180");
        QVERIFY(!f.screen.save());
        QCOMPARE(f.diary->errorText(), restoreFirst);
        QCOMPARE(f.stored(), before);
        QCOMPARE(f.screen.notice(), "");
    }

    // The exported file reads back as the store's data set.
    void exportReadsBack() {
        Fixture f(person(), QList<Measurement>{{"2024-03-01", 71.2}});
        // The date in the name comes from the fixed clock. The folder is checked after this call
        // because it must exist by the time a file is proposed in it.
        QCOMPARE(f.screen.proposedBackupFile(),
                 QUrl::fromLocalFile(
                     QDir(FileChoice::proposedFolder()).filePath("Kostkladde-2024-03-05.json")));
        QVERIFY(QFileInfo(FileChoice::proposedFolder()).isDir());

        // Stands for the open export dialog; a successful exportTo() must reset the flag.
        f.screen.setExporting(true);
        const QString path = f.root.filePath("Kostkladde-2024-03-05.json");
        QVERIFY(f.screen.exportTo(QUrl::fromLocalFile(path)));
        QVERIFY(!f.screen.exporting());
        QVERIFY(!f.diary->hasError());
        const std::expected<Backup, AppError> read = f.diary->importFile(path);
        // The result holds either a backup or an error, so it must be checked before it is
        // dereferenced below.
        QVERIFY(read);
        QCOMPARE(*read, f.diary->data());
    }

    // A name of one's own without ".json" gets it; the confirmation follows the write.
    void exportUnderOwnName() {
        Fixture f;
        // The spy has to be connected before the export, since it records just the signals sent
        // after its creation.
        QSignalSpy confirmed(&f.screen, &ProfileScreen::confirmed);
        QVERIFY(f.screen.exportTo(QUrl::fromLocalFile(f.root.filePath("Meine Sicherung"))));
        QVERIFY(QFile::exists(f.root.filePath("Meine Sicherung.json")));
        QCOMPARE(confirmed.count(), 1);
        QCOMPARE(confirmed.first().first().toString(), "Sicherung gespeichert.");
        // The ending is compared without regard to case: "b.JSON" keeps its name and gets no
        // second ending.
        QVERIFY(f.screen.exportTo(QUrl::fromLocalFile(f.root.filePath("b.JSON"))));
        QVERIFY(QFile::exists(f.root.filePath("b.JSON")));
    }

    void exportFailures() {
        Fixture f;
        QVERIFY(!f.screen.exportTo(QUrl("https://example.org/Kostkladde.json")));
        QCOMPARE(f.diary->errorText(),
                 "Die Datei konnte nicht gespeichert werden: Sie liegt nicht auf diesem Gerät.");
        // Both failures begin with the same words, so a leftover first error would satisfy the
        // check for the second one.
        f.diary->clearError();
        // The folder "fehlt" does not exist, and the export must not create it. Just the start of
        // the message is compared, which leaves the rest of the text open.
        const QString path = f.root.filePath("fehlt/Kostkladde.json");
        QVERIFY(!f.screen.exportTo(QUrl::fromLocalFile(path)));
        QVERIFY2(f.diary->errorText().startsWith("Die Datei konnte nicht gespeichert werden"),
                 qPrintable(f.diary->errorText()));
        QVERIFY(!QFile::exists(path));
    }

    // The question counts the backup's recipes, meals and measurements; an absent log is 0.
    void replaceMessage_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<std::optional<QList<Measurement>>>("weightLog");
        QTest::addColumn<QString>("message");
        QTest::newRow("no log") << 2 << std::optional<QList<Measurement>>()
                                << "1 Rezepte, 2 Mahlzeiten und 0 Gewichtsmessungen.";
        QTest::newRow("log") << 12 << std::optional<QList<Measurement>>({{"2024-01-01", 80}})
                             << "1 Rezepte, 12 Mahlzeiten und 1 Gewichtsmessungen.";
    }
    void replaceMessage() {
        QFETCH(int, entries);
        QFETCH(std::optional<QList<Measurement>>, weightLog);
        QFETCH(QString, message);
        Fixture f;
        Backup backup = Backup::empty();
        // One recipe in both rows, so the message starts with "1 Rezepte"; the wording does not
        // change for a count of one.
        backup.recipes = {soup()};
        for (int i = 0; i < entries; ++i)
            backup.entries.append(entry(QString("E%1").arg(i)));
        backup.weightLog = weightLog;
        const QString path = f.root.filePath("backup.json");
        writeBackup(path, backup);
        f.screen.setImporting(true);
        // A successful import ends the choosing step and opens the question, so importing() turns
        // false and replacing() true.
        QVERIFY(f.screen.importFrom(QUrl::fromLocalFile(path)));
        QVERIFY(!f.screen.importing());
        QVERIFY(f.screen.replacing());
        QCOMPARE(f.screen.replaceMessage(), message);
    }

    // Cancelling changes nothing; confirming replaces the data and refills the form.
    void importCancelAndConfirm() {
        Fixture f;
        Backup backup = Backup::empty();
        backup.profile.name = "Jonas";
        backup.profile.height = "182";
        backup.recipes = {soup()};
        backup.entries = {entry("E1")};
        backup.weightLog = QList<Measurement>{{"2024-02-02", 81}};
        const QString path = f.root.filePath("backup.json");
        writeBackup(path, backup);
        // A copy of the whole data set, taken before the import, to prove that neither reading the
        // file nor cancelling touches the store.
        const Backup before = f.diary->data();

        // An unsaved edit shows the difference between the two ways out: it survives cancelling,
        // while confirming overwrites it with the profile from the backup.
        f.screen.setName("Ungespeichert");
        QVERIFY(f.screen.importFrom(QUrl::fromLocalFile(path)));
        f.screen.cancelReplace();
        QVERIFY(!f.screen.replacing());
        QCOMPARE(f.screen.replaceMessage(), "");
        QCOMPARE(f.diary->data(), before);
        QCOMPARE(f.screen.name(), "Ungespeichert");

        // Cancelling also clears the question, so the file is imported again before it can be
        // confirmed.
        QVERIFY(f.screen.importFrom(QUrl::fromLocalFile(path)));
        f.screen.confirmReplace();
        QVERIFY(!f.screen.replacing());
        QVERIFY(!f.diary->hasError());
        QCOMPARE(f.diary->data(), backup);
        QCOMPARE(f.screen.profile(), backup.profile);
        QCOMPARE(f.screen.measuredWeightText(), "81 kg");
    }

    void importFailures() {
        Fixture f;
        const Backup before = f.diary->data();
        const QString path = f.root.filePath("kaputt.json");
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // This is well-formed JSON, but the profile is a number instead of an object. The import
        // must therefore check the content as well as the syntax.
        broken.write("{\"version\": 1, \"profile\": 3}");
        // Closing writes out the buffered text; without it the import could find an empty file and
        // fail for a different reason.
        broken.close();
        QVERIFY(!f.screen.importFrom(QUrl::fromLocalFile(path)));
        QVERIFY(!f.screen.replacing());
        QVERIFY(f.diary->hasError());
        QCOMPARE(f.diary->data(), before);

        // Removes the first error so that the next comparison sees the message of the refused web
        // address.
        f.diary->clearError();
        QVERIFY(!f.screen.importFrom(QUrl("https://example.org/Kostkladde.json")));
        QCOMPARE(f.diary->errorText(),
                 "Die Datei konnte nicht gelesen werden: Sie liegt nicht auf diesem Gerät.");
    }

    // Restoring is the way out of an unreadable diary file; saving works again afterwards.
    void restoreWhileUnreadable() {
        // The profile and the empty log are ignored for a damaged file; person() reaches the store
        // through the backup below.
        Fixture f(person(), {}, true);
        Backup backup = Backup::empty();
        backup.profile = person();
        backup.entries = {entry("E1"), entry("E2")};
        const QString path = f.root.filePath("backup.json");
        writeBackup(path, backup);
        // The load failure was shown at start and dismissed.
        QVERIFY(f.diary->hasError());
        // Cleared so that hasError() after the restore tells about the restore and not about the
        // failed start.
        f.diary->clearError();

        QVERIFY(f.screen.importFrom(QUrl::fromLocalFile(path)));
        f.screen.confirmReplace();
        QVERIFY(!f.diary->hasError());
        QCOMPARE(f.diary->data(), backup);
        QCOMPARE(f.screen.profile(), person());
        // Loads the file afresh from disk, which proves that the restore replaced the damaged file
        // and not just the data in memory.
        QCOMPARE(Diary::load(f.file).data, backup);

        f.screen.setGoal("1900");
        QVERIFY(f.screen.save());
        QCOMPARE(f.stored().goal, "1900");
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProfileScreen)
#include "tst_ui_profile.moc"
