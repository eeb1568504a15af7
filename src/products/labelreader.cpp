/*
 * Runs the label recognition away from the calling thread and hands back futures. Both methods
 * queue their job on m_pool, whose single thread takes one at a time, and lend m_helper to the
 * recognition. The jobs use `this`, so the destructor waits for them.
 */
#include "labelreader.h"

#include "labelphoto.h"
#include "labelrecognition.h"

#include <QtConcurrent/QtConcurrentRun>

LabelReader::LabelReader() {
    for (QThreadPool* pool : {&m_pool, &m_helper}) {
        pool->setMaxThreadCount(1);
        // An idle thread lives on for a minute, so readings in quick succession reuse it.
        pool->setExpiryTimeout(60000);
    }
}

LabelReader::~LabelReader() {
    // The threads and their engines end here, not at the program's exit.
    m_pool.waitForDone();
    // Second, because a job still running on m_pool may use m_helper.
    m_helper.waitForDone();
}

QFuture<std::expected<NutritionLabel, AppError>> LabelReader::recognize(QImage image,
                                                                        int orientation) {
    return QtConcurrent::run(&m_pool, [this, image = std::move(image), orientation] {
        return recognizeNutritionLabel(image, orientation, &m_helper);
    });
}

QFuture<std::expected<NutritionLabel, LabelReader::Failure>>
LabelReader::recognizeFile(QByteArray bytes) {
    return QtConcurrent::run(
        &m_pool, [this, bytes = std::move(bytes)]() -> std::expected<NutritionLabel, Failure> {
            const LabelPhoto photo = LabelPhoto::decode(bytes);
            // Checked before recognition, so that callers can tell an undecodable photo from a
            // failed recognition.
            if (photo.image.isNull())
                return std::unexpected(Failure::unreadablePhoto);
            auto label = recognizeNutritionLabel(photo.image, photo.orientation, &m_helper);
            if (!label)
                return std::unexpected(Failure::recognitionFailed);
            return std::move(*label);
        });
}
