#pragma once

#include "sqldatabase.h"

// The tables of the friends service, in SQL that SQLite and PostgreSQL both run.
namespace Schema {

// The layout this program reads and writes. 2: deliveries record their recipient.
inline constexpr std::int64_t version = 2;

// Creates the tables when the database has none yet and records the version; brings an older
// layout up to this one. Fails when the database holds a newer layout than this program
// knows, or when it cannot be read.
std::expected<void, SqlError> prepare(SqlDatabase& database);

} // namespace Schema
