// The barcode scanner: which codes it reads in camera images and hands over (once), and how
// the scanner sheet decides whether the camera can be used.

#include "barcodescannerscreen.h"
#include "camerascanner.h"
#include "codereader.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <coroutine>
#include <optional>

namespace {

// Both product numbers end in a valid EAN check digit. For the first, the digits weighted 1, 3, 1,
// 3 and so on add up to 89, so the last digit is 1; the second adds up to 84 and ends in 6.
const QString ean13 = QStringLiteral("4006381333931");
const QString otherEan13 = QStringLiteral("5449000000996");
const QString friendCode = QStringLiteral("kostkladde:friend:KK-1A2B-3C4D-5E6F");

// A code drawn by ZXing's writer, black on white with a quiet zone, as a camera might see it
// held straight.
QImage codeImage(ZXing::BarcodeFormat format, const QString& text) {
    // A QR code is requested as a 300 by 300 square, the linear codes as a strip of 480 by 160.
    const bool square = format == ZXing::BarcodeFormat::QRCode;
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(20).encode(
        text.toStdString(), square ? 300 : 480, square ? 300 : 160);
    // The size comes from the matrix that was made, not from the size requested, so the loops
    // below stay inside both the bits and the image.
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        // Each row is fetched through scanLine() because QImage pads rows to a multiple of four
        // bytes; one running pointer over the whole image would drift at widths such as 301.
        uchar* line = image.scanLine(y);
        for (int x = 0; x < bits.width(); ++x)
            line[x] = bits.get(x, y) ? 0 : 255;
    }
    return image;
}

// Two codes one above the other in one picture.
QImage twoCodes(const QImage& top, const QImage& bottom) {
    // The picture is as wide as the wider code, with a band of 60 rows between them. Two pictures
    // of 480 by 160 give 480 by 380, the lower one starting at row 220.
    QImage image(std::max(top.width(), bottom.width()), top.height() + bottom.height() + 60,
                 QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so without the fill the band and the area beside a
    // narrower code could show noise.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, top);
    painter.drawImage(0, top.height() + 60, bottom);
    return image;
}

// A camera frame holding the image.
QVideoFrame frameOf(const QImage& image) {
    // RGB32 stores a pixel as the bytes blue, green, red and filler on a little-endian machine,
    // which is the layout of the frame's BGRX8888. This lets the rows be copied without touching
    // single pixels.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    QVideoFrame frame(QVideoFrameFormat(pixels.size(), QVideoFrameFormat::Format_BGRX8888));
    // The pixel memory can only be reached while the frame is mapped. If mapping fails, the caller
    // gets an invalid frame.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Rows are copied one at a time because the frame's row stride may be longer than the four
    // bytes per pixel that are copied.
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), pixels.constScanLine(y),
                    std::size_t(pixels.width()) * 4);
    // The write mapping has to end here so that whoever receives the frame can map it for reading.
    frame.unmap();
    return frame;
}

// One report the live scanner receives: recognised items, or the camera's failure.
struct Report {
    // Left unused when cameraFailure is set: reports() then calls cameraFailed() and never looks
    // at the list.
    QList<ScannedItem> items;
    bool cameraFailure = false;
};

Report items(QList<ScannedItem> items) {
    return {std::move(items), false};
}

const Report failure{{}, true};

// A camera access answer that the test gives when it chooses.
struct PendingAnswer {
    // Empty until give() is called, which keeps "not answered yet" apart from a refusal.
    std::optional<bool> granted;
    std::coroutine_handle<> waiting;

    // The answer is stored before the coroutine resumes, since await_resume() reads it at once.
    // The handle is cleared before resuming, so a second call cannot resume the same coroutine
    // again. Called before anyone waits, it only stores the answer, and a later await goes on
    // without suspending.
    void give(bool answer) {
        granted = answer;
        if (waiting)
            std::exchange(waiting, {}).resume();
    }

    // Connects co_await to the pending answer through a plain pointer, so the PendingAnswer has to
    // live until the waiting coroutine has resumed. There is room for one waiting coroutine: a
    // second one would overwrite the first handle.
    struct Awaiter {
        PendingAnswer* pending;

