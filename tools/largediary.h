#pragma once

#include "backup.h"

// The largest data set the diary accepts, built the same way on every run (fixed-seed
// pseudo-random numbers, no clock): 1000 recipes of 8 ingredients with nutrient tables,
// 50000 meal entries over about four and a half years (43 % portions of a recipe with 8
// shopping ingredients, 57 % packaged products), 10000 weighings on consecutive days, a filled
// profile and a shopping-list range with a few ticked lines. Encoded pretty printed it is
// about 49 MB (47 MiB).
//
// `scale` shrinks the data set proportionally: recipes, entries and weighings are each
// multiplied by it and rounded (at least one recipe); the day range of the entries stays the
// same, so a smaller scale gives fewer entries per day. Values above 1 are treated as 1, so
// the result always keeps every limit of a stored data set.
Backup largeDiary(double scale = 1.0);
