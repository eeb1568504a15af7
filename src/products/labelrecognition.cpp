#include "labelrecognition.h"

#include "labelagreement.h"
#include "labelfigures.h"
#include "labelslant.h"
#include "labeltextsize.h"

#include <QPainter>
#include <QThreadPool>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Orientation

using T = QImageIOHandler::Transformation;

// EXIF orientation value → the turn and mirroring that shows the image upright.
constexpr std::array<QImageIOHandler::Transformation, 9> exifTransformations{
    T::TransformationNone,              // (no value 0)
    T::TransformationNone,              // 1 up
    T::TransformationMirror,            // 2 up mirrored
    T::TransformationRotate180,         // 3 down
    T::TransformationFlip,              // 4 down mirrored
    T::TransformationFlipAndRotate90,   // 5 left mirrored
    T::TransformationRotate90,          // 6 right
    T::TransformationMirrorAndRotate90, // 7 right mirrored
    T::TransformationRotate270,         // 8 left
};

// ---------------------------------------------------------------------------------------------
// Image preparation

// How one reading of a photo goes: the height its text lines are scaled to (the models read
// best from about 30 to 50 pixels) and how the engine finds the text. The engine's own
// layout analysis finds ruled tables, head bands and columns far apart as separate blocks,
// whose lines the row grouping puts together again; sparse text finds more of a table whose
// grid the analysis takes for a picture.
struct Reading {
    double lineHeight;
    tesseract::PageSegMode mode;
};

// The readings whose figures must agree, in pairs that run at the same time, each pair with
// both ways of finding the text; the second pair only when the first disagrees or misses one
// of the main values.
constexpr std::array<Reading, 4> readings{{
    {36, tesseract::PSM_SPARSE_TEXT},
    {30, tesseract::PSM_AUTO},
    {40, tesseract::PSM_SPARSE_TEXT},
    {44, tesseract::PSM_AUTO},
}};
// The largest image handed to the engine, in pixels (a 12-megapixel photo is scaled down).
constexpr double maximumPixels = 9e6;
// The longer side of the copy used to find the text lines and their slant.
constexpr int analysisSide = 2000;

// Grey scale, dark text on a light ground, the ground evened out (uneven light, shadows) and
// the contrast stretched from the 1st to the 99th percentile of brightness.
QImage normalisedGrey(const QImage& image) {
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width(), h = grey.height();
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < h; ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < w; ++x)
            ++histogram[line[x]];
    }
    auto percentile = [](const auto& counts, qint64 total, double share) {
        qint64 seen = 0;
        for (int v = 0; v < 256; ++v) {
            seen += counts[v];
            if (double(seen) >= share * double(total))
                return v;
        }
        return 255;
    };
    // The ground covers most of a table: a dark median means light text on a dark ground.
    if (percentile(histogram, qint64(w) * h, 0.5) < 128)
        grey.invertPixels();

    // The ground's brightness per block (its 90th percentile, above the ink), smoothed and
    // spread over the image; every pixel is then divided by it.
    const int block = std::max(16, std::min(w, h) / 16);
    const int bw = (w + block - 1) / block, bh = (h + block - 1) / block;
    QImage ground(bw, bh, QImage::Format_Grayscale8);
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            std::array<int, 256> counts{};
            int n = 0;
            for (int y = by * block; y < std::min(h, (by + 1) * block); ++y) {
                const uchar* line = grey.constScanLine(y);
                for (int x = bx * block; x < std::min(w, (bx + 1) * block); ++x, ++n)
                    ++counts[line[x]];
            }
            ground.scanLine(by)[bx] = uchar(std::max(1, percentile(counts, n, 0.9)));
        }
    }
    ground = ground.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    histogram.fill(0);
    for (int y = 0; y < h; ++y) {
        uchar* line = grey.scanLine(y);
        const uchar* light = ground.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            line[x] = uchar(std::min(255, line[x] * 255 / std::max<int>(1, light[x])));
            ++histogram[line[x]];
        }
    }

    int low = percentile(histogram, qint64(w) * h, 0.01);
    int high = percentile(histogram, qint64(w) * h, 0.99);
    if (high - low < 8) {
        low = 0;
        high = 255;
    }
    std::array<uchar, 256> map{};
    for (int v = 0; v < 256; ++v)
        map[v] = uchar(std::clamp((v - low) * 255 / (high - low), 0, 255));
    for (int y = 0; y < h; ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = map[line[x]];
    }
    return grey;
}