        bool await_ready() const noexcept { return pending->granted.has_value(); }
        void await_suspend(std::coroutine_handle<> coroutine) noexcept {
            pending->waiting = coroutine;
        }
        bool await_resume() const { return *pending->granted; }
    };
};

// Suspends until give() is called on the pending answer. The pointer must not be null, as
// await_ready() dereferences it straight away.
QCoro::Task<bool> answerOf(PendingAnswer* pending) {
    PendingAnswer::Awaiter awaiter{pending};
    co_return co_await awaiter;
}

// Contains no await, so the answer is there without a turn of the event loop. cameraCheck() relies
// on this when it compares the state directly after open().
QCoro::Task<bool> answerNow(bool granted) {
    co_return granted;
}

// A device described by three answers.
CameraAccess fakeAccess(bool supported, bool granted, bool available) {
    // One flag answers for both the live scanner and the photo camera, so these fakes cannot
    // describe a device that has just one of them.
    return CameraAccess{
        .liveScanningSupported = [supported] { return supported; },
        .liveScannerAvailable = [available] { return available; },
        .hasPhotoCamera = [available] { return available; },
        .requestAccess = [granted] { return answerNow(granted); },
    };
}

using State = BarcodeScannerScreen::CameraState;

// Whether a video device is present: the tests that use this machine's camera stack expect
// none.
bool hasCamera() {
    // Device nodes are listed by QDir only with the System filter; without it /dev/video0 would go
    // unnoticed. Where there is no /dev directory the list is empty and the answer is false.
    return !QDir(QStringLiteral("/dev"))
                .entryList({QStringLiteral("video*")}, QDir::System)
                .isEmpty();
}

} // namespace

Q_DECLARE_METATYPE(ZXing::BarcodeFormat)
Q_DECLARE_METATYPE(ScanMode)
Q_DECLARE_METATYPE(Report)

class TestScanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order they are declared and calls a slot whose name ends in
    // _data first, to supply the rows for the test of the same name.
    void codeInImage_data();
    void codeInImage();
    void anyImageFormat_data();
    void anyImageFormat();
    void twoCodesInOneFrame();
    void reports_data();
    void reports();
    void frameReadOffTheMainThread();
    void cameraCheck_data();
    void cameraCheck();
    void texts_data();
    void texts();
    void retryChecksAgain();
    void staleCheckChangesNothing();
    void oneOutcomePerOpening();
    void startWithoutCamera();
    void systemCamera();
};

void TestScanner::codeInImage_data() {
    QTest::addColumn<ScanMode>("mode");
    QTest::addColumn<ZXing::BarcodeFormat>("format");
    QTest::addColumn<QString>("text");
    // Kept apart from the delivered text because the two stages filter differently: a Code 128
    // with seven digits is found in the image but not handed over by the scanner.
    QTest::addColumn<bool>("read");         // the reader sees the code in the image
    QTest::addColumn<QString>("delivered"); // empty: ignored, the scanner goes on

    using F = ZXing::BarcodeFormat;
    const auto product = ScanMode::product;
    const auto friends = ScanMode::friendCode;
    QTest::newRow("EAN-13") << product << F::EAN13 << ean13 << true << ean13;
    QTest::newRow("EAN-8") << product << F::EAN8 << "96385074" << true << "96385074";
    // The eight digits are expected back as printed, not expanded to a longer product number.
    QTest::newRow("UPC-E") << product << F::UPCE << "01234565" << true << "01234565";
    QTest::newRow("ITF-14") << product << F::ITF << "00012345678905" << true << "00012345678905";
    // The Code 128 rows mark out what counts as a product number: 8 digits pass, 7 and 15 do not,
    // and ABC12345 has the right length but fails for its letters.
    QTest::newRow("Code 128, 8 digits")
        << product << F::Code128 << "12345670" << true << "12345670";
    QTest::newRow("Code 128, 7 digits") << product << F::Code128 << "1234567" << true << "";
    QTest::newRow("Code 128, 15 digits")
        << product << F::Code128 << "123456789012345" << true << "";
    QTest::newRow("Code 128, letters") << product << F::Code128 << "ABC12345" << true << "";
    // The mode already narrows the reader: the same digits that pass as EAN-13 are not even found
    // when they are drawn as a QR code.
    QTest::newRow("QR in product mode") << product << F::QRCode << ean13 << false << "";
    QTest::newRow("friend code") << friends << F::QRCode << friendCode << true << friendCode;
    QTest::newRow("lower-case hex")
        << friends << F::QRCode << "kostkladde:friend:KK-1a2b-3c4d-5e6f" << true << "";
    QTest::newRow("other prefix") << friends << F::QRCode << "kostkladde:freund:KK-1A2B-3C4D-5E6F"
                                  << true << "";
    // The whole text has to match, so a valid friend code with one extra character at either end
    // is ignored.
    QTest::newRow("trailing line break") << friends << F::QRCode << friendCode + "\n" << true << "";
    QTest::newRow("leading space") << friends << F::QRCode << " " + friendCode << true << "";
    QTest::newRow("EAN-13 in friend mode") << friends << F::EAN13 << ean13 << false << "";
}

