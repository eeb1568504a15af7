/*
 * Checks how a chosen or typed file name becomes a local path, which folder a dialog starts in,
 * how notices treat a repeated text, and how sizes and times read in German. The path tests are
 * table-driven: QtTest runs a _data function first and then the function of the same name once per
 * row, where QFETCH reads the row's columns. The code under test is called directly, without a
 * window. Paths such as /srv/a are plain text here and are not created; only the folder test
 * touches the disk, inside a temporary directory.
 */
#include "filechoice.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// What the file dialogs return and where they start: any local path is taken (typed names
// within the dialog's folder, with ".json" added for saving), nothing off the device, and the
// proposed folder always exists.
class TestFileChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savePaths_data() {
        QTest::addColumn<QUrl>("chosen");
        QTest::addColumn<QString>("expected"); // empty: refused

        QTest::newRow("file URL") << QUrl::fromLocalFile("/srv/a/Sicherung.json")
                                  << "/srv/a/Sicherung.json";
        QTest::newRow("file URL, .json added")
            << QUrl::fromLocalFile("/srv/a/Sicherung") << "/srv/a/Sicherung.json";
        // The suffix is compared without regard to case, so S.JSON does not turn into S.JSON.json.
        QTest::newRow("upper-case suffix kept")
            << QUrl::fromLocalFile("/srv/a/S.JSON") << "/srv/a/S.JSON";
        // The suffix is appended, not exchanged: s.backup becomes s.backup.json, and a name with a
        // dot in it keeps all its parts.
        QTest::newRow("other suffix: .json added")
            << QUrl::fromLocalFile("/srv/a/s.backup") << "/srv/a/s.backup.json";
        QTest::newRow("bare name within the folder")
            << QUrl("Meine Daten") << "/home/u/Doc/Meine Daten.json";
        QTest::newRow("relative path") << QUrl("alt/x.json") << "/home/u/Doc/alt/x.json";
        // Relative names are resolved against the folder /home/u/Doc that savePaths() passes, and
        // the result is normalised: /home/u/Doc/../x.json comes out as /home/u/x.json.
        QTest::newRow("relative path upwards") << QUrl("../x.json") << "/home/u/x.json";
        QTest::newRow("absolute path") << QUrl("/tmp/x.json") << "/tmp/x.json";
        QTest::newRow("home") << QUrl("~/x") << "/home/u/x.json";
        QTest::newRow("another scheme") << QUrl("https://example.org/x.json") << "";
        QTest::newRow("portal document") << QUrl("content://x/y.json") << "";
        QTest::newRow("empty") << QUrl() << "";
    }
    void savePaths() {
        QFETCH(QUrl, chosen);
        QFETCH(QString, expected);
        const std::optional<QString> path =
            FileChoice::jsonSavePath(chosen, "/home/u/Doc", "/home/u");
        // An empty expectation means no value at all, not an empty path. In the other branch
        // value_or() makes an unexpected refusal show up as "(none)" in the failure message.
        if (expected.isEmpty())
            QVERIFY(!path);
        else
            QCOMPARE(path.value_or("(none)"), expected);
    }

    void openPathsKeepTheirName() {
        // Opening adds no suffix, since the file already has its name. The second case shows that
        // a full file URL ignores the folder /x.
        QCOMPARE(FileChoice::localPath(QUrl("Rezept"), "/d", "/h").value_or(""), "/d/Rezept");
        QCOMPARE(FileChoice::localPath(QUrl::fromLocalFile("/d/a b.png"), "/x", "/h").value_or(""),
                 "/d/a b.png");
    }

    void typedNamesAreFileNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Sicherung"
                               << "json"
                               << "/f/Sicherung.json";
        QTest::newRow("with suffix") << "Sicherung.json"
                                     << "json"
                                     << "/f/Sicherung.json";
        QTest::newRow("spaces trimmed") << "  a b  "
                                        << "json"
                                        << "/f/a b.json";
        // Typed text is a file name and not a URL. Parsed as a URL, "#" would begin a fragment and
        // "?" a query, and the name would be cut to "Nr".
        QTest::newRow("hash and question mark are characters") << "Nr#1?.json"
                                                               << "json"
                                                               << "/f/Nr#1?.json";
        QTest::newRow("percent is a character") << "100%"
                                                << "json"
                                                << "/f/100%.json";
        QTest::newRow("relative") << "sub/x"
                                  << "json"
                                  << "/f/sub/x.json";
        QTest::newRow("absolute") << "/tmp/x.json"
                                  << "json"
                                  << "/tmp/x.json";
        QTest::newRow("no suffix when opening") << "Foto"
                                                << ""
                                                << "/f/Foto";
        // Three spaces are trimmed to nothing, and no file called ".json" is made of them: the
        // result is an empty URL.
        QTest::newRow("empty") << "   "
                               << "json"
                               << "";
    }
    void typedNamesAreFileNames() {
        QFETCH(QString, typed);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        const QUrl file = FileChooser::typedFile(QUrl::fromLocalFile("/f"), typed, suffix);
        if (expected.isEmpty())
            QVERIFY(file.isEmpty());
        else
            QCOMPARE(file.toLocalFile(), expected);
    }

    // Takes one path through its possible states in turn: absent, not given, a plain file, and at
    // last a real directory, the one case in which it is proposed.
    void proposedFolderExists() {
        QTemporaryDir home;
        const QString documents = home.filePath("Dokumente");
        // No documents folder: the home folder, and nothing is made.
        QCOMPARE(FileChoice::proposedFolder(documents, home.path()), QDir::cleanPath(home.path()));
        QVERIFY(!QFileInfo::exists(documents));
        QCOMPARE(FileChoice::proposedFolder(QString(), home.path()), QDir::cleanPath(home.path()));
        // A file of that name is no folder either.
        QFile file(documents);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(FileChoice::proposedFolder(documents, home.path()), QDir::cleanPath(home.path()));
        // The file has to go first, because mkdir fails while the name is taken.
        QVERIFY(QFile::remove(documents));
        QVERIFY(QDir(home.path()).mkdir("Dokumente"));
        QCOMPARE(FileChoice::proposedFolder(documents, home.path()), documents);
    }

    void noticesRestartForTheSameText() {
        Notices notices;
        QSignalSpy spy(&notices, &Notices::changed);
        notices.show("Profil gespeichert.");
        notices.show("Profil gespeichert.");
        QCOMPARE(notices.text(), "Profil gespeichert.");
        // The text is the same after both calls, so the serial is what tells the second notice
        // from the first. An empty text does not advance it.
        QCOMPARE(notices.serial(), 2);
        notices.show("");
        QCOMPARE(notices.serial(), 2);
        notices.clear();
        QCOMPARE(notices.text(), "");
        QCOMPARE(spy.count(), 3);
    }

    void sizesAndTimesInGerman() {
        QCOMPARE(FileChooser::sizeText(512), "512 Byte");
        // Units are decimal: 12500 / 1000 gives 12,5, where a divisor of 1024 would give 12,2.
        QCOMPARE(FileChooser::sizeText(12500), "12,5 kB");
        QCOMPARE(FileChooser::sizeText(3400000), "3,4 MB");
        QCOMPARE(FileChooser::timeText(QDateTime(QDate(2024, 3, 5), QTime(9, 7))),
                 "05.03.2024, 09:07");
    }
};

QTEST_GUILESS_MAIN(TestFileChoice)
#include "tst_ui_filechoice.moc"
