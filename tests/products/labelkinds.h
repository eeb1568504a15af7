#pragma once

// A seeded set of packaging labels of the kinds found on shop shelves: plain tables, ruled
// grids, boxed tables with a dark head band and white tables on coloured panels, with one to
// three value columns (per 100 g or ml, per portion, % of the reference intake), in German or
// English, in sans, serif and condensed fonts, turned up to 3° and with the defects of a phone
// photo. What a reader should take from each is what the parser takes from its printed rows.

#include "labelimages.h"

#include <QRandomGenerator>
#include <array>

enum class LabelLayout { Plain, RuledGrid, HeadBand, Panel };

inline const char* layoutName(LabelLayout layout) {
    switch (layout) {
    case LabelLayout::Plain:
        return "plain";
    case LabelLayout::RuledGrid:
        return "ruled grid";
    case LabelLayout::HeadBand:
        return "dark head band";
    case LabelLayout::Panel:
        return "coloured panel";
    }
    return "";
}

struct KindLabel {
    LabelLayout layout = LabelLayout::Plain;
    int columns = 1;
    LabelTable table;
    LabelLook look;
    QStringList printedLines; // the rows as printed, one line each
};

// A number with `decimals` places, with a decimal comma in German.
inline QString labelNumber(double value, int decimals, bool german) {
    QString text = QString::number(value, 'f', decimals);
    return german ? text.replace(u'.', u',') : text;
}

