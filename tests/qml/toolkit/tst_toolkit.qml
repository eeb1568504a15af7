import QtQuick
import QtQuick.Controls
import QtTest
import Kostkladde

// The reusable screen components: sheets, alerts, dialogs, rows, pickers and the nutrient
// rows and inputs.
Item {
    id: top
    width: 400
    height: 800

    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: sheetComponent
        KkSheet {
            title: "Testblatt"
            confirmText: "Fertig"
            initialItem: Component {
                Page { title: "Erste Seite" }
            }
        }
    }
    Component {
        id: pageComponent
        Page {}
    }
    Component {
        id: alertComponent
        KkAlert {
            title: "Kostkladde"
            message: "Etwas ging schief."
        }
    }
    Component {
        id: confirmationComponent
        KkConfirmationDialog {
            title: "Eintrag löschen?"
            message: "Das lässt sich nicht rückgängig machen."
            actionText: "Löschen"
        }
    }
    Component {
        id: datePickerComponent
        KkDatePicker {
            width: 380
            date: new Date(2024, 8, 17, 14, 30)
            today: new Date(2024, 8, 20, 9, 0)
        }
    }
    Component {
        id: rowsComponent
        NutritionRows { width: 380 }
    }
    Component {
        id: inputsComponent
        NutritionInputs { width: 380 }
    }
    // An opener that keeps the typed texts itself and binds them into the inputs.
    Component {
        id: boundInputsComponent
        Item {
            property var typed: ({ protein: "12,5" })
            readonly property alias inputs: inputs
            width: 380
            height: 600
            NutritionInputs {
                id: inputs
                width: 380
                values: parent.typed
                onValueEdited: (key, text) => {
                    const copy = Object.assign({}, parent.typed)
                    copy[key] = text
                    parent.typed = copy
                }
            }
        }
    }
    Component {
        id: deletableComponent
        KkDeletableRow {
            width: 380
            position: 3
            Label { text: "Haferflocken" }
        }
    }
    Component {
        id: segmentedComponent
        KkSegmentedPicker {
            width: 300
            model: ["Portionen", "Gramm"]
            currentIndex: 0
        }
    }
    Component {
        id: stackedListPickerComponent
        StackView {
            property alias picker: picker
            width: 400
            height: 600
            initialItem: Page {
                KkNavigationListPicker {
                    id: picker
                    width: 380
                    title: "Aktivität"
                    model: ["Wenig", "Mittel", "Viel"]
                    currentIndex: 1
                }
            }
        }
    }
    Component {
        id: sheetWithPickerComponent
        KkSheet {
            title: "Profil"
            initialItem: Component {
                Page {
                    KkNavigationListPicker {
                        objectName: "picker"
                        width: 380
                        title: "Aktivität"
                        model: ["Wenig", "Mittel", "Viel"]
                        currentIndex: 0
                    }
                }
            }
        }
    }
    Component {
        id: listPickerComponent
        KkNavigationListPicker {
            width: 380
            title: "Aktivität"
            model: ["Wenig", "Mittel", "Viel"]
            currentIndex: 0
        }
    }
    Component {
        id: sectionComponent
        KkSection {
            width: 400
            header: "Frühstück"
            footer: "Eine Notiz."
            KkSwitchRow { text: "Gegessen" }
            KkLabeledValue { label: "Energie"; value: "1.234 kcal" }
        }
    }
    Component {
        id: weekGridComponent
        KkWeekGrid {
            width: 350
            Repeater {
                model: 14
                Rectangle { height: 20 }
            }
        }
    }
    Component {
        id: iconComponent
        KkIcon { name: "fork.knife"; color: "red" }
    }
    // A form of every toolkit control, in a Flickable shorter than its content.
    Component {
        id: keyboardFormComponent
        Flickable {
            width: 400
            height: 300
            contentWidth: width
            contentHeight: column.implicitHeight
            property alias column: column
            Column {
                id: column
                width: 400
                KkSection {
                    KkDatePicker { objectName: "date"; date: new Date(2024, 2, 5) }
                    KkNavigationListPicker {
                        objectName: "list"
                        title: "Mahlzeit"
                        model: ["Frühstück", "Mittagessen"]
                        currentIndex: 0
                    }
                    KkSwitchRow { objectName: "switch"; text: "Schon gegessen" }
                }
                KkSegmentedPicker { objectName: "segments"; model: ["Rezept", "Produkt"]; currentIndex: 0 }
                KkCollapsibleGroup {
                    objectName: "group"
                    title: "Weitere Nährwerte"
                    TextField { objectName: "hidden" }
                }
                Item { width: 1; height: 400 }
                Button { objectName: "far"; text: "Weit unten" }
            }
        }
    }
    Component {
        id: fieldsSheetComponent
        KkSheet {
            title: "Felder"
            confirmText: "Fertig"
            initialItem: Component {
                Page {
                    Column {
                        TextField { objectName: "first" }
                        TextField { objectName: "last" }
                        Switch { objectName: "after" }
                    }
                }
            }
        }
    }
    Component {
        id: textAreaComponent
        Column {
            width: 300
            TextField { objectName: "before" }
            TextArea { objectName: "area"; width: 300 }
            Button { objectName: "after"; text: "Weiter" }
        }
    }

    TestCase {
        name: "Toolkit"
        when: windowShown

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, top, { target: target, signalName: signalName })
    }

    // The first descendant (visual or not) with the given property value.
    function findBy(item, property, value) {
        if (!item)
            return null
        const kids = []
        if (item.children)
            for (let i = 0; i < item.children.length; ++i)
                kids.push(item.children[i])
        if (item.contentItem && kids.indexOf(item.contentItem) < 0)
            kids.push(item.contentItem)
        for (const kid of kids) {
            if (kid[property] === value)
                return kid
            const found = findBy(kid, property, value)
            if (found)
                return found
        }
        return null
    }

    function allBy(item, property, value, result) {
        result = result || []
        if (!item || !item.children)
            return result
        for (let i = 0; i < item.children.length; ++i) {
            const kid = item.children[i]
            if (kid[property] === value)
                result.push(kid)
            allBy(kid, property, value, result)
        }
        return result
    }

        function openSheet(sheet) {
            sheet.open()
            tryCompare(sheet, "opened", true)
        }

        function test_sheet_resetsOncePerClose_data() {
            return [
                { tag: "Abbrechen", how: "cancel" },
                { tag: "Escape", how: "escape" },
                { tag: "close()", how: "close" }
            ]
        }

        function test_sheet_resetsOncePerClose(data) {
            const sheet = createTemporaryObject(sheetComponent, top)
            const resets = spy(sheet, "reset")
            const cancels = spy(sheet, "cancelled")
            for (let round = 1; round <= 2; ++round) {
                openSheet(sheet)
                compare(sheet.stack.depth, 1)
                compare(sheet.stack.currentItem.title, "Erste Seite")
                if (data.how === "cancel")
                    mouseClick(findBy(sheet.contentItem, "objectName", "sheetCancelButton"))
                else if (data.how === "escape")
                    keyClick(Qt.Key_Escape)
                else
                    sheet.close()
                tryCompare(sheet, "visible", false)
                tryCompare(resets, "count", round)
                compare(sheet.stack.depth, 0)
            }
            compare(resets.count, 2)
            compare(cancels.count, data.how === "cancel" ? 2 : 0)
        }

        function test_sheet_titleBar() {
            const sheet = createTemporaryObject(sheetComponent, top)
            const confirms = spy(sheet, "confirmed")
            openSheet(sheet)
            const title = findBy(sheet.contentItem, "objectName", "sheetTitle")
            const cancel = findBy(sheet.contentItem, "objectName", "sheetCancelButton")
            const confirm = findBy(sheet.contentItem, "objectName", "sheetConfirmButton")
            compare(title.text, "Testblatt")
            compare(cancel.text, "Abbrechen")
            compare(cancel.Accessible.name, "Abbrechen")
            compare(confirm.text, "Fertig")
            verify(confirm.visible)

            sheet.confirmEnabled = false
            verify(!confirm.enabled)
            sheet.confirmEnabled = true
            mouseClick(confirm)
            compare(confirms.count, 1)
            // Confirming leaves closing to the opener.
            verify(sheet.opened)

            // A pushed page shows its title and a way back instead of cancel and confirm.
            sheet.stack.push(pageComponent, { title: "Zweite Seite" }, StackView.Immediate)
            compare(title.text, "Zweite Seite")
            compare(cancel.text, "Zurück")
            verify(!confirm.visible)
            mouseClick(cancel)
            tryCompare(sheet.stack, "depth", 1)
            verify(sheet.opened)
            compare(title.text, "Testblatt")
            sheet.close()
            tryCompare(sheet, "visible", false)
        }

        function test_sheet_hidesEmptyConfirmPlace() {
            const sheet = createTemporaryObject(sheetComponent, top, { confirmText: "", cancelText: "Schließen" })
            openSheet(sheet)
            verify(!findBy(sheet.contentItem, "objectName", "sheetConfirmButton").visible)
            compare(findBy(sheet.contentItem, "objectName", "sheetCancelButton").text, "Schließen")
            sheet.close()
            tryCompare(sheet, "visible", false)
        }

        function test_alert_dismissed_data() {
            return [
                { tag: "OK", how: "ok" },
                { tag: "Escape", how: "escape" },
                { tag: "close()", how: "close" }
            ]
        }

        function test_alert_dismissed(data) {
            const alert = createTemporaryObject(alertComponent, top)
            const dismissals = spy(alert, "dismissed")
            alert.open()
            tryCompare(alert, "opened", true)
            compare(alert.contentItem.text, "Etwas ging schief.")
            const announced = alert.contentItem.children[0]
            compare(announced.Accessible.role, Accessible.AlertMessage)
            compare(announced.Accessible.name, "Kostkladde")
            compare(announced.Accessible.description, "Etwas ging schief.")
            const ok = findBy(alert.footer, "objectName", "alertOkButton")
            compare(ok.text, "OK")
            compare(ok.Accessible.name, "OK")
            if (data.how === "ok")
                mouseClick(ok)
            else if (data.how === "escape")
                keyClick(Qt.Key_Escape)
            else
                alert.close()
            tryCompare(alert, "visible", false)
            tryCompare(dismissals, "count", 1)
            // Shown again, dismissed again.
            alert.open()
            tryCompare(alert, "opened", true)
            alert.close()
            tryCompare(dismissals, "count", 2)
        }

        function test_confirmation_data() {
            return [
                { tag: "action", button: "confirmationActionButton", accepted: 1 },
                { tag: "Abbrechen", button: "confirmationCancelButton", accepted: 0 }
            ]
        }

        function test_confirmation(data) {
            const dialog = createTemporaryObject(confirmationComponent, top)
            const accepted = spy(dialog, "accepted")
            const dismissals = spy(dialog, "dismissed")
            dialog.open()
            tryCompare(dialog, "opened", true)
            compare(dialog.contentItem.text, "Das lässt sich nicht rückgängig machen.")
            const button = findBy(dialog.footer, "objectName", data.button)
            compare(button.Accessible.name, data.button === "confirmationActionButton" ? "Löschen" : "Abbrechen")
            mouseClick(button)
            tryCompare(dialog, "visible", false)
            tryCompare(dismissals, "count", 1)
            compare(accepted.count, data.accepted)
        }

        function test_datePicker_field() {
            const picker = createTemporaryObject(datePickerComponent, top)
            compare(picker.label, "Datum")
            compare(picker.Accessible.name, "Datum")
            compare(findBy(picker, "objectName", "dateText").text, "Di., 17. September 2024")
            picker.date = new Date(2024, 2, 5, 8, 0)
            compare(picker.dateText, "Di., 5. März 2024")
        }

        function test_datePicker_monthGrid() {
            const picker = createTemporaryObject(datePickerComponent, top)
            mouseClick(picker)
            tryCompare(picker.popup, "opened", true)
            const popup = picker.popup.contentItem
            compare(findBy(popup, "objectName", "monthTitle").text, "September 2024")

            const header = findBy(popup, "objectName", "weekdayHeader")
            const names = []
            for (let i = 0; i < header.children.length; ++i)
                if (header.children[i].text !== undefined)
                    names.push(header.children[i].text)
            compare(names, ["Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"])

            // 1 September 2024 is a Sunday: six blanks before it, 42 cells in all.
            const cells = picker.month.cells
            compare(cells.length, 42)
            for (let i = 0; i < 6; ++i)
                compare(cells[i].date, null)
            compare(cells[6].day, 1)
            compare(cells[35].day, 30)
            compare(cells[36].date, null)
            // The grid shows the same cells in seven equal columns: the first day sits
            // under "So".
            const grid = findBy(popup, "objectName", "dayGrid")
            const first = findBy(grid, "text", "1")
            fuzzyCompare(first.width, grid.width / 7, 0.01)
            fuzzyCompare(first.x, 6 * grid.width / 7, 0.5)
            compare(findBy(grid, "text", "20").Accessible.name, "Fr., 20. September 2024")
            verify(cells[19 + 6].isToday)
            verify(cells[16 + 6].isSelected)

            // The grid moves by months.
            mouseClick(findBy(popup, "objectName", "nextMonthButton"))
            compare(findBy(popup, "objectName", "monthTitle").text, "Oktober 2024")
            compare(picker.month.cells[0].date, null)
            compare(picker.month.cells[1].day, 1)
            mouseClick(findBy(popup, "objectName", "previousMonthButton"))
            mouseClick(findBy(popup, "objectName", "previousMonthButton"))
            compare(findBy(popup, "objectName", "monthTitle").text, "August 2024")
            picker.popup.close()
            tryCompare(picker.popup, "visible", false)
        }

        function test_datePicker_picksADay() {
            const picker = createTemporaryObject(datePickerComponent, top)
            const picks = spy(picker, "picked")
            picker.openPicker()
            tryCompare(picker.popup, "opened", true)
            const grid = findBy(picker.popup.contentItem, "objectName", "dayGrid")
            mouseClick(findBy(grid, "text", "3"))
            tryCompare(picker.popup, "visible", false)
            compare(picks.count, 1)
            const picked = picks.signalArguments[0][0]
            compare(picked.getFullYear(), 2024)
            compare(picked.getMonth(), 8)
            compare(picked.getDate(), 3)
            // The time of day of the former date stays.
            compare(picked.getHours(), 14)
            compare(picked.getMinutes(), 30)
            compare(picker.date.getTime(), picked.getTime())
            compare(picker.dateText, "Di., 3. September 2024")
        }

        function test_datePicker_bounds() {
            const picker = createTemporaryObject(datePickerComponent, top, {
                minimumDate: new Date(2024, 8, 10, 18, 0),
                maximumDate: new Date(2024, 8, 25, 6, 0)
            })
            const picks = spy(picker, "picked")
            picker.openPicker()
            tryCompare(picker.popup, "opened", true)
            const popup = picker.popup.contentItem
            const grid = findBy(popup, "objectName", "dayGrid")
            verify(!findBy(grid, "text", "9").enabled)
            verify(findBy(grid, "text", "10").enabled)
            verify(findBy(grid, "text", "25").enabled)
            verify(!findBy(grid, "text", "26").enabled)
            verify(!findBy(popup, "objectName", "previousMonthButton").enabled)
            verify(!findBy(popup, "objectName", "nextMonthButton").enabled)
            mouseClick(findBy(grid, "text", "9"))
            compare(picks.count, 0)
            verify(picker.popup.opened)
            mouseClick(findBy(grid, "text", "10"))
            compare(picks.count, 1)
            compare(picker.date.getDate(), 10)
            tryCompare(picker.popup, "visible", false)
        }

        function test_nutritionRows_data() {
            return [
                { tag: "protein and kcal", values: { protein: 12.5, kcal: 250 },
                  rows: [["Eiweiß", "12,5 g"]] },
                { tag: "all six in case order",
                  values: { salt: 0.3, fiber: 2, sugars: 1.25, fat: 3.5, carbohydrates: 60, protein: 8 },
                  rows: [["Eiweiß", "8 g"], ["Kohlenhydrate", "60 g"], ["Fett", "3,5 g"],
                         ["Zucker", "1,25 g"], ["Ballaststoffe", "2 g"], ["Salz", "0,3 g"]] },
                { tag: "empty", values: {}, rows: [] },
                { tag: "only kcal", values: { kcal: 250 }, rows: [] }
            ]
        }

        function test_nutritionRows(data) {
            const rows = createTemporaryObject(rowsComponent, top, { values: data.values })
            const shown = allBy(rows, "objectName", "nutritionRow")
            compare(shown.length, data.rows.length)
            for (let i = 0; i < shown.length; ++i) {
                compare(findBy(shown[i], "objectName", "labeledValueLabel").text, data.rows[i][0])
                const value = findBy(shown[i], "objectName", "labeledValueValue")
                compare(value.text, data.rows[i][1])
                compare(String(value.color), String(KostkladdeColors.muted))
            }
            compare(rows.visible, data.rows.length > 0)
            if (data.rows.length === 0)
                compare(rows.height, 0)
        }

        function test_labeledValue_digitsOfEqualWidth() {
            const section = createTemporaryObject(sectionComponent, top)
            const value = findBy(section, "objectName", "labeledValueValue")
            const metrics = Qt.createQmlObject('import QtQuick; TextMetrics {}', top)
            metrics.font = value.font
            metrics.text = "1111"
            const ones = metrics.advanceWidth
            metrics.text = "8888"
            compare(ones, metrics.advanceWidth)
            metrics.destroy()
        }

        function test_nutritionInputs_typingStoresText() {
            const inputs = createTemporaryObject(inputsComponent, top)
            compare(inputs.title, "Weitere Nährwerte pro 100 g/ml")
            compare(inputs.expanded, false)
            const fat = findBy(inputs, "objectName", "nutrientField_fat")
            verify(!fat.visible)
            mouseClick(findBy(inputs, "objectName", "collapsibleToggle"))
            compare(inputs.expanded, true)
            tryVerify(() => fat.visible && fat.width > 0)

            const titles = []
            for (const key of ["protein", "carbohydrates", "fat", "sugars", "fiber", "salt"]) {
                const field = findBy(inputs, "objectName", "nutrientField_" + key)
                titles.push(field.Accessible.name)
                compare(field.text, "")
                compare(field.inputMethodHints & Qt.ImhFormattedNumbersOnly, Qt.ImhFormattedNumbersOnly)
            }
            compare(titles, ["Eiweiß in g", "Kohlenhydrate in g", "Fett in g", "Zucker in g",
                             "Ballaststoffe in g", "Salz in g"])
            const note = findBy(inputs, "objectName", "nutritionInputsNote")
            compare(note.text, "Lass unbekannte Werte leer.")
            compare(String(note.color), String(KostkladdeColors.muted))

            mouseClick(fat)
            verify(fat.activeFocus)
            keyClick("3")
            keyClick(",")
            keyClick("5")
            compare(fat.text, "3,5")
            compare(inputs.values.fat, "3,5")
            compare(Object.keys(inputs.values), ["fat"])

            // Emptying the field stores the empty text.
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            compare(inputs.values.fat, "")
        }

        function test_nutritionInputs_boundToTheOpener() {
            const opener = createTemporaryObject(boundInputsComponent, top)
            const inputs = opener.inputs
            inputs.expanded = true
            const protein = findBy(inputs, "objectName", "nutrientField_protein")
            const salt = findBy(inputs, "objectName", "nutrientField_salt")
            compare(protein.text, "12,5")
            compare(salt.text, "")
            tryVerify(() => salt.width > 0)
            mouseClick(salt)
            keyClick("0")
            keyClick(",")
            keyClick("3")
            compare(opener.typed.salt, "0,3")
            compare(opener.typed.protein, "12,5")
            // The binding still holds: a change by the opener reaches the fields.
            opener.typed = { fat: "1" }
            compare(protein.text, "")
            compare(findBy(inputs, "objectName", "nutrientField_fat").text, "1")
        }

        function test_deletableRow_reportsPosition_data() {
            return [{ tag: "swipe gesture", gesture: true }, { tag: "opened by code", gesture: false }]
        }

        function test_deletableRow_reportsPosition(data) {
            const row = createTemporaryObject(deletableComponent, top)
            const requests = spy(row, "deleteRequested")
            if (data.gesture)
                mouseDrag(row, row.width - 20, row.height / 2, -200, 0)
            else
                row.swipe.open(SwipeDelegate.Right)
            tryCompare(row.swipe, "complete", true)
            compare(row.swipe.position, -1)
            compare(requests.count, 0)
            const action = row.swipe.rightItem
            compare(action.Accessible.name, "Löschen")
            mouseClick(action)
            compare(requests.count, 1)
            compare(requests.signalArguments[0][0], 3)
            tryCompare(row.swipe, "position", 0)
        }

        function test_deletableRow_deleteKey() {
            const row = createTemporaryObject(deletableComponent, top, { position: 0 })
            const requests = spy(row, "deleteRequested")
            row.forceActiveFocus()
            keyClick(Qt.Key_Delete)
            compare(requests.count, 1)
            compare(requests.signalArguments[0][0], 0)
        }

        function test_segmentedPicker() {
            const picker = createTemporaryObject(segmentedComponent, top)
            const activations = spy(picker, "activated")
            const grams = findBy(picker, "objectName", "segment1")
            compare(grams.Accessible.name, "Gramm")
            fuzzyCompare(grams.width, 150, 0.5)
            mouseClick(grams)
            compare(picker.currentIndex, 1)
            compare(activations.count, 1)
            compare(activations.signalArguments[0][0], 1)
            verify(grams.selected)
        }

        function test_navigationListPicker_pushesOntoTheStack() {
            const stack = createTemporaryObject(stackedListPickerComponent, top)
            const picker = stack.picker
            compare(picker.Accessible.name, "Aktivität")
            compare(findBy(picker, "objectName", "currentText").text, "Mittel")
            mouseClick(picker)
            tryCompare(stack, "depth", 2)
            tryCompare(stack, "busy", false)
            compare(stack.currentItem.title, "Aktivität")
            const list = findBy(stack.currentItem, "objectName", "choiceList")
            tryVerify(() => list.count === 3 && list.itemAtIndex(2))
            mouseClick(list.itemAtIndex(2))
            tryCompare(stack, "depth", 1)
            compare(picker.currentIndex, 2)
            compare(findBy(picker, "objectName", "currentText").text, "Viel")
        }

        function test_navigationListPicker_insideSheet() {
            const sheet = createTemporaryObject(sheetWithPickerComponent, top)
            openSheet(sheet)
            const picker = findBy(sheet.stack.currentItem, "objectName", "picker")
            mouseClick(picker)
            tryCompare(sheet.stack, "depth", 2)
            tryCompare(sheet.stack, "busy", false)
            // The sheet's bar shows the list's title and the way back; the page has no bar.
            const title = findBy(sheet.contentItem, "objectName", "sheetTitle")
            compare(title.text, "Aktivität")
            compare(findBy(sheet.contentItem, "objectName", "sheetCancelButton").text, "Zurück")
            const page = sheet.stack.currentItem
            verify(!page.header.visible)
            const list = findBy(page, "objectName", "choiceList")
            compare(list.mapToItem(page, 0, 0).y, 0)
            tryVerify(() => list.itemAtIndex(2))
            mouseClick(list.itemAtIndex(2))
            tryCompare(sheet.stack, "depth", 1)
            compare(picker.currentIndex, 2)
            compare(title.text, "Profil")
            sheet.close()
            tryCompare(sheet, "visible", false)
        }

        function test_navigationListPicker_popupWithoutStack() {
            const picker = createTemporaryObject(listPickerComponent, top)
            mouseClick(picker)
            tryCompare(picker.popup, "opened", true)
            const list = picker.popup.contentItem
            tryVerify(() => list.itemAtIndex(1))
            compare(list.itemAtIndex(1).Accessible.name, "Mittel")
            mouseClick(list.itemAtIndex(1))
            tryCompare(picker.popup, "visible", false)
            compare(picker.currentIndex, 1)
        }

        // The keyboard helper watches the test's window, as the shell's does in the app.
        function watchKeys() {
            KeyboardNavigation.window = top.Window.window
            verify(KeyboardNavigation.window)
        }

        function test_keyboard_tabReachesEveryControl() {
            watchKeys()
            const form = createTemporaryObject(keyboardFormComponent, top)
            const column = form.column
            findBy(column, "objectName", "date").forceActiveFocus(Qt.TabFocusReason)
            const order = []
            for (let i = 0; i < 6; ++i) {
                const item = top.Window.activeFocusItem
                order.push(item.objectName || item.text)
                keyClick(Qt.Key_Tab)
            }
            // The collapsed group's field is not reached; its toggle is.
            compare(JSON.stringify(order),
                    JSON.stringify(["date", "list", "switch", "segment0", "segment1", "collapsibleToggle"]))
            compare(top.Window.activeFocusItem.objectName, "far")
            // The control that took the focus was scrolled into view.
            const far = top.Window.activeFocusItem
            const box = far.mapToItem(form, 0, 0)
            verify(box.y >= 0 && box.y + far.height <= form.height, "at " + box.y)
            verify(form.contentY > 0)
            // Back to the top, which scrolls back as far as shows it with a margin.
            const date = findBy(column, "objectName", "date")
            date.forceActiveFocus(Qt.TabFocusReason)
            compare(date.mapToItem(form, 0, 0).y, 8)
        }

        function test_keyboard_returnAndSpacePressTheFocusedButton_data() {
            return [{ tag: "Return", key: Qt.Key_Return },
                    { tag: "Enter", key: Qt.Key_Enter },
                    { tag: "Space", key: Qt.Key_Space }]
        }
        function test_keyboard_returnAndSpacePressTheFocusedButton(data) {
            watchKeys()
            const form = createTemporaryObject(keyboardFormComponent, top)
            const toggle = findBy(form.column, "objectName", "collapsibleToggle")
            const group = findBy(form.column, "objectName", "group")
            toggle.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            verify(group.expanded)
            // The switch row toggles the same way.
            const row = findBy(form.column, "objectName", "switch")
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            verify(row.checked)
        }

        function test_keyboard_ringFollowsTheKeyboardFocus() {
            watchKeys()
            const form = createTemporaryObject(keyboardFormComponent, top)
            const list = findBy(form.column, "objectName", "list")
            list.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            compare(KeyboardNavigation.ringItem, findBy(form.column, "objectName", "switch"))
            // A pointer press ends keyboard use: no ring.
            mouseClick(list)
            compare(KeyboardNavigation.ringItem, null)
        }

        function test_keyboard_listPickerByKeys() {
            watchKeys()
            const stack = createTemporaryObject(stackedListPickerComponent, top)
            const picker = stack.picker
            picker.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(stack, "depth", 2)
            // The chosen "Mittel" has the focus; Down and Enter choose "Viel".
            tryVerify(() => top.Window.activeFocusItem.text === "Mittel")
            keyClick(Qt.Key_Down)
            compare(top.Window.activeFocusItem.text, "Viel")
            keyClick(Qt.Key_Return)
            tryCompare(stack, "depth", 1)
            compare(picker.currentIndex, 2)
            tryVerify(() => picker.activeFocus)
        }

        function test_keyboard_datePickerByKeys() {
            watchKeys()
            const picker = createTemporaryObject(datePickerComponent, top)
            picker.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryCompare(picker.popup, "opened", true)
            compare(top.Window.activeFocusItem.text, "17")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Left)
            compare(top.Window.activeFocusItem.text, "23")
            keyClick(Qt.Key_Return)
            tryCompare(picker.popup, "visible", false)
            compare(picker.date.getDate(), 23)
            tryVerify(() => picker.activeFocus)
        }

        function test_keyboard_tabLeavesAMultiLineField() {
            watchKeys()
            const column = createTemporaryObject(textAreaComponent, top)
            const area = findBy(column, "objectName", "area")
            area.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Tab)
            compare(top.Window.activeFocusItem.objectName, "after")
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            compare(top.Window.activeFocusItem, area)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            compare(top.Window.activeFocusItem.objectName, "before")
            compare(area.text, "a")
        }

        function test_sheet_enterInTheLastFieldConfirms_data() {
            return [{ tag: "first field", field: "first", enabled: true, confirms: 0 },
                    { tag: "last field", field: "last", enabled: true, confirms: 1 },
                    { tag: "last field, confirm disabled", field: "last", enabled: false, confirms: 0 }]
        }
        function test_sheet_enterInTheLastFieldConfirms(data) {
            watchKeys()
            const sheet = createTemporaryObject(fieldsSheetComponent, top, { confirmEnabled: data.enabled })
            const confirmations = spy(sheet, "confirmed")
            openSheet(sheet)
            const field = findBy(sheet.stack.currentItem, "objectName", data.field)
            field.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(confirmations.count, data.confirms)
            sheet.close()
            tryCompare(sheet, "visible", false)
        }

        function test_section_rowsFillTheCard() {
            const section = createTemporaryObject(sectionComponent, top)
            compare(findBy(section, "objectName", "sectionHeader").text, "Frühstück")
            compare(findBy(section, "objectName", "sectionFooter").text, "Eine Notiz.")
            const rows = section.rowItems
            compare(rows.length, 2)
            compare(rows[0].width, 400 - 34)
            compare(rows[1].width, 400 - 34)
            compare(rows[0].Accessible.name, "Gegessen")
            verify(rows[1].y >= rows[0].height)
            mouseClick(rows[0])
            verify(rows[0].checked)
        }

        function test_weekGrid_sevenEqualColumns() {
            const grid = createTemporaryObject(weekGridComponent, top)
            const cells = []
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].height === 20)
                    cells.push(grid.children[i])
            compare(cells.length, 14)
            for (let i = 0; i < 14; ++i) {
                compare(cells[i].width, 50)
                compare(cells[i].x, (i % 7) * 50)
                compare(cells[i].y, Math.floor(i / 7) * 20)
            }
        }

        function test_icon_loadsFromTheModule() {
            const icon = createTemporaryObject(iconComponent, top)
            const image = icon.children[0]
            compare(String(image.source), "qrc:/Kostkladde/icons/fork.knife.svg")
            tryCompare(image, "status", Image.Ready)
            compare(icon.width, 24)
            verify(icon.Accessible.ignored)
        }

        function test_colors_followTheForcedAppearance() {
            compare(KostkladdeColors.appearance, "light")
            verify(Qt.colorEqual(KostkladdeColors.todayText, "white"))
            KostkladdeColors.appearance = "dark"
            verify(KostkladdeColors.dark)
            verify(Qt.colorEqual(KostkladdeColors.todayText, "black"))
            verify(Qt.colorEqual(KostkladdeColors.accent, Qt.rgba(0.63, 0.89, 0.72, 1)))
            KostkladdeColors.appearance = "light"
            verify(!KostkladdeColors.dark)
            verify(Qt.colorEqual(KostkladdeColors.accent, Qt.rgba(0.13, 0.34, 0.23, 1)))
        }
    }
}
