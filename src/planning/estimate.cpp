/*
 * Turns the profile's texts into an energy requirement, a goal and a note for the user. The inputs
 * are checked one after another, age first, and the first that fails ends the calculation with a
 * note and no numbers. Values that pass feed the resting-energy sum, which is scaled by activity
 * and rounded before the weight goal picks the target.
 */
#include "estimate.h"

#include "enums.h"
#include "numbers.h"

#include <algorithm>
#include <cmath>

namespace {

QString missingData() {
    return QStringLiteral("Ergänze deine Profilangaben.");
}

QString adultsOnly() {
    return QStringLiteral("Die Schätzung ist für Erwachsene ab 19 Jahren vorgesehen.");
}

// Physical activity level: the requirement as a multiple of the resting energy.
double activityFactor(Activity activity) {
    switch (activity) {
    case Activity::veryLow:
        return 1.2;
    case Activity::low:
        return 1.4;
    case Activity::moderate:
        return 1.6;
    case Activity::high:
        return 1.8;
    case Activity::veryHigh:
        return 2.0;
    }
    return 1.2;
}

// The summand of the resting-energy equation for the profile's sex text, which must be
// exactly "female" or "male".
std::optional<double> sexSummand(const QString& sex) {
    if (sex == u"female")
        return -161.0;
    if (sex == u"male")
        return 5.0;
    return std::nullopt;
}

// A profile number: the typed-number rule, finite values only.
std::optional<double> profileNumber(const QString& text) {
    const std::optional<double> value = readNumber(text);
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

bool within(double value, double low, double high) {
    return value >= low && value <= high;
}

} // namespace

EnergyEstimate estimate(const Profile& profile, std::optional<double> weight) {
    const std::optional<double> age = profileNumber(profile.age);
    if (!age)
        return {std::nullopt, std::nullopt, missingData()};
    // Once the age reads, any other gap is reported as "adults only" for the young.
    const EnergyEstimate refused{std::nullopt, std::nullopt,
                                 *age < 19 ? adultsOnly() : missingData()};

    // Fractional ages are refused too: 19.5 is in range but gets the missing-data note, while 18
    // gets the adults-only one.
    if (!within(*age, 19, 120) || std::trunc(*age) != *age)
        return refused;
    const std::optional<double> height = profileNumber(profile.height);
    if (!height || !within(*height, 40, 260))
        return refused;
    // A given weight wins even when it is out of range; the profile text is not tried as a
    // fallback then.
    const std::optional<double> kg = weight ? weight : profileNumber(profile.weight);
    if (!kg || !within(*kg, 10, 500))
        return refused;
    const std::optional<Activity> activity = fromRawValue<Activity>(profile.activity);
    if (!activity)
        return refused;
    const std::optional<double> summand = sexSummand(profile.sex);
    if (!summand)
        return refused;

    // A man of 30 with 170 cm and 80 kg: 1062.5 + 800 - 150 + 5 = 1717.5. Moderate activity makes
    // that 2748, which rounds to 2750.
    const double resting = ((6.25 * *height + 10 * *kg) + (-5 * *age)) + *summand;
    // std::round rounds halves away from zero.
    const double maintenance = std::round(resting * activityFactor(*activity) / 50) * 50;
    // Accepted extremes can go below zero: a woman of 120 with 40 cm and 10 kg has a resting sum
    // of -411.
    if (maintenance <= 0)
        return {std::nullopt, std::nullopt, QStringLiteral("Kein Richtwert verfügbar.")};

    // An unknown goal text counts as maintain, whereas an unknown activity or sex has already been
    // refused above.
    switch (fromRawValue<WeightGoal>(profile.weightGoal).value_or(WeightGoal::maintain)) {
    case WeightGoal::lose: {
        const double bmi = *kg / ((*height / 100) * (*height / 100));
        if (bmi >= 25) {
            // The floor of 1500 can shrink or cancel the deficit: 1800 and 1550 both give 1500,
            // while 1500 itself leaves no lower goal and falls through to the note below.
            const double candidate = std::max(maintenance - 300, 1500.0);
            if (candidate < maintenance)
                return {maintenance, candidate,
                        QStringLiteral("Bis zu 300 kcal unter dem geschätzten Bedarf. Bei "
                                       "Schwangerschaft, Stillzeit oder einer Essstörung bitte "
                                       "fachlich abklären.")};
        }
        return {maintenance, std::nullopt,
                QStringLiteral("Ein Abnehmziel wird ab BMI 25 berechnet, wenn ein Richtwert ab "
                               "1.500 kcal möglich ist.")};
    }
    case WeightGoal::gain:
        return {maintenance, maintenance + 300,
                QStringLiteral("300 kcal über dem geschätzten Bedarf.")};
    case WeightGoal::maintain:
        break;
    }
    return {maintenance, maintenance, QStringLiteral("Richtwert zum Gewicht halten.")};
}
