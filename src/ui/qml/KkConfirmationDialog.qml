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

    footer: DialogButtonBox {
        background: Item {}
        Button {
            objectName: "confirmationCancelButton"
            text: "Abbrechen"
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            Accessible.name: text
        }
        Button {
            objectName: "confirmationActionButton"
            text: root.actionText
            flat: true
            font.capitalization: Font.MixedCase
            Material.foreground: KostkladdeColors.destructive
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            Accessible.name: text
            // The destructive role is neither accept nor reject for the button box.
            onClicked: root.accept()
        }
    }

    onClosed: root.dismissed()
}
