#pragma once

#include <QString>

// The user's personal data, nine texts exactly as typed; empty means not given.
// Numbers stay text so that the input survives unchanged.
struct Profile {
    QString name;
    QString height;       // cm
    QString weight;       // kg
    QString age;          // whole years
    QString sex;          // "female" or "male"; anything else counts as not given
    QString activity;     // raw value of an Activity
    QString weightGoal;   // raw value of a WeightGoal
    QString goal;         // daily energy goal in kcal
    QString targetWeight; // kg

    bool operator==(const Profile&) const = default;
};
