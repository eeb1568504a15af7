import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kostkladde

// The six nutrient inputs, grams per 100 g or 100 ml, in a group that is closed at first.
// `values` maps a nutrient's raw value to its typed text; a missing member reads as an empty
// field. Typing emits valueEdited(key, text) and stores the text under the key (an emptied
// field stores ""), unless the opener already did. The texts are never converted here.
KkCollapsibleGroup {
    id: root

    property var values: ({})

    signal valueEdited(string key, string text)

    function textOf(key) {
        const value = root.values ? root.values[key] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    function store(key, text) {
        root.valueEdited(key, text)
        if (textOf(key) === text && root.values && root.values[key] !== undefined)
            return
        const copy = Object.assign({}, root.values ? root.values : {})
        copy[key] = text
        root.values = copy
    }

    title: "Weitere Nährwerte pro 100 g/ml"

    Repeater {
        model: NutrientTexts.inputFields()
        Control {
            id: row
            required property var modelData
            horizontalPadding: 16
            verticalPadding: 4
            contentItem: RowLayout {
                spacing: 12
                Label {
                    text: row.modelData.title
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                TextField {
                    objectName: "nutrientField_" + row.modelData.key
                    Layout.preferredWidth: 110
                    horizontalAlignment: TextInput.AlignRight
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: root.textOf(row.modelData.key)
                    Accessible.name: row.modelData.title
                    onTextEdited: root.store(row.modelData.key, text)
                }
            }
        }
    }

    Label {
        objectName: "nutritionInputsNote"
        leftPadding: 16
        rightPadding: 16
        topPadding: 4
        bottomPadding: 8
        text: "Lass unbekannte Werte leer."
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: KostkladdeColors.muted
    }
}
