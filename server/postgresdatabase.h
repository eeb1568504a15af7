#pragma once

#include "sqldatabase.h"

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

struct pg_conn;
struct pg_result;

// A connection to a PostgreSQL database through libpq. Statements are prepared on the server
// once per connection.
//
// Nothing waits without bound, also when the database hangs (a stopped server, a network
// partition): the connection is made within `connect_timeout` (2 s), TCP keepalives notice a
// peer that went away, the server ends a statement after `statement_timeout` (2 s), and the
// client gives up on an answer after 3 s. A connection that broke or timed out is dropped;
// the next statement connects anew (preparing its statements again), at most once a second;
// in between, statements fail at once with the reason of the last failure.
class PostgresDatabase final : public SqlDatabase {
public:
    // `address`: a libpq connection string or URI ("postgresql://user@host/db",
    // "postgresql:///db?host=/run/postgresql"); what it sets itself (connect_timeout, say)
    // takes precedence over the defaults above.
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
    explicit PostgresDatabase(std::string address) : m_address(std::move(address)) {}
    // A working connection, made anew when there is none.
    std::expected<void, SqlError> connect();
    // Drops the connection after a failure with `reason`.
    SqlError drop(SqlError reason);
    // Drops the connection after a failure that libpq reports on the connection itself.
    SqlError lost();
    // The one result of the command just sent, waiting at most the answer time.
    std::expected<std::unique_ptr<pg_result, void (*)(pg_result*)>, SqlError> outcome();
    std::expected<std::string, SqlError> prepared(std::string_view sql);

    std::string m_address;
    pg_conn* m_connection = nullptr;
    std::chrono::steady_clock::time_point m_retry{}; // no new connection before
    SqlError m_lastFailure;
    std::unordered_map<std::string, std::string> m_statements; // text → prepared name
};
