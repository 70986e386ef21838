import QtQuick
import com.tallyvane.ridu_ui

// A label over a recessed text field. The user typing in the field emits `textChanged` (the label's
// notify signal, used as the notice that `value` was edited; the label stays as it is). Focus given to
// the control goes on to the field.
Item {
    id: root

    property alias text: label.text
    property alias value: input.text
    property alias theme: theme
    property alias hasFocus: root.focus
    property alias field: input.field
    property int spacing: 5
    property int fontSize: 16

    implicitWidth: label.implicitWidth + input.implicitWidth
    implicitHeight: label.height + spacing + input.height

    onActiveFocusChanged: if (activeFocus) input.forceActiveFocus()

    RiduTheme { id: theme }

    Text {
        id: label
        objectName: "label"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        text: qsTr("Label")
        font.pixelSize: root.fontSize
        color: theme.default_text_color
    }

    RecessedTextInput {
        id: input
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: label.bottom
        anchors.topMargin: root.spacing
        onTextEdited: root.textChanged()
    }
}
