// bench_products [--runs N] [--quick] [--dump] [--kinds]: speed and accuracy of reading
// nutrition tables.
//
// 1. The table parser over 10000 lines (median of N runs).
// 2. Recognition of a typical label photo (a German one-column table, slightly turned and
//    noisy): the first call with the engine start, then the median of N calls.
// 3. A measurement set of drawn tables (German and English, one and two columns) in several
//    fonts, sizes, turns and photo defects: the share of images read exactly, partly, wrongly
//    or not at all, with every reading that is not exact listed. --quick uses a smaller set;
//    --dump prints the recognised lines of those readings.
// 4. Label kinds made from a fixed seed (plain, ruled grid, dark head band, coloured panel;
//    one to three value columns; German and English; photo defects): outcomes and values
//    read right, wrong or not at all, by layout and by number of columns, and the time per
//    photo. --kinds runs this part alone.
// Photos are read as the app reads them: the second reading of each pair on a second thread.
// Prints figures and never fails.

#include "benchutil.h"
#include "labelimages.h"
#include "labelkinds.h"
#include "labelrecognition.h"
#include "nutritionlabel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QThreadPool>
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

// Readings of a group of labels: outcomes and values.
struct Tally {
    int outcomes[4] = {0, 0, 0, 0};
    int labels = 0;
    int right = 0;   // values read as printed
    int wrong = 0;   // values read, but not as printed (or not printed at all)
    int missing = 0; // printed values not read

    void add(const NutritionLabel& read, const NutritionLabel& truth, LabelOutcome outcome) {
        ++labels;
        ++outcomes[int(outcome)];
        truth.values.forEach([&](QStringView name, double value) {
            const auto got = read.values.value(name);
            if (!got)
                ++missing;
            else if (*got == value && read.unit == truth.unit)
                ++right;
        });
        read.values.forEach([&](QStringView name, double value) {
            if (truth.values.value(name) != value || read.unit != truth.unit)
                ++wrong;
        });
    }
    void print(const char* group) const {
        std::printf("  %-22s %3d labels: exact %3d, partial %3d, wrong %3d, nothing %3d | values "
                    "right %4d, wrong %3d, missing %4d\n",
                    group, labels, outcomes[0], outcomes[1], outcomes[2], outcomes[3], right, wrong,
                    missing);
    }
};

// 1. to 3.: the parser, a typical photo and the measurement set of drawn tables.
void measureTables(int runs, bool quick, bool dump, QThreadPool& helper) {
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
    auto read = recognizeNutritionLabel(photo, 1, &helper);
    std::printf("recognition: first image with engine start %.0f ms (%dx%d px), %s\n",
                double(first.nsecsElapsed()) / 1e6, photo.width(), photo.height(),
                read ? outcomeName(compareLabel(*read, tables.first().expected)) : "error");
    const double recognizeMs =
        medianMs(runs, [&] { read = recognizeNutritionLabel(photo, 1, &helper); });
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
            const auto label = recognizeNutritionLabel(image, 1, &helper);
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
}

// 4.: the label kinds.
void measureKinds(bool quick, bool dump, QThreadPool& helper) {
    // 4. Label kinds, from a fixed seed; the truth is what the parser takes from the printed
    //    rows.
    const quint32 seed = 20261217;
    const int kinds = quick ? 24 : 96;
    QMap<QString, Tally> byLayout;
    QMap<int, Tally> byColumns;
    Tally all;
    std::vector<double> times;
    for (int i = 0; i < kinds; ++i) {
        const KindLabel kind = kindLabel(seed, i);
        const QImage image = photographLabel(kind.table, kind.look, seed + quint32(i));
        QElapsedTimer timer;
        timer.start();
        const auto label = recognizeNutritionLabel(image, 1, &helper);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        const NutritionLabel got = label.value_or(NutritionLabel{});
        const NutritionLabel& truth = kind.table.expected;
        const LabelOutcome outcome = truth.values.isEmpty() && got.values.isEmpty()
                                         ? LabelOutcome::Exact
                                         : compareLabel(got, truth);
        all.add(got, truth, outcome);
        byLayout[QString::fromLatin1(layoutName(kind.layout))].add(got, truth, outcome);
        byColumns[kind.columns].add(got, truth, outcome);
        if (outcome != LabelOutcome::Exact) {
            std::printf("  %-8s #%d %s | %s | %s\n", outcomeName(outcome), i,
                        qPrintable(kind.table.name), qPrintable(kind.look.name),
                        qPrintable(describe(got)));
            if (dump)
                if (const auto pieces = recognizeLabelPieces(image, 1))
                    for (const QString& line : labelLines(*pieces))
                        std::printf("      | %s\n", qPrintable(line));
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("label kinds (seed %u): %d labels, median %.0f ms, slowest %.0f ms per photo\n",
                seed, kinds, median(times), times.back());
    for (auto it = byLayout.cbegin(); it != byLayout.cend(); ++it)
        it.value().print(qPrintable(it.key()));
    for (auto it = byColumns.cbegin(); it != byColumns.cend(); ++it)
        it.value().print(qPrintable(
            QStringLiteral("%1 value column%2").arg(it.key()).arg(it.key() > 1 ? "s" : "")));
    all.print("all");
    std::printf("  exact %.0f %% (goal >= 90 %%), wrong %d (goal 0)\n",
                100.0 * all.outcomes[0] / all.labels, all.outcomes[2]);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int runs = 5;
    bool quick = false, dump = false, kindsOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--dump"))
            dump = true;
        else if (!std::strcmp(argv[i], "--kinds"))
            kindsOnly = true;
    }

    // The second reading of each pair runs on a thread of its own, as in the app (LabelReader).
    QThreadPool helper;
    helper.setMaxThreadCount(1);
    helper.setExpiryTimeout(-1);
    if (!kindsOnly)
        measureTables(runs, quick, dump, helper);
    measureKinds(quick, dump, helper);
    return 0;
}
