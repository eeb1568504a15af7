/*
 * Builds synthetic photos of nutrition tables together with the values a reader should find in
 * them. labelTables() supplies the content, drawLabel() lays one table out upright from measured
 * text widths, and photographLabel() calls drawLabel() and then adds turn, pale light and noise,
 * gradient, blur and JPEG in that fixed order. One LabelLook steers both steps, so colours and
 * sizes used in drawing are used again for the ground around the table. compareLabel() grades a
 * reading against the expected label of its table. No state is kept between calls; the noise
 * depends on the seed passed in.
 */
#pragma once

// Nutrition tables drawn with QPainter, as a camera might see them: several tables in German
// and English with one or two value columns, in several fonts and sizes, turned, noisy, pale,
// inverted, blurred or JPEG-compressed. Shared by the recognition test and the benchmark.

#include "nutritionlabel.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>
#include <cmath>

// The content of one table and the values a reader should take from it.
struct LabelTable {
    QString name;
    QString title;           // left of the column heads, on their line
    QStringList heads;       // one head per value column
    // An empty label makes a continuation row, as for an energy row split over two lines. Rows
    // shorter than the head are allowed, since missing cells are drawn as empty text.
    QList<QStringList> rows; // row label, then one cell per column ("" for none)
    // Zero-based indices into rows, not counting the head line: {2, 4} indents the third and the
    // fifth row.
    QList<int> indented;     // rows drawn indented ("davon …")
    NutritionLabel expected;
};

// How a table is drawn and photographed.
struct LabelLook {
    QString name;
    QString family = QStringLiteral("DejaVu Sans");
    int pixelSize = 26;
    bool bold = false;
    double degrees = 0;    // clockwise turn of the whole photo
    // Any value above 0 also turns the whole photo grey, so the colour of a panel is lost.
    int noise = 0;         // amplitude of random grey noise (0–255)
    bool pale = false;     // low contrast: dark grey on light grey, uneven light
    bool inverted = false; // light text on a dark ground
    bool blurred = false;  // half resolution scaled back up
    // Passed on as the quality of QImage::save(), so useful values run from 1 to 100.
    int jpegQuality = 0;   // 0: none
    bool rules = false;    // thin lines between the rows
    // Takes precedence over rules when both are set, and draws its own frame, so no second one is
    // added for a panel or head band.
    bool grid = false;     // a ruled grid: a frame, lines between all rows and all columns
    bool headerBand = false; // the head row light on a dark band
    // A default-constructed QColor is invalid, which stands for no panel.
    QColor panel;          // when valid: a white table on a panel of this colour
    bool gradient = false; // light falling off towards one corner
};

// How a recognised label compares with what the table says.
enum class LabelOutcome { Exact, Partial, Wrong, Nothing };

// The order of the checks sets the grade. An empty reading is Nothing whatever its unit, then a
// different unit or a single differing value spoils the whole label, and only after that does the
// count decide. So 5 right values out of 7 are Partial, but 6 right ones and 1 wrong one are
// Wrong.
inline LabelOutcome compareLabel(const NutritionLabel& read, const NutritionLabel& expected) {
    if (read.values.isEmpty())
        return LabelOutcome::Nothing;
    if (read.unit != expected.unit)
        return LabelOutcome::Wrong;
    bool wrong = false;
    read.values.forEach([&](QStringView name, double value) {
        // There is no tolerance: a figure must be read as the same double that the table's literal
        // gives.
        if (expected.values.value(name) != value)
            wrong = true;
    });
    if (wrong)
        return LabelOutcome::Wrong;
    // No value read differs from the table at this point, so the sizes alone tell a complete
    // reading from one with gaps.
    return read.values.size() == expected.values.size() ? LabelOutcome::Exact
                                                        : LabelOutcome::Partial;
}

// Sets only the unit and the values; other members of the label keep their defaults, which matters
// where whole labels are compared.
inline NutritionLabel expectedLabel(const char* unit,
                                    std::initializer_list<std::pair<const char*, double>> values) {
    NutritionLabel label;
    label.unit = QString::fromLatin1(unit);
    for (const auto& [name, value] : values)
        label.values.set(QString::fromUtf8(name), value);
    return label;
}