void TestScanner::codeInImage() {
    QFETCH(ScanMode, mode);
    QFETCH(ZXing::BarcodeFormat, format);
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(QString, delivered);

    // The reader is checked first, then its result goes to a new scanner by hand, so neither a
    // camera nor the event loop is involved.
    const QList<ScannedItem> found = CodeReader::read(codeImage(format, text), mode);
    QCOMPARE(found.size(), read ? 1 : 0);

    CameraScanner scanner;
    scanner.setMode(mode);
    QSignalSpy scanned(&scanner, &CameraScanner::scanned);
    scanner.itemsRecognised(found);
    // An ignored code must also leave the scanner unfinished; otherwise it could not accept the
    // next one.
    if (delivered.isEmpty()) {
        QCOMPARE(scanned.size(), 0);
        QVERIFY(!scanner.isFinished());
    } else {
        QCOMPARE(scanned.size(), 1);
        QCOMPARE(scanned[0][0].toString(), delivered);
        QVERIFY(scanner.isFinished());
    }
}

void TestScanner::anyImageFormat_data() {
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("mono") << QImage::Format_Mono;
    QTest::newRow("grey") << QImage::Format_Grayscale8;
    QTest::newRow("RGB32") << QImage::Format_RGB32;
    QTest::newRow("ARGB32 premultiplied") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("RGBA8888") << QImage::Format_RGBA8888;
    QTest::newRow("RGB888") << QImage::Format_RGB888;
    QTest::newRow("BGR888") << QImage::Format_BGR888;
    QTest::newRow("RGB16") << QImage::Format_RGB16;
}

void TestScanner::anyImageFormat() {
    QFETCH(QImage::Format, format);
    // Colours whose brightness differs only when red and blue are weighed as they are: a
    // reader that takes the wrong bytes of a pixel for red, green and blue sees no bars.
    QImage image =
        codeImage(ZXing::BarcodeFormat::EAN13, ean13).convertToFormat(QImage::Format_RGB32);
    // With qGray's weights of 11, 16 and 5 out of 32, the dark colour comes to 86 and the light
    // one to 159. With red and blue swapped they would be 114 and 121, too close to tell the bars
    // from the gaps.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qGray(line[x]) < 128 ? qRgb(0, 128, 147) : qRgb(255, 128, 50);
    }
    // A one-bit image cannot hold the colours: it gets the black and white code.
    if (format == QImage::Format_Mono)
        image = codeImage(ZXing::BarcodeFormat::EAN13, ean13);
    // The conversion comes after the colouring, so the rows test the same picture in different
    // memory layouts, from two to four bytes per pixel, apart from the one-bit row.
    const QList<ScannedItem> found =
        CodeReader::read(image.convertToFormat(format), ScanMode::product);
    // The whole item is compared, so a right text with the wrong symbology fails too.
    QCOMPARE(found, (QList<ScannedItem>{{Symbology::ean13, ean13}}));
}

void TestScanner::twoCodesInOneFrame() {
    const QImage image = twoCodes(codeImage(ZXing::BarcodeFormat::EAN13, ean13),
                                  codeImage(ZXing::BarcodeFormat::EAN13, otherEan13));
    const QList<ScannedItem> found = CodeReader::read(image, ScanMode::product);
    QCOMPARE(found.size(), 2);

    CameraScanner scanner;
    QSignalSpy scanned(&scanner, &CameraScanner::scanned);
    scanner.itemsRecognised(found);
    // The same report a second time stands for the next frame showing the same codes. The first
    // report has finished the scanner, so the count stays at one.
    scanner.itemsRecognised(found);
    QCOMPARE(scanned.size(), 1);
    // Compared with the first item found rather than with ean13, so the test does not depend on
    // the order in which the reader lists the two codes.
    QCOMPARE(scanned[0][0].toString(), found[0].text);
}

