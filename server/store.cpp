/*
 * Carries out the service's operations on accounts, friend requests, friendships and inboxes as
 * SQL statements on one connection. Each statement goes through run(), and its rows or its count
 * of changed rows decide the outcome; a database error is passed up as the unexpected value, while
 * refusals such as an unknown code are ordinary results. invite(), accept() and deliver() check
 * first and then write, so they run inside transaction(). The stamps from now() give lists their
 * order, with ids breaking ties.
 */
#include "store.h"

#include "bearerkey.h"
#include "friendcode.h"
#include "randomtext.h"

#include <algorithm>
#include <chrono>

namespace {

// SqlValue holds std::string, which a string_view does not convert to implicitly, so view
// arguments are copied here before they are bound.
std::string text(std::string_view view) {
    return std::string(view);
}

// Fresh ids and codes collide so rarely that a few attempts are always enough; more would
// only hide a broken random source.
constexpr int createAttempts = 8;

} // namespace

// Only a reference to the database is kept, so the connection must outlive the store.
Store::Store(SqlDatabase& database, StoreOptions options)
    : m_database(database), m_options(std::move(options)) {}

// Gives the larger of the clock's time and the last stamp plus one. With a last stamp of 1000, a
// clock reading of 1000 or 990 gives 1001, and one of 1500 gives 1500. The order holds within this
// store only: m_last starts at 0 and is not shared with stores on other connections.
std::int64_t Store::now() {
    using namespace std::chrono;
    const std::int64_t time =
        m_options.clock
            ? m_options.clock()
            : duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Rows made one after the other keep their order, also within one tick of the clock.
    m_last = std::max(time, m_last + 1);
    return m_last;
}

// The element at index 0 is bound to $1, index 1 to $2, and so on. `parameters` lives until
// execute() returns, which SqliteDatabase relies on: it binds texts without copying them.
Store::Result<SqlResult> Store::run(std::string_view sql, std::vector<SqlValue> parameters) {
    return m_database.execute(sql, parameters);
}

// `steps` must return a Result. Only an error in it rolls back; a refusal such as
// Delivery::notFriend counts as success and commits, so steps must not write before returning a
// refusal unless that write is to stay. Steps must not call transaction() again, since SQLite
// refuses a BEGIN inside an open transaction.
template <typename Steps> auto Store::transaction(Steps steps) -> decltype(steps()) {
    if (const auto begun = m_database.begin(); !begun)
        return std::unexpected(begun.error());
    auto result = steps();
    if (!result) {
        m_database.rollback();
        return result;
    }
    // A failed commit can leave the transaction open. Without the rollback, a SqliteDatabase would
    // keep the writers' mutex and block the process's other connections to the file.
    if (const auto committed = m_database.commit(); !committed) {
        m_database.rollback();
        return std::unexpected(committed.error());
    }
    return result;
}

Store::Result<std::optional<Account>> Store::account(std::string_view keyDigest) {
    const auto found =
        run("SELECT id, name, code, key_hash FROM accounts WHERE key_hash = $1", {text(keyDigest)});
    if (!found)
        return std::unexpected(found.error());
    // A key without an account is a successful, empty answer, distinct from the database error
    // above. A row found by the query must also pass sameSecret() on its stored digest.
    if (found->empty() || !BearerKey::sameSecret(found->text(0, 3), keyDigest))
        return std::optional<Account>();
    return Account{found->text(0, 0), found->text(0, 1), found->text(0, 2)};
}

// The insert skips a row that conflicts, and `affected` tells whether it went in. If it did not,
// looking up the key separates the two cases: an account found means the key was taken, none means
// the id or code was, and the next round draws new ones. The statements run without a common
// transaction.
Store::Result<Account> Store::createAccount(std::string_view keyDigest, std::string_view name) {
    for (int attempt = 0; attempt < createAttempts; ++attempt) {
        Account account{RandomText::id(), text(name), FriendCode::generate()};
        const auto inserted = run("INSERT INTO accounts (id, key_hash, code, name, created) "
                                  "VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING",
                                  {account.id, text(keyDigest), account.code, account.name, now()});
        if (!inserted)
            return std::unexpected(inserted.error());
        if (inserted->affected == 1)
            return account;
        // Taken: the key (by a request that came first) or, rarely, the id or the code.
        auto existing = this->account(keyDigest);
        if (!existing)
            return std::unexpected(existing.error());
        // The account was read before the rename, so the new name is also put into the copy that
        // is returned.
        if (*existing) {
            if (const auto renamed = rename((*existing)->id, name); !renamed)
                return std::unexpected(renamed.error());
            (*existing)->name = text(name);
            return **existing;
        }
    }
    return std::unexpected(SqlError{"no free account id or friend code found"});
}

