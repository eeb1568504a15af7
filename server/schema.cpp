#include "schema.h"

#include <array>
#include <string_view>

namespace {

// Identifiers (accounts.id, friend_requests.id, inbox.id) are random and opaque; friend codes
// are unique; the account key is kept only as its SHA-256 digest. "created" is the time of
// the row in microseconds since 1970, which orders the lists a user sees.
constexpr std::array<std::string_view, 7> tables = {
    R"(CREATE TABLE IF NOT EXISTS accounts (
        id TEXT PRIMARY KEY,
        key_hash TEXT NOT NULL UNIQUE,
        code TEXT NOT NULL UNIQUE,
        name TEXT NOT NULL,
        created BIGINT NOT NULL))",
    // A friend request from sender to recipient, until the recipient answers it.
    R"(CREATE TABLE IF NOT EXISTS friend_requests (
        id TEXT PRIMARY KEY,
        sender TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        recipient TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        created BIGINT NOT NULL,
        UNIQUE (sender, recipient)))",
    R"(CREATE INDEX IF NOT EXISTS friend_requests_by_recipient
        ON friend_requests (recipient, created))",
    // A friendship is two rows, one from each side.
    R"(CREATE TABLE IF NOT EXISTS friendships (
        account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        friend TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        created BIGINT NOT NULL,
        PRIMARY KEY (account, friend)))",
    // Every delivery id a sender has used and whom it went to, kept after the recipe left the
    // inbox, so that a repeated delivery never puts a recipe there twice. The recipient is
    // NULL for deliveries made before layout 2.
    R"(CREATE TABLE IF NOT EXISTS deliveries (
        sender TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        delivery TEXT NOT NULL,
        created BIGINT NOT NULL,
        recipient TEXT,
        PRIMARY KEY (sender, delivery)))",
    // A recipe waiting for its recipient: its name for the list, the shared recipe as JSON.
    R"(CREATE TABLE IF NOT EXISTS inbox (
        id TEXT PRIMARY KEY,
        recipient TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        sender TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        recipe TEXT NOT NULL,
        created BIGINT NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS inbox_by_recipient ON inbox (recipient, created))",
};

std::expected<void, SqlError> createOrCheck(SqlDatabase& database) {
    const auto found = database.execute("SELECT version FROM schema_version");
    if (!found)
        return std::unexpected(found.error());
    if (!found->empty()) {
        const std::int64_t layout = found->integer(0, 0);
        if (layout > Schema::version)
            return std::unexpected(
                SqlError{"the database was written by a newer version of the service (layout " +
                         found->text(0, 0) + ")"});
        if (layout < 2) {
            if (const auto done =
                    database.execute("ALTER TABLE deliveries ADD COLUMN recipient TEXT");
                !done)
                return std::unexpected(done.error());
        }
        if (layout < Schema::version) {
            if (const auto done =
                    database.execute("UPDATE schema_version SET version = $1", {Schema::version});
                !done)
                return std::unexpected(done.error());
        }
        return {};
    }
    for (const std::string_view statement : tables)
        if (const auto done = database.execute(statement); !done)
            return std::unexpected(done.error());
    if (const auto done =
            database.execute("INSERT INTO schema_version (version) VALUES ($1)", {Schema::version});
        !done)
        return std::unexpected(done.error());
    return {};
}

std::expected<void, SqlError> attempt(SqlDatabase& database) {
    if (const auto begun = database.begin(); !begun)
        return begun;
    auto done =
        database.execute("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
    auto checked = done ? createOrCheck(database) : std::unexpected(done.error());
    if (!checked) {
        database.rollback();
        return checked;
    }
    return database.commit();
}

} // namespace

std::expected<void, SqlError> Schema::prepare(SqlDatabase& database) {
    // Two instances starting at once on an empty PostgreSQL database may both create the
    // tables; the one that loses fails once and then finds them.
    if (const auto done = attempt(database); done)
        return done;
    return attempt(database);
}
