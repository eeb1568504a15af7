// The one place that builds the app: the German locale, the Material style, the diary store
// for the user's data directory, the clock, and the window with the root view.

#include "clock.h"
#include "diary.h"
#include "mainwindow.h"
#include "numbers.h"
#include "storage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QProcessEnvironment>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <future>
#include <memory>

Q_IMPORT_QML_PLUGIN(KostkladdePlugin)

int main(int argc, char* argv[]) {
    QElapsedTimer started;
    started.start();
    // The diary file is read, decoded and validated on a second thread while the window's
    // screens are compiled on this one.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString file = Storage::applicationSupportDirectory(environment) +
                         QStringLiteral("/Kostkladde/Diary.json");
    std::future<Diary::Loaded> loading =
        std::async(std::launch::async, [file] { return Diary::load(file); });

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kostkladde"));
    QGuiApplication::setApplicationVersion(QStringLiteral(KK_VERSION));
    QLocale::setDefault(germanLocale());
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QQmlEngine engine;
    MainWindowComponent component(engine);

    Diary diary(file, loading.get());
    const qint64 loaded = started.elapsed();
    Clock clock;
    // Screenshots and demonstrations can fix the moment: KK_NOW=2024-03-05T12:00:00
    if (const QString now = environment.value(QStringLiteral("KK_NOW")); !now.isEmpty())
        clock.setFixedNow(QDateTime::fromString(now, Qt::ISODate));

    const std::unique_ptr<QQuickWindow> window = component.create(diary, clock);
    if (!window)
        return 1;
    const qint64 created = started.elapsed();

    // For the start-up benchmark: report the first drawn frame and quit.
    if (environment.value(QStringLiteral("KK_QUIT_AFTER_FIRST_FRAME")) == QStringLiteral("1")) {
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, &app, [=] {
            std::printf(
                "first frame: diary loaded %lld ms, screens created %lld ms, drawn %lld ms\n",
                loaded, created, started.elapsed());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
