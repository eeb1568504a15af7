/*
 * Turns JSON text into a simdjson document and reads its objects by member name, keeping the first
 * failure as a German sentence. JsonDocument::parse() gives the root element; a JsonObjectReader
 * then collects an object's members, and its typed reads return values or record a failure in the
 * shared JsonContext. Readers and paths hold views, references and parent pointers instead of
 * copies, so the document, the paths and the context must outlive them. A failed read gives a
 * default or nothing, so results count only while the context has not failed.
 */
#include "jsonreader.h"

#include "pages.h"

#include <QList>
#include <sys/mman.h>
#include <thread>

using simdjson::dom::element;
using simdjson::dom::element_type;

namespace {

// Each reason is a main clause without its full stop, because parse() sets it between its opening
// words and a '.': EMPTY becomes "Die Datei ist kein gültiges JSON: Sie ist leer."
QString syntaxReason(simdjson::error_code code) {
    switch (code) {
    case simdjson::UTF8_ERROR:
        return QStringLiteral("Sie enthält ungültige UTF-8-Zeichen");
    case simdjson::DEPTH_ERROR:
        return QStringLiteral("Sie ist zu tief verschachtelt");
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
        return QStringLiteral("Sie enthält eine ungültige oder zu große Zahl");
    case simdjson::EMPTY:
        return QStringLiteral("Sie ist leer");
    case simdjson::UNCLOSED_STRING:
    case simdjson::INCOMPLETE_ARRAY_OR_OBJECT:
        return QStringLiteral("Sie endet mitten im Inhalt");
    case simdjson::UNESCAPED_CHARS:
    case simdjson::STRING_ERROR:
        return QStringLiteral("Sie enthält einen ungültigen Text");
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
        return QStringLiteral("Sie ist zu groß");
    default:
        return QStringLiteral("Ihr Aufbau ist fehlerhaft");
    }
}

// The names carry their article to fit "ist %2" in the constructor's message. wrongType() needs a
// bare noun instead and does not use them.
const char* typeName(element_type type) {
    switch (type) {
    case element_type::ARRAY:
        return "eine Liste";
    case element_type::OBJECT:
        return "ein Objekt";
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
        return "eine Zahl";
    case element_type::STRING:
        return "ein Text";
    case element_type::BOOL:
        return "ein Wahrheitswert";
    case element_type::NULL_VALUE:
        return "null";
    }
    return "ein anderer Wert";
}

// The tape takes about three quarters of the text's size for a diary file, the strings
// about a third.
void prefaultOutput(simdjson::dom::parser& parser, std::size_t length) {
    // Dividing first keeps the product below `length`, so it cannot overflow; 1,000,003 bytes give
    // 250,000 * 3 = 750,000.
    populatePages(parser.doc.tape.get(), length / 4 * 3);
    populatePages(parser.doc.string_buf.get(), length / 3);
}

} // namespace

QString JsonPath::toString() const {
    QList<const JsonPath*> chain;
    // The walk runs from the innermost step outwards, so prepending puts the outermost first. A
    // step with neither key nor index, such as a default-made root, adds nothing to the text.
    for (const JsonPath* p = this; p; p = p->parent)
        if (p->index >= 0 || !p->key.empty())
            chain.prepend(p);
    QString text;
    for (const JsonPath* p : chain) {
        if (p->index >= 0) {
            text += QLatin1Char('[') + QString::number(p->index) + QLatin1Char(']');
        } else {
            // A dot only separates a member from what precedes it: "entries", 3 and "kcal" give
            // "entries[3].kcal", with no dot before the first name or a bracket.
            if (!text.isEmpty())
                text += QLatin1Char('.');
            text += toQString(p->key);
        }
    }
    return text.isEmpty() ? QStringLiteral("(oberste Ebene)") : text;
}

std::expected<JsonDocument, AppError> JsonDocument::parse(const QByteArray& json) {
    // The difference is signed, so an array over foreign memory, whose capacity is 0, comes out
    // negative and counts as not padded.
    const bool padded = json.capacity() - json.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    return parse(QByteArrayView(json), padded);
}

