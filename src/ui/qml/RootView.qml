import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// The five tabs, each with its own navigation stack that keeps its depth, and the one alert
// that shows the store's error.
Item {
    id: root
    required property Diary diary
    required property Clock clock
    // What the product forms share (lookups, label reading, camera); none in tests of screens
    // that do not look products up.
    property ProductServices products: null
    // The friends client; none in tests of screens that do not use it.
    property FriendsSession friends: null

    property int tab: 0
    property date selectedDate: clock.now

    readonly property var tabs: [
        { title: "Mein Tag", symbol: "fork.knife" },
        { title: "Kalender", symbol: "calendar" },
        { title: "Rezepte", symbol: "book" },
        { title: "Profil", symbol: "person.crop.circle" },
        { title: "Freunde", symbol: "person.2" }
    ]

    function stack(index) {
        return stacks.children[index]
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StackLayout {
            id: stacks
            objectName: "tabStacks"
            // The screens keep the phone layout up to a column of 640 px, which is centred
            // on a wider window; the tab bar below spans the whole width.
            Layout.fillWidth: true
            Layout.maximumWidth: 640
            Layout.alignment: Qt.AlignHCenter
            Layout.fillHeight: true
            currentIndex: root.tab

            KkTabStack {
                objectName: "stack0"
                shown: root.tab === 0
                page: Component {
                    DayView {
                        diary: root.diary
                        clock: root.clock
                        products: root.products
                        date: root.selectedDate
                        onDateEdited: (date) => root.selectedDate = date
                    }
                }
            }
            KkTabStack {
                objectName: "stack1"
                shown: root.tab === 1
                page: Component {
                    MealCalendarView {
                        diary: root.diary
                        clock: root.clock
                        date: root.selectedDate
                        onDateEdited: (date) => root.selectedDate = date
                        onShowDay: root.tab = 0
                    }
                }
            }
            KkTabStack {
                objectName: "stack2"
                shown: root.tab === 2
                page: Component {
                    RecipesView {
                        diary: root.diary
                        clock: root.clock
                        products: root.products
                        friends: root.friends
                        date: root.selectedDate
                    }
                }
            }
            KkTabStack {
                objectName: "stack3"
                shown: root.tab === 3
                page: Component {
                    ProfileView {
                        diary: root.diary
                        clock: root.clock
                    }
                }
            }
            KkTabStack {
                objectName: "stack4"
                shown: root.tab === 4
                page: Component {
                    FriendsView {
                        diary: root.diary
                        session: root.friends
                    }
                }
            }
        }

        TabBar {
            id: tabBar
            objectName: "tabBar"
            Layout.fillWidth: true
            currentIndex: root.tab
            onCurrentIndexChanged: root.tab = currentIndex

            Repeater {
                model: root.tabs
                TabButton {
                    required property var modelData
                    required property int index
                    readonly property color tint: root.tab === index ? KostkladdeColors.accent
                                                                     : KostkladdeColors.secondaryText
                    objectName: "tab" + index
                    text: modelData.title
                    display: AbstractButton.TextUnderIcon
                    icon.source: Qt.resolvedUrl("../icons/" + modelData.symbol + ".svg")
                    icon.color: tint
                    Material.foreground: tint
                    font.pixelSize: 11
                    font.capitalization: Font.MixedCase
                    Accessible.name: modelData.title
                }
            }
        }
    }

    // Confirmations of the screens, over whatever screen is shown, above the tab bar.
    KkNotice {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: tabBar.height + 16
        width: Math.min(root.width - 32, implicitWidth)
    }

    // Keyboard use of the whole window (sheets and popups included): Enter presses the focused
    // button, Tab leaves multi-line fields, the focused control scrolls into view and shows
    // the ring.
    Binding {
        target: KeyboardNavigation
        property: "window"
        value: root.Window.window
    }
    KkFocusRing {
        target: KeyboardNavigation.ringItem
    }

    KkAlert {
        id: alert
        objectName: "errorAlert"
        title: "Kostkladde"
        message: root.diary.errorText
        onDismissed: root.diary.clearError()
    }

    // The alert is shown while the store has an error; a new error raises it again.
    function showError() {
        if (root.diary.hasError && !alert.visible)
            alert.open()
    }
    Connections {
        target: root.diary
        function onErrorChanged() { root.showError() }
    }
    Component.onCompleted: showError()
}
