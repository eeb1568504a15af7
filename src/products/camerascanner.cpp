#include "camerascanner.h"

#include "codereader.h"
#include "scanrule.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace {

// The largest preview taken for reading: enough for a barcode held close to the lens,
// small enough to read many frames a second.
constexpr int readingPixels = 1280 * 720;

// The camera format with the most pixels up to readingPixels, the faster of equal ones; the
// device's default when it lists none that small.
QCameraFormat readingFormat(const QCameraDevice& device) {
    QCameraFormat best;
    for (const QCameraFormat& format : device.videoFormats()) {
        const QSize size = format.resolution();
        if (size.width() * size.height() > readingPixels)
            continue;
        if (best.isNull())
            best = format;
        const QSize bestSize = best.resolution();
        const int pixels = size.width() * size.height();
        const int bestPixels = bestSize.width() * bestSize.height();
        if (pixels > bestPixels ||
            (pixels == bestPixels && format.maxFrameRate() > best.maxFrameRate()))
            best = format;
    }
    return best;
}

} // namespace

CameraScanner::CameraScanner(QObject* parent) : QObject(parent) {
    m_readers.setMaxThreadCount(1);
}

CameraScanner::~CameraScanner() {
    // A frame still being read posts its report to this object; the report is discarded with
    // the object once the reading has ended here.
    m_readers.waitForDone();
    m_session.setCamera(nullptr);
}

QString CameraScanner::startFailedMessage() {
    return QStringLiteral(
        "Die Kamera konnte nicht gestartet werden. Du kannst den Code von Hand eingeben.");
}

void CameraScanner::setMode(ScanMode mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

void CameraScanner::setModeNumber(int mode) {
    setMode(mode == int(ScanMode::friendCode) ? ScanMode::friendCode : ScanMode::product);
}

void CameraScanner::setVideoSink(QVideoSink* sink) {
    if (sink == m_sink)
        return;
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    m_session.setVideoSink(sink);
    // The sink may be fed on a thread of the camera backend; the frames are queued to this
    // object's thread, where at most one at a time is passed on for reading.
    if (sink)
        connect(sink, &QVideoSink::videoFrameChanged, this, &CameraScanner::offerFrame);
    Q_EMIT videoSinkChanged();
}

void CameraScanner::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    if (shown)
        start();
    else
        stop();
}

void CameraScanner::start() {
    if (m_finished || m_scanning)
        return;
    m_stopped = false;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        cameraFailed();
        return;
    }
    m_camera = std::make_unique<QCamera>(device);
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error) {
        if (error != QCamera::NoError)
            cameraFailed();
    });
    if (const QCameraFormat format = readingFormat(device); !format.isNull())
        m_camera->setCameraFormat(format);
    if (m_camera->isFocusModeSupported(QCamera::FocusModeAutoNear))
        m_camera->setFocusMode(QCamera::FocusModeAutoNear);
    m_session.setCamera(m_camera.get());
    setScanning(true);
    m_camera->start();
    if (m_camera && m_camera->error() != QCamera::NoError)
        cameraFailed();
}

void CameraScanner::stop() {
    m_stopped = true;
    if (m_camera) {
        // Stopped and dropped later: this may run inside the camera's own error signal.
        QCamera* camera = m_camera.release();
        camera->disconnect(this);
        camera->stop();
        m_session.setCamera(nullptr);
        camera->deleteLater();
    }
    setScanning(false);
}

void CameraScanner::setScanning(bool scanning) {
    if (scanning == m_scanning)
        return;
    m_scanning = scanning;
    Q_EMIT scanningChanged();
}

bool CameraScanner::finish() {
    if (m_finished)
        return false;
    m_finished = true;
    stop();
    Q_EMIT finishedChanged();
    return true;
}

void CameraScanner::itemsRecognised(const QList<ScannedItem>& items) {
    if (m_finished)
        return;
    const std::optional<QString> code = ScanRule::firstAccepted(m_mode, items);
    if (code && finish())
        Q_EMIT scanned(*code);
}

void CameraScanner::cameraFailed() {
    if (finish())
        Q_EMIT failed(startFailedMessage());
}

void CameraScanner::offerFrame(const QVideoFrame& frame) {
    if (m_finished || m_stopped || m_reading || !frame.isValid())
        return;
    m_reading = true;
    const ScanMode mode = m_mode;
    m_readers.start([this, frame, mode] {
        // The frame shares its buffer with the camera; mapping and converting it happen here,
        // off the main thread.
        const QList<ScannedItem> items = CodeReader::read(frame.toImage(), mode);
        QMetaObject::invokeMethod(
            this, [this, items] { frameRead(items); }, Qt::QueuedConnection);
    });
}

void CameraScanner::frameRead(const QList<ScannedItem>& items) {
    m_reading = false;
    if (!m_stopped)
        itemsRecognised(items);
}