// `image` turned by `degrees` (clockwise) and scaled by `factor`, on a white ground.
QImage turnedAndScaled(const QImage& image, double degrees, double factor) {
    QTransform transform;
    transform.scale(factor, factor);
    transform.rotate(degrees);
    const QRectF bounds = transform.mapRect(QRectF(image.rect()));
    QImage canvas(qMax(1, qRound(bounds.width())), qMax(1, qRound(bounds.height())),
                  QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-bounds.topLeft());
    painter.setTransform(transform, true);
    painter.drawImage(0, 0, image);
    painter.end();
    return canvas.convertToFormat(QImage::Format_Grayscale8);
}

// ---------------------------------------------------------------------------------------------
// The engine

// One Tesseract engine per thread, started on first use (about 0.3 s) and kept until the
// thread ends.
tesseract::TessBaseAPI* engine() {
    thread_local std::unique_ptr<tesseract::TessBaseAPI> api;
    thread_local bool failed = false;
    if (!api && !failed) {
        // Tesseract's networks ask OpenMP for many threads; on a phone's few cores that costs
        // several times the time of one thread. Keep every parallel region to one thread.
        // OpenMP keeps this limit per thread (a new thread starts without it), so each thread
        // sets it for itself before its engine's first use.
        omp_set_max_active_levels(0);
        auto fresh = std::make_unique<tesseract::TessBaseAPI>();
        // The dictionaries are off: figures and units must be read as printed, not as words.
        const std::vector<std::string> names{"load_system_dawg", "load_freq_dawg", "debug_file"};
        const std::vector<std::string> values{"0", "0", "/dev/null"};
        if (fresh->Init(KK_TESSDATA, "deu+eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                        &values, false) == 0)
            api = std::move(fresh);
        else
            failed = true;
    }
    return api.get();
}

// The words of the line at `it`, character by character; leaves `it` where it was.
QList<Word> lineWords(const tesseract::ResultIterator& it) {
    QList<Word> words;
    tesseract::ResultIterator glyphs(it);
    do {
        Word word;
        glyphs.BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom);
        do {
            std::unique_ptr<char[]> utf8(glyphs.GetUTF8Text(tesseract::RIL_SYMBOL));
            Glyph g;
            if (utf8 &&
                glyphs.BoundingBox(tesseract::RIL_SYMBOL, &g.left, &g.top, &g.right, &g.bottom)) {
                g.text = QString::fromUtf8(utf8.get());
                word.glyphs.append(g);
            }
        } while (!glyphs.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
                 glyphs.Next(tesseract::RIL_SYMBOL));
        if (!word.glyphs.isEmpty())
            words.append(word);
    } while (!glyphs.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
             glyphs.Next(tesseract::RIL_WORD));
    return words;
}

} // namespace

NutritionLabel consistentLabel(NutritionLabel label) {
    const auto value = [&](Nutrient::Case n) { return label.values.value(n); };
    const auto grams = [&](Nutrient::Case n) { return value(n).value_or(0); };
    // Sugars are part of the carbohydrates.
    if (value(Nutrient::sugars) && value(Nutrient::carbohydrates) &&
        grams(Nutrient::sugars) > grams(Nutrient::carbohydrates) + 0.05) {
        label.values.remove(Nutrient::sugars);
        label.values.remove(Nutrient::carbohydrates);
    }
    bool consistent = true;
    // 100 g hold at most 100 g of fat, carbohydrates, protein, fibre and salt together.
    const double mass = grams(Nutrient::fat) + grams(Nutrient::carbohydrates) +
                        grams(Nutrient::protein) + grams(Nutrient::fiber) + grams(Nutrient::salt);
    if (mass > 100.5)
        consistent = false;
    // The energy of the nutrients that are known (9 kcal per g fat, 4 per g carbohydrates and
    // protein, 2 per g fibre) cannot exceed the stated energy; with all three main nutrients
    // known it must come close to it.
    if (const auto kcal = label.values.value(QStringView(u"kcal"))) {
        const double fromNutrients = 9 * grams(Nutrient::fat) + 4 * grams(Nutrient::carbohydrates) +
                                     4 * grams(Nutrient::protein) + 2 * grams(Nutrient::fiber);
        const double tolerance = 0.15 * std::max(*kcal, fromNutrients) + 20;
        const bool complete =
            value(Nutrient::fat) && value(Nutrient::carbohydrates) && value(Nutrient::protein);
        if (fromNutrients > *kcal + tolerance ||
            (complete && std::abs(fromNutrients - *kcal) > tolerance))
            consistent = false;
    }
    if (!consistent)
        label.values = NutrientMap();
    return label;
}

