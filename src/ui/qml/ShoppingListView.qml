import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// "Einkaufsliste": the ingredients of the meals planned in a range of days, each line ticked
// off with a tap. The range and the ticks live in the diary. Shown as the first page of a
// sheet whose confirm place ("Fertig") closes it.
Page {
    id: page
    required property Diary diary
    required property Clock clock
    // The day shown on the day screen, taken once when the page is made.
    property date date

    title: "Einkaufsliste"

    ShoppingListScreen {
        id: screen
        objectName: "shoppingListScreen"
        diary: page.diary
        Component.onCompleted: date = page.date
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
                objectName: "rangeSection"
                Layout.fillWidth: true
                footer: screen.rangeFooter

                KkDatePicker {
                    id: fromPicker
                    objectName: "fromPicker"
                    label: "Von"
                    date: screen.fromDate
                    today: page.clock.now
                    // After a refused save the picker shows the stored day again.
                    onPicked: (picked) => {
                        screen.pickFrom(picked)
                        Qt.callLater(() => fromPicker.date = Qt.binding(() => screen.fromDate))
                    }
                }
                KkDatePicker {
                    id: toPicker
                    objectName: "toPicker"
                    label: "Bis"
                    date: screen.toDate
                    minimumDate: screen.fromDate
                    today: page.clock.now
                    onPicked: (picked) => {
                        screen.pickTo(picked)
                        Qt.callLater(() => toPicker.date = Qt.binding(() => screen.toDate))
                    }
                }
            }

            KkSection {
                objectName: "itemSection"
                Layout.fillWidth: true
                header: screen.headerText
                footer: screen.footerText

                Label {
                    objectName: "emptyText"
                    visible: !screen.hasItems
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 10
                    bottomPadding: 10
                    text: screen.emptyText
                    wrapMode: Text.WordWrap
                    color: page.Material.secondaryTextColor
                }

                Repeater {
                    objectName: "itemRows"
                    model: screen.items

                    ItemDelegate {
                        id: row
                        required property string itemId
                        required property string name
                        required property string amountText
                        // The model's tick sets the button's own checked state (the button
                        // is not checkable: a tap asks the screen to toggle the line).
                        required checked
                        required property string stateText
                        objectName: "itemRow"
                        focusPolicy: Qt.TabFocus
                        width: parent ? parent.width : 0
                        padding: 16
                        topPadding: 10
                        bottomPadding: 10
                        background: Rectangle {
                            color: row.down ? row.Material.rippleColor : "transparent"
                        }
                        Accessible.name: row.name
                        Accessible.description: row.stateText
                        onClicked: screen.toggle(row.itemId)

                        contentItem: RowLayout {
                            spacing: 12
                            KkIcon {
                                name: row.checked ? "checkmark.circle.fill" : "circle"
                                size: 24
                                color: KostkladdeColors.accent
                            }
                            Label {
                                text: row.name
                                font.strikeout: row.checked
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                id: amountLabel
                                text: row.amountText
                                color: KostkladdeColors.muted
                                horizontalAlignment: Text.AlignRight
                                // Tabular figures where the font property knows features
                                // (Qt 6.6 and later); the platform's sans fonts use them already.
                                Component.onCompleted: {
                                    if (amountLabel.font.features !== undefined)
                                        amountLabel.font.features = { "tnum": 1 }
                                }
                            }
                        }
                    }
                }
            }
            Item { implicitHeight: 16 }
        }
    }
}
