import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// "Mein Profil": the personal data the energy estimate works from, the estimate with the
// button that adopts its goal, the way to the weight log, and saving and restoring the whole
// data set as a backup file. The form edits a copy that is refilled from the store each time
// the screen is shown.
Page {
    id: page
    objectName: "profileView"
    required property Diary diary
    required property Clock clock

    title: "Mein Profil"

    ProfileScreen {
        id: profileScreen
        objectName: "profileScreen"
        diary: page.diary
        clock: page.clock
        onConfirmed: (text) => Notices.show(text)
    }

    // Coming back from the weight screen refills the form; coming back from a choice list
    // (pushed onto the same stack) must keep the choice just made.
    property bool refillWhenActivated: false
    StackView.onActivated: {
        if (refillWhenActivated) {
            refillWhenActivated = false
            profileScreen.reload()
        }
    }
    // Switching back to this tab shows the screen again.
    Connections {
        target: page.StackView.view
        function onVisibleChanged() {
            const stack = page.StackView.view
            if (stack.visible && stack.currentItem === page)
                profileScreen.reload()
        }
    }

    function openWeightLog() {
        page.refillWhenActivated = true
        page.StackView.view.push(weightPage)
    }

    Component {
        id: weightPage
        WeightView {
            diary: page.diary
            clock: page.clock
        }
    }

    // A labelled text field: the label above, the input below.
    component FieldRow: Control {
        id: row

        property string label
        property string text
        property int inputHints: Qt.ImhNone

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
                objectName: "input"
                Layout.fillWidth: true
                text: row.text
                inputMethodHints: row.inputHints
                Accessible.name: row.label
                onTextEdited: row.edited(text)
            }
        }
    }

    // A small note in the muted colour.
    component Note: Label {
        leftPadding: 16
        rightPadding: 16
        topPadding: 4
        bottomPadding: 8
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: KostkladdeColors.muted
    }

    // A plain button row in the accent colour.
    component ActionButton: Button {
        flat: true
        font.capitalization: Font.MixedCase
        icon.color: KostkladdeColors.accent
        Material.foreground: KostkladdeColors.accent
        Accessible.name: text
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
                Accessible.ignored: true
                KkLabelRole {}
            }
        }
    }

    Flickable {
        id: scroll
        objectName: "profileForm"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: scroll.width
            spacing: 8

            KkSection {
                objectName: "profileSection"
                Layout.fillWidth: true
                header: "Profilangaben"

                FieldRow {
                    objectName: "nameField"
                    label: "Name"
                    text: profileScreen.name
                    onEdited: (text) => profileScreen.name = text
                }
                FieldRow {
                    objectName: "heightField"
                    label: "Größe in cm"
                    inputHints: Qt.ImhFormattedNumbersOnly
                    text: profileScreen.height
                    onEdited: (text) => profileScreen.height = text
                }
                KkLabeledValue {
                    objectName: "measuredWeightRow"
                    visible: profileScreen.hasMeasurement
                    label: "Gewicht laut Verlauf"
                    value: profileScreen.measuredWeightText
                }
                FieldRow {
                    objectName: "weightField"
                    visible: !profileScreen.hasMeasurement
                    label: "Gewicht in kg"
                    inputHints: Qt.ImhFormattedNumbersOnly
                    text: profileScreen.weight
                    onEdited: (text) => profileScreen.weight = text
                }
                FieldRow {
                    objectName: "ageField"
                    label: "Alter in Jahren"
                    inputHints: Qt.ImhDigitsOnly
                    text: profileScreen.age
                    onEdited: (text) => profileScreen.age = text
                }
                KkNavigationListPicker {
                    objectName: "sexPicker"
                    title: "Geschlecht für die Formel"
                    model: profileScreen.sexLabels
                    currentIndex: profileScreen.sexIndex
                    onActivated: (index) => profileScreen.sexIndex = index
                }
                KkNavigationListPicker {
                    objectName: "activityPicker"
                    title: "Aktivität"
                    model: profileScreen.activityLabels
                    currentIndex: profileScreen.activityIndex
                    onActivated: (index) => profileScreen.activityIndex = index
                }
                KkNavigationListPicker {
                    objectName: "weightGoalPicker"
                    title: "Gewichtsziel"
                    model: profileScreen.weightGoalLabels
                    currentIndex: profileScreen.weightGoalIndex
                    onActivated: (index) => profileScreen.weightGoalIndex = index
                }
            }

            KkSection {
                objectName: "energySection"
                Layout.fillWidth: true
                header: "Kalorienbedarf"

                KkLabeledValue {
                    objectName: "maintenanceRow"
                    visible: profileScreen.hasMaintenance
                    label: "Zum Gewicht halten"
                    value: profileScreen.maintenanceText
                }
                KkLabeledValue {
                    objectName: "goalSuggestionRow"
                    visible: profileScreen.showGoalSuggestion
                    label: "Zielvorschlag"
                    value: profileScreen.goalSuggestionText
                }
                Note {
                    objectName: "estimateNote"
                    text: profileScreen.note
                }
                ActionButton {
                    objectName: "adoptGoalButton"
                    visible: profileScreen.canAdoptGoal
                    text: "Als Tagesziel übernehmen"
                    onClicked: profileScreen.adoptGoal()
                }
                FieldRow {
                    objectName: "goalField"
                    label: "Tagesziel in kcal"
                    inputHints: Qt.ImhDigitsOnly
                    text: profileScreen.goal
                    onEdited: (text) => profileScreen.goal = text
                }
                ActionButton {
                    objectName: "saveButton"
                    text: "Profil speichern"
                    font.weight: Font.DemiBold
                    onClicked: profileScreen.save()
                }
                Note {
                    objectName: "noticeLabel"
                    visible: text.length > 0
                    text: profileScreen.notice
                }
            }

            KkSection {
                objectName: "progressSection"
                Layout.fillWidth: true
                header: "Fortschritt"

                ItemDelegate {
                    id: weightRow
                    objectName: "weightLogRow"
                    focusPolicy: Qt.TabFocus
                    text: "Gewichtsverlauf und Zielgewicht"
                    leftPadding: 16
                    rightPadding: 16
                    Accessible.name: text
                    onClicked: page.openWeightLog()

                    contentItem: RowLayout {
                        spacing: 12
                        KkIcon {
                            name: "chart.xyaxis.line"
                            size: 22
                            color: KostkladdeColors.accent
                        }
                        Label {
                            text: weightRow.text
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                        }
                        KkIcon {
                            name: "chevron.right"
                            size: 14
                            color: KostkladdeColors.muted
                        }
                    }
                }
            }

            KkSection {
                objectName: "backupSection"
                Layout.fillWidth: true
                header: "Datensicherung"
                footer: "Deine Einträge bleiben auf diesem Gerät. Du kannst auch eine Sicherung aus der Kostkladde-Web-App laden."

                ActionButton {
                    objectName: "exportButton"
                    text: "Daten sichern"
                    icon.source: Qt.resolvedUrl("../icons/square.and.arrow.up.svg")
                    onClicked: profileScreen.exporting = true
                }
                ActionButton {
                    objectName: "importButton"
                    text: "Daten laden"
                    icon.source: Qt.resolvedUrl("../icons/square.and.arrow.down.svg")
                    onClicked: profileScreen.importing = true
                }
            }
            Item { implicitHeight: 16 }
        }
    }

    // Saving a backup on the desktop: the whole data set goes where the user chooses.
    KkFileDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: "Daten sichern"
        saving: true
        readonly property bool wanted: profileScreen.exporting
        onWantedChanged: {
            if (wanted) {
                exportDialog.folder = profileScreen.backupFolder()
                exportDialog.propose(profileScreen.proposedBackupFile())
                open()
            } else {
                close()
            }
        }
        onChosen: (file) => profileScreen.exportTo(file)
        onCancelled: profileScreen.exporting = false
    }

    // Restoring: the dialog starts where backups are saved.
    KkFileDialog {
        id: importDialog
        objectName: "importDialog"
        title: "Daten laden"
        readonly property bool wanted: profileScreen.importing
        onWantedChanged: {
            if (wanted) {
                importDialog.folder = profileScreen.backupFolder()
                open()
            } else {
                close()
            }
        }
        onChosen: (file) => profileScreen.importFrom(file)
        onCancelled: profileScreen.importing = false
    }

    KkConfirmationDialog {
        objectName: "replaceDialog"
        title: "Sicherung laden?"
        message: profileScreen.replaceMessage
        actionText: "Daten auf diesem Gerät ersetzen"
        readonly property bool wanted: profileScreen.replacing
        onWantedChanged: wanted ? open() : close()
        onAccepted: profileScreen.confirmReplace()
        onDismissed: profileScreen.cancelReplace()
    }
}
