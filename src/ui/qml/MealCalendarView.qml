import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// "Kalender": one month as a grid of days that marks today, the chosen day and the days with
// meals, and below it the chosen day's eaten energy and nutrients and its entries. Choosing a
// day moves the date the whole app works on (dateEdited); "Tag öffnen" asks the shell to show
// that day on the day tab (showDay).
Page {
    id: page
    objectName: "mealCalendarView"
    required property Diary diary
    required property Clock clock
    property alias date: calendar.date
    signal dateEdited(date date)
    signal showDay()

    title: "Kalender"

    MealCalendarScreen {
        id: calendar
        objectName: "mealCalendarScreen"
        diary: page.diary
        clock: page.clock
        onDateChanged: page.dateEdited(calendar.date)
    }

    // Today is taken afresh whenever the tab appears again.
    onVisibleChanged: if (visible) calendar.refreshToday()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            Label {
                text: page.title
                font.bold: true
                font.pixelSize: 20
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "todayButton"
                text: "Heute"
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                Material.foreground: KostkladdeColors.accent
                Accessible.name: text
                onClicked: calendar.goToToday()
            }
        }
    }

    Flickable {
        id: scroll
        objectName: "calendarList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: scroll.width
            spacing: 12

            // The month: its title between the buttons to the months around it, and the grid.
            KkSection {
                objectName: "monthSection"
                Layout.fillWidth: true

                RowLayout {
                    objectName: "monthRow"
                    spacing: 4
                    ToolButton {
                        objectName: "previousMonthButton"
                        Layout.preferredWidth: 48
                        Layout.preferredHeight: 48
                        icon.source: Qt.resolvedUrl("../icons/chevron.left.svg")
                        icon.color: KostkladdeColors.accent
                        Accessible.name: "Vorheriger Monat"
                        onClicked: calendar.shift(-1)
                    }
                    Label {
                        objectName: "monthTitle"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: calendar.title
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        // One line that shrinks down to 65 % before it is cut.
                        wrapMode: Text.NoWrap
                        maximumLineCount: 1
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 11
                        elide: Text.ElideRight
                        Accessible.ignored: true
                        KkLabelRole {}
                    }
                    ToolButton {
                        objectName: "nextMonthButton"
                        Layout.preferredWidth: 48
                        Layout.preferredHeight: 48
                        icon.source: Qt.resolvedUrl("../icons/chevron.right.svg")
                        icon.color: KostkladdeColors.accent
                        Accessible.name: "Nächster Monat"
                        onClicked: calendar.shift(1)
                    }
                }

                Column {
                    objectName: "monthGrid"
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 6
                    bottomPadding: 6
                    spacing: 5

                    KkWeekGrid {
                        objectName: "weekdayHeader"
                        width: parent.width - parent.leftPadding - parent.rightPadding
                        columnSpacing: 2
                        Repeater {
                            model: calendar.weekdays
                            Label {
                                required property string modelData
                                text: modelData
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: KostkladdeColors.muted
                                Accessible.ignored: true
                            }
                        }
                    }

                    KkWeekGrid {
                        objectName: "dayGrid"
                        width: parent.width - parent.leftPadding - parent.rightPadding
                        columnSpacing: 2
                        rowSpacing: 5
                        Repeater {
                            model: calendar.cells

                            // A day of the month, or a blank before the first or after the
                            // last day.
                            AbstractButton {
                                id: cell
                                focusPolicy: Qt.TabFocus
                                required property var date
                                required property string dayKey
                                required property int day
                                required property bool blank
                                required property bool isToday
                                required property bool isChosen
                                required property bool hasMeals
                                required property string label
                                objectName: blank ? "blankCell" : "day-" + dayKey
                                implicitHeight: 48
                                padding: 0
                                enabled: !blank
                                Accessible.ignored: blank
                                Accessible.name: label
                                Accessible.selected: isChosen
                                onClicked: calendar.choose(cell.date)

                                background: Rectangle {
                                    radius: 8
                                    color: cell.down ? cell.Material.rippleColor : "transparent"
                                }
                                contentItem: Item {
                                    Column {
                                        anchors.centerIn: parent
                                        spacing: 2
                                        visible: !cell.blank
                                        Rectangle {
                                            objectName: "dayCircle"
                                            width: 32
                                            height: 32
                                            radius: 16
                                            color: cell.isToday ? KostkladdeColors.today : "transparent"
                                            border.width: cell.isChosen && !cell.isToday ? 2 : 0
                                            border.color: KostkladdeColors.accent
                                            Text {
                                                objectName: "dayNumber"
                                                anchors.centerIn: parent
                                                text: cell.blank ? "" : String(cell.day)
                                                font.pixelSize: 16
                                                font.bold: cell.isToday || cell.isChosen
                                                color: cell.isToday ? KostkladdeColors.todayText
                                                                    : cell.Material.foreground
                                            }
                                        }
                                        Rectangle {
                                            objectName: "mealDot"
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            width: 4
                                            height: 4
                                            radius: 2
                                            color: KostkladdeColors.accent
                                            opacity: cell.hasMeals ? 1 : 0
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // The chosen day, under its date as a plain label (KkSection's header would be a
            // heading; only the month title is one).
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                Label {
                    objectName: "dayHeader"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.leftMargin: 32
                    Layout.rightMargin: 32
                    text: calendar.dayTitle
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: KostkladdeColors.muted
                    elide: Text.ElideRight
                }

                KkSection {
                    objectName: "daySection"
                    Layout.fillWidth: true
                    topPadding: 0

                    KkLabeledValue {
                        objectName: "eatenRow"
                        label: "Gegessen"
                        value: calendar.eatenText
                    }
                    NutritionRows {
                        objectName: "nutritionRows"
                        values: calendar.nutrientValues
                    }
                    Label {
                        objectName: "incompleteNote"
                        visible: calendar.showIncompleteNote
                        text: "Nur erfasste Nährwerte"
                        leftPadding: 16
                        rightPadding: 16
                        bottomPadding: 8
                        wrapMode: Text.WordWrap
                        font.pixelSize: 13
                        color: KostkladdeColors.muted
                    }
                    Label {
                        objectName: "emptyNote"
                        visible: calendar.emptyText.length > 0
                        text: calendar.emptyText
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 10
                        bottomPadding: 10
                        wrapMode: Text.WordWrap
                        color: KostkladdeColors.muted
                    }
                    Repeater {
                        model: calendar.entries
                        // A line of text, read as a label with the entry's state.
                        Item {
                            id: entryLine
                            required property string line
                            required property bool eaten
                            required property string stateText
                            objectName: "entryLine"
                            implicitHeight: Math.max(entryText.implicitHeight, 22) + 20
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 16
                                anchors.rightMargin: 16
                                spacing: 12
                                KkIcon {
                                    objectName: "entrySymbol"
                                    name: entryLine.eaten ? "checkmark.circle.fill" : "circle"
                                    color: KostkladdeColors.accent
                                    size: 22
                                }
                                Label {
                                    id: entryText
                                    text: entryLine.line
                                    Layout.fillWidth: true
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    Accessible.description: entryLine.stateText
                                }
                            }
                        }
                    }
                    Button {
                        objectName: "openDayButton"
                        text: "Tag öffnen"
                        flat: true
                        font.capitalization: Font.MixedCase
                        icon.source: Qt.resolvedUrl("../icons/arrow.right.svg")
                        icon.color: KostkladdeColors.accent
                        Accessible.name: text
                        onClicked: page.showDay()
                    }
                }
            }
            Item { implicitHeight: 16 }
        }
    }
}
