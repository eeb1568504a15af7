#include "productreply.h"

#include "jsonreader.h"
#include "numbers.h"
#include "servertext.h"

#include <charconv>
#include <cmath>

using simdjson::dom::element;
using simdjson::dom::element_type;

namespace ProductMessages {
QString badCode() {
    return QStringLiteral("Gib 8 bis 14 Ziffern ein.");
}
QString notFound() {
    return QStringLiteral(
        "Dieses Produkt wurde nicht gefunden. Du kannst die Verpackungswerte eingeben.");
}
QString tooManyRequests() {
    return QStringLiteral("Zu viele Anfragen. Versuche es in einer Minute erneut.");
}
QString unreachable() {
    return QStringLiteral("Die Produktdatenbank ist gerade nicht erreichbar. Prüfe deine "
                          "Internetverbindung oder gib die Verpackungswerte ein.");
}
QString noValues() {
    return QStringLiteral("Für dieses Produkt fehlen verwertbare Nährwerte.");
}
} // namespace ProductMessages

namespace {

std::unexpected<AppError> failure(QString message) {
    return std::unexpected(AppError{std::move(message)});
}

// The reply's "status": a JSON integer, or a string holding a decimal integer (digits with at
// most one leading sign, nothing else); anything else counts as absent.
std::optional<qint64> readStatus(const JsonObjectReader& reply) {
    const auto value = reply.optional("status");
    if (!value)
        return std::nullopt;
    if (value->type() != element_type::STRING)
        return jsonInteger(*value);
    std::string_view text = value->get_string().value_unsafe();
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    qint64 magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -magnitude : magnitude;
}

// One member of "nutriments": a number, or a text that may hold one.
struct NutritionValue {
    std::optional<double> number;
    std::optional<QString> text;
};

NutritionValue readNutritionValue(element value) {
    if (const auto number = jsonNumber(value))
        return {number, std::nullopt};
    std::string_view utf8;
    if (value.get_string().get(utf8) != simdjson::SUCCESS)
        return {}; // null, true/false, lists and objects carry nothing
    NutritionValue result;
    result.text = toQString(utf8);
    // readNumber trims and takes "," as the decimal point, as the database's texts need;
    // "1.234,5" (two separators) and words such as "n/a" read as nothing.
    if (const auto number = readNumber(*result.text); number && std::isfinite(*number))
        result.number = number;
    return result;
}

// The "nutriments" table; an absent one has no members.
using Nutriments = std::optional<JsonObjectReader>;

// The number of a member that counts (present, with a number).
std::optional<double> countingNumber(const Nutriments& nutriments, std::string_view name) {
    if (!nutriments)
        return std::nullopt;
    if (const auto value = nutriments->optional(name))
        return readNutritionValue(*value).number;
    return std::nullopt;
}

std::optional<double> selectKcal(const Nutriments& nutriments) {
    std::optional<double> kilojoules = countingNumber(nutriments, "energy-kj_100g");
    if (!kilojoules && nutriments) {
        // The generic value is read only when its unit says kJ, letter for letter.
        const auto unit = nutriments->optional("energy_unit");
        if (unit && readNutritionValue(*unit).text == QStringLiteral("kJ"))
            kilojoules = countingNumber(nutriments, "energy_100g");
    }
    std::optional<double> kcal = countingNumber(nutriments, "energy-kcal_100g");
    if (!kcal && kilojoules)
        kcal = *kilojoules / 4.184;
    if (kcal && *kcal >= 0 && *kcal <= 1000)
        return kcal;
    return std::nullopt;
}

// The database's member name (before "_100g") of each nutrient, in case order.
constexpr std::array<std::string_view, 6> nutrientKeys{
    "proteins_100g", "carbohydrates_100g", "fat_100g", "sugars_100g", "fiber_100g", "salt_100g"};

NutrientMap collectNutrients(const Nutriments& nutriments) {
    NutrientMap table;
    for (const Nutrient::Case nutrient : Nutrient::allCases) {
        const auto grams = countingNumber(nutriments, nutrientKeys[nutrient]);
        if (grams && *grams >= 0 && *grams <= 100)
            table.set(nutrient, *grams);
    }
    return table;
}

} // namespace

std::expected<ProductInfo, AppError> decodeProductReply(QByteArrayView body, const QString& code) {
    const auto document = JsonDocument::parse(body);
    if (!document)
        return failure(ProductMessages::unreachable());

    JsonContext context;
    const JsonPath root;
    const JsonObjectReader reply(document->root(), root, context);
    const std::optional<qint64> status = reply.isValid() ? readStatus(reply) : std::nullopt;

    // The product and the types of its members are checked before the status: a mistyped
    // product makes the whole reply unreadable.
    const auto productValue = reply.optional("product");
    std::optional<QString> nameDe, name, brands;
    const JsonPath productPath = root.member("product");
    const JsonPath nutrimentsPath = productPath.member("nutriments");
    Nutriments nutriments;
    if (productValue) {
        const JsonObjectReader product(*productValue, productPath, context);
        nameDe = product.optionalString("product_name_de");
        name = product.optionalString("product_name");
        brands = product.optionalString("brands");
        if (const auto value = product.optional("nutriments"))
            nutriments.emplace(*value, nutrimentsPath, context); // fails unless an object
    }
    if (context.failed())
        return failure(ProductMessages::unreachable());
    if (status != 1 || !productValue)
        return failure(ProductMessages::notFound());

    ProductInfo info;
    info.kcal = selectKcal(nutriments);
    info.nutrition = collectNutrients(nutriments);
    if (!info.kcal && info.nutrition.isEmpty())
        return failure(ProductMessages::noValues());

    // Name and brand are shown and kept in the diary: cleaned first, so that a name of
    // blanks or control characters gives way to the next one.
    const auto shown = [](const std::optional<QString>& text) {
        return text ? ServerText::cleaned(*text, ServerText::nameLength) : QString();
    };
    info.name = shown(nameDe);
    if (info.name.isEmpty())
        info.name = shown(name);
    if (info.name.isEmpty())
        info.name = QStringLiteral("Produkt ") + code;
    if (QString brand = shown(brands); !brand.isEmpty())
        info.brand = std::move(brand);
    return info;
}
