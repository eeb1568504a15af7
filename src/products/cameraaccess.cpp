#include "cameraaccess.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace {

bool cameraPresent() {
    return !QMediaDevices::videoInputs().isEmpty();
}

// Qt 6.4 has no permission interface, and a desktop system grants the camera to any program
// that can open its device: access counts as granted.
QCoro::Task<bool> grantedAccess() {
    co_return true;
}

} // namespace

CameraAccess CameraAccess::system() {
    return CameraAccess{
        .liveScanningSupported = [] { return true; },
        .liveScannerAvailable = cameraPresent,
        .hasPhotoCamera = cameraPresent,
        .requestAccess = grantedAccess,
    };
}
