#pragma once

#include "sqldatabase.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// A connection to one SQLite database file: write-ahead log (readers never wait for the
// writer), synchronous=FULL (a commit survives a power loss), foreign keys enforced, and up to
// 2 s of waiting for another process's write lock before a statement fails. A new file is
// made readable by its owner only (SQLite gives its log files the same mode).
//
// SQLite lets one connection write at a time; the others poll for the lock with growing
// sleeps, which under load made single writes wait for a second. So the connections of one
// process to one file take turns on a mutex instead, and only another process's writer is
// waited for by polling.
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
    SqliteDatabase(sqlite3* connection, std::shared_ptr<std::mutex> writer)
        : m_connection(connection), m_writer(std::move(writer)),
          m_writing(*m_writer, std::defer_lock) {}
    std::expected<sqlite3_stmt*, SqlError> prepared(std::string_view sql);
    SqlError error() const;

    sqlite3* m_connection;
    std::shared_ptr<std::mutex> m_writer;   // shared by this process's connections to the file
    std::unique_lock<std::mutex> m_writing; // held from begin() to commit() or rollback()
    std::unordered_map<std::string, sqlite3_stmt*> m_statements; // by their text
};
