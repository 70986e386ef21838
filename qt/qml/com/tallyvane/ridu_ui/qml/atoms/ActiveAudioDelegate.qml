import QtQuick
import com.tallyvane.ridu_ui

// One running audio player in a list: a pin, the name over the time played, a seek area and a play/stop
// glyph. It reads its model row, `row` (the delegate's `model`; roles "id", "name", "isPlaying", "duration"
// in seconds, "progress" 0 to 1, "isPinned"), and writes "progress" and "isPinned" back to it; playing and
// stopping leave as signals. Without a row it shows an empty entry.
Item {
    id: root

    property var row: null
    property Item background: middle
    property RiduTheme theme: RiduTheme {}

    readonly property int playerId: root.rowValue("id", -1)
    readonly property string name: root.rowValue("name", "")
    readonly property bool isPlaying: root.rowValue("isPlaying", false)
    readonly property real duration: root.rowValue("duration", 0)
    readonly property real progress: root.rowValue("progress", 0)
    readonly property bool isPinned: root.rowValue("isPinned", false)

    signal playTrack(int playerId)
    signal stopTrack(int playerId, bool isUrgent)
    signal setPosition(int playerId, real position)

    function rowValue(role, fallback) {
        const value = root.row ? root.row[role] : undefined
        return value === undefined || value === null ? fallback : value
    }

    // Seconds as minutes and two-digit seconds: 187 -> "3:07".
    function formatTime(time) {
        const whole = Math.max(0, Math.floor(Number(time) || 0))
        const seconds = whole % 60
        return Math.floor(whole / 60) + ":" + (seconds < 10 ? "0" : "") + seconds
    }

    function toggleIsPlaying() {
        if (root.isPlaying)
            root.stopTrack(root.playerId, false)
        else
            root.playTrack(root.playerId)
    }

    // A click at fraction p of the seek area: within a second of either end it snaps to that end.
    function seekTo(p) {
        if (root.duration <= 0)
            return
        const t = p * root.duration
        const position = t < 1 ? 0 : (root.duration - t < 1 ? 1 : p)
        if (root.row)
            root.row.progress = position
        root.setPosition(root.playerId, position)
    }

    implicitWidth: 300
    implicitHeight: 48

    Item {
        id: pin
        objectName: "pinButton"
        width: 48
        height: 48
        anchors.verticalCenter: parent.verticalCenter

        Image {
            id: pinIcon
            objectName: "pinIcon"
            anchors.centerIn: parent
            width: 20
            height: 20
            sourceSize: Qt.size(20, 20)
            source: "qrc:/images/keep.svg"
            visible: !pinOverlay.visible
        }

        IconOverlay {
            id: pinOverlay
            objectName: "pinOverlay"
            anchors.fill: pinIcon
            source: pinIcon
            color: "#5a5a5a"
        }

        MouseArea {
            id: pinArea
            objectName: "pinArea"
            anchors.fill: parent
            hoverEnabled: true
            onEntered: if (root.isPinned) pinIcon.source = "qrc:/images/keep_off.svg"
            onExited: pinIcon.source = "qrc:/images/keep.svg"
            onClicked: {
                if (root.row)
                    root.row.isPinned = !root.isPinned
                if (pinIcon.source.toString() === "qrc:/images/keep_off.svg")
                    pinIcon.source = "qrc:/images/keep.svg"
                pinOverlay.visible = !pinOverlay.visible
            }
        }
    }

    Item {
        id: middle
        objectName: "seekArea"
        anchors.left: pin.right
        anchors.right: playArea.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Rectangle {
            objectName: "progressBar"
            width: root.progress * middle.width
            height: parent.height
            color: "#10FFFFFF"
        }

        Column {
            anchors.fill: parent
            anchors.margins: 5

            Text {
                objectName: "nameText"
                width: parent.width
                text: root.name === "" ? qsTr("Name not set") : root.name
                color: root.theme.light_text_color
                font.pixelSize: root.theme.default_font.pixelSize
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
            Text {
                objectName: "timeText"
                width: parent.width
                text: root.duration <= 0 ? "0:00 / 0:00"
                                         : root.formatTime(root.progress * root.duration) + " / "
                                           + root.formatTime(root.duration)
                color: root.theme.default_text_color
                font.pixelSize: root.theme.small_font.pixelSize
                horizontalAlignment: Text.AlignHCenter
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: (mouse) => root.seekTo(mouse.x / middle.width)
        }
    }

    Item {
        id: playArea
        objectName: "playArea"
        width: 40
        height: 40
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter

        SfxPlayButton {
            anchors.centerIn: parent
            width: 28
            height: 28
            playing: root.isPlaying
            buttonManagesState: false
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.toggleIsPlaying()
        }
    }
}
