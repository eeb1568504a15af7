// bench_products [--runs N] [--quick] [--dump]: speed and accuracy of reading nutrition tables.
//
// 1. The table parser over 10000 lines (median of N runs).
// 2. Recognition of a typical label photo (a German one-column table, slightly turned and
//    noisy): the first call with the engine start, then the median of N calls.
// 3. A measurement set of drawn tables (German and English, one and two columns) in several
//    fonts, sizes, turns and photo defects: the share of images read exactly, partly, wrongly
//    or not at all, with every reading that is not exact listed. --quick uses a smaller set;
//    --dump prints the recognised lines of those readings.
// Prints figures and never fails.

#include "benchutil.h"
#include "labelimages.h"
#include "labelrecognition.h"
#include "nutritionlabel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

namespace {

QStringList parserLines(int count) {
    const QStringList table{"Nährwerte pro 100 g pro Portion (30 g)",
                            "Brennwert 1567 kJ / 374 kcal 470 kJ / 112 kcal",
                            "Fett 6,8 g 2,0 g",
                            "- davon gesättigte Fettsäuren 1,2 g 0,4 g",
                            "Kohlenhydrate 61 g 18 g",
                            "- davon Zucker 18 g 5,4 g",
                            "Ballaststoffe 8,4 g 2,5 g",
                            "Eiweiß 10 g 3,0 g",
                            "Salz 0,08 g 0,02 g",
                            "Zutaten: Haferflocken, Zucker, Nüsse"};
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(table[i % table.size()]);
    return lines;
}

const char* outcomeName(LabelOutcome outcome) {
    switch (outcome) {
    case LabelOutcome::Exact:
        return "exact";
    case LabelOutcome::Partial:
        return "partial";
    case LabelOutcome::Wrong:
        return "WRONG";
    case LabelOutcome::Nothing:
        return "nothing";
    }
    return "";
}

QString describe(const NutritionLabel& label) {
    QStringList members;
    label.values.forEach([&](QStringView name, double value) {
        members << name.toString() + u'=' + QString::number(value);
    });
    return QStringLiteral("unit=%1%2 %3")
        .arg(label.unit.value_or(QStringLiteral("-")),
             label.ambiguous ? QStringLiteral(" ambiguous") : QString(), members.join(u' '));
}

QList<LabelLook> measurementLooks(bool quick) {
    QList<LabelLook> looks;
    const QStringList families{"DejaVu Sans",      "Liberation Sans",       "DejaVu Serif",
                               "Liberation Serif", "DejaVu Sans Condensed", "Liberation Mono"};
    const QList<int> sizes{16, 22, 30};
    const QList<double> turns{0, 1, -2, 3, -3, 0.5};
    int i = 0;
    for (const QString& family : families) {
        for (int size : sizes) {
            LabelLook look;
            look.family = family;
            look.pixelSize = size;
            look.degrees = turns[i % turns.size()];
            look.bold = i % 5 == 2;
            switch (i % 7) {
            case 1:
                look.noise = 30;
                break;
            case 2:
                look.pale = true;
                break;
            case 3:
                look.inverted = true;
                break;
            case 4:
                look.blurred = true;
                break;
            case 5:
                look.jpegQuality = 35;
                break;
            case 6:
                look.rules = true;
                break;
            default:
                break;
            }
            look.name = QStringLiteral("%1 %2px %3° %4%5%6%7%8%9%10")
                            .arg(family)
                            .arg(size)
                            .arg(look.degrees)
                            .arg(look.bold ? "bold " : "", look.noise ? "noisy " : "",
                                 look.pale ? "pale " : "", look.inverted ? "inverted " : "",
                                 look.blurred ? "blurred " : "", look.jpegQuality ? "jpeg " : "",
                                 look.rules ? "rules" : "");
            looks.append(look);
            ++i;
        }
    }
    if (quick)
        looks = looks.mid(0, 6);
    return looks;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int runs = 5;
    bool quick = false, dump = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--dump"))
            dump = true;
    }

    // 1. Parser
    const QStringList lines = parserLines(10000);
    NutritionLabel parsed;
    const double parseMs =
        medianMs(std::max(runs, 5), [&] { parsed = NutritionLabel::parse(lines); });
    std::printf("parser: 10000 lines in %.2f ms (median of %d), %.2f us per line\n", parseMs,
                std::max(runs, 5), parseMs * 1000 / 10000);

    // 2. A typical photo
    const QList<LabelTable> tables = labelTables();
    LabelLook typical;
    typical.degrees = 1;
    typical.noise = 12;
    const QImage photo = photographLabel(tables.first(), typical);
    QElapsedTimer first;
    first.start();
    auto read = recognizeNutritionLabel(photo, 1);
    std::printf("recognition: first image with engine start %.0f ms (%dx%d px), %s\n",
                double(first.nsecsElapsed()) / 1e6, photo.width(), photo.height(),
                read ? outcomeName(compareLabel(*read, tables.first().expected)) : "error");
    const double recognizeMs = medianMs(runs, [&] { read = recognizeNutritionLabel(photo, 1); });
    std::printf("recognition: typical image %.0f ms (median of %d)\n", recognizeMs, runs);

    // 3. Measurement set
    int counts[4] = {0, 0, 0, 0};
    int total = 0;
    double totalMs = 0;
    for (const LabelLook& look : measurementLooks(quick)) {
        for (int t = 0; t < tables.size(); ++t) {
            const LabelTable& table = tables[t];
            const QImage image = photographLabel(table, look, quint32(total + 1));
            QElapsedTimer timer;
            timer.start();
            const auto label = recognizeNutritionLabel(image, 1);
            totalMs += double(timer.nsecsElapsed()) / 1e6;
            const LabelOutcome outcome =
                label ? compareLabel(*label, table.expected) : LabelOutcome::Nothing;
            ++counts[int(outcome)];
            ++total;
            if (dump && outcome != LabelOutcome::Exact) {
                if (const auto pieces = recognizeLabelPieces(image, 1))
                    for (const QString& line : labelLines(*pieces))
                        std::printf("      | %s\n", qPrintable(line));
            }
            if (outcome != LabelOutcome::Exact)
                std::printf("  %-8s %s | %s | %s\n", outcomeName(outcome), qPrintable(table.name),
                            qPrintable(look.name),
                            label ? qPrintable(describe(*label)) : "recognition failed");
        }
    }
    std::printf("measurement set: %d images, %.0f ms per image\n", total, totalMs / total);
    std::printf("  exact %d (%.0f %%), partial %d (%.0f %%), wrong %d (%.0f %%), nothing %d "
                "(%.0f %%)\n",
                counts[0], 100.0 * counts[0] / total, counts[1], 100.0 * counts[1] / total,
                counts[2], 100.0 * counts[2] / total, counts[3], 100.0 * counts[3] / total);
    return 0;
}
