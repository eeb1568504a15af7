#pragma once

#include "sqldatabase.h"

#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// A connection to one SQLite database file: write-ahead log (readers never wait for the
// writer), synchronous=FULL (a commit survives a power loss), foreign keys enforced, and up to
// 2 s of waiting for another connection's write lock before a statement fails. A new file is made
// readable by its owner only (SQLite gives its log files the same mode).
class SqliteDatabase final : public SqlDatabase {
public:
    static std::expected<std::unique_ptr<SqliteDatabase>, SqlError> open(const std::string& path);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    std::expected<SqlResult, SqlError>
    execute(std::string_view sql, const std::vector<SqlValue>& parameters = {}) override;
    std::expected<void, SqlError> begin() override;
    std::expected<void, SqlError> commit() override;
    void rollback() override;

private:
    explicit SqliteDatabase(sqlite3* connection) : m_connection(connection) {}
    std::expected<sqlite3_stmt*, SqlError> prepared(std::string_view sql);
    SqlError error() const;

    sqlite3* m_connection;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements; // by their text
};
