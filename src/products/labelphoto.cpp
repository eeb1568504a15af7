#include "labelphoto.h"

#include "labelrecognition.h"

#include <QBuffer>
#include <QImageReader>

LabelPhoto LabelPhoto::decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The recognition turns the photo upright itself, from the orientation.
    reader.setAutoTransform(false);
    LabelPhoto photo;
    photo.orientation = labelOrientation(reader.transformation());
    photo.image = reader.read();
    return photo;
}
