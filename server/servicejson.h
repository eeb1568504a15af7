#pragma once

#include "sharedrecipe.h"
#include "store.h"

#include <QString>
#include <QStringView>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// The JSON the service reads and writes, in the records the client knows: answers are
// compact, with their members in a fixed order. Readers of request bodies accept exactly the
// members they need (others are ignored) and fail with the German sentence for the client.
namespace ServiceJson {

// {"error": message}
std::string error(QStringView message);
// {"ok": true}
std::string ok();
// FriendAccount: {"name", "code"}
std::string account(const Account& account);
// FriendsSnapshot {"me", "friends", "requests", "inbox"}, or null.
std::string state(const std::optional<Snapshot>& snapshot);

// The "name" of a profile body.
std::expected<QString, QString> name(std::string_view body);
// The "code" of a friend request body.
std::expected<QString, QString> code(std::string_view body);

// A delivery body: its id, the recipient's account id and the shared recipe.
struct Delivery {
    QString id;
    QString recipient;
    SharedRecipe recipe;
};
std::expected<Delivery, QString> delivery(std::string_view body);

} // namespace ServiceJson
