#pragma once

#include "jsonwriter.h"
#include "mealentry.h"
#include "measurement.h"
#include "profile.h"
#include "recipe.h"
#include "shopping.h"

// The JSON form of the single records of a data set, exactly as encodeBackup() writes them
// (members in ascending order of their names), for writers that put a diary file together
// record by record.

void encodeEntry(JsonWriter& writer, const MealEntry& entry);
void encodeRecipe(JsonWriter& writer, const Recipe& recipe);
void encodeMeasurement(JsonWriter& writer, const Measurement& measurement);
void encodeProfile(JsonWriter& writer, const Profile& profile);
void encodeSelection(JsonWriter& writer, const ShoppingSelection& selection);
