// Runs the Qt Quick tests of the scanner sheet and the label camera in the German locale and
// the Material style.

#include "mainwindow.h"
#include "numbers.h"

#include <QLocale>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(KostkladdePlugin)

class Setup : public QObject {
    Q_OBJECT

public:
    // Set before the application starts any thread: one fixed time zone, and the app's media
    // backend (ffmpeg; Qt 6.4's GStreamer backend frees a preview's frame twice when the
    // preview goes away).
    Setup() {
        qputenv("TZ", "Europe/Berlin");
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }

public Q_SLOTS:
    void applicationAvailable() {
        QLocale::setDefault(germanLocale());
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    // The static module keeps its qmldir and QML files under qrc:/Kostkladde.
    void qmlEngineAvailable(QQmlEngine* engine) {
        MainWindowComponent::addModuleImportPath(*engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(scanner, Setup)

#include "tst_qml_scanner.moc"
