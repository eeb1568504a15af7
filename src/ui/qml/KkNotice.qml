import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kostkladde

// The short confirmation over the current screen ("Profil gespeichert."): the newest text of
// Notices, shown for five seconds (a tap hides it sooner) and announced to screen readers as
// an alert.
Control {
    id: root
    objectName: "notice"

    visible: Notices.text.length > 0
    padding: 12
    horizontalPadding: 16

    Accessible.role: Accessible.AlertMessage
    Accessible.name: Notices.text

    background: Rectangle {
        radius: 8
        color: KostkladdeColors.accent
    }

    contentItem: Label {
        text: Notices.text
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: KostkladdeColors.todayText
        Accessible.ignored: true
    }

    Timer {
        id: timer
        interval: 5000
        onTriggered: Notices.clear()
    }
    Connections {
        target: Notices
        function onChanged() {
            if (Notices.text.length > 0)
                timer.restart()
        }
    }
    TapHandler {
        onTapped: Notices.clear()
    }
}
