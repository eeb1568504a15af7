#pragma once

#include "scanmode.h"
#include "scanneditem.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>

// The live code scanner: runs the default camera while it is shown, reads the frames it can
// keep up with on a thread of its own and reports one outcome only, the first code of its mode
// (scanned) or the failure of the camera (failed). After that outcome it is finished: the
// camera stops and every later report is dropped.
//
// Frames come through the video sink that shows the preview (a VideoOutput's sink). One frame
// is read at a time; frames that arrive meanwhile are dropped, so reading never falls behind
// the camera. The outcome is reported on the object's (main) thread.
class CameraScanner : public QObject {
    Q_OBJECT
    // 0 = product barcodes, 1 = friend codes (ScanMode).
    Q_PROPERTY(int mode READ modeNumber WRITE setModeNumber NOTIFY modeChanged)
    Q_PROPERTY(QVideoSink* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    // Whether the scanner is on screen: it scans while shown and stops when hidden.
    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool scanning READ isScanning NOTIFY scanningChanged)
    Q_PROPERTY(bool finished READ isFinished NOTIFY finishedChanged)

public:
    explicit CameraScanner(QObject* parent = nullptr);
    ~CameraScanner() override;

    // The one failure the scanner reports.
    static QString startFailedMessage();

    ScanMode mode() const { return m_mode; }
    void setMode(ScanMode mode);
    int modeNumber() const { return int(m_mode); }
    void setModeNumber(int mode);
    QVideoSink* videoSink() const { return m_sink; }
    void setVideoSink(QVideoSink* sink);
    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    bool isScanning() const { return m_scanning; }
    bool isFinished() const { return m_finished; }

    // One report of recognised items, in the order they were found in a frame: the first that
    // belongs to the mode and passes its test is the code; the others are ignored.
    void itemsRecognised(const QList<ScannedItem>& items);
    // The camera cannot start or went away.
    void cameraFailed();
    // Reads the frame on the scanner's thread, unless a frame is being read, the scanner is
    // finished or it was stopped; the items found arrive as one report.
    void offerFrame(const QVideoFrame& frame);

Q_SIGNALS:
    void modeChanged();
    void videoSinkChanged();
    void shownChanged();
    void scanningChanged();
    void finishedChanged();
    // The outcome: at most one of the two, once.
    void scanned(const QString& code);
    void failed(const QString& message);

private:
    void start();
    void stop();
    // Ends scanning with its outcome, the first time only; false when already finished.
    bool finish();
    void setScanning(bool scanning);
    void frameRead(const QList<ScannedItem>& items);

    ScanMode m_mode = ScanMode::product;
    QPointer<QVideoSink> m_sink;
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
    bool m_shown = false;
    bool m_scanning = false;
    bool m_stopped = false; // hidden after it was shown: frames still on their way are dropped
    bool m_finished = false;
    bool m_reading = false; // a frame is on the reading thread
    QThreadPool m_readers;  // one thread; declared last so it is stopped first
};