std::expected<JsonDocument, AppError> JsonDocument::parse(QByteArrayView json, bool padded,
                                                          qsizetype mapPagesFrom) {
    // A UTF-8 byte order mark, as some editors write one, is not part of the JSON text.
    if (json.startsWith("\xEF\xBB\xBF"))
        json = json.sliced(3);
    // An empty view may have no buffer at all, which the parser must not be handed.
    static constexpr char nothing[1] = {};
    if (json.isEmpty()) {
        json = QByteArrayView(nothing, 0);
        padded = false;
    }
    JsonDocument document;
    // The root element points into the parser's document. On the heap the parser keeps its address
    // when the JsonDocument is moved, so the root stays valid.
    document.m_parser = std::make_unique<simdjson::dom::parser>();
    // The pages the parser will write are mapped on a second thread while the first one finds
    // the document's structure.
    std::thread prefault;
    // A failed allocation only skips the second thread; the parse below still runs and reports its
    // own error.
    if (json.size() >= mapPagesFrom &&
        document.m_parser->allocate(std::size_t(json.size())) == simdjson::SUCCESS)
        prefault =
            std::thread(prefaultOutput, std::ref(*document.m_parser), std::size_t(json.size()));
    // The last argument asks simdjson to copy the text into a padded buffer, which is needed
    // exactly when the caller did not promise padding.
    const auto error = document.m_parser->parse(json.data(), std::size_t(json.size()), !padded)
                           .get(document.m_root);
    // The join must come before every return: destroying a joinable std::thread ends the program,
    // and the thread still refers to the parser that `document` owns.
    if (prefault.joinable())
        prefault.join();
    if (error)
        return std::unexpected(AppError{QStringLiteral("Die Datei ist kein gültiges JSON: ") +
                                        syntaxReason(error) + QLatin1Char('.')});
    return document;
}

void JsonContext::missing(const JsonPath& path) {
    fail(QStringLiteral("Die Angabe %1 fehlt.").arg(path.toString()));
}

// `expected` must be a feminine noun to follow "keine gültige", hence "Textangabe" rather than
// "Text".
void JsonContext::wrongType(const JsonPath& path, const char* expected) {
    fail(QStringLiteral("Die Angabe %1 ist keine gültige %2.")
             .arg(path.toString(), QString::fromUtf8(expected)));
}

void JsonContext::unknownValue(const JsonPath& path, std::string_view value) {
    // Only the first 40 bytes are shown, so a long value cannot swell the message. Both texts go
    // into one arg() call, which leaves a "%1" inside the value as it is.
    QString shown = toQString(value.substr(0, 40));
    fail(
        QStringLiteral("Die Angabe %1 hat den unbekannten Wert „%2“.").arg(path.toString(), shown));
}

