import QtQuick
import QtQuick.Window
import com.tallyvane.ridu_ui

// A question window: the kind's icon, a title, the question, an optional confirmation (preamble and check
// box), an optional text field and the buttons cancel, accept and negate. Each button hides the window and
// then emits its signal. Keys act while the focus lies in the content: Escape negates when the negate
// button shows (so it never stands for a destructive cancel there) and cancels otherwise; Return and Enter
// accept when no confirmation is needed or the box is ticked. The frame's close button answers nothing.
Window {
    id: root

    property string type: "INFO"
    property alias text: messageText.text
    property alias title: titleText.text
    property alias value: inputField.text
    property bool showConfirmation: false
    property string confirmationPreamble: qsTr("Please read the following before you go on:")
    property string confirmationText: qsTr("I understand and want to go on")
    property alias acceptButtonText: acceptButton.text
    property alias cancelButtonText: cancelButton.text
    property alias negateButtonText: negateButton.text
    property alias showNegateButton: negateButton.visible
    property alias showInputField: inputField.visible

    readonly property bool confirmed: !root.showConfirmation || confirmationBox.checked
    readonly property bool acceptEnabled: root.confirmed
                                          && (!inputField.visible || inputField.text.trim() !== "")

    signal accepted()
    signal cancelled()
    signal negated()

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

    function accept() {
        root.hide()
        root.accepted()
    }

    function cancel() {
        root.hide()
        root.cancelled()
    }

    function negate() {
        root.hide()
        root.negated()
    }

    // The text field takes the focus; without it the accept button does, so that the keys still act.
    function placeInitialFocus() {
        if (inputField.visible)
            inputField.forceActiveFocus()
        else
            acceptButton.forceActiveFocus()
    }

    visible: false
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.WindowCloseButtonHint | Qt.Dialog
    color: theme.default_bg_color_popup
    width: 425
    height: content.implicitHeight + 32
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    onVisibleChanged: if (visible) placeInitialFocus()
    onShowInputFieldChanged: if (visible) placeInitialFocus()

    RiduTheme { id: theme }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        implicitHeight: column.implicitHeight

        Keys.onEscapePressed: {
            if (negateButton.visible)
                root.negate()
            else
                root.cancel()
        }
        Keys.onReturnPressed: if (root.confirmed) root.accept()
        Keys.onEnterPressed: if (root.confirmed) root.accept()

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

            Text {
                id: titleText
                width: parent.width
                color: theme.light_text_color
                font.pixelSize: theme.default_font.pixelSize + 1
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Text {
                id: messageText
                width: parent.width
                color: theme.default_text_color
                font: theme.default_font
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "preamble"
                width: parent.width
                visible: root.showConfirmation && root.confirmationPreamble !== ""
                // Rich text takes its link colour from a style sheet, not from linkColor.
                text: "<style>a:link { color: white; }</style>" + root.confirmationPreamble
                textFormat: Text.RichText
                color: theme.default_text_color
                linkColor: "white"
                font: theme.default_font
                wrapMode: Text.Wrap
                onLinkActivated: (link) => Qt.openUrlExternally(link)
            }

            CustomCheckbox {
                id: confirmationBox
                objectName: "confirmationBox"
                visible: root.showConfirmation
                checkboxTextStr: root.confirmationText
                checkboxTextColor: "white"
            }

            RecessedTextInput {
                id: inputField
                objectName: "inputField"
                width: parent.width
                backgroundColor: Qt.lighter(theme.default_bg_color, 1.5)
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16

                FlatButton {
                    id: cancelButton
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    onClicked: root.cancel()
                }

                FlatButton {
                    id: acceptButton
                    objectName: "acceptButton"
                    text: qsTr("OK")
                    isDefault: true
                    enabled: root.acceptEnabled
                    onClicked: root.accept()
                }

                FlatButton {
                    id: negateButton
                    objectName: "negateButton"
                    text: ""
                    visible: false
                    onClicked: root.negate()
                }
            }
        }
    }
}
