import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kostkladde

// A list row that is deleted by swiping it to the left and tapping "Löschen" (or by the
// Delete key). It only reports the wish with its `position`; the list removes it.
SwipeDelegate {
    id: root

    property int position: -1
    default property alias content: holder.data

    signal deleteRequested(int position)

    function requestDelete() {
        swipe.close()
        root.deleteRequested(root.position)
    }

    width: parent ? parent.width : implicitWidth
    padding: 16
    topPadding: 10
    bottomPadding: 10
    clip: true
    focusPolicy: Qt.TabFocus

    Keys.onDeletePressed: requestDelete()

    contentItem: Column {
        id: holder
        // The content takes the row's width; its own height stays.
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].width = Qt.binding(() => holder.width)
        }
    }

    background: Rectangle {
        color: root.Material.dialogColor
        Rectangle {
            anchors.fill: parent
            visible: root.down && root.swipe.position === 0
            color: root.Material.rippleColor
        }
    }

    // The action behind the row. The row itself receives the taps on it (as a swipe item),
    // so the tap arrives through the attached SwipeDelegate.clicked.
    swipe.right: Rectangle {
        id: deleteAction
        objectName: "deleteAction"
        readonly property string text: "Löschen"
        height: root.height
        width: 88
        anchors.right: parent.right
        color: "#c62828"

        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: root.requestDelete()
        SwipeDelegate.onClicked: root.requestDelete()

        Column {
            anchors.centerIn: parent
            spacing: 2
            KkIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "trash"
                size: 22
                color: "white"
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: deleteAction.text
                color: "white"
                font.pixelSize: 13
            }
        }
    }
}
