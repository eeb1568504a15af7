import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtMultimedia
import Kostkladde

// The barcode scanner sheet: checks the camera, shows the live scanner and hands exactly one
// recognised code to its owner (scanned, then the sheet closes), or lets the user type the
// code instead (manualEntry, then the sheet closes). Each opening starts afresh.
KkSheet {
    id: root

    // 0 = product barcodes, 1 = friend codes.
    property int mode: 0

    signal scanned(string code)
    signal manualEntry()

    title: screen.title
    cancelText: "Schließen"
    confirmText: screen.manualEntryLabel
    confirmIcon: "keyboard"
    confirmIconOnly: true

    BarcodeScannerScreen {
        id: screen
        objectName: "scannerScreen"
        mode: root.mode
        onScanned: (code) => {
            root.scanned(code)
            root.close()
        }
        onManualEntryChosen: {
            root.manualEntry()
            root.close()
        }
    }

    onAboutToShow: screen.open()
    onAboutToHide: screen.close()
    onConfirmed: screen.enterManually()

    initialItem: Component {
        Item {
            // checking: the camera's availability and access are being found out.
            ColumnLayout {
                objectName: "checkingContent"
                anchors.centerIn: parent
                spacing: 16
                visible: screen.camera === BarcodeScannerScreen.Checking

                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: parent.visible
                    Accessible.name: "Kamera wird geöffnet …"
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Kamera wird geöffnet …"
                    color: KostkladdeColors.secondaryText
                }
            }

            // ready: the live scanner down to the bottom edge, made anew each time.
            Loader {
                objectName: "scannerContent"
                anchors.fill: parent
                active: screen.camera === BarcodeScannerScreen.Ready
                sourceComponent: Item {
                    VideoOutput {
                        id: preview
                        anchors.fill: parent
                        fillMode: VideoOutput.PreserveAspectCrop
                    }
                    CameraScanner {
                        mode: screen.mode
                        videoSink: preview.videoSink
                        shown: root.opened
                        onScanned: (code) => screen.codeScanned(code)
                        onFailed: (message) => screen.scannerFailed(message)
                    }
                }
            }

            // failed: why, another try, and typing the code.
            ColumnLayout {
                objectName: "failedContent"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 16
                visible: screen.camera === BarcodeScannerScreen.Failed

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    KkIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "camera.fill"
                        color: KostkladdeColors.secondaryText
                    }
                    Label {
                        objectName: "cameraMessage"
                        Layout.fillWidth: true
                        text: screen.message
                        wrapMode: Text.WordWrap
                    }
                }
                KkProminentButton {
                    objectName: "retryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Erneut versuchen"
                    onClicked: screen.retry()
                }
                Button {
                    objectName: "manualEntryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: screen.manualEntryLabel
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    onClicked: screen.enterManually()
                }
            }
        }
    }
}
