import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// A list row showing `title` and the chosen text of `model`; tapping it shows the choices
// as a page pushed onto the nearest StackView (or, without one, in a popup list). Choosing
// emits activated(index), sets `currentIndex` unless the opener already did, and goes back.
// By keyboard: Tab reaches the row, Enter or Space opens the choices with the chosen one
// focused, the arrow keys or Tab move through them, Enter chooses, and the focus comes back to
// the row.
ItemDelegate {
    id: root

    property string title
    property var model: []
    property int currentIndex: -1
    readonly property string currentText: currentIndex >= 0 && currentIndex < count
                                          ? String(model[currentIndex]) : ""
    readonly property int count: model ? model.length : 0
    readonly property alias popup: listPopup

    signal activated(int index)

    // The StackView that holds this row (walking up the parents), or null.
    function findStack() {
        for (let item = root.parent; item; item = item.parent) {
            if (item.push !== undefined && item.pop !== undefined && item.depth !== undefined)
                return item
        }
        return null
    }

    function showChoices() {
        const stack = findStack()
        if (stack)
            stack.push(choicePage, { stack: stack })
        else
            listPopup.open()
    }

    function choose(index) {
        root.activated(index)
        if (root.currentIndex !== index)
            root.currentIndex = index
    }

    // With the keyboard in use, the choices take the focus at the chosen one (the first when
    // none is chosen). A choice already pressed with the pointer keeps it: moving the focus
    // away would cancel the press.
    function focusChoices(list) {
        if (!KeyboardNavigation.keyboardActive || list.activeFocus)
            return
        list.currentIndex = Math.max(0, Math.min(root.currentIndex, list.count - 1))
        list.forceActiveFocus(Qt.TabFocusReason)
        if (list.currentItem)
            list.currentItem.forceActiveFocus(Qt.TabFocusReason)
    }

    width: parent ? parent.width : implicitWidth
    padding: 16
    topPadding: 12
    bottomPadding: 12
    background: Item {}
    focusPolicy: Qt.TabFocus

    Accessible.name: root.title
    Accessible.description: root.currentText
    onClicked: showChoices()

    contentItem: RowLayout {
        spacing: 8
        Label {
            text: root.title
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        Label {
            objectName: "currentText"
            text: root.currentText
            color: KostkladdeColors.muted
            elide: Text.ElideRight
            Layout.maximumWidth: root.availableWidth * 0.6
        }
        KkIcon {
            name: "chevron.right"
            size: 14
            color: KostkladdeColors.muted
        }
    }

    // One choice row with a check mark at the chosen text.
    component ChoiceRow: ItemDelegate {
        id: choice
        required property var modelData
        required property int index
        property int selectedIndex: -1
        signal chosen(int index)
        width: ListView.view ? ListView.view.width : implicitWidth
        focusPolicy: Qt.TabFocus
        // Tab and the arrow keys move the same place in the list.
        onActiveFocusChanged: if (activeFocus && ListView.view) ListView.view.currentIndex = index
        text: String(modelData)
        Accessible.name: text
        Accessible.selected: index === selectedIndex
        onClicked: chosen(index)
        contentItem: RowLayout {
            Label {
                text: choice.text
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            KkIcon {
                visible: choice.index === choice.selectedIndex
                name: "checkmark.circle.fill"
                size: 20
                color: KostkladdeColors.accent
            }
        }
    }

    Component {
        id: choicePage
        Page {
            id: page
            property var stack: null
            title: root.title
            StackView.onActivated: root.focusChoices(pageList)
            // Inside a sheet the sheet's bar shows the title and "Zurück".
            header: ToolBar {
                visible: !(page.stack && page.stack.providesTitleBar)
                RowLayout {
                    anchors.fill: parent
                    ToolButton {
                        text: "Zurück"
                        icon.source: Qt.resolvedUrl("../icons/chevron.left.svg")
                        highlighted: true
                        font.capitalization: Font.MixedCase
                        Accessible.name: text
                        onClicked: page.stack.pop()
                    }
                    Label {
                        text: page.title
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Accessible.ignored: true
                        KkLabelRole {}
                    }
                }
            }

            ListView {
                id: pageList
                objectName: "choiceList"
                anchors.fill: parent
                model: root.model
                delegate: ChoiceRow {
                    selectedIndex: root.currentIndex
                    onChosen: (index) => {
                        root.choose(index)
                        page.stack.pop()
                        root.forceActiveFocus(Qt.TabFocusReason)
                    }
                }
            }
        }
    }

    Popup {
        id: listPopup
        objectName: "choicePopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 320, 360)
        height: Math.min(parent ? parent.height - 96 : 480, list.contentHeight + topPadding + bottomPadding)
        modal: true
        focus: true
        padding: 0
        topPadding: 8
        bottomPadding: 8
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: root.focusChoices(list)
        onClosed: root.forceActiveFocus(Qt.TabFocusReason)
        background: Rectangle {
            radius: 16
            color: root.Material.dialogColor
        }

        contentItem: ListView {
            id: list
            objectName: "choiceList"
            clip: true
            model: root.model
            delegate: ChoiceRow {
                selectedIndex: root.currentIndex
                onChosen: (index) => {
                    root.choose(index)
                    listPopup.close()
                }
            }
        }
    }
}
