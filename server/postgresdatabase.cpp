/*
 * Runs SQL on one PostgreSQL session through libpq's asynchronous calls, so that the wait for an
 * answer can be cut off. A statement passes through connect(), prepared() and the send in
 * execute(), and outcome() collects the answer to each command sent. A broken or silent connection
 * ends in drop(), which closes it and leaves the reason and the earliest time of the next attempt
 * to connect(); a statement that the server merely rejects leaves the session open. Nothing here
 * locks, so callers must not use one object from two threads at once.
 */
#include "postgresdatabase.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>

namespace {

// Type ids of PostgreSQL's integer types (pg_type.h), whose values are read as integers.
constexpr Oid int8Type = 20;
constexpr Oid int2Type = 21;
constexpr Oid int4Type = 23;

using namespace std::chrono_literals;
// How long the client waits for the answer to one statement; a little longer than the
// server's own statement_timeout, so that a slow statement is ended by the server first.
constexpr auto answerTime = 3s;
// Between two attempts to connect after a failure.
constexpr auto retryPause = 1s;

void clear(PGresult* result) {
    PQclear(result);
}
using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Notices ("relation already exists, skipping") are no failures; nothing is printed.
void ignoreNotice(void*, const char*) {}

std::string trimmed(const char* message) {
    std::string text(message ? message : "");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

SqlError failure(const std::string& reason) {
    return {"PostgreSQL: " + (reason.empty() ? std::string("connection lost") : reason)};
}

} // namespace

std::expected<std::unique_ptr<PostgresDatabase>, SqlError>
PostgresDatabase::open(const std::string& address) {
    std::unique_ptr<PostgresDatabase> database(new PostgresDatabase(address));
    if (const auto connected = database->connect(); !connected)
        return std::unexpected(connected.error());
    return database;
}

PostgresDatabase::~PostgresDatabase() {
    if (m_connection)
        PQfinish(m_connection);
}

std::expected<void, SqlError> PostgresDatabase::connect() {
    if (m_connection)
        return {};
    // After a drop at 10.0 s, calls before 11.0 s fail here at once with the stored reason,
    // instead of each waiting out connect_timeout.
    if (std::chrono::steady_clock::now() < m_retry)
        return std::unexpected(m_lastFailure);
    // The defaults come first: the address, expanded in place of dbname, overrides them.
    const std::array<const char*, 9> keys = {
        "connect_timeout",     "keepalives",       "keepalives_idle",
        "keepalives_interval", "keepalives_count", "tcp_user_timeout",
        "client_encoding",     "dbname",           nullptr};
    const std::array<const char*, 9> values = {
        "2", "1", "5", "2", "2", "5000", "UTF8", m_address.c_str(), nullptr};
    PGconn* connection = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!connection)
        return std::unexpected(drop(failure("out of memory")));
    // libpq hands back an object even for a failed attempt, and it must be freed. Stored first, it
    // lets lost() read its message and drop() finish it.
    m_connection = connection;
    if (PQstatus(connection) != CONNECTION_OK)
        return std::unexpected(lost());
    PQsetNoticeProcessor(connection, ignoreNotice, nullptr);
    m_statements.clear();
    // The server ends what runs too long, and what holds a transaction open without need.
    if (PQsendQuery(connection, "SET statement_timeout = 2000; SET lock_timeout = 2000; "
                                "SET idle_in_transaction_session_timeout = 10000") != 1)
        return std::unexpected(lost());
    // Three SETs give three results. An error stops the rest of them, so PGRES_COMMAND_OK on the
    // last result shows that all three took effect.
    const auto set = outcome();
    if (!set)
        return std::unexpected(set.error());
    if (PQresultStatus(set->get()) != PGRES_COMMAND_OK)
        return std::unexpected(drop(failure(trimmed(PQresultErrorMessage(set->get())))));
    return {};
}

SqlError PostgresDatabase::drop(SqlError reason) {
    if (m_connection)
        PQfinish(m_connection);
    // Null makes the next connect() open a new session. The prepared names ended with the old one,
    // so the map must be emptied too.
    m_connection = nullptr;
    m_statements.clear();
    m_retry = std::chrono::steady_clock::now() + retryPause;
    m_lastFailure = reason;
    return reason;
}

SqlError PostgresDatabase::lost() {
    // The message belongs to the connection, so it is copied into the SqlError before drop() frees
    // it.
    return drop(failure(trimmed(PQerrorMessage(m_connection))));
}

