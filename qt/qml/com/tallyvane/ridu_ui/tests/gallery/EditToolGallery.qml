import QtQuick
import com.tallyvane.ridu_ui

// An edit-tool window laid out the way the tool documents lay theirs out: the bar-and-beat panel with
// micro-shift and Select All, the event id and the OK/Cancel row. The gallery fills the pickers from
// C++, by object name, as the tool controllers do.
EditTool {
    id: tool

    property bool showPopups: false

    title: "Edit Vamp"
    width: panel.comboBoxWidth * 4.5
    height: column.implicitHeight + 50
    isEdit: true
    eventId: "VAMP-0012"

    Column {
        id: column
        y: tool.topSpacer.height
        x: 15
        spacing: 15

        BarAndBeatPanel {
            id: panel
            objectName: "barAndBeatPanel"
            width: tool.width - 30
            hasMicroshift: true
            showSelectAll: true
            inMaxMicroshift: 40
            inShift: 12
            outMaxMicroshift: 40
        }

        EventIdLabel { value: tool.eventId }

        StandardEditButtons { width: tool.width - 30 }
    }
}
