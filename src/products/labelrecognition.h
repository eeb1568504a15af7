#pragma once

#include "apperror.h"
#include "nutritionlabel.h"

#include <QImage>
#include <QImageIOHandler>
#include <QList>
#include <QString>
#include <QStringList>
#include <expected>

class QThreadPool;

// Reading a photographed nutrition table: text recognition (Tesseract, German and English),
// then the table's rows rebuilt from the positions of the recognised pieces, then
// NutritionLabel::parse.

// A box in normalised image coordinates: 0 to 1 on both axes, origin at the bottom left,
// y growing upwards; `y` is the bottom edge.
struct LabelBox {
    double x = 0, y = 0, width = 0, height = 0;

    double centerY() const { return y + height / 2; }
    bool operator==(const LabelBox&) const = default;
};

// One piece of recognised text and where it stands.
struct LabelPiece {
    QString text;
    LabelBox box;

    bool operator==(const LabelPiece&) const = default;
};

// The EXIF orientation value (1 to 8) of a photo whose reader reports `transformation`, the
// turn and mirroring that shows it upright (QImageReader::transformation()).
int labelOrientation(QImageIOHandler::Transformations transformation);

// The photo stored with EXIF orientation `orientation` turned upright; other values count as 1.
QImage orientedImage(const QImage& image, int orientation);

// The table's lines, top to bottom: pieces grouped into rows by their vertical centres (each
// row compared through its first piece), each row's texts joined left to right with blanks.
QStringList labelLines(const QList<LabelPiece>& pieces);

// The recognised pieces of the photo (its first reading), in the order the engine
// found them, with their boxes in the upright image. Blocks the calling thread (a few tenths
// of a second); any thread may call it, each keeps its own engine. Fails when the engine
// cannot start or the image is empty.
[[nodiscard]] std::expected<QList<LabelPiece>, AppError> recognizeLabelPieces(const QImage& image,
                                                                              int orientation);

// Drops values that cannot all be true together, since a misread figure (a lost decimal comma)
// must not pass as a value: sugars and carbohydrates when the sugars exceed the carbohydrates;
// every value when the nutrients weigh more than 100 g or their energy (Atwater factors) does
// not fit the stated kcal.
NutritionLabel consistentLabel(NutritionLabel label);

// Reads the nutrition table in the photo: readings at different text sizes and with different
// ways of finding the text, each through labelLines; what they agree on (agreedLabel), then
// consistentLabel. Two readings run first; two more only when those disagree. With `helper`
// (a pool other than the calling thread's) the second reading of each pair runs there at the
// same time, with that thread's engine. Blocks like recognizeLabelPieces (two to four times as
// long); an image without text gives an empty label. LabelReader runs it off the main thread.
[[nodiscard]] std::expected<NutritionLabel, AppError>
recognizeNutritionLabel(const QImage& image, int orientation, QThreadPool* helper = nullptr);
