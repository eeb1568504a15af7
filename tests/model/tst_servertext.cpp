/*
 * Checks that ServerText::cleaned turns a text into one tidy line of limited length. Qt Test calls
 * cleaned_data() to fill the table, then runs cleaned() once for each row. Every expected result
 * is cleaned a second time too, so a new row needs an expected text that cleaning leaves as it is.
 */
#include "servertext.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestServerText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleaned_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("expected");

        // What is removed or joined
        QTest::newRow("plain") << u"Haferflocken"_s << 200 << u"Haferflocken"_s;
        QTest::newRow("letters of any script kept")
            << u"Crème brûlée, Käse, 豆腐, שלום"_s << 200 << u"Crème brûlée, Käse, 豆腐, שלום"_s;
        QTest::newRow("line breaks and tabs") << u"Erste Zeile\nzweite\r\nZeile\tmit\vTab\fEnde"_s
                                              << 200 << u"Erste Zeile zweite Zeile mit Tab Ende"_s;
        // U+0085 lies in the C1 range but acts as a line break, so it becomes a blank instead of
        // vanishing like the C1 controls below.
        QTest::newRow("Unicode line breaks") << u"a\u2028b\u2029c\u0085d"_s << 200 << u"a b c d"_s;
        // Only the escape character goes; the printable "[0m" after it stays.
        QTest::newRow("NUL, bell and escape removed")
            << u"Mi\u0000lch\u0007 \u001B[0m"_s << 200 << u"Milch [0m"_s;
        QTest::newRow("C1 controls removed") << u"Kä\u009Bse\u0080\u007F"_s << 200 << u"Käse"_s;
        QTest::newRow("overrides and embeddings removed")
            << u"\u202Etxt.exe\u202C \u202Aa\u202Bb\u202Dc"_s << 200 << u"txt.exe abc"_s;
        QTest::newRow("isolates and marks removed")
            << u"\u2066Anna\u2069 \u2067B\u2068c\u200E\u200F\u061C"_s << 200 << u"Anna Bc"_s;
        QTest::newRow("runs of white space joined and trimmed")
            << u"  Hof,   Molkerei \u00A0\u3000 eG  "_s << 200 << u"Hof, Molkerei eG"_s;
        QTest::newRow("removed characters between blanks")
            << u"a \u0000 \u202E b"_s << 200 << u"a b"_s;
        QTest::newRow("nothing left") << u"\n\t \u202E\u0000 "_s << 200 << QString();
        QTest::newRow("empty") << QString() << 200 << QString();
        QTest::newRow("lone surrogate removed")
            << u"a"_s + QChar(0xD800) + u"b"_s + QChar(0xDC00) << 200 << u"ab"_s;

        // Cutting
        QTest::newRow("exactly the maximum") << QString(200, u'a') << 200 << QString(200, u'a');
        // The ellipsis counts towards the maximum: 199 letters + 1 = 200.
        QTest::newRow("one over the maximum")
            << QString(201, u'a') << 200 << QString(199, u'a') + u"…"_s;
        QTest::newRow("4 MB") << QString(4'000'000, u'x') << 300 << QString(299, u'x') + u"…"_s;
        QTest::newRow("removed characters do not count")
            << u"a\u0000\u0000\u202Eb"_s << 2 << u"ab"_s;
        // Six characters fit beside the ellipsis, "ab ab ", and the blank at the cut is dropped.
        QTest::newRow("no blank before the ellipsis") << u"ab ab ab"_s << 7 << u"ab ab…"_s;
        // The maximum counts visible characters, not UTF-16 units: a, b, c, one emoji and the
        // ellipsis make 5, though they take 6 units.
        QTest::newRow("surrogate pairs stay whole")
            << u"abc\U0001F600\U0001F600\U0001F600"_s << 5 << u"abc\U0001F600…"_s;
        QTest::newRow("combining marks stay with their letter")
            << u"xe\u0301e\u0301e\u0301e\u0301e\u0301"_s << 5 << u"xe\u0301e\u0301e\u0301…"_s;
        QTest::newRow("flags stay whole")
            << u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9"_s << 2
            << u"\U0001F1E9\U0001F1EA…"_s;
        // The letter and its 10000 marks form one visible character, far below 200, yet it is not
        // kept.
        QTest::newRow("endless cluster dropped")
            << u"a"_s + QString(10000, QChar(0x0301)) << 200 << u"…"_s;
    }
    void cleaned() {
        QFETCH(QString, text);
        QFETCH(int, maximum);
        QFETCH(QString, expected);
        QCOMPARE(ServerText::cleaned(text, maximum), expected);
        // Cleaning must be idempotent: a text already cut to the maximum must not lose another
        // character.
        QCOMPARE(ServerText::cleaned(expected, maximum), expected);
    }
};

QTEST_GUILESS_MAIN(TestServerText)
#include "tst_servertext.moc"
