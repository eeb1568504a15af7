#pragma once

#include "enums.h"

#include <QString>

// The German title under which every diary screen shows a meal.
inline QString mealTitle(Meal meal) {
    switch (meal) {
    case Meal::breakfast:
        return QStringLiteral("Frühstück");
    case Meal::lunch:
        return QStringLiteral("Mittagessen");
    case Meal::dinner:
        return QStringLiteral("Abendessen");
    case Meal::snack:
        return QStringLiteral("Snacks");
    }
    return {};
}
