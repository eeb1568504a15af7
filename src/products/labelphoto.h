#pragma once

#include <QByteArray>
#include <QImage>

// A photo of a nutrition table as the camera or a picked file gives it: the stored bitmap
// and the EXIF orientation (1 to 8) that shows it upright. A null image means the photo has
// no bitmap.
struct LabelPhoto {
    QImage image;
    int orientation = 1;

    // The photo in the bytes of an image file (JPEG, PNG, …), with the orientation its
    // metadata states; a null image when the bytes hold no image this system can read.
    // Decoding a camera photo takes a while: call it off the main thread.
    static LabelPhoto decode(const QByteArray& bytes);
};
