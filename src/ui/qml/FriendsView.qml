import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kostkladde

// "Freunde": the friends profile, the own friend code as text and QR code, friend requests
// by typed or scanned code, the answers to incoming requests, the confirmed friends and the
// recipes they sent. Everything shown comes from the friends session through FriendsScreen;
// pulling the list down loads the state again.
Page {
    id: page
    objectName: "friendsView"
    required property Diary diary
    property FriendsSession session: null

    title: "Freunde"

    FriendsScreen {
        id: friendsScreen
        objectName: "friendsScreen"
        session: page.session
        diary: page.diary
    }

    // The state is loaded each time the tab is shown; the first showing makes this page.
    Component.onCompleted: Qt.callLater(() => {
        if (page.visible)
            friendsScreen.refresh()
    })
    Connections {
        target: page.StackView.view
        function onVisibleChanged() {
            const stack = page.StackView.view
            if (stack.visible && stack.currentItem === page)
                friendsScreen.refresh()
        }
    }

    // A small text in the muted colour.
    component Note: Label {
        Layout.fillWidth: true
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        bottomPadding: 8
        wrapMode: Text.Wrap
        color: KostkladdeColors.muted
    }

    // A plain button in the accent colour.
    component ActionButton: Button {
        flat: true
        font.capitalization: Font.MixedCase
        icon.color: KostkladdeColors.accent
        Material.foreground: KostkladdeColors.accent
        Accessible.name: text
    }

    // A text field with its name shown inside until something is typed.
    component InputRow: Control {
        id: inputRow
        property alias placeholder: field.placeholderText
        property alias text: field.text
        property alias inputHints: field.inputMethodHints
        signal edited(string text)

        horizontalPadding: 16
        verticalPadding: 4
        contentItem: TextField {
            id: field
            objectName: "input"
            Accessible.name: inputRow.placeholder
            onTextEdited: inputRow.edited(text)
        }
    }

    // A row's heading: a name in the headline font.
    component Headline: Label {
        Layout.fillWidth: true
        font.pixelSize: 17
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }

    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: page.title
            font.bold: true
            font.pixelSize: 18
            Accessible.ignored: true
            KkLabelRole {}
        }
    }

    BusyIndicator {
        objectName: "refreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        z: 1
        running: friendsScreen.refreshing
        visible: running
        Accessible.name: "Wird aktualisiert"
    }

    Flickable {
        id: scroll
        objectName: "friendsList"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight
        // Pulling beyond the top and letting go loads the state again.
        boundsBehavior: Flickable.DragOverBounds
        enabled: !friendsScreen.busy
        onDragEnded: {
            if (contentY < -72)
                friendsScreen.refresh()
        }
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: scroll.width
            spacing: 8

            Note {
                objectName: "notConfiguredText"
                visible: !friendsScreen.configured
                topPadding: 24
                text: friendsScreen.notConfiguredText
            }
            Note {
                objectName: "notConfiguredHint"
                visible: !friendsScreen.configured
                text: friendsScreen.notConfiguredHint
            }

            KkSection {
                objectName: "setupSection"
                Layout.fillWidth: true
                visible: friendsScreen.configured && !friendsScreen.hasState
                header: "Freunde-Profil"

                InputRow {
                    objectName: "nameField"
                    placeholder: "Anzeigename"
                    text: friendsScreen.name
                    onEdited: (text) => friendsScreen.name = text
                }
                ActionButton {
                    objectName: "registerButton"
                    text: "Profil anlegen"
                    font.weight: Font.DemiBold
                    enabled: friendsScreen.canRegister
                    onClicked: friendsScreen.registerProfile()
                }
            }

            KkSection {
                objectName: "codeSection"
                Layout.fillWidth: true
                visible: friendsScreen.hasState
                header: "Dein Freundescode"

                TextEdit {
                    objectName: "codeText"
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 10
                    bottomPadding: 4
                    readOnly: true
                    selectByMouse: true
                    text: friendsScreen.displayCode
                    font.family: "monospace"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: Material.foreground
                    selectionColor: KostkladdeColors.accent
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    implicitHeight: qrFrame.visible ? qrFrame.height + 16 : 0
                    // White all round, so that scanners find the symbol in dark mode too.
                    Rectangle {
                        id: qrFrame
                        objectName: "qrCode"
                        visible: qrCode.available
                        x: 16
                        y: 8
                        width: 160 + 2 * 12
                        height: width
                        color: "white"
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "QR-Code zum Hinzufügen als Freund"
                        KkQrCode {
                            id: qrCode
                            x: 12
                            y: 12
                            width: 160
                            height: 160
                            text: friendsScreen.qrText
                        }
                    }
                }
                ActionButton {
                    objectName: "shareCodeButton"
                    text: "Code teilen"
                    icon.source: Qt.resolvedUrl("../icons/square.and.arrow.up.svg")
                    onClicked: {
                        friendsScreen.shareCode()
                        copiedTimer.restart()
                    }
                }
                Note {
                    objectName: "copiedText"
                    visible: text.length > 0
                    topPadding: 0
                    text: friendsScreen.copiedText
                    Timer {
                        id: copiedTimer
                        interval: 2500
                        onTriggered: friendsScreen.clearCopied()
                    }
                }
            }

            KkSection {
                objectName: "addSection"
                Layout.fillWidth: true
                visible: friendsScreen.hasState
                header: "Freund hinzufügen"

                InputRow {
                    objectName: "codeField"
                    placeholder: "Freundescode eingeben"
                    inputHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                    text: friendsScreen.code
                    onEdited: (text) => friendsScreen.code = text
                }
                ActionButton {
                    objectName: "inviteButton"
                    text: "Anfrage senden"
                    font.weight: Font.DemiBold
                    enabled: friendsScreen.canInvite
                    onClicked: friendsScreen.invite()
                }
                ActionButton {
                    objectName: "scanButton"
                    text: "QR-Code scannen"
                    icon.source: Qt.resolvedUrl("../icons/qrcode.viewfinder.svg")
                    onClicked: friendsScreen.scanning = true
                }
            }

            KkSection {
                objectName: "requestsSection"
                Layout.fillWidth: true
                visible: friendsScreen.hasState
                header: "Freundesanfragen"

                Note {
                    visible: requestRows.count === 0
                    text: friendsScreen.noRequestsText
                }
                Repeater {
                    id: requestRows
                    model: friendsScreen.requests
                    delegate: Control {
                        id: requestRow
                        required property var model
                        objectName: "requestRow"
                        horizontalPadding: 16
                        verticalPadding: 10
                        contentItem: ColumnLayout {
                            spacing: 8
                            Headline {
                                text: requestRow.model.name
                            }
                            RowLayout {
                                spacing: 12
                                KkProminentButton {
                                    objectName: "acceptButton"
                                    text: "Annehmen"
                                    onClicked: friendsScreen.respond(requestRow.model.id, true)
                                }
                                Button {
                                    objectName: "declineButton"
                                    text: "Ablehnen"
                                    flat: false
                                    highlighted: false
                                    font.capitalization: Font.MixedCase
                                    Material.background: "transparent"
                                    Material.foreground: KostkladdeColors.accent
                                    Accessible.name: text
                                    onClicked: friendsScreen.respond(requestRow.model.id, false)
                                    background: Rectangle {
                                        implicitHeight: 36
                                        radius: 4
                                        y: 6
                                        height: parent.height - 12
                                        color: "transparent"
                                        border.width: 1
                                        border.color: KostkladdeColors.accent
                                    }
                                }
                            }
                        }
                    }
                }
            }

            KkSection {
                objectName: "friendsSection"
                Layout.fillWidth: true
                visible: friendsScreen.hasState
                header: "Freunde"

                Note {
                    visible: friendRows.count === 0
                    text: friendsScreen.noFriendsText
                }
                Repeater {
                    id: friendRows
                    model: friendsScreen.friends
                    delegate: Label {
                        required property var model
                        objectName: "friendRow"
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 12
                        bottomPadding: 12
                        text: model.name
                        elide: Text.ElideRight
                    }
                }
            }

            KkSection {
                objectName: "inboxSection"
                Layout.fillWidth: true
                visible: friendsScreen.hasState
                header: "Rezept-Posteingang"

                Note {
                    visible: inboxRows.count === 0
                    text: friendsScreen.emptyInboxText
                }
                Repeater {
                    id: inboxRows
                    model: friendsScreen.inbox
                    delegate: Control {
                        id: inboxRow
                        required property var model
                        objectName: "inboxRow"
                        horizontalPadding: 16
                        verticalPadding: 10
                        contentItem: ColumnLayout {
                            spacing: 8
                            Headline {
                                text: inboxRow.model.name
                            }
                            Label {
                                Layout.fillWidth: true
                                text: inboxRow.model.detail
                                color: KostkladdeColors.muted
                                elide: Text.ElideRight
                            }
                            ActionButton {
                                objectName: "saveButton"
                                leftPadding: 0
                                text: "In meine Rezepte übernehmen"
                                onClicked: friendsScreen.save(inboxRow.model.id)
                            }
                        }
                    }
                }
            }

            Note {
                objectName: "noticeText"
                visible: friendsScreen.hasNotice
                text: friendsScreen.notice
            }
            Item { implicitHeight: 16 }
        }
    }

    BarcodeScannerSheet {
        objectName: "friendScannerSheet"
        mode: 1
        readonly property bool wanted: friendsScreen.scanning
        onWantedChanged: wanted ? open() : close()
        onScanned: (code) => friendsScreen.takeScanned(code)
        onReset: friendsScreen.scanning = false
    }
}
