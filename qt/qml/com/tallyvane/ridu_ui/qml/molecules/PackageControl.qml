import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// An action button, a switch and the switch's caption in one row. Return on the focused button clicks
// it and Return on the focused switch flips it; both keys are consumed.
Item {
    id: root

    property string toggleText: ""
    property string buttonText: qsTr("Package")
    property alias toggled: toggleSwitch.checked
    // Pixel size of the caption.
    property int fontSize: theme.default_font.pixelSize
    property alias toggle: toggleSwitch
    property alias button: actionButton
    property real spacing: 5

    signal clicked()

    implicitWidth: caption.x + caption.implicitWidth
    implicitHeight: Math.max(actionButton.height, toggleSwitch.height, caption.height)

    RiduTheme { id: theme }

    FlatButton {
        id: actionButton
        objectName: "actionButton"
        x: root.spacing
        anchors.verticalCenter: parent.verticalCenter
        width: 80
        text: root.buttonText
        onClicked: root.clicked()
        Keys.onReturnPressed: (event) => {
            root.clicked()
            event.accepted = true
        }
        Keys.onEnterPressed: (event) => {
            root.clicked()
            event.accepted = true
        }
    }

    Switch {
        id: toggleSwitch
        objectName: "toggle"
        anchors.left: actionButton.right
        anchors.leftMargin: root.spacing
        anchors.verticalCenter: parent.verticalCenter
        scale: activeFocus ? 0.75 : 0.65
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: (event) => {
            toggleSwitch.toggle()
            event.accepted = true
        }
        Keys.onEnterPressed: (event) => {
            toggleSwitch.toggle()
            event.accepted = true
        }
    }

    Text {
        id: caption
        objectName: "caption"
        anchors.left: toggleSwitch.right
        anchors.leftMargin: root.spacing
        anchors.verticalCenter: parent.verticalCenter
        text: root.toggleText
        font.pixelSize: root.fontSize
        color: theme.default_text_color
    }
}
