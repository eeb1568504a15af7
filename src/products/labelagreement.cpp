#include "labelagreement.h"

#include <algorithm>

namespace {

using Layout = NutritionLabel::Layout;

// The layout most readings with a basis found; on a tie between one column and two, the two
// columns (a portion heading is not made up by a misreading), otherwise none.
std::optional<Layout> commonLayout(const QList<Layout>& layouts) {
    QList<std::pair<Layout, int>> counts;
    for (const Layout& layout : layouts) {
        if (layout.ambiguous || !layout.unit)
            continue;
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& entry) { return entry.first == layout; });
        if (it == counts.end())
            counts.append({layout, 1});
        else
            ++it->second;
    }
    if (counts.isEmpty())
        return std::nullopt;
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (counts.size() == 1 || counts[0].second > counts[1].second)
        return counts[0].first;
    // A tie: only one column against two columns of the same basis is settled.
    const Layout& a = counts[0].first;
    const Layout& b = counts[1].first;
    if (counts.size() > 2 && counts[2].second == counts[0].second)
        return std::nullopt;
    if (a.unit != b.unit || a.singleColumn == b.singleColumn)
        return std::nullopt;
    return a.singleColumn ? b : a;
}

} // namespace

LabelAgreement agreedLabel(const QList<QStringList>& readings) {
    LabelAgreement result;
    if (readings.isEmpty()) {
        result.unanimous = true;
        return result;
    }
    QList<Layout> layouts;
    for (const QStringList& lines : readings)
        layouts.append(NutritionLabel::layout(lines));
    const bool sameLayout = std::all_of(layouts.begin(), layouts.end(),
                                        [&](const Layout& l) { return l == layouts.first(); });
    const auto ambiguous =
        std::count_if(layouts.begin(), layouts.end(), [](const Layout& l) { return l.ambiguous; });
    const std::optional<Layout> layout = commonLayout(layouts);
    // Without a layout most readings found, a further reading may still find the basis; only
    // readings that found no text at all settle it.
    const bool noText = std::all_of(readings.begin(), readings.end(),
                                    [](const QStringList& lines) { return lines.isEmpty(); });
    const bool someBasis = std::any_of(layouts.begin(), layouts.end(),
                                       [](const Layout& l) { return l.unit.has_value(); });
    if (ambiguous * 2 > readings.size() || (!layout && (ambiguous > 0 || someBasis))) {
        result.label.ambiguous = true;
        return result;
    }
    if (!layout) {
        result.unanimous = noText;
        return result;
    }

    QList<NutritionLabel> labels;
    for (const QStringList& lines : readings)
        labels.append(NutritionLabel::parse(lines, *layout));
    result.unanimous =
        sameLayout && std::all_of(labels.begin(), labels.end(),
                                  [&](const NutritionLabel& l) { return l == labels.first(); });

    // A figure one reading marked unreadable (its ink showed a lost comma) is in doubt, even
    // when other readings took it: read without its mark, it is the same figure.
    QList<NutritionLabel> unmarked;
    for (const QStringList& lines : readings) {
        QStringList plain = lines;
        plain.replaceInStrings(QStringLiteral("~"), QString());
        unmarked.append(NutritionLabel::parse(plain, *layout));
    }
    const auto doubted = [&](QStringView name, double value) {
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (!labels[i].values.value(name) && unmarked[i].values.value(name) == value)
                return true;
        return false;
    };

    result.label.unit = layout->unit;
    for (const NutritionLabel& label : labels)
        label.values.forEach([&](QStringView name, double value) {
            if (result.label.values.value(name))
                return;
            qsizetype same = 0, other = 0;
            QList<double> others;
            for (const NutritionLabel& l : labels) {
                const auto v = l.values.value(name);
                if (v && *v == value)
                    ++same;
                else if (v)
                    others.append(*v);
            }
            for (const double o : others)
                other = std::max<qsizetype>(other, std::count(others.begin(), others.end(), o));
            if (same >= 2 && same > other && !doubted(name, value))
                result.label.values.set(name.toString(), value);
        });
    return result;
}
