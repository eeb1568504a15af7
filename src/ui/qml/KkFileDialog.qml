import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs as Dialogs
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Kostkladde

// A dialog for one file, to open or to save. Where the session's desktop portal offers a file
// chooser (FileChooser.desktop) it is the desktop's own; otherwise the app's own chooser: the
// folder with its sub-folders and the files that fit the filter, a field "Dateiname" when
// saving, "Abbrechen" and "Speichern" or "Öffnen" in the title bar. It fits a phone from
// 360 px and follows the appearance. chosen() hands over a local file URL (a typed name is
// taken within the folder shown, with `suffix` added); closing without a choice emits
// cancelled().
Item {
    id: root

    property string title
    property bool saving: false
    // Patterns of the files shown ("*.json") and what the filter is called ("JSON-Dateien").
    property var nameFilters: ["*.json"]
    property string filterName: "JSON-Dateien"
    // Added to a typed name that does not end in it; none when empty.
    property string suffix: saving ? "json" : ""
    // Where the dialog starts, and the name it proposes when saving.
    property url folder: FileChooser.proposedFolder()
    property string fileName

    readonly property bool opened: desktopDialog.visible || own.visible

    signal chosen(url file)
    signal cancelled()

    // Proposes `file` (a local file URL) when saving: its folder to start in and its name;
    // an empty URL proposes no name.
    function propose(file) {
        if (file.toString().length === 0) {
            root.fileName = ""
            return
        }
        root.folder = FileChooser.folderOf(file)
        root.fileName = FileChooser.fileNameOf(file)
    }

    function open() {
        if (FileChooser.desktop) {
            desktopDialog.currentFolder = root.folder
            if (root.saving && root.fileName.length > 0)
                desktopDialog.selectedFile = root.folder + "/" + root.fileName
            desktopDialog.open()
        } else {
            own.open()
        }
    }

    function close() {
        desktopDialog.close()
        own.close()
    }

    Dialogs.FileDialog {
        id: desktopDialog
        title: root.title
        fileMode: root.saving ? Dialogs.FileDialog.SaveFile : Dialogs.FileDialog.OpenFile
        nameFilters: [root.filterName + " (" + root.nameFilters.join(" ") + ")"]
        defaultSuffix: root.suffix
        acceptLabel: root.saving ? "Speichern" : "Öffnen"
        rejectLabel: "Abbrechen"
        onAccepted: root.chosen(selectedFile)
        onRejected: root.cancelled()
    }

    Dialog {
        id: own
        objectName: "fileDialog"

        // The folder shown, the file picked in it (opening) and whether a choice was made.
        property url current: root.folder
        property url picked: ""
        property bool done: false

        readonly property url typed: FileChooser.typedFile(current, nameField.text, root.suffix)
        readonly property bool canAccept: root.saving ? nameField.text.trim().length > 0
                                                      : picked.toString().length > 0

        function accept() {
            if (!canAccept)
                return
            // A name that is taken is replaced only when the user says so.
            if (root.saving && FileChooser.exists(typed)) {
                replaceQuestion.file = typed
                replaceQuestion.open()
                return
            }
            finish(root.saving ? typed : picked)
        }
        function finish(file) {
            done = true
            close()
            root.chosen(file)
        }
        function openFolder(folderUrl) {
            current = folderUrl
            picked = ""
        }

        title: root.title
        parent: Overlay.overlay
        width: parent ? Math.min(parent.width, 640) : 360
        height: parent ? (parent.width > 640 ? Math.min(parent.height - 48, 720) : parent.height) : 640
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        modal: true
        focus: true
        padding: 0
        spacing: 0
        closePolicy: Popup.CloseOnEscape

        background: Rectangle {
            color: own.Material.dialogColor
            radius: own.parent && own.parent.width > 640 ? 12 : 0
        }

        onAboutToShow: {
            done = false
            current = root.folder
            picked = ""
            nameField.text = root.saving ? root.fileName : ""
            if (root.saving) {
                nameField.forceActiveFocus()
                nameField.select(0, nameField.text.lastIndexOf(".") > 0
                                    ? nameField.text.lastIndexOf(".") : nameField.text.length)
            } else {
                list.forceActiveFocus()
            }
        }
        onClosed: {
            if (!done)
                root.cancelled()
        }

        KkConfirmationDialog {
            id: replaceQuestion
            property url file
            title: "Datei ersetzen?"
            message: "Es gibt schon eine Datei mit diesem Namen. Ersetzen überschreibt sie."
            actionText: "Ersetzen"
            onAccepted: own.finish(file)
        }

        // The title bar: cancel, the title, confirm.
        header: Item {
            implicitHeight: 56

            ToolButton {
                id: cancelButton
                objectName: "fileCancelButton"
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: "Abbrechen"
                highlighted: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: own.close()
            }
            Label {
                anchors.left: cancelButton.right
                anchors.right: acceptButton.left
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.DemiBold
                text: root.title
                Accessible.ignored: true
                KkLabelRole {}
            }
            ToolButton {
                id: acceptButton
                objectName: "fileAcceptButton"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: root.saving ? "Speichern" : "Öffnen"
                enabled: own.canAccept
                highlighted: true
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                Accessible.name: text
                onClicked: own.accept()
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: own.Material.dividerColor
            }
        }

        contentItem: ColumnLayout {
            spacing: 0

            // The folder shown, with the way up.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 4
                Layout.rightMargin: 16
                spacing: 4
                ToolButton {
                    objectName: "parentFolderButton"
                    icon.source: Qt.resolvedUrl("../icons/chevron.left.svg")
                    icon.color: KostkladdeColors.accent
                    enabled: folderModel.parentFolder.toString().length > 0
                    Accessible.name: "Übergeordneter Ordner"
                    ToolTip.text: Accessible.name
                    ToolTip.visible: hovered
                    onClicked: own.openFolder(folderModel.parentFolder)
                }
                Label {
                    objectName: "folderLabel"
                    Layout.fillWidth: true
                    text: decodeURIComponent(own.current.toString().replace(/^file:\/\//, ""))
                    elide: Text.ElideLeft
                    color: KostkladdeColors.muted
                    font.pixelSize: 13
                    Accessible.name: "Ordner " + text
                }
            }

            // The name to save under.
            ColumnLayout {
                visible: root.saving
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
                spacing: 2
                Label {
                    text: "Dateiname"
                    font.pixelSize: 13
                    color: KostkladdeColors.muted
                    Accessible.ignored: true
                }
                TextField {
                    id: nameField
                    objectName: "fileNameField"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    Accessible.name: "Dateiname"
                    onAccepted: own.accept()
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: own.Material.dividerColor
            }

            ListView {
                id: list
                objectName: "fileList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                keyNavigationEnabled: true

                model: FolderListModel {
                    id: folderModel
                    folder: own.current
                    nameFilters: root.nameFilters
                    showDirsFirst: true
                    showDotAndDotDot: false
                    showHidden: false
                    sortCaseSensitive: false
                    caseSensitive: false
                }

                delegate: ItemDelegate {
                    id: row
                    required property string fileName
                    required property url fileUrl
                    required property bool fileIsDir
                    required property var fileSize
                    required property var fileModified

                    width: ListView.view.width
                    leftPadding: 16
                    rightPadding: 16
                    highlighted: !fileIsDir && own.picked === fileUrl
                    Accessible.name: fileName
                    onClicked: {
                        if (fileIsDir) {
                            own.openFolder(fileUrl)
                        } else if (root.saving) {
                            nameField.text = fileName
                        } else if (own.picked === fileUrl) {
                            own.accept()
                        } else {
                            own.picked = fileUrl
                        }
                    }

                    contentItem: RowLayout {
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: row.fileName
                                elide: Text.ElideMiddle
                            }
                            Label {
                                Layout.fillWidth: true
                                text: row.fileIsDir ? "Ordner"
                                                    : FileChooser.sizeText(row.fileSize) + " · "
                                                      + FileChooser.timeText(row.fileModified)
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                color: KostkladdeColors.muted
                            }
                        }
                        KkIcon {
                            visible: row.fileIsDir
                            name: "chevron.right"
                            size: 14
                            color: KostkladdeColors.muted
                        }
                    }
                }

                Label {
                    anchors.fill: parent
                    anchors.margins: 16
                    visible: list.count === 0 && folderModel.status === FolderListModel.Ready
                    text: "Hier sind keine Ordner und keine " + root.filterName + "."
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: KostkladdeColors.muted
                }
            }
        }
    }
}
