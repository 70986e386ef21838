import QtQuick
import QtQuick.Window
import com.tallyvane.ridu_ui

// A message window: the kind's icon, a title, the message, an optional "Do not show again" box and "OK".
// "OK" (or Escape, Return, Enter) hides the window, emits accepted() and then, when the box is ticked,
// checkboxConfirmed(). The frame's close button only hides it.
Window {
    id: root

    property string type: "INFO"
    property alias text: messageText.text
    property alias title: titleText.text
    property alias showCheckbox: doNotShowAgain.visible

    signal accepted()
    signal checkboxConfirmed()

    function getDefaultTitleFromType(kind) {
        switch (String(kind).toUpperCase()) {
        case "ERROR": return qsTr("Error")
        case "WARNING": return qsTr("Warning")
        default: return qsTr("Information")
        }
    }

    function getIconColorFromType(kind) {
        switch (String(kind).toUpperCase()) {
        case "ERROR": return "#FF5757"
        case "WARNING": return "#FFC400"
        case "INFO": return "#00AEEF"
        default: return "Silver"
        }
    }

    function getIconFromType(kind) {
        switch (String(kind).toUpperCase()) {
        case "ERROR": return "qrc:/images/error_icon.svg"
        case "WARNING": return "qrc:/images/warning_icon.svg"
        case "INFO": return "qrc:/images/info_icon.svg"
        default: return ""
        }
    }

    function acceptDialog() {
        root.hide()
        root.accepted()
        if (doNotShowAgain.visible && doNotShowAgain.checked)
            root.checkboxConfirmed()
    }

    visible: false
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.WindowCloseButtonHint | Qt.Dialog
    color: theme.default_bg_color_popup
    width: 325
    height: content.implicitHeight + 32
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    RiduTheme { id: theme }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        implicitHeight: column.implicitHeight
        focus: true

        Keys.onEscapePressed: root.acceptDialog()
        Keys.onReturnPressed: root.acceptDialog()
        Keys.onEnterPressed: root.acceptDialog()

        Column {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 16

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 72
                visible: icon.source != ""

                Image {
                    id: icon
                    objectName: "icon"
                    anchors.fill: parent
                    source: root.getIconFromType(root.type)
                    sourceSize.width: 72
                    sourceSize.height: 72
                    fillMode: Image.PreserveAspectFit
                    visible: false
                }

                IconOverlay {
                    anchors.fill: icon
                    source: icon
                    color: root.getIconColorFromType(root.type)
                }
            }

            // Text.Wrap: a word longer than the line (a file path) is broken too, not cut at the edge.
            Text {
                id: titleText
                objectName: "titleText"
                width: parent.width
                color: theme.light_text_color
                font.pixelSize: theme.default_font.pixelSize + 1
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Text {
                id: messageText
                objectName: "messageText"
                width: parent.width
                color: theme.default_text_color
                font: theme.default_font
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
            }

            CustomCheckbox {
                id: doNotShowAgain
                objectName: "doNotShowAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                checkboxTextStr: qsTr("Do not show again")
                visible: false
            }

            FlatButton {
                id: okButton
                objectName: "okButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("OK")
                isDefault: true
                onClicked: root.acceptDialog()
            }
        }
    }
}
