#include "sqlitedatabase.h"

#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Resets a statement when a run of it ends, however it ends.
struct Reset {
    // Borrowed from the cache, which finalizes it later.
    sqlite3_stmt* statement;
    ~Reset() {
        sqlite3_reset(statement);
        // Resetting keeps the bindings, and text is bound without a copy, so they are cleared
        // before the caller's parameters go away.
        sqlite3_clear_bindings(statement);
    }
};

SqlValue column(sqlite3_stmt* statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL:
        return std::monostate{};
    case SQLITE_INTEGER:
        return std::int64_t(sqlite3_column_int64(statement, index));
    default: {
        // The text is fetched before its length, because this call may convert the value and the
        // length must be that of the converted text. Floating-point numbers and blobs also come
        // this way.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        return std::string(text ? text : "", std::size_t(sqlite3_column_bytes(statement, index)));
    }
    }
}

// The writers' mutex of the file at `path`, the same for every connection of this process.
std::shared_ptr<std::mutex> writerOf(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<std::mutex>> writers;
    std::error_code error;
    const std::string key = std::filesystem::weakly_canonical(path, error).string();
    const std::lock_guard lock(mutex);
    std::weak_ptr<std::mutex>& known = writers[error ? path : key];
    auto writer = known.lock();
    if (!writer)
        known = writer = std::make_shared<std::mutex>();
    return writer;
}

} // namespace

std::expected<std::unique_ptr<SqliteDatabase>, SqlError>
SqliteDatabase::open(const std::string& path) {
    // A new file starts private; SQLite would follow the umask.
    if (const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    sqlite3* connection = nullptr;
    const int status =
        sqlite3_open_v2(path.c_str(), &connection,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(connection, writerOf(path)));
    if (status != SQLITE_OK)
        return std::unexpected(database->error());
    sqlite3_busy_timeout(connection, 2000);
    // FULL: every commit is on the disk before the answer that confirms it goes out, also
    // when the machine loses power (NORMAL would survive only a killed process).
    for (const char* pragma :
         {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"})
        if (sqlite3_exec(connection, pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
            return std::unexpected(database->error());
    return database;
}

SqliteDatabase::~SqliteDatabase() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [text, statement] : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close(m_connection);
}

SqlError SqliteDatabase::error() const {
    return {m_connection ? sqlite3_errmsg(m_connection) : "SQLite: out of memory"};
}

std::expected<sqlite3_stmt*, SqlError> SqliteDatabase::prepared(std::string_view sql) {
    const std::string text(sql);
    if (const auto found = m_statements.find(text); found != m_statements.end())
        return found->second;
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in the text is compiled, as no tail pointer is taken. A failed
    // compilation is not cached, so the same text is tried again next time.
    if (sqlite3_prepare_v3(m_connection, text.data(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK)
        return std::unexpected(error());
    m_statements.emplace(text, statement);
    return statement;
}

std::expected<SqlResult, SqlError>
SqliteDatabase::execute(std::string_view sql, const std::vector<SqlValue>& parameters) {
    const auto statement = prepared(sql);
    if (!statement)
        return std::unexpected(statement.error());
    sqlite3_stmt* s = *statement;
    // A write outside a transaction takes its turn for this statement alone.
    std::unique_lock<std::mutex> turn(*m_writer, std::defer_lock);
    if (!m_writing.owns_lock() && !sqlite3_stmt_readonly(s))
        turn.lock();
    const Reset reset{s};

    // SQLite numbers "$n" placeholders in the order they appear; they are bound by name, so
    // "$2 … $1" means what it says.
    for (int index = 1; index <= sqlite3_bind_parameter_count(s); ++index) {
        const char* name = sqlite3_bind_parameter_name(s, index);
        std::size_t number = 0;
        if (!name || name[0] != '$' ||
            std::from_chars(name + 1, name + std::char_traits<char>::length(name), number).ec !=
                std::errc() ||
            number < 1 || number > parameters.size())
            return std::unexpected(SqlError{"SQLite: unbound parameter in: " + std::string(sql)});
        const SqlValue& value = parameters[number - 1];
        int status = SQLITE_OK;
        if (const auto* integer = std::get_if<std::int64_t>(&value))
            status = sqlite3_bind_int64(s, index, *integer);
        else if (const auto* text = std::get_if<std::string>(&value))
            status = sqlite3_bind_text(s, index, text->data(), int(text->size()), SQLITE_STATIC);
        else
            status = sqlite3_bind_null(s, index);
        if (status != SQLITE_OK)
            return std::unexpected(error());
    }

    SqlResult result;
    const int columns = sqlite3_column_count(s);
    for (;;) {
        const int status = sqlite3_step(s);
        if (status == SQLITE_DONE)
            break;
        if (status != SQLITE_ROW)
            return std::unexpected(error());
        auto& row = result.rows.emplace_back();
        row.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(column(s, c));
    }
    // The count of a reading statement would be the last writing one's.
    if (!sqlite3_stmt_readonly(s))
        result.affected = sqlite3_changes64(m_connection);
    return result;
}

std::expected<void, SqlError> SqliteDatabase::begin() {
    if (!m_writing.owns_lock())
        m_writing.lock();
    if (const auto done = execute("BEGIN IMMEDIATE"); !done) {
        m_writing.unlock();
        return std::unexpected(done.error());
    }
    return {};
}

std::expected<void, SqlError> SqliteDatabase::commit() {
    const auto done = execute("COMMIT");
    // A failed commit leaves the transaction open for rollback(), which ends the turn.
    if (!done)
        return std::unexpected(done.error());
    if (m_writing.owns_lock())
        m_writing.unlock();
    return {};
}

void SqliteDatabase::rollback() {
    if (!sqlite3_get_autocommit(m_connection))
        (void)execute("ROLLBACK");
    if (m_writing.owns_lock())
        m_writing.unlock();
}
