/*
 * Checks the reading of nutrition tables from photos, first its steps on small hand-made input,
 * then the whole path. For that path, a table is drawn with a chosen look, given to
 * recognizeNutritionLabel(), and the result is sorted by compareLabel() into an outcome.
 * recognition() counts these outcomes in m_outcomes and recognitionSummary() judges the totals, so
 * it has to run after the last row of recognition(). The remaining tests cover threads, empty
 * images and a photo lying on its side.
 */
#include "labelimages.h"
#include "labelreader.h"
#include "labelrecognition.h"

#include <QTest>
#include <omp.h>
#include <thread>

// addColumn() and QFETCH find a column's type through its meta type, so the types used as columns
// are declared here, at global scope.
Q_DECLARE_METATYPE(NutritionLabel)
Q_DECLARE_METATYPE(QList<LabelPiece>)
Q_DECLARE_METATYPE(QImageIOHandler::Transformations)
Q_DECLARE_METATYPE(LabelLook)

namespace {

// Takes the centre, as rows are judged by it, and stores the lower edge, since y grows upwards
// here: centre 0.50 with height 0.04 gives y = 0.48.
LabelPiece piece(const char* text, double x, double centerY, double height, double width = 0.1) {
    return {QString::fromUtf8(text), LabelBox{x, centerY - height / 2, width, height}};
}

// Names that aren't listed stay unset, which is different from a value of 0. The ambiguous flag
// keeps its default.
NutritionLabel withValues(std::optional<QString> unit,
                          std::initializer_list<std::pair<const char*, double>> values) {
    NutritionLabel label;
    label.unit = unit;
    for (const auto& [name, value] : values)
        label.values.set(QString::fromUtf8(name), value);
    return label;
}

const char* outcomeName(LabelOutcome outcome) {
    // Picked by the enumerator's number, so order and count must follow LabelOutcome. The slots of
    // m_outcomes follow the same numbers.
    static const char* names[] = {"exact", "partial", "wrong", "nothing"};
    return names[int(outcome)];
}

} // namespace

// Qt Test runs the slots in the order of their declaration on a single object, which is why
// m_outcomes can add up over the rows of one test and be read by a later one.
class TestRecognition : public QObject {
    Q_OBJECT

    int m_outcomes[4] = {0, 0, 0, 0};

private Q_SLOTS:
    // Rows are told by the distance of the centres. In the heading row, A lies 0.04 below the
    // heading and joins it; B lies 0.055 below the heading and starts a new line, though it is
    // only 0.015 from A.
    void labelLines_data() {
        QTest::addColumn<QList<LabelPiece>>("pieces");
        QTest::addColumn<QStringList>("lines");
        // The centres are 0.015 apart here and 0.02 in the next row, with the same heights, so the
        // two rows enclose the limit.
        QTest::newRow("close enough: one line")
            << QList<LabelPiece>{piece("Fett", 0.1, 0.50, 0.04), piece("3,5 g", 0.7, 0.515, 0.03)}
            << QStringList{"Fett 3,5 g"};
        // The value at 0.52 lies above the name at 0.50, so it comes out first although it was
        // given second.
        QTest::newRow("too far: two lines")
            << QList<LabelPiece>{piece("Fett", 0.1, 0.50, 0.04), piece("3,5 g", 0.7, 0.52, 0.03)}
            << QStringList{"3,5 g", "Fett"};
        QTest::newRow("right to left joined left to right")
            << QList<LabelPiece>{piece("12 g", 0.8, 0.4, 0.03), piece("Fett", 0.1, 0.4, 0.03),
                                 piece("pro", 0.5, 0.4, 0.03)}
            << QStringList{"Fett pro 12 g"};
        QTest::newRow("rows top to bottom") << QList<LabelPiece>{piece("Salz 1 g", 0.1, 0.2, 0.03),
                                                                 piece("pro 100 g", 0.1, 0.9, 0.03),
                                                                 piece("Fett 2 g", 0.1, 0.5, 0.03)}
                                            << QStringList{"pro 100 g", "Fett 2 g", "Salz 1 g"};
        // Only the first piece of a row counts: the tall heading takes A, but not B, although B
        // is close to A.
        QTest::newRow("rows compare with their first piece")
            << QList<LabelPiece>{piece("Heading", 0.1, 0.80, 0.10), piece("A", 0.6, 0.76, 0.08),
                                 piece("B", 0.8, 0.745, 0.08)}
            << QStringList{"Heading A", "B"};
        // Centre and x are both equal, so no comparison separates the pieces. Only a sort that is
        // stable keeps the given order.
        QTest::newRow("equal centres keep their order")
            << QList<LabelPiece>{piece("zwei", 0.5, 0.5, 0.03), piece("eins", 0.5, 0.5, 0.03)}
            << QStringList{"zwei eins"};
        QTest::newRow("nothing") << QList<LabelPiece>{} << QStringList{};
    }
    void labelLines() {
        QFETCH(QList<LabelPiece>, pieces);
        QFETCH(QStringList, lines);
        // The leading :: is needed: inside the class the plain name means this slot, which hides
        // the function under test.
        QCOMPARE(::labelLines(pieces), lines);
    }

