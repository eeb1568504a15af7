import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import Kostkladde

// The weight chart: the line of the measurements with circle marks, the target weight as a
// dashed orange rule labelled "Zielgewicht", grid lines with weights at the trailing side and
// the first and last day underneath. 175 px high with 8 px above and below. The chart object
// (WeightChart) builds the paths for the plot's size in pixels.
Item {
    id: root

    required property WeightChart chart
    readonly property int chartHeight: 175
    // Room for the weights at the trailing side and the days underneath.
    readonly property int axisWidth: 44
    readonly property int axisHeight: 20
    readonly property color targetColor: KostkladdeColors.dark ? "#ff9f0a" : "#ff9500"

    implicitHeight: chartHeight + 16
    Accessible.role: Accessible.Chart
    Accessible.name: "Gewichtsverlauf in Kilogramm"

    Item {
        id: plot
        objectName: "plot"
        x: 16
        y: 8
        width: Math.max(0, root.width - 32 - root.axisWidth)
        height: root.chartHeight - root.axisHeight
    }

    Binding {
        target: root.chart
        property: "size"
        value: Qt.size(plot.width, plot.height)
    }

    // Grid lines at round weights, their values at the trailing side.
    Repeater {
        model: root.chart.yTicks
        Item {
            id: tick
            required property var modelData
            x: plot.x
            y: plot.y + modelData.y
            Rectangle {
                width: plot.width
                height: 1
                color: root.Material.dividerColor
            }
            Label {
                x: plot.width + 6
                y: -height / 2
                text: tick.modelData.text
                font.pixelSize: 11
                color: KostkladdeColors.muted
                Accessible.ignored: true
            }
        }
    }

    // The first and the last day.
    Repeater {
        model: root.chart.xLabels
        Label {
            required property var modelData
            x: plot.x + Math.max(0, Math.min(plot.width - width, modelData.x - width / 2))
            y: plot.y + plot.height + 4
            text: modelData.text
            font.pixelSize: 11
            color: KostkladdeColors.muted
            Accessible.ignored: true
        }
    }

    Shape {
        objectName: "targetRule"
        x: plot.x
        y: plot.y
        width: plot.width
        height: plot.height
        visible: root.chart.hasTarget
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeColor: root.targetColor
            strokeWidth: 1.5
            fillColor: "transparent"
            // 6 px on, 4 px off: the pattern counts in stroke widths.
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 2.6667]
            dashOffset: 0
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            startX: 0
            startY: root.chart.targetY
            PathLine { x: plot.width; y: root.chart.targetY }
        }
    }

    Label {
        objectName: "targetLabel"
        visible: root.chart.hasTarget
        x: plot.x
        y: Math.max(0, plot.y + root.chart.targetY - height - 1)
        text: "Zielgewicht"
        font.pixelSize: 11
        color: KostkladdeColors.muted
        Accessible.ignored: true
    }

    Shape {
        objectName: "weightLine"
        x: plot.x
        y: plot.y
        width: plot.width
        height: plot.height
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeColor: KostkladdeColors.accent
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: root.chart.linePath }
        }
        ShapePath {
            strokeColor: "transparent"
            strokeWidth: 0
            fillColor: KostkladdeColors.accent
            PathSvg { path: root.chart.marksPath }
        }
    }
}
