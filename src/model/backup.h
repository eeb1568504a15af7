#pragma once

#include "apperror.h"
#include "mealentry.h"
#include "measurement.h"
#include "profile.h"
#include "recipe.h"
#include "shopping.h"

#include <QList>
#include <expected>
#include <optional>

// The whole data set: the content of the diary file and of backup files.
struct Backup {
    qint64 version = 1;
    Profile profile;
    QList<Recipe> recipes;
    QList<MealEntry> entries; // new entries are appended
    std::optional<QList<Measurement>> weightLog;
    std::optional<ShoppingSelection> shoppingList;

    // The empty data set: version 1, empty profile, no recipes or entries, an empty log.
    static Backup empty();

    // The data set when it keeps every rule of a stored data set, with "," replaced by "." in
    // the profile's five number texts; otherwise the one message
    // "Die Datei enthält ungültige Kostkladde-Daten.".
    [[nodiscard]] std::expected<Backup, AppError> validated() const;

    // The measurement with the greatest date (the first stored among equal dates).
    std::optional<Measurement> latestWeight() const;
    // The weight log sorted by date, stable.
    QList<Measurement> measurements() const;

    bool operator==(const Backup&) const = default;
};
