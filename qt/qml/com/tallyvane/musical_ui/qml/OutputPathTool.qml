import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// "Create Output Path" / "Edit Output Path": a path's name and the device of this machine that plays it. OK
// sends createPathRequest or changePathRequest with the name and the chosen device name, then closes; Cancel
// closes.
EditTool {
    id: root

    property alias pathName: nameInput.text
    readonly property string pathDevice: deviceCombo.currentIndex < 0 ? "" : deviceCombo.displayText
    property alias pathDeviceIndex: deviceCombo.currentIndex
    // The controller replaces the placeholders with "(default)" and the machine's devices.
    property var deviceList: [qsTr("Device 1"), qsTr("Device 2")]

    signal changePathRequest(string pathName, string pathDevice)
    signal createPathRequest(string pathName, string pathDevice)
    signal pathToolClosing()

    // Selects that device name when the list holds it; otherwise the choice stays.
    function selectDevice(pathDevice) {
        const index = root.deviceList ? Array.from(root.deviceList).indexOf(pathDevice) : -1
        if (index >= 0)
            deviceCombo.currentIndex = index
    }

    function accept() {
        if (root.isEdit)
            root.changePathRequest(nameInput.text, root.pathDevice)
        else
            root.createPathRequest(nameInput.text, root.pathDevice)
        root.close()
    }

    width: 250
    height: 250
    title: root.isEdit ? qsTr("Edit Output Path") : qsTr("Create Output Path")
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    visible: false

    onWindowClosing: root.pathToolClosing()


    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10
        // The name field holds the focus; Escape, which neither field takes, is Cancel.
        objectName: "keyScope"
        Keys.onEscapePressed: root.close()

        Text {
            text: qsTr("Output Path Name")
            font: root.theme.default_font
            color: root.theme.default_text_color
        }
        RecessedTextInput {
            id: nameInput
            objectName: "pathNameInput"
            Layout.fillWidth: true
            field.focus: true
        }

        Text {
            text: qsTr("Output Device")
            font: root.theme.default_font
            color: root.theme.default_text_color
        }
        CustomComboBox {
            id: deviceCombo
            objectName: "pathDeviceInput"
            Layout.fillWidth: true
            model: root.deviceList
        }

        Item { Layout.fillHeight: true }

        StandardEditButtons {
            objectName: "buttons"
            Layout.fillWidth: true
            onOkayClicked: root.accept()
            onCancelClicked: root.close()
        }
    }
}
