#pragma once

#include "barcodescannerscreen.h"
#include "camerascanner.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

// The scanner's types from the products library, named in the scanner sheet.
struct BarcodeScannerScreenForeign {
    Q_GADGET
    QML_FOREIGN(BarcodeScannerScreen)
    QML_NAMED_ELEMENT(BarcodeScannerScreen)
};

struct CameraScannerForeign {
    Q_GADGET
    QML_FOREIGN(CameraScanner)
    QML_NAMED_ELEMENT(CameraScanner)
};
