#pragma once

#include "apperror.h"
#include "jsonreader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <expected>
#include <optional>

// The records the friends service answers with. Every member is required; other members
// are ignored. Decoding failures name what was wrong and where in one German sentence.
// Names, codes and messages arrive cleaned for the screen (ServerText); ids as sent.

// The user's own display name and friend code.
struct FriendAccount {
    QString name;
    QString code;

    bool operator==(const FriendAccount&) const = default;
};

// A confirmed friend, or a user whose friend request waits for an answer.
struct FriendPerson {
    QString id;
    QString name;

    bool operator==(const FriendPerson&) const = default;
};

// A recipe waiting in the user's inbox: its inbox id, the sender's display name, the name.
struct FriendRecipe {
    QString id;
    QString sender;
    QString name;

    bool operator==(const FriendRecipe&) const = default;
};

// The user's whole friends state; the lists in the order the service sent them.
struct FriendsSnapshot {
    FriendAccount me;
    QList<FriendPerson> friends;
    QList<FriendPerson> requests;
    QList<FriendRecipe> inbox;

    bool operator==(const FriendsSnapshot&) const = default;
};

namespace FriendsJson {

// Parses an answer of the service; a syntax failure reads
// "Die Antwort des Freunde-Dienstes ist kein gültiges JSON.".
[[nodiscard]] std::expected<JsonDocument, AppError> parse(QByteArrayView json);
// A decoding failure `detail` of an answer, as the user reads it.
AppError invalidAnswer(const AppError& detail);

// A snapshot, or nothing for the JSON literal null.
[[nodiscard]] std::expected<std::optional<FriendsSnapshot>, AppError>
decodeState(QByteArrayView json);
[[nodiscard]] std::expected<FriendAccount, AppError> decodeAccount(QByteArrayView json);
// The acknowledgement {"ok": true|false}; its value is not inspected.
[[nodiscard]] std::expected<void, AppError> decodeReply(QByteArrayView json);
// The "error" text of a failure answer {"error": "…"}, cleaned and cut to
// ServerText::messageLength; nothing when no text is left.
std::optional<QString> decodeServerError(QByteArrayView json);

// The compact bodies the client sends.
QByteArray nameBody(const QString& name);
QByteArray inviteBody(const QString& code);
// `recipe` is the compact JSON of the shared recipe.
QByteArray deliveryBody(const QString& id, const QString& recipient, QByteArrayView recipe);

} // namespace FriendsJson
