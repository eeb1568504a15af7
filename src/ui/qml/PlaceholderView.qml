import QtQuick
import QtQuick.Controls

// The root screen of a tab whose content comes later: its title only.
Page {
    id: page
    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: page.title
            font.bold: true
            font.pixelSize: 18
        }
    }
}
