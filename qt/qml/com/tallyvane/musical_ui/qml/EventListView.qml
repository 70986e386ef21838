import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The event list: the song's changelog events with their icon, in and out bars, kind and value. Choosing a row
// selects the event everywhere; a double click opens its tool (not for OSC cues while OSC is off).
Item {
    id: root

    property alias model: list.model
    property alias currentIndex: list.currentIndex
    property var headerNames: ["", qsTr("In"), qsTr("Out"), qsTr("Type"), qsTr("Value")]
    property var headerWidths: [0.07, 0.22, 0.22, 0.19, 0.3]
    property bool enableOsc: true
    readonly property int rowHeight: 25
    readonly property int headerHeight: 35
    readonly property real headerWidth: width - 20 - 10

    signal currentItemChanged(int index)
    signal editSelectedItem()

    function iconFor(type) {
        switch (type) {
        case "Caesura": return "qrc:/images/caesura.svg"
        case "Click": return "qrc:/images/click_event.svg"
        case "Cut": return "qrc:/images/cut.svg"
        case "Fermata":
        case "Skip": return "qrc:/images/fermata_event.svg"
        case "Repeat": return "qrc:/images/repeat_event.svg"
        case "Tempo":
        case "TempoScale": return "qrc:/images/tempo_event.svg"
        case "Vamp": return "qrc:/images/vamp_event.svg"
        case "Transpose": return "qrc:/images/transpose_event.svg"
        case "Sfx": return "qrc:/images/sfx.svg"
        case "Ambient Sfx": return "qrc:/images/ambient_audio_event.svg"
        case "OSC": return "qrc:/images/lan.svg"
        default: return ""
        }
    }

    function columnX(column) {
        let x = 5
        for (let i = 0; i < column; ++i) x += root.headerWidths[i] * root.headerWidth
        return x
    }

    RiduTheme { id: theme }

    Rectangle {
        id: header
        width: parent.width
        height: root.headerHeight
        color: theme.default_bg_color

        Repeater {
            model: 5
            Text {
                required property int index
                x: root.columnX(index)
                width: root.headerWidths[index] * root.headerWidth
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: root.headerNames[index]
                color: theme.default_text_header_color
                font: theme.small_font
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: theme.bevel_dark_color }
        Rectangle { anchors.top: parent.bottom; width: parent.width; height: 1; color: theme.bevel_light_color }
    }

    ListView {
        id: list
        objectName: "eventListView"
        anchors.top: header.bottom
        anchors.topMargin: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 250
        highlight: Rectangle { color: theme.default_selected_color }
        ScrollBar.vertical: CustomScrollBar { policy: ScrollBar.AlwaysOn }
        onCurrentIndexChanged: root.currentItemChanged(currentIndex)

        delegate: Item {
            id: row
            required property int index
            required property string type
            required property var model
            width: ListView.view.width
            height: root.rowHeight

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    // A new current row reports itself (onCurrentIndexChanged); the current one again here.
                    const unchanged = list.currentIndex === row.index
                    list.currentIndex = row.index
                    if (unchanged) root.currentItemChanged(row.index)
                }
                onDoubleClicked: {
                    if (row.type === "OSC" && !root.enableOsc) return
                    root.editSelectedItem()
                }
            }
            Image {
                x: root.columnX(0)
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                sourceSize: Qt.size(16, 16)
                source: root.iconFor(row.type)
            }
            Repeater {
                model: ["in", "out", "type", "count"]
                Text {
                    required property int index
                    required property string modelData
                    x: root.columnX(index + 1)
                    width: root.headerWidths[index + 1] * root.headerWidth
                    height: row.height
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: row.model[modelData] !== undefined ? row.model[modelData] : ""
                    color: "white"
                    font: theme.small_font
                }
            }
        }
    }
}
