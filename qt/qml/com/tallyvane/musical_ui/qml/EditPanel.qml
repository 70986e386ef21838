import QtQuick
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// The edit panel under the timeline: the edit bar above three panes (the playlist; the marker list, with the
// mixer behind its own tab "Mixer  " when showMixer, which also selects it; the event list with the
// changelog's version). The editing
// controllers fill the lists and drive the edit bar; the panel relays the tool buttons to the main window.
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

        TimeLineEditorBar {
            id: editBar
            objectName: "editBar"
            Layout.fillWidth: true
            Layout.rightMargin: 15
            Layout.preferredHeight: 56
            enabled: false
            sfxEnable: root.sfxEnable
            enableOsc: root.oscEnable
            onCaesuraButton: root.caesuraButtonPressed()
            onClickButton: root.clickButtonPressed()
            onCutButton: root.cutButtonPressed()
            onSkipButton: root.skipButtonPressed()
            onMarkerButton: root.markerButtonPressed()
            onRepeatButton: root.repeatButtonPressed()
            onTempoScaleButton: root.tempoButtonPressed()
            onTransposeButton: root.transposeButtonPressed()
            onVampButton: root.vampButtonPressed()
            onOscButton: root.oscButtonPressed()
            onPrimarySFXButton: root.primarySFXButtonPressed()
            onAmbientSFXButton: root.ambientSFXButtonPressed()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 6

            // The playlist.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: theme.default_bg_color

                CustomTabBar {
                    id: songTabs
                    width: parent.width
                    currentIndex: 0
                    CustomTabButton {
                        text: qsTr("Playlist")
                        source: "qrc:/images/single_note.svg"
                        toolTip.text: qsTr("List of songs")
                    }
                }
                SongListView {
                    id: songList
                    objectName: "songList"
                    anchors.top: songTabs.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    onCurrentItemChanged: root.songIndexChanged()
                }
                BasicBevel { anchors.fill: parent }
            }

            // The marker list, and the mixer behind its tab.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: theme.default_bg_color

                CustomTabBar {
                    id: markerTabs
                    objectName: "markerPaneTabs"
                    width: parent.width
                    currentIndex: root.markerPaneIndex
                    CustomTabButton {
                        objectName: "markerListTab"
                        text: qsTr("Marker List")
                        source: "qrc:/images/marker.svg"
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
                    id: markerStack
                    objectName: "markerPaneStack"
                    anchors.top: markerTabs.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    currentIndex: root.markerPaneIndex

                    MarkerListView {
                        id: markerList
                        objectName: "markerList"
                        onItemClicked: root.markerSelected(markerList.currentIndex)
                        onEditSelectedItem: root.editSelectedMarkerItem()
                    }

                    MixerView {
                        id: mixerView
                        objectName: "mixerView"
                    }
                }
                BasicBevel { anchors.fill: parent }
            }

            // The event list, with the changelog's version at the right of its tab.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: theme.default_bg_color

                CustomTabBar {
                    id: eventTabs
                    width: parent.width
                    currentIndex: 0
                    CustomTabButton {
                        text: qsTr("Event List")
                        source: "qrc:/images/list.svg"
                        toolTip.text: qsTr("Pre-set and Custom Events. Color coded by function")
                    }
                }
                Text {
                    id: versionLabel
                    objectName: "logVersion"
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: eventTabs.verticalCenter
                    text: qsTr("Log v0.0")
                    color: theme.default_text_color
                    font: theme.small_font
                }
                EventListView {
                    id: eventList
                    objectName: "eventList"
                    anchors.top: eventTabs.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    enableOsc: root.oscEnable
                }
                BasicBevel { anchors.fill: parent }
            }
        }
    }
}
