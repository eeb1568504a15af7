/*
 * Turns the friends service's JSON answers into plain records and builds the JSON bodies sent to
 * it. Each decoder first runs the bytes through parse(), then reads members through a
 * JsonObjectReader that shares one JsonContext with its nested readers. The members are read
 * without checks in between; the context is asked once at the end, and a failure discards
 * everything read so far. Callers therefore get a complete record or an error, with no half-filled
 * state.
 */
#include "friendsrecords.h"

#include "jsonreader.h"
#include "jsonwriter.h"
#include "servertext.h"

using simdjson::dom::element;

namespace {

// A name (or code) the screens show, cleaned; ids stay as sent, since they go back into
// routes.
QString shownName(const JsonObjectReader& r, std::string_view key) {
    return ServerText::cleaned(r.requiredString(key), ServerText::nameLength);
}

FriendPerson readPerson(element value, const JsonPath& path, JsonContext& context) {
    const JsonObjectReader r(value, path, context);
    return {r.requiredString("id"), shownName(r, "name")};
}

FriendRecipe readRecipe(element value, const JsonPath& path, JsonContext& context) {
    const JsonObjectReader r(value, path, context);
    // Braced values are evaluated and assigned in the order of the struct's fields. All three are
    // QString, so a swapped pair would still compile and show the sender as the recipe's name.
    return {r.requiredString("id"), shownName(r, "sender"), shownName(r, "name")};
}

// The path comes from the caller because an account is the root of one answer and the member "me"
// of another.
FriendAccount readAccount(element value, const JsonPath& path, JsonContext& context) {
    const JsonObjectReader r(value, path, context);
    return {shownName(r, "name"), shownName(r, "code")};
}

// Reads the array `name` of `owner`, calling `read` for each item with that item's own path, so
// the third friend is reported under index 2.
template <typename T, typename Read>
QList<T> readList(const JsonObjectReader& owner, std::string_view name, Read read) {
    QList<T> list;
    const auto items = owner.requiredArray(name);
    if (!items)
        return list;
    const JsonPath path = owner.path().member(name);
    qsizetype index = 0;
    for (const element item : *items) {
        const JsonPath itemPath = path.element(index++);
        list.append(read(item, itemPath, owner.context()));
        // The item that failed is already in the list, so the result is usable only after the
        // caller has checked the context.
        if (owner.context().failed())
            break;
    }
    return list;
}

} // namespace

namespace FriendsJson {

// The parser's own error is replaced by one fixed sentence, so the blank error for empty input is
// not passed on.
std::expected<JsonDocument, AppError> parse(QByteArrayView json) {
    // An empty answer may come without any buffer, which the parser must not be given.
    auto document = json.isEmpty() ? std::unexpected(AppError{}) : JsonDocument::parse(json);
    if (!document)
        return std::unexpected(
            AppError{QStringLiteral("Die Antwort des Freunde-Dienstes ist kein gültiges JSON.")});
    return document;
}

AppError invalidAnswer(const AppError& detail) {
    return {QStringLiteral("Die Antwort des Freunde-Dienstes ist ungültig: ") + detail.message};
}

std::expected<std::optional<FriendsSnapshot>, AppError> decodeState(QByteArrayView json) {
    const auto document = parse(json);
    if (!document)
        return std::unexpected(document.error());
    // Null is a success without a snapshot: reload() hands it to setState(), which clears the
    // state without a notice.
    if (document->root().is_null())
        return std::optional<FriendsSnapshot>();
    JsonContext context;
    const JsonPath root;
    const JsonObjectReader r(document->root(), root, context);
    FriendsSnapshot snapshot;
    if (const auto me = r.requiredObject("me"))
        snapshot.me = readAccount(*me, root.member("me"), context);
    snapshot.friends = readList<FriendPerson>(r, "friends", readPerson);
    snapshot.requests = readList<FriendPerson>(r, "requests", readPerson);
    snapshot.inbox = readList<FriendRecipe>(r, "inbox", readRecipe);
    if (context.failed())
        return std::unexpected(invalidAnswer(context.error()));
    return std::optional<FriendsSnapshot>(std::move(snapshot));
}

std::expected<FriendAccount, AppError> decodeAccount(QByteArrayView json) {
    const auto document = parse(json);
    if (!document)
        return std::unexpected(document.error());
    JsonContext context;
    const JsonPath root;
    FriendAccount account = readAccount(document->root(), root, context);
    if (context.failed())
        return std::unexpected(invalidAnswer(context.error()));
    return account;
}

std::expected<void, AppError> decodeReply(QByteArrayView json) {
    const auto document = parse(json);
    if (!document)
        return std::unexpected(document.error());
    JsonContext context;
    const JsonPath root;
    const JsonObjectReader r(document->root(), root, context);
    // Called only for its effect on the context, which is checked next; the result is dropped on
    // purpose.
    r.requiredBool("ok");
    if (context.failed())
        return std::unexpected(invalidAnswer(context.error()));
    return {};
}

std::optional<QString> decodeServerError(QByteArrayView json) {
    const auto document = parse(json);
    if (!document)
        return std::nullopt;
    JsonContext context;
    const JsonPath root;
    const JsonObjectReader r(document->root(), root, context);
    QString message = ServerText::cleaned(r.requiredString("error"), ServerText::messageLength);
    // Nothing here makes request() fall back to its general sentence, for instance when the
    // failure body is an HTML page.
    if (context.failed() || message.isEmpty())
        return std::nullopt;
    return message;
}

QByteArray nameBody(const QString& name) {
    JsonWriter w = JsonWriter::compact(256);
    w.beginObject();
    w.key("name");
    w.value(QStringView(name));
    w.endObject();
    return w.take();
}

QByteArray inviteBody(const QString& code) {
    JsonWriter w = JsonWriter::compact(256);
    w.beginObject();
    w.key("code");
    w.value(QStringView(code));
    w.endObject();
    return w.take();
}

QByteArray deliveryBody(const QString& id, const QString& recipient, QByteArrayView recipe) {
    JsonWriter w = JsonWriter::compact(recipe.size() + 256);
    w.beginObject();
    w.key("id");
    w.value(QStringView(id));
    w.key("recipient");
    w.value(QStringView(recipient));
    w.key("recipe");
    // Inserted as it stands, so `recipe` must already be one complete JSON value; as a string
    // value it would arrive quoted.
    w.rawValue(recipe);
    w.endObject();
    return w.take();
}

} // namespace FriendsJson
