import QtQuick
import QtQuick.Controls
import QtMultimedia
import QtTest
import Kostkladde

// The barcode scanner sheet and the still camera for nutrition labels, as their owners use
// them. The machine has no camera that a test may rely on: the live scanner's own logic is
// tested in C++, here the sheet's wiring and its texts.
Item {
    id: top
    width: 400
    height: 800

    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: sheetComponent
        BarcodeScannerSheet {}
    }
    Component {
        id: cameraComponent
        NutritionLabelCamera {}
    }
    Component {
        id: screenComponent
        BarcodeScannerScreen {}
    }
    // The live scanner as the sheet shows it: the preview and the scanner reading its frames.
    Component {
        id: liveComponent
        Item {
            id: live
            readonly property alias scanner: scanner
            property var failures: []
            width: 400
            height: 400
            VideoOutput {
                id: preview
                anchors.fill: parent
            }
            CameraScanner {
                id: scanner
                mode: 1
                videoSink: preview.videoSink
                shown: live.visible
                onFailed: (message) => live.failures = live.failures.concat([message])
            }
        }
    }

    TestCase {
        name: "Scanner"
        when: windowShown

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, top, { target: target, signalName: signalName })
        }

        // The first descendant (visual or not) with the given property value.
        function findBy(item, property, value) {
            if (!item)
                return null
            const kids = []
            if (item.children)
                for (let i = 0; i < item.children.length; ++i)
                    kids.push(item.children[i])
            if (item.contentItem && kids.indexOf(item.contentItem) < 0)
                kids.push(item.contentItem)
            for (const kid of kids) {
                if (kid[property] === value)
                    return kid
                const found = findBy(kid, property, value)
                if (found)
                    return found
            }
            return null
        }

        function screenOf(sheet) {
            for (let i = 0; i < sheet.contentData.length; ++i)
                if (sheet.contentData[i].objectName === "scannerScreen")
                    return sheet.contentData[i]
            return null
        }

        function openPopup(popup) {
            popup.open()
            tryCompare(popup, "opened", true)
        }

        function test_titleBar_data() {
            return [
                { tag: "product", mode: 0, title: "Barcode scannen", manual: "Barcode eingeben" },
                { tag: "friend", mode: 1, title: "Freundescode scannen", manual: "Code eingeben" }
            ]
        }

        function test_titleBar(data) {
            const sheet = createTemporaryObject(sheetComponent, top, { mode: data.mode })
            const manual = spy(sheet, "manualEntry")
            const scanned = spy(sheet, "scanned")
            const resets = spy(sheet, "reset")
            openPopup(sheet)
            const title = findBy(sheet.contentItem, "objectName", "sheetTitle")
            const cancel = findBy(sheet.contentItem, "objectName", "sheetCancelButton")
            const confirm = findBy(sheet.contentItem, "objectName", "sheetConfirmButton")
            compare(title.text, data.title)
            compare(cancel.text, "Schließen")
            compare(cancel.Accessible.name, "Schließen")
            compare(confirm.text, data.manual)
            compare(confirm.Accessible.name, data.manual)
            verify(String(confirm.icon.source).endsWith("icons/keyboard.svg"))

            mouseClick(confirm)
            compare(manual.count, 1)
            tryCompare(sheet, "visible", false)
            compare(resets.count, 1)
            compare(scanned.count, 0)
        }

        function test_closeWithoutOutcome() {
            const sheet = createTemporaryObject(sheetComponent, top)
            const manual = spy(sheet, "manualEntry")
            const scanned = spy(sheet, "scanned")
            openPopup(sheet)
            mouseClick(findBy(sheet.contentItem, "objectName", "sheetCancelButton"))
            tryCompare(sheet, "visible", false)
            compare(manual.count, 0)
            compare(scanned.count, 0)
        }

        function test_oneCodePerOpening() {
            const sheet = createTemporaryObject(sheetComponent, top)
            const scanned = spy(sheet, "scanned")
            const manual = spy(sheet, "manualEntry")
            const screen = screenOf(sheet)
            for (let round = 1; round <= 2; ++round) {
                openPopup(sheet)
                compare(screen.attempt, 0)
                screen.codeScanned("4006381333931")
                screen.codeScanned("5449000000996")
                screen.enterManually()
                compare(scanned.count, round)
                compare(scanned.signalArguments[round - 1][0], "4006381333931")
                tryCompare(sheet, "visible", false)
            }
            compare(manual.count, 0)
        }

        function test_failedContent() {
            const sheet = createTemporaryObject(sheetComponent, top)
            const manual = spy(sheet, "manualEntry")
            const screen = screenOf(sheet)
            openPopup(sheet)
            screen.scannerFailed("Die Kamera konnte nicht gestartet werden. Du kannst den Code von Hand eingeben.")
            compare(screen.camera, BarcodeScannerScreen.Failed)

            const page = sheet.stack.currentItem
            verify(findBy(page, "objectName", "failedContent").visible)
            verify(!findBy(page, "objectName", "checkingContent").visible)
            compare(findBy(page, "objectName", "cameraMessage").text,
                    "Die Kamera konnte nicht gestartet werden. Du kannst den Code von Hand eingeben.")
            const retry = findBy(page, "objectName", "retryButton")
            compare(retry.Accessible.name, "Erneut versuchen")
            const typing = findBy(page, "objectName", "manualEntryButton")
            compare(typing.text, "Barcode eingeben")
            compare(typing.Accessible.name, "Barcode eingeben")

            mouseClick(retry)
            compare(screen.attempt, 1)
            // This machine's camera check ends at once: failed again, or ready with a camera.
            verify(screen.camera !== BarcodeScannerScreen.Checking)
            if (screen.camera === BarcodeScannerScreen.Failed) {
                mouseClick(findBy(page, "objectName", "manualEntryButton"))
                compare(manual.count, 1)
                tryCompare(sheet, "visible", false)
            }
        }

        // Without a camera the live scanner reports that it cannot start, once.
        function test_liveScannerWithoutCamera() {
            const check = createTemporaryObject(screenComponent, top)
            check.open()
            if (check.camera === BarcodeScannerScreen.Ready)
                skip("This machine has a camera.")
            const live = createTemporaryObject(liveComponent, top)
            verify(live.scanner.videoSink !== null)
            compare(live.failures, ["Die Kamera konnte nicht gestartet werden. Du kannst den Code von Hand eingeben."])
            verify(live.scanner.finished)
            verify(!live.scanner.scanning)
        }

        function test_labelCamera_cancel_data() {
            return [
                { tag: "Abbrechen", how: "button" },
                { tag: "Escape", how: "escape" }
            ]
        }

        // Without a camera the cover still opens, offers no shutter and hands back no photo.
        function test_labelCamera_cancel(data) {
            const camera = createTemporaryObject(cameraComponent, top)
            const finished = spy(camera, "finished")
            for (let round = 1; round <= 2; ++round) {
                openPopup(camera)
                const shutter = findBy(camera.contentItem, "objectName", "shutterButton")
                compare(shutter.Accessible.name, "Foto aufnehmen")
                const cancel = findBy(camera.contentItem, "objectName", "cancelPhotoButton")
                compare(cancel.Accessible.name, "Abbrechen")
                if (data.how === "button")
                    mouseClick(cancel)
                else
                    keyClick(Qt.Key_Escape)
                tryCompare(camera, "visible", false)
                compare(finished.count, round)
                compare(String(finished.signalArguments[round - 1][0]), "")
            }
        }
    }
}
