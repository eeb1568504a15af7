#pragma once

#include "scanmode.h"
#include "scanneditem.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// What the scanner accepts in each mode: the symbologies it looks for and the test a code's
// text has to pass.
namespace ScanRule {

// The symbologies looked for: EAN-8, EAN-13, UPC-E, ITF and Code 128 for products, QR for
// friend codes.
QList<Symbology> symbologies(ScanMode mode);

// True when `text` is, as a whole, the QR text of a friend code:
// "kostkladde:friend:KK-" and three groups of four digits or capital letters A to F.
bool isFriendCode(QStringView text);

// True when `text` passes the mode's test: a product barcode (ProductLookup::isValidBarcode)
// or a friend code.
bool accepts(ScanMode mode, QStringView text);

// The text of the first item, in the order given, whose symbology belongs to the mode and
// whose text passes the mode's test; nothing when no item does.
std::optional<QString> firstAccepted(ScanMode mode, const QList<ScannedItem>& items);

} // namespace ScanRule
