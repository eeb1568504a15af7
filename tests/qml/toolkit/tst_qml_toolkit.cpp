// Runs the Qt Quick tests of the screen toolkit in the German locale and the Material style.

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
    // The dates the tests make and the picker's day keys follow the device's time zone: one
    // fixed zone, set before the application starts any thread.
    Setup() { qputenv("TZ", "Europe/Berlin"); }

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

QUICK_TEST_MAIN_WITH_SETUP(toolkit, Setup)

#include "tst_qml_toolkit.moc"
