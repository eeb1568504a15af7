/*
 * Checks the model behind the weight screen: which texts it accepts, what it shows for a day, and
 * what recording, saving a target and deleting do to the stored log and the daily goal. A test
 * builds a Fixture, which fills a diary, hands it to the screen together with a fixed clock and
 * calls appear(); the test then drives the screen and compares its texts with the diary's data.
 * Expected goals come from estimate() itself, so these tests check when the goal moves, not
 * whether its formula is right.
 */
#include "estimate.h"
#include "weightscreen.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QTimeZone berlin("Europe/Berlin");
const QString restoreFirst =
    QStringLiteral("Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen.");

QDateTime at(int month, int day, int hour = 12) {
    return QDateTime(QDate(2024, month, day), QTime(hour, 0), berlin);
}

// A profile from which the estimate gives a goal for any measured weight.
Profile fullProfile() {
    Profile p;
    p.height = "180";
    p.weight = "80";
    p.age = "40";
    p.sex = "male";
    p.activity = "moderate";
    p.weightGoal = "maintain";
    return p;
}

// The goal is dereferenced without a check, so fullProfile() has to stay complete. The cast drops
// any fraction, which gives the whole-number text the tests put into `profile.goal` and compare
// with it.
QString goalFor(double weight) {
    return QString::number(qint64(*estimate(fullProfile(), weight).goal));
}

QList<Measurement> weights(const QList<std::pair<QString, double>>& list) {
    QList<Measurement> result;
    for (const auto& [date, weight] : list)
        result.append({date, weight});
    return result;
}

QStringList datesOf(const QList<Measurement>& log) {
    QStringList dates;
    for (const Measurement& m : log)
        dates << m.date;
    return dates;
}

// A store over a temporary file, a clock fixed at noon of 5 March 2024 and the screen as it
// is shown: `loaded` unreadable stores, or stores holding data the validation would refuse,
// are built from what loading would give, without a write.
struct Fixture {
    // Members are destroyed from the last to the first: the screen goes before the diary and the
    // clock it was given pointers to, and the directory is removed last. Keep this order when
    // adding members.
    QTemporaryDir root;
    Clock clock;
    std::unique_ptr<Diary> diary;
    WeightScreen screen;

    explicit Fixture(const QList<Measurement>& log, const Profile& profile = {},
                     bool unreadable = false, bool validate = true) {
        // Set before the screen works with dates, so that local time means the same zone as
        // `berlin`.
        qputenv("TZ", "Europe/Berlin");
        clock.setFixedNow(at(3, 5));
        Backup backup = Backup::empty();
        backup.profile = profile;
        backup.weightLog = log;
        const QString file = root.filePath("Kostkladde/Diary.json");
        if (unreadable || !validate) {
            diary = std::make_unique<Diary>(
                file, Diary::Loaded{backup, unreadable, std::nullopt,
                                    unreadable ? QStringLiteral("kaputt") : QString()});
            // Drops what loading reported, so that an error a test finds later comes from the edit
            // under test.
            diary->clearError();
        } else {
            diary = std::make_unique<Diary>(file);
            QVERIFY(diary->replace(backup));
        }
        // The diary and the clock have to be in place before appear(), which fills the weight and
        // the target from the stored data.
        screen.setDiary(diary.get());
        screen.setClock(&clock);
        screen.appear();
    }
};

} // namespace

