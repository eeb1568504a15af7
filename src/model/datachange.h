#pragma once

#include <QtGlobal>
#include <optional>

// Which parts of the data set one change touched, so that a screen that shows only some of
// them can pass over the others.
struct DataChange {
    enum Part : unsigned {
        entries = 1,
        recipes = 2,
        profile = 4,
        weightLog = 8,
        shoppingList = 16,
        version = 32,
        all = 63,
    };
    unsigned parts = all;
    // Set when the change edited one entry in place: its position, which it keeps. The entry
    // may have another day or meal than before.
    std::optional<qsizetype> entry;

    bool touches(unsigned part) const { return (parts & part) != 0; }
    bool operator==(const DataChange&) const = default;
};
