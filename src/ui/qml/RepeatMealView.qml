import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// "Vortag": one entry of the previous day copied to the shown day with a new amount. Shown
// as the first page of a sheet, whose confirm place ("Übernehmen") calls takeOver() while
// `canTakeOver`; `done()` asks the opener to close the sheet once the copy is saved.
Page {
    id: page
    required property Diary diary
    // The day screen's repeatInput(), taken once when the page is made.
    property var input

    readonly property bool hasEntries: screen.hasEntries
    readonly property bool canTakeOver: screen.hasPreview

    signal done()

    function takeOver() {
        screen.takeOver()
    }

    title: "Vortag"

    RepeatMealScreen {
        id: screen
        objectName: "repeatMealScreen"
        diary: page.diary
        Component.onCompleted: input = page.input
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

            Label {
                objectName: "emptyText"
                visible: !screen.hasSelection
                Layout.fillWidth: true
                Layout.margins: 32
                text: screen.emptyText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: KostkladdeColors.muted
            }

            KkSection {
                objectName: "sourceSection"
                Layout.fillWidth: true
                visible: screen.hasSelection
                header: screen.sourceText

                KkNavigationListPicker {
                    objectName: "entryPicker"
                    title: "Mahlzeit"
                    model: screen.entryTitles
                    currentIndex: screen.entryIndex
                    onActivated: (index) => screen.chooseEntry(index)
                }
                Control {
                    visible: screen.detail.length > 0
                    horizontalPadding: 16
                    verticalPadding: 10
                    contentItem: Label {
                        objectName: "detailLabel"
                        text: screen.detail
                        color: KostkladdeColors.muted
                        wrapMode: Text.WordWrap
                    }
                }
            }

            KkSection {
                objectName: "amountSection"
                Layout.fillWidth: true
                visible: screen.hasSelection
                footer: screen.amountFooter

                Control {
                    horizontalPadding: 16
                    verticalPadding: 4
                    contentItem: RowLayout {
                        spacing: 12
                        Label {
                            text: screen.amountLabel
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                        }
                        TextField {
                            objectName: "amountField"
                            Layout.preferredWidth: 120
                            horizontalAlignment: TextInput.AlignRight
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            placeholderText: screen.amountLabel
                            text: screen.amount
                            Accessible.name: screen.amountLabel
                            onTextEdited: screen.amount = text
                        }
                    }
                }
                KkSwitchRow {
                    objectName: "eatenSwitch"
                    text: "Schon gegessen"
                    checked: screen.eaten
                    onToggled: screen.eaten = checked
                }
            }

            KkSection {
                objectName: "previewSection"
                Layout.fillWidth: true
                visible: screen.hasSelection && screen.hasPreview
                header: "Für deine Menge"

                KkLabeledValue {
                    objectName: "previewKcal"
                    label: "Kalorien"
                    value: screen.kcalText
                }
                NutritionRows {
                    values: screen.nutrientValues
                }
            }

            Label {
                objectName: "hintText"
                visible: screen.hasSelection && !screen.hasPreview
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                Layout.topMargin: 8
                text: screen.hint
                wrapMode: Text.WordWrap
                color: KostkladdeColors.muted
            }
            Item { implicitHeight: 16 }
        }
    }
}