// An id without an account changes no row and still counts as success.
Store::Result<void> Store::rename(std::string_view accountId, std::string_view name) {
    const auto done =
        run("UPDATE accounts SET name = $1 WHERE id = $2", {text(name), text(accountId)});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

// Three separate reads without a transaction, so a change made by another connection in between
// can show in a later list and not in an earlier one. If one read fails, no partial snapshot is
// returned.
Store::Result<Snapshot> Store::snapshot(const Account& me) {
    Snapshot snapshot{me, {}, {}, {}};
    const auto friends = run("SELECT a.id, a.name FROM friendships f "
                             "JOIN accounts a ON a.id = f.friend "
                             "WHERE f.account = $1 ORDER BY f.created, a.id",
                             {me.id});
    if (!friends)
        return std::unexpected(friends.error());
    for (std::size_t r = 0; r < friends->rows.size(); ++r)
        snapshot.friends.push_back({friends->text(r, 0), friends->text(r, 1)});

    const auto requests = run("SELECT r.id, a.name FROM friend_requests r "
                              "JOIN accounts a ON a.id = r.sender "
                              "WHERE r.recipient = $1 ORDER BY r.created, r.id",
                              {me.id});
    if (!requests)
        return std::unexpected(requests.error());
    for (std::size_t r = 0; r < requests->rows.size(); ++r)
        snapshot.requests.push_back({requests->text(r, 0), requests->text(r, 1)});

    // The sender's name comes from the account and follows a rename; the recipe's name is the one
    // stored with the delivery.
    const auto inbox = run("SELECT i.id, a.name, i.name FROM inbox i "
                           "JOIN accounts a ON a.id = i.sender "
                           "WHERE i.recipient = $1 ORDER BY i.created, i.id",
                           {me.id});
    if (!inbox)
        return std::unexpected(inbox.error());
    for (std::size_t r = 0; r < inbox->rows.size(); ++r)
        snapshot.inbox.push_back({inbox->text(r, 0), inbox->text(r, 1), inbox->text(r, 2)});
    return snapshot;
}

// A friendship is two rows, one per direction, so queries need to look only at `account`. For A
// and B at time 5 the rows are (A, B, 5) and (B, A, 5). Rows that exist already keep their old
// stamp. Callers run this inside their transaction, together with the removal of the request.
Store::Result<void> Store::befriend(const std::string& a, const std::string& b) {
    const auto done = run("INSERT INTO friendships (account, friend, created) "
                          "VALUES ($1, $2, $3), ($2, $1, $3) ON CONFLICT DO NOTHING",
                          {a, b, now()});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

Store::Result<Store::Invitation> Store::invite(const Account& me, std::string_view code) {
    return transaction([&]() -> Result<Invitation> {
        const auto owner = run("SELECT id FROM accounts WHERE code = $1", {text(code)});
        if (!owner)
            return std::unexpected(owner.error());
        if (owner->empty())
            return Invitation::unknownCode;
        const std::string other = owner->text(0, 0);
        if (other == me.id)
            return Invitation::ownCode;

        const auto friends =
            run("SELECT 1 FROM friendships WHERE account = $1 AND friend = $2", {me.id, other});
        if (!friends)
            return std::unexpected(friends.error());
        if (!friends->empty())
            return Invitation::alreadyFriends;

        // The other one asked first: asking back is as good as accepting.
        const auto answered =
            run("DELETE FROM friend_requests WHERE sender = $1 AND recipient = $2", {other, me.id});
        if (!answered)
            return std::unexpected(answered.error());
        // The deletion doubles as the test for a request from the other side. If befriend() then
        // fails, the rollback brings that request back.
        if (answered->affected > 0) {
            if (const auto done = befriend(me.id, other); !done)
                return std::unexpected(done.error());
            return Invitation::becameFriends;
        }

        // The count of inserted rows is not looked at, so a request that already waits is also
        // answered with `sent`.
        const auto sent = run("INSERT INTO friend_requests (id, sender, recipient, created) "
                              "VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING",
                              {RandomText::id(), me.id, other, now()});
        if (!sent)
            return std::unexpected(sent.error());
        return Invitation::sent;
    });
}

// DELETE with RETURNING finds, checks and removes the request in one statement. Accepting the same
// request twice therefore gives false the second time.
Store::Result<bool> Store::accept(const Account& me, std::string_view requestId) {
    return transaction([&]() -> Result<bool> {
        const auto request = run("DELETE FROM friend_requests WHERE id = $1 AND recipient = $2 "
                                 "RETURNING sender",
                                 {text(requestId), me.id});
        if (!request)
            return std::unexpected(request.error());
        if (request->empty())
            return false;
        const std::string sender = request->text(0, 0);
        if (const auto done = befriend(me.id, sender); !done)
            return std::unexpected(done.error());
        // A request of `me` to the same person is answered with it.
        const auto mine = run("DELETE FROM friend_requests WHERE sender = $1 AND recipient = $2",
                              {me.id, sender});
        if (!mine)
            return std::unexpected(mine.error());
        return true;
    });
}

// One statement is atomic by itself, so this needs no transaction.
Store::Result<bool> Store::decline(const Account& me, std::string_view requestId) {
    const auto done = run("DELETE FROM friend_requests WHERE id = $1 AND recipient = $2",
                          {text(requestId), me.id});
    if (!done)
        return std::unexpected(done.error());
    return done->affected > 0;
}

// The order of the checks matters: an earlier use of the id is looked up before the inbox is
// counted, so repeating a delivery that went through is answered with `repeated` even when the
// inbox is full by now.
Store::Result<Store::Delivery> Store::deliver(const Account& me, std::string_view recipientId,
                                              std::string_view deliveryId, std::string_view name,
                                              std::string_view recipe) {
    return transaction([&]() -> Result<Delivery> {
        const auto friends = run("SELECT 1 FROM friendships WHERE account = $1 AND friend = $2",
                                 {me.id, text(recipientId)});
        if (!friends)
            return std::unexpected(friends.error());
        if (friends->empty())
            return Delivery::notFriend;

        // Nothing when the id is new; otherwise whether it went to the same recipient.
        auto earlier = [&]() -> Result<std::optional<Delivery>> {
            const auto found =
                run("SELECT recipient FROM deliveries WHERE sender = $1 AND delivery = $2",
                    {me.id, text(deliveryId)});
            if (!found)
                return std::unexpected(found.error());
            if (found->empty())
                return std::optional<Delivery>();
            // NULL has to be recognised here, because text() turns it into an empty string, which
            // would compare as a different recipient.
            const bool unknown = std::holds_alternative<std::monostate>(found->rows[0][0]);
            return unknown || found->text(0, 0) == recipientId ? Delivery::repeated
                                                               : Delivery::otherRecipient;
        };
        const auto before = earlier();
        if (!before)
            return std::unexpected(before.error());
        if (*before)
            return **before;

        const auto waiting =
            run("SELECT COUNT(*) FROM inbox WHERE recipient = $1", {text(recipientId)});
        if (!waiting)
            return std::unexpected(waiting.error());
        // With a capacity of 200, a delivery that finds 199 waiting is stored and one that finds
        // 200 is refused. The refusal comes before the id is recorded, so the same id can be sent
        // again once there is room.
        if (waiting->integer(0, 0) >= m_options.inboxCapacity)
            return Delivery::inboxFull;

        const std::int64_t time = now();
        // The same delivery from a parallel request may have come first.
        const auto recorded = run("INSERT INTO deliveries (sender, delivery, created, recipient) "
                                  "VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING",
                                  {me.id, text(deliveryId), time, text(recipientId)});
        if (!recorded)
            return std::unexpected(recorded.error());
        // No row went in, so the id is already recorded and nothing may be added to the inbox.
        // Should the second lookup find no row either, the answer is `repeated`.
        if (recorded->affected == 0) {
            const auto meanwhile = earlier();
            if (!meanwhile)
                return std::unexpected(meanwhile.error());
            return meanwhile->value_or(Delivery::repeated);
        }
        // The id record and the inbox item commit together. If this insert fails, the record is
        // rolled back too, and a retry is not mistaken for a repetition.
        const auto stored =
            run("INSERT INTO inbox (id, recipient, sender, name, recipe, created) "
                "VALUES ($1, $2, $3, $4, $5, $6)",
                {RandomText::id(), text(recipientId), me.id, text(name), text(recipe), time});
        if (!stored)
            return std::unexpected(stored.error());
        return Delivery::delivered;
    });
}

// Reading leaves the item in the inbox; removeRecipe() takes it out.
Store::Result<std::optional<std::string>> Store::recipe(const Account& me,
                                                        std::string_view itemId) {
    const auto found =
        run("SELECT recipe FROM inbox WHERE id = $1 AND recipient = $2", {text(itemId), me.id});
    if (!found)
        return std::unexpected(found.error());
    if (found->empty())
        return std::optional<std::string>();
    return found->text(0, 0);
}

// The row in `deliveries` stays, so sending the same delivery id again does not bring a removed
// recipe back.
Store::Result<bool> Store::removeRecipe(const Account& me, std::string_view itemId) {
    const auto done =
        run("DELETE FROM inbox WHERE id = $1 AND recipient = $2", {text(itemId), me.id});
    if (!done)
        return std::unexpected(done.error());
    return done->affected > 0;
}
