#include "cameraaccess.h"

#include <QCameraDevice>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QPluginLoader>
#include <QStaticPlugin>

namespace {

// The interface id of Qt Multimedia's backend plugins (gstreamer, ffmpeg, …).
constexpr QLatin1StringView backendInterface("org.qt-project.Qt.QPlatformMediaPlugin");

// True when the plugin's meta data describe a media backend that Qt would take: any backend,
// or the one named in QT_MEDIA_BACKEND when that is set.
bool isWantedBackend(const QJsonObject& metaData, const QString& wanted) {
    if (metaData.value(QLatin1StringView("IID")).toString() != backendInterface)
        return false;
    if (wanted.isEmpty())
        return true;
    const QJsonArray keys = metaData.value(QLatin1StringView("MetaData"))
                                .toObject()
                                .value(QLatin1StringView("Keys"))
                                .toArray();
    return keys.contains(wanted);
}

// Whether Qt Multimedia finds a backend that can load. Without one, Qt falls back to a
// backend without cameras (and warns when it is first asked), so the plugins are looked at
// here, where Qt looks for them, before anything asks Qt Multimedia itself.
bool findBackend() {
    const QString wanted = qEnvironmentVariable("QT_MEDIA_BACKEND");
    for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins()) {
        if (isWantedBackend(plugin.metaData(), wanted))
            return true;
    }
    for (const QString& base : QCoreApplication::libraryPaths()) {
        const QDir folder(base + QLatin1StringView("/multimedia"));
        for (const QString& name : folder.entryList(QDir::Files)) {
            QPluginLoader plugin(folder.filePath(name));
            // The loaded library stays loaded: Qt Multimedia takes the same one later.
            if (isWantedBackend(plugin.metaData(), wanted) && plugin.load())
                return true;
        }
    }
    return false;
}

bool backendPresent() {
    static const bool present = findBackend();
    return present;
}

bool cameraPresent() {
    return backendPresent() && !QMediaDevices::videoInputs().isEmpty();
}

// Qt 6.4 has no permission interface, and a desktop system grants the camera to any program
// that can open its device: access counts as granted.
QCoro::Task<bool> grantedAccess() {
    co_return true;
}

} // namespace

CameraAccess CameraAccess::system() {
    return CameraAccess{
        .liveScanningSupported = backendPresent,
        .liveScannerAvailable = cameraPresent,
        .hasPhotoCamera = cameraPresent,
        .requestAccess = grantedAccess,
    };
}

void CameraAccess::chooseBackend() {
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The FFmpeg backend prints plain debug messages ("listing codecs").
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}