    // Qt's flag values don't run in EXIF order, so a cast can't replace the mapping: Rotate90 has
    // the value 4 but is EXIF 6.
    void labelOrientation_data() {
        using T = QImageIOHandler::Transformation;
        QTest::addColumn<QImageIOHandler::Transformations>("transformation");
        QTest::addColumn<int>("exif");
        QTest::newRow("up") << QImageIOHandler::Transformations(T::TransformationNone) << 1;
        QTest::newRow("up mirrored")
            << QImageIOHandler::Transformations(T::TransformationMirror) << 2;
        QTest::newRow("down") << QImageIOHandler::Transformations(T::TransformationRotate180) << 3;
        QTest::newRow("down mirrored")
            << QImageIOHandler::Transformations(T::TransformationFlip) << 4;
        QTest::newRow("left mirrored")
            << QImageIOHandler::Transformations(T::TransformationFlipAndRotate90) << 5;
        QTest::newRow("right") << QImageIOHandler::Transformations(T::TransformationRotate90) << 6;
        QTest::newRow("right mirrored")
            << QImageIOHandler::Transformations(T::TransformationMirrorAndRotate90) << 7;
        QTest::newRow("left") << QImageIOHandler::Transformations(T::TransformationRotate270) << 8;
    }
    void labelOrientation() {
        QFETCH(QImageIOHandler::Transformations, transformation);
        QFETCH(int, exif);
        QCOMPARE(::labelOrientation(transformation), exif);
    }

    // A 3 × 2 photo with a red top-left corner, turned upright for each EXIF value.
    void orientedImage_data() {
        // Size and red corner together identify each turn. Values 1 to 4 keep 3 × 2 and 5 to 8
        // swap the sides, and within each group the red pixel lands in four different corners.
        QTest::addColumn<int>("exif");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("red");
        QTest::newRow("1") << 1 << QSize(3, 2) << QPoint(0, 0);
        QTest::newRow("2 mirrored") << 2 << QSize(3, 2) << QPoint(2, 0);
        QTest::newRow("3 turned") << 3 << QSize(3, 2) << QPoint(2, 1);
        QTest::newRow("4 flipped") << 4 << QSize(3, 2) << QPoint(0, 1);
        QTest::newRow("5 transposed") << 5 << QSize(2, 3) << QPoint(0, 0);
        // A quarter turn clockwise takes the top-left corner to the top right, which is x = 1 in
        // an image two pixels wide.
        QTest::newRow("6 right") << 6 << QSize(2, 3) << QPoint(1, 0);
        QTest::newRow("7 transversed") << 7 << QSize(2, 3) << QPoint(1, 2);
        QTest::newRow("8 left") << 8 << QSize(2, 3) << QPoint(0, 2);
        QTest::newRow("unknown value is up") << 9 << QSize(3, 2) << QPoint(0, 0);
    }
    void orientedImage() {
        QFETCH(int, exif);
        QFETCH(QSize, size);
        QFETCH(QPoint, red);
        QImage photo(3, 2, QImage::Format_RGB32);
        // A new QImage has undefined pixels; without the fill another pixel could be red by
        // chance.
        photo.fill(Qt::white);
        photo.setPixel(0, 0, qRgb(255, 0, 0));
        const QImage upright = ::orientedImage(photo, exif);
        QCOMPARE(upright.size(), size);
        QCOMPARE(upright.pixel(red), qRgb(255, 0, 0));
    }

