#pragma once

#include "backup.h"

#include <QString>
#include <QTimeZone>

// The rules a stored data set keeps, one record at a time, shared by the full check
// (Backup::validated()) and the check of a change (IncrementalBackup).
namespace Rules {

inline constexpr qsizetype maxRecipes = 1000;
inline constexpr qsizetype maxEntries = 50000;
inline constexpr qsizetype maxMeasurements = 10000;

// The version, the list sizes and the shopping list: what holds for the data set as a whole,
// apart from the uniqueness of ids and days.
bool keepsLimits(const Backup& backup);
// Positive serving count and time within their limits, at least one ingredient, every
// ingredient's amounts within theirs.
bool isValidRecipe(const Recipe& recipe);

// Whether texts are valid day keys in the device's time zone (as it was when the check was
// made); remembers the keys already found valid.
class DayKeyCheck {
public:
    DayKeyCheck();
    bool operator()(const QString& text);
    // The zone the keys are checked in.
    const QTimeZone& zone() const { return m_zone; }

private:
    QTimeZone m_zone;
    QString m_lastValid;
};

// A measurement on a valid day with a weight of 10 to 500 kg.
bool isValidMeasurement(const Measurement& measurement, DayKeyCheck& isDayKey);
// An entry on a valid day with amounts within their limits.
bool isValidEntry(const MealEntry& entry, DayKeyCheck& isDayKey);

// The profile as stored: "," replaced by "." in its five number texts.
void normalize(Profile& profile);

} // namespace Rules
