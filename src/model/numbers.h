#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

// German number formatting and the one rule for reading numbers the user typed.

// The shared German locale ("de_DE"): decimal ",", grouping ".".
const QLocale& germanLocale();

// A number for display: at most `precision` decimals, trailing zeros dropped,
// thousands grouped by "." (1234.5 with precision 2 reads "1.234,5").
QString number(double value, int precision);

// A number as the initial text of an input field: no grouping, at most 8 decimals,
// trailing zeros dropped ("1234,5"). Reads back with readNumber().
QString inputNumber(double value);

// Reads a typed number: trims white space, takes "," or "." as decimal separator and
// accepts only the plain decimal form (sign, digits, fraction, exponent). Hexadecimal
// forms, words for infinity or not-a-number and thousands separators are refused
// ("1.000" reads as 1). A value beyond the double range reads as an infinity, which
// every caller refuses; one below the smallest double reads as zero.
std::optional<double> readNumber(QStringView text);
