/*
 * Picks the driver by the address's prefix and returns its connection as a general SqlDatabase,
 * which the caller owns.
 */
#include "opendatabase.h"

#include "postgresdatabase.h"
#include "sqlitedatabase.h"

std::expected<std::unique_ptr<SqlDatabase>, SqlError> openDatabase(const std::string& address) {
    const bool postgres =
        address.starts_with("postgresql://") || address.starts_with("postgres://");
    if (postgres) {
        auto database = PostgresDatabase::open(address);
        if (!database)
            return std::unexpected(database.error());
        return std::unique_ptr<SqlDatabase>(std::move(*database));
    }
    // Anything without a PostgreSQL prefix lands here, so a mistyped scheme is treated as a file
    // path.
    auto database = SqliteDatabase::open(address);
    if (!database)
        return std::unexpected(database.error());
    return std::unique_ptr<SqlDatabase>(std::move(*database));
}
