import QtQuick
import QtQuick.Window
import com.tallyvane.ridu_ui

// "Create Network Destination" / "Edit Network Destination": one OSC destination's name, address, port and
// mode. OK and Return send the request and close the window, unless `fieldChecks` refuses the address or the
// port: then the reason shows under the fields and the window stays. Cancel and Escape only close it. The mode
// sent is `mode` as the manager set it; the combo box shows it but does not write it back.
Window {
    id: root

    property bool isEdit: false
    property alias networkName: nameField.text
    property alias ipAddress: ipField.text
    property string mode: "udp"
    property int port: 5501
    property string networkId: ""
    // Checks with portProblem(text) and addressProblem(text), each giving the message or ""; none: no checks.
    property var fieldChecks: null
    property string errorText: ""

    signal changeRequest(string ip, int port, string mode, string networkName, string networkId)
    signal createRequest(string ip, int port, string mode, string name)
    signal toolClosing()

    // Fills every field before the window is shown; what the user typed last time does not stay.
    function setFields(edit: bool, name: string, ip: string, portNumber: int, modeText: string, id: string) {
        isEdit = edit
        networkName = name
        ipAddress = ip
        port = portNumber
        portField.text = String(portNumber)
        mode = modeText
        networkId = id
        errorText = ""
    }

    function accept() {
        if (fieldChecks) {
            const problem = fieldChecks.addressProblem(ipField.text) || fieldChecks.portProblem(portField.text)
            if (problem) {
                errorText = problem
                return
            }
        }
        errorText = ""
        const portNumber = parseInt(portField.text, 10)
        if (isEdit)
            changeRequest(ipField.text, portNumber, mode, nameField.text, networkId)
        else
            createRequest(ipField.text, portNumber, mode, nameField.text)
        close()
    }

    title: isEdit ? qsTr("Edit Network Destination") : qsTr("Create Network Destination")
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color
    visible: false
    width: content.implicitWidth + 32
    height: content.implicitHeight + 32
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    onVisibleChanged: if (visible) nameField.forceActiveFocus()
    onClosing: root.toolClosing()

    RiduTheme { id: theme }

    FocusScope {
        id: keys
        objectName: "keys"
        anchors.fill: parent
        focus: true

        Keys.onReturnPressed: (event) => {
            root.accept()
            event.accepted = true
        }
        Keys.onEnterPressed: (event) => {
            root.accept()
            event.accepted = true
        }
        Keys.onEscapePressed: (event) => {
            root.close()
            event.accepted = true
        }

        Column {
            id: content
            x: 16
            y: 16
            spacing: 8

            Grid {
                columns: 2
                columnSpacing: 12
                rowSpacing: 8
                verticalItemAlignment: Grid.AlignVCenter

                Text {
                    text: qsTr("Display Name")
                    font: theme.default_font
                    color: theme.default_text_color
                }
                RecessedTextInput {
                    id: nameField
                    objectName: "nameField"
                    width: 200
                    text: "Network"
                }

                Text {
                    text: qsTr("Destination IP Address")
                    font: theme.default_font
                    color: theme.default_text_color
                }
                RecessedTextInput {
                    id: ipField
                    objectName: "ipField"
                    width: 125
                    text: "127.0.0.1"
                }

                Text {
                    text: qsTr("Port")
                    font: theme.default_font
                    color: theme.default_text_color
                }
                RecessedTextInput {
                    id: portField
                    objectName: "portField"
                    width: 60
                    text: String(root.port)
                }

                Text {
                    text: qsTr("Mode")
                    font: theme.default_font
                    color: theme.default_text_color
                }
                CustomComboBox {
                    id: modeBox
                    objectName: "modeBox"
                    width: 100
                    height: 30
                    model: [{ text: "UDP", value: "udp" }]
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: 0
                    onEnterPressed: root.accept()
                }
            }

            // Kept in the layout while empty, so that the window does not change size when a message comes.
            Text {
                objectName: "errorLine"
                width: 360
                height: Math.max(implicitHeight, 18)
                text: root.errorText
                wrapMode: Text.WordWrap
                font: theme.small_font
                color: theme.light_text_color
            }

            StandardEditButtons {
                id: buttons
                objectName: "editButtons"
                width: parent.width
                onOkayClicked: root.accept()
                onCancelClicked: root.close()
            }
        }
    }
}