    void consistentLabel_data() {
        QTest::addColumn<NutritionLabel>("label");
        QTest::addColumn<NutritionLabel>("expected");
        // Fits together at the usual 9 kcal per gram of fat, 4 for carbohydrates and protein and 2
        // for fibre: 61.2 + 244 + 40 + 16.8 = 362, close to 374.
        const NutritionLabel muesli = withValues("g", {{"kcal", 374},
                                                       {"fat", 6.8},
                                                       {"carbohydrates", 61},
                                                       {"sugars", 18},
                                                       {"fiber", 8.4},
                                                       {"protein", 10},
                                                       {"salt", 0.08}});
        QTest::newRow("consistent") << muesli << muesli;
        // With no fat, carbohydrates or protein there is nothing to hold the energy against, so it
        // stays.
        QTest::newRow("energy without main nutrients")
            << withValues("g", {{"kcal", 900}, {"salt", 2}})
            << withValues("g", {{"kcal", 900}, {"salt", 2}});
        // Sugars are part of the carbohydrates, so 18 of 6 is impossible. Either number may be the
        // misread one, so both go, while salt is not involved and stays.
        QTest::newRow("sugars above carbohydrates")
            << withValues("g", {{"carbohydrates", 6}, {"sugars", 18}, {"salt", 1}})
            << withValues("g", {{"salt", 1}});
        // 68 + 61 = 129 g can't be in 100 g. The unit survives when the values are dropped.
        QTest::newRow("more than 100 g")
            << withValues("g", {{"fat", 68}, {"carbohydrates", 61}}) << withValues("g", {});
        // The weights add up to only 93 g, so the energy has to reveal the error: 612 + 80 + 20 =
        // 712 kcal against 374.
        QTest::newRow("energy far from the nutrients (a lost comma)")
            << withValues("g", {{"kcal", 374}, {"fat", 68}, {"carbohydrates", 20}, {"protein", 5}})
            << withValues("g", {});
        // Fat alone gives 35 × 9 = 315 kcal, far above 96. The nutrients not given could only add
        // to that.
        QTest::newRow("nutrients beyond the energy")
            << withValues("g", {{"kcal", 96}, {"fat", 35}}) << withValues("g", {});
        QTest::newRow("ambiguous stays")
            << NutritionLabel{std::nullopt, {}, true} << NutritionLabel{std::nullopt, {}, true};
    }
    void consistentLabel() {
        QFETCH(NutritionLabel, label);
        QFETCH(NutritionLabel, expected);
        QCOMPARE(::consistentLabel(label), expected);
    }

    // Tells two results apart: a photo without text is read successfully and gives an empty label,
    // while a null image gives an error.
    void emptyPhotos() {
        QImage blank(600, 400, QImage::Format_RGB32);
        blank.fill(Qt::white);
        const auto label = recognizeNutritionLabel(blank, 1);
        QVERIFY(label);
        QCOMPARE(*label, NutritionLabel());
        QVERIFY(!recognizeNutritionLabel(QImage(), 1));
    }