int labelOrientation(QImageIOHandler::Transformations transformation) {
    for (int value = 1; value <= 8; ++value)
        if (transformation == exifTransformations[value])
            return value;
    return 1;
}

QImage orientedImage(const QImage& image, int orientation) {
    if (orientation < 1 || orientation > 8)
        orientation = 1;
    const QImageIOHandler::Transformations t = exifTransformations[orientation];
    // Mirror first, then turn, as image readers apply these flags.
    QImage result =
        image.mirrored(t.testFlag(T::TransformationMirror), t.testFlag(T::TransformationFlip));
    if (t.testFlag(T::TransformationRotate90))
        result = result.transformed(QTransform().rotate(90));
    return result;
}

QStringList labelLines(const QList<LabelPiece>& pieces) {
    QList<LabelPiece> sorted = pieces;
    std::stable_sort(sorted.begin(), sorted.end(), [](const LabelPiece& a, const LabelPiece& b) {
        return a.box.centerY() > b.box.centerY();
    });
    QList<QList<LabelPiece>> rows;
    for (const LabelPiece& piece : sorted) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const QList<LabelPiece>& r) {
            const LabelBox& first = r.first().box;
            return std::abs(first.centerY() - piece.box.centerY()) <=
                   0.55 * std::min(first.height, piece.box.height);
        });
        if (row != rows.end())
            row->append(piece);
        else
            rows.append({piece});
    }
    QStringList lines;
    lines.reserve(rows.size());
    for (QList<LabelPiece>& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const LabelPiece& a, const LabelPiece& b) {
            return a.box.x < b.box.x;
        });
        QStringList texts;
        for (const LabelPiece& piece : row)
            texts.append(piece.text);
        lines.append(texts.join(QLatin1Char(' ')));
    }
    return lines;
}

namespace {

// The slant and text size of a photo.
struct Analysis {
    double deskewDegrees = 0; // clockwise turn that levels the text lines
    double lineHeight = 0;    // typical text line height in pixels, 0 when none found
};

// A photo made ready for the engine: upright, its slant and text size measured.
struct Photo {
    QImage upright;
    Analysis analysis;
    double analysisFactor = 1; // size of the analysed copy relative to `upright`
};

Photo preparePhoto(const QImage& image, int orientation) {
    Photo photo;
    photo.upright = orientedImage(image, orientation);
    // Slant and text size are found on a copy of moderate size.
    photo.analysisFactor = std::min(
        1.0, double(analysisSide) / std::max(photo.upright.width(), photo.upright.height()));
    const QImage small = photo.analysisFactor < 1
                             ? photo.upright.scaled(photo.upright.size() * photo.analysisFactor,
                                                    Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : photo.upright;
    const QImage grey = normalisedGrey(small);
    photo.analysis = {levellingTurn(grey), textLineHeight(grey)};
    return photo;
}

// Levels the photo, scales its text lines to `lineHeight` pixels and reads it.
std::expected<QList<LabelPiece>, AppError> readPhoto(tesseract::TessBaseAPI& api,
                                                     const Photo& photo, Reading reading) {
    const double lineHeight = reading.lineHeight;
    double factor = 1;
    if (photo.analysis.lineHeight > 0)
        factor =
            std::clamp(lineHeight / (photo.analysis.lineHeight / photo.analysisFactor), 0.25, 4.0);
    const double pixels = double(photo.upright.width()) * photo.upright.height() * factor * factor;
    if (pixels > maximumPixels)
        factor *= std::sqrt(maximumPixels / pixels);
    const double degrees =
        std::abs(photo.analysis.deskewDegrees) < 0.05 ? 0 : photo.analysis.deskewDegrees;
    const QImage prepared = normalisedGrey(degrees == 0 && std::abs(factor - 1) < 0.02
                                               ? photo.upright
                                               : turnedAndScaled(photo.upright, degrees, factor));

    api.SetPageSegMode(reading.mode);
    api.SetImage(prepared.constBits(), prepared.width(), prepared.height(), 1,
                 int(prepared.bytesPerLine()));
    api.SetSourceResolution(300);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return std::unexpected(
            AppError{QStringLiteral("Die Texterkennung konnte das Bild nicht auswerten.")});
    }
    QList<QList<Word>> lines;
    QList<LabelBox> boxes;
    const double width = prepared.width(), height = prepared.height();
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            int left, top, right, bottom;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            lines.append(lineWords(*it));
            boxes.append(LabelBox{left / width, 1 - bottom / height, (right - left) / width,
                                  (bottom - top) / height});
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    const double digits = digitHeight(lines);
    QList<LabelPiece> pieces;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString text = correctedLine(lines[i], digits, prepared);
        if (!text.isEmpty())
            pieces.append({text, boxes[i]});
    }
    return pieces;
}