std::optional<double> jsonNumber(element value) {
    switch (value.type()) {
    case element_type::DOUBLE:
        return double(value.get_double().value_unsafe());
    case element_type::INT64:
        return double(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(value.get_uint64().value_unsafe());
    default:
        return std::nullopt;
    }
}

QString JsonContext::text(std::string_view utf8) {
    // Ids (36 characters) and longer texts are mostly unique: sharing would only cost.
    if (utf8.size() > 32)
        return toQString(utf8);
    constexpr std::size_t cacheSize = 4096;
    if (!m_shared)
        m_shared = std::make_unique<Shared[]>(cacheSize);
    std::uint32_t hash = 2166136261u; // FNV-1a
    // The cast keeps bytes above 127 from being sign-extended where char is signed. "a" hashes to
    // 0xE40C292C, whose low 12 bits choose slot 2348.
    for (const char c : utf8)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    Shared& slot = m_shared[hash % cacheSize];
    // Different texts can choose the same slot, so the bytes are compared and the newer text
    // replaces the older; strings already handed out are unaffected. An unused slot has an empty
    // view that equals an empty text, and the null check makes that text be converted too.
    if (slot.utf8 != utf8 || slot.text.isNull()) {
        slot.utf8 = utf8;
        slot.text = toQString(utf8);
    }
    return slot.text;
}

JsonObjectReader::JsonObjectReader(element value, const JsonPath& path, JsonContext& context)
    : m_path(path), m_context(context) {
    simdjson::dom::object object;
    if (value.get_object().get(object) == simdjson::SUCCESS) {
        m_valid = true;
        for (const auto [key, member] : object)
            m_members.append({key, member});
    } else {
        context.fail(QStringLiteral("Die Angabe %1 ist %2, erwartet wird ein Objekt.")
                         .arg(path.toString(), QString::fromUtf8(typeName(value.type()))));
    }
}

std::optional<element> JsonObjectReader::optional(std::string_view name) const {
    if (!m_valid)
        return std::nullopt;
    // Searching from the back lets the last of equal names win, even when it is null:
    // {"a":1,"a":null} has no "a".
    for (auto it = m_members.crbegin(); it != m_members.crend(); ++it) {
        if (it->key == name) {
            if (it->value.is_null())
                return std::nullopt;
            return it->value;
        }
    }
    return std::nullopt;
}

std::optional<element> JsonObjectReader::required(std::string_view name) const {
    // The constructor has already reported that the value is no object, so its members are not
    // reported as missing.
    if (!m_valid)
        return std::nullopt;
    auto value = optional(name);
    if (!value)
        m_context.missing(m_path.member(name));
    return value;
}

template <typename T>
std::optional<T> JsonObjectReader::typed(const std::optional<element>& value, std::string_view name,
                                         const char* expected) const {
    // Nothing is reported for an absent value: required() has done so already, and for an optional
    // member absence is allowed.
    if (!value)
        return std::nullopt;
    T result{};
    if (value->get<T>().get(result) != simdjson::SUCCESS) {
        m_context.wrongType(m_path.member(name), expected);
        return std::nullopt;
    }
    return result;
}

QString JsonObjectReader::requiredString(std::string_view name) const {
    if (const auto raw = requiredRaw(name))
        return m_context.text(*raw);
    return {};
}

std::optional<std::string_view> JsonObjectReader::requiredRaw(std::string_view name) const {
    return typed<std::string_view>(required(name), name, "Textangabe");
}

std::optional<std::string_view> JsonObjectReader::optionalRaw(std::string_view name) const {
    return typed<std::string_view>(optional(name), name, "Textangabe");
}

std::optional<QString> JsonObjectReader::optionalString(std::string_view name) const {
    if (const auto raw = optionalRaw(name))
        return m_context.text(*raw);
    return std::nullopt;
}

// A failure gives 0, which is also a legal value; only the context tells them apart.
double JsonObjectReader::requiredNumber(std::string_view name) const {
    const auto value = required(name);
    if (!value)
        return 0;
    const auto number = jsonNumber(*value);
    if (!number)
        m_context.wrongType(m_path.member(name), "Zahl");
    return number.value_or(0);
}

std::optional<qint64> jsonInteger(element value) {
    switch (value.type()) {
    case element_type::INT64:
        return value.get_int64().value_unsafe();
    case element_type::DOUBLE: {
        // 1.0 or 1e0 is the integer 1; 1.5 is not an integer.
        const double d = value.get_double().value_unsafe();
        // The range is tested first because converting a double outside qint64 is undefined. The
        // bounds lie just inside ±2^63, about 9.223e18, so doubles in the small gap are refused.
        // The cast drops the fraction, and 2.75 fails because 2.0 differs from it.
        if (d >= -9.2e18 && d <= 9.2e18 && d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    // This also refuses UINT64, which simdjson uses for integers too large for a signed 64-bit
    // one.
    default:
        return std::nullopt;
    }
}

qint64 JsonObjectReader::requiredInteger(std::string_view name) const {
    const auto value = required(name);
    if (!value)
        return 0;
    const auto integer = jsonInteger(*value);
    if (!integer)
        m_context.wrongType(m_path.member(name), "ganze Zahl");
    return integer.value_or(0);
}

bool JsonObjectReader::requiredBool(std::string_view name) const {
    return typed<bool>(required(name), name, "Wahrheitsangabe").value_or(false);
}

std::optional<bool> JsonObjectReader::optionalBool(std::string_view name) const {
    return typed<bool>(optional(name), name, "Wahrheitsangabe");
}

std::optional<simdjson::dom::array> JsonObjectReader::requiredArray(std::string_view name) const {
    return typed<simdjson::dom::array>(required(name), name, "Liste");
}

std::optional<simdjson::dom::array> JsonObjectReader::optionalArray(std::string_view name) const {
    return typed<simdjson::dom::array>(optional(name), name, "Liste");
}

std::optional<element> JsonObjectReader::requiredObject(std::string_view name) const {
    const auto value = required(name);
    // The element itself is returned, not a dom::object, because the JsonObjectReader constructor
    // takes an element.
    if (value && !value->is_object()) {
        m_context.wrongType(m_path.member(name), "Objektangabe");
        return std::nullopt;
    }
    return value;
}

// Compares without making a QString. `ascii` must be pure ASCII, where one byte matches one UTF-16
// unit; a byte of a longer UTF-8 sequence is at least 0x80 and so equals none of its units.
bool JsonObjectReader::sameAscii(std::string_view utf8, std::u16string_view ascii) {
    if (utf8.size() != ascii.size())
        return false;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if (char16_t(static_cast<unsigned char>(utf8[i])) != ascii[i])
            return false;
    return true;
}
