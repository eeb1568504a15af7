#pragma once

#include "apperror.h"
#include "enums.h"
#include "pages.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <expected>
#include <memory>
#include <optional>
#include <simdjson.h>
#include <string_view>

// Strict reading of JSON documents on simdjson's DOM. Every reader of JSON in the app goes
// through here so that failures read alike: one German sentence naming what was wrong and
// where ("entries[3].kcal").

// Where a value sits in the document; lives on the stack of the decoding functions and is
// only turned into text when something fails.
struct JsonPath {
    const JsonPath* parent = nullptr;
    std::string_view key; // member name, or empty for an array element
    qsizetype index = -1; // array position, or -1 for a member

    JsonPath member(std::string_view name) const { return {this, name, -1}; }
    JsonPath element(qsizetype position) const { return {this, {}, position}; }
    QString toString() const;
};

// A parsed document; owns the parser that holds the document's memory.
class JsonDocument {
public:
    // Parses `json`. Refuses invalid UTF-8, syntax context, numbers outside the double range
    // and nesting deeper than 1024 levels.
    // `padded` says that at least 64 readable bytes follow the text (simdjson's padding), so
    // it is read in place instead of being copied first. A text of at least `mapPagesFrom`
    // bytes has the parser's output pages mapped on a second thread.
    [[nodiscard]] static std::expected<JsonDocument, AppError>
    parse(QByteArrayView json, bool padded = false, qsizetype mapPagesFrom = populateFrom);
    // Reads in place when the array's spare capacity holds the padding.
    [[nodiscard]] static std::expected<JsonDocument, AppError> parse(const QByteArray& json);

    simdjson::dom::element root() const { return m_root; }

private:
    std::unique_ptr<simdjson::dom::parser> m_parser;
    simdjson::dom::element m_root;
};

// The state of one decoding run: the first failure, and the short texts already made, so that
// texts that repeat (days, units, ingredient names) share one copy. Reads after a failure
// return defaults, so decoders check `failed()` only where they loop. One context per thread.
class JsonContext {
public:
    // The text of a JSON string; short ones are shared with earlier equal ones. The views
    // point into the document, which outlives the context.
    QString text(std::string_view utf8);

    bool failed() const { return m_error.has_value(); }
    const AppError& error() const { return *m_error; }
    void fail(QString message) {
        if (!m_error)
            m_error = AppError{std::move(message)};
    }

    void missing(const JsonPath& path);
    void wrongType(const JsonPath& path, const char* expected);
    void unknownValue(const JsonPath& path, std::string_view value);

private:
    // A direct-mapped cache of short texts: a slot holds the last text whose hash chose it.
    struct Shared {
        std::string_view utf8;
        QString text;
    };
    std::optional<AppError> m_error;
    std::unique_ptr<Shared[]> m_shared;
};

// The members of one JSON object, read by name with the rules of the diary format: a missing
// or null optional member is absent; a missing, null or mistyped required member fails.
class JsonObjectReader {
public:
    // Fails with a type message when `value` is not an object.
    JsonObjectReader(simdjson::dom::element value, const JsonPath& path, JsonContext& context);

    bool isValid() const { return m_valid; }
    JsonContext& context() const { return m_context; }
    const JsonPath& path() const { return m_path; }

    // The member's value, or nothing when it is missing or null.
    std::optional<simdjson::dom::element> optional(std::string_view name) const;

    QString requiredString(std::string_view name) const;
    double requiredNumber(std::string_view name) const;
    bool requiredBool(std::string_view name) const;
    qint64 requiredInteger(std::string_view name) const;
    std::optional<simdjson::dom::array> requiredArray(std::string_view name) const;
    std::optional<simdjson::dom::element> requiredObject(std::string_view name) const;

    std::optional<QString> optionalString(std::string_view name) const;
    std::optional<bool> optionalBool(std::string_view name) const;
    std::optional<simdjson::dom::array> optionalArray(std::string_view name) const;

    template <typename E> E requiredEnum(std::string_view name) const {
        return enumFrom<E>(name, requiredRaw(name)).value_or(E{});
    }
    template <typename E> std::optional<E> optionalEnum(std::string_view name) const {
        if (const auto raw = optionalRaw(name))
            return enumFrom<E>(name, raw);
        return std::nullopt;
    }

private:
    std::optional<simdjson::dom::element> required(std::string_view name) const;
    // The value as T, failing with a type message naming `expected` when it is another type.
    template <typename T>
    std::optional<T> typed(const std::optional<simdjson::dom::element>& value,
                           std::string_view name, const char* expected) const;
    std::optional<std::string_view> requiredRaw(std::string_view name) const;
    std::optional<std::string_view> optionalRaw(std::string_view name) const;
    template <typename E>
    std::optional<E> enumFrom(std::string_view name, std::optional<std::string_view> raw) const {
        if (!raw)
            return std::nullopt;
        const auto& values = EnumTraits<E>::raw;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (sameAscii(*raw, values[i]))
                return E(i);
        m_context.unknownValue(m_path.member(name), *raw);
        return std::nullopt;
    }
    static bool sameAscii(std::string_view utf8, std::u16string_view ascii);

    struct Member {
        std::string_view key;
        simdjson::dom::element value;
    };
    // The object's members, collected in one pass; the last of equal names wins.
    QVarLengthArray<Member, 16> m_members;
    const JsonPath& m_path;
    JsonContext& m_context;
    bool m_valid = false;
};

// A JSON string as text. A leading U+FEFF belongs to the text; QString::fromUtf8 would drop
// it as a byte order mark, and the text would change between writing and reading back.
inline QString toQString(std::string_view utf8) {
    if (utf8.starts_with("\xEF\xBB\xBF")) [[unlikely]]
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(
            QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A JSON number as a double, or nothing for any other type.
std::optional<double> jsonNumber(simdjson::dom::element value);
// A JSON number that is a whole number within 64 bits (1.0 counts), or nothing.
std::optional<qint64> jsonInteger(simdjson::dom::element value);
