#pragma once

#include "apperror.h"
#include "nutritionlabel.h"

#include <QFuture>
#include <QImage>
#include <QThreadPool>
#include <expected>

// Reads nutrition tables in photos for callers on the main thread. The reading runs on one
// recognition thread of the reader's own: photos are read one after another, and the thread
// keeps its text recognition engine while it has work (each engine costs memory and about
// 0.3 s to start). The thread ends after a minute without work. Built once by the app; the
// reader waits for the photos in hand when it goes away.
class LabelReader {
public:
    LabelReader();
    ~LabelReader();
    LabelReader(const LabelReader&) = delete;
    LabelReader& operator=(const LabelReader&) = delete;

    // recognizeNutritionLabel() on the recognition thread; the future's result arrives through
    // its watcher or co_await.
    [[nodiscard]] QFuture<std::expected<NutritionLabel, AppError>> recognize(QImage image,
                                                                             int orientation);

private:
    QThreadPool m_pool;
};
