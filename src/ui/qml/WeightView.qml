import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// The weight log, pushed from the profile: the progress with the chart, recording the day's
// weight, the target weight and the measurements newest first (tap to take one into the
// inputs, swipe to delete). The measurements are the list's own rows, so that a log of
// thousands of days makes only the rows on screen.
Page {
    id: page
    property Diary diary
    property Clock clock

    title: "Gewichtsverlauf"

    WeightScreen {
        id: screen
        objectName: "weightScreen"
        diary: page.diary
        clock: page.clock
    }

    // Each time the screen is shown: the stored target and the chosen day's weight.
    Component.onCompleted: screen.appear()
    onVisibleChanged: {
        if (visible)
            screen.appear()
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 0
            ToolButton {
                id: backButton
                objectName: "backButton"
                text: "Zurück"
                icon.source: Qt.resolvedUrl("../icons/chevron.left.svg")
                icon.color: KostkladdeColors.accent
                Material.foreground: KostkladdeColors.accent
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: {
                    if (page.StackView.view)
                        page.StackView.view.pop()
                }
            }
            Label {
                objectName: "titleLabel"
                text: page.title
                font.bold: true
                font.pixelSize: 17
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.ignored: true
                KkLabelRole {}
            }
            // Keeps the title centred.
            Item { implicitWidth: backButton.implicitWidth }
        }
    }

    // A labelled text field for a weight: the label above, the input below; the label is its
    // name.
    component FieldRow: Control {
        id: row

        property string label
        property string text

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
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                Accessible.name: row.label
                onTextEdited: row.edited(text)
            }
        }
    }

    // A button of a form section: the action's name in the accent colour.
    component FormButton: Button {
        flat: true
        font.capitalization: Font.MixedCase
        font.weight: Font.DemiBold
        Material.foreground: KostkladdeColors.accent
        Accessible.name: text
    }

    // The rounded top or bottom end of the card that holds the measurement rows.
    component CardEnd: Item {
        id: end
        property bool atTop: true
        width: parent ? parent.width : 0
        height: 12
        clip: true
        Rectangle {
            x: 16
            y: end.atTop ? 0 : end.height - height
            width: end.width - 32
            height: 3 * end.height
            radius: 12
            color: page.Material.dialogColor
            border.color: page.Material.dividerColor
            border.width: 1
        }
    }

    ListView {
        id: list
        objectName: "weightList"
        anchors.fill: parent
        model: screen.measurements
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        header: Column {
            width: list.width
            topPadding: 4

            KkSection {
                objectName: "progressSection"
                visible: screen.hasMeasurements
                header: "Dein Fortschritt"

                KkLabeledValue {
                    objectName: "lastValue"
                    label: "Letzte Messung"
                    value: screen.lastText
                }
                KkLabeledValue {
                    objectName: "sinceFirstValue"
                    label: "Seit erster Messung"
                    value: screen.sinceFirstText
                }
                KkLabeledValue {
                    objectName: "targetDistanceValue"
                    visible: screen.hasTargetDistance
                    label: "Abstand zum Ziel"
                    value: screen.targetDistanceText
                }
                WeightChartView {
                    objectName: "weightChart"
                    chart: screen.chart
                }
            }

            KkSection {
                objectName: "measurementSection"
                header: "Messung"
                footer: "Pro Tag gibt es eine Messung. Die neueste Messung aktualisiert Profilgewicht und Tagesziel anhand deines gespeicherten Profils."

                KkDatePicker {
                    objectName: "datePicker"
                    label: "Datum"
                    date: screen.date
                    today: page.clock ? page.clock.now : null
                    maximumDate: screen.maximumDate
                    onPicked: (picked) => screen.date = picked
                }
                FieldRow {
                    objectName: "weightField"
                    label: "Gemessenes Gewicht in kg"
                    text: screen.weight
                    onEdited: (text) => screen.weight = text
                }
                FormButton {
                    objectName: "recordButton"
                    text: "Messung speichern"
                    enabled: screen.canRecord
                    onClicked: screen.record()
                }
                Label {
                    objectName: "message"
                    visible: screen.hasMessage
                    text: screen.message
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 2
                    bottomPadding: 8
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: KostkladdeColors.muted
                }
            }

            KkSection {
                objectName: "targetSection"
                header: "Zielgewicht"

                FieldRow {
                    objectName: "targetField"
                    label: "Zielgewicht in kg"
                    text: screen.target
                    onEdited: (text) => screen.target = text
                }
                FormButton {
                    objectName: "saveTargetButton"
                    text: "Zielgewicht speichern"
                    enabled: screen.canSaveTarget
                    onClicked: screen.saveTarget()
                }
            }

            KkSection {
                objectName: "measurementsSection"
                header: "Messungen"
                // With rows, the card's top end follows at the usual distance.
                bottomPadding: list.count > 0 ? 6 : 8

                Label {
                    objectName: "emptyNote"
                    visible: list.count === 0
                    text: "Noch keine Messungen."
                    padding: 16
                    topPadding: 8
                    bottomPadding: 8
                    color: KostkladdeColors.muted
                }
            }

            CardEnd {
                visible: list.count > 0
                atTop: true
            }
        }

        delegate: Item {
            id: row
            required property int index
            required property string dateKey
            required property string dateText
            required property string weightText

            width: list.width
            height: swipeRow.height

            // The card's sides.
            Rectangle {
                x: 16
                width: row.width - 32
                height: row.height
                color: page.Material.dialogColor
            }
            Rectangle {
                x: 16
                width: 1
                height: row.height
                color: page.Material.dividerColor
            }
            Rectangle {
                x: row.width - 17
                width: 1
                height: row.height
                color: page.Material.dividerColor
            }

            KkDeletableRow {
                id: swipeRow
                objectName: "measurementRow"
                x: 17
                width: row.width - 34
                position: row.index
                Accessible.name: row.dateText
                Accessible.description: row.weightText
                onClicked: screen.select(row.index)
                onDeleteRequested: (position) => screen.deleteRows([position])

                RowLayout {
                    spacing: 12
                    Label {
                        text: row.dateText
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Accessible.ignored: true
                    }
                    Label {
                        text: row.weightText
                        color: KostkladdeColors.muted
                        Accessible.ignored: true
                    }
                }
            }

            // Between rows, a hairline from the text's start.
            Rectangle {
                visible: row.index < list.count - 1
                x: 33
                y: row.height - 1
                width: row.width - 50
                height: 1
                color: page.Material.dividerColor
            }
        }

        footer: Column {
            width: list.width
            CardEnd {
                visible: list.count > 0
                atTop: false
            }
            Item {
                width: 1
                height: 24
            }
        }
    }
}
