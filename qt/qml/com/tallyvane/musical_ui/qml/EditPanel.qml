import QtQuick
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// The edit panel under the timeline: the edit bar above the playlist, the marker list and the event list.
// This form carries the panel's frame, its contract with the main window (the tool signals, the edit bar
// "editBar" with its save and share signals, the permission switch) and empty lists; the editing
// controllers that fill it are not part of this window yet. The middle pane holds the marker list and,
// when `showMixer` (which also selects it), the mixer behind the tab "Mixer  ".
Item {
    id: root

    property alias songListControl: songList
    property alias markerListControl: markerList
    property alias eventListControl: eventList
    property alias editBarControl: editBar
    property alias logVersionText: versionLabel.text
    property bool sfxEnable: false
    property bool oscEnable: true
    property bool showMixer: false
    property alias mixerControl: mixerView
    // The middle pane's tab: 0 the marker list, 1 the mixer.
    property int markerPaneIndex: 0

    signal markerSelected(int index)
    signal caesuraButtonPressed()
    signal cutButtonPressed()
    signal markerButtonPressed()
    signal skipButtonPressed()
    signal vampButtonPressed()
    signal oscButtonPressed()
    signal transposeButtonPressed()
    signal tempoButtonPressed()
    signal repeatButtonPressed()
    signal clickButtonPressed()
    signal primarySFXButtonPressed()
    signal ambientSFXButtonPressed()
    signal editSelectedMarkerItem()
    signal editSelectedEventItem()
    signal songIndexChanged()

    function setAdminPermission(admin: bool) {
        editBar.enabled = admin
    }

    onShowMixerChanged: markerPaneIndex = showMixer ? 1 : 0
    Component.onCompleted: markerPaneIndex = showMixer ? 1 : 0

    RiduTheme { id: theme }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        Item {
            id: editBar
            objectName: "editBar"
            Layout.fillWidth: true
            Layout.rightMargin: 15
            Layout.preferredHeight: 56
            enabled: false

            signal saveButton()
            signal shareButton()

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: 80
                horizontalAlignment: Text.AlignRight
                text: qsTr("Controls")
                color: theme.default_text_color
                font.pixelSize: 12
                font.bold: true
                opacity: editBar.enabled ? 1.0 : 0.4
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 6

            Repeater {
                model: [
                    { title: qsTr("Playlist"), name: "songList" },
                    { title: "", name: "markerPane" },
                    { title: qsTr("Event List"), name: "eventList" }
                ]

                Rectangle {
                    id: pane
                    required property var modelData
                    objectName: modelData.name + "Pane"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    color: theme.light_background_color
                    border.color: theme.light_border_color

                    Rectangle {
                        id: header
                        width: parent.width
                        height: 30
                        color: theme.default_bg_color
                        visible: pane.modelData.title !== ""

                        Text {
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: pane.modelData.title
                            color: theme.tab_selected_text_color
                            font: theme.heavy_label
                        }
                    }

                    Component.onCompleted: if (modelData.name === "markerPane") markerPane.parent = pane
                }
            }
        }
    }

    // The middle pane's content: its tabs over a stack of the marker list and the mixer. Placed into the
    // pane once the pane exists.
    Item {
        id: markerPane
        objectName: "markerPane"
        anchors.fill: parent

        CustomTabBar {
            id: markerTabs
            objectName: "markerPaneTabs"
            width: parent.width
            currentIndex: root.markerPaneIndex

            CustomTabButton {
                objectName: "markerListTab"
                text: qsTr("Marker List")
                toolTip.text: qsTr("Reference markers pre-set to match the score")
                onClicked: root.markerPaneIndex = 0
            }
            CustomTabButton {
                objectName: "mixerTab"
                text: qsTr("Mixer  ")
                source: "qrc:/images/mixer.svg"
                toolTip.text: qsTr("Control individual output streams")
                visible: root.showMixer
                width: visible ? Math.floor(contentItem.implicitWidth * 1.3) : 0
                onClicked: root.markerPaneIndex = 1
            }
        }

        StackLayout {
            objectName: "markerPaneStack"
            anchors.top: markerTabs.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            currentIndex: root.markerPaneIndex

            Item {
                objectName: "markerListPage"
            }

            MixerView {
                id: mixerView
                objectName: "mixerView"
            }
        }
    }

    // The lists: what the list controllers drive. Each lies over its pane.
    ListView {
        id: songList
        objectName: "songList"
        visible: false
    }
    ListView {
        id: markerList
        objectName: "markerList"
        visible: false
    }
    ListView {
        id: eventList
        objectName: "eventList"
        visible: false
    }

    Text {
        id: versionLabel
        objectName: "logVersion"
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 56 + 6 + 8
        text: qsTr("Log v0.0")
        color: theme.default_text_color
        font: theme.small_font
    }
}
