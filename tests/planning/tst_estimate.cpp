/*
 * Checks the energy estimate calculated from a profile and an optional measured weight: the
 * maintenance value, the goal and the note shown with them. The tables feed profile texts as a
 * user might type them, including wrong ones, and each result is compared as a whole. The estimate
 * takes the resting energy times an activity factor, rounds to steps of 50 kcal and then moves the
 * goal by up to 300 kcal. Where no estimate is possible, both values are absent and the note says
 * why.
 */
#include "estimate.h"

#include <QTest>
#include <limits>

using Kcal = std::optional<double>;
// Lets table columns hold an optional number, so that a row can expect no value at all, which
// differs from expecting 0.
Q_DECLARE_METATYPE(Kcal)

// Readable failure messages for whole results.
char* toString(const EnergyEstimate& e) {
    // QString::number gives six significant digits by default, enough for whole kcal. Two values
    // that differ further back would print alike in a failure message.
    auto text = [](const Kcal& v) { return v ? QString::number(*v) : QStringLiteral("none"); };
    // Qt Test frees the returned text with delete[], so it has to be a copy made by qstrdup and
    // not a pointer into the temporary byte array.
    return qstrdup(QStringLiteral("{maintenance %1, goal %2, \"%3\"}")
                       .arg(text(e.maintenance), text(e.goal), e.note)
                       .toUtf8()
                       .constData());
}

namespace {

const QString maintainNote = QStringLiteral("Richtwert zum Gewicht halten.");
const QString gainNote = QStringLiteral("300 kcal über dem geschätzten Bedarf.");
// It says "up to" because the floor of 1500 kcal can shrink the step: from 1750 the goal drops by
// 250 only.
const QString loseNote =
    QStringLiteral("Bis zu 300 kcal unter dem geschätzten Bedarf. Bei Schwangerschaft, Stillzeit "
                   "oder einer Essstörung bitte fachlich abklären.");
// One note covers both reasons for having no goal: a BMI below 25 and a maintenance value that
// leaves no room above the floor.
const QString noLoseGoalNote = QStringLiteral(
    "Ein Abnehmziel wird ab BMI 25 berechnet, wenn ein Richtwert ab 1.500 kcal möglich ist.");
const QString missingNote = QStringLiteral("Ergänze deine Profilangaben.");
const QString adultsNote =
    QStringLiteral("Die Schätzung ist für Erwachsene ab 19 Jahren vorgesehen.");
const QString noValueNote = QStringLiteral("Kein Richtwert verfügbar.");

} // namespace

