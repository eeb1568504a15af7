// How the text of one reading is mended with the ink of the photo, and what several readings
// of one photo agree on.

#include "labelagreement.h"
#include "labelfigures.h"
#include "labelimages.h"
#include "labelslant.h"
#include "labeltextsize.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTest>
#include <QTransform>

// Lets QTest carry a NutritionLabel as a data column and QFETCH take it out again. The macro has
// to stand outside any namespace and before the first addColumn<NutritionLabel>().
Q_DECLARE_METATYPE(NutritionLabel)

namespace {

// A line of printed words drawn in black on white, and the words as the engine might have read
// them: `read` gives, for each printed word, what was read for each of its characters ("" for
// a character the engine dropped). The boxes are the printed characters' own boxes.
struct DrawnLine {
    QImage ink;
    // A dropped character has no glyph here, but its ink is in the image and its width is part of
    // the word's box.
    QList<Word> words;
    // Height in pixels of a 0 in the same font, which gives correctedLine() the scale of the line.
    double digitHeight = 0;
};

// `read` must have an entry for each printed character, since both lists are indexed together
// without a bounds check. `spacing` is added to each character's advance.
DrawnLine drawnLine(const QStringList& printed, const QList<QStringList>& read,
                    double spacing = 0) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // Negative spacing also switches to bold, so that the thicker strokes of neighbouring digits
    // touch.
    font.setBold(spacing < 0);
    font.setPixelSize(40);
    const QFontMetricsF metrics(font);
    DrawnLine line;
    // The canvas is fixed at 900 by 100 pixels for text of 40; a longer line would run out of it
    // at the right.
    line.ink = QImage(900, 100, QImage::Format_Grayscale8);
    line.ink.fill(255);
    QPainter painter(&line.ink);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double baseline = 60;
    double x = 20;
    for (qsizetype w = 0; w < printed.size(); ++w) {
        Word word;
        // Top and bottom come from the font's ascent and descent, not from the ink, so all words
        // of a line have the same height whatever their letters.
        word.left = int(x);
        word.top = int(baseline - metrics.ascent());
        word.bottom = int(baseline + metrics.descent());
        for (qsizetype i = 0; i < printed[w].size(); ++i) {
            const QString c = printed[w].mid(i, 1);
            // The tight box is relative to the pen position on the base line, so it has to be
            // moved there to lie on the ink.
            const QRectF box = metrics.tightBoundingRect(c).translated(x, baseline);
            painter.drawText(QPointF(x, baseline), c);
            // The character is painted in any case. "8,4" read as "8_4" gives glyphs for 8 and 4
            // only, with the comma's ink left between their boxes.
            if (!read[w][i].isEmpty())
                word.glyphs.append(Glyph{read[w][i], int(box.left()), int(box.top()),
                                         int(box.right()), int(box.bottom())});
            // Advances for dropped characters too, so the glyphs after them keep their printed
            // places.
            x += metrics.horizontalAdvance(c) + spacing;
        }
        word.right = int(x);
        line.words.append(word);
        x += metrics.horizontalAdvance(QLatin1Char(' '));
    }
    line.digitHeight = metrics.tightBoundingRect(QStringLiteral("0")).height();
    return line;
}

// Eight rows of a table in `pixelSize` text, with or without ruled lines under them, turned
// by `degrees` about the middle.
QImage drawnTable(double degrees, bool ruled, int pixelSize) {
    const double pitch = 1.85 * pixelSize;
    QImage table(int(34.6 * pixelSize), int(10 * pitch), QImage::Format_Grayscale8);
    table.fill(255);
    {
        QPainter painter(&table);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        for (int row = 0; row < 8; ++row) {
            // The base lines run from 1.7 to 8.7 row pitches in an image ten pitches high, which
            // leaves room above and below for the turn.
            const double base = (row + 1.7) * pitch;
            painter.drawText(QPointF(2.3 * pixelSize, base), QStringLiteral("Kohlenhydrate"));
            painter.drawText(QPointF(23 * pixelSize, base), QStringLiteral("12,5 g"));
            // The rule lies 0.4 text sizes below the base line and is 2 pixels thick at any text
            // size. It spans nearly the whole width, so it is far longer than any word.
            if (ruled)
                painter.fillRect(
                    QRectF(1.5 * pixelSize, base + 0.4 * pixelSize, 31.5 * pixelSize, 2),
                    Qt::black);
        }
    }
    // The turned image keeps the size of the table, so what turns out of it is cut off, and the
    // uncovered corners stay white.
    QImage turned(table.size(), QImage::Format_Grayscale8);
    turned.fill(255);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Coordinates pass through these steps in reverse: the middle moves to the origin, the table
    // turns, and the middle moves back. Positive degrees turn it clockwise.
    painter.translate(turned.width() / 2.0, turned.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-turned.width() / 2.0, -turned.height() / 2.0);
    painter.drawImage(0, 0, table);
    return turned;
}

