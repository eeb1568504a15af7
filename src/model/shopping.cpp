/*
 * Builds the texts of a shopping line; the id rests on displayName(), so spacing and case do not
 * split one ingredient in two.
 */
#include "shopping.h"

#include "numbers.h"
#include "words.h"

QString unitKey(const std::optional<FoodUnit>& unit) {
    return unit ? rawValue(*unit) : QStringLiteral("g/ml");
}

QString ShoppingIngredient::displayName() const {
    QString joined;
    for (const QStringView word : words(name)) {
        if (!joined.isEmpty())
            joined += QLatin1Char(' ');
        joined += word;
    }
    return joined;
}

QString ShoppingIngredient::id() const {
    // The unit comes first, so the same name in g and in ml stays two lines.
    return unitKey(unit) + QLatin1Char(':') +
           germanLocale().toLower(displayName()).normalized(QString::NormalizationForm_C);
}

QString ShoppingIngredient::amountLabel() const {
    const QString value = amount < 0.01 ? QStringLiteral("< 0,01") : number(amount, 2);
    return value + QLatin1Char(' ') + unitKey(unit);
}
