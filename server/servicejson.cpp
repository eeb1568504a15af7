/*
 * Builds answers with a JsonWriter whose bytes are copied out as a std::string, apart from the
 * constant texts of ok() and the null state. Request bodies go the other way: name(), code() and
 * delivery() each hand a lambda to readObject(), which parses the body, lets the lambda pick its
 * members and turns a failure into one German sentence. delivery() adds a second check, because
 * the recipe's decoder reports its errors on its own path. No state is kept between calls.
 */
#include "servicejson.h"

#include "jsonreader.h"
#include "jsonwriter.h"

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The size is passed along, so the copy does not depend on a terminating zero.
std::string bytes(QByteArray json) {
    return std::string(json.constData(), std::size_t(json.size()));
}

void writeAccount(JsonWriter& w, const Account& account) {
    w.beginObject();
    w.member("name", QStringView(fromUtf8(account.name)));
    w.member("code", QStringView(fromUtf8(account.code)));
    w.endObject();
}

void writePeople(JsonWriter& w, std::string_view key, const std::vector<Person>& people) {
    w.key(key);
    w.beginArray();
    for (const Person& person : people) {
        w.beginObject();
        w.member("id", QStringView(fromUtf8(person.id)));
        w.member("name", QStringView(fromUtf8(person.name)));
        w.endObject();
    }
    w.endArray();
}

// Reads the body as a JSON object and hands it to `read`; the failures of either as the
// sentence for the client.
template <typename Read>
auto readObject(std::string_view body, Read read)
    -> std::expected<decltype(read(std::declval<const JsonObjectReader&>())), QString> {
    // An empty body skips the parser but takes the same failure path as text the parser rejects,
    // so both get the same sentence.
    const auto document =
        body.empty() ? std::unexpected(AppError{})
                     : JsonDocument::parse(QByteArrayView(body.data(), qsizetype(body.size())));
    if (!document)
        return std::unexpected(QStringLiteral("Die Anfrage ist kein gültiges JSON."));
    JsonContext context;
    const JsonPath root;
    const JsonObjectReader reader(document->root(), root, context);
    // A member that fails is noted in the context, not in what `read` returns, so the value counts
    // only once failed() has been checked.
    auto value = read(reader);
    if (context.failed())
        return std::unexpected(QStringLiteral("Die Anfrage ist ungültig: ") +
                               context.error().message);
    return value;
}

} // namespace

namespace ServiceJson {

std::string error(QStringView message) {
    JsonWriter w = JsonWriter::compact(256);
    w.beginObject();
    w.member("error", message);
    w.endObject();
    return bytes(w.take());
}

std::string ok() {
    return R"({"ok":true})";
}

std::string account(const Account& account) {
    JsonWriter w = JsonWriter::compact(256);
    writeAccount(w, account);
    return bytes(w.take());
}

std::string state(const std::optional<Snapshot>& snapshot) {
    // Without a snapshot the whole answer is null, which differs from a snapshot whose three lists
    // are empty arrays.
    if (!snapshot)
        return "null";
    JsonWriter w = JsonWriter::compact(1024);
    w.beginObject();
    w.key("me");
    writeAccount(w, snapshot->me);
    writePeople(w, "friends", snapshot->friends);
    writePeople(w, "requests", snapshot->requests);
    w.key("inbox");
    w.beginArray();
    for (const InboxEntry& entry : snapshot->inbox) {
        w.beginObject();
        w.member("id", QStringView(fromUtf8(entry.id)));
        w.member("sender", QStringView(fromUtf8(entry.sender)));
        w.member("name", QStringView(fromUtf8(entry.name)));
        w.endObject();
    }
    w.endArray();
    w.endObject();
    return bytes(w.take());
}

std::expected<QString, QString> name(std::string_view body) {
    return readObject(body, [](const JsonObjectReader& r) { return r.requiredString("name"); });
}

std::expected<QString, QString> code(std::string_view body) {
    return readObject(body, [](const JsonObjectReader& r) { return r.requiredString("code"); });
}

std::expected<Delivery, QString> delivery(std::string_view body) {
    // Carries the decoder's message out of the lambda, whose return value has no room for it. The
    // delivery then holds an empty recipe and must not be handed on.
    std::optional<QString> invalidRecipe;
    auto read = [&](const JsonObjectReader& r) {
        Delivery delivery{r.requiredString("id"), r.requiredString("recipient"), {}};
        if (const auto recipe = r.requiredObject("recipe")) {
            if (auto decoded = SharedRecipe::decode(*recipe))
                delivery.recipe = std::move(*decoded);
            else
                invalidRecipe = decoded.error().message;
        }
        return delivery;
    };
    auto delivery = readObject(body, read);
    // The failure found by readObject() comes first: with both a bad id and a bad recipe, the
    // client hears about the id.
    if (delivery && invalidRecipe)
        return std::unexpected(QStringLiteral("Das Rezept ist ungültig: ") + *invalidRecipe);
    return delivery;
}

} // namespace ServiceJson