void TestScanner::reports_data() {
    QTest::addColumn<QList<Report>>("reports");
    QTest::addColumn<QString>("code"); // the one code handed over, if any
    QTest::addColumn<bool>("failed");  // the camera failure was reported instead

    const ScannedItem first{Symbology::ean13, ean13};
    const ScannedItem second{Symbology::ean8, QStringLiteral("96385074")};
    const ScannedItem tooShort{Symbology::code128, QStringLiteral("1234567")};
    const ScannedItem noText{Symbology::code128, QString()};
    // Its digits would pass as a product number; it is the symbology that rules it out in product
    // mode.
    const ScannedItem qr{Symbology::qr, ean13};

    QTest::newRow("two codes in one report")
        << QList<Report>{items({first, second})} << ean13 << false;
    // The scanner has to go through the whole list: three unusable items come before the one that
    // counts.
    QTest::newRow("invalid items before a code")
        << QList<Report>{items({tooShort, noText, qr, second})} << "96385074" << false;
    // Reports without a usable item, an empty one included, must not finish the scanner, so the
    // code in the fourth report still gets through.
    QTest::newRow("invalid items only, then a code")
        << QList<Report>{items({tooShort}), items({}), items({noText}), items({first})} << ean13
        << false;
    QTest::newRow("a code, then another")
        << QList<Report>{items({first}), items({second})} << ean13 << false;
    QTest::newRow("a code, then an error")
        << QList<Report>{items({first}), failure} << ean13 << false;
    // The first outcome wins in both directions: after a failure a valid code is ignored, just as
    // a failure is ignored after a code.
    QTest::newRow("an error, then a code") << QList<Report>{failure, items({first})} << "" << true;
    QTest::newRow("two errors") << QList<Report>{failure, failure} << "" << true;
    QTest::newRow("nothing valid") << QList<Report>{items({tooShort, qr})} << "" << false;
}

void TestScanner::reports() {
    QFETCH(QList<Report>, reports);
    QFETCH(QString, code);
    QFETCH(bool, failed);

    CameraScanner scanner;
    QSignalSpy scanned(&scanner, &CameraScanner::scanned);
    QSignalSpy failures(&scanner, &CameraScanner::failed);
    for (const Report& report : reports) {
        if (report.cameraFailure)
            scanner.cameraFailed();
        else
            scanner.itemsRecognised(report.items);
    }
    QCOMPARE(scanned.size(), code.isEmpty() ? 0 : 1);
    if (!code.isEmpty())
        QCOMPARE(scanned[0][0].toString(), code);
    QCOMPARE(failures.size(), failed ? 1 : 0);
    if (failed)
        QCOMPARE(failures[0][0].toString(), CameraScanner::startFailedMessage());
    // Either outcome finishes the scanner; a row with neither leaves it open.
    QCOMPARE(scanner.isFinished(), failed || !code.isEmpty());
    // Reports alone never start the camera, as setShown() is not called here.
    QVERIFY(!scanner.isScanning());
}

void TestScanner::frameReadOffTheMainThread() {
    CameraScanner scanner;
    QSignalSpy scanned(&scanner, &CameraScanner::scanned);
    // The second frame comes while the first is read: it is dropped.
    scanner.offerFrame(frameOf(codeImage(ZXing::BarcodeFormat::EAN13, ean13)));
    // The event loop does not run between the two offers, so a result queued for this thread
    // cannot be handled before the second frame is offered.
    scanner.offerFrame(frameOf(codeImage(ZXing::BarcodeFormat::EAN13, otherEan13)));
    // The spy waits for an emission that happens after this call. If the code were read inside
    // offerFrame(), the signal would already be over and the wait would run into its ten seconds
    // and fail.
    QVERIFY(scanned.wait(10000));
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned[0][0].toString(), ean13);
    // Finished: a later frame is not read at all.
    scanner.offerFrame(frameOf(codeImage(ZXing::BarcodeFormat::EAN13, otherEan13)));
    // Gives events already queued for this thread the chance to arrive before the count is checked
    // again.
    QCoreApplication::processEvents();
    QCOMPARE(scanned.size(), 1);
}

