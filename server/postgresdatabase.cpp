/*
 * Runs SQL on one PostgreSQL connection through libpq. execute() has prepared() supply a
 * server-side statement, sends the parameters as text and converts the rows into SqlValues;
 * begin(), commit() and rollback() go through it as well. Failures come back as SqlError, and a
 * lost connection is reopened for the next call, without repeating the failed one.
 */
#include "postgresdatabase.h"

#include <charconv>
#include <cstring>
#include <libpq-fe.h>

namespace {

// Type ids of PostgreSQL's integer types (pg_type.h), whose values are read as integers.
constexpr Oid int8Type = 20;
constexpr Oid int2Type = 21;
constexpr Oid int4Type = 23;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Notices ("relation already exists, skipping") are no failures; nothing is printed.
void ignoreNotice(void*, const char*) {}

// libpq ends its messages with a newline, which would break up a log line.
std::string trimmed(const char* message) {
    std::string text(message ? message : "");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

std::expected<std::unique_ptr<PostgresDatabase>, SqlError>
PostgresDatabase::open(const std::string& address) {
    // The object owns the connection from here on, so the early returns below close it through the
    // destructor. libpq returns null only when out of memory; other failures show in the status.
    std::unique_ptr<PostgresDatabase> database(new PostgresDatabase(PQconnectdb(address.c_str())));
    if (!database->m_connection)
        return std::unexpected(SqlError{"PostgreSQL: out of memory"});
    if (PQstatus(database->m_connection) != CONNECTION_OK)
        return std::unexpected(database->error());
    PQsetNoticeProcessor(database->m_connection, ignoreNotice, nullptr);
    if (PQsetClientEncoding(database->m_connection, "UTF8") != 0)
        return std::unexpected(database->error());
    return database;
}

PostgresDatabase::~PostgresDatabase() {
    PQfinish(m_connection);
}

SqlError PostgresDatabase::error() const {
    return {"PostgreSQL: " + trimmed(PQerrorMessage(m_connection))};
}

// Prepared statements belong to the server's session. After a reset the new session knows none of
// them, so the remembered names must go too.
void PostgresDatabase::recover() {
    if (PQstatus(m_connection) == CONNECTION_OK)
        return;
    PQreset(m_connection);
    m_statements.clear();
}

// Prepares each SQL text once per session and returns its name from then on. The exact text is the
// key, so values belong in parameters: written into the SQL, they would add a statement each time.
std::expected<std::string, SqlError> PostgresDatabase::prepared(std::string_view sql) {
    const std::string text(sql);
    if (const auto found = m_statements.find(text); found != m_statements.end())
        return found->second;
    // Names run s1, s2, s3. Entries are only ever removed all together, so the count plus one is
    // unused; a failed statement is not entered and its name is free again.
    std::string name(1, 's');
    name += std::to_string(m_statements.size() + 1);
    // The parameters' types are inferred from the statement.
    const Result result(PQprepare(m_connection, name.c_str(), text.c_str(), 0, nullptr));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        return std::unexpected(
            SqlError{"PostgreSQL: " + trimmed(PQresultErrorMessage(result.get()))});
    m_statements.emplace(text, name);
    return name;
}

std::expected<SqlResult, SqlError>
PostgresDatabase::execute(std::string_view sql, const std::vector<SqlValue>& parameters) {
    // Copies the message before recover(), because a reset replaces the connection's message.
    auto fail = [this](const PGresult* result) {
        SqlError failure{"PostgreSQL: " + trimmed(result ? PQresultErrorMessage(result)
                                                         : PQerrorMessage(m_connection))};
        recover();
        return std::unexpected(std::move(failure));
    };

    const auto name = prepared(sql);
    if (!name) {
        recover();
        return std::unexpected(name.error());
    }

    // Every value goes as text; integers in decimal.
    std::vector<std::string> numbers(parameters.size());
    // A pointer left null is sent as SQL NULL. The pointers into `numbers` stay valid because that
    // vector has its full size from the start.
    std::vector<const char*> values(parameters.size(), nullptr);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (const auto* integer = std::get_if<std::int64_t>(&parameters[i]))
            values[i] = (numbers[i] = std::to_string(*integer)).c_str();
        else if (const auto* text = std::get_if<std::string>(&parameters[i]))
            values[i] = text->c_str();
    }
    const Result result(PQexecPrepared(m_connection, name->c_str(), int(values.size()),
                                       values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        return fail(result.get());

    SqlResult rows;
    const int columns = PQnfields(result.get());
    const int count = PQntuples(result.get());
    rows.rows.reserve(std::size_t(count));
    for (int r = 0; r < count; ++r) {
        auto& row = rows.rows.emplace_back();
        row.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c) {
            // Must come before reading the value: libpq returns an empty string for NULL, which
            // would look like empty text.
            if (PQgetisnull(result.get(), r, c)) {
                row.emplace_back(std::monostate{});
                continue;
            }
            const char* text = PQgetvalue(result.get(), r, c);
            const std::size_t length = std::size_t(PQgetlength(result.get(), r, c));
            const Oid type = PQftype(result.get(), c);
            if (type == int8Type || type == int4Type || type == int2Type) {
                std::int64_t number = 0;
                std::from_chars(text, text + length, number);
                row.emplace_back(number);
            } else {
                row.emplace_back(std::string(text, length));
            }
        }
    }
    // Holds "3" after an UPDATE of three rows, and is empty for commands without a count, which
    // leaves `affected` as it was.
    const char* affected = PQcmdTuples(result.get());
    std::from_chars(affected, affected + std::strlen(affected), rows.affected);
    return rows;
}

std::expected<void, SqlError> PostgresDatabase::begin() {
    if (const auto done = execute("BEGIN"); !done)
        return std::unexpected(done.error());
    return {};
}

std::expected<void, SqlError> PostgresDatabase::commit() {
    if (const auto done = execute("COMMIT"); !done)
        return std::unexpected(done.error());
    return {};
}

void PostgresDatabase::rollback() {
    // After a reset the new session has no transaction, and a ROLLBACK would have nothing to end.
    if (PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        (void)execute("ROLLBACK");
}
