import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// The main window: menu and mode tabs, transport bar, status banner and corner logo, then the timeline over
// the edit panel, or the score. It relays its children's signals as its own, turns the player's state
// signals into button states and refuses to close: its controller asks the user first.
ApplicationWindow {
    id: root

    property alias statusBannerControl: banner
    property alias key: banner.key
    property alias tempo: banner.tempo
    property alias meter: banner.meter
    property alias transpose: banner.transpose
    property alias tempoScale: banner.tempoScale
    property alias beat: banner.beat
    property alias measure: banner.measure
    property alias songTitle: banner.songTitle
    property alias flowControlLabel: banner.flowControlLabel
    property alias flowControlValue: banner.flowControlValue
    property alias flowControlBackgroundColor: banner.flowControlBackgroundColor
    property alias volumeLevelPercent: banner.volumeLevelPercent
    property alias highlightContinueButton: playControl.highlightContinueButton
    property alias mixerControl: editPanel.mixerControl
    property alias aboutWindow: menuControl.aboutWindow
    property alias menu: menuControl
    property url albumArtImageUrl: ""
    property alias albumArtImageControl: banner.albumArtImageControl
    property alias showAlbumArtImage: banner.showAlbumArt
    property alias cornerLogoSource: cornerLogo.source
    property alias editPanelControl: editPanel
    property alias timelineControl: timelineFrame.timelineControl
    property alias timelineEditControl: timelineFrame
    // The score view, built when the Score tab is first chosen and kept from then on; null before.
    readonly property Item scoreControl: scoreLoader.item
    property alias playControl: playControl
    property alias jumpToBarControl: jumpToBarPopup
    property int marginSize: 15
    property bool sfxPermissions: false
    property bool sfxEnable: false
    property bool oscEnable: true
    property bool showFade: true
    property bool showScore: false
    property bool showMixer: false

    signal play()
    signal stop()
    signal pause()
    signal fade(fadeTimeMs: int)
    signal continueFlow()
    signal nextSong()
    signal prevSong()
    signal jumpToBar(barNum: string)
    signal stopped()
    signal playStarted()
    signal paused()
    signal fading()
    signal jumpToBarResult(bool success)
    signal changelogManagerOpened()
    signal outputPathsOpened()
    signal setAdminPermission(bool admin)
    signal getLatestLogClicked()
    signal caesuraButtonPressed(int start)
    signal markerButtonPressed(int start)
    signal skipButtonPressed(int start, int end)
    signal vampButtonPressed(int start, int end)
    signal oscButtonPressed(int start)
    signal cutButtonPressed(int start, int end)
    signal transposeButtonPressed(int start, int end)
    signal tempoButtonPressed(int start, int end)
    signal repeatButtonPressed(int start, int end)
    signal clickButtonPressed(int start, int end)
    signal primarySFXButtonPressed(int start)
    signal ambientSFXButtonPressed(int start, int end)
    signal songIndexChanged()

    // The selection's ends in ticks.
    function getSelectionStart() {
        const timeline = root.timelineControl
        return timeline.calculateScaledPosition(timeline.selectionStart * timeline.viewScale)
    }

    function getSelectionEnd() {
        const timeline = root.timelineControl
        return timeline.calculateScaledPosition(timeline.selectionEnd * timeline.viewScale)
    }

    function setSelectionStart(tickValue) {
        root.timelineControl.setSelectionStart(tickValue)
    }

    function setSelectionEnd(tickValue) {
        root.timelineControl.setSelectionEnd(tickValue)
    }

    function startJumpToBar() {
        jumpToBarPopup.open()
    }

    // Where a tool opens, in ticks: the selection when there is one, else the playhead.
    function toolStart() {
        return root.timelineControl.selectionActive ? root.getSelectionStart() : root.playheadTicks()
    }

    function toolEnd() {
        return root.timelineControl.selectionActive ? root.getSelectionEnd() : root.playheadTicks()
    }

    function playheadTicks() {
        const timeline = root.timelineControl
        return timeline.calculateScaledPosition(timeline.playheadItem.basePos * timeline.viewScale)
    }

    title: "Pal|lado"
    minimumWidth: 1366
    minimumHeight: 768
    width: 1366
    height: 768
    visible: true
    color: theme.default_bg_color

    onPlayStarted: {
        playControl.stopToggled = true
        playControl.pauseEnabled = true
        playControl.pauseToggled = false
        playControl.fadeEnabled = true
    }
    onStopped: {
        playControl.stopToggled = false
        playControl.pauseEnabled = false
        playControl.pauseToggled = false
        playControl.fadeEnabled = false
    }
    onPaused: {
        playControl.pauseToggled = true
        playControl.fadeEnabled = false
    }
    onFading: {
        playControl.stopToggled = true
        playControl.pauseEnabled = true
        playControl.pauseToggled = false
        playControl.fadeEnabled = false
    }
    onJumpToBarResult: (success) => jumpToBarPopup.result(success)
    onSetAdminPermission: (admin) => {
        editPanel.setAdminPermission(admin)
        menuControl.setAdminPermission(admin)
    }
    // The controller hears of the close through closing() and decides.
    onClosing: function(close) { close.accepted = false }

    RiduTheme { id: theme }

    // Keystrokes that no control takes.
    Item {
        id: keys
        objectName: "keyItem"
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Plus) {
                menuControl.zoomIn()
                event.accepted = true
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root.marginSize
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            ResponsiveMenu {
                id: menuControl
                objectName: "menu"
                sfxPermissions: root.sfxPermissions
                onChangelogManagerOpened: root.changelogManagerOpened()
                onOutputPaths: root.outputPathsOpened()
                onGetLatestLogClicked: root.getLatestLogClicked()
                onJumpToBarStart: root.startJumpToBar()
            }

            TabBar {
                id: modeTabs
                objectName: "modeTabs"
                background: Item {}
                onCurrentIndexChanged: if (currentIndex === 1) scoreLoader.active = true

                ModeTabButton {
                    objectName: "musicEditTab"
                    text: qsTr("Music Edit")
                }
                ModeTabButton {
                    objectName: "scoreTab"
                    text: qsTr("Score")
                    visible: root.showScore
                }
            }

            Item { Layout.fillWidth: true }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            // Drawn again only when it changes: during playback the window is drawn for every step of the playhead.
            // The margin takes in the bar's shadow.
            CachedLayer {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: playControl.implicitWidth
                implicitHeight: playControl.implicitHeight
                margin: 12
                backgroundColor: root.color

                PlayControl {
                    id: playControl
                    objectName: "playControl"
                    anchors.fill: parent
                    showFade: root.showFade
                    onPlay: root.play()
                    onStop: root.stop()
                    onPause: root.pause()
                    onFade: (fadeTimeMs) => root.fade(fadeTimeMs)
                    onContinueFlow: root.continueFlow()
                    onNextSong: root.nextSong()
                    onPrevSong: root.prevSong()
                }
            }

            ShowStatusBanner {
                id: banner
                objectName: "statusBanner"
                Layout.fillWidth: true
                albumArtSource: root.albumArtImageUrl
                onBarBeatClicked: root.startJumpToBar()
            }

            Image {
                id: cornerLogo
                objectName: "cornerLogo"
                Layout.preferredWidth: 85
                Layout.preferredHeight: 85
                Layout.alignment: Qt.AlignVCenter
                fillMode: Image.PreserveAspectFit
                sourceSize.width: 170
                sourceSize.height: 170
                source: "qrc:/images/ridu_flat_logo.png"
            }
        }

        StackLayout {
            objectName: "modeStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: modeTabs.currentIndex

            ColumnLayout {
                spacing: 10

                TimeLineEditPanel {
                    id: timelineFrame
                    objectName: "timelineFrame"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    sfxEnable: root.sfxEnable
                }

                // Drawn again only when it changes; the margin takes in the panes' bottom edges.
                CachedLayer {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    margin: 2
                    backgroundColor: root.color

                    EditPanel {
                        id: editPanel
                        objectName: "editPanel"
                        anchors.fill: parent
                        sfxEnable: root.sfxEnable
                        oscEnable: root.oscEnable
                        showMixer: root.showMixer
                        onCaesuraButtonPressed: root.caesuraButtonPressed(root.toolStart())
                        onMarkerButtonPressed: root.markerButtonPressed(root.toolStart())
                        onOscButtonPressed: root.oscButtonPressed(root.toolStart())
                        onPrimarySFXButtonPressed: root.primarySFXButtonPressed(root.toolStart())
                        onSkipButtonPressed: root.skipButtonPressed(root.toolStart(), root.toolEnd())
                        onVampButtonPressed: root.vampButtonPressed(root.toolStart(), root.toolEnd())
                        onCutButtonPressed: root.cutButtonPressed(root.toolStart(), root.toolEnd())
                        onTransposeButtonPressed: root.transposeButtonPressed(root.toolStart(), root.toolEnd())
                        onTempoButtonPressed: root.tempoButtonPressed(root.toolStart(), root.toolEnd())
                        onRepeatButtonPressed: root.repeatButtonPressed(root.toolStart(), root.toolEnd())
                        onClickButtonPressed: root.clickButtonPressed(root.toolStart(), root.toolEnd())
                        onAmbientSFXButtonPressed: root.ambientSFXButtonPressed(root.toolStart(), root.toolEnd())
                        onSongIndexChanged: root.songIndexChanged()
                    }
                }
            }

            // Hidden until its tab is chosen, so not built for the first frame.
            Loader {
                id: scoreLoader
                objectName: "scoreLoader"
                active: false

                sourceComponent: ScoreView {
                    objectName: "scoreView"
                }
            }
        }
    }

    JumpToBar {
        id: jumpToBarPopup
        objectName: "jumpToBar"
        onOk: root.jumpToBar(jumpToBarPopup.barNum)
    }
}
