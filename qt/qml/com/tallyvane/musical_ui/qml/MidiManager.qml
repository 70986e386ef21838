import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// "MIDI Manager": the MIDI source the player takes its commands from, and one row per command
// (MidiManagerCommand items that the controller places in `commandColumnObject`). sourceSelected is emitted
// only when the user picks a source; a selection leaves the lamp (`sourceStatus`) as it is.
Window {
    id: root

    property var sourceModel: []
    property bool sourceStatus: false
    property int sourceIndex: 0
    property alias commandColumnObject: commandColumn

    signal sourceSelected(int sourceIndex)

    // The list box follows sourceIndex also when a new model resets it.
    function showSourceIndex() {
        if (sourceCombo.currentIndex !== sourceIndex)
            sourceCombo.currentIndex = sourceIndex
    }

    title: qsTr("MIDI Manager")
    width: 660
    height: content.implicitHeight + 2 * content.anchors.margins
    minimumWidth: 660
    modality: Qt.ApplicationModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color
    visible: false

    onSourceIndexChanged: showSourceIndex()

    RiduTheme { id: theme }

    Shortcut {
        sequence: "Escape"
        onActivated: root.close()
    }

    Connections {
        target: sourceCombo.comboControl
        function onModelChanged() { root.showSourceIndex() }
        function onCountChanged() { root.showSourceIndex() }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 15
        spacing: 10

        RowLayout {
            spacing: 10

            Text {
                text: qsTr("MIDI Source")
                font: theme.default_font
                color: theme.default_text_color
            }
            CustomComboBox {
                id: sourceCombo
                objectName: "sourceCombo"
                Layout.preferredWidth: 300
                model: root.sourceModel
                placeholderText: qsTr("No MIDI source found")
                onActivated: (index) => {
                    root.sourceIndex = index
                    root.sourceSelected(index)
                }
                Component.onCompleted: root.showSourceIndex()
            }
            Indicator {
                objectName: "sourceLamp"
                value: root.sourceStatus
            }
        }

        Row {
            objectName: "commandHeader"
            spacing: 5

            Repeater {
                model: [{ text: qsTr("Command"), width: 125 }, { text: qsTr("MIDI Status"), width: 150 },
                        { text: qsTr("Channel"), width: 75 }, { text: qsTr("Note"), width: 75 },
                        { text: qsTr("Learn"), width: 100 }, { text: qsTr("Status"), width: 40 }]
                delegate: Text {
                    required property var modelData
                    required property int index
                    width: modelData.width
                    text: modelData.text
                    horizontalAlignment: index === 5 ? Text.AlignHCenter : Text.AlignLeft
                    font: theme.heavy_label
                    color: theme.default_text_header_color
                }
            }
        }

        Column {
            id: commandColumn
            objectName: "commandColumn"
            Layout.fillWidth: true
            spacing: 4
        }

        FlatButton {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignRight
            text: qsTr("Close")
            isDefault: true
            onClicked: root.close()
        }
    }
}
