import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// "Output Paths": the show's output paths with the device of this machine that plays each, and the dialog
// that creates or changes one. The controller sets `model` (an OutputPathsModel: roles "path_name" and
// "path_device_name", invokable PathName and PathDeviceName), `deviceList` and `currentIndex`, and hears the
// requests.
Window {
    id: root

    property alias model: pathList.model
    property int currentIndex: -1
    property alias showOutputPathTool: pathTool.visible
    property var deviceList: []
    // What a path without a device of this machine shows: it plays on the main device, which the path
    // dialog's list offers first under the same name.
    readonly property string defaultDeviceText: qsTr("(default)")

    signal newOutputPath()
    signal editOutputPath()
    signal deleteOutputPath()
    signal closeWindow()
    signal createPathRequest(string pathName, string pathDevice)
    signal changePathRequest(string pathName, string pathDevice)

    function openNewPath() {
        pathTool.isEdit = false
        pathTool.pathName = ""
        pathTool.pathDeviceIndex = 0
        pathTool.visible = true
    }

    function openEditPath() {
        if (root.currentIndex < 0 || !root.model)
            return
        pathTool.isEdit = true
        pathTool.pathName = root.model.PathName(root.currentIndex)
        const device = root.model.PathDeviceName(root.currentIndex)
        // A path without a device of this machine plays on the main one: the list's first entry.
        if (device === "")
            pathTool.pathDeviceIndex = 0
        else
            pathTool.selectDevice(device)
        pathTool.visible = true
    }

    title: qsTr("Output Paths")
    width: 600
    height: width / 1.618
    visible: false
    modality: Qt.ApplicationModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color

    RiduTheme { id: theme }


    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 15
        spacing: 10
        // Holds the focus unless the list takes it; Escape does what "Close" does. The path dialog is a window
        // of its own, with its own Escape.
        focus: true
        objectName: "keyScope"
        Keys.onEscapePressed: root.closeWindow()

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: theme.dark_background_color

            BasicBevel {}

            Row {
                id: header
                width: parent.width
                height: 30

                Repeater {
                    model: [qsTr("Name"), qsTr("Output Device")]

                    Text {
                        required property string modelData
                        width: header.width / 2
                        height: header.height
                        leftPadding: 10
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        font: theme.heavy_label
                        color: theme.default_text_header_color
                    }
                }
            }

            ListView {
                id: pathList
                objectName: "pathList"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.vertical: CustomScrollBar { id: scrollBar }

                delegate: Rectangle {
                    id: row

                    required property int index
                    required property string path_name
                    required property string path_device_name
                    readonly property bool selected: index === root.currentIndex

                    width: pathList.width - scrollBar.width
                    height: 30
                    color: selected ? theme.default_selected_color : "transparent"

                    Row {
                        anchors.fill: parent

                        Text {
                            width: row.width / 2
                            height: row.height
                            leftPadding: 10
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: row.path_name
                            font: theme.default_font
                            color: row.selected ? "white" : theme.default_text_color
                        }
                        Text {
                            width: row.width / 2
                            height: row.height
                            leftPadding: 10
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: row.path_device_name !== "" ? row.path_device_name : root.defaultDeviceText
                            font: theme.default_font
                            color: row.selected ? "white" : theme.default_text_color
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onPressed: root.currentIndex = row.index
                    }
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: qsTr("Output paths are used to name a location on the stage where a sound should be played.\nYou can then map that location to a physical speaker specific to the machine you run it on.\nThe named location will be available everywhere, but the output device must be selected on\neach machine you run.\nThat way, you can practice at different locations and still hear your music and sound effects.")
            font: theme.small_font
            color: theme.default_text_color
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            FlatButton {
                objectName: "newPathButton"
                text: qsTr("New Path")
                onClicked: root.openNewPath()
            }
            FlatButton {
                objectName: "editPathButton"
                text: qsTr("Edit")
                enabled: root.currentIndex >= 0
                onClicked: root.openEditPath()
            }
            FlatButton {
                objectName: "deletePathButton"
                text: qsTr("Delete")
                enabled: root.currentIndex >= 0
                onClicked: root.deleteOutputPath()
            }
            Item { Layout.fillWidth: true }
            FlatButton {
                objectName: "closeButton"
                text: qsTr("Close")
                isDefault: true
                onClicked: root.closeWindow()
            }
        }
    }

    OutputPathTool {
        id: pathTool
        objectName: "outputPathTool"
        deviceList: root.deviceList
        onCreatePathRequest: (pathName, pathDevice) => root.createPathRequest(pathName, pathDevice)
        onChangePathRequest: (pathName, pathDevice) => root.changePathRequest(pathName, pathDevice)
    }
}
