import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kostkladde

// A list row with a label at the start and a value at the end, the value's digits of equal
// width so that columns of numbers line up.
Control {
    id: root

    property string label
    property string value
    property color valueColor: KostkladdeColors.muted

    width: parent ? parent.width : implicitWidth
    horizontalPadding: 16
    verticalPadding: 10

    Accessible.role: Accessible.StaticText
    Accessible.name: root.label
    Accessible.description: root.value

    contentItem: RowLayout {
        spacing: 12
        Label {
            objectName: "labeledValueLabel"
            text: root.label
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        Label {
            id: valueLabel
            objectName: "labeledValueValue"
            text: root.value
            color: root.valueColor
            horizontalAlignment: Text.AlignRight
        }
    }

    // Tabular figures by name where the font property knows features (Qt 6.6 and later);
    // the default sans fonts of the platform use tabular figures already.
    Component.onCompleted: {
        if (valueLabel.font.features !== undefined)
            valueLabel.font.features = { "tnum": 1 }
    }
}
