import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// One recipe on the recipe tab's stack: energy, time and portions, nutrients per portion,
// ingredients and instructions, with planning, editing, sharing, sending and deleting. When
// the recipe is gone the page is empty; after deleting it the page leaves the stack.
Page {
    id: page
    required property Diary diary
    required property Clock clock
    property ProductServices products: null
    property FriendsSession friends: null
    property alias recipeId: detailScreen.recipeId
    // The day a planned meal starts on.
    property alias date: detailScreen.date

    title: detailScreen.title

    RecipeScreen {
        id: detailScreen
        objectName: "recipeScreen"
        diary: page.diary
        onClosed: page.leave()
        // "An Freunde senden" shows when the app's friends client has a service.
        Component.onCompleted: {
            if (page.friends)
                friendsConfigured = page.friends.isConfigured
        }
    }

    function leave() {
        const stack = page.StackView.view
        if (stack && stack.currentItem === page)
            stack.pop()
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 0
            ToolButton {
                objectName: "backButton"
                text: "Zurück"
                icon.source: Qt.resolvedUrl("../icons/chevron.left.svg")
                icon.color: KostkladdeColors.accent
                Material.foreground: KostkladdeColors.accent
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: page.StackView.view.pop()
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
            ToolButton {
                objectName: "editButton"
                text: "Bearbeiten"
                enabled: detailScreen.exists
                Material.foreground: KostkladdeColors.accent
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                Accessible.name: text
                onClicked: detailScreen.editing = true
            }
        }
    }

    Flickable {
        id: scroll
        objectName: "recipeDetail"
        anchors.fill: parent
        visible: detailScreen.exists
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: scroll.width
            spacing: 8

            KkSection {
                objectName: "overviewSection"
                Layout.fillWidth: true
                footer: detailScreen.isExample ? "Beispielrezept mit ungefähren Nährwerten." : ""

                KkLabeledValue {
                    objectName: "kcalRow"
                    label: "Kalorien pro Portion"
                    value: detailScreen.kcalText
                }
                KkLabeledValue {
                    objectName: "timeRow"
                    label: "Zubereitung"
                    value: detailScreen.timeText
                }
                KkLabeledValue {
                    objectName: "servingsRow"
                    label: "Portionen"
                    value: detailScreen.servingsText
                }
                Button {
                    objectName: "planButton"
                    text: "In Essensplan eintragen"
                    flat: true
                    font.capitalization: Font.MixedCase
                    icon.source: Qt.resolvedUrl("../icons/calendar.badge.plus.svg")
                    icon.color: KostkladdeColors.accent
                    Accessible.name: text
                    onClicked: detailScreen.planning = true
                }
                Button {
                    objectName: "shareButton"
                    text: "Rezept teilen"
                    flat: true
                    font.capitalization: Font.MixedCase
                    icon.source: Qt.resolvedUrl("../icons/square.and.arrow.up.svg")
                    icon.color: KostkladdeColors.accent
                    Accessible.name: text
                    onClicked: {
                        shareDialog.propose(detailScreen.proposedShareFile())
                        shareDialog.open()
                    }
                }
                Button {
                    objectName: "sendButton"
                    visible: detailScreen.friendsConfigured
                    text: "An Freunde senden"
                    flat: true
                    font.capitalization: Font.MixedCase
                    icon.source: Qt.resolvedUrl("../icons/paperplane.svg")
                    icon.color: KostkladdeColors.accent
                    Accessible.name: text
                    onClicked: detailScreen.sending = true
                }
            }

            KkSection {
                objectName: "nutrientSection"
                Layout.fillWidth: true
                header: "Nährwerte pro Portion"

                NutritionRows {
                    values: detailScreen.nutrientValues
                }
                Control {
                    visible: !detailScreen.hasNutrients
                    horizontalPadding: 16
                    verticalPadding: 10
                    contentItem: Label {
                        text: "Ergänze die Nährwerte der Zutaten, um die Werte pro Portion zu sehen."
                        color: KostkladdeColors.muted
                        wrapMode: Text.Wrap
                    }
                }
            }

            KkSection {
                objectName: "ingredientSection"
                Layout.fillWidth: true
                header: "Zutaten"

                Repeater {
                    model: detailScreen.ingredients
                    KkLabeledValue {
                        required property string name
                        required property string amountText
                        objectName: "ingredientRow"
                        label: name
                        value: amountText
                    }
                }
            }

            KkSection {
                objectName: "stepsSection"
                Layout.fillWidth: true
                visible: detailScreen.hasSteps
                header: "Anleitung"

                Control {
                    horizontalPadding: 16
                    verticalPadding: 10
                    contentItem: Label {
                        objectName: "stepsLabel"
                        text: detailScreen.steps
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                    }
                }
            }

            KkSection {
                Layout.fillWidth: true
                Button {
                    objectName: "deleteButton"
                    text: "Rezept löschen"
                    flat: true
                    font.capitalization: Font.MixedCase
                    icon.source: Qt.resolvedUrl("../icons/trash.svg")
                    icon.color: KostkladdeColors.destructive
                    Material.foreground: KostkladdeColors.destructive
                    Accessible.name: text
                    onClicked: detailScreen.removing = true
                }
            }
            Item { implicitHeight: 16 }
        }
    }

    // The sheets and dialogs the buttons open.
    KkSheet {
        id: planSheet
        objectName: "planSheet"
        title: "Mahlzeit hinzufügen"
        readonly property bool wanted: detailScreen.planning
        onWantedChanged: wanted ? open() : close()
        onReset: detailScreen.planning = false
        // Lunch, this recipe, one portion, not eaten, recipe mode.
        initialItem: Component {
            AddMealView {
                diary: page.diary
                clock: page.clock
                products: page.products
                date: detailScreen.date
                meal: 1
                recipe: detailScreen.recipeId
                onDone: planSheet.close()
            }
        }
    }

    // The editor for this recipe; it saves and closes itself.
    RecipeEditor {
        objectName: "recipeEditor"
        diary: page.diary
        products: page.products
        recipeId: detailScreen.recipeId
        readonly property bool wanted: detailScreen.editing
        onWantedChanged: wanted ? open() : close()
        onReset: detailScreen.editing = false
    }

    SendRecipeView {
        objectName: "sendSheet"
        diary: page.diary
        session: page.friends
        recipeId: detailScreen.recipeId
        readonly property bool wanted: detailScreen.sending
        onWantedChanged: wanted ? open() : close()
        onReset: detailScreen.sending = false
    }

    KkConfirmationDialog {
        objectName: "removeDialog"
        title: "Rezept löschen?"
        message: "Bereits geplante Mahlzeiten bleiben im Essensplan."
        actionText: "Rezept löschen"
        readonly property bool wanted: detailScreen.removing
        onWantedChanged: wanted ? open() : close()
        onAccepted: detailScreen.remove()
        onDismissed: detailScreen.removing = false
    }

    // Sharing on the desktop: the recipe file is saved where the user chooses.
    KkFileDialog {
        id: shareDialog
        objectName: "shareDialog"
        title: detailScreen.title
        saving: true
        onChosen: (file) => detailScreen.shareTo(file)
    }
    Connections {
        target: detailScreen
        function onConfirmed(text) { Notices.show(text) }
    }
}
