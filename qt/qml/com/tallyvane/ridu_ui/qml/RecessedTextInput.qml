import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The one-line text field of the interface, drawn pressed into the surface. It selects all its text
// when it gains the focus and offers Copy, Cut and Paste on a right click; when that menu closes the
// field has the focus again, without a select-all (so a Paste is not followed by one). A field that is
// not editable is disabled: no editing, no selection, no menu.
Rectangle {
    id: root

    property alias text: field.text
    property alias textColor: field.color
    property alias editable: field.enabled
    property alias horizontalAlignment: field.horizontalAlignment
    property alias textIndent: field.leftPadding
    property alias font: field.font
    property alias field: field
    property alias backgroundColor: root.color
    property alias rectHeight: root.implicitHeight

    // True while the right-click menu is open.
    property bool contextMenuOpen: false

    signal textEdited()
    signal editingFinished()

    function forceActiveFocus() {
        field.forceActiveFocus()
    }

    implicitWidth: field.implicitWidth
    implicitHeight: field.implicitHeight + 6
    clip: true
    color: field.enabled ? Qt.lighter(theme.default_bg_color, 1.25)
                         : Qt.lighter(Qt.lighter(theme.default_bg_color, 1.25), 0.8)

    onActiveFocusChanged: if (activeFocus) field.forceActiveFocus()

    RiduTheme { id: theme }

    RecessedBevel {}

    TextInput {
        id: field
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 5
        color: enabled ? theme.default_text_color : Qt.lighter(theme.default_text_color, 0.8)
        font: theme.default_font
        selectByMouse: true
        selectionColor: theme.default_selected_color_intense
        activeFocusOnTab: true
        clip: true

        onActiveFocusChanged: if (activeFocus && !root.contextMenuOpen) selectAll()
        onTextEdited: root.textEdited()
        onEditingFinished: root.editingFinished()

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            enabled: field.enabled
            cursorShape: Qt.IBeamCursor
            onClicked: (mouse) => {
                root.contextMenuOpen = true
                contextMenu.popup()
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: theme.default_selected_color_intense
        opacity: 0.7
        visible: field.activeFocus
    }

    RiduCustomMenu {
        id: contextMenu
        objectName: "contextMenu"

        // Qt hands the focus to the window when a menu closes; it belongs back in the field, without the
        // select-all of an ordinary focus gain.
        onClosed: {
            field.forceActiveFocus()
            root.contextMenuOpen = false
        }

        Action {
            objectName: "copyAction"
            text: qsTr("Copy")
            enabled: field.selectedText !== ""
            onTriggered: field.copy()
        }
        Action {
            objectName: "cutAction"
            text: qsTr("Cut")
            enabled: field.selectedText !== ""
            onTriggered: field.cut()
        }
        Action {
            objectName: "pasteAction"
            text: qsTr("Paste")
            onTriggered: field.paste()
        }
    }
}
