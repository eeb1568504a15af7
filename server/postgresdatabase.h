#pragma once

#include "sqldatabase.h"

#include <memory>
#include <string>
#include <unordered_map>

struct pg_conn;

// A connection to a PostgreSQL database through libpq. Statements are prepared on the server
// once per connection. A connection that broke is reset after the failing statement, so the
// next one runs on a fresh connection (and prepares its statements again).
class PostgresDatabase final : public SqlDatabase {
public:
    // `address`: a libpq connection string or URI ("postgresql://user@host/db",
    // "postgresql:///db?host=/run/postgresql").
    static std::expected<std::unique_ptr<PostgresDatabase>, SqlError>
    open(const std::string& address);
    ~PostgresDatabase() override;
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    std::expected<SqlResult, SqlError>
    execute(std::string_view sql, const std::vector<SqlValue>& parameters = {}) override;
    std::expected<void, SqlError> begin() override;
    std::expected<void, SqlError> commit() override;
    void rollback() override;

private:
    explicit PostgresDatabase(pg_conn* connection) : m_connection(connection) {}
    std::expected<std::string, SqlError> prepared(std::string_view sql);
    SqlError error() const;
    // Starts over on a new connection when this one broke.
    void recover();

    pg_conn* m_connection;
    std::unordered_map<std::string, std::string> m_statements; // text → prepared name
};
