#pragma once

#include <QString>
#include <optional>

// The estimated daily energy requirement (kcal per day), a suggested goal and a note.
struct EnergyEstimate {
    std::optional<double> maintenance;
    std::optional<double> goal;
    QString note;

    bool operator==(const EnergyEstimate&) const = default;
};
