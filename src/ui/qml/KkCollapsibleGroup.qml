import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// A titled group whose content is shown only while it is expanded; closed at first.
// Tapping the title toggles it. The content takes the group's width.
Column {
    id: root

    property string title
    property bool expanded: false
    default property alias content: body.data

    width: parent ? parent.width : implicitWidth

    ItemDelegate {
        id: toggle
        objectName: "collapsibleToggle"
        width: root.width
        padding: 16
        topPadding: 12
        bottomPadding: 12
        background: Item {}
        focusPolicy: Qt.TabFocus
        Accessible.name: root.title
        Accessible.role: Accessible.Button
        Accessible.checkable: true
        Accessible.checked: root.expanded
        onClicked: root.expanded = !root.expanded

        contentItem: RowLayout {
            spacing: 12
            Label {
                text: root.title
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
            KkIcon {
                name: root.expanded ? "chevron.down" : "chevron.right"
                size: 16
                color: KostkladdeColors.accent
            }
        }
    }

    Column {
        id: body
        objectName: "collapsibleBody"
        width: root.width
        visible: root.expanded
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].width = Qt.binding(() => body.width)
        }
    }
}
