// Runs every document of the JSONTestSuite corpus (when it is present beside the project)
// through the data set reader: each ends in a data set or a decoding failure, never a crash,
// and every document the suite marks as invalid JSON is refused.

#include "backupjson.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestJsonCorpus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void corpus() {
        const QDir dir(QStringLiteral(KK_SHARED_FIXTURES "/jsontestsuite/test_parsing"));
        if (!dir.exists())
            QSKIP("JSONTestSuite corpus not present");
        const QStringList files =
            dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        QVERIFY(files.size() > 300);
        int refused = 0;
        for (const QString& name : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const auto result = decodeBackup(file.readAll());
            if (name.startsWith(u"n_"))
                QVERIFY2(!result, qPrintable(name));
            if (!result) {
                QVERIFY2(!result.error().message.isEmpty(), qPrintable(name));
                ++refused;
            }
        }
        // No document of the suite is a data set.
        QCOMPARE(refused, files.size());
    }
};

QTEST_GUILESS_MAIN(TestJsonCorpus)
#include "tst_jsoncorpus.moc"
