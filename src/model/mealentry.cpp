/*
 * Turns meal amounts into German display text and reads such text back. Reading checks the strict
 * German form first, then leaves the conversion to readNumber() and applies the same limits as
 * isWithinLimits().
 */
#include "mealentry.h"

#include "numbers.h"
#include "words.h"

#include <cmath>

namespace {

// Digits with optional "." groups of three and an optional "," fraction: 1.250,5
bool isGermanNumber(QStringView text) {
    // The bounds check lets callers look ahead past the end of the text.
    auto digit = [&](qsizetype i) { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
    qsizetype i = 0;
    while (digit(i))
        ++i;
    if (i == 0)
        return false;
    while (i < text.size() && text[i] == u'.') {
        if (!(digit(i + 1) && digit(i + 2) && digit(i + 3)))
            return false;
        // Skips the dot and its three digits. In "1.2500" the fourth digit is left over and the
        // final length check refuses it.
        i += 4;
    }
    if (i < text.size() && text[i] == u',') {
        const qsizetype fraction = ++i;
        while (digit(i))
            ++i;
        if (i == fraction)
            return false;
    }
    return i == text.size();
}

} // namespace

QString MealQuantity::detail() const {
    QString word;
    if (unit == Unit::portions)
        word = amount == 1 ? QStringLiteral("Portion") : QStringLiteral("Portionen");
    else
        word = rawValue(unit);
    return number(amount, 2) + QLatin1Char(' ') + word;
}

bool MealQuantity::isWithinLimits() const {
    const double maximum = unit == Unit::portions ? 100 : 100000;
    // Not-a-number fails both comparisons and is refused.
    return amount >= 0.1 && amount <= maximum;
}

QString MealQuantity::inputLabel(Unit unit) {
    if (unit == Unit::portions)
        return QStringLiteral("Portionen");
    return QStringLiteral("Menge in ") + rawValue(unit);
}

std::optional<MealQuantity> MealQuantity::fromLegacyDetail(QStringView detail) {
    const QList<QStringView> pieces = words(detail);
    if (pieces.size() != 2 || !isGermanNumber(pieces[0]))
        return std::nullopt;
    QString digits = pieces[0].toString();
    // readNumber() would take a dot as the decimal point and read "1.250" as 1.25. Without dots
    // "1.250,5" becomes "1250,5", which reads as 1250.5.
    digits.remove(QLatin1Char('.'));
    const std::optional<double> amount = readNumber(digits);
    // A very long row of digits reads as infinity.
    if (!amount || !std::isfinite(*amount))
        return std::nullopt;

    std::optional<Unit> unit;
    if (pieces[1] == u"Portion" || pieces[1] == u"Portionen")
        unit = Unit::portions;
    else
        unit = fromRawValue<Unit>(pieces[1]);
    if (!unit)
        return std::nullopt;
    const MealQuantity quantity{*amount, *unit};
    if (!quantity.isWithinLimits())
        return std::nullopt;
    return quantity;
}
