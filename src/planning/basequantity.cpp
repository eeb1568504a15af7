/*
 * Prefers the stored quantity and parses the detail text only without one.
 */
#include "basequantity.h"

std::optional<MealQuantity> baseQuantity(const MealEntry& entry) {
    if (entry.quantity)
        return entry.quantity;
    return MealQuantity::fromLegacyDetail(entry.detail);
}
