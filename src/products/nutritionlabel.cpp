#include "nutritionlabel.h"

#include "numbers.h"
#include "words.h"

#include <QRegularExpression>
#include <array>
#include <cmath>

namespace {

// Unicode semantics for \b, \d, \s and \w, as the patterns are written for; case-sensitive,
// since the lines are lower-cased first.
QRegularExpression pattern(const char* source) {
    QRegularExpression re(QString::fromUtf8(source),
                          QRegularExpression::UseUnicodePropertiesOption);
    if (!re.isValid())
        qFatal("nutrition table pattern does not compile: %s", source);
    re.optimize();
    return re;
}

// A row's key: one of the six nutrients, or energy (read as kcal).
constexpr int energyRow = 6;

struct RowPattern {
    int key; // a Nutrient::Case or energyRow
    QRegularExpression re;
};

// The patterns, compiled once on first use and only read afterwards (QRegularExpression is
// safe to use from several threads at once).
struct Patterns {
    std::array<RowPattern, 7> rows{{
        {energyRow, pattern(R"(^(?:brennwert|energie|energiewert|energy)\b)")},
        {Nutrient::fat, pattern(R"(^(?:fett|total fat|fat)\b)")},
        {Nutrient::carbohydrates,
         pattern(R"(^(?:kohlenhydrate|total carbohydrates?|carbohydrates?|carbs)\b)")},
        {Nutrient::sugars, pattern(R"(^(?:(?:davon|of which|total)\s+)?(?:zucker|sugars?)\b)")},
        {Nutrient::fiber, pattern(R"(^(?:ballaststoffe?|dietary fib(?:er|re)|fib(?:er|re))\b)")},
        {Nutrient::protein, pattern("^(?:eiwei(?:\u00DF|ss)|protein(?:e)?)(?=\\s|[:/]|$)")},
        {Nutrient::salt, pattern(R"(^(?:salz|salt)\b)")},
    }};
    QRegularExpression basis = pattern(R"(\b100\s*(g|ml)\b)");
    QRegularExpression serving =
        pattern(R"(\b(?:(?:pro|je|per)\s+(?:portion|serving|packung|package)|serving|portion)\b)");
    QRegularExpression measurement =
        pattern(R"((?<![\d.,])([<~]?\s*\d+(?:[,.]\d+)?)\s*(kcal|kj|mg|g)\b)");
    QRegularExpression energyContinuation = pattern(R"(^<?\s*\d)");
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

// NFC, lower case by German rules, "≤" as "<", white space runs as single blanks.
QString normalised(const QString& line) {
    const QString lower =
        germanLocale().toLower(line.normalized(QString::NormalizationForm_C)).replace(u'≤', u'<');
    QString joined;
    joined.reserve(lower.size());
    for (const QStringView word : words(lower)) {
        if (!joined.isEmpty())
            joined += QLatin1Char(' ');
        joined += word;
    }
    return joined;
}

// The key of the first row pattern that matches, or nothing.
std::optional<int> rowKey(const QString& line) {
    for (const RowPattern& row : patterns().rows)
        if (row.re.match(line).hasMatch())
            return row.key;
    return std::nullopt;
}

bool isTrimmed(QChar c) {
    return c == u'-' || c == u'–' || c == u'—' || c == u'•' || c == u'*' || c == u' ';
}

QString trimmedRow(const QString& line) {
    qsizetype start = 0, end = line.size();
    while (start < end && isTrimmed(line[start]))
        ++start;
    while (end > start && isTrimmed(line[end - 1]))
        --end;
    return line.sliced(start, end - start);
}

NutritionLabel ambiguousResult() {
    NutritionLabel label;
    label.ambiguous = true;
    return label;
}

using Layout = NutritionLabel::Layout;

// The basis (100 g or 100 ml) and whether the values stand alone or beside a portion column.
Layout findLayout(const QStringList& lines) {
    const Patterns& p = patterns();
    Layout layout;
    bool sawServing = false;
    for (const QString& line : lines) {
        if (rowKey(line))
            continue;
        QList<QRegularExpressionMatch> bases;
        for (auto it = p.basis.globalMatch(line); it.hasNext();)
            bases.append(it.next());
        if (bases.size() >= 2)
            return {.ambiguous = true};
        const QRegularExpressionMatch serving = p.serving.match(line);
        if (serving.hasMatch())
            sawServing = true;
        if (bases.isEmpty())
            continue;
        const QString unit = bases.first().captured(1);
        if (layout.unit && *layout.unit != unit)
            return {.ambiguous = true};
        if (serving.hasMatch()) {
            layout.singleColumn = false;
            layout.servingFirst = serving.capturedStart() < bases.first().capturedStart();
        }
        layout.unit = unit;
    }
    if (layout.singleColumn && sawServing)
        return {.ambiguous = true};
    return layout;
}

QStringList normalisedLines(const QStringList& lines) {
    QStringList normal;
    normal.reserve(lines.size());
    for (const QString& line : lines)
        normal.append(normalised(line));
    return normal;
}

// The values of the normalised `normal` lines in `layout`.
NutritionLabel parseNormalised(const QStringList& normal, const Layout& layout) {
    if (layout.ambiguous)
        return ambiguousResult();

    const Patterns& p = patterns();
    std::array<std::optional<double>, 7> values; // by row key
    std::array<bool, 7> conflicts{};
    bool pending = false;
    for (const QString& line : normal) {
        const QString row = trimmedRow(line);
        int key = energyRow;
        if (const auto matched = rowKey(row)) {
            key = *matched;
            // Without "kcal" on the energy row the figure may stand on the next line.
            pending = key == energyRow && !row.contains(QLatin1StringView("kcal"));
        } else {
            const bool continuation = pending && p.energyContinuation.match(row).hasMatch();
            pending = false;
            if (!continuation)
                continue;
        }
        const bool energy = key == energyRow;

        // (number text, unit) of every measurement of the wanted kind, left to right.
        QList<std::pair<QString, bool>> candidates; // number text, in milligrams
        for (auto it = p.measurement.globalMatch(row); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QStringView unit = m.capturedView(2);
            if (energy ? unit == u"kcal" : (unit == u"g" || unit == u"mg"))
                candidates.append({m.captured(1), unit == u"mg"});
        }
        qsizetype chosen = -1;
        if (layout.singleColumn && candidates.size() == 1)
            chosen = 0;
        else if (!layout.singleColumn && candidates.size() == 2)
            chosen = layout.servingFirst ? 1 : 0;
        if (chosen < 0)
            continue;

        // A "<" or "~" before the figure, or digits of another script, make it unreadable.
        const auto& [text, milligrams] = candidates[chosen];
        std::optional<double> value = readNumber(text);
        if (!value || !std::isfinite(*value))
            continue;
        if (milligrams)
            *value /= 1000;
        if (*value < 0 || *value > (energy ? 1000.0 : 100.0))
            continue;
        if (!values[key])
            values[key] = value;
        else if (*values[key] != *value)
            conflicts[key] = true;
    }

    NutrientMap table;
    for (int key = 0; key < 7; ++key) {
        if (!values[key] || conflicts[key])
            continue;
        if (key == energyRow)
            table.set(QStringLiteral("kcal"), *values[key]);
        else
            table.set(Nutrient::Case(key), *values[key]);
    }
    if (!layout.unit && !table.isEmpty())
        return ambiguousResult();
    NutritionLabel label;
    label.unit = layout.unit;
    label.values = table;
    return label;
}

} // namespace

NutritionLabel NutritionLabel::parse(const QStringList& lines) {
    const QStringList normal = normalisedLines(lines);
    return parseNormalised(normal, findLayout(normal));
}

NutritionLabel::Layout NutritionLabel::layout(const QStringList& lines) {
    return findLayout(normalisedLines(lines));
}

NutritionLabel NutritionLabel::parse(const QStringList& lines, const Layout& layout) {
    return parseNormalised(normalisedLines(lines), layout);
}
