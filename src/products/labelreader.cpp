#include "labelreader.h"

#include "labelphoto.h"
#include "labelrecognition.h"

#include <QtConcurrent/QtConcurrentRun>

LabelReader::LabelReader() {
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(60000);
}

LabelReader::~LabelReader() {
    // The thread and its engine end here, not at the program's exit.
    m_pool.waitForDone();
}

QFuture<std::expected<NutritionLabel, AppError>> LabelReader::recognize(QImage image,
                                                                        int orientation) {
    return QtConcurrent::run(&m_pool, [image = std::move(image), orientation] {
        return recognizeNutritionLabel(image, orientation);
    });
}

QFuture<std::expected<NutritionLabel, LabelReader::Failure>>
LabelReader::recognizeFile(QByteArray bytes) {
    return QtConcurrent::run(
        &m_pool, [bytes = std::move(bytes)]() -> std::expected<NutritionLabel, Failure> {
            const LabelPhoto photo = LabelPhoto::decode(bytes);
            if (photo.image.isNull())
                return std::unexpected(Failure::unreadablePhoto);
            auto label = recognizeNutritionLabel(photo.image, photo.orientation);
            if (!label)
                return std::unexpected(Failure::recognitionFailed);
            return std::move(*label);
        });
}
