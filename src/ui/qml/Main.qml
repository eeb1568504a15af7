import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kostkladde

// The app's one window, phone-sized by default.
ApplicationWindow {
    id: window
    required property Diary diary
    required property Clock clock
    property ProductServices products: null
    property FriendsSession friends: null

    width: 400
    height: 860
    minimumWidth: 360
    visible: true
    title: "Kostkladde"

    Material.theme: KostkladdeColors.dark ? Material.Dark : Material.Light
    Material.accent: KostkladdeColors.accent
    // Title bars in the window's own colour with the text colour of the appearance, so that
    // titles and the tinted buttons in them read well in light and dark.
    Material.primary: Material.backgroundColor

    RootView {
        anchors.fill: parent
        diary: window.diary
        clock: window.clock
        products: window.products
        friends: window.friends
    }
}
