import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The transport bar: previous, next, stop, play, pause and exit-vamp buttons, and the fade button on a bar
// of its own (a click fades over 3 seconds; press and hold offers other times).
Item {
    id: root

    property alias pauseEnabled: pauseButton.enabled
    property alias pauseToggled: pauseButton.toggled
    property alias stopToggled: stopButton.toggled
    property alias fadeEnabled: fadeButton.enabled
    property alias fadeToggled: fadeButton.toggled
    property bool highlightContinueButton: false
    property bool showFade: true

    signal play()
    signal stop()
    signal pause()
    signal fade(fadeTimeMs: int)
    signal continueFlow()
    signal nextSong()
    signal prevSong()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        spacing: 10

        BubbleButtonBar {
            BubbleButton {
                objectName: "prevButton"
                text: qsTr("Prev")
                imageSource: "qrc:/images/previous.svg"
                toolTip.text: qsTr("Select previous song in playlist")
                onClicked: root.prevSong()
            }
            BubbleButton {
                objectName: "nextButton"
                text: qsTr("Next")
                imageSource: "qrc:/images/next.svg"
                toolTip.text: qsTr("Select next song in playlist")
                onClicked: root.nextSong()
            }
            BubbleButton {
                id: stopButton
                objectName: "stopButton"
                text: qsTr("Stop")
                imageSource: "qrc:/images/stop2.svg"
                colorToggledOn: true
                toolTip.text: qsTr("Stop playback and return playhead to beginning of timeline")
                onClicked: root.stop()
            }
            BubbleButton {
                objectName: "playButton"
                text: qsTr("Play")
                imageSource: "qrc:/images/play.svg"
                toolTip.text: qsTr("Play selected song from playlist / resume playback in timeline")
                onClicked: root.play()
            }
            BubbleButton {
                id: pauseButton
                objectName: "pauseButton"
                text: qsTr("Pause")
                imageSource: "qrc:/images/pause.svg"
                colorToggledOn: true
                enabled: false
                toolTip.text: qsTr("Pause playback and playhead in timeline")
                onClicked: root.pause()
            }
            BubbleButton {
                objectName: "exitVampButton"
                text: qsTr("Exit Vamp")
                imageSource: "qrc:/images/exit-vamp.svg"
                colorToggledOn: true
                toggled: root.highlightContinueButton
                radiant: root.highlightContinueButton
                toolTip.text: qsTr("(1) Resume playback after Caesura (2) Jump to end of Skip (3) Exit a Vamp")
                onClicked: root.continueFlow()
            }
        }

        BubbleButtonBar {
            visible: root.showFade

            BubbleButton {
                id: fadeButton
                objectName: "fadeButton"
                text: qsTr("Fade")
                imageSource: "qrc:/images/fade.svg"
                showDownChevron: true
                enabled: false
                toolTip.text: qsTr("Fade Out Current Song and Move to Next Song (hold for timing options)")
                onClicked: root.fade(3000)
                onPressAndHold: fadeMenu.popup(fadeButton, 0, fadeButton.height)
            }
        }
    }

    CustomContextMenu {
        id: fadeMenu
        objectName: "fadeMenu"

        Action {
            text: qsTr("1 second")
            onTriggered: root.fade(1000)
        }
        Action {
            text: qsTr("3 seconds")
            onTriggered: root.fade(3000)
        }
        Action {
            text: qsTr("5 seconds")
            onTriggered: root.fade(5000)
        }
        Action {
            text: qsTr("7 seconds")
            onTriggered: root.fade(7000)
        }
    }
}
