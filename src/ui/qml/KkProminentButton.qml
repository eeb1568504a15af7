import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kostkladde

// A prominent filled button in the accent colour, its text in the colour that reads on the
// accent in both appearances (Material's own text colour is white, which does not read on the
// light accent of the dark appearance).
Button {
    id: root
    highlighted: true
    font.capitalization: Font.MixedCase
    Accessible.name: text

    contentItem: Label {
        text: root.text
        font: root.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !root.enabled ? KostkladdeColors.muted : KostkladdeColors.dark ? "black" : "white"
        Accessible.ignored: true
    }
}
