/*
 * Finds the codes in one image with ZXing, limited to the symbologies ScanRule gives for the mode.
 * read() first settles the pixel layout, then lays a view over the pixels, builds the format
 * filter through zxingFormat() and turns each valid result back through symbology(). The two
 * mappings mirror each other, so a new symbology needs a case in both: without the first it is not
 * asked for, without the second its results are dropped.
 */
#include "codereader.h"

#include "scanrule.h"

#include <QSysInfo>
#include <ZXing/ReadBarcode.h>
#include <optional>

namespace {

ZXing::BarcodeFormat zxingFormat(Symbology symbology) {
    switch (symbology) {
    case Symbology::ean8:
        return ZXing::BarcodeFormat::EAN8;
    case Symbology::ean13:
        return ZXing::BarcodeFormat::EAN13;
    case Symbology::upcE:
        return ZXing::BarcodeFormat::UPCE;
    case Symbology::itf:
        return ZXing::BarcodeFormat::ITF;
    case Symbology::code128:
        return ZXing::BarcodeFormat::Code128;
    case Symbology::qr:
        return ZXing::BarcodeFormat::QRCode;
    }
    // Only a value outside the cases above gets here; None has no bits, so it adds nothing to the
    // filter in read().
    return ZXing::BarcodeFormat::None;
}

std::optional<Symbology> symbology(ZXing::BarcodeFormat format) {
    switch (format) {
    case ZXing::BarcodeFormat::EAN8:
        return Symbology::ean8;
    case ZXing::BarcodeFormat::EAN13:
        return Symbology::ean13;
    case ZXing::BarcodeFormat::UPCE:
        return Symbology::upcE;
    case ZXing::BarcodeFormat::ITF:
        return Symbology::itf;
    case ZXing::BarcodeFormat::Code128:
        return Symbology::code128;
    case ZXing::BarcodeFormat::QRCode:
        return Symbology::qr;
    default:
        return std::nullopt;
    }
}

// The ZXing pixel layout of the image formats ZXing reads in place; any other format is
// converted to grey first.
std::optional<ZXing::ImageFormat> directLayout(QImage::Format format) {
    constexpr bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (format) {
    case QImage::Format_Grayscale8:
        return ZXing::ImageFormat::Lum;
    // 0xAARRGGBB words: B, G, R, A in memory on a little-endian machine.
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return littleEndian ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::XRGB;
    // These formats are defined byte by byte, not as words, so their layout is the same on any
    // machine.
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return ZXing::ImageFormat::RGBX;
    case QImage::Format_RGB888:
        return ZXing::ImageFormat::RGB;
    case QImage::Format_BGR888:
        return ZXing::ImageFormat::BGR;
    default:
        return std::nullopt;
    }
}

} // namespace

namespace CodeReader {

QList<ScannedItem> read(const QImage& image, ScanMode mode) {
    if (image.isNull())
        return {};
    std::optional<ZXing::ImageFormat> layout = directLayout(image.format());
    // The view below only points at the pixels, so this image must live until ReadBarcodes()
    // returns. With a direct layout the copy shares its data with `image`.
    const QImage pixels = layout ? image : image.convertToFormat(QImage::Format_Grayscale8);
    if (!layout)
        layout = ZXing::ImageFormat::Lum;
    // Rows may be padded: a grey image 101 pixels wide takes 104 bytes a row, so the stride must
    // come from the image, not from its width.
    const ZXing::ImageView view(pixels.constBits(), pixels.width(), pixels.height(), *layout,
                                int(pixels.bytesPerLine()));

    ZXing::BarcodeFormats formats;
    for (Symbology wanted : ScanRule::symbologies(mode))
        formats |= zxingFormat(wanted);
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    // ITF-14 ends in a GTIN check digit; checking it keeps partly read stripes out.
    hints.setValidateITFCheckSum(true);

    QList<ScannedItem> items;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        const std::optional<Symbology> kind = symbology(result.format());
        // `kind` is empty for a format without a symbology here, so this check must come before it
        // is dereferenced.
        if (!result.isValid() || !kind)
            continue;
        items.append({*kind, QString::fromStdString(result.text())});
    }
    return items;
}

} // namespace CodeReader
