// Runs every document of the JSONTestSuite corpus (when it is present beside the project)
// through the data set reader. No document of the suite is a data set, so every one is
// refused; what the suite tells is where: a document it marks as invalid JSON (n_) must fail
// at the syntax step, with the reader's syntax message, and one it marks as valid (y_) must
// get past that step, whatever the decoding of the data set says then. Those it leaves to
// the parser (i_) only must not crash.

#include "backupjson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// How every syntax failure of the JSON reader begins; later steps say other things.
const QString syntaxMessage = QStringLiteral("Die Datei ist kein gültiges JSON: ");

} // namespace

class TestJsonCorpus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void corpus_data() {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(KK_SHARED_FIXTURES "/jsontestsuite/test_parsing"));
        if (!dir.exists())
            QSKIP("JSONTestSuite corpus not present");
        const QStringList files =
            dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        QVERIFY(files.size() > 300);
        for (const QString& name : files)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void corpus() {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray json = file.readAll();
        // Read once from a copy and once in place (with the parser's padding spare).
        const auto copied = decodeBackup(QByteArrayView(json));
        json.reserve(json.size() + 64);
        const auto inPlace = decodeBackup(json);
        QVERIFY(!copied);
        QVERIFY(!inPlace);
        const QString message = copied.error().message;
        QCOMPARE(inPlace.error().message, message);
        QVERIFY(!message.isEmpty());

        const QString name = QFileInfo(path).fileName();
        if (name.startsWith(u"n_"))
            QVERIFY2(message.startsWith(syntaxMessage), qPrintable(message));
        else if (name.startsWith(u"y_"))
            QVERIFY2(!message.startsWith(syntaxMessage), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestJsonCorpus)
#include "tst_jsoncorpus.moc"
