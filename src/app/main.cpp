// The one place that builds the app: the German locale, the Material style, the diary store
// for the user's data directory, the clock, and the window with the root view.

#include "clock.h"
#include "diary.h"
#include "numbers.h"
#include "storage.h"

#include <QGuiApplication>
#include <QLocale>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KostkladdePlugin)

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kostkladde"));
    QGuiApplication::setApplicationVersion(QStringLiteral(KK_VERSION));
    QLocale::setDefault(germanLocale());
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString file = Storage::applicationSupportDirectory(environment) +
                         QStringLiteral("/Kostkladde/Diary.json");
    Diary diary(file);
    Clock clock;
    // Screenshots and demonstrations can fix the moment: KK_NOW=2024-03-05T12:00:00
    if (const QString now = environment.value(QStringLiteral("KK_NOW")); !now.isEmpty())
        clock.setFixedNow(QDateTime::fromString(now, Qt::ISODate));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/")); // where the static module "Kostkladde" lives
    engine.setInitialProperties({{QStringLiteral("diary"), QVariant::fromValue(&diary)},
                                 {QStringLiteral("clock"), QVariant::fromValue(&clock)}});
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Kostkladde/qml/Main.qml")));

    // For the start-up benchmark: report the first drawn frame and quit.
    if (environment.value(QStringLiteral("KK_QUIT_AFTER_FIRST_FRAME")) == QStringLiteral("1")) {
        if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0))) {
            QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
                std::printf("first frame\n");
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
    }
    return app.exec();
}
