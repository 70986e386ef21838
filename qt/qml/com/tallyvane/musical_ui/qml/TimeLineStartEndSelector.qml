import QtQuick
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// Bar and beat pickers for an in point and, with hasOut, an out point, with a select-all action.
Item {
    id: root

    property bool hasOut: true
    property alias startBarModel: startBar.model
    property alias endBarModel: endBar.model

    signal selectAll()
    signal changedStartBarIndex(int index)
    signal changedEndBarIndex(int index)

    implicitWidth: grid.implicitWidth
    implicitHeight: grid.implicitHeight

    RiduTheme { id: theme }

    GridLayout {
        id: grid
        columns: 2
        Text { text: root.hasOut ? qsTr("In Bar") : qsTr("Bar"); color: theme.default_text_color; font: theme.default_font }
        CustomComboBox { id: startBar; onCurrentIndexChanged: root.changedStartBarIndex(currentIndex) }
        Text { text: root.hasOut ? qsTr("In Beat") : qsTr("Beat"); color: theme.default_text_color; font: theme.default_font }
        CustomComboBox { id: startBeat }
        Text { visible: root.hasOut; text: qsTr("Out Bar"); color: theme.default_text_color; font: theme.default_font }
        CustomComboBox { id: endBar; visible: root.hasOut; onCurrentIndexChanged: root.changedEndBarIndex(currentIndex) }
        Text { visible: root.hasOut; text: qsTr("Out Beat"); color: theme.default_text_color; font: theme.default_font }
        CustomComboBox { id: endBeat; visible: root.hasOut }
        FlatButton {
            Layout.columnSpan: 2
            text: qsTr("Select All")
            onClicked: root.selectAll()
        }
    }
}
