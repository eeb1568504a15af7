import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A list row with a text and a switch at its end (`text`, `checked`, toggled()).
SwitchDelegate {
    id: root
    width: parent ? parent.width : implicitWidth
    // The size of the other rows' labels.
    font.pixelSize: 14
    background: Item {}
    focusPolicy: Qt.TabFocus
    Accessible.name: text
}
