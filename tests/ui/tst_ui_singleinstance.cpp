/*
 * Checks that the first instance for a directory holds its place, that a later start for the same
 * directory gets through to it, and that the place is free again once the holder is destroyed.
 * Each test works below its own temporary directory, so runs don't meet.
 */
#include "singleinstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondStartRaisesTheFirst_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("short path") << "Kostkladde";
        // Too long for a socket path inside the folder: the derived name is used.
        QTest::newRow("long path") << QString(120, 'k') + "/Kostkladde";
    }
    void secondStartRaisesTheFirst() {
        QFETCH(QString, folder);
        QTemporaryDir root;
        const QString directory = root.filePath(folder);
        SingleInstance first(directory);
        QVERIFY(first.isFirst());
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        // The later start blocks while it asks, so it runs on its own thread.
        auto asked = std::async(std::launch::async, [&] {
            SingleInstance second(directory);
            return !second.isFirst() && second.activateRunning(10000);
        });
        // QTRY_COMPARE processes events while it waits. asked.get() has to come after it, because
        // that call blocks this thread without processing any.
        QTRY_COMPARE(raised.count(), 1);
        QVERIFY(asked.get());
    }

    void firstAgainOnceTheRunningOneEnded() {
        QTemporaryDir root;
        const QString directory = root.filePath("Kostkladde");
        {
            // The inner scope destroys the first instance before the next one is built for the
            // same directory.
            SingleInstance first(directory);
            QVERIFY(first.isFirst());
        }
        SingleInstance next(directory);
        QVERIFY(next.isFirst());
    }

    void noAnswerWithoutARunningApp() {
        QTemporaryDir root;
        SingleInstance lone(root.filePath("Kostkladde"));
        SingleInstance other(root.filePath("Anderswo"));
        QVERIFY(other.isFirst());
        QVERIFY(!SingleInstance(root.filePath("Leer")).activateRunning(200));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_ui_singleinstance.moc"
