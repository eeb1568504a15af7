/*
 * Implements nutrient tables and the sums, checks and text conversions on them. A table keeps the
 * six known nutrients in a fixed array with one presence bit each, and other names in a sorted
 * list. Access by name tries the known nutrients first, so their names never reach that list.
 * Typed input passes through readNumber(), and inputNumber() produces the matching text.
 */
#include "nutrients.h"

#include "numbers.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
// Indexed by Nutrient::Case, so the order must match the enum.
constexpr std::array<std::u16string_view, 6> rawValues{u"protein", u"carbohydrates", u"fat",
                                                       u"sugars",  u"fiber",         u"salt"};
}

QStringView Nutrient::rawView(Case nutrient) {
    return QStringView(rawValues[nutrient].data(), qsizetype(rawValues[nutrient].size()));
}

std::optional<Nutrient::Case> Nutrient::fromRawValue(std::string_view utf8) {
    for (Case n : allCases) {
        const std::u16string_view raw = rawValues[n];
        // The lengths must match first, because this form of std::equal reads as many units from
        // the raw name as there are bytes.
        if (std::size_t(raw.size()) == utf8.size() &&
            std::equal(utf8.begin(), utf8.end(), raw.begin(), [](char a, char16_t b) {
                // The cast through unsigned char keeps bytes from 0x80 up from turning into
                // negative values.
                return char16_t(static_cast<unsigned char>(a)) == b;
            }))
            return n;
    }
    return std::nullopt;
}

std::optional<Nutrient::Case> Nutrient::fromRawValue(QStringView text) {
    for (Case n : allCases)
        if (text == QStringView(rawValues[n].data(), qsizetype(rawValues[n].size())))
            return n;
    return std::nullopt;
}

std::optional<NutrientMap> Nutrient::scaled(const std::optional<NutrientMap>& table,
                                            double factor) {
    if (!table || table->isEmpty())
        return std::nullopt;
    return table->scaled(factor);
}

// Adds up the six nutrients only; members with other names are left out.
NutrientMap Nutrient::total(const QList<std::optional<NutrientMap>>& tables, bool completeOnly) {
    NutrientMap result;
    for (Case n : allCases) {
        double sum = 0;
        qsizetype collected = 0;
        for (const auto& table : tables) {
            if (table && table->has(n)) {
                sum += *table->value(n);
                ++collected;
            }
        }
        // An absent table counts as one lacking the nutrient: with salt in two of three tables,
        // completeOnly drops it. The test for zero also keeps an empty list from yielding sums of
        // 0.
        if (collected == 0 || (completeOnly && collected < tables.size()))
            continue;
        result.set(n, sum);
    }
    return result;
}

bool Nutrient::isValid(const std::optional<NutrientMap>& table, double maximum) {
    if (!table || table->isEmpty())
        return true;
    if (!table->hasOnlyNutrients())
        return false;
    for (Case n : allCases) {
        // Written as a negated range so that not-a-number is refused too.
        if (auto grams = table->value(n); grams && !(*grams >= 0 && *grams <= maximum))
            return false;
    }
    return true;
}

// If all texts are blank, the result is an empty table, not an absent one.
std::optional<NutrientMap> Nutrient::parse(const QMap<Case, QString>& inputs) {
    NutrientMap result;
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it) {
        if (it.value().trimmed().isEmpty())
            continue;
        const std::optional<double> grams = readNumber(it.value());
        if (!grams || !std::isfinite(*grams) || *grams < 0 || *grams > 100)
            return std::nullopt;
        result.set(it.key(), *grams);
    }
    return result;
}

QMap<Nutrient::Case, QString> Nutrient::inputs(const std::optional<NutrientMap>& table) {
    QMap<Case, QString> texts;
    if (!table)
        return texts;
    for (Case n : allCases)
        if (auto grams = table->value(n))
            texts.insert(n, inputNumber(*grams));
    return texts;
}

NutrientMap NutrientMap::scaled(double factor) const {
    NutrientMap result = *this;
    // Slots of absent nutrients are skipped so that they stay 0: an infinite factor would turn
    // them into not-a-number and break the comparison.
    for (Nutrient::Case n : Nutrient::allCases)
        if (has(n))
            result.m_values[n] *= factor;
    for (auto& member : result.m_other)
        member.second *= factor;
    return result;
}

NutrientMap::NutrientMap(std::initializer_list<std::pair<Nutrient::Case, double>> values) {
    // When a nutrient is listed twice, the later value wins.
    for (const auto& [nutrient, grams] : values)
        set(nutrient, grams);
}

qsizetype NutrientMap::size() const {
    return std::popcount(m_present) + m_other.size();
}

void NutrientMap::set(Nutrient::Case nutrient, double grams) {
    m_values[nutrient] = grams;
    m_present |= bit(nutrient);
}

void NutrientMap::remove(Nutrient::Case nutrient) {
    // The default comparison looks at the whole array, so a leftover value would make equal tables
    // differ.
    m_values[nutrient] = 0;
    m_present &= std::uint8_t(~bit(nutrient));
}

std::optional<double> NutrientMap::value(QStringView name) const {
    // A known nutrient that is not present gives no value, without a search of the other names.
    if (auto n = Nutrient::fromRawValue(name))
        return value(*n);
    for (const auto& [other, grams] : m_other)
        if (other == name)
            return grams;
    return std::nullopt;
}

void NutrientMap::set(const QString& name, double grams) {
    if (auto n = Nutrient::fromRawValue(name)) {
        set(*n, grams);
        return;
    }
    // Finds the sorted place for the name. An existing name is overwritten, so names stay unique
    // and tables compare equal whatever the order of insertion.
    auto it =
        std::lower_bound(m_other.begin(), m_other.end(), name,
                         [](const auto& member, const QString& key) { return member.first < key; });
    if (it != m_other.end() && it->first == name)
        it->second = grams;
    else
        m_other.insert(it, {name, grams});
}