// The table of label `index` of the set made from `seed`.
inline KindLabel kindLabel(quint32 seed, int index) {
    QRandomGenerator random(seed * 7919u + quint32(index));
    auto pick = [&](int n) { return int(random.bounded(n)); };
    auto between = [&](double low, double high) { return low + random.generateDouble() * (high - low); };
    KindLabel label;
    label.layout = LabelLayout(index % 4);
    label.columns = 1 + (index / 4) % 3;
    const bool german = pick(3) != 0;
    const bool liquid = pick(5) == 0;
    const QString unit = liquid ? QStringLiteral("ml") : QStringLiteral("g");
    const int portion = liquid ? 250 : 25 + 5 * pick(10);
    const double share = portion / 100.0;

    LabelTable& table = label.table;
    const QStringList titles = german ? QStringList{"Nährwerte", "Durchschnittliche Nährwerte",
                                                    "Nährwertangaben"}
                                      : QStringList{"Nutrition", "Typical values",
                                                    "Nutrition information"};
    table.title = titles[pick(titles.size())];
    table.heads.append((german ? (pick(2) ? "pro 100 " : "je 100 ") : "per 100 ") + unit);
    if (label.columns >= 2)
        table.heads.append(german ? QStringLiteral("pro Portion (%1 %2)").arg(portion).arg(unit)
                                  : QStringLiteral("per serving (%1 %2)").arg(portion).arg(unit));
    if (label.columns >= 3)
        table.heads.append(german ? QStringLiteral("%RM*") : QStringLiteral("%RI*"));

    // Values per 100 g or ml as printed, as a real product has them: the nutrients weigh at
    // most 100 g together and the energy is what they hold (9 kcal per g fat, 4 per g
    // carbohydrates and protein, 2 per g fibre). The portion column repeats them scaled.
    double fat = between(0.2, liquid ? 8 : 40);
    double carbs = between(1, liquid ? 14 : 80);
    double protein = between(0.5, liquid ? 4 : 30);
    double fiber = between(0.5, 12);
    const double salt = std::round(between(0.01, 2.5) * 100) / 100;
    const double mass = fat + carbs + protein + fiber + salt;
    if (mass > 95) {
        const double scale = 95 / mass;
        fat *= scale, carbs *= scale, protein *= scale, fiber *= scale;
    }
    fat = std::round(fat * 10) / 10;
    carbs = std::round(carbs * 10) / 10;
    protein = std::round(protein * 10) / 10;
    fiber = std::round(fiber * 10) / 10;
    const double saturates = std::round(fat * between(0.1, 0.6) * 10) / 10;
    const double sugars = std::round(carbs * between(0.05, 0.9) * 10) / 10;
    const bool withFiber = pick(2) != 0;
    const double kcal =
        std::round(9 * fat + 4 * carbs + 4 * protein + (withFiber ? 2 * fiber : 0));
    const std::array<double, 8> references{2000, 70, 20, 260, 90, 0, 50, 6};
    auto row = [&](const QString& name, double value, int decimals, int reference) {
        QStringList cells{name, labelNumber(value, decimals, german) + QStringLiteral(" g")};
        if (label.columns >= 2)
            cells << labelNumber(value * share, decimals, german) + QStringLiteral(" g");
        if (label.columns >= 3)
            cells << (references[std::size_t(reference)] > 0
                          ? QString::number(std::round(100 * value * share /
                                                       references[std::size_t(reference)])) +
                                QStringLiteral(" %")
                          : QString());
        table.rows.append(cells);
    };
    {
        QStringList energy{german ? (pick(2) ? "Brennwert" : "Energie") : "Energy"};
        auto energyCell = [&](double k) {
            return QStringLiteral("%1 kJ / %2 kcal").arg(std::round(k * 4.184)).arg(std::round(k));
        };
        energy << energyCell(kcal);
        if (label.columns >= 2)
            energy << energyCell(kcal * share);
        if (label.columns >= 3)
            energy << QString::number(std::round(100 * kcal * share / 2000)) + QStringLiteral(" %");
        table.rows.append(energy);
    }
    row(german ? "Fett" : "Fat", fat, 1, 1);
    table.indented.append(int(table.rows.size()));
    row(german ? "davon gesättigte Fettsäuren" : "of which saturates", saturates, 1, 2);
    row(german ? "Kohlenhydrate" : "Carbohydrate", carbs, 1, 3);
    table.indented.append(int(table.rows.size()));
    row(german ? "davon Zucker" : "of which sugars", sugars, 1, 4);
    if (withFiber)
        row(german ? "Ballaststoffe" : "Fibre", fiber, 1, 5);
    row(german ? "Eiweiß" : "Protein", protein, 1, 6);
    row(german ? "Salz" : "Salt", salt, 2, 7);
    table.name = QStringLiteral("%1, %2 column%3, %4").arg(layoutName(label.layout)).arg(label.columns)
                     .arg(label.columns > 1 ? "s" : "", german ? "de" : "en");

    label.printedLines.append(table.title + u' ' + table.heads.join(u' '));
    for (const QStringList& cells : table.rows)
        label.printedLines.append(cells.join(u' ').trimmed());
    table.expected = NutritionLabel::parse(label.printedLines);

    LabelLook& look = label.look;
    const QStringList families{"DejaVu Sans", "Liberation Sans", "DejaVu Serif",
                               "Liberation Serif", "DejaVu Sans Condensed"};
    look.family = families[pick(families.size())];
    look.pixelSize = 18 + pick(16);
    look.bold = pick(4) == 0;
    look.degrees = between(-3, 3);
    switch (label.layout) {
    case LabelLayout::Plain:
        break;
    case LabelLayout::RuledGrid:
        look.grid = true;
        break;
    case LabelLayout::HeadBand:
        look.headerBand = true;
        break;
    case LabelLayout::Panel: {
        const std::array<QColor, 4> panels{QColor(0, 110, 60), QColor(190, 30, 40),
                                           QColor(20, 60, 140), QColor(240, 170, 0)};
        look.panel = panels[std::size_t(pick(4))];
        break;
    }
    }
    // Each photo defect on its own share of the set.
    look.noise = pick(4) == 0 ? 10 + pick(25) : 0;
    look.blurred = pick(5) == 0;
    look.jpegQuality = pick(4) == 0 ? 30 + pick(40) : 0;
    look.pale = !look.panel.isValid() && pick(6) == 0;
    look.gradient = pick(4) == 0;
    QStringList defects;
    if (look.noise)
        defects << QStringLiteral("noise %1").arg(look.noise);
    if (look.blurred)
        defects << QStringLiteral("blur");
    if (look.jpegQuality)
        defects << QStringLiteral("jpeg %1").arg(look.jpegQuality);
    if (look.pale)
        defects << QStringLiteral("pale");
    if (look.gradient)
        defects << QStringLiteral("gradient");
    look.name = QStringLiteral("%1 %2px%3 %4° %5")
                    .arg(look.family)
                    .arg(look.pixelSize)
                    .arg(look.bold ? " bold" : "")
                    .arg(look.degrees, 0, 'f', 1)
                    .arg(defects.join(u' '));
    return label;
}
