import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// "SFX Manager": the effect library's source files at the left, the show's sound-effect instances at the
// right, previews and the Create, Edit and Delete requests. It keeps only the selections and the list of
// running previews; rows come from the controller's models (roles "sfxid"/"displayname" and
// "eventId"/"summary"/"isReady") and every action leaves as a signal.
//
// The instance selection follows the user only (clicks and arrow keys): a refresh of the instance model
// never selects a row by itself, so Edit and Delete stay off until the user picks an instance.
Window {
    id: root

    property alias availableSoundEffectsModel: sourceList.model
    property alias soundEffectInstancesModel: instanceList.model
    property string selectedSfxEffectId: ""
    property string selectedSfxInstanceEventId: ""
    // Event ids of the running previews, in the order they started. Always replaced as a whole, so that every
    // binding that reads it is evaluated again.
    property var playing: []

    signal playSfx(string eventId)
    signal stopSfx(string eventId)
    signal soundEffectSelected(var index)
    signal addSoundEffectInstanceClicked(string effectId)
    signal editSoundEffectInstanceClicked(string eventId)
    signal deleteSoundEffectInstanceClicked(string eventId)
    signal sfxFinished(string eventId)
    signal playStateUpdated()

    function playingContains(eventId) {
        return root.playing.indexOf(eventId) !== -1
    }

    function addToPlaying(eventId) {
        root.playing = root.playing.concat([eventId])
        root.playStateUpdated()
    }

    function removeFromPlaying(eventId) {
        root.playing = root.playing.filter(id => id !== eventId)
        root.playStateUpdated()
    }

    function enableModificationButtons() {
        return root.selectedSfxInstanceEventId !== "" && root.playing.length === 0
    }

    function enableCreationButton() {
        return root.playing.length === 0 && sourceList.count > 0
    }

    // The play button of a row: stops a running preview, else starts one.
    function togglePreview(eventId) {
        if (root.playingContains(eventId)) {
            root.stopSfx(eventId)
            root.removeFromPlaying(eventId)
        } else {
            root.playSfx(eventId)
            root.addToPlaying(eventId)
        }
    }

    function requestAdd() {
        root.addSoundEffectInstanceClicked(root.selectedSfxEffectId)
        root.playStateUpdated()
    }

    function requestEdit(eventId) {
        if (eventId === "")
            return
        root.stopSfx(eventId)
        root.editSoundEffectInstanceClicked(eventId)
        root.playStateUpdated()
    }

    function requestDelete() {
        const eventId = root.selectedSfxInstanceEventId
        if (eventId === "")
            return
        root.stopSfx(eventId)
        root.deleteSoundEffectInstanceClicked(eventId)
        root.selectedSfxInstanceEventId = ""
        root.playStateUpdated()
    }

    // The user made `row` the current instance row.
    function selectInstanceRow(row) {
        instanceList.currentIndex = row
        const item = instanceList.currentItem
        root.selectedSfxInstanceEventId = item ? item.eventId : ""
        root.playStateUpdated()
    }

    minimumWidth: 640
    minimumHeight: 480
    width: 800
    height: 600
    title: qsTr("SFX Manager")
    visible: true
    color: theme.dark_background_color

    // A preview that ends by itself leaves the list, whatever rows are shown now.
    onSfxFinished: (eventId) => {
        if (root.playingContains(eventId))
            root.removeFromPlaying(eventId)
    }

    RiduTheme { id: theme }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        focus: true

        Keys.onEscapePressed: root.close()
        Keys.onReturnPressed: root.close()
        Keys.onEnterPressed: root.close()

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 15
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 10

                ColumnLayout {
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Layout.preferredWidth: root.width * 0.4
                    spacing: 5

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("SFX Source Files")
                        font.pixelSize: 16
                        color: theme.light_text_color
                        horizontalAlignment: Text.AlignHCenter
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        color: theme.default_bg_color

                        BasicBevel {}

                        ListView {
                            id: sourceList
                            objectName: "sourceList"
                            anchors.fill: parent
                            anchors.margins: 1
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            keyNavigationWraps: false
                            highlightMoveDuration: 0
                            KeyNavigation.tab: instanceList
                            KeyNavigation.backtab: closeButton

                            ScrollBar.vertical: CustomScrollBar { id: sourceScroll }

                            onCurrentIndexChanged: {
                                root.selectedSfxEffectId = currentItem ? currentItem.sfxid : ""
                                root.soundEffectSelected(currentIndex)
                                root.selectedSfxInstanceEventId = ""
                                sourceList.forceActiveFocus()
                                root.playStateUpdated()
                            }

                            Keys.onSpacePressed: (event) => {
                                if (!event.isAutoRepeat)
                                    root.requestAdd()
                                event.accepted = true
                            }

                            delegate: Rectangle {
                                id: sourceRow

                                required property int index
                                required property string sfxid
                                required property string displayname

                                width: sourceList.width - sourceScroll.width
                                height: 40
                                color: ListView.isCurrentItem ? Qt.lighter(theme.default_bg_color, 1.3)
                                                              : "transparent"

                                FocusHighlight {
                                    anchors.fill: parent
                                    visible: sourceRow.ListView.isCurrentItem && sourceList.activeFocus
                                }

                                Text {
                                    id: sourceName
                                    x: 10
                                    width: parent.width - 20
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: sourceRow.displayname
                                    font: theme.default_font
                                    color: "white"
                                    elide: Text.ElideRight
                                }

                                MouseArea {
                                    id: sourceArea
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    onClicked: sourceList.currentIndex = sourceRow.index
                                    onDoubleClicked: {
                                        sourceList.currentIndex = sourceRow.index
                                        root.requestAdd()
                                    }
                                }

                                RiduToolTip {
                                    text: sourceRow.displayname
                                    visible: sourceArea.containsMouse && sourceName.truncated
                                    delay: 1000
                                    timeout: 5000
                                }
                            }
                        }

                        Rectangle {
                            anchors.fill: parent
                            color: "transparent"
                            border.width: 2
                            border.color: theme.default_selected_color_intense
                            opacity: 0.7
                            visible: sourceList.activeFocus
                        }
                    }
                }

                ColumnLayout {
                    id: rightColumn
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Layout.preferredWidth: root.width * 0.6
                    spacing: 5

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Instances")
                        font.pixelSize: 16
                        color: theme.light_text_color
                        horizontalAlignment: Text.AlignHCenter
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        color: theme.default_bg_color

                        BasicBevel {}

                        ListView {
                            id: instanceList
                            objectName: "instanceList"

                            anchors.fill: parent
                            anchors.margins: 1
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            keyNavigationWraps: false
                            highlightMoveDuration: 0
                            currentIndex: -1

                            ScrollBar.vertical: CustomScrollBar { id: instanceScroll }

                            // The row the arrows move from: none while no instance is selected.
                            readonly property int selectedRow: root.selectedSfxInstanceEventId === "" ? -1
                                                                                                    : currentIndex

                            Keys.onUpPressed: (event) => {
                                if (instanceList.selectedRow > 0)
                                    root.selectInstanceRow(instanceList.selectedRow - 1)
                                event.accepted = true
                            }
                            Keys.onDownPressed: (event) => {
                                if (instanceList.selectedRow < instanceList.count - 1)
                                    root.selectInstanceRow(instanceList.selectedRow + 1)
                                event.accepted = true
                            }
                            Keys.onSpacePressed: (event) => {
                                if (!event.isAutoRepeat && root.selectedSfxInstanceEventId !== "")
                                    root.requestEdit(root.selectedSfxInstanceEventId)
                                event.accepted = true
                            }

                            delegate: Rectangle {
                                id: instanceRow

                                required property int index
                                required property string eventId
                                required property string summary
                                required property bool isReady
                                readonly property bool selected: eventId !== ""
                                                                 && eventId === root.selectedSfxInstanceEventId

                                width: instanceList.width - instanceScroll.width
                                height: 40
                                color: selected ? Qt.lighter(theme.default_bg_color, 1.3) : "transparent"

                                FocusHighlight {
                                    anchors.fill: parent
                                    visible: instanceRow.selected && instanceList.activeFocus
                                }

                                RowLayout {
                                    anchors.fill: parent
                                    anchors.margins: 5
                                    spacing: 8

                                    Text {
                                        text: instanceRow.eventId
                                        font.pixelSize: 12
                                        color: "gray"
                                    }
                                    Text {
                                        id: summaryText
                                        Layout.fillWidth: true
                                        text: instanceRow.summary
                                        font: theme.default_font
                                        color: "white"
                                        elide: Text.ElideRight
                                    }
                                    SfxPlayButton {
                                        id: playButton
                                        objectName: "playButton"
                                        Layout.preferredWidth: 24
                                        Layout.preferredHeight: 24
                                        playing: root.playingContains(instanceRow.eventId)
                                        buttonManagesState: false

                                        MouseArea {
                                            objectName: "playArea"
                                            anchors.fill: parent
                                            onClicked: root.togglePreview(instanceRow.eventId)
                                        }
                                    }
                                }

                                // The left three quarters select; the rest holds the play button.
                                MouseArea {
                                    id: selectArea
                                    objectName: "selectArea"
                                    width: parent.width * 3 / 4
                                    height: parent.height
                                    hoverEnabled: true
                                    onClicked: {
                                        if (instanceRow.selected)
                                            return
                                        root.selectInstanceRow(instanceRow.index)
                                        instanceList.forceActiveFocus()
                                    }
                                    onDoubleClicked: {
                                        if (instanceRow.selected && root.enableModificationButtons())
                                            root.requestEdit(instanceRow.eventId)
                                    }
                                }

                                RiduToolTip {
                                    text: instanceRow.summary
                                    visible: selectArea.containsMouse && summaryText.truncated
                                    delay: 1000
                                    timeout: 5000
                                }

                                // A row whose file is not loaded yet can be neither selected nor played.
                                Rectangle {
                                    objectName: "notReadyOverlay"
                                    anchors.fill: parent
                                    z: 10
                                    color: "#80000000"
                                    visible: !instanceRow.isReady

                                    MouseArea {
                                        anchors.fill: parent
                                        hoverEnabled: true
                                        acceptedButtons: Qt.AllButtons
                                        onWheel: (wheel) => wheel.accepted = false
                                    }
                                }
                            }
                        }

                        Rectangle {
                            anchors.fill: parent
                            color: "transparent"
                            border.width: 2
                            border.color: theme.default_selected_color_intense
                            opacity: 0.7
                            visible: instanceList.activeFocus
                        }
                    }
                }
            }

            RowLayout {
                Layout.preferredWidth: rightColumn.width
                Layout.maximumWidth: rightColumn.width
                Layout.preferredHeight: 50
                Layout.alignment: Qt.AlignRight
                spacing: 10

                FlatButton {
                    id: createButton
                    objectName: "createButton"
                    text: qsTr("Create")
                    enabled: root.enableCreationButton()
                    onClicked: root.requestAdd()
                }
                FlatButton {
                    id: editButton
                    objectName: "editButton"
                    text: qsTr("Edit")
                    enabled: root.enableModificationButtons()
                    onClicked: root.requestEdit(root.selectedSfxInstanceEventId)
                }
                FlatButton {
                    id: deleteButton
                    objectName: "deleteButton"
                    text: qsTr("Delete")
                    enabled: root.enableModificationButtons()
                    onClicked: root.requestDelete()
                }
                Item { Layout.fillWidth: true }
                FlatButton {
                    id: closeButton
                    objectName: "closeButton"
                    text: qsTr("Close")
                    isDefault: true
                    onClicked: root.close()
                }
            }
        }
    }
}
