import QtQuick
import com.tallyvane.ridu_ui

// A recessed multi-line text field. It takes the focus when created and selects all its text whenever
// it gains the focus. `textEdited` fires for changes made while the editor has the active focus, that
// is for the user's typing, and not for text set by code from elsewhere.
Rectangle {
    id: root

    property alias text: editor.text
    property alias editable: editor.enabled
    property alias horizontalAlignment: editor.horizontalAlignment
    property alias textIndent: editor.leftPadding
    property alias editor: editor

    signal editingFinished()
    signal textEdited()

    function forceActiveFocus() {
        editor.forceActiveFocus()
    }

    color: Qt.lighter(theme.default_bg_color, 1.25)

    RiduTheme { id: theme }

    RecessedBevel {}

    TextEdit {
        id: editor
        objectName: "editor"
        anchors.fill: parent
        verticalAlignment: TextEdit.AlignTop
        leftPadding: 0
        font: theme.default_font
        color: theme.default_text_color
        selectionColor: theme.default_selected_color_intense
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        clip: true
        focus: true

        onActiveFocusChanged: if (activeFocus) selectAll()
        onTextChanged: if (activeFocus) root.textEdited()
        onEditingFinished: root.editingFinished()
    }
}
