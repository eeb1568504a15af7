import QtQuick
import QtQuick.Controls
import QtTest
import Kostkladde

// "Produkt scannen" on the day screen: the scanner's outcome opens "Mahlzeit hinzufügen" in
// product mode for "Snacks", a scanned code already in the barcode field and looked up. The
// tests have no product services, so every lookup ends at once with the message that the
// database is unreachable: that status line shows that a lookup ran.
TestCase {
    id: testCase
    name: "ScannedProduct"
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

    readonly property string emptyDay: JSON.stringify({
        version: 1, profile: {}, recipes: [], entries: []
    })
    readonly property string unreachable:
        "Die Produktdatenbank ist gerade nicht erreichbar. Prüfe deine Internetverbindung oder gib die Verpackungswerte ein."

    function find(parent, name) {
        const item = findChild(parent, name)
        verify(item, name)
        return item
    }

    // The day screen's scanner sheet, open, and the logic inside it.
    function openScanner(view) {
        mouseClick(find(view, "scanButton"))
        const sheet = find(view, "scannerSheet")
        tryCompare(sheet, "opened", true)
        return find(sheet, "scannerScreen")
    }

    // The add-meal sheet's page once the sheet has opened, after the scanner sheet has gone.
    function addMealPage(view) {
        const scanner = find(view, "scannerSheet")
        const sheet = find(view, "addMealSheet")
        tryCompare(sheet, "opened", true)
        compare(scanner.visible, false)
        tryCompare(sheet.stack, "depth", 1)
        return sheet.stack.currentItem
    }

    function test_handOver_data() {
        return [
            { tag: "scanned EAN-13", code: "4006381333931", field: "4006381333931", lookedUp: true },
            { tag: "scanned EAN-8", code: "96385074", field: "96385074", lookedUp: true },
            { tag: "manual entry", code: "", field: "", lookedUp: false }
        ]
    }

    // The code reaches the form that the sheet shows first, and only that one: choosing
    // "Rezept" and then "Produkt" again starts an empty form that looks nothing up.
    function test_handOver(data) {
        const view = createTemporaryObject(rootView, testCase, {
            diary: fixtures.diary(emptyDay), clock: fixtures.clock("2024-03-05") })
        verify(view)
        const scanner = openScanner(view)
        if (data.code)
            scanner.codeScanned(data.code)
        else
            scanner.enterManually()

        const page = addMealPage(view)
        const screen = find(page, "addMealScreen")
        compare(screen.useProduct, true)
        compare(screen.meal, 3)
        compare(find(page, "mealPicker").currentIndex, 3)
        compare(screen.barcodeToLookup, "")

        let fields = find(page, "productFields")
        compare(fields.code, data.field)
        compare(find(page, "codeField").text, data.field)
        compare(fields.hasStatus, data.lookedUp)
        compare(fields.status, data.lookedUp ? unreachable : "")

        const kind = find(page, "kindPicker")
        mouseClick(find(kind, "segment0"))
        compare(screen.useProduct, false)
        tryVerify(() => findChild(page, "productFields") === null)
        mouseClick(find(kind, "segment1"))
        compare(screen.useProduct, true)
        fields = find(page, "productFields")
        compare(fields.code, "")
        compare(fields.hasStatus, false)
        compare(fields.loading, false)
    }
}
