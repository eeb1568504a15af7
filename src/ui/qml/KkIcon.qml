import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.impl as Impl

// A symbol from the bundled icons (icons/<name>.svg, named after the system symbol it
// stands for), tinted with one colour. Decorative: hidden from accessibility.
Item {
    id: root
    property string name
    property color color: Material.foreground
    property int size: 24

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Impl.IconImage {
        anchors.fill: parent
        source: root.name ? Qt.resolvedUrl("../icons/" + root.name + ".svg") : ""
        sourceSize: Qt.size(root.size, root.size)
        color: root.color
        fillMode: Image.PreserveAspectFit
    }
}