void TestScanner::cameraCheck_data() {
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("available");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("message");

    const QString notSupported = BarcodeScannerScreen::notSupportedMessage();
    const QString notAvailable = BarcodeScannerScreen::notAvailableMessage();
    QTest::newRow("not supported") << false << true << true << State::Failed << notSupported;
    QTest::newRow("no camera") << true << true << false << State::Failed
                               << BarcodeScannerScreen::noCameraMessage();
    // With both problems at once the refusal is reported: access is settled before the presence of
    // a camera matters.
    QTest::newRow("no camera, access refused")
        << true << false << false << State::Failed << notAvailable;
    QTest::newRow("access refused") << true << false << true << State::Failed << notAvailable;
    QTest::newRow("granted, camera present") << true << true << true << State::Ready << "";
}

void TestScanner::cameraCheck() {
    QFETCH(bool, supported);
    QFETCH(bool, granted);
    QFETCH(bool, available);
    QFETCH(State, state);
    QFETCH(QString, message);

    BarcodeScannerScreen screen;
    screen.setCameraAccess(fakeAccess(supported, granted, available));
    // Before the first opening the screen already stands at Checking, not at Failed or Ready.
    QCOMPARE(screen.camera(), State::Checking);
    screen.open();
    QCOMPARE(screen.camera(), state);
    QCOMPARE(screen.message(), message);
    // A first check does not count as an attempt, whatever its result; retry() raises the number.
    QCOMPARE(screen.attempt(), 0);
}

void TestScanner::texts_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("manualEntry");
    QTest::newRow("product") << 0 << "Barcode scannen"
                             << "Barcode eingeben";
    QTest::newRow("friend") << 1 << "Freundescode scannen"
                            << "Code eingeben";
}

void TestScanner::texts() {
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QString, manualEntry);
    BarcodeScannerScreen screen;
    // The mode is passed as a plain number here: 0 scans products, 1 friend codes.
    screen.setModeNumber(mode);
    QCOMPARE(screen.title(), title);
    QCOMPARE(screen.manualEntryLabel(), manualEntry);
}

void TestScanner::retryChecksAgain() {
    BarcodeScannerScreen screen;
    screen.setCameraAccess(fakeAccess(true, false, true));
    screen.open();
    QCOMPARE(screen.message(), BarcodeScannerScreen::notAvailableMessage());

    // Access granted meanwhile in the system settings.
    screen.setCameraAccess(fakeAccess(true, true, true));
    QList<State> states;
    // Connected only after the refused check and the change of access, so the list holds just what
    // retry() causes: back to Checking, then Ready.
    connect(&screen, &BarcodeScannerScreen::cameraChanged, this,
            [&] { states.append(screen.camera()); });
    screen.retry();
    QCOMPARE(states, (QList<State>{State::Checking, State::Ready}));
    QCOMPARE(screen.attempt(), 1);
    QCOMPARE(screen.message(), QString());

    // A new opening starts afresh.
    screen.setCameraAccess(fakeAccess(false, true, true));
    // Opening resets the attempt number from 1 to 0 and runs the check again, so the earlier Ready
    // does not carry over to a device that now lacks support.
    screen.open();
    QCOMPARE(screen.attempt(), 0);
    QCOMPARE(screen.camera(), State::Failed);
}

