import QtQuick
import QtQuick.Controls

// A tab's navigation stack. Its first page is made when the tab is first shown, so that the
// app's start makes only the tab it shows; afterwards the stack keeps its pages and depth
// while other tabs are shown.
StackView {
    id: stack
    required property bool shown
    required property Component page

    function openFirstPage() {
        if (shown && depth === 0)
            push(page, {}, StackView.Immediate)
    }
    onShownChanged: openFirstPage()
    Component.onCompleted: openFirstPage()
}
