import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// "Rezept an Freunde": the sheet that sends one recipe to one confirmed friend. A tap on a
// friend sends the recipe; once delivered the sheet closes, otherwise it stays with the
// failure shown and the next tap on that friend retries the same delivery. Each opening starts
// afresh and loads the friends again.
KkSheet {
    id: root
    objectName: "sendRecipeView"

    property Diary diary: null
    property FriendsSession session: null
    property string recipeId

    title: "Rezept an Freunde"
    cancelText: "Schließen"

    SendRecipeScreen {
        id: screen
        objectName: "sendRecipeScreen"
        session: root.session
        diary: root.diary
        recipeId: root.recipeId
        onSent: root.close()
        onConfirmed: (text) => Notices.show(text)
    }

    onAboutToShow: screen.start()

    initialItem: Component {
        Flickable {
            id: scroll
            contentWidth: width
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            enabled: !screen.busy
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                width: scroll.width
                spacing: 8

                KkSection {
                    objectName: "friendsSection"
                    Layout.fillWidth: true

                    Label {
                        objectName: "emptyText"
                        visible: !screen.hasFriends
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 12
                        bottomPadding: 12
                        wrapMode: Text.Wrap
                        text: screen.emptyText
                    }
                    Repeater {
                        model: screen.hasFriends ? screen.friends : null
                        delegate: Button {
                            id: friendRow
                            required property var model
                            objectName: "friendButton"
                            text: model.name
                            flat: true
                            font.capitalization: Font.MixedCase
                            leftPadding: 16
                            rightPadding: 16
                            Material.foreground: KostkladdeColors.accent
                            Accessible.name: text
                            onClicked: screen.send(friendRow.model.id)
                            contentItem: Label {
                                text: friendRow.text
                                font: friendRow.font
                                color: KostkladdeColors.accent
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                                Accessible.ignored: true
                            }
                        }
                    }
                }

                Label {
                    objectName: "noticeText"
                    visible: screen.hasNotice
                    Layout.fillWidth: true
                    leftPadding: 32
                    rightPadding: 32
                    wrapMode: Text.Wrap
                    color: KostkladdeColors.muted
                    text: screen.notice
                }
            }
        }
    }
}
