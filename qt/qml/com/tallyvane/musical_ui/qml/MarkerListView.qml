import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The marker list: the song's reference markers with their bar locations, in time order; the last marker the
// playhead passed is shaded. A click seeks there (through the edit panel), a double click edits the marker.
Item {
    id: root

    property alias model: list.model
    property alias currentIndex: list.currentIndex
    property int passedIndex: -1
    property int marker_loc_col_width: 100
    readonly property int rowHeight: 25
    readonly property int headerHeight: 35

    signal currentItemChanged(int index)
    signal editSelectedItem()
    signal itemClicked()

    RiduTheme { id: theme }

    Rectangle {
        id: header
        width: parent.width
        height: root.headerHeight
        color: theme.default_bg_color

        Text { x: 10; anchors.verticalCenter: parent.verticalCenter; text: qsTr("Marker Name"); color: theme.default_text_header_color; font: theme.small_font }
        Text { x: parent.width - root.marker_loc_col_width - 12; anchors.verticalCenter: parent.verticalCenter; text: qsTr("Location"); color: theme.default_text_header_color; font: theme.small_font }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: theme.bevel_dark_color }
        Rectangle { anchors.top: parent.bottom; width: parent.width; height: 1; color: theme.bevel_light_color }
    }

    ListView {
        id: list
        objectName: "markerListView"
        anchors.top: header.bottom
        anchors.topMargin: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 250
        highlight: Rectangle { color: Qt.lighter(theme.default_selected_color, 1.1) }
        ScrollBar.vertical: CustomScrollBar { policy: ScrollBar.AlwaysOn }
        onCurrentIndexChanged: root.currentItemChanged(currentIndex)

        delegate: Item {
            id: row
            required property int index
            required property string name
            required property string location
            width: ListView.view.width
            height: root.rowHeight

            Rectangle {
                anchors.fill: parent
                visible: row.index === root.passedIndex && row.index !== list.currentIndex
                color: Qt.darker(theme.default_selected_color, 1.3)
            }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onClicked: {
                    // A new current row reports itself (onCurrentIndexChanged); the current one again here.
                    const unchanged = list.currentIndex === row.index
                    list.currentIndex = row.index
                    root.itemClicked()
                    if (unchanged) root.currentItemChanged(row.index)
                }
                onDoubleClicked: root.editSelectedItem()
            }
            Text {
                id: nameText
                x: 10
                width: parent.width - root.marker_loc_col_width - 30
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: row.name
                color: "white"
                font: theme.small_font
                HoverHandler { id: nameHover }
                RiduToolTip { visible: nameText.truncated && nameHover.hovered; delay: 1000; timeout: 5000; text: row.name }
            }
            Text {
                id: locationText
                x: parent.width - root.marker_loc_col_width - 12
                width: root.marker_loc_col_width
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: row.location
                color: "white"
                font: theme.small_font
                HoverHandler { id: locationHover }
                RiduToolTip { visible: locationText.truncated && locationHover.hovered; delay: 1000; timeout: 5000; text: row.location }
            }
        }
    }
}
