import QtQuick
import Kostkladde

// The nutrients of `values` (raw value → grams; other members such as "kcal" are left
// out) as labelled rows in case order; nothing at all without a nutrient.
Column {
    id: root

    property var values: ({})
    readonly property var rows: NutrientTexts.rows(root.values ? root.values : {})
    readonly property alias count: repeater.count

    width: parent ? parent.width : implicitWidth
    visible: rows.length > 0

    Repeater {
        id: repeater
        model: root.rows
        KkLabeledValue {
            required property var modelData
            objectName: "nutritionRow"
            width: root.width
            label: modelData.label
            value: modelData.value
            valueColor: KostkladdeColors.muted
        }
    }
}
