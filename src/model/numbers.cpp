/*
 * Formats doubles as German text and reads typed numbers. Formatting goes through fixedDigits(),
 * which yields plain digits with a point, and germanForm() then adds the German separators.
 * Reading checks the grammar by hand while building a clean ASCII copy, and lets from_chars
 * convert that copy. The copy leaves out the sign, which is applied at the end.
 */
#include "numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

const QLocale& germanLocale() {
    // Built once on first use; callers share the reference.
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

namespace {

// Fixed-point digits with '.' as decimal point and at most `precision` decimals,
// trailing fraction zeros removed, "-0" folded to "0".
std::string fixedDigits(double value, int precision) {
    // The largest double has 309 digits before the point, which leaves room for small precisions.
    // If the text does not fit, the result is empty.
    char buffer[400];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (ec != std::errc{})
        return {};
    std::string text(buffer, end);
    if (auto point = text.find('.'); point != std::string::npos) {
        auto last = text.find_last_not_of('0');
        // "12.50" is cut to "12.5"; in "12.00" the last character other than zero is the point
        // itself, which goes too. Without a point nothing is cut, so "100" keeps its zeros.
        text.erase(last == point ? point : last + 1);
    }
    // A small negative value such as -0.001 at two decimals ends up here.
    if (text == "-0")
        text = "0";
    return text;
}

QString germanForm(double value, int precision, bool grouped) {
    if (!std::isfinite(value))
        return germanLocale().toString(value);
    const std::string digits = fixedDigits(value, precision < 0 ? 0 : precision);
    const std::size_t sign = digits.starts_with('-') ? 1 : 0;
    std::size_t integerEnd = digits.find('.');
    if (integerEnd == std::string::npos)
        integerEnd = digits.size();

    QString text;
    text.reserve(qsizetype(digits.size() + digits.size() / 3 + 1));
    if (sign)
        text += QLatin1Char('-');
    for (std::size_t i = sign; i < integerEnd; ++i) {
        const std::size_t remaining = integerEnd - i;
        // A dot goes where a multiple of three digits remains: in 1234 before the 2. The test
        // against sign prevents a dot at the very start or right after the minus.
        if (grouped && i > sign && remaining % 3 == 0)
            text += QLatin1Char('.');
        text += QLatin1Char(digits[i]);
    }
    if (integerEnd < digits.size()) {
        text += QLatin1Char(',');
        text += QLatin1StringView(digits.data() + integerEnd + 1, digits.size() - integerEnd - 1);
    }
    return text;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

QString number(double value, int precision) {
    return germanForm(value, precision, true);
}

// Ungrouped because readNumber() would take a grouping dot for the decimal point.
QString inputNumber(double value) {
    return germanForm(value, 8, false);
}

std::optional<double> readNumber(QStringView text) {
    const QStringView trimmed = text.trimmed();
    // The length limit also bounds the digit counts below, so a capped exponent still outweighs
    // them.
    if (trimmed.isEmpty() || trimmed.size() > 1000)
        return std::nullopt;

    // Check the grammar by hand: from_chars would also take "inf", "nan" and friends.
    std::string ascii;
    ascii.reserve(std::size_t(trimmed.size()));
    qsizetype i = 0;
    const qsizetype n = trimmed.size();
    bool negative = false;
    // The sign stays out of the copy because from_chars accepts no leading plus.
    if (trimmed[i] == u'+' || trimmed[i] == u'-')
        negative = trimmed[i++] == u'-';
    int integerDigits = 0; // significant digits before the point
    int leadingFractionZeros = 0;
    bool seenSignificant = false, anyDigit = false;
    for (; i < n && isDigit(trimmed[i].unicode()); ++i) {
        anyDigit = true;
        if (trimmed[i] != u'0' || seenSignificant) {
            seenSignificant = true;
            ++integerDigits;
        }
        ascii += char(trimmed[i].unicode());
    }
    if (i < n && (trimmed[i] == u'.' || trimmed[i] == u',')) {
        ascii += '.';
        for (++i; i < n && isDigit(trimmed[i].unicode()); ++i) {
            anyDigit = true;
            if (!seenSignificant) {
                if (trimmed[i] == u'0')
                    ++leadingFractionZeros;
                else
                    seenSignificant = true;
            }
            ascii += char(trimmed[i].unicode());
        }
    }
    // Refuses a lone sign or separator, while "5," and ",5" pass.
    if (!anyDigit)
        return std::nullopt;
    long exponent = 0;
    if (i < n && (trimmed[i] == u'e' || trimmed[i] == u'E')) {
        ascii += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < n && (trimmed[i] == u'+' || trimmed[i] == u'-')) {
            negativeExponent = trimmed[i] == u'-';
            ascii += char(trimmed[i++].unicode());
        }
        if (i == n || !isDigit(trimmed[i].unicode()))
            return std::nullopt;
        for (; i < n && isDigit(trimmed[i].unicode()); ++i) {
            ascii += char(trimmed[i].unicode());
            // The cap keeps the sum from overflowing; from_chars still sees all the digits.
            exponent = std::min(exponent * 10 + (trimmed[i].unicode() - u'0'), 100000L);
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    // Leftover characters refuse the whole text: "1.234,5" stops at the comma, since the point was
    // already taken as the decimal separator.
    if (i != n)
        return std::nullopt;

    double value = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value,
                                     std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the decimal magnitude.
        const long magnitude =
            integerDigits > 0 ? integerDigits - 1 + exponent : exponent - leadingFractionZeros - 1;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{} || end != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}
