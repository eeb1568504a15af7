import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kostkladde

// The short confirmation over the current screen ("Profil gespeichert."): the newest text of
// Notices, shown for six seconds and announced to screen readers as an alert. It takes no
// input: taps reach the screen below.
Rectangle {
    id: root
    objectName: "notice"

    visible: Notices.text.length > 0
    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 24
    radius: 8
    color: KostkladdeColors.accent

    Label {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        text: Notices.text
        wrapMode: Text.Wrap
        color: KostkladdeColors.todayText
        Accessible.ignored: true
        KkLabelRole {
            role: Accessible.AlertMessage
        }
    }

    Timer {
        id: timer
        interval: 6000
        onTriggered: Notices.clear()
    }
    Connections {
        target: Notices
        function onChanged() {
            if (Notices.text.length > 0)
                timer.restart()
        }
    }
}
