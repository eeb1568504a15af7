import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtMultimedia
import Kostkladde

// The still camera for a photo of a nutrition table, covering the whole window: the camera's
// preview, "Abbrechen" and the shutter "Foto aufnehmen". Each opening ends with finished()
// once: the address of the photo as the camera took it (a file in a private folder, kept until
// the next photo or until this component goes away), or an empty address when the user
// cancelled or no photo came. The cover then closes.
Popup {
    id: root

    signal finished(url photo)

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    // The state of one opening.
    QtObject {
        id: shot
        property bool done: false
        property bool taking: false
        property int request: -1
    }

    // Ends the opening with its photo (empty: none); later calls do nothing.
    function finish(photo) {
        if (shot.done)
            return
        shot.done = true
        root.finished(photo)
        root.close()
    }

    function takePhoto() {
        const path = folder.nextPhotoPath()
        if (path.length === 0) {
            finish("")
            return
        }
        shot.taking = true
        shot.request = capture.captureToFile(path)
        if (shot.request < 0)
            finish("")
    }

    onAboutToShow: {
        shot.done = false
        shot.taking = false
        shot.request = -1
    }
    // Closed by Escape: cancelled.
    onClosed: finish("")

    PhotoFolder {
        id: folder
    }

    background: Rectangle {
        color: "black"
    }

    contentItem: Item {
        // Inside the content item and before the preview, so that the session goes away
        // before the preview it draws into: Qt 6.4 corrupts memory when a popup deletes
        // its content item (and the preview) while the session still holds the output.
        CaptureSession {
            camera: Camera {
                id: camera
                active: root.visible
            }
            imageCapture: ImageCapture {
                id: capture
                onImageSaved: (requestId, path) => {
                    if (shot.taking && requestId === shot.request)
                        root.finish(PhotoFolder.fileUrl(path))
                }
                onErrorOccurred: (requestId, error, message) => {
                    if (shot.taking)
                        root.finish("")
                }
            }
            videoOutput: preview
        }

        VideoOutput {
            id: preview
            anchors.fill: parent
            fillMode: VideoOutput.PreserveAspectFit
        }

        Button {
            objectName: "cancelPhotoButton"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 12
            text: "Abbrechen"
            flat: true
            Material.foreground: "white"
            font.capitalization: Font.MixedCase
            Accessible.name: text
            onClicked: root.finish("")
        }

        RoundButton {
            objectName: "shutterButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 32
            width: 72
            height: 72
            enabled: capture.readyForCapture && !shot.taking
            icon.source: Qt.resolvedUrl("../icons/camera.fill.svg")
            icon.width: 32
            icon.height: 32
            Material.background: "white"
            Material.foreground: "black"
            Accessible.name: "Foto aufnehmen"
            ToolTip.text: "Foto aufnehmen"
            onClicked: root.takePhoto()
        }
    }
}
