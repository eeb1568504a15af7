import QtQuick
import QtQuick.Controls
import QtTest
import Kostkladde

TestCase {
    id: testCase
    name: "RootView"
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

    readonly property string oneDay: JSON.stringify({
        version: 1, profile: { goal: "2000" }, recipes: [],
        entries: [
            { id: "A", date: "2024-03-05", meal: "lunch", name: "Linsensuppe", kcal: 450,
              detail: "1 Portion", eaten: false },
            { id: "B", date: "2024-03-05", meal: "snack", name: "Apfel", kcal: 80,
              detail: "150 g", eaten: true }
        ]
    })

    function make(content) {
        const view = createTemporaryObject(rootView, testCase, {
            diary: fixtures.diary(content), clock: fixtures.clock("2024-03-05") })
        verify(view)
        return view
    }

    function find(view, name) {
        const item = findChild(view, name)
        verify(item, name)
        return item
    }

    // A start makes only the tab it shows; another tab's page is made when it is first shown.
    function test_tabsAreMadeWhenFirstShown() {
        const view = make(oneDay)
        compare(find(view, "stack1").depth, 0)
        compare(findChild(view, "mealCalendarScreen"), null)
        view.tab = 1
        compare(find(view, "stack1").depth, 1)
        verify(findChild(view, "mealCalendarScreen"))
        view.tab = 0
        view.tab = 1
        compare(find(view, "stack1").depth, 1)
    }

    function test_tabsKeepTheirStacks() {
        const view = make(oneDay)
        const profileStack = find(view, "stack3")
        const page = createTemporaryQmlObject("import QtQuick.Controls; Page { title: 'tiefer' }", testCase)
        view.tab = 3
        profileStack.push(page)
        compare(profileStack.depth, 2)
        view.tab = 0
        compare(find(view, "tabStacks").currentIndex, 0)
        view.tab = 3
        compare(profileStack.depth, 2)
        compare(find(view, "stack0").depth, 1)
    }

    function test_toggleChangesTheSummary() {
        const view = make(oneDay)
        const eaten = find(view, "eatenLabel")
        compare(eaten.text, "80 kcal")
        const toggle = find(view, "eatenToggle")
        compare(toggle.Accessible.name, "Als gegessen markieren")
        waitForRendering(view)
        mouseClick(toggle)
        tryCompare(eaten, "text", "530 kcal")
        compare(find(view, "goalLabel").text, "1.470 kcal bis zum Tagesziel")
    }

    function test_selectedDateIsShared() {
        const view = make(oneDay)
        const screen = find(view, "dayScreen")
        compare(screen.dayKey, "2024-03-05")
        // Another tab (the calendar) moves the shared day: the day screen follows.
        view.selectedDate = new Date(2024, 2, 4, 12)
        compare(screen.dayKey, "2024-03-04")
        const toToday = find(view, "toTodayButton")
        verify(toToday.visible)
        compare(find(view, "repeatButton").text, "Vom Vortag übernehmen")
        // And the day screen moves it back for everyone.
        toToday.clicked()
        compare(Qt.formatDate(view.selectedDate, "yyyy-MM-dd"), "2024-03-05")
        verify(!toToday.visible)
        compare(find(view, "repeatButton").text, "Von gestern übernehmen")
    }

    function test_deleteRow() {
        const view = make(oneDay)
        const row = find(view, "entryRow")
        row.deleteRequested(0)
        tryCompare(find(view, "plannedLabel"), "text", "80 kcal eingeplant")
    }

    function test_unreadableDiaryShowsAlerts() {
        const view = make("{ kein JSON")
        const alert = find(view, "errorAlert")
        tryCompare(alert, "visible", true)
        compare(alert.message, "Deine gespeicherten Daten konnten nicht gelesen werden. "
                               + "Lade eine gültige Sicherung, um sie zu ersetzen.")
        alert.close()
        tryCompare(alert, "visible", false)
        verify(!view.diary.hasError)
        // Any edit is refused with the second message, which raises the alert again.
        find(view, "dayScreen").toggleEaten("A")
        tryCompare(alert, "visible", true)
        compare(alert.message, "Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen.")
    }
}
