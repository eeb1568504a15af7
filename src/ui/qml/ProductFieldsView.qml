import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// The product form's two sections, "Barcode" and "Produkt und Menge", bound to `fields`,
// and the photo camera shown over the whole screen while the form asks for it. The owner
// shows the barcode scanner while `fields.scanRequested` and places the sections.
Column {
    id: root

    required property ProductFields fields

    width: parent ? parent.width : implicitWidth
    spacing: 8

    // A labelled text field: the label above, the input below.
    component FieldRow: Control {
        id: row

        property string label
        property string text
        property string placeholder
        property int inputHints: Qt.ImhNone
        readonly property alias input: input

        signal edited(string text)

        horizontalPadding: 16
        verticalPadding: 6
        contentItem: ColumnLayout {
            spacing: 2
            Label {
                text: row.label
                font.pixelSize: 13
                color: KostkladdeColors.muted
                Layout.fillWidth: true
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            TextField {
                id: input
                Layout.fillWidth: true
                text: row.text
                placeholderText: row.placeholder
                placeholderTextColor: KostkladdeColors.muted
                inputMethodHints: row.inputHints
                Accessible.name: row.label
                onTextEdited: row.edited(text)
            }
        }
    }

    // A small note in the muted colour.
    component Note: Label {
        // As wide as its column, so that the text wraps inside it.
        width: parent ? parent.width : implicitWidth
        leftPadding: 16
        rightPadding: 16
        topPadding: 4
        bottomPadding: 8
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: KostkladdeColors.muted
    }

    KkSection {
        objectName: "barcodeSection"
        header: "Barcode"

        Button {
            objectName: "openScannerButton"
            text: "Kamera öffnen"
            flat: true
            font.capitalization: Font.MixedCase
            icon.source: Qt.resolvedUrl("../icons/barcode.viewfinder.svg")
            icon.color: KostkladdeColors.accent
            enabled: root.fields.cameraButtonsEnabled
            Accessible.name: text
            onClicked: root.fields.openScanner()
        }
        FieldRow {
            objectName: "codeField"
            label: "Barcode eingeben"
            placeholder: "8 bis 14 Ziffern"
            inputHints: Qt.ImhDigitsOnly
            text: root.fields.code
            enabled: root.fields.codeFieldEnabled
            onEdited: (text) => root.fields.code = text
        }
        Button {
            objectName: "searchButton"
            text: root.fields.searchButtonText
            flat: true
            font.capitalization: Font.MixedCase
            font.weight: Font.DemiBold
            enabled: root.fields.searchEnabled
            Accessible.name: text
            onClicked: root.fields.lookup(root.fields.code)
        }
        Note {
            objectName: "lookupStatus"
            visible: root.fields.hasStatus
            text: root.fields.status
        }
    }

    KkSection {
        objectName: "productSection"
        header: "Produkt und Menge"
        footer: root.fields.footer

        FieldRow {
            objectName: "nameField"
            label: "Produktname"
            text: root.fields.name
            onEdited: (text) => root.fields.name = text
        }
        Button {
            objectName: "labelCameraButton"
            text: "Nährwerttabelle fotografieren"
            flat: true
            font.capitalization: Font.MixedCase
            icon.source: Qt.resolvedUrl("../icons/camera.svg")
            icon.color: KostkladdeColors.accent
            enabled: root.fields.cameraButtonsEnabled
            Accessible.name: text
            onClicked: root.fields.openLabelCamera()
        }
        Button {
            objectName: "pickPhotoButton"
            text: "Foto auswählen"
            flat: true
            font.capitalization: Font.MixedCase
            icon.source: Qt.resolvedUrl("../icons/photo.svg")
            icon.color: KostkladdeColors.accent
            enabled: root.fields.cameraButtonsEnabled
            Accessible.name: text
            onClicked: photoDialog.open()
        }
        Control {
            objectName: "readingLabel"
            visible: root.fields.readingLabel
            horizontalPadding: 16
            verticalPadding: 6
            contentItem: RowLayout {
                spacing: 12
                BusyIndicator {
                    running: root.fields.readingLabel
                    implicitWidth: 32
                    implicitHeight: 32
                    Accessible.name: "Nährwerte werden gelesen …"
                }
                Label {
                    text: "Nährwerte werden gelesen …"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                }
            }
        }
        Note {
            objectName: "labelStatus"
            visible: root.fields.hasLabelStatus
            text: root.fields.labelStatus
        }

        // The suggestions read from a photo, until they are applied or discarded.
        Column {
            id: suggestions
            objectName: "suggestions"
            visible: root.fields.hasLabel
            // Every row as wide as the column. The children declared here are in place before
            // the handler below is connected, so the widths are also set once completed.
            function fitChildren() {
                for (let i = 0; i < children.length; ++i)
                    children[i].width = Qt.binding(() => suggestions.width)
            }
            onChildrenChanged: fitChildren()
            Component.onCompleted: fitChildren()

            Label {
                width: parent ? parent.width : implicitWidth
                leftPadding: 16
                rightPadding: 16
                topPadding: 8
                text: root.fields.labelHeading
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            KkLabeledValue {
                objectName: "labelKcal"
                visible: root.fields.hasLabelKcal
                label: "Kalorien"
                value: root.fields.labelKcalText
            }
            NutritionRows {
                objectName: "labelRows"
                values: root.fields.labelValues
            }
            Note {
                text: "Vergleiche die Vorschläge mit der Tabelle. Du kannst die Werte vor dem Speichern korrigieren."
            }
            Button {
                objectName: "applyLabelButton"
                text: "Werte ins Formular übernehmen"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: root.fields.applyLabel()
            }
            Button {
                objectName: "discardLabelButton"
                text: "Vorschläge verwerfen"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: root.fields.discardLabel()
            }
        }

        FieldRow {
            objectName: "kcalField"
            label: "kcal pro 100 g oder ml"
            inputHints: Qt.ImhFormattedNumbersOnly
            text: root.fields.kcal
            onEdited: (text) => root.fields.kcal = text
        }
        NutritionInputs {
            objectName: "nutritionInputs"
            values: root.fields.nutrients
            onValueEdited: (key, text) => root.fields.setNutrient(key, text)
        }
        FieldRow {
            objectName: "amountField"
            label: "Menge"
            inputHints: Qt.ImhFormattedNumbersOnly
            text: root.fields.amount
            onEdited: (text) => root.fields.amount = text
        }
        Control {
            horizontalPadding: 16
            verticalPadding: 6
            contentItem: RowLayout {
                spacing: 12
                Label {
                    text: "Einheit"
                    Layout.fillWidth: true
                    Accessible.ignored: true
                }
                KkSegmentedPicker {
                    objectName: "unitPicker"
                    label: "Einheit"
                    model: ["Gramm", "Milliliter"]
                    currentIndex: root.fields.unit === "ml" ? 1 : 0
                    onActivated: (index) => root.fields.unit = index === 1 ? "ml" : "g"
                }
            }
        }

        KkLabeledValue {
            objectName: "amountKcal"
            visible: root.fields.hasAmountKcal
            label: "Kalorien für diese Menge"
            value: root.fields.amountKcalText
        }
        Label {
            visible: root.fields.hasAmountNutrients
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            text: "Nährwerte für diese Menge"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        NutritionRows {
            objectName: "amountRows"
            values: root.fields.amountNutrients
        }
        // Disabled until the input is complete, with what is still missing beneath it.
        Control {
            horizontalPadding: 16
            verticalPadding: 6
            contentItem: KkProminentButton {
                objectName: "useButton"
                text: "Übernehmen"
                enabled: root.fields.hasProduct
                Accessible.description: root.fields.useHint
                onClicked: root.fields.use()
            }
        }
        Note {
            objectName: "useHint"
            visible: !root.fields.hasProduct
            bottomPadding: 8
            text: root.fields.useHint
        }
    }

    KkFileDialog {
        id: photoDialog
        objectName: "photoDialog"
        title: "Foto auswählen"
        nameFilters: ["*.jpg", "*.jpeg", "*.png", "*.heic", "*.heif"]
        filterName: "Bilder"
        onChosen: (file) => root.fields.readLabelFile(file)
    }

    // The photo camera over the whole screen; a taken photo is read, a cancelled one is not.
    NutritionLabelCamera {
        id: labelCamera
        objectName: "labelCamera"
        readonly property bool wanted: root.fields.showingLabelCamera
        onWantedChanged: wanted ? open() : close()
        onFinished: (photo) => {
            root.fields.showingLabelCamera = false
            if (photo.toString() !== "")
                root.fields.readLabelFile(photo)
        }
    }
}
