#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The enumerations of the data set, each stored as its raw text. Cases are listed in their
// declared order, which is also the order of allCases<E>.

enum class Meal : std::uint8_t { breakfast, lunch, dinner, snack };
enum class FoodUnit : std::uint8_t { g, ml };
enum class WeightGoal : std::uint8_t { maintain, lose, gain };
enum class Activity : std::uint8_t { veryLow, low, moderate, high, veryHigh };

template <typename E> struct EnumTraits;

template <> struct EnumTraits<Meal> {
    static constexpr std::array<std::u16string_view, 4> raw{u"breakfast", u"lunch", u"dinner",
                                                            u"snack"};
};
template <> struct EnumTraits<FoodUnit> {
    static constexpr std::array<std::u16string_view, 2> raw{u"g", u"ml"};
};
template <> struct EnumTraits<WeightGoal> {
    static constexpr std::array<std::u16string_view, 3> raw{u"maintain", u"lose", u"gain"};
};
template <> struct EnumTraits<Activity> {
    static constexpr std::array<std::u16string_view, 5> raw{u"very-low", u"low", u"moderate",
                                                            u"high", u"very-high"};
};

// All cases of E in declared order.
template <typename E> constexpr auto allCases() {
    std::array<E, EnumTraits<E>::raw.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = E(i);
    return cases;
}

// The raw text of a case, without allocating.
template <typename E> QStringView rawView(E value) {
    const std::u16string_view raw = EnumTraits<E>::raw[std::size_t(value)];
    return QStringView(raw.data(), qsizetype(raw.size()));
}

template <typename E> QString rawValue(E value) {
    return rawView(value).toString();
}

// The case whose raw value is exactly `text`, or nothing.
template <typename E> std::optional<E> fromRawValue(QStringView text) {
    const auto& raw = EnumTraits<E>::raw;
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (text == QStringView(raw[i].data(), qsizetype(raw[i].size())))
            return E(i);
    return std::nullopt;
}
