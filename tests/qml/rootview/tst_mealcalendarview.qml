import QtQuick
import QtQuick.Controls
import QtTest
import Kostkladde

// The calendar tab: how today and the chosen day are drawn, and that a tap moves the shell's
// date without leaving the tab while "Tag öffnen" shows the day tab.
TestCase {
    id: testCase
    name: "MealCalendarView"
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

    readonly property string twoDays: JSON.stringify({
        version: 1, profile: {}, recipes: [],
        entries: [
            { id: "A", date: "2024-03-05", meal: "lunch", name: "Linsensuppe", kcal: 450,
              detail: "1 Portion", eaten: true },
            { id: "B", date: "2024-03-12", meal: "snack", name: "Apfel", kcal: 80,
              detail: "150 g", eaten: false }
        ]
    })

    function make() {
        const view = createTemporaryObject(rootView, testCase, {
            diary: fixtures.diary(twoDays), clock: fixtures.clock("2024-03-05") })
        verify(view)
        view.tab = 1
        waitForRendering(view)
        return view
    }

    function find(parent, name) {
        const item = findChild(parent, name)
        verify(item, name)
        return item
    }

    function cleanup() {
        KostkladdeColors.appearance = "light"
    }

    function test_todayCell_data() {
        return [{ tag: "light", appearance: "light" }, { tag: "dark", appearance: "dark" }]
    }

    // Today: digits in `todayText` on a circle of `today`, bold, without a ring.
    function test_todayCell(data) {
        KostkladdeColors.appearance = data.appearance
        compare(KostkladdeColors.dark, data.appearance === "dark")
        const view = make()
        const cell = find(view, "day-2024-03-05")
        compare(cell.Accessible.name, "Dienstag, 5. März 2024, heute, Mahlzeiten vorhanden")
        verify(cell.Accessible.selected)
        const circle = find(cell, "dayCircle")
        const digits = find(cell, "dayNumber")
        verify(Qt.colorEqual(circle.color, KostkladdeColors.today))
        verify(Qt.colorEqual(digits.color, KostkladdeColors.todayText))
        verify(Qt.colorEqual(digits.color, data.appearance === "dark" ? "black" : "white"))
        verify(digits.font.bold)
        compare(circle.border.width, 0)
        compare(find(cell, "mealDot").opacity, 1)
    }

    // Another day chosen by a tap: an accent ring and bold digits; the tab stays.
    function test_tapChoosesAndOpenDayShowsIt() {
        const view = make()
        const cell = find(view, "day-2024-03-12")
        verify(!find(cell, "dayNumber").font.bold)
        mouseClick(cell)
        compare(Qt.formatDate(view.selectedDate, "yyyy-MM-dd"), "2024-03-12")
        compare(view.tab, 1)
        const circle = find(cell, "dayCircle")
        compare(circle.border.width, 2)
        verify(Qt.colorEqual(circle.border.color, KostkladdeColors.accent))
        verify(Qt.colorEqual(circle.color, "transparent"))
        verify(find(cell, "dayNumber").font.bold)
        verify(cell.Accessible.selected)
        verify(!find(view, "day-2024-03-05").Accessible.selected)
        compare(find(view, "eatenRow").value, "0 kcal")

        mouseClick(find(view, "openDayButton"))
        compare(view.tab, 0)
        compare(find(view, "dayScreen").dayKey, "2024-03-12")
    }
}
