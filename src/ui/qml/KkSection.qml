import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kostkladde

// A section of a list or form: an optional header line, a card holding the rows (every
// row is made as wide as the card) and an optional footer note.
Column {
    id: root

    property string header
    property string footer
    default property alias rows: card.data
    // The rows, for tests and for code that walks them.
    readonly property alias rowItems: card.children

    width: parent ? parent.width : implicitWidth
    spacing: 6
    topPadding: 8
    bottomPadding: 8

    Label {
        objectName: "sectionHeader"
        visible: root.header.length > 0
        x: 32
        width: root.width - 64
        text: root.header
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: KostkladdeColors.muted
        elide: Text.ElideRight
        Accessible.ignored: true
        KkLabelRole {}
    }

    Rectangle {
        x: 16
        width: root.width - 32
        // The rows keep clear of the rounded corners and the border.
        height: card.height + 12
        visible: card.implicitHeight > 0
        radius: 12
        color: root.Material.dialogColor
        border.color: root.Material.dividerColor
        border.width: 1
        clip: true

        Column {
            id: card
            x: 1
            y: 6
            width: parent.width - 2
            // Rows take the card's width; a row's own height stays.
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i)
                    children[i].width = Qt.binding(() => card.width)
            }
        }
    }

    Label {
        objectName: "sectionFooter"
        visible: root.footer.length > 0
        x: 32
        width: root.width - 64
        text: root.footer
        font.pixelSize: 13
        color: KostkladdeColors.muted
        wrapMode: Text.Wrap
    }
}
