import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kostkladde

// The ring that shows which control has the keyboard focus: an accent line with a thin line
// of the window colour inside it, so that it also reads on a button filled with the accent.
// It is drawn as a child of `target`, so it moves, clips and hides with the control; around a
// button's visible background (its insets) where the button has them.
Rectangle {
    id: ring
    property Item target: null

    function inset(name) {
        const value = target ? target[name] : undefined
        return typeof value === "number" ? Math.max(0, value - 3) : 0
    }

    parent: target
    visible: target !== null
    z: 10000
    x: inset("leftInset")
    y: inset("topInset")
    width: target ? target.width - x - inset("rightInset") : 0
    height: target ? target.height - y - inset("bottomInset") : 0
    radius: 8
    color: "transparent"
    border.width: 2
    border.color: KostkladdeColors.accent
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: Math.max(0, ring.radius - 2)
        color: "transparent"
        border.width: 1
        border.color: ring.Material.backgroundColor
    }
}
