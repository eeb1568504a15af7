/*
 * Turns nutrient amounts into German labels and texts for display, and lists the input fields for
 * entering them. Both rowsOf() overloads walk Nutrient::allCases, so rows come in that fixed order
 * whatever order the source has. The overload for QVariantMap also checks each value's type, as
 * QML can put anything there; rows() repacks its result as maps that QML can read.
 */
#include "nutrienttexts.h"

#include "numbers.h"

#include <cmath>

QString NutrientTexts::displayName(Nutrient::Case nutrient) {
    switch (nutrient) {
    case Nutrient::protein:
        return QStringLiteral("Eiweiß");
    case Nutrient::carbohydrates:
        return QStringLiteral("Kohlenhydrate");
    case Nutrient::fat:
        return QStringLiteral("Fett");
    case Nutrient::sugars:
        return QStringLiteral("Zucker");
    case Nutrient::fiber:
        return QStringLiteral("Ballaststoffe");
    case Nutrient::salt:
        return QStringLiteral("Salz");
    }
    return {};
}

namespace {

NutrientTexts::Row row(Nutrient::Case nutrient, double grams) {
    return {NutrientTexts::displayName(nutrient), number(grams, 2) + QStringLiteral(" g")};
}

// A number from QML or C++: any numeric type, not a text that happens to read as one.
std::optional<double> numeric(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const double grams = value.toDouble();
        // NaN and infinity count as no value, so no row is made for them.
        if (std::isfinite(grams))
            return grams;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

QList<NutrientTexts::Row> NutrientTexts::rowsOf(const NutrientMap& table) {
    QList<Row> rows;
    for (Nutrient::Case nutrient : Nutrient::allCases)
        if (const std::optional<double> grams = table.value(nutrient))
            rows.append(row(nutrient, *grams));
    return rows;
}

QList<NutrientTexts::Row> NutrientTexts::rowsOf(const QVariantMap& values) {
    QList<Row> rows;
    for (Nutrient::Case nutrient : Nutrient::allCases) {
        // Looked up by raw name, as a QVariantMap sorts its keys alphabetically. Keys that name no
        // nutrient are never visited and so have no effect.
        const auto member = values.constFind(Nutrient::rawValue(nutrient));
        if (member == values.cend())
            continue;
        if (const std::optional<double> grams = numeric(*member))
            rows.append(row(nutrient, *grams));
    }
    return rows;
}

QVariantList NutrientTexts::rows(const QVariantMap& values) const {
    QVariantList list;
    for (const Row& row : rowsOf(values))
        list.append(QVariantMap{{QStringLiteral("label"), row.label},
                                {QStringLiteral("value"), row.value}});
    return list;
}

QString NutrientTexts::name(const QString& rawValue) const {
    const std::optional<Nutrient::Case> nutrient = Nutrient::fromRawValue(QStringView(rawValue));
    // An unknown raw value gives an empty text.
    return nutrient ? displayName(*nutrient) : QString();
}

QVariantList NutrientTexts::inputFields() const {
    QVariantList list;
    // Every nutrient gets a field, whether or not it has a value; protein's title becomes "Eiweiß
    // in g".
    for (Nutrient::Case nutrient : Nutrient::allCases)
        list.append(QVariantMap{
            {QStringLiteral("key"), Nutrient::rawValue(nutrient)},
            {QStringLiteral("title"), displayName(nutrient) + QStringLiteral(" in g")}});
    return list;
}
