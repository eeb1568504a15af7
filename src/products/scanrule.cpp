/*
 * Decides which recognised codes count in a scan mode. firstAccepted() checks each item's
 * symbology against symbologies() and then its text with accepts(), both for the same mode, until
 * one passes.
 */
#include "scanrule.h"

#include "productlookup.h"

#include <QRegularExpression>

namespace ScanRule {

QList<Symbology> symbologies(ScanMode mode) {
    switch (mode) {
    case ScanMode::product:
        return {Symbology::ean8, Symbology::ean13, Symbology::upcE, Symbology::itf,
                Symbology::code128};
    case ScanMode::friendCode:
        return {Symbology::qr};
    }
    return {};
}

bool isFriendCode(QStringView text) {
    // \A and \z anchor at the very ends: "$" would also match before a final line break.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\Akostkladde:friend:KK-(?:[0-9A-F]{4}-){2}[0-9A-F]{4}\z)"));
    return pattern.match(text).hasMatch();
}

bool accepts(ScanMode mode, QStringView text) {
    switch (mode) {
    case ScanMode::product:
        return ProductLookup::isValidBarcode(text);
    case ScanMode::friendCode:
        return isFriendCode(text);
    }
    return false;
}

std::optional<QString> firstAccepted(ScanMode mode, const QList<ScannedItem>& items) {
    const QList<Symbology> wanted = symbologies(mode);
    for (const ScannedItem& item : items) {
        // Neither test is enough alone: a Code 128 label may carry letters, and a QR code holding
        // "12345678" would pass as a product barcode.
        if (wanted.contains(item.symbology) && accepts(mode, item.text))
            return item.text;
    }
    return std::nullopt;
}

} // namespace ScanRule
