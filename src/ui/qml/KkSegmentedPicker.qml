import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kostkladde

// A row of equally wide segments, one per text of `model`; the chosen one is filled with
// the accent colour. Choosing a segment emits activated(index) and then sets `currentIndex`
// unless the opener already did.
Control {
    id: root

    property var model: []
    property int currentIndex: -1
    // The accessible name of the whole picker (the segments are named by their texts).
    property string label

    signal activated(int index)

    function choose(index) {
        root.activated(index)
        if (root.currentIndex !== index)
            root.currentIndex = index
    }

    width: parent ? parent.width : implicitWidth
    padding: 0
    implicitHeight: 36
    implicitWidth: Math.max(1, repeater.count) * widest

    // The widest segment's natural width; every segment gets an equal share of the row.
    readonly property real widest: {
        let result = 0
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i)
            if (item)
                result = Math.max(result, item.implicitWidth)
        }
        return result
    }

    Accessible.role: Accessible.PageTabList
    Accessible.name: root.label

    background: Rectangle {
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: KostkladdeColors.accent
    }

    contentItem: Row {
        id: segments
        spacing: 0

        Repeater {
            id: repeater
            model: root.model
            AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: root.currentIndex === index
                objectName: "segment" + index
                width: segments.width / Math.max(1, repeater.count)
                height: segments.height
                implicitWidth: label.implicitWidth + 24
                text: String(modelData)
                checkable: false
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.selected: selected
                Accessible.checkable: true
                Accessible.checked: selected
                onClicked: root.choose(index)

                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 1
                        radius: 7
                        color: segment.selected ? KostkladdeColors.accent : "transparent"
                    }
                    Rectangle {
                        visible: segment.index > 0
                        width: 1
                        height: parent.height
                        color: KostkladdeColors.accent
                    }
                }
                contentItem: Label {
                    id: label
                    text: segment.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: segment.selected ? (KostkladdeColors.dark ? "black" : "white") : KostkladdeColors.accent
                }
            }
        }
    }
}
