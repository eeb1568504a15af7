#pragma once

#include <functional>
#include <qcoro/qcorotask.h>

// What the device offers for the camera, as the scanner sheets and the product form ask it.
// Each member may be replaced (tests describe a device with or without a camera).
struct CameraAccess {
    // A camera backend exists, so live scanning can work at all on this system.
    std::function<bool()> liveScanningSupported;
    // A camera device is present and may be used for live scanning.
    std::function<bool()> liveScannerAvailable;
    // A camera device for still photos is present.
    std::function<bool()> hasPhotoCamera;
    // Asks for video access (the system may ask the user); true when granted.
    std::function<QCoro::Task<bool>()> requestAccess;

    // The answers of this system's camera stack (Qt Multimedia).
    static CameraAccess system();

    // Chooses Qt Multimedia's backend for this process before the application object exists:
    // FFmpeg (with its V4L2 camera), unless QT_MEDIA_BACKEND names another. Qt 6.4's GStreamer
    // preview frees a frame twice when a video output goes away. Also silences the FFmpeg
    // backend's debug chatter on standard error (QT_LOGGING_RULES can bring it back).
    static void chooseBackend();
};
