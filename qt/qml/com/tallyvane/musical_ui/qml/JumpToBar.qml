import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The jump-to-bar pop-up: the user types a bar and presses Enter or OK; the owner seeks and answers with
// result(success). A bar that is not found leaves the pop-up open with "Bar not found!" selected, so that
// typing replaces it.
Popup {
    id: root

    property string barNum: "0"
    property string promptText: qsTr("Enter Bar Number")
    readonly property alias field: barField

    signal ok()

    function submit() {
        root.barNum = barField.text
        barField.clear()
        root.ok()
    }

    function result(success: bool) {
        if (success) {
            root.close()
            return
        }
        barField.text = qsTr("Bar not found!")
        barField.selectAll()
    }

    modal: true
    dim: true
    focus: true
    anchors.centerIn: Overlay.overlay
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: barField.forceActiveFocus()
    onClosed: barField.clear()

    Overlay.modal: Rectangle {
        color: "#88000000"
    }

    RiduTheme { id: theme }

    background: Rectangle {
        color: theme.default_bg_color_popup
        border.color: theme.light_border_color
        radius: 4
    }

    contentItem: Column {
        spacing: 12

        Text {
            text: qsTr("Jump to Bar")
            color: theme.light_text_color
            font: theme.heavy_label
        }

        TextField {
            id: barField
            objectName: "barField"
            width: 220
            placeholderText: root.promptText
            placeholderTextColor: theme.dim_text_color
            color: theme.light_text_color
            font: theme.default_font
            selectByMouse: true
            background: Rectangle {
                color: theme.light_background_color
                border.color: barField.activeFocus ? theme.default_selected_color_intense_opaque
                                                   : theme.light_border_color
                radius: 2
            }
            onAccepted: root.submit()
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            FlatButton {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                onClicked: root.close()
            }
            FlatButton {
                objectName: "okButton"
                text: qsTr("OK")
                isDefault: true
                onClicked: {
                    root.submit()
                    root.close()
                }
            }
        }
    }
}
