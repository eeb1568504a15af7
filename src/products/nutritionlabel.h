#pragma once

#include "nutrients.h"

#include <QString>
#include <QStringList>
#include <optional>

// Values read from the text of a food package's nutrition table, per 100 g or 100 ml:
// "kcal" (energy in kcal, 0 to 1000) and the nutrients under their raw values (grams, 0 to
// 100). `unit` ("g" or "ml") is the basis the values refer to. When the column of the values
// per 100 g or 100 ml cannot be told, `ambiguous` is set and nothing else is.
struct NutritionLabel {
    std::optional<QString> unit;
    NutrientMap values;
    bool ambiguous = false;

    // Where a table's values stand: the basis (100 g or 100 ml), and whether the values
    // stand alone or beside a portion column, and on which side. Found in the lines that are
    // not value rows; `ambiguous` when they name two bases or a portion column apart from the
    // basis.
    struct Layout {
        std::optional<QString> unit;
        bool singleColumn = true;
        bool servingFirst = false;
        bool ambiguous = false;

        bool operator==(const Layout&) const = default;
    };

    // Reads the recognised lines of one table, top to bottom. Takes a value only when its
    // column is certain and its row holds exactly the expected number of figures; never fails.
    static NutritionLabel parse(const QStringList& lines);

    // The layout `parse` finds in `lines`.
    static Layout layout(const QStringList& lines);

    // Reads the value rows of `lines` in a layout found elsewhere (another reading of the
    // same table).
    static NutritionLabel parse(const QStringList& lines, const Layout& layout);

    bool operator==(const NutritionLabel&) const = default;
};