void TestScanner::staleCheckChangesNothing() {
    // Declared before the screen and so destroyed after it, which keeps the pointers held by its
    // pending checks valid.
    PendingAnswer first;
    PendingAnswer second;
    PendingAnswer* next = &first;
    BarcodeScannerScreen screen;
    CameraAccess access = fakeAccess(true, true, true);
    // Each request takes the answer that next points to and leaves null behind, so next has to be
    // set before every open() and retry(). It is captured by reference, so later assignments also
    // reach the copies of this access object held by the screens.
    access.requestAccess = [&next] { return answerOf(std::exchange(next, nullptr)); };
    screen.setCameraAccess(access);

    screen.open();
    next = &second;
    // Now two checks are waiting at the same time, and the newer one is answered first.
    screen.retry();
    second.give(true);
    QCOMPARE(screen.camera(), State::Ready);
    // The first check's answer comes last: it changes nothing.
    first.give(false);
    QCOMPARE(screen.camera(), State::Ready);
    QCOMPARE(screen.message(), QString());

    // Closed while asking: nothing changes.
    PendingAnswer third;
    next = &third;
    screen.open();
    // Closing makes the pending check void: its later yes must not turn Checking into Ready.
    screen.close();
    third.give(true);
    QCOMPARE(screen.camera(), State::Checking);

    // Gone while asking: the answer arrives at no screen.
    PendingAnswer fourth;
    next = &fourth;
    auto gone = std::make_unique<BarcodeScannerScreen>();
    gone->setCameraAccess(access);
    gone->open();
    // The screen is destroyed while its check is still suspended. Nothing is compared afterwards;
    // the test passes if resuming the check does not touch the destroyed screen.
    gone.reset();
    fourth.give(true);
}

void TestScanner::oneOutcomePerOpening() {
    BarcodeScannerScreen screen;
    screen.setCameraAccess(fakeAccess(true, true, true));
    QSignalSpy scanned(&screen, &BarcodeScannerScreen::scanned);
    QSignalSpy manual(&screen, &BarcodeScannerScreen::manualEntryChosen);

    screen.open();
    screen.codeScanned(ean13);
    // The first code ends this opening, so both a second code and the wish to type are ignored
    // until open() is called again.
    screen.codeScanned(otherEan13);
    screen.enterManually();
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned[0][0].toString(), ean13);
    QCOMPARE(manual.size(), 0);

    // The next opening may end again, here with the wish to type the code.
    screen.open();
    screen.enterManually();
    screen.codeScanned(ean13);
    QCOMPARE(manual.size(), 1);
    QCOMPARE(scanned.size(), 1);

    // The scanner's failure shows its message; the manual entry stays possible.
    screen.open();
    // A failure does not use up the opening's one outcome, so enterManually() still gets through
    // and the count reaches 2.
    screen.scannerFailed(CameraScanner::startFailedMessage());
    QCOMPARE(screen.camera(), State::Failed);
    QCOMPARE(screen.message(), CameraScanner::startFailedMessage());
    screen.enterManually();
    QCOMPARE(manual.size(), 2);
}

void TestScanner::startWithoutCamera() {
    if (hasCamera())
        QSKIP("This machine has a camera.");
    CameraScanner scanner;
    QSignalSpy failures(&scanner, &CameraScanner::failed);
    scanner.setShown(true);
    // The failure is expected during setShown() itself, as no event loop runs before this line.
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0][0].toString(), CameraScanner::startFailedMessage());
    QVERIFY(scanner.isFinished());
    QVERIFY(!scanner.isScanning());
    // Shown again: finished, it does not start.
    scanner.setShown(false);
    scanner.setShown(true);
    QCOMPARE(failures.size(), 1);
}

void TestScanner::systemCamera() {
    if (hasCamera())
        QSKIP("This machine has a camera.");
    // No fake access is set, so the check asks the machine itself. Its result has to be there as
    // soon as open() returns.
    BarcodeScannerScreen screen;
    screen.open();
    QCOMPARE(screen.camera(), State::Failed);
    // Without any media backend (QT_MEDIA_BACKEND names none that exists) live scanning is
    // not supported at all; with one, there is no camera.
    if (qEnvironmentVariable("QT_MEDIA_BACKEND") == u"none") {
        QCOMPARE(screen.message(), BarcodeScannerScreen::notSupportedMessage());
    } else {
        // Which of the two messages appears depends on the media backend of the machine, so either
        // is accepted, and the actual one is printed if neither matches.
        const QStringList failures{BarcodeScannerScreen::notSupportedMessage(),
                                   BarcodeScannerScreen::noCameraMessage()};
        QVERIFY2(failures.contains(screen.message()), qPrintable(screen.message()));
    }
}

// Creates the application object before the slots run; the waiting for signals and the event
// processing above depend on it.
QTEST_MAIN(TestScanner)

#include "tst_products_scanner.moc"
