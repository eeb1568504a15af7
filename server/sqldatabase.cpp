/*
 * Converts a stored column value to the type the caller asks for, whichever of the three kinds the
 * adapter delivered; a row or column out of range throws.
 */
#include "sqldatabase.h"

#include <charconv>

std::string SqlResult::text(std::size_t row, std::size_t column) const {
    const SqlValue& value = rows.at(row).at(column);
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return std::to_string(*number);
    return {};
}

std::int64_t SqlResult::integer(std::size_t row, std::size_t column) const {
    const SqlValue& value = rows.at(row).at(column);
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return *number;
    // from_chars leaves this 0 when the text does not start with a number or the number overflows;
    // "42" gives 42.
    std::int64_t number = 0;
    if (const auto* text = std::get_if<std::string>(&value))
        std::from_chars(text->data(), text->data() + text->size(), number);
    return number;
}