// This thread's engine, or why there is none.
std::expected<tesseract::TessBaseAPI*, AppError> threadEngine() {
    if (tesseract::TessBaseAPI* api = engine())
        return api;
    return std::unexpected(
        AppError{QStringLiteral("Die Texterkennung konnte nicht gestartet werden.")});
}

std::expected<tesseract::TessBaseAPI*, AppError> startedEngine(const QImage& image) {
    if (image.isNull() || image.width() < 8 || image.height() < 8)
        return std::unexpected(AppError{QStringLiteral("Das Bild ist leer.")});
    return threadEngine();
}

// This thread's engine and the photo made ready for it.
struct PreparedPhoto {
    tesseract::TessBaseAPI* api;
    Photo photo;
};

std::expected<PreparedPhoto, AppError> prepared(const QImage& image, int orientation) {
    const auto api = startedEngine(image);
    if (!api)
        return std::unexpected(api.error());
    return PreparedPhoto{*api, preparePhoto(image, orientation)};
}

} // namespace

std::expected<QList<LabelPiece>, AppError> recognizeLabelPieces(const QImage& image,
                                                                int orientation) {
    const auto ready = prepared(image, orientation);
    if (!ready)
        return std::unexpected(ready.error());
    return readPhoto(*ready->api, ready->photo, readings.front());
}

namespace {

// Whether `label` has the values every table in the EU gives: energy, fat, carbohydrates,
// sugars, protein and salt. Readings that agree on fewer may all have missed the same rows.
bool hasMainValues(const NutritionLabel& label) {
    const NutrientMap& v = label.values;
    return v.value(QStringView(u"kcal")) && v.value(Nutrient::fat) &&
           v.value(Nutrient::carbohydrates) && v.value(Nutrient::sugars) &&
           v.value(Nutrient::protein) && v.value(Nutrient::salt);
}

// The lines of one reading, with this thread's engine.
std::expected<QStringList, AppError> readLines(const Photo& photo, Reading reading) {
    const auto api = threadEngine();
    if (!api)
        return std::unexpected(api.error());
    const auto pieces = readPhoto(**api, photo, reading);
    if (!pieces)
        return std::unexpected(pieces.error());
    return labelLines(*pieces);
}

} // namespace

std::expected<NutritionLabel, AppError>
recognizeNutritionLabel(const QImage& image, int orientation, QThreadPool* helper) {
    const auto ready = prepared(image, orientation);
    if (!ready)
        return std::unexpected(ready.error());
    QList<QStringList> lines;
    LabelAgreement agreement;
    for (std::size_t pair = 0; pair < readings.size(); pair += 2) {
        // The pair's second reading on the helper's thread, with that thread's engine.
        QFuture<std::expected<QStringList, AppError>> second;
        if (helper)
            second = QtConcurrent::run(helper, [&photo = ready->photo, pair] {
                return readLines(photo, readings[pair + 1]);
            });
        const auto first = readLines(ready->photo, readings[pair]);
        const auto other = helper ? second.result() : readLines(ready->photo, readings[pair + 1]);
        if (!first)
            return std::unexpected(first.error());
        if (!other)
            return std::unexpected(other.error());
        lines << *first << *other;
        agreement = agreedLabel(lines);
        if (agreement.unanimous && hasMainValues(agreement.label))
            break;
    }
    return consistentLabel(agreement.label);
}
