import QtQuick
import com.tallyvane.ridu_ui

// A plain white one-line field with black text. editingFinished() follows Return, Enter or the loss of
// the focus; a field that is not editable is disabled.
Rectangle {
    id: root

    property alias text: field.text
    property alias editable: field.enabled
    property alias horizontalAlignment: field.horizontalAlignment
    property alias field: field

    signal editingFinished()

    implicitWidth: 100
    implicitHeight: 25
    color: "white"

    RiduTheme { id: theme }

    TextInput {
        id: field
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        verticalAlignment: TextInput.AlignVCenter
        color: "black"
        font: theme.default_font
        selectByMouse: true
        activeFocusOnTab: true
        clip: true
        onEditingFinished: root.editingFinished()
    }
}