// Splits into single QChars to match the walk in drawnLine(): "8_4" becomes "8", "" and "4". A
// printed underscore therefore cannot be given as read text.
QStringList split(const char* text) {
    QStringList characters;
    for (const QChar c : QString::fromUtf8(text))
        characters.append(c == u'_' ? QString() : QString(c));
    return characters;
}

} // namespace

// Tests the steps of label reading one by one: mending a line with its ink, parsing marked
// figures, agreeing on several readings, and measuring turn and text height. Each slot ending in
// _data fills the table for the slot of the same name. The test slots share their names with the
// functions under test, so calls to those need the leading ::, or they would name the slot itself.
class TestLabelReadings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each printed word and what the engine read for each of its characters ("_" for a
    // character it dropped, or a blank it did not read).
    void correctedLine_data() {
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("read as printed")
            << QStringList{"Fett", "8,4", "g"} << QStringList{"Fett", "8,4", "g"} << "Fett 8,4 g";
        QTest::newRow("lost comma, its ink between the digits")
            << QStringList{"Fett", "8,4", "g"} << QStringList{"Fett", "8_4", "g"} << "Fett 8,4 g";
        // A printed point comes back as a comma, so the mended text has one notation.
        QTest::newRow("lost point in a word with its unit")
            << QStringList{"Fat", "12.5g"} << QStringList{"Fat", "12_5g"} << "Fat 12,5g";
        // The two blanks hold the digits as far apart as a lost character would. With no ink
        // between them the figure is neither mended to 8,4 nor passed as a plain 84, but marked
        // with ~ as doubtful.
        QTest::newRow("gap wide enough for a comma, no ink in it")
            << QStringList{"Fett", "8  4", "g"} << QStringList{"Fett", "8__4", "g"} << "Fett ~84 g";
        QTest::newRow("basis line stays")
            << QStringList{"pro", "100", "g"} << QStringList{"pro", "100", "g"} << "pro 100 g";
        // The 100 of a basis stays unmarked even when the words have run together; only the unit
        // is set with it as printed.
        QTest::newRow("basis run into its unit")
            << QStringList{"je100g"} << QStringList{"je100g"} << "je 100g";
        QTest::newRow("figure without a comma stays")
            << QStringList{"Eiweiß", "10", "g"} << QStringList{"Eiweiß", "10", "g"}
            << "Eiweiß 10 g";
        QTest::newRow("leading zero lost its comma")
            << QStringList{"Salz", "0,5", "g"} << QStringList{"Salz", "0_5", "g"} << "Salz 0,5 g";
        // A 0 directly before another digit suggests a lost comma, but the ink shows none, so the
        // figure is marked instead of being turned into 0,5.
        QTest::newRow("leading zero, no comma in the ink")
            << QStringList{"Salz", "05", "g"} << QStringList{"Salz", "05", "g"} << "Salz ~05 g";
        // The last digit is really the unit. It is split off with a space, so 6,89 becomes "6,8 g"
        // and not a figure ten times as precise.
        QTest::newRow("g read as 9")
            << QStringList{"Fett", "6,8g"} << QStringList{"Fett", "6,89"} << "Fett 6,8 g";
        QTest::newRow("g read as 8")
            << QStringList{"Salz", "1,96g"} << QStringList{"Salz", "1,968"} << "Salz 1,96 g";
        // Here the letter is replaced in place and no space is added, unlike a g that was read as
        // a digit.
        QTest::newRow("g read as q")
            << QStringList{"Fett", "3g"} << QStringList{"Fett", "3q"} << "Fett 3g";
        // The counterpart to "g read as 9": the same figure is read, but a 9 is printed and the
        // unit follows as its own word, so nothing may be split off.
        QTest::newRow("a printed 9 stays") << QStringList{"Fett", "6,89", "g"}
                                           << QStringList{"Fett", "6,89", "g"} << "Fett 6,89 g";
        QTest::newRow("O for 0") << QStringList{"Fett", "0g"} << QStringList{"Fett", "Og"}
                                 << "Fett 0g";
        QTest::newRow("l for 1") << QStringList{"Fett", "1,1g"} << QStringList{"Fett", "l,lg"}
                                 << "Fett 1,1g";
        // Guards the two replacements above: the O of Oliven and the l in Ballaststoffe belong to
        // words, not to figures.
        QTest::newRow("words keep their letters")
            << QStringList{"Ballaststoffe", "Oliven"} << QStringList{"Ballaststoffe", "Oliven"}
            << "Ballaststoffe Oliven";
    }
    void correctedLine() {
        QFETCH(QStringList, printed);
        QFETCH(QStringList, read);
        QFETCH(QString, expected);
        QList<QStringList> characters;
        // Each word in the data must have as many marks as its printed word has characters,
        // because drawnLine() pairs them by index.
        for (const QString& word : read)
            characters.append(split(word.toUtf8().constData()));
        const DrawnLine line = drawnLine(printed, characters);
        QCOMPARE(::correctedLine(line.words, line.digitHeight, line.ink), expected);
    }

    // Bold digits printed so close that they run together: without a comma the figure stays;
    // a comma run into them reaches below the base line and marks the figure.
    void digitsRunTogether() {
        // A spacing of -9 pixels makes the characters overlap and selects the bold font as well.
        const DrawnLine plain =
            drawnLine({"Fett", "34", "g"}, {split("Fett"), split("34"), split("g")}, -9);
        QCOMPARE(::correctedLine(plain.words, plain.digitHeight, plain.ink),
                 QStringLiteral("Fett 34 g"));
        // The comma is dropped from the reading and its ink runs into the digits. The result is
        // the marked ~44: the line shows that something is there, but 4,4 is not restored.
        const DrawnLine comma =
            drawnLine({"Fett", "4,4", "g"}, {split("Fett"), split("4_4"), split("g")}, -9);
        QCOMPARE(::correctedLine(comma.words, comma.digitHeight, comma.ink),
                 QStringLiteral("Fett ~44 g"));
    }

    // A marked figure keeps its column: the row gives the other column's value or none, never
    // a value from the wrong column.
    void markedFigureKeepsItsColumn_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<NutritionLabel>("expected");
        // The fat is missing from the expected label altogether: neither the doubtful 84 nor the
        // portion's 2,5 may take its place. The salt of the next row is not affected.
        QTest::newRow("per 100 g marked")
            << QStringList{"pro 100 g pro Portion (30 g)", "Fett ~84 g 2,5 g", "Salz 0,3 g 0,1 g"}
            << expectedLabel("g", {{"salt", 0.3}});
        // A mark in the portion column does no harm to the figure for 100 g, so 8.4 is still
        // taken.
        QTest::newRow("portion marked")
            << QStringList{"pro 100 g pro Portion (30 g)", "Fett 8,4 g ~25 g"}
            << expectedLabel("g", {{"fat", 8.4}});
    }
    void markedFigureKeepsItsColumn() {
        QFETCH(QStringList, lines);
        QFETCH(NutritionLabel, expected);
        QCOMPARE(NutritionLabel::parse(lines), expected);
    }

    void agreedLabel_data() {
        QTest::addColumn<QList<QStringList>>("readings");
        QTest::addColumn<NutritionLabel>("expected");
        QTest::addColumn<bool>("unanimous");
        const QStringList header{"pro 100 g pro Portion (30 g)"};
        const QStringList rows{"Fett 8,4 g 2,5 g", "Salz 0,3 g 0,1 g"};
        QTest::newRow("same readings") << QList<QStringList>{header + rows, header + rows}
                                       << expectedLabel("g", {{"fat", 8.4}, {"salt", 0.3}}) << true;
        // The second reading has lost its basis, yet both values are still agreed on; the
        // difference shows only in the unanimous flag.
        QTest::newRow("basis lost in one reading")
            << QList<QStringList>{header + rows, QStringList{"pro ? pro Portion (30 g)"} + rows}
            << expectedLabel("g", {{"fat", 8.4}, {"salt", 0.3}}) << false;
        // Read alone, the second reading would take the portion's 2,5 g for the fat.
        QTest::newRow("portion heading lost in one reading")
            << QList<QStringList>{header + rows,
                                  QStringList{"pro 100 g", "Fett 2,5 g", "Salz 0,3 g 0,1 g"}}
            << expectedLabel("g", {{"salt", 0.3}}) << false;
        // With one vote each for 8,4 and 3,4 there is no majority, so the fat is dropped, while
        // the salt both agree on stays.
        QTest::newRow("two readings differ on a figure")
            << QList<QStringList>{header + rows,
                                  header + QStringList{"Fett 3,4 g 2,5 g", "Salz 0,3 g 0,1 g"}}
            << expectedLabel("g", {{"salt", 0.3}}) << false;
        // Two votes against one settle the fat at 8.4, but the dissent still makes the result not
        // unanimous.
        QTest::newRow("two of three agree")
            << QList<QStringList>{header + rows,
                                  header + QStringList{"Fett 3,4 g 2,5 g", "Salz 0,3 g 0,1 g"},
                                  header + rows}
            << expectedLabel("g", {{"fat", 8.4}, {"salt", 0.3}}) << false;
        // Two readings lost the comma unseen; the third saw its ink.
        const QStringList lostComma{"Fett 84 g 2,5 g", "Salz 0,3 g 0,1 g"};
        // One mark outweighs a majority: 84 was read twice, but the single ~84 is enough to leave
        // the fat out.
        QTest::newRow("a figure one reading marked unreadable")
            << QList<QStringList>{header + lostComma, header + lostComma,
                                  header + QStringList{"Fett ~84 g 2,5 g", "Salz 0,3 g 0,1 g"}}
            << expectedLabel("g", {{"salt", 0.3}}) << false;
        // A value found by one of two readings is not agreed on, even though the other reading
        // does not contradict it.
        QTest::newRow("a figure only one reading found")
            << QList<QStringList>{header + rows, header + QStringList{"Salz 0,3 g 0,1 g"}}
            << expectedLabel("g", {{"salt", 0.3}}) << false;
        QTest::newRow("most readings see two bases")
            << QList<QStringList>{{"100 g / 100 ml", "Fett 12 g"},
                                  {"100 g / 100 ml", "Fett 12 g"},
                                  {"100 g", "Fett 12 g"}}
            << NutritionLabel{std::nullopt, {}, true} << false;
        // One vote for g and one for ml give the same label as a majority that sees two bases: no
        // unit, no values and the third member set to true.
        QTest::newRow("bases differ")
            << QList<QStringList>{{"pro 100 g", "Fett 12 g"}, {"pro 100 ml", "Fett 12 g"}}
            << NutritionLabel{std::nullopt, {}, true} << false;
        // Gives a default label, and not a unanimous one, although neither reading found a basis.
        QTest::newRow("no basis anywhere")
            << QList<QStringList>{{"Fett 12 g"}, {"Zutaten"}} << NutritionLabel{} << false;
        // The empty list is the edge case in which the default label does count as unanimous.
        QTest::newRow("no readings") << QList<QStringList>{} << NutritionLabel{} << true;
    }
    void agreedLabel() {
        QFETCH(QList<QStringList>, readings);
        QFETCH(NutritionLabel, expected);
        QFETCH(bool, unanimous);
        // The label and the flag are compared separately, so a failure shows which of the two is
        // off.
        const LabelAgreement agreement = ::agreedLabel(readings);
        QCOMPARE(agreement.label, expected);
        QCOMPARE(agreement.unanimous, unanimous);
    }

    // Rows of text, with and without ruled lines, turned: the turn that levels them is found.
    void levellingTurn_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<bool>("ruled");
        // Level rows check that no turn is invented, and the other angles cover both directions.
        // With and without rules this makes eight cases.
        for (const double degrees : {0.0, 1.5, -2.5, 4.0})
            for (const bool ruled : {false, true})
                QTest::addRow("%+.1f°%s", degrees, ruled ? ", ruled" : "") << degrees << ruled;
    }
    void levellingTurn() {
        QFETCH(double, degrees);
        QFETCH(bool, ruled);
        const QImage turned = drawnTable(degrees, ruled, 26);
        // The result is the turn that undoes the tilt, so it has the opposite sign and the sum
        // should be near 0. For 1.5° it must lie between -1.65 and -1.35.
        QVERIFY2(std::abs(::levellingTurn(turned) + degrees) <= 0.15,
                 qPrintable(QString::number(::levellingTurn(turned))));
    }

    // The height of the text lines comes from the letters, so it stays the same when long
    // rows are turned or framed by ruled lines.
    void textLineHeight_data() {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<bool>("ruled");
        // Three sizes, two angles and both kinds of table make twelve cases, so a height that
        // depends on anything but the text size shows up.
        for (const int size : {16, 26, 40})
            for (const double degrees : {0.0, 3.0})
                for (const bool ruled : {false, true})
                    QTest::addRow("%d px, %.0f°%s", size, degrees, ruled ? ", ruled" : "")
                        << size << degrees << ruled;
    }
    void textLineHeight() {
        QFETCH(int, pixelSize);
        QFETCH(double, degrees);
        QFETCH(bool, ruled);
        const double height = ::textLineHeight(drawnTable(degrees, ruled, pixelSize));
        // The height only has to be within a fifth of the font's pixel size: for 26 pixels between
        // 20.8 and 31.2.
        QVERIFY2(height >= 0.8 * pixelSize && height <= 1.2 * pixelSize,
                 qPrintable(QString::number(height)));
    }

    // Without any ink there is nothing to measure, and the result must be exactly 0, not some
    // fallback height.
    void textLineHeightOfBlankImage() {
        QImage blank(400, 300, QImage::Format_Grayscale8);
        blank.fill(255);
        QCOMPARE(::textLineHeight(blank), 0.0);
    }
};

// Creates the application object that fonts and text drawing need, then runs the slots. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLabelReadings)
#include "tst_products_labelreadings.moc"
