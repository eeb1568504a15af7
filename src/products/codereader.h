#pragma once

#include "scanmode.h"
#include "scanneditem.h"

#include <QImage>
#include <QList>

// Reads the codes in one camera image with ZXing, looking only for the mode's symbologies.
namespace CodeReader {

// Every code found in `image` (any format), in the order ZXing found them. Runs on any
// thread; a null image has no codes.
QList<ScannedItem> read(const QImage& image, ScanMode mode);

} // namespace CodeReader