std::expected<Result, SqlError> PostgresDatabase::outcome() {
    // One deadline covers sending and receiving together, so an answer that trickles in cannot
    // extend the wait with each piece.
    const auto deadline = std::chrono::steady_clock::now() + answerTime;
    auto wait = [&](short events) -> bool {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd socket{PQsocket(m_connection), events, 0};
        const int ready = ::poll(&socket, 1, int(left.count()));
        // An interrupted poll counts as ready: the callers loop, find nothing new and wait again
        // for what is left of the time.
        return ready > 0 || (ready < 0 && errno == EINTR);
    };
    const auto timedOut = [&] {
        return drop(failure("no answer within " + std::to_string(answerTime.count()) + " s"));
    };
    // Whatever of the command is still buffered goes out first.
    for (int flushed; (flushed = PQflush(m_connection)) != 0;) {
        if (flushed < 0)
            return std::unexpected(lost());
        // Reading matters while sending too: a server blocked on writing to us would stop taking
        // our data, and both sides would stall.
        if (!wait(POLLIN | POLLOUT))
            return std::unexpected(timedOut());
        if (PQconsumeInput(m_connection) != 1)
            return std::unexpected(lost());
    }
    Result result(nullptr, clear);
    for (;;) {
        while (PQisBusy(m_connection)) {
            if (!wait(POLLIN))
                return std::unexpected(timedOut());
            if (PQconsumeInput(m_connection) != 1)
                return std::unexpected(lost());
        }
        // Results must be fetched until null comes back, or libpq refuses the next command on this
        // connection.
        Result next(PQgetResult(m_connection), clear);
        if (!next)
            break;
        // Of several results (a failed one ends the command) the last counts.
        result = std::move(next);
    }
    if (!result)
        return std::unexpected(lost());
    return result;
}

std::expected<std::string, SqlError> PostgresDatabase::prepared(std::string_view sql) {
    const std::string text(sql);
    if (const auto found = m_statements.find(text); found != m_statements.end())
        return found->second;
    // Names count up with the map: "s1", "s2" and so on. A rejected statement is not entered and
    // does not exist on the server, so its name can be used again.
    std::string name(1, 's');
    name += std::to_string(m_statements.size() + 1);
    // The parameters' types are inferred from the statement.
    if (PQsendPrepare(m_connection, name.c_str(), text.c_str(), 0, nullptr) != 1)
        return std::unexpected(lost());
    const auto result = outcome();
    if (!result)
        return std::unexpected(result.error());
    if (PQresultStatus(result->get()) != PGRES_COMMAND_OK)
        return std::unexpected(failure(trimmed(PQresultErrorMessage(result->get()))));
    m_statements.emplace(text, name);
    return name;
}

std::expected<SqlResult, SqlError>
PostgresDatabase::execute(std::string_view sql, const std::vector<SqlValue>& parameters) {
    if (const auto connected = connect(); !connected)
        return std::unexpected(connected.error());
    const auto name = prepared(sql);
    if (!name)
        return std::unexpected(name.error());

    // Every value goes as text; integers in decimal.
    std::vector<std::string> numbers(parameters.size());
    // Entries left null are sent as SQL NULL, which is how std::monostate travels. `numbers` has
    // its full size beforehand, so the pointers into its strings stay valid until the send.
    std::vector<const char*> values(parameters.size(), nullptr);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (const auto* integer = std::get_if<std::int64_t>(&parameters[i]))
            values[i] = (numbers[i] = std::to_string(*integer)).c_str();
        else if (const auto* text = std::get_if<std::string>(&parameters[i]))
            values[i] = text->c_str();
    }
    // The final 0 asks for results as text, which the parsing below relies on.
    if (PQsendQueryPrepared(m_connection, name->c_str(), int(values.size()), values.data(), nullptr,
                            nullptr, 0) != 1)
        return std::unexpected(lost());
    const auto answered = outcome();
    if (!answered)
        return std::unexpected(answered.error());
    const PGresult* result = answered->get();
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        SqlError error = failure(trimmed(PQresultErrorMessage(result)));
        if (PQstatus(m_connection) != CONNECTION_OK)
            return std::unexpected(drop(std::move(error)));
        return std::unexpected(std::move(error));
    }

    SqlResult rows;
    const int columns = PQnfields(result);
    const int count = PQntuples(result);
    rows.rows.reserve(std::size_t(count));
    for (int r = 0; r < count; ++r) {
        auto& row = rows.rows.emplace_back();
        row.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c) {
            // PQgetvalue gives an empty string for NULL as well, so only this test tells the two
            // apart.
            if (PQgetisnull(result, r, c)) {
                row.emplace_back(std::monostate{});
                continue;
            }
            const char* text = PQgetvalue(result, r, c);
            const std::size_t length = std::size_t(PQgetlength(result, r, c));
            const Oid type = PQftype(result, c);
            // "42" from a BIGINT column becomes the integer 42, while sum() over BIGINT is of type
            // numeric and stays text.
            if (type == int8Type || type == int4Type || type == int2Type) {
                std::int64_t number = 0;
                std::from_chars(text, text + length, number);
                row.emplace_back(number);
            } else {
                row.emplace_back(std::string(text, length));
            }
        }
    }
    // The count arrives as text, "3" for an UPDATE of three rows. For commands without a count it
    // is empty, and rows.affected keeps its initial value.
    const char* affected = PQcmdTuples(const_cast<PGresult*>(result));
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
    // After a drop the server discards the open transaction by itself, and a ROLLBACK would first
    // have to open a new connection. When idle, there is nothing to undo.
    if (m_connection && PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        (void)execute("ROLLBACK");
}