// Qt Test runs a test once per row of the slot with the same name and the ending `_data`. The
// Fixture is built anew inside the test, so one row's data never reaches the next.
class TestWeightScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the range at 10 to 500, both ends included, with at most one decimal that
    // counts: "72,50" passes because its second decimal is zero, "72,55" does not.
    void acceptance_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lowest") << "10" << true;
        QTest::newRow("highest") << "500" << true;
        QTest::newRow("decimal comma") << "72,5" << true;
        QTest::newRow("decimal point") << "72.5" << true;
        QTest::newRow("blanks around") << " 72,5 " << true;
        QTest::newRow("below the lowest") << "9,9" << false;
        QTest::newRow("above the highest") << "500,1" << false;
        QTest::newRow("two decimals") << "72,55" << false;
        QTest::newRow("trailing zero decimals") << "72,50" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("word") << "siebzig" << false;
        QTest::newRow("infinite") << "1e400" << false;
    }
    void acceptance() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        Fixture f({});
        f.screen.setWeight(text);
        QCOMPARE(f.screen.canRecord(), accepted);
        f.screen.setTarget(text);
        // The empty target is saved too: it removes the target.
        QCOMPARE(f.screen.canSaveTarget(), accepted || text.isEmpty());
        QCOMPARE(f.screen.record(), accepted);
    }

    void fillsTheWeightOfTheChosenDay_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("weight");
        QTest::newRow("day with a measurement") << at(3, 1, 7) << "72,5";
        QTest::newRow("day without one") << at(3, 2, 7) << "";
        QTest::newRow("late evening of a measured day") << at(3, 3, 23) << "71";
    }
    void fillsTheWeightOfTheChosenDay() {
        QFETCH(QDateTime, date);
        QFETCH(QString, weight);
        Fixture f(weights({{"2024-03-01", 72.5}, {"2024-03-03", 71}}));
        QCOMPARE(f.screen.date(), f.clock.now());
        QCOMPARE(f.screen.weight(), QString());
        // Typed text that the change of day must discard, even on 2 March, where the field becomes
        // empty because nothing was weighed.
        f.screen.setWeight("99");
        f.screen.setDate(date);
        QCOMPARE(f.screen.weight(), weight);
        // Another time of the same day keeps what was typed.
        f.screen.setWeight("98");
        f.screen.setDate(date.addSecs(-3600));
        QCOMPARE(f.screen.weight(), QStringLiteral("98"));
        // Being shown again takes the stored values.
        f.screen.setTarget("50");
        // The chosen day survives: if appear() went back to 5 March, the first row would find an
        // empty weight instead of "72,5". The typed target "50" was never saved, so it gives way
        // to the empty stored one.
        f.screen.appear();
        QCOMPARE(f.screen.weight(), weight);
        QCOMPARE(f.screen.target(), QString());
    }

    void appearTakesTheStoredTarget_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved");
        QTest::newRow("decimal point") << "68.5" << "68,5" << "68.5";
        QTest::newRow("whole") << "70" << "70" << "70";
        QTest::newRow("trailing zero") << "68.50" << "68,5" << "68.5";
        QTest::newRow("none") << "" << "" << "";
    }
    void appearTakesTheStoredTarget() {
        // The stored number in the German form; saving it unchanged keeps the number.
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        Profile profile;
        profile.targetWeight = stored;
        Fixture f(weights({{"2024-03-05", 70}}), profile);
        QCOMPARE(f.screen.target(), shown);
        QCOMPARE(f.screen.weight(), QStringLiteral("70"));
        QCOMPARE(f.screen.maximumDate(), f.clock.now());
        QVERIFY(f.screen.saveTarget());
        QCOMPARE(f.diary->data().profile.targetWeight, saved);
    }
    void appearKeepsATargetThatIsNoNumber() {
        Profile profile;
        profile.targetWeight = "viel";
        Fixture f(weights({{"2024-03-05", 70}}), profile, false, false);
        // A blank field would turn an unedited save into a removal of the target, so the text is
        // shown as it is stored.
        QCOMPARE(f.screen.target(), QStringLiteral("viel"));
    }

    void recordingTheSameDayReplaces() {
        Fixture f(weights({{"2024-03-04", 74}}));
        f.screen.setWeight("72,5");
        QVERIFY(f.screen.record());
        f.screen.setWeight("73");
        QVERIFY(f.screen.record());
        // The second recording changes 5 March from 72.5 to 73 instead of adding another entry for
        // that day, and 4 March is untouched.
        QCOMPARE(f.diary->data().measurements(),
                 weights({{"2024-03-04", 74}, {"2024-03-05", 73}}));
        QCOMPARE(f.screen.message(), QStringLiteral("Messung gespeichert."));
        QCOMPARE(f.screen.weight(), QStringLiteral("73"));
    }

    // The goal sentence needs two things: the recorded day becomes the newest, and its weight
    // gives another goal. The log ends with 79 on 3 March, so 70 on 5 March moves the goal, 70 on
    // 2 March leaves 79 the newest, and 79 on 5 March gives the goal already stored.
    void goalMessage_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("message");
        QTest::newRow("new newest moves the goal")
            << at(3, 5) << 70.0
            << "Messung gespeichert. Dein Tagesziel beträgt jetzt " + goalFor(70) + " kcal.";
        QTest::newRow("older day") << at(3, 2) << 70.0 << "Messung gespeichert.";
        QTest::newRow("newest with the same goal") << at(3, 5) << 79.0 << "Messung gespeichert.";
    }
    void goalMessage() {
        QFETCH(QDateTime, date);
        QFETCH(double, weight);
        QFETCH(QString, message);
        Profile profile = fullProfile();
        // The stored goal has to match the newest weight, 79, or the row "newest with the same
        // goal" would report a change.
        profile.goal = goalFor(79);
        Fixture f(weights({{"2024-03-01", 80}, {"2024-03-03", 79}}), profile);
        QVERIFY(!f.screen.hasMessage());
        f.screen.setDate(date);
        f.screen.setWeight(QString::number(weight));
        QVERIFY(f.screen.record());
        QVERIFY(f.screen.hasMessage());
        QCOMPARE(f.screen.message(), message);
    }

    void savingTheTarget_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("saved") << "72,5" << "72.5" << "Zielgewicht gespeichert.";
        QTest::newRow("removed") << "" << "" << "Zielgewicht entfernt.";
    }
    void savingTheTarget() {
        QFETCH(QString, target);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        Profile profile;
        profile.targetWeight = "60";
        Fixture f(weights({{"2024-03-05", 70}}), profile);
        f.screen.setTarget(target);
        QVERIFY(f.screen.saveTarget());
        QCOMPARE(f.diary->data().profile.targetWeight, stored);
        QCOMPARE(f.screen.message(), message);
        QCOMPARE(f.screen.hasTargetDistance(), !stored.isEmpty());
        QCOMPARE(f.screen.chart()->hasTarget(), !stored.isEmpty());
    }

    void progress_data() {
        QTest::addColumn<QList<Measurement>>("log");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("sinceFirst");
        QTest::addColumn<QString>("distance");
        const auto two = [](double first, double last) {
            return weights({{"2024-03-01", first}, {"2024-03-04", last}});
        };
        QTest::newRow("one measurement")
            << weights({{"2024-03-01", 72.5}}) << "" << "72,5 kg" << "0 kg" << "";
        // A rise of 0.04 kg rounds to zero but keeps its plus sign, whereas the fall of 0.04 kg
        // further down shows a plain "0 kg".
        QTest::newRow("rise below 0.05 kg") << two(72.5, 72.54) << "" << "72,5 kg" << "+0 kg" << "";
        QTest::newRow("rise") << two(72.5, 73) << "" << "73 kg" << "+0,5 kg" << "";
        QTest::newRow("fall, half away from zero")
            << two(80, 78.75) << "" << "78,8 kg" << "-1,3 kg" << "";
        QTest::newRow("fall below 0.05 kg") << two(72.5, 72.46) << "" << "72,5 kg" << "0 kg" << "";
        QTest::newRow("first and last by date")
            << weights({{"2024-03-04", 70}, {"2024-03-01", 71}}) << "" << "70 kg" << "-1 kg" << "";
        QTest::newRow("target reached")
            << weights({{"2024-03-01", 72.5}}) << "72,5" << "72,5 kg" << "0 kg" << "Ziel erreicht";
        QTest::newRow("within 0.05 kg of the target")
            << weights({{"2024-03-01", 72.5}}) << "72.54" << "72,5 kg" << "0 kg" << "Ziel erreicht";
        QTest::newRow("below the target")
            << weights({{"2024-03-01", 70}}) << "72,5" << "70 kg" << "0 kg" << "2,5 kg darunter";
        // Two roundings meet here: the distance 5.25 becomes "5,3", away from zero, while the
        // weight 75.25 becomes "75,2". With 78.75 shown as "78,8" above, the weights fit rounding
        // ties to the even digit, so one rule for both would break a row.
        QTest::newRow("above the target, half away from zero")
            << weights({{"2024-03-01", 75.25}}) << "70" << "75,2 kg" << "0 kg" << "5,3 kg darüber";
        // Without a measurement the texts all stay empty, although a target of 70 is stored.
        QTest::newRow("no measurements") << QList<Measurement>{} << "70" << "" << "" << "";
    }
    void progress() {
        QFETCH(QList<Measurement>, log);
        QFETCH(QString, target);
        QFETCH(QString, last);
        QFETCH(QString, sinceFirst);
        QFETCH(QString, distance);
        Profile profile;
        profile.targetWeight = target;
        Fixture f(log, profile);
        QCOMPARE(f.screen.hasMeasurements(), !log.isEmpty());
        QCOMPARE(f.screen.lastText(), last);
        QCOMPARE(f.screen.sinceFirstText(), sinceFirst);
        QCOMPARE(f.screen.hasTargetDistance(), !distance.isEmpty());
        QCOMPARE(f.screen.targetDistanceText(), distance);
    }

    void rowsNewestFirstAndSelecting() {
        // Keys that name no day only come from a file the validation never saw.
        Fixture f(weights({{"2024-03-01", 72.5}, {"2024-02-30", 71}, {"2024-03-04", 70.3}}), {},
                  false, false);
        QAbstractItemModelTester tester(f.screen.measurements());
        const MeasurementListModel& model = *f.screen.measurements();
        QStringList texts;
        for (int i = 0; i < model.rowCount(); ++i)
            texts << model.index(i).data(MeasurementListModel::DateTextRole).toString() + " " +
                         model.index(i).data(MeasurementListModel::WeightTextRole).toString();
        QCOMPARE(texts, QStringList({"4. März 2024 70,3 kg", "1. März 2024 72,5 kg",
                                     "2024-02-30 71 kg"}));

        f.screen.select(1);
        // Selecting a row sets the start of its day in Berlin, not the clock's time of day.
        QCOMPARE(f.screen.date(), QDateTime(QDate(2024, 3, 1), QTime(0, 0), berlin));
        QCOMPARE(f.screen.weight(), QStringLiteral("72,5"));
        f.screen.select(0);
        QCOMPARE(f.screen.weight(), QStringLiteral("70,3"));
        // A key that names no day selects today.
        f.screen.select(2);
        QCOMPARE(f.screen.date(), f.clock.now());
        // The weight comes from the selected row, not from a lookup of today, which has no
        // measurement and would give an empty text.
        QCOMPARE(f.screen.weight(), QStringLiteral("71"));
    }

    // Positions count the shown rows, newest first, whereas `remaining` follows the stored order,
    // oldest first. Position 0 of `three` is therefore 5 March with 75; deleting it makes 3 March
    // the newest, and the goal becomes the one for 79.
    void deleting_data() {
        QTest::addColumn<QList<Measurement>>("log");
        QTest::addColumn<QVariantList>("positions");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("goal");
        const QList<Measurement> three =
            weights({{"2024-03-01", 80}, {"2024-03-03", 79}, {"2024-03-05", 75}});
        QTest::newRow("newest moves the goal")
            << three << QVariantList{0} << QStringList{"2024-03-01", "2024-03-03"} << goalFor(79);
        QTest::newRow("older leaves the goal")
            << three << QVariantList{2} << QStringList{"2024-03-03", "2024-03-05"} << goalFor(75);
        QTest::newRow("two at once")
            << three << QVariantList{1, 0} << QStringList{"2024-03-01"} << goalFor(80);
        // No weight is left to compute a new goal from, so the stored one stays.
        QTest::newRow("only one leaves the goal")
            << weights({{"2024-03-05", 75}}) << QVariantList{0} << QStringList{} << goalFor(75);
        QTest::newRow("beyond the list") << three << QVariantList{3, -1}
                                         << QStringList{"2024-03-01", "2024-03-03", "2024-03-05"}
                                         << goalFor(75);
    }
    void deleting() {
        QFETCH(QList<Measurement>, log);
        QFETCH(QVariantList, positions);
        QFETCH(QStringList, remaining);
        QFETCH(QString, goal);
        Profile profile = fullProfile();
        profile.goal = goalFor(75);
        Fixture f(log, profile);
        f.screen.deleteRows(positions);
        QCOMPARE(datesOf(f.diary->data().measurements()), remaining);
        QCOMPARE(f.diary->data().profile.goal, goal);
        QCOMPARE(f.screen.measurements()->rowCount(), remaining.size());
        QVERIFY(!f.diary->hasError());
        QVERIFY(!f.screen.hasMessage());
    }

    void unreadableStoreRefusesEveryEdit() {
        Profile profile = fullProfile();
        profile.goal = "2000";
        const QList<Measurement> log = weights({{"2024-03-01", 80}, {"2024-03-03", 79}});
        Fixture f(log, profile, true);
        // A copy, not a reference, so at the end it still holds the state from before the edits.
        const Backup before = f.diary->data();

        f.screen.setWeight("70");
        QVERIFY(!f.screen.record());
        QCOMPARE(f.diary->errorText(), restoreFirst);
        // Cleared between the edits, so that each has to set the message itself.
        f.diary->clearError();

        f.screen.setTarget("65");
        QVERIFY(!f.screen.saveTarget());
        QCOMPARE(f.diary->errorText(), restoreFirst);
        f.diary->clearError();

        f.screen.deleteRows({0, 1});
        QCOMPARE(f.diary->errorText(), restoreFirst);

        QCOMPARE(f.diary->data(), before);
        QVERIFY(!f.screen.hasMessage());
        // The fixture writes no file for an unreadable store, so one found here could only come
        // from an edit.
        QVERIFY(!QFile::exists(f.root.filePath("Kostkladde/Diary.json")));
    }
};

// Runs the tests without a GUI application, so they need no display.
QTEST_GUILESS_MAIN(TestWeightScreen)
#include "tst_ui_weight.moc"
