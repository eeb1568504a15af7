/*
 * Drives the state of a scan screen: which code is wanted, whether the camera can be used, and the
 * single result the screen reports. open() starts a round and runs the asynchronous camera check,
 * which ends in Ready or in Failed with a German message; retry() repeats the check within the
 * same round. A scanned code or the choice of manual entry ends the round, and close() ends it
 * without a result.
 */
#include "barcodescannerscreen.h"

#include <QPointer>

BarcodeScannerScreen::BarcodeScannerScreen(QObject* parent) : QObject(parent) {}

QString BarcodeScannerScreen::notSupportedMessage() {
    return QStringLiteral(
        "Die Kameraerkennung ist auf diesem Gerät nicht verfügbar. Gib den Code von Hand ein.");
}

QString BarcodeScannerScreen::notAvailableMessage() {
    return QStringLiteral("Kamera ist nicht verfügbar. Prüfe die Freigabe in den Einstellungen "
                          "oder gib den Code von Hand ein.");
}

QString BarcodeScannerScreen::noCameraMessage() {
    return QStringLiteral(
        "Auf diesem Gerät wurde keine Kamera gefunden. Gib den Code von Hand ein.");
}

void BarcodeScannerScreen::setMode(ScanMode mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

void BarcodeScannerScreen::setModeNumber(int mode) {
    // Any number other than that of friendCode selects product, so m_mode only receives one of
    // these two values here.
    setMode(mode == int(ScanMode::friendCode) ? ScanMode::friendCode : ScanMode::product);
}

QString BarcodeScannerScreen::title() const {
    return m_mode == ScanMode::friendCode ? QStringLiteral("Freundescode scannen")
                                          : QStringLiteral("Barcode scannen");
}

QString BarcodeScannerScreen::manualEntryLabel() const {
    return m_mode == ScanMode::friendCode ? QStringLiteral("Code eingeben")
                                          : QStringLiteral("Barcode eingeben");
}

void BarcodeScannerScreen::setCamera(CameraState camera, const QString& message) {
    // The message is compared too, so a second failure with a different text is still signalled.
    if (camera == m_camera && message == m_message)
        return;
    m_camera = camera;
    m_message = message;
    Q_EMIT cameraChanged();
}

void BarcodeScannerScreen::setAttempt(int attempt) {
    if (attempt == m_attempt)
        return;
    m_attempt = attempt;
    Q_EMIT attemptChanged();
}

void BarcodeScannerScreen::open() {
    m_concluded = false;
    // Must precede checkCamera(), which can set Failed before it returns; the other order would
    // overwrite that with Checking.
    setCamera(CameraState::Checking);
    setAttempt(0);
    checkCamera();
}

void BarcodeScannerScreen::close() {
    // Makes a check still waiting for the permission answer outdated, so it cannot change the
    // camera state afterwards.
    ++m_check;
    m_concluded = true;
}

void BarcodeScannerScreen::retry() {
    setCamera(CameraState::Checking);
    setAttempt(m_attempt + 1);
    checkCamera();
}

QCoro::Task<> BarcodeScannerScreen::checkCamera() {
    const quint64 check = ++m_check;
    const QPointer<BarcodeScannerScreen> self(this);
    if (!m_access.liveScanningSupported()) {
        setCamera(CameraState::Failed, notSupportedMessage());
        co_return;
    }
    // Named before it is awaited: GCC 12 destroys a task built inside a co_await twice.
    QCoro::Task<bool> asking = m_access.requestAccess();
    const bool granted = co_await asking;
    // The screen went away, closed, or a newer check started meanwhile.
    if (!self || check != m_check)
        co_return;
    // A computer without any camera has nothing to allow: no word of settings there.
    if (!granted)
        setCamera(CameraState::Failed, notAvailableMessage());
    else if (m_access.liveScannerAvailable())
        setCamera(CameraState::Ready);
    else
        setCamera(CameraState::Failed, noCameraMessage());
}

bool BarcodeScannerScreen::conclude() {
    if (m_concluded)
        return false;
    // Set before the caller emits its signal, so a code reported twice yields one scanned().
    m_concluded = true;
    return true;
}

void BarcodeScannerScreen::codeScanned(const QString& code) {
    if (conclude())
        Q_EMIT scanned(code);
}

void BarcodeScannerScreen::scannerFailed(const QString& message) {
    // A failure does not conclude the round: manual entry and retry() still work after it.
    if (!m_concluded)
        setCamera(CameraState::Failed, message);
}

void BarcodeScannerScreen::enterManually() {
    if (conclude())
        Q_EMIT manualEntryChosen();
}