// The expected labels hold the kcal figure but not the kJ one, leave out the saturates rows, and
// take only the column for 100 g or 100 ml. A reader that picks up a portion figure is therefore
// graded Wrong.
inline QList<LabelTable> labelTables() {
    QList<LabelTable> tables;
    tables.append({"Müsli (de, one column)",
                   "Nährwerte",
                   {"pro 100 g"},
                   {{"Brennwert", "1567 kJ / 374 kcal"},
                    {"Fett", "6,8 g"},
                    {"davon gesättigte Fettsäuren", "1,2 g"},
                    {"Kohlenhydrate", "61 g"},
                    {"davon Zucker", "18 g"},
                    {"Ballaststoffe", "8,4 g"},
                    {"Eiweiß", "10 g"},
                    {"Salz", "0,08 g"}},
                   {2, 4},
                   expectedLabel("g", {{"kcal", 374},
                                       {"fat", 6.8},
                                       {"carbohydrates", 61},
                                       {"sugars", 18},
                                       {"fiber", 8.4},
                                       {"protein", 10},
                                       {"salt", 0.08}})});
    // Both heads name an amount in ml, so the unit does not tell the columns apart: the fat must
    // come out as 1.9, not as the portion's 4.8.
    tables.append({"Kakao (de, two columns)",
                   "Nährwerte",
                   {"pro 100 ml", "pro Portion (250 ml)"},
                   {{"Energie", "272 kJ / 65 kcal", "680 kJ / 163 kcal"},
                    {"Fett", "1,9 g", "4,8 g"},
                    {"davon gesättigte Fettsäuren", "1,2 g", "3,0 g"},
                    {"Kohlenhydrate", "8,7 g", "22 g"},
                    {"davon Zucker", "8,1 g", "20 g"},
                    {"Eiweiß", "3,2 g", "8,0 g"},
                    {"Salz", "0,13 g", "0,33 g"}},
                   {2, 4},
                   expectedLabel("ml", {{"kcal", 65},
                                        {"fat", 1.9},
                                        {"carbohydrates", 8.7},
                                        {"sugars", 8.1},
                                        {"protein", 3.2},
                                        {"salt", 0.13}})});
    // Written with decimal points, where the German tables have commas, so both notations are
    // covered.
    tables.append({"Crackers (en, one column)",
                   "Nutrition",
                   {"per 100 g"},
                   {{"Energy", "1925 kJ / 459 kcal"},
                    {"Fat", "17 g"},
                    {"of which saturates", "2.1 g"},
                    {"Carbohydrate", "64 g"},
                    {"of which sugars", "3.5 g"},
                    {"Fibre", "3.9 g"},
                    {"Protein", "9.6 g"},
                    {"Salt", "1.4 g"}},
                   {2, 4},
                   expectedLabel("g", {{"kcal", 459},
                                       {"fat", 17},
                                       {"carbohydrates", 64},
                                       {"sugars", 3.5},
                                       {"fiber", 3.9},
                                       {"protein", 9.6},
                                       {"salt", 1.4}})});
    tables.append({"Cereal bar (en, two columns)",
                   "Nutrition",
                   {"per 100 g", "per serving (25 g)"},
                   {{"Energy", "1830 kJ / 437 kcal", "458 kJ / 109 kcal"},
                    {"Fat", "15 g", "3.8 g"},
                    {"of which saturates", "5.2 g", "1.3 g"},
                    {"Carbohydrate", "66 g", "17 g"},
                    {"of which sugars", "28 g", "7.0 g"},
                    {"Fibre", "5.6 g", "1.4 g"},
                    {"Protein", "7.2 g", "1.8 g"},
                    {"Salt", "0.35 g", "0.09 g"}},
                   {2, 4},
                   expectedLabel("g", {{"kcal", 437},
                                       {"fat", 15},
                                       {"carbohydrates", 66},
                                       {"sugars", 28},
                                       {"fiber", 5.6},
                                       {"protein", 7.2},
                                       {"salt", 0.35}})});
    // The kcal figure stands on a line without a label, so 96 has to be found there although the
    // Brennwert line shows only kJ. The continuation line counts as row 1, which makes "davon
    // Zucker" row 4.
    tables.append({"Joghurt (de, energy on two lines)",
                   "Durchschnittliche Nährwerte",
                   {"je 100 g"},
                   {{"Brennwert", "403 kJ"},
                    {"", "96 kcal"},
                    {"Fett", "3,5 g"},
                    {"Kohlenhydrate", "13,2 g"},
                    {"davon Zucker", "12,9 g"},
                    {"Eiweiß", "3,1 g"},
                    {"Salz", "0,11 g"}},
                   {4},
                   expectedLabel("g", {{"kcal", 96},
                                       {"fat", 3.5},
                                       {"carbohydrates", 13.2},
                                       {"sugars", 12.9},
                                       {"protein", 3.1},
                                       {"salt", 0.11}})});
    return tables;
}

