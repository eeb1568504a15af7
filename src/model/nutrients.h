#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

class NutrientMap;

// The six nutrients the diary records, in their declared order, and the static
// operations on nutrient tables (grams).
struct Nutrient {
    enum Case : std::uint8_t { protein, carbohydrates, fat, sugars, fiber, salt };
    static constexpr std::array<Case, 6> allCases{protein, carbohydrates, fat, sugars, fiber, salt};

    static QString rawValue(Case nutrient) { return rawView(nutrient).toString(); }
    // The raw text without allocating.
    static QStringView rawView(Case nutrient);
    static std::optional<Case> fromRawValue(QStringView text);
    static std::optional<Case> fromRawValue(std::string_view utf8);

    // The table with every value multiplied by `factor`; nothing for an absent or empty one.
    static std::optional<NutrientMap> scaled(const std::optional<NutrientMap>& table,
                                             double factor);
    // Sums per nutrient in case order. With `completeOnly` a nutrient appears only when every
    // table has it; otherwise when at least one has it.
    static NutrientMap total(const QList<std::optional<NutrientMap>>& tables, bool completeOnly);
    // True for an absent or empty table; otherwise only nutrient names with 0 ≤ value ≤ maximum.
    static bool isValid(const std::optional<NutrientMap>& table, double maximum);
    // Reads typed grams per 100 g (0 to 100); blank texts are skipped, any bad text makes
    // the whole result absent.
    static std::optional<NutrientMap> parse(const QMap<Case, QString>& inputs);
    // The table's values as input texts, for the nutrients it has.
    static QMap<Case, QString> inputs(const std::optional<NutrientMap>& table);
};

// A table from nutrient name to grams. The six nutrients sit in a fixed array (small and in
// case order); any other member name read from a file or a label is kept aside so that it
// can be refused by validation or carried along (a label's "kcal").
class NutrientMap {
public:
    NutrientMap() = default;
    NutrientMap(std::initializer_list<std::pair<Nutrient::Case, double>> values);

    bool isEmpty() const { return m_present == 0 && m_other.isEmpty(); }
    qsizetype size() const;
    bool has(Nutrient::Case nutrient) const { return m_present & bit(nutrient); }
    std::optional<double> value(Nutrient::Case nutrient) const {
        return has(nutrient) ? std::optional<double>(m_values[nutrient]) : std::nullopt;
    }
    void set(Nutrient::Case nutrient, double grams);
    void remove(Nutrient::Case nutrient);

    // Members by name: the six nutrients and any other name.
    std::optional<double> value(QStringView name) const;
    void set(const QString& name, double grams);
    bool hasOnlyNutrients() const { return m_other.isEmpty(); }
    // Members that are not nutrients, sorted by name.
    const QList<std::pair<QString, double>>& otherMembers() const { return m_other; }

    // Calls f(name, grams) with a QStringView name for every member: nutrients in case order,
    // then other names.
    template <typename F> void forEach(F&& f) const {
        for (Nutrient::Case n : Nutrient::allCases)
            if (has(n))
                f(Nutrient::rawView(n), m_values[n]);
        for (const auto& [name, grams] : m_other)
            f(QStringView(name), grams);
    }
    // The same members with every value multiplied by `factor`.
    NutrientMap scaled(double factor) const;

    bool operator==(const NutrientMap&) const = default;

private:
    static std::uint8_t bit(Nutrient::Case n) { return std::uint8_t(1u << n); }

    std::array<double, 6> m_values{}; // 0 where not present, so that == compares members only
    std::uint8_t m_present = 0;
    QList<std::pair<QString, double>> m_other;
};
