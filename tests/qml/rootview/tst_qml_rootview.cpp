// Runs the Qt Quick tests of the app shell with stores over temporary diary files.

#include "clock.h"
#include "diary.h"
#include "mainwindow.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(KostkladdePlugin)

// Made available to the tests as "fixtures".
class Fixtures : public QObject {
    Q_OBJECT

public:
    Fixtures() {
        // Day keys and the dates the tests make follow the device's time zone: one fixed
        // zone, set before the application starts any thread.
        qputenv("TZ", "Europe/Berlin");
        // The app's media backend for the scanner sheets (Qt 6.4's GStreamer backend frees a
        // preview's frame twice when the preview goes away).
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }

    // A store over a fresh diary file holding `content`; the sample data when it is empty.
    Q_INVOKABLE Diary* diary(const QByteArray& content) {
        auto root = std::make_unique<QTemporaryDir>();
        const QString file = root->filePath(QStringLiteral("Kostkladde/Diary.json"));
        if (!content.isEmpty()) {
            QDir().mkpath(root->filePath(QStringLiteral("Kostkladde")));
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(content);
        }
        m_roots.push_back(std::move(root));
        return new Diary(file, Storage(), this);
    }

    // A clock fixed at noon of the given day.
    Q_INVOKABLE Clock* clock(const QString& day) {
        auto* clock = new Clock(this);
        clock->setFixedNow(Dates::date(day));
        return clock;
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        MainWindowComponent::addModuleImportPath(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixtures"), this);
    }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_roots;
};

QUICK_TEST_MAIN_WITH_SETUP(rootview, Fixtures)

#include "tst_qml_rootview.moc"
