import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// A modal sheet over the whole window with its own navigation stack and a title bar with a
// cancel place (left) and a confirm place (right). Open it with open() or by binding
// `visible`; closing it in any way (cancel, Escape, close()) emits reset() exactly once, so
// the opener clears the flag or value that showed it. Confirm only emits confirmed(): the
// opener decides whether the sheet closes. Pages pushed onto `stack` get a back button
// ("Zurück") in the cancel place and show their own `title` when they have one. Enter in the
// last text field of the sheet presses the confirm place while it is enabled.
Popup {
    id: root

    property string title
    property string cancelText: "Abbrechen"
    property string confirmText: ""
    // A bundled icon (icons/<name>.svg) shown beside the confirm text; none when empty.
    property string confirmIcon: ""
    // Only the icon in the bar, as in a phone's toolbar; the text stays its accessible name.
    property bool confirmIconOnly: false
    property bool confirmEnabled: true
    // The first page (a Component, an Item or a URL); the stack starts from it at each opening.
    property var initialItem: null
    readonly property alias stack: stack

    signal cancelled()
    signal confirmed()
    signal reset()

    parent: Overlay.overlay
    // On a window wider than a phone the sheet is a centred column of at most 640 px, like
    // the tabs' screens; the rest of the window stays dimmed behind it.
    width: parent ? Math.min(parent.width, 640) : 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    enter: Transition {
        NumberAnimation { property: "y"; from: root.height; to: 0; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; from: 0; to: root.height; duration: 180; easing.type: Easing.InCubic }
    }

    background: Rectangle {
        color: root.Material.backgroundColor
    }

    onAboutToShow: {
        stack.clear(StackView.Immediate)
        if (root.initialItem)
            stack.push(root.initialItem, {}, StackView.Immediate)
    }
    // Popup emits closed() once per closing, after the exit transition, whatever closed it.
    onClosed: {
        stack.clear(StackView.Immediate)
        root.reset()
    }

    // Enter in a text field that no other field follows confirms the sheet (on its first page,
    // where the confirm place shows).
    function confirmFromField(event) {
        const field = root.contentItem.Window.activeFocusItem
        if (trailing.visible && trailing.enabled && KeyboardNavigation.isLastField(field, stack)) {
            event.accepted = true
            root.confirmed()
        } else {
            event.accepted = false
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Keys.onReturnPressed: (event) => root.confirmFromField(event)
        Keys.onEnterPressed: (event) => root.confirmFromField(event)

        // The inline title bar.
        Item {
            Layout.fillWidth: true
            implicitHeight: 56

            ToolButton {
                id: leading
                objectName: "sheetCancelButton"
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                readonly property bool back: stack.depth > 1
                visible: back || root.cancelText.length > 0
                text: back ? "Zurück" : root.cancelText
                icon.source: back ? Qt.resolvedUrl("../icons/chevron.left.svg") : ""
                highlighted: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: {
                    if (back) {
                        stack.pop()
                    } else {
                        root.cancelled()
                        root.close()
                    }
                }
            }

            Label {
                objectName: "sheetTitle"
                // Centred in the bar while the places at both ends leave room for that.
                readonly property real side: Math.max(leading.visible ? leading.width : 0,
                                                      trailing.visible ? trailing.width : 0) + 12
                readonly property bool centred: implicitWidth <= parent.width - 2 * side
                x: centred ? side : (leading.visible ? leading.x + leading.width : 0) + 8
                width: centred ? parent.width - 2 * side
                               : (trailing.visible ? trailing.x : parent.width) - x - 8
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.DemiBold
                text: stack.depth > 1 && stack.currentItem && stack.currentItem.title
                      ? stack.currentItem.title : root.title
                Accessible.ignored: true
                KkLabelRole {}
            }

            ToolButton {
                id: trailing
                objectName: "sheetConfirmButton"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                visible: root.confirmText.length > 0 && stack.depth <= 1
                text: root.confirmText
                icon.source: root.confirmIcon ? Qt.resolvedUrl("../icons/" + root.confirmIcon + ".svg") : ""
                display: root.confirmIconOnly && root.confirmIcon ? AbstractButton.IconOnly
                                                                 : AbstractButton.TextBesideIcon
                ToolTip.text: text
                ToolTip.visible: root.confirmIconOnly && hovered
                enabled: root.confirmEnabled
                highlighted: true
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                Accessible.name: text
                onClicked: root.confirmed()
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: root.Material.dividerColor
            }
        }

        StackView {
            id: stack
            objectName: "sheetStack"
            // Pages pushed here need no title bar of their own: the sheet shows it.
            readonly property bool providesTitleBar: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
        }
    }
}
