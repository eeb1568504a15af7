#pragma once

#include "dates.h"

// One weighing: the day and the body weight in kg.
struct Measurement {
    DayKey date;
    double weight = 0;

    bool operator==(const Measurement&) const = default;
};