// The table drawn upright on its ground, before any photo effect.
inline QImage drawLabel(const LabelTable& table, const LabelLook& look) {
    QFont font(look.family);
    font.setPixelSize(look.pixelSize);
    font.setBold(look.bold);
    // Unhinted outlines are not snapped to the pixel grid, so the measured widths fit the drawn
    // text at any size.
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);
    const double rowHeight = metrics.height() * 1.45;
    // Spacing scales with the text: at 26 pixels the margin is 39, the gap 41.6 and the indent 26.
    const double margin = look.pixelSize * 1.5;
    const double gap = look.pixelSize * 1.6;
    const double indent = look.pixelSize;

    // Column widths from the texts they hold.
    double labelWidth = metrics.horizontalAdvance(table.title);
    // The indent counts towards the width, or the longest indented label could run out of its box.
    for (int r = 0; r < table.rows.size(); ++r)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(table.rows[r].value(0)) +
                                              (table.indented.contains(r) ? indent : 0));
    QList<double> widths;
    // Index c + 1 skips the row label. value() gives an empty string of width 0 where a row has no
    // such cell.
    for (int c = 0; c < table.heads.size(); ++c) {
        double w = metrics.horizontalAdvance(table.heads[c]);
        for (const QStringList& row : table.rows)
            w = std::max(w, metrics.horizontalAdvance(row.value(c + 1)));
        widths.append(w);
    }
    // Each value column brings a gap on its left. drawRow() adds up the same terms, so the last
    // column ends exactly one margin before the right edge.
    double width = margin * 2 + labelWidth;
    for (double w : widths)
        width += gap + w;
    const double height = margin * 2 + rowHeight * (table.rows.size() + 1);

    const QColor ground = look.inverted ? QColor(20, 70, 40) : QColor(255, 255, 255);
    const QColor ink = look.inverted ? QColor(250, 250, 240) : QColor(15, 15, 15);
    // Rounded up so that a fraction of a pixel is not cut off at the right or the bottom.
    QImage image(qCeil(width), qCeil(height), QImage::Format_RGB32);
    image.fill(look.panel.isValid() ? look.panel : ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(ink);
    const double stroke = std::max(1.0, look.pixelSize / 16.0);
    // The frame runs through the middle of the margin: half a margin of ground or panel stays
    // outside it and half a margin lies between it and the text.
    const QRectF frame(margin / 2, margin / 2, width - margin, height - margin);
    if (look.panel.isValid())
        painter.fillRect(frame, ground);
    if (look.headerBand)
        painter.fillRect(QRectF(frame.left(), margin, frame.width(), rowHeight), ink);

    auto drawRow = [&](int line, const QString& label, const QStringList& cells, bool indentRow) {
        const double top = margin + line * rowHeight;
        const QRectF labelBox(margin + (indentRow ? indent : 0), top, labelWidth, rowHeight);
        painter.save();
        // The band is filled with the ink colour, so head text in ink would vanish on it.
        if (look.headerBand && line == 0)
            painter.setPen(ground);
        painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter, label);
        double right = margin + labelWidth;
        for (int c = 0; c < widths.size(); ++c) {
            right += gap + widths[c];
            // Heads and cells share the right edge of their column, so the units stand below each
            // other whatever the length of the figures.
            painter.drawText(QRectF(right - widths[c], top, widths[c], rowHeight),
                             Qt::AlignRight | Qt::AlignVCenter, cells.value(c));
        }
        painter.restore();
        if ((look.rules || look.grid) && line > 0) {
            painter.save();
            painter.setPen(QPen(ink, look.grid ? stroke : std::max(1.0, look.pixelSize / 18.0)));
            const double from = look.grid ? frame.left() : margin;
            const double to = look.grid ? frame.right() : width - margin;
            painter.drawLine(QPointF(from, top), QPointF(to, top));
            painter.restore();
        }
    };
    drawRow(0, table.title, table.heads, false);
    for (int r = 0; r < table.rows.size(); ++r)
        drawRow(r + 1, table.rows[r].value(0), table.rows[r].mid(1), table.indented.contains(r));
    if (look.grid) {
        painter.setPen(QPen(ink, stroke * 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
        painter.setPen(QPen(ink, stroke));
        double x = margin + labelWidth;
        // Each upright line stands in the middle of the gap to the left of its column, so x starts
        // at the right edge of the labels and moves on by gap and column width.
        for (double w : widths) {
            painter.drawLine(QPointF(x + gap / 2, frame.top()), QPointF(x + gap / 2, frame.bottom()));
            x += gap + w;
        }
    } else if (look.panel.isValid() || look.headerBand) {
        painter.setPen(QPen(ink, stroke * 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
    }
    painter.end();
    return image;
}

// The drawn table as a photo: turned on a larger ground, unevenly lit, noisy, blurred, JPEG.
inline QImage photographLabel(const LabelTable& table, const LabelLook& look, quint32 seed = 1) {
    const QImage drawn = drawLabel(table, look);
    // Must give the same colours as the outer ground in drawLabel(), or the edge of the pasted
    // table would show as a step.
    const QColor ground = look.panel.isValid() ? look.panel
                          : look.inverted     ? QColor(20, 70, 40)
                                              : QColor(255, 255, 255);
    QTransform turn;
    turn.rotate(look.degrees);
    // The upright box around the turned table, so that no corner is cut: 600 by 400 pixels turned
    // by 3° need about 620 by 431.
    const QRectF bounds = turn.mapRect(QRectF(drawn.rect()));
    const int border = look.pixelSize * 2;
    QImage photo(qCeil(bounds.width()) + 2 * border, qCeil(bounds.height()) + 2 * border,
                 QImage::Format_RGB32);
    photo.fill(ground);
    {
        // The block ends the painter before the loops below write to the pixels directly.
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The origin goes to the middle of the photo before the turn, and the table is drawn
        // centred on it, so it turns about its own middle and stays centred.
        painter.translate(photo.width() / 2.0, photo.height() / 2.0);
        painter.rotate(look.degrees);
        painter.drawImage(QPointF(-drawn.width() / 2.0, -drawn.height() / 2.0), drawn);
    }
    QRandomGenerator random(seed);
    if (look.pale || look.noise > 0) {
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                int v = qGray(line[x]);
                if (look.pale) {
                    // Ink at about 95, paper at about 190, brighter to the right.
                    const double light = 0.85 + 0.25 * x / photo.width();
                    // Ink of grey 15 becomes 100 and paper of 255 becomes 190 before the light is
                    // applied. The light then takes the paper from 161 at the left edge to about
                    // 208 at the right.
                    v = int((95 + v * 95 / 255) * light);
                }
                // bounded() leaves out its upper limit, so the + 1 makes the range even: noise 10
                // gives -10 to 10.
                if (look.noise > 0)
                    v += random.bounded(-look.noise, look.noise + 1);
                // qRgb() keeps only the low eight bits, so without the clamp 260 would wrap round
                // to a nearly black 4.
                v = std::clamp(v, 0, 255);
                line[x] = qRgb(v, v, v);
            }
        }
    }
    if (look.gradient) {
        // About half the light in the darkest corner.
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                // The mean of the two relative positions takes the light from 1 at the top left to
                // just above 0.5 at the bottom right. It scales each channel, so colours survive,
                // and it dims noise already added.
                const double light =
                    1.0 - 0.5 * (double(x) / photo.width() + double(y) / photo.height()) / 2;
                line[x] = qRgb(int(qRed(line[x]) * light), int(qGreen(line[x]) * light),
                               int(qBlue(line[x]) * light));
            }
        }
    }
    // The assignment comes last, so both size() calls still see the full photo and the second
    // scaling restores the exact size, even an odd one.
    if (look.blurred)
        photo = photo.scaled(photo.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(photo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Comes last so that the compression works on all other defects, as in a stored photo. The
    // round trip stays in memory and needs Qt's JPEG support, without which the photo would come
    // back null.
    if (look.jpegQuality > 0) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", look.jpegQuality);
        photo = QImage::fromData(buffer.data(), "JPEG");
    }
    return photo;
}
