import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// "Mahlzeit hinzufügen": one new entry from a recipe (with portions) or from a product typed,
// looked up or read from a photo. Shown as the first page of a sheet; `done()` asks the
// opener to close the sheet once the entry is saved.
Page {
    id: page
    required property Diary diary
    required property Clock clock
    property ProductServices products: null
    // Start values of the opener.
    property date date
    property int meal: 0
    property string recipe: ""
    property bool useProduct: false
    property string barcodeToLookup: ""

    signal done()

    title: "Mahlzeit hinzufügen"

    AddMealScreen {
        id: screen
        objectName: "addMealScreen"
        diary: page.diary
        Component.onCompleted: {
            date = page.date
            meal = page.meal
            recipe = page.recipe
            // The code first: turning product mode on makes the product form at once, and the
            // form takes the code to look up when it is made.
            barcodeToLookup = page.barcodeToLookup
            useProduct = page.useProduct
        }
        onFinished: page.done()
    }

    Flickable {
        id: scroll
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
                Layout.fillWidth: true
                KkDatePicker {
                    objectName: "datePicker"
                    width: parent.width
                    label: "Datum"
                    date: screen.date
                    today: page.clock.now
                    onPicked: (picked) => screen.date = picked
                }
                KkNavigationListPicker {
                    objectName: "mealPicker"
                    title: "Mahlzeit"
                    model: screen.mealTitles
                    currentIndex: screen.meal
                    onActivated: (index) => screen.meal = index
                }
                KkSwitchRow {
                    objectName: "eatenSwitch"
                    text: "Schon gegessen"
                    checked: screen.eaten
                    onToggled: screen.eaten = checked
                }
            }

            KkSection {
                Layout.fillWidth: true
                KkSegmentedPicker {
                    objectName: "kindPicker"
                    label: "Eintrag"
                    model: ["Rezept", "Produkt"]
                    currentIndex: screen.useProduct ? 1 : 0
                    onActivated: (index) => screen.useProduct = index === 1
                }
            }

            // The product form starts afresh each time product mode is entered.
            Loader {
                objectName: "productLoader"
                Layout.fillWidth: true
                active: screen.useProduct
                visible: active
                sourceComponent: Column {
                    ProductFields {
                        id: productFields
                        objectName: "productFields"
                        services: page.products
                        // The hand-over: a barcode given by the opener is looked up once.
                        Component.onCompleted: productFields.handOver(screen.takeBarcodeToLookup())
                        onUsed: screen.addProduct(productFields)
                    }
                    ProductFieldsView {
                        width: parent.width
                        // Through a function: Qt 6.4's compiled binding reads this id of a
                        // foreign type as undefined.
                        fields: (() => productFields)()
                    }
                    BarcodeScannerSheet {
                        objectName: "formScannerSheet"
                        mode: 0
                        readonly property bool wanted: productFields.scanRequested
                        onWantedChanged: wanted ? open() : close()
                        onScanned: (code) => productFields.deliverScan(code)
                        onReset: productFields.closeScanner()
                    }
                }
            }

            KkSection {
                objectName: "recipeSection"
                Layout.fillWidth: true
                visible: !screen.useProduct
                header: "Rezept"

                KkNavigationListPicker {
                    objectName: "recipePicker"
                    title: "Rezept"
                    model: screen.recipeTitles
                    currentIndex: screen.recipeIndex
                    onActivated: (index) => screen.chooseRecipe(index)
                }
                Control {
                    horizontalPadding: 16
                    verticalPadding: 4
                    contentItem: RowLayout {
                        spacing: 12
                        Label {
                            text: "Portionen"
                            Layout.fillWidth: true
                        }
                        TextField {
                            objectName: "portionsField"
                            Layout.preferredWidth: 110
                            horizontalAlignment: TextInput.AlignRight
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            text: screen.portions
                            Accessible.name: "Portionen"
                            onTextEdited: screen.portions = text
                        }
                    }
                }
                KkLabeledValue {
                    objectName: "recipeKcal"
                    visible: screen.hasResult
                    label: "Kalorien"
                    value: screen.kcalText
                }
                NutritionRows {
                    visible: screen.hasResult && count > 0
                    values: screen.nutrientValues
                }
                Control {
                    visible: screen.hasResult
                    horizontalPadding: 16
                    verticalPadding: 6
                    contentItem: KkProminentButton {
                        objectName: "addRecipeButton"
                        text: "Zum Essensplan hinzufügen"
                        onClicked: screen.addRecipe()
                    }
                }
            }
            Item { implicitHeight: 16 }
        }
    }
}
