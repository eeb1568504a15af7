#pragma once

#include "mealentry.h"

#include <optional>

// The amount an entry stands for: its quantity, or for entries written before quantities
// existed the amount read back from its detail text ("1.250,5 ml"). Nothing when neither
// gives one; such an entry can only be scaled by percent.
std::optional<MealQuantity> baseQuantity(const MealEntry& entry);