    // Drawn tables, recognised and compared with what they say. A wrong value must never come
    // out; how many are read exactly or partly is reported (bench_products measures more).
    void recognition_data() {
        // The row holds an index into labelTables(), which recognition() calls again, so both
        // calls must return the tables in the same order.
        QTest::addColumn<int>("table");
        QTest::addColumn<LabelLook>("look");
        const QList<LabelTable> tables = labelTables();
        auto look = [](const char* family, int size) {
            LabelLook l;
            l.family = QString::fromLatin1(family);
            l.pixelSize = size;
            return l;
        };
        LabelLook plain = look("DejaVu Sans", 26);
        LabelLook serif = look("Liberation Serif", 30);
        LabelLook small = look("Liberation Sans", 18);
        LabelLook turned = look("DejaVu Sans", 24);
        turned.degrees = -2;
        turned.noise = 20;
        LabelLook pale = look("Liberation Sans", 28);
        pale.pale = true;
        pale.degrees = 1;
        LabelLook inverted = look("DejaVu Sans Condensed", 26);
        inverted.inverted = true;
        inverted.bold = true;
        LabelLook photo = look("DejaVu Serif", 24);
        photo.jpegQuality = 40;
        photo.degrees = 3;
        // Ten cases, each of the five tables in two looks. recognitionSummary() expects exactly
        // this number, so both change together.
        const QList<std::pair<int, LabelLook>> cases{
            {0, plain},  {1, plain}, {2, serif},    {3, serif}, {4, small},
            {0, turned}, {1, pale},  {2, inverted}, {3, photo}, {4, turned},
        };
        // The row name leaves out bold and jpegQuality; looks of one table that differ only in
        // these would get the same name.
        for (const auto& [table, l] : cases)
            QTest::addRow("%s, %s %dpx%s%s%s%s", qPrintable(tables[table].name),
                          qPrintable(l.family), l.pixelSize, l.degrees != 0 ? ", turned" : "",
                          l.noise ? ", noisy" : "", l.pale ? ", pale" : "",
                          l.inverted ? ", inverted" : "")
                << table << l;
    }
    void recognition() {
        QFETCH(int, table);
        QFETCH(LabelLook, look);
        const LabelTable content = labelTables().at(table);
        const auto label = recognizeNutritionLabel(photographLabel(content, look), 1);
        QVERIFY(label);
        const LabelOutcome outcome = compareLabel(*label, content.expected);
        // Counted before the checks below, since a failed check returns at once and a wrong result
        // would then be missing from the summary.
        ++m_outcomes[int(outcome)];
        QStringList read;
        label->values.forEach([&](QStringView name, double value) {
            read << name.toString() + u'=' + QString::number(value);
        });
        // Printed before the verdict, so a failing row still shows the values it read.
        qInfo("%s: %s", outcomeName(outcome), qPrintable(read.join(u' ')));
        QVERIFY2(outcome != LabelOutcome::Wrong, "a wrong value was accepted");
        QVERIFY(!label->ambiguous);
    }

    void recognitionSummary() {
        const int total = m_outcomes[0] + m_outcomes[1] + m_outcomes[2] + m_outcomes[3];
        // A row that returned an error was not counted and shows up here as a total below 10.
        QCOMPARE(total, 10);
        qInfo("exact %d, partial %d, wrong %d, nothing %d of %d", m_outcomes[0], m_outcomes[1],
              m_outcomes[2], m_outcomes[3], total);
        // With wrong at 0, the check below leaves room for at most three tables that gave nothing.
        QCOMPARE(m_outcomes[int(LabelOutcome::Wrong)], 0);
        // Most tables give values.
        QVERIFY(m_outcomes[0] + m_outcomes[1] >= 7);
    }

    void recognitionOffTheMainThread() {
        const LabelTable content = labelTables().first();
        const QImage image = photographLabel(content, LabelLook{});
        // Declared outside the block so that it outlives the reader; its result is fetched after
        // the reader is gone.
        QFuture<std::expected<NutritionLabel, AppError>> future;
        {
            LabelReader reader;
            future = reader.recognize(image, 1);
        }
        // The reader waited for its photo before it went away.
        QVERIFY(future.isFinished());
        const auto label = future.result();
        QVERIFY(label);
        // The same image read directly on this thread must give the same label.
        QCOMPARE(*label, *recognizeNutritionLabel(image, 1));
        QVERIFY(compareLabel(*label, content.expected) != LabelOutcome::Wrong);
    }

    // Each thread that reads a photo runs the engine's OpenMP regions on one thread, also a
    // thread that starts after others have read (as the reader's thread does after an idle
    // minute).
    void oneOpenMpThreadOnEachThread() {
        QImage blank(300, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        for (int thread = 0; thread < 2; ++thread) {
            // Stays -1 if the recognition fails, so the comparison with 0 fails too.
            int levels = -1;
            // The OpenMP setting belongs to the calling thread, so it is asked inside the thread
            // that read the photo.
            std::thread reading([&] {
                if (recognizeLabelPieces(blank, 1))
                    levels = omp_get_max_active_levels();
            });
            reading.join();
            QCOMPARE(levels, 0);
        }
    }

    void turnedPhoto() {
        // The table photographed lying on its side (EXIF 6) reads like the upright one.
        const LabelTable content = labelTables().first();
        const QImage upright = photographLabel(content, LabelLook{});
        // Turned a quarter counter-clockwise, which the clockwise turn of EXIF 6 undoes.
        const QImage lying = upright.transformed(QTransform().rotate(-90));
        QCOMPARE(*recognizeNutritionLabel(lying, 6), *recognizeNutritionLabel(upright, 1));
    }
};

QTEST_MAIN(TestRecognition)
#include "tst_products_recognition.moc"
