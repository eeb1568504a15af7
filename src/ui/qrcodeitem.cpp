#include "qrcodeitem.h"

#include <QPainter>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    setSmooth(false);
    setFillColor(Qt::white);
}

void QrCodeItem::setText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    const QImage symbol = encode(text);
    if (symbol != m_symbol) {
        m_symbol = symbol;
        Q_EMIT symbolChanged();
    }
    update();
}

QImage QrCodeItem::encode(const QString& text) {
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    const bool ascii = std::all_of(utf8.cbegin(), utf8.cend(), [](char c) { return c >= 0; });
    // Plain ASCII goes in as bytes without a character set mark, as most readers expect. Other
    // text carries the mark for UTF-8, so that readers do not take its bytes for Latin-1.
    std::wstring contents;
    if (ascii)
        contents.assign(utf8.cbegin(), utf8.cend());
    else
        contents = text.toStdWString();
    try {
        // Levels 3 and 4 of the writer's scale from 0 to 8 are level M of QR codes.
        const ZXing::BitMatrix matrix =
            ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                .setEncoding(ascii ? ZXing::CharacterSet::ISO8859_1 : ZXing::CharacterSet::UTF8)
                .setEccLevel(4)
                .setMargin(0)
                .encode(contents, 0, 0);
        const int size = matrix.width();
        if (size <= 0 || matrix.height() != size)
            return {};
        QImage symbol(size, size, QImage::Format_RGB32);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                symbol.setPixel(x, y, matrix.get(x, y) ? 0xff000000u : 0xffffffffu);
        return symbol;
    } catch (const std::exception&) {
        return {}; // too long for a QR code, or a text the writer refuses
    }
}

void QrCodeItem::paint(QPainter* painter) {
    painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
    const int count = modules();
    if (count <= 0)
        return;
    // Modules of a whole number of device pixels on whole pixel positions stay sharp.
    const qreal scale = std::max(painter->deviceTransform().m11(), qreal(1e-6));
    const qreal side = std::min(width(), height()) * scale;
    qreal cell = std::floor(side / count);
    if (cell < 1)
        cell = side / count; // smaller than one pixel per module: the best it can be
    const qreal left = std::floor((width() * scale - cell * count) / 2);
    const qreal top = std::floor((height() * scale - cell * count) / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->scale(1 / scale, 1 / scale);
    for (int y = 0; y < count; ++y)
        for (int x = 0; x < count; ++x)
            if (m_symbol.pixel(x, y) == 0xff000000u)
                painter->fillRect(QRectF(left + x * cell, top + y * cell, cell, cell), Qt::black);
    painter->restore();
}
