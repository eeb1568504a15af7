import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A modal alert with a title, an optional message and one button "OK" (cancel role).
// Any dismissal ("OK", Escape, close()) emits dismissed() once, for the opener's reset.
Dialog {
    id: root

    property string message

    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 340)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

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
        objectName: "alertMessage"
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
            objectName: "alertOkButton"
            text: "OK"
            flat: true
            font.capitalization: Font.MixedCase
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            Accessible.name: text
        }
    }

    onClosed: root.dismissed()
}
