#pragma once

#include "sqldatabase.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A user of the service: the public id friends know them by, the display name and the friend
// code.
struct Account {
    std::string id;
    std::string name;
    std::string code;

    bool operator==(const Account&) const = default;
};

// A confirmed friend (id: the friend's account id) or someone whose friend request waits for
// an answer (id: the request's id).
struct Person {
    std::string id;
    std::string name;

    bool operator==(const Person&) const = default;
};

// A recipe in an inbox: the item's id, the sender's display name, the recipe's name.
struct InboxEntry {
    std::string id;
    std::string sender;
    std::string name;

    bool operator==(const InboxEntry&) const = default;
};

// Everything a user sees of their friends: the lists in the order their entries came about.
struct Snapshot {
    Account me;
    std::vector<Person> friends;
    std::vector<Person> requests;
    std::vector<InboxEntry> inbox;

    bool operator==(const Snapshot&) const = default;
};

struct StoreOptions {
    // Recipes that may wait in one inbox; a delivery beyond that is refused.
    std::int64_t inboxCapacity = 200;
    // The time rows are stamped with, in microseconds since 1970; the system clock when
    // empty. The store makes the stamps of its own rows strictly increasing.
    std::function<std::int64_t()> clock;
};

// The service's data on one database connection (SqlDatabase), with the SQL written once for
// SQLite and PostgreSQL. The tables must exist (Schema::prepare). Every question about an
// object names the asking account, so an object of someone else is as unknown as one that
// does not exist. One store per connection, used by one thread at a time.
class Store {
public:
    template <typename T> using Result = std::expected<T, SqlError>;

    explicit Store(SqlDatabase& database, StoreOptions options = StoreOptions());

    // The account of the key with this SHA-256 digest (BearerKey::digest), if it has one.
    Result<std::optional<Account>> account(std::string_view keyDigest);
    // A new account for the key, with a fresh id and friend code. When the key has one
    // already (made meanwhile by another request), that one gets `name` instead.
    Result<Account> createAccount(std::string_view keyDigest, std::string_view name);
    Result<void> rename(std::string_view accountId, std::string_view name);

    Result<Snapshot> snapshot(const Account& me);

    enum class Invitation {
        sent,          // a request waits for the code's owner (also when it was sent before)
        becameFriends, // the owner had asked `me` already: now they are friends
        alreadyFriends,
        ownCode,
        unknownCode,
    };
    // A friend request from `me` to the owner of `code` (12 upper-case digits).
    Result<Invitation> invite(const Account& me, std::string_view code);
    // Answers a request sent to `me`; false when `me` has no such request.
    Result<bool> accept(const Account& me, std::string_view requestId);
    Result<bool> decline(const Account& me, std::string_view requestId);

    enum class Delivery {
        delivered,
        repeated,       // `me` used this delivery id before for this recipient: nothing new
        otherRecipient, // `me` used this delivery id before for someone else: nothing new
        notFriend,      // the recipient is no friend of `me` (or no account at all)
        inboxFull,
    };
    // Puts a recipe (`recipe`: its JSON, `name`: its name) into the inbox of the friend
    // `recipientId`, once per delivery id of `me`. (Deliveries recorded before layout 2 carry
    // no recipient; their ids count as repeated for any recipient.)
    Result<Delivery> deliver(const Account& me, std::string_view recipientId,
                             std::string_view deliveryId, std::string_view name,
                             std::string_view recipe);
    // The JSON of a recipe in the inbox of `me`.
    Result<std::optional<std::string>> recipe(const Account& me, std::string_view itemId);
    // Takes a recipe out of the inbox of `me`; false when it is not there.
    Result<bool> removeRecipe(const Account& me, std::string_view itemId);

private:
    // Runs `steps` in a transaction: committed when they succeed, rolled back otherwise.
    template <typename Steps> auto transaction(Steps steps) -> decltype(steps());
    Result<SqlResult> run(std::string_view sql, std::vector<SqlValue> parameters = {});
    Result<void> befriend(const std::string& a, const std::string& b);
    std::int64_t now();

    SqlDatabase& m_database;
    StoreOptions m_options;
    std::int64_t m_last = 0; // the last stamp given
};
