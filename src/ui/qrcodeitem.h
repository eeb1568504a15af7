#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A QR code of `text` (its UTF-8 bytes, error correction level M, no quiet zone: the screen
// draws the white margin around the item). Each module is painted as a sharp black square on
// white, all of the same whole size, centred in the item. Nothing is painted when the text is
// empty or cannot be encoded (`available` is false).
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(KkQrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool available READ available NOTIFY symbolChanged)
    // Modules along one side of the symbol; 0 when none.
    Q_PROPERTY(int modules READ modules NOTIFY symbolChanged)

public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool available() const { return !m_symbol.isNull(); }
    int modules() const { return m_symbol.width(); }

    // The symbol with one pixel per module (black on white); null when there is none.
    const QImage& symbol() const { return m_symbol; }
    // The symbol of `text`, or a null image when it is empty or cannot be encoded.
    static QImage encode(const QString& text);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void textChanged();
    void symbolChanged();

private:
    QString m_text;
    QImage m_symbol;
};
