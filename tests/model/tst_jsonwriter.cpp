#include "jsonwriter.h"

#include <QTest>

class TestJsonWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A writer whose output outgrows the size it expected moves to a larger buffer, also while
    // the pages of a large first buffer are still being mapped beside the writing.
    void outgrowsItsExpectedSize_data() {
        QTest::addColumn<qsizetype>("expectedSize");
        QTest::addColumn<qsizetype>("textSize");
        QTest::addColumn<int>("texts");
        QTest::newRow("small buffer") << qsizetype(64) << qsizetype(100) << 50;
        QTest::newRow("large buffer, outgrown by the first text")
            << qsizetype(4 << 20) << qsizetype(5 << 20) << 2;
        QTest::newRow("large buffer, outgrown near its end")
            << qsizetype(4 << 20) << qsizetype(64 << 10) << 100;
    }
    void outgrowsItsExpectedSize() {
        QFETCH(qsizetype, expectedSize);
        QFETCH(qsizetype, textSize);
        QFETCH(int, texts);
        JsonWriter writer = JsonWriter::compact(expectedSize);
        QByteArrayList expected;
        writer.beginArray();
        for (int i = 0; i < texts; ++i) {
            const char letter = char('a' + i % 26);
            writer.value(QString(textSize, QLatin1Char(letter)));
            expected.append('"' + QByteArray(textSize, letter) + '"');
        }
        writer.endArray();
        const QByteArray json = writer.take();
        QCOMPARE(json.size(), (textSize + 3) * texts + 1);
        QVERIFY(json == '[' + expected.join(',') + ']');
    }
};

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "tst_jsonwriter.moc"
