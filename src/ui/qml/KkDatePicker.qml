import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// A date field for the date only: its label and the date in German ("Di., 5. März 2024").
// Tapping it opens a month grid (weeks from Monday) with the previous and next month;
// days before `minimumDate` or after `maximumDate` (each optional: null) cannot be chosen.
// Choosing a day emits picked(day) and then sets `date` unless the opener already did; the
// chosen day keeps the time of day of the former `date`.
// By keyboard: Enter or Space opens the grid with the chosen day focused, the arrow keys move
// by a day or a week, Enter chooses, Escape closes; the focus then comes back to the field.
ItemDelegate {
    id: root

    property string label: "Datum"
    property date date
    property var minimumDate: null
    property var maximumDate: null
    // "Now" for the mark of today (the app's clock); null: no day is marked as today.
    property var today: null
    readonly property alias popup: popup
    readonly property alias month: month
    readonly property string dateText: month.dateText(root.date)

    signal picked(date date)

    function openPicker() {
        month.date = isNaN(root.date.getTime()) ? month.today : root.date
        popup.open()
    }

    function pick(day) {
        const chosen = month.withDay(day, root.date)
        popup.close()
        root.picked(chosen)
        if (root.date.getTime() !== chosen.getTime())
            root.date = chosen
    }

    width: parent ? parent.width : implicitWidth
    padding: 16
    topPadding: 8
    bottomPadding: 8
    background: Item {}
    focusPolicy: Qt.TabFocus

    Accessible.name: root.label
    Accessible.description: root.dateText
    onClicked: openPicker()

    CalendarMonth {
        id: month
        selectedDate: root.date
        today: root.today ? root.today : new Date(NaN)
        minimumDate: root.minimumDate ? root.minimumDate : new Date(NaN)
        maximumDate: root.maximumDate ? root.maximumDate : new Date(NaN)
    }

    contentItem: RowLayout {
        spacing: 12
        Label {
            text: root.label
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        Label {
            objectName: "dateText"
            text: root.dateText
            color: KostkladdeColors.accent
            leftPadding: 12
            rightPadding: 12
            topPadding: 6
            bottomPadding: 6
            background: Rectangle {
                radius: 8
                color: Qt.rgba(KostkladdeColors.accent.r, KostkladdeColors.accent.g, KostkladdeColors.accent.b, 0.12)
            }
        }
    }

    Popup {
        id: popup
        objectName: "datePickerPopup"

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 32 : 360, 360)
        modal: true
        focus: true
        padding: 12
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 16
            color: root.Material.dialogColor
        }

        // The day cell `index` of the grid when it can be chosen, else null.
        function choosableCell(index) {
            const cell = index >= 0 && index < dayCells.count ? dayCells.itemAt(index) : null
            return cell && cell.enabled ? cell : null
        }
        // Moves the focus by `step` cells from `index` to the next day that can be chosen.
        function moveFocus(index, step) {
            for (let next = index + step; next >= 0 && next < dayCells.count; next += step) {
                const cell = choosableCell(next)
                if (cell) {
                    cell.forceActiveFocus(Qt.TabFocusReason)
                    return
                }
            }
        }
        // With the keyboard in use the chosen day takes the focus (with the pointer, moving
        // the focus could cancel a press on a day).
        onOpened: {
            if (!KeyboardNavigation.keyboardActive)
                return
            let first = -1
            for (let i = 0; i < dayCells.count; ++i) {
                const cell = choosableCell(i)
                if (cell && cell.modelData.isSelected) {
                    first = i
                    break
                }
                if (cell && first < 0)
                    first = i
            }
            const cell = choosableCell(first)
            if (cell)
                cell.forceActiveFocus(Qt.TabFocusReason)
        }
        onClosed: root.forceActiveFocus(Qt.TabFocusReason)

        contentItem: ColumnLayout {
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                ToolButton {
                    objectName: "previousMonthButton"
                    icon.source: Qt.resolvedUrl("../icons/chevron.left.svg")
                    icon.color: enabled ? KostkladdeColors.accent : root.Material.hintTextColor
                    enabled: month.hasPrevious
                    Accessible.name: "Vorheriger Monat"
                    onClicked: month.showPrevious()
                }
                Label {
                    objectName: "monthTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: month.title
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    Accessible.ignored: true
                    KkLabelRole {}
                }
                ToolButton {
                    objectName: "nextMonthButton"
                    icon.source: Qt.resolvedUrl("../icons/chevron.right.svg")
                    icon.color: enabled ? KostkladdeColors.accent : root.Material.hintTextColor
                    enabled: month.hasNext
                    Accessible.name: "Nächster Monat"
                    onClicked: month.showNext()
                }
            }

            KkWeekGrid {
                objectName: "weekdayHeader"
                Layout.fillWidth: true
                Repeater {
                    model: month.weekdayNames
                    Label {
                        required property string modelData
                        height: 28
                        text: modelData
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: KostkladdeColors.muted
                    }
                }
            }

            KkWeekGrid {
                id: dayGrid
                objectName: "dayGrid"
                Layout.fillWidth: true
                Repeater {
                    id: dayCells
                    model: month.cells
                    AbstractButton {
                        id: cell
                        required property var modelData
                        required property int index
                        readonly property bool blank: modelData.date === null
                        height: 44
                        enabled: !blank && modelData.enabled
                        focusPolicy: Qt.TabFocus
                        Keys.onLeftPressed: popup.moveFocus(index, -1)
                        Keys.onRightPressed: popup.moveFocus(index, 1)
                        Keys.onUpPressed: popup.moveFocus(index, -7)
                        Keys.onDownPressed: popup.moveFocus(index, 7)
                        text: blank ? "" : String(modelData.day)
                        Accessible.ignored: blank
                        Accessible.name: blank ? "" : month.dateText(modelData.date)
                        Accessible.selected: !blank && modelData.isSelected
                        onClicked: root.pick(modelData.date)

                        background: Item {
                            Rectangle {
                                anchors.centerIn: parent
                                width: Math.min(parent.width, parent.height) - 4
                                height: width
                                radius: width / 2
                                visible: !cell.blank && (cell.modelData.isToday || cell.modelData.isSelected)
                                color: cell.modelData.isToday ? KostkladdeColors.today : "transparent"
                                border.width: cell.modelData.isSelected ? 2 : 0
                                border.color: KostkladdeColors.accent
                            }
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 2
                                radius: height / 2
                                visible: cell.down
                                color: root.Material.rippleColor
                            }
                        }
                        contentItem: Text {
                            text: cell.text
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: 16
                            font.weight: cell.modelData.isSelected ? Font.Bold : Font.Normal
                            color: cell.modelData.isToday ? KostkladdeColors.todayText
                                 : cell.modelData.isSelected ? KostkladdeColors.accent
                                 : root.Material.foreground
                            opacity: cell.enabled || cell.blank ? 1 : 0.35
                        }
                    }
                }
            }
        }
    }
}
