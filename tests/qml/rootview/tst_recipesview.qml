import QtQuick
import QtQuick.Controls
import QtTest
import Kostkladde

// The recipe tab: searching the list, opening a recipe on the tab's stack, planning it and
// deleting it.
TestCase {
    id: testCase
    name: "RecipesView"
    width: 400
    height: 860
    visible: true
    when: windowShown

    Component {
        id: rootView
        RootView {
            width: 400
            height: 860
        }
    }

    readonly property string twoRecipes: JSON.stringify({
        version: 1, profile: {},
        recipes: [
            { id: "N", name: "Nudelauflauf", tag: "Auflauf", time: 40, servings: 2.5, steps: "",
              ingredients: [{ name: "Nudeln", amount: 250, kcal: 350, unit: "g" },
                            { name: "Milch", amount: 200, kcal: 50 }] },
            { id: "L", name: "Linsensuppe", tag: "Nudelgericht", time: 30, servings: 2,
              steps: "Kochen.",
              ingredients: [{ name: "Linsen", amount: 200, kcal: 300, unit: "g" }] }
        ],
        entries: [
            { id: "A", date: "2024-03-05", meal: "lunch", name: "Nudelauflauf", kcal: 390,
              detail: "1 Portion", eaten: false, recipeId: "N",
              quantity: { amount: 1, unit: "portions" } }
        ]
    })

    function make() {
        const view = createTemporaryObject(rootView, testCase, {
            diary: fixtures.diary(twoRecipes), clock: fixtures.clock("2024-03-05") })
        verify(view)
        view.tab = 2
        waitForRendering(view)
        return view
    }

    function find(parent, name) {
        const item = findChild(parent, name)
        verify(item, name)
        return item
    }

    // Opens the first row of the list and waits for the recipe's page.
    function openFirst(view) {
        const stack = find(view, "stack2")
        mouseClick(find(view, "recipeRow"))
        tryCompare(stack, "depth", 2)
        tryCompare(stack, "busy", false)
        return stack.currentItem
    }

    function test_searchFindsNamesOnly() {
        const view = make()
        const list = find(view, "recipeList")
        compare(list.count, 2)
        const field = find(view, "searchField")
        compare(field.Accessible.name, "Rezepte suchen")
        mouseClick(field)
        for (const letter of "NUDEL")
            keyClick(letter)
        tryCompare(list, "count", 1)
        compare(find(view, "recipeRow").name, "Nudelauflauf")
        keyClick("X")
        tryCompare(list, "count", 0)
        compare(find(view, "emptyLabel").text, "Keine passenden Rezepte.")
    }

    // "Rezept erstellen" opens the editor; the import notice closes with "OK".
    function test_editorAndNotice() {
        const view = make()
        const screen = find(view, "recipesScreen")
        mouseClick(find(view, "createButton"))
        const editor = find(view, "newRecipeEditor")
        tryCompare(editor, "opened", true)
        editor.close()
        tryCompare(screen, "creating", false)

        screen.imported = true
        const notice = find(view, "importedAlert")
        tryCompare(notice, "opened", true)
        compare(notice.title, "Rezept importiert")
        mouseClick(find(notice, "alertOkButton"))
        tryCompare(screen, "imported", false)
    }

    function test_detail() {
        const view = make()
        const page = openFirst(view)
        compare(page.title, "Nudelauflauf")
        compare(find(page, "servingsRow").value, "2,5")
        compare(find(page, "ingredientRow").value, "250 g")
        verify(!find(page, "stepsSection").visible)
        verify(!find(page, "sendButton").visible)
        mouseClick(find(page, "backButton"))
        tryCompare(find(view, "stack2"), "depth", 1)
    }

    // The add-meal sheet starts on the shell's day, for lunch, with this recipe and 1 portion.
    function test_planPresetsTheAddMealSheet() {
        const view = make()
        const page = openFirst(view)
        mouseClick(find(page, "planButton"))
        const sheet = find(page, "planSheet")
        tryCompare(sheet, "opened", true)
        const screen = find(sheet.stack.currentItem, "addMealScreen")
        compare(screen.recipe, "N")
        compare(screen.meal, 1)
        compare(screen.portions, "1")
        verify(!screen.useProduct)
        verify(!screen.eaten)
        compare(Qt.formatDate(screen.date, "yyyy-MM-dd"), "2024-03-05")
        compare(screen.kcalText, "390 kcal")
        sheet.close()
        tryCompare(find(page, "recipeScreen"), "planning", false)
    }

    // Deleting asks first, leaves the planned meal and returns to the list.
    function test_deleteReturnsToTheList() {
        const view = make()
        const page = openFirst(view)
        mouseClick(find(page, "deleteButton"))
        const dialog = find(page, "removeDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Rezept löschen?")
        mouseClick(find(dialog, "confirmationActionButton"))
        tryCompare(find(view, "stack2"), "depth", 1)
        compare(find(view, "recipeList").count, 1)
        compare(find(view, "plannedLabel").text, "390 kcal eingeplant")
    }
}
