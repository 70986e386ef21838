import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// One titled list of changelogs with a "Log Version" and a "Modified" column. The model gives the roles
// "version" and "modified"; index is the current row, -1 for none. Clicking a row makes it current and emits
// listHasFocus(isLocal), so the window can clear the other list.
Item {
    id: root

    property string title
    property bool isLocal: false
    property alias model: list.model
    property alias index: list.currentIndex

    signal listHasFocus(bool isLocal)

    function isSelected(): bool {
        return list.currentIndex > -1
    }

    RiduTheme { id: theme }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        Label {
            text: root.title
            font: theme.heavy_label
            color: theme.light_text_color
        }

        Row {
            id: header
            Layout.fillWidth: true
            Label {
                width: header.width * 0.35
                text: qsTr("Log Version")
                color: theme.default_text_header_color
                font: theme.default_font
            }
            Label {
                width: header.width * 0.65
                text: qsTr("Modified")
                color: theme.default_text_header_color
                font: theme.default_font
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: theme.light_background_color
            border.color: theme.light_border_color

            ListView {
                id: list
                objectName: "list"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    objectName: "scrollBar"
                    policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string version
                    required property string modified
                    readonly property bool current: ListView.isCurrentItem

                    width: ListView.view.width
                    height: 30
                    color: current ? theme.default_selected_color_intense_opaque : "transparent"

                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        Label {
                            width: row.width * 0.35
                            height: row.height
                            verticalAlignment: Text.AlignVCenter
                            text: row.version
                            font: theme.default_font
                            color: row.current ? "white" : theme.default_text_color
                        }
                        Label {
                            width: row.width * 0.65
                            height: row.height
                            verticalAlignment: Text.AlignVCenter
                            text: row.modified
                            font: theme.default_font
                            color: row.current ? "white" : theme.default_text_color
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            list.currentIndex = row.index
                            root.listHasFocus(root.isLocal)
                        }
                    }
                }
            }
        }
    }
}