class TestEstimate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first seven columns are the input, the last three the expected result. Plain string
    // literals may be streamed into the QString columns because Qt Test converts them.
    void estimate_data() {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("activity");
        QTest::addColumn<QString>("weightGoal");
        QTest::addColumn<Kcal>("measured");
        QTest::addColumn<Kcal>("maintenance");
        QTest::addColumn<Kcal>("goal");
        QTest::addColumn<QString>("note");
        // A typed empty value is needed because std::nullopt has a type of its own and would not
        // match the column.
        const Kcal none;

        // Complete profiles.
        QTest::newRow("female maintain")
            << "female"
            << "30"
            << "170"
            << "65"
            << "moderate"
            << "maintain" << none << Kcal(2250) << Kcal(2250) << maintainNote;
        // The BMI is 90 ÷ 1.8² = 27.8, so losing is allowed: 1830 × 1.4 = 2562 rounds to 2550, and
        // 300 less is 2250.
        QTest::newRow("male lose, BMI 27.8")
            << "male"
            << "40"
            << "180"
            << "90"
            << "low"
            << "lose" << none << Kcal(2550) << Kcal(2250) << loseNote;
        // A refused goal does not cost the maintenance value, which is still given.
        QTest::newRow("male lose, BMI 21.6")
            << "male"
            << "40"
            << "180"
            << "70"
            << "low"
            << "lose" << none << Kcal(2300) << none << noLoseGoalNote;
        // 1445.25 × 1.2 = 1734.3 rounds to 1750. Taking off 300 would give 1450, so the goal is
        // raised to 1500.
        QTest::newRow("lose stops at the 1500 floor")
            << "female"
            << "25"
            << "165"
            << "70"
            << "very-low"
            << "lose" << none << Kcal(1750) << Kcal(1500) << loseNote;
        // The BMI of 31.2 would allow losing, but 1509.3 rounds to 1500. A goal at the floor would
        // be no lower than maintenance, so there is none.
        QTest::newRow("lose with maintenance at the floor")
            << "female"
            << "60"
            << "155"
            << "75"
            << "very-low"
            << "lose" << none << Kcal(1500) << none << noLoseGoalNote;
        QTest::newRow("lose at BMI exactly 25")
            << "male"
            << "40"
            << "200"
            << "100"
            << "moderate"
            << "lose" << none << Kcal(3300) << Kcal(3000) << loseNote;
        // The BMI is 99.9 ÷ 4 = 24.975. Rounded to one decimal it would be 25.0 and pass, so the
        // limit has to be compared with the unrounded value.
        QTest::newRow("lose just below BMI 25")
            << "male"
            << "40"
            << "200"
            << "99.9"
            << "moderate"
            << "lose" << none << Kcal(3300) << none << noLoseGoalNote;
        // The floor of 1500 belongs to losing weight: here maintenance may be 1350, and the goal
        // is 300 above it.
        QTest::newRow("youngest adult gains")
            << "female"
            << "19"
            << "150"
            << "45"
            << "very-low"
            << "gain" << none << Kcal(1350) << Kcal(1650) << gainNote;
        // All three numbers sit on their upper limits, which are still valid. 6030 × 2.0 = 12060
        // rounds down to 12050.
        QTest::newRow("oldest age and tallest height")
            << "male"
            << "120"
            << "260"
            << "500"
            << "very-high"
            << "maintain" << none << Kcal(12050) << Kcal(12050) << maintainNote;
        // 1612.5 × 2.0 = 3225, and 3225 ÷ 50 = 64.5 goes up to 65, giving 3250. Rounding halves to
        // the even number would give 3200.
        QTest::newRow("half rounds away from zero")
            << "male"
            << "31"
            << "170"
            << "70"
            << "very-high"
            << "maintain" << none << Kcal(3250) << Kcal(3250) << maintainNote;
        // Weight goals are compared with case, and one that is not recognised counts as
        // maintaining. Sex and activity are stricter: there a capital letter leads to the note
        // about missing details.
        QTest::newRow("unknown weight goal maintains")
            << "female"
            << "30"
            << "170"
            << "65"
            << "moderate"
            << "Lose" << none << Kcal(2250) << Kcal(2250) << maintainNote;
        QTest::newRow("empty weight goal maintains")
            << "female"
            << "30"
            << "170"
            << "65"
            << "moderate"
            << "" << none << Kcal(2250) << Kcal(2250) << maintainNote;
        // Age, height and weight are each just within their limits, but together they give 250 +
        // 100 − 600 − 161 = −411. A result that is not positive is withheld and gets its own note.
        QTest::newRow("requirement not positive")
            << "female"
            << "120"
            << "40"
            << "10"
            << "very-low"
            << "maintain" << none << none << none << noValueNote;

        // Reading the texts.
        QTest::newRow("blanks and decimal comma")
            << "male"
            << " 35\n"
            << "172,5"
            << "80"
            << "moderate"
            << "maintain" << none << Kcal(2750) << Kcal(2750) << maintainNote;
        QTest::newRow("whole age written with a fraction")
            << "female"
            << "30.0"
            << "170"
            << "65"
            << "moderate"
            << "maintain" << none << Kcal(2250) << Kcal(2250) << maintainNote;
        // The profile's 60 kg would give 2162.4, rounded to 2150. The measured 80 kg give 2482.4,
        // rounded to 2500, so the two weights cannot be confused.
        QTest::newRow("measured weight wins")
            << "female"
            << "30"
            << "170"
            << "60"
            << "moderate"
            << "maintain" << Kcal(80) << Kcal(2500) << Kcal(2500) << maintainNote;
        QTest::newRow("measured weight without profile weight")
            << "female"
            << "30"
            << "170"
            << ""
            << "moderate"
            << "maintain" << Kcal(65) << Kcal(2250) << Kcal(2250) << maintainNote;

        // Missing or out of range.
        QTest::newRow("age 18, nothing else") << ""
                                              << "18"
                                              << ""
                                              << ""
                                              << ""
                                              << "" << none << none << none << adultsNote;
        // The lower age limit is checked before the rule that an age must be whole; 30.5 below
        // fails that rule and gets the other note.
        QTest::newRow("age 18.5 counts as young")
            << "female"
            << "18.5"
            << "170"
            << "65"
            << "moderate"
            << "maintain" << none << none << none << adultsNote;
        QTest::newRow("negative age counts as young")
            << "female"
            << "-5"
            << "170"
            << "65"
            << "moderate"
            << "maintain" << none << none << none << adultsNote;
        // An empty age must not be read as 0, since that would count as young and give the note
        // about adults.
        QTest::newRow("empty age") << "female"
                                   << ""
                                   << "170"
                                   << "65"
                                   << "moderate"
                                   << "maintain" << none << none << none << missingNote;
        QTest::newRow("age in words") << "female"
                                      << "dreißig"
                                      << "170"
                                      << "65"
                                      << "moderate"
                                      << "maintain" << none << none << none << missingNote;
        // The text has the form of a number but exceeds the range of a double, so it is treated
        // like a missing age.
        QTest::newRow("age too large to be finite")
            << "female"
            << "1e400"
            << "170"
            << "65"
            << "moderate"
            << "maintain" << none << none << none << missingNote;
        QTest::newRow("age 121") << "female"
                                 << "121"
                                 << "170"
                                 << "65"
                                 << "moderate"
                                 << "maintain" << none << none << none << missingNote;
        QTest::newRow("age 30.5") << "female"
                                  << "30.5"
                                  << "170"
                                  << "65"
                                  << "moderate"
                                  << "maintain" << none << none << none << missingNote;
        // This row and the next lie one step outside the valid heights of 40 to 260.
        QTest::newRow("height 39") << "female"
                                   << "30"
                                   << "39"
                                   << "65"
                                   << "moderate"
                                   << "maintain" << none << none << none << missingNote;
        QTest::newRow("height 261") << "female"
                                    << "30"
                                    << "261"
                                    << "65"
                                    << "moderate"
                                    << "maintain" << none << none << none << missingNote;
        // The dot is read as a decimal point, so this is a height of 1.7 and out of range, not
        // 1700.
        QTest::newRow("height with thousands dot")
            << "female"
            << "30"
            << "1.700"
            << "65"
            << "moderate"
            << "maintain" << none << none << none << missingNote;
        QTest::newRow("weight 9.9") << "female"
                                    << "30"
                                    << "170"
                                    << "9,9"
                                    << "moderate"
                                    << "maintain" << none << none << none << missingNote;
        // A measured weight outside the range is not replaced by the profile's valid 65 kg; there
        // is simply no estimate.
        QTest::newRow("measured weight out of range")
            << "female"
            << "30"
            << "170"
            << "65"
            << "moderate"
            << "maintain" << Kcal(500.5) << none << none << missingNote;
        // NaN passes any check that only looks for values too small or too large, so it needs a
        // row of its own. Here too the profile weight does not step in.
        QTest::newRow("measured weight not a number")
            << "female"
            << "30"
            << "170"
            << "65"
            << "moderate"
            << "maintain" << Kcal(std::numeric_limits<double>::quiet_NaN()) << none << none
            << missingNote;
        QTest::newRow("activity with a capital")
            << "female"
            << "30"
            << "170"
            << "65"
            << "Moderate"
            << "maintain" << none << none << none << missingNote;
        QTest::newRow("sex with a capital") << "Female"
                                            << "30"
                                            << "170"
                                            << "65"
                                            << "moderate"
                                            << "maintain" << none << none << none << missingNote;
        QTest::newRow("sex in German") << "weiblich"
                                       << "30"
                                       << "170"
                                       << "65"
                                       << "moderate"
                                       << "maintain" << none << none << none << missingNote;
        QTest::newRow("young and sex missing") << ""
                                               << "17"
                                               << "170"
                                               << "65"
                                               << "moderate"
                                               << "maintain" << none << none << none << adultsNote;
    }
    void estimate() {
        QFETCH(QString, sex);
        QFETCH(QString, age);
        QFETCH(QString, height);
        QFETCH(QString, weight);
        QFETCH(QString, activity);
        QFETCH(QString, weightGoal);
        QFETCH(Kcal, measured);
        QFETCH(Kcal, maintenance);
        QFETCH(Kcal, goal);
        QFETCH(QString, note);

        // Each row builds its own profile, so nothing carries over from the row before.
        Profile profile;
        profile.name = QStringLiteral("Test");
        profile.sex = sex;
        profile.age = age;
        profile.height = height;
        profile.weight = weight;
        profile.activity = activity;
        profile.weightGoal = weightGoal;
        profile.goal = QStringLiteral("1800"); // the stored goal plays no part
        // The leading :: picks the function under test, since inside the class the plain name
        // means this slot. The extra parentheses keep the commas in the braces from splitting the
        // macro's arguments. Exact comparison of the doubles works because the results are whole
        // steps of 50 kcal.
        QCOMPARE(::estimate(profile, measured), (EnergyEstimate{maintenance, goal, note}));
    }

    // Each activity level's factor, for a man of 52 years, 183,7 cm and 78.3 kg who wants to
    // gain weight. Resting energy: 6.25 × 183.7 + 10 × 78.3 − 5 × 52 + 5
    //   = 1148.125 + 783 − 260 + 5 = 1676.125 kcal.
    void everyActivityLevel_data() {
        // The expected values of the five levels lie at least 300 kcal apart, so two swapped
        // factors would show up in both of their rows.
        QTest::addColumn<QString>("activity");
        QTest::addColumn<double>("maintenance");
        QTest::addColumn<double>("goal");
        // 1676.125 × 1.2 = 2011.35; ÷ 50 = 40.227 → 40; × 50 = 2000; + 300 = 2300
        QTest::newRow("very-low") << "very-low" << 2000.0 << 2300.0;
        // 1676.125 × 1.4 = 2346.575; ÷ 50 = 46.9315 → 47; × 50 = 2350; + 300 = 2650
        QTest::newRow("low") << "low" << 2350.0 << 2650.0;
        // 1676.125 × 1.6 = 2681.8; ÷ 50 = 53.636 → 54; × 50 = 2700; + 300 = 3000
        QTest::newRow("moderate") << "moderate" << 2700.0 << 3000.0;
        // 1676.125 × 1.8 = 3017.025; ÷ 50 = 60.3405 → 60; × 50 = 3000; + 300 = 3300
        QTest::newRow("high") << "high" << 3000.0 << 3300.0;
        // 1676.125 × 2.0 = 3352.25; ÷ 50 = 67.045 → 67; × 50 = 3350; + 300 = 3650
        QTest::newRow("very-high") << "very-high" << 3350.0 << 3650.0;
    }
    void everyActivityLevel() {
        QFETCH(QString, activity);
        QFETCH(double, maintenance);
        QFETCH(double, goal);
        // Name and stored goal stay unset, as the estimate does not need them. The height is
        // written with a comma and the weight with a dot, so both forms are read here.
        Profile profile;
        profile.sex = QStringLiteral("male");
        profile.age = QStringLiteral("52");
        profile.height = QStringLiteral("183,7");
        profile.weight = QStringLiteral("78.3");
        profile.activity = activity;
        profile.weightGoal = QStringLiteral("gain");
        // With no measured weight given, the 78.3 kg of the profile are used.
        QCOMPARE(::estimate(profile, std::nullopt), (EnergyEstimate{maintenance, goal, gainNote}));
    }
};

QTEST_GUILESS_MAIN(TestEstimate)
#include "tst_estimate.moc"
