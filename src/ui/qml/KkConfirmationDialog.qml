import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kostkladde

// Asks before a destructive action: a title, a message, the action (in the destructive
// colour; choosing it emits accepted()) and "Abbrechen" (emits rejected()). Any dismissal
// emits dismissed() once, after accepted() when the action was chosen.
Dialog {
    id: root

    property string message
    property string actionText

    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 340)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Drawn without Material's elevation layer, which the software renderer leaves out
    // together with the whole background.
    background: Rectangle {
        radius: 16
        color: root.Material.dialogColor
    }

    header: Label {
        text: root.title
        visible: root.title.length > 0
        padding: 24
        bottomPadding: 0
        wrapMode: Text.Wrap
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }

    contentItem: Label {
        objectName: "confirmationMessage"
        visible: text.length > 0
        Accessible.ignored: true
        KkLabelRole {
            role: Accessible.AlertMessage
            name: root.title
            description: root.message
        }
        text: root.message
        wrapMode: Text.Wrap
    }

    // The two buttons at the right, side by side while both fit, otherwise the action above
    // "Abbrechen": a long action text never pushes a button out of the dialog.
    footer: Flow {
        id: buttons
        layoutDirection: Qt.RightToLeft
        padding: 8
        leftPadding: 16
        spacing: 8
        readonly property real room: width - leftPadding - rightPadding

        Button {
            objectName: "confirmationActionButton"
            width: Math.min(implicitWidth, buttons.room)
            text: root.actionText
            flat: true
            font.capitalization: Font.MixedCase
            Material.foreground: KostkladdeColors.destructive
            Accessible.name: text
            onClicked: root.accept()
        }
        Button {
            objectName: "confirmationCancelButton"
            width: Math.min(implicitWidth, buttons.room)
            text: "Abbrechen"
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: text
            onClicked: root.reject()
        }
    }

    onClosed: root.dismissed()
}
