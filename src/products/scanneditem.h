#pragma once

#include <QString>

// The kinds of code the scanner reads: the retail barcodes of packaged products and the QR
// code of a friend code.
enum class Symbology { ean8, ean13, upcE, itf, code128, qr };

// One code the scanner recognised in a camera image: its symbology and the text it carries
// (empty when it carries none).
struct ScannedItem {
    Symbology symbology = Symbology::ean13;
    QString text;

    bool operator==(const ScannedItem&) const = default;
};
