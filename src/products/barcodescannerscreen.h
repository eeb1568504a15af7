#pragma once

#include "cameraaccess.h"
#include "scanmode.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The logic of the barcode scanner sheet: whether the camera can be used (checking, ready or
// failed with the reason), the sheet's texts in its mode, and the one outcome of an opening,
// a scanned code or the wish to type the code.
//
// Each opening (open()) starts afresh with `checking` and attempt 0 and checks the camera; a
// check still waiting for the camera access when the sheet closes or is retried changes
// nothing when it resumes.
class BarcodeScannerScreen : public QObject {
    Q_OBJECT
    // 0 = product barcodes, 1 = friend codes (ScanMode).
    Q_PROPERTY(int mode READ modeNumber WRITE setModeNumber NOTIFY modeChanged)
    Q_PROPERTY(QString title READ title NOTIFY modeChanged)
    Q_PROPERTY(QString manualEntryLabel READ manualEntryLabel NOTIFY modeChanged)
    Q_PROPERTY(CameraState camera READ camera NOTIFY cameraChanged)
    // Why the camera cannot be used; empty unless `camera` is Failed.
    Q_PROPERTY(QString message READ message NOTIFY cameraChanged)
    Q_PROPERTY(int attempt READ attempt NOTIFY attemptChanged)

public:
    enum class CameraState { Checking, Ready, Failed };
    Q_ENUM(CameraState)

    explicit BarcodeScannerScreen(QObject* parent = nullptr);

    // The reasons the camera cannot be used, besides CameraScanner::startFailedMessage().
    static QString notSupportedMessage();
    // Access refused.
    static QString notAvailableMessage();
    // Access granted, but the system has no camera device at all.
    static QString noCameraMessage();

    // The device's camera; CameraAccess::system() unless replaced.
    void setCameraAccess(CameraAccess access) { m_access = std::move(access); }

    ScanMode mode() const { return m_mode; }
    void setMode(ScanMode mode);
    int modeNumber() const { return int(m_mode); }
    void setModeNumber(int mode);
    QString title() const;
    QString manualEntryLabel() const;
    CameraState camera() const { return m_camera; }
    QString message() const { return m_message; }
    int attempt() const { return m_attempt; }

    // The sheet is shown: a fresh start with `checking`, attempt 0, and a camera check.
    Q_INVOKABLE void open();
    // The sheet is gone: a check still running changes nothing, and nothing is delivered.
    Q_INVOKABLE void close();
    // "Erneut versuchen": back to `checking`, the next attempt, and a new check.
    Q_INVOKABLE void retry();
    // The live scanner's outcomes.
    Q_INVOKABLE void codeScanned(const QString& code);
    Q_INVOKABLE void scannerFailed(const QString& message);
    // The manual-entry button.
    Q_INVOKABLE void enterManually();

    // Decides whether the live scanner can be shown. Only the newest check may change the
    // state: one that resumes after another started, or after close(), does nothing.
    QCoro::Task<> checkCamera();

Q_SIGNALS:
    void modeChanged();
    void cameraChanged();
    void attemptChanged();
    // An opening's outcome, at most one of the two.
    void scanned(const QString& code);
    void manualEntryChosen();

private:
    void setCamera(CameraState camera, const QString& message = {});
    void setAttempt(int attempt);
    // Ends the opening with its outcome; false when it has ended already.
    bool conclude();

    CameraAccess m_access = CameraAccess::system();
    ScanMode m_mode = ScanMode::product;
    CameraState m_camera = CameraState::Checking;
    QString m_message;
    int m_attempt = 0;
    quint64 m_check = 0; // the number of the newest check; close() moves it on too
    bool m_concluded = false;
};
