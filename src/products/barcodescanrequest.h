#pragma once

#include "ids.h"

#include <QString>
#include <functional>

// A form's request to show the barcode scanner: a fresh id for each request (each opens a new
// sheet) and what to do with the scanned code. The owner shows the scanner while it holds a
// request and drops the request when the sheet closes.
struct BarcodeScanRequest {
    QString id = newId();
    std::function<void(const QString& code)> onScan;
};
