#pragma once

#include "apperror.h"
#include "nutritionlabel.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QThreadPool>
#include <expected>

// Reads nutrition tables in photos for callers on the main thread. The reading runs on one
// recognition thread of the reader's own, with a second thread for the reading done at the
// same time: photos are read one after another, and each thread keeps its text recognition
// engine while it has work (each engine costs memory and about 0.3 s to start). The threads
// end after a minute without work. Built once by the app; the reader waits for the photos in
// hand when it goes away.
class LabelReader {
public:
    // Why a photo file gave no label.
    enum class Failure {
        unreadablePhoto,   // the bytes hold no image
        recognitionFailed, // the text recognition could not run on the image
    };

    LabelReader();
    ~LabelReader();
    LabelReader(const LabelReader&) = delete;
    LabelReader& operator=(const LabelReader&) = delete;

    // recognizeNutritionLabel() on the recognition thread; the future's result arrives through
    // its watcher or co_await.
    [[nodiscard]] QFuture<std::expected<NutritionLabel, AppError>> recognize(QImage image,
                                                                             int orientation);

    // The photo in the bytes of an image file, decoded (LabelPhoto::decode) and then read
    // like recognize(), both on the recognition thread.
    [[nodiscard]] QFuture<std::expected<NutritionLabel, Failure>> recognizeFile(QByteArray bytes);

private:
    QThreadPool m_pool;
    QThreadPool m_helper; // the second reading of each pair (recognizeNutritionLabel)
};
