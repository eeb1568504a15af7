#pragma once

#include "energyestimate.h"
#include "profile.h"

#include <optional>

// The estimated daily energy requirement of an adult (Mifflin-St Jeor resting energy times
// the activity factor, rounded to 50 kcal), the goal that fits the profile's weight goal and
// a German note explaining the result or what is missing. `weight` (kg), when given, takes
// the place of the profile's weight text; callers pass the newest measured weight.
EnergyEstimate estimate(const Profile& profile, std::optional<double> weight);
