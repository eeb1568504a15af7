#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One connection to an SQL database, as the store needs it: statements with positional
// placeholders $1, $2, … (the same text on every adapter), values that are NULL, 64-bit
// integers or UTF-8 text, and transactions. A connection serves one thread at a time.

// A parameter or a column value: NULL, an integer or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;

struct SqlError {
    std::string message; // the database's own words, for the operator's log
};

// The rows a statement returned, and for INSERT, UPDATE and DELETE the rows it changed.
struct SqlResult {
    std::vector<std::vector<SqlValue>> rows;
    std::int64_t affected = 0;

    bool empty() const { return rows.empty(); }
    // The column as text; an integer is written in decimal, NULL is empty.
    std::string text(std::size_t row, std::size_t column) const;
    // The column as an integer; a text that is not one, and NULL, give 0.
    std::int64_t integer(std::size_t row, std::size_t column) const;
};

class SqlDatabase {
public:
    virtual ~SqlDatabase() = default;

    // Runs one statement. Each distinct text is prepared once per connection and reused.
    virtual std::expected<SqlResult, SqlError>
    execute(std::string_view sql, const std::vector<SqlValue>& parameters = {}) = 0;

    // A transaction that writes: on SQLite it takes the write lock at once, so two
    // connections never deadlock upgrading a read.
    virtual std::expected<void, SqlError> begin() = 0;
    virtual std::expected<void, SqlError> commit() = 0;
    // Ends the open transaction without its changes; nothing when none is open.
    virtual void rollback() = 0;
};
