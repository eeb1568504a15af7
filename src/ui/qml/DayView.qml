import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// "Mein Tag": the day's balance against the goal and its entries by meal.
Page {
    id: page
    required property Diary diary
    required property Clock clock
    property ProductServices products: null
    property alias date: screen.date
    signal dateEdited(date date)

    title: "Mein Tag"

    // Set by a tick until the user scrolls or another day is shown; see summarySection.
    property bool keepingPlace: false

    DayScreen {
        id: screen
        objectName: "dayScreen"
        diary: page.diary
        clock: page.clock
        onDateChanged: {
            page.keepingPlace = false
            page.dateEdited(screen.date)
        }
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            Label {
                text: page.title
                font.bold: true
                font.pixelSize: 20
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "scanButton"
                icon.source: Qt.resolvedUrl("../icons/barcode.viewfinder.svg")
                icon.color: KostkladdeColors.accent
                font.weight: Font.DemiBold
                Accessible.name: "Produkt scannen"
                ToolTip.text: "Produkt scannen"
                onClicked: screen.showingScanner = true
            }
        }
    }

    Flickable {
        id: scroll
        objectName: "dayList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        onMovementStarted: page.keepingPlace = false
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: scroll.width
            spacing: 12

            KkSection {
                id: summarySection
                Layout.fillWidth: true
                // A tick can add or remove lines of the summary ("Nährwerte gegessen" at the
                // first one); the rows below then stay where they were on screen, under the
                // finger that ticked, instead of moving by the change in height.
                property real lastHeight: 0
                onHeightChanged: {
                    // The layout reaches its new height in steps; each step moves the view.
                    if (page.keepingPlace)
                        scroll.contentY = Math.max(0, scroll.contentY + height - lastHeight)
                    lastHeight = height
                }

                KkDatePicker {
                    objectName: "datePicker"
                    width: parent.width
                    label: "Datum"
                    date: screen.date
                    today: page.clock.now
                    onPicked: (picked) => page.dateEdited(picked)
                }
                Button {
                    objectName: "toTodayButton"
                    visible: screen.showToToday
                    text: "Zu heute"
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    onClicked: screen.goToToday()
                }

                // The day summary.
                ColumnLayout {
                    objectName: "summary"
                    x: 16
                    width: parent.width - 32
                    spacing: 10
                    Item { implicitHeight: 8 }
                    Label {
                        text: "Tagesbilanz"
                        font.bold: true
                        font.pixelSize: 17
                    }
                    Label {
                        objectName: "eatenLabel"
                        text: screen.eatenText
                        font.pixelSize: 34
                        font.bold: true
                    }
                    Label {
                        text: "Gegessen"
                        color: KostkladdeColors.muted
                    }
                    ProgressBar {
                        objectName: "goalProgress"
                        visible: screen.hasGoal
                        Layout.fillWidth: true
                        from: 0
                        to: screen.progressTotal
                        value: screen.progressValue
                        Accessible.name: "Tagesziel"
                    }
                    Label {
                        objectName: "goalLabel"
                        visible: screen.hasGoal
                        text: screen.goalText
                        font.pixelSize: 15
                    }
                    Label {
                        objectName: "plannedLabel"
                        text: screen.plannedText
                        font.pixelSize: 15
                        color: KostkladdeColors.muted
                    }
                    ColumnLayout {
                        visible: Object.keys(screen.nutrientValues).length > 0
                        Layout.fillWidth: true
                        spacing: 6
                        MenuSeparator { Layout.fillWidth: true }
                        Label {
                            text: "Nährwerte gegessen"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                        NutritionRows {
                            Layout.fillWidth: true
                            values: screen.nutrientValues
                        }
                        Label {
                            visible: screen.showIncompleteNote
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: "Die Summe enthält nur Einträge mit Angaben zum jeweiligen Nährwert."
                            font.pixelSize: 13
                            color: KostkladdeColors.muted
                        }
                    }
                    Item { implicitHeight: 8 }
                }

                Button {
                    objectName: "repeatButton"
                    text: screen.repeatLabel
                    flat: true
                    font.capitalization: Font.MixedCase
                    icon.source: Qt.resolvedUrl("../icons/arrow.counterclockwise.svg")
                    icon.color: KostkladdeColors.accent
                    Accessible.name: text
                    onClicked: screen.showingRepeat = true
                }
                Button {
                    objectName: "shoppingButton"
                    text: "Einkaufsliste"
                    flat: true
                    font.capitalization: Font.MixedCase
                    icon.source: Qt.resolvedUrl("../icons/cart.svg")
                    icon.color: KostkladdeColors.accent
                    Accessible.name: text
                    onClicked: screen.showingShopping = true
                }
            }

            Repeater {
                objectName: "mealSections"
                model: screen.sections

                KkSection {
                    id: section
                    required property DaySectionModel modelData
                    Layout.fillWidth: true
                    header: modelData.title
                    objectName: "section" + modelData.meal

                    Repeater {
                        model: section.modelData
                        KkDeletableRow {
                            id: row
                            required property int index
                            required property string entryId
                            required property string name
                            required property string detail
                            required property string kcalText
                            required property bool eaten
                            required property string toggleLabel
                            required property string accessibleName
                            objectName: "entryRow"
                            Accessible.name: row.accessibleName
                            width: parent ? parent.width : 0
                            position: index
                            onDeleteRequested: (position) => screen.deleteRows(section.modelData.meal, [position])

                            RowLayout {
                                width: parent ? parent.width : 0
                                spacing: 8
                                ColumnLayout {
                                    spacing: 4
                                    Layout.fillWidth: true
                                    Label {
                                        text: row.name
                                        font.bold: true
                                        // A long name takes a second line before it is cut.
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                    }
                                    Label {
                                        text: row.detail
                                        font.pixelSize: 12
                                        color: KostkladdeColors.muted
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                    }
                                }
                                Label {
                                    text: row.kcalText
                                    font.pixelSize: 15
                                }
                                ToolButton {
                                    objectName: "eatenToggle"
                                    icon.source: Qt.resolvedUrl(row.eaten ? "../icons/checkmark.circle.fill.svg"
                                                                          : "../icons/circle.svg")
                                    icon.color: KostkladdeColors.accent
                                    icon.width: 28
                                    icon.height: 28
                                    Accessible.name: row.toggleLabel
                                    onClicked: {
                                        page.keepingPlace = true
                                        screen.toggleEaten(row.entryId)
                                    }
                                }
                            }
                        }
                    }
                    Button {
                        objectName: "addMealButton"
                        text: "Mahlzeit hinzufügen"
                        flat: true
                        font.capitalization: Font.MixedCase
                        icon.source: Qt.resolvedUrl("../icons/plus.circle.svg")
                        icon.color: KostkladdeColors.accent
                        Accessible.name: text
                        onClicked: screen.addMeal(section.modelData.meal)
                    }
                }
            }
            Item { implicitHeight: 16 }
        }
    }

    // The sheets the buttons open.
    KkSheet {
        id: addMealSheet
        objectName: "addMealSheet"
        title: "Mahlzeit hinzufügen"
        readonly property bool wanted: screen.hasDraft
        onWantedChanged: wanted ? open() : close()
        onReset: screen.clearDraft()
        initialItem: Component {
            AddMealView {
                diary: page.diary
                clock: page.clock
                products: page.products
                date: screen.date
                meal: screen.draft.meal
                useProduct: screen.draft.product
                barcodeToLookup: screen.draft.barcode
                onDone: addMealSheet.close()
            }
        }
    }
    KkSheet {
        id: repeatSheet
        objectName: "repeatSheet"
        title: "Vortag"
        readonly property bool wanted: screen.showingRepeat
        // The sheet's first page; its state decides the confirm place.
        readonly property var view: stack.depth > 0 ? stack.get(0) : null
        confirmText: view && view.hasEntries ? "Übernehmen" : ""
        confirmEnabled: view ? view.canTakeOver : false
        onConfirmed: if (view) view.takeOver()
        onWantedChanged: wanted ? open() : close()
        onReset: screen.showingRepeat = false
        initialItem: Component {
            RepeatMealView {
                diary: page.diary
                // Taken once: entries added meanwhile show at the next opening.
                input: screen.repeatInput()
                onDone: repeatSheet.close()
            }
        }
    }
    KkSheet {
        id: shoppingSheet
        objectName: "shoppingSheet"
        title: "Einkaufsliste"
        cancelText: ""
        confirmText: "Fertig"
        readonly property bool wanted: screen.showingShopping
        onConfirmed: close()
        onWantedChanged: wanted ? open() : close()
        onReset: screen.showingShopping = false
        initialItem: Component {
            ShoppingListView {
                diary: page.diary
                clock: page.clock
                date: screen.date
            }
        }
    }
    // The scanner of the title bar: a code (or the wish to type it) opens the add-meal sheet
    // in product mode once the scanner has closed.
    BarcodeScannerSheet {
        objectName: "scannerSheet"
        mode: 0
        readonly property bool wanted: screen.showingScanner
        onWantedChanged: wanted ? open() : close()
        onScanned: (code) => screen.scanned(code)
        onManualEntry: screen.enterProductByHand()
        onReset: screen.scannerClosed()
    }
}
