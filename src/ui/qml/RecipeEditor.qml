import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// The recipe editor sheet: a new recipe (`recipeId` empty) or the recipe of the store with
// that id. Each opening starts from the stored recipe or the start values; "Speichern" writes
// the recipe and closes the sheet, "Abbrechen" drops the input. Ingredients are typed or
// taken from the product form on the sheet "Produkt als Zutat".
KkSheet {
    id: root

    property Diary diary
    property ProductServices products: null
    property string recipeId: ""

    title: screen.title
    cancelText: "Abbrechen"
    confirmText: "Speichern"
    confirmEnabled: screen.canSave
    onConfirmed: screen.save()
    onAboutToShow: screen.start()

    RecipeEditorScreen {
        id: screen
        objectName: "recipeEditorScreen"
        diary: root.diary
        recipeId: root.recipeId
        onFinished: root.close()
    }

    // A labelled text field: the label above, the input below; the label is its name.
    component FieldRow: Control {
        id: row

        property string label
        property string text
        property int inputHints: Qt.ImhNone

        signal edited(string text)

        horizontalPadding: 16
        verticalPadding: 6
        contentItem: ColumnLayout {
            spacing: 2
            Label {
                text: row.label
                font.pixelSize: 13
                color: KostkladdeColors.muted
                Layout.fillWidth: true
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            TextField {
                objectName: "input"
                Layout.fillWidth: true
                text: row.text
                inputMethodHints: row.inputHints
                Accessible.name: row.label
                onTextEdited: row.edited(text)
            }
        }
    }

    // A flat button with an icon in the accent colour.
    component ActionButton: Button {
        property string iconName
        flat: true
        font.capitalization: Font.MixedCase
        icon.source: iconName ? Qt.resolvedUrl("../icons/" + iconName + ".svg") : ""
        icon.color: KostkladdeColors.accent
        Accessible.name: text
    }

    initialItem: Component {
        Page {
            id: page

            Flickable {
                id: scroll
                objectName: "editorScroll"
                anchors.fill: parent
                contentWidth: width
                contentHeight: column.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    width: scroll.width
                    spacing: 8

                    KkSection {
                        objectName: "recipeSection"
                        Layout.fillWidth: true
                        header: "Rezept"

                        FieldRow {
                            objectName: "nameField"
                            label: "Name"
                            text: screen.name
                            onEdited: (text) => screen.name = text
                        }
                        FieldRow {
                            objectName: "servingsField"
                            label: "Portionen"
                            inputHints: Qt.ImhFormattedNumbersOnly
                            text: screen.servings
                            onEdited: (text) => screen.servings = text
                        }
                        FieldRow {
                            objectName: "timeField"
                            label: "Minuten"
                            inputHints: Qt.ImhDigitsOnly
                            text: screen.time
                            onEdited: (text) => screen.time = text
                        }
                        FieldRow {
                            objectName: "tagField"
                            label: "Kategorie"
                            text: screen.tag
                            onEdited: (text) => screen.tag = text
                        }
                    }

                    Repeater {
                        model: screen.ingredients
                        KkSection {
                            id: ingredient
                            required property string draftId
                            required property string name
                            required property string amount
                            required property string kcal
                            required property int unitIndex
                            required property var nutrients
                            required property bool canRemove

                            objectName: "ingredientSection"
                            Layout.fillWidth: true
                            header: "Zutat"

                            FieldRow {
                                objectName: "ingredientNameField"
                                label: "Name der Zutat"
                                text: ingredient.name
                                onEdited: (text) => screen.setIngredientName(ingredient.draftId, text)
                            }
                            FieldRow {
                                objectName: "ingredientAmountField"
                                label: "Menge in g oder ml"
                                inputHints: Qt.ImhFormattedNumbersOnly
                                text: ingredient.amount
                                onEdited: (text) => screen.setIngredientAmount(ingredient.draftId, text)
                            }
                            Control {
                                horizontalPadding: 16
                                verticalPadding: 6
                                contentItem: ColumnLayout {
                                    spacing: 4
                                    Label {
                                        text: "Einheit"
                                        font.pixelSize: 13
                                        color: KostkladdeColors.muted
                                        Layout.fillWidth: true
                                        Accessible.ignored: true
                                    }
                                    KkSegmentedPicker {
                                        objectName: "unitPicker"
                                        Layout.fillWidth: true
                                        label: "Einheit"
                                        model: ["Gramm", "Milliliter", "g/ml (offen)"]
                                        currentIndex: ingredient.unitIndex
                                        onActivated: (index) => screen.setIngredientUnit(ingredient.draftId, index)
                                    }
                                }
                            }
                            FieldRow {
                                objectName: "ingredientKcalField"
                                label: "kcal pro 100 g oder ml"
                                inputHints: Qt.ImhFormattedNumbersOnly
                                text: ingredient.kcal
                                onEdited: (text) => screen.setIngredientKcal(ingredient.draftId, text)
                            }
                            NutritionInputs {
                                objectName: "ingredientNutrients"
                                values: ingredient.nutrients
                                onValueEdited: (key, text) => screen.setIngredientNutrient(ingredient.draftId, key, text)
                            }
                            Button {
                                objectName: "removeIngredientButton"
                                visible: ingredient.canRemove
                                text: "Zutat entfernen"
                                flat: true
                                font.capitalization: Font.MixedCase
                                Material.foreground: KostkladdeColors.destructive
                                Accessible.name: text
                                onClicked: screen.removeIngredient(ingredient.draftId)
                            }
                        }
                    }

                    KkSection {
                        objectName: "ingredientActions"
                        Layout.fillWidth: true

                        ActionButton {
                            objectName: "addIngredientButton"
                            text: "Zutat hinzufügen"
                            iconName: "plus"
                            onClicked: screen.addIngredient()
                        }
                        ActionButton {
                            objectName: "scanIngredientButton"
                            text: "Zutat scannen"
                            iconName: "barcode.viewfinder"
                            onClicked: screen.findingProduct = true
                        }
                    }

                    KkSection {
                        objectName: "stepsSection"
                        Layout.fillWidth: true
                        header: "Zubereitung"

                        TextArea {
                            objectName: "stepsField"
                            height: Math.max(120, implicitHeight)
                            leftPadding: 16
                            rightPadding: 16
                            wrapMode: TextEdit.Wrap
                            text: screen.steps
                            Accessible.name: "Zubereitung"
                            onTextChanged: {
                                if (text !== screen.steps)
                                    screen.steps = text
                            }
                        }
                        KkLabeledValue {
                            objectName: "kcalPerServing"
                            visible: screen.canSave
                            label: "Kalorien pro Portion"
                            value: screen.kcalPerServingText
                        }
                        NutritionRows {
                            objectName: "nutritionPerServing"
                            visible: screen.canSave && count > 0
                            values: screen.nutrientValues
                        }
                    }
                    Item { implicitHeight: 16 }
                }
            }

            // "Produkt als Zutat": the product form, fresh at each opening; "Übernehmen" makes
            // the product an ingredient and closes the sheet.
            KkSheet {
                id: productSheet
                objectName: "productSheet"
                title: "Produkt als Zutat"
                cancelText: "Abbrechen"
                readonly property bool wanted: screen.findingProduct
                onWantedChanged: wanted ? open() : close()
                onReset: screen.findingProduct = false

                initialItem: Component {
                    Page {
                        ProductFields {
                            id: productFields
                            objectName: "productFields"
                            services: root.products
                            onUsed: screen.takeProduct(productFields)
                        }
                        Flickable {
                            id: productScroll
                            anchors.fill: parent
                            contentWidth: width
                            contentHeight: productForm.implicitHeight + 16
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar {}

                            ProductFieldsView {
                                id: productForm
                                width: productScroll.width
                                // Through a function: Qt 6.4's compiled binding reads this id
                                // of a foreign type as undefined.
                                fields: (() => productFields)()
                            }
                        }
                        BarcodeScannerSheet {
                            objectName: "ingredientScannerSheet"
                            mode: 0
                            readonly property bool wanted: productFields.scanRequested
                            onWantedChanged: wanted ? open() : close()
                            onScanned: (code) => productFields.deliverScan(code)
                            onReset: productFields.closeScanner()
                        }
                    }
                }
            }
        }
    }
}
