import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// "Event Log Manager": the local and the server changelogs side by side. "Load Selected" emits the chosen
// row of the list that has a selection (the local list first); selecting in one list clears the other.
Window {
    id: root

    property alias localModel: localList.model
    property alias serverModel: serverList.model

    signal loadSelectedLocal(int index)
    signal loadSelectedServer(int index)

    title: qsTr("Event Log Manager")
    width: 650
    height: 400
    minimumWidth: 500
    minimumHeight: 300
    modality: Qt.ApplicationModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color
    visible: false

    RiduTheme { id: theme }


    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 15
        spacing: 15
        // Holds the focus unless a list takes it; Escape, left by whatever has the focus, closes the window as
        // its frame's button does.
        focus: true
        objectName: "keyScope"
        Keys.onEscapePressed: root.close()

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 15

            ChangelogList {
                id: localList
                objectName: "localList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                title: qsTr("Local Logs")
                isLocal: true
                onListHasFocus: serverList.index = -1
            }
            ChangelogList {
                id: serverList
                objectName: "serverList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                title: qsTr("Server Logs")
                isLocal: false
                onListHasFocus: localList.index = -1
            }
        }

        FlatButton {
            id: loadButton
            objectName: "loadButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Load Selected")
            font.pixelSize: 14
            enabled: localList.index > -1 || serverList.index > -1
            onClicked: {
                if (localList.isSelected())
                    root.loadSelectedLocal(localList.index)
                else if (serverList.isSelected())
                    root.loadSelectedServer(serverList.index)
            }
        }
    }
}
