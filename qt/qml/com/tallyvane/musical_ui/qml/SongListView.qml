import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The playlist: number, attacca state icon and name of every song. Choosing a row loads the song; clicking the
// state icon steps the song's attacca state.
Item {
    id: root

    property alias model: list.model
    property alias currentIndex: list.currentIndex
    readonly property int stateColumnWidth: 60
    readonly property int numberColumnWidth: 45
    readonly property int rowHeight: 25
    readonly property int headerHeight: 35

    signal currentItemChanged(int index)
    signal attaccaStateChanged(string song_number)

    RiduTheme { id: theme }

    Rectangle {
        id: header
        width: parent.width
        height: root.headerHeight
        color: theme.default_bg_color

        Row {
            anchors.verticalCenter: parent.verticalCenter
            Text { width: root.numberColumnWidth; horizontalAlignment: Text.AlignHCenter; text: qsTr("#"); color: theme.default_text_header_color; font: theme.small_font }
            Text { width: root.stateColumnWidth; horizontalAlignment: Text.AlignHCenter; text: qsTr("State"); color: theme.default_text_header_color; font: theme.small_font }
            Text { text: qsTr("Song Name"); color: theme.default_text_header_color; font: theme.small_font }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: theme.bevel_dark_color }
        Rectangle { anchors.top: parent.bottom; width: parent.width; height: 1; color: theme.bevel_light_color }
    }

    ListView {
        id: list
        objectName: "songListView"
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
            required property string song_number
            required property var status
            required property string song_name
            width: ListView.view.width
            height: root.rowHeight

            MouseArea {
                anchors.fill: parent
                onClicked: list.currentIndex = row.index
            }
            Text {
                x: 0
                width: root.numberColumnWidth
                height: parent.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: row.song_number
                color: "white"
                font: theme.small_font
            }
            Image {
                id: stateIcon
                x: root.numberColumnWidth + (root.stateColumnWidth - width) / 2
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                sourceSize: Qt.size(20, 20)
                source: row.status === "continue" ? "qrc:/images/down.svg"
                        : row.status === "x" ? "qrc:/images/x.svg" : "qrc:/images/check.svg"
                MouseArea {
                    id: stateMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.attaccaStateChanged(row.song_number)
                }
                RiduToolTip {
                    visible: stateMouse.containsMouse
                    delay: 500
                    text: row.status === "continue" ? qsTr("Auto-play next song (attacca)")
                          : row.status === "x" ? qsTr("Skip song") : qsTr("Play song when cued")
                }
            }
            Text {
                x: root.numberColumnWidth + root.stateColumnWidth
                width: parent.width - x - 40
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: row.song_name
                color: "white"
                font: theme.small_font
            }
        }
    }
}
