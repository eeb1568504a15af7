#pragma once

#include "sqldatabase.h"

#include <memory>
#include <string>

// A connection to the service's database: PostgreSQL for an address beginning with
// "postgresql://" or "postgres://" (a libpq URI), otherwise the SQLite file at that path.
std::expected<std::unique_ptr<SqlDatabase>, SqlError> openDatabase(const std::string& address);
