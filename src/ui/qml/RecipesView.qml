import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// "Rezepte": the user's recipes with a search in their names; a row opens the recipe on the
// tab's stack. The title bar creates a recipe in the editor or imports a recipe file.
Page {
    id: page
    objectName: "recipesView"
    required property Diary diary
    required property Clock clock
    property ProductServices products: null
    property FriendsSession friends: null
    // The day selected in the app shell, for planning a recipe.
    property alias date: listScreen.date

    title: "Rezepte"

    RecipesScreen {
        id: listScreen
        objectName: "recipesScreen"
        diary: page.diary
    }

    function openRecipe(recipeId) {
        page.StackView.view.push(recipePage, { recipeId: recipeId })
    }

    Component {
        id: recipePage
        RecipeView {
            diary: page.diary
            clock: page.clock
            products: page.products
            friends: page.friends
            date: listScreen.date
        }
    }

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
                objectName: "importButton"
                text: "Importieren"
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                Material.foreground: KostkladdeColors.accent
                Accessible.name: text
                onClicked: listScreen.importing = true
            }
            ToolButton {
                objectName: "createButton"
                icon.source: Qt.resolvedUrl("../icons/plus.svg")
                icon.color: KostkladdeColors.accent
                Accessible.name: "Rezept erstellen"
                ToolTip.text: "Rezept erstellen"
                ToolTip.visible: hovered
                onClicked: listScreen.creating = true
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TextField {
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            leftPadding: 40
            placeholderText: "Rezepte suchen"
            inputMethodHints: Qt.ImhNoPredictiveText
            text: listScreen.search
            onTextEdited: listScreen.search = text
            Accessible.name: "Rezepte suchen"

            KkIcon {
                name: "magnifyingglass"
                size: 20
                color: KostkladdeColors.muted
                x: 10
                // Centred on the text line, which sits above the field's underline.
                y: parent.topPadding + (parent.height - parent.topPadding - parent.bottomPadding - height) / 2
            }
        }

        ListView {
            id: list
            objectName: "recipeList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8
            clip: true
            model: listScreen.recipes
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: ItemDelegate {
                id: row
                required property string recipeId
                required property string name
                required property string detail
                objectName: "recipeRow"
                focusPolicy: Qt.TabFocus
                width: ListView.view.width
                leftPadding: 16
                rightPadding: 16
                topPadding: 10
                bottomPadding: 10
                Accessible.name: row.name
                Accessible.description: row.detail
                onClicked: page.openRecipe(row.recipeId)

                contentItem: RowLayout {
                    spacing: 8
                    ColumnLayout {
                        spacing: 3
                        Layout.fillWidth: true
                        Label {
                            text: row.name
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                            // A long name takes a second line before it is cut.
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Label {
                            text: row.detail
                            font.pixelSize: 15
                            color: KostkladdeColors.muted
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    KkIcon {
                        name: "chevron.right"
                        size: 16
                        color: KostkladdeColors.muted
                    }
                }

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 16
                    anchors.bottom: parent.bottom
                    height: 1
                    color: row.Material.dividerColor
                }
            }

            Label {
                objectName: "emptyLabel"
                visible: text.length > 0
                x: 16
                y: 8
                width: list.width - 32
                text: listScreen.emptyText
                color: KostkladdeColors.muted
                wrapMode: Text.Wrap
            }
        }
    }

    // The editor for a new recipe; it saves and closes itself.
    RecipeEditor {
        objectName: "newRecipeEditor"
        diary: page.diary
        products: page.products
        recipeId: ""
        readonly property bool wanted: listScreen.creating
        onWantedChanged: wanted ? open() : close()
        onReset: listScreen.creating = false
    }

    KkFileDialog {
        objectName: "importDialog"
        title: "Rezept importieren"
        readonly property bool wanted: listScreen.importing
        onWantedChanged: wanted ? open() : close()
        onChosen: (file) => listScreen.importFile(file)
        onCancelled: listScreen.importing = false
    }

    KkAlert {
        objectName: "importedAlert"
        title: "Rezept importiert"
        readonly property bool wanted: listScreen.imported
        onWantedChanged: wanted ? open() : close()
        onDismissed: listScreen.imported = false
    }
}
