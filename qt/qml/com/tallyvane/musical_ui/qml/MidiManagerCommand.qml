import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// One command row of the MIDI manager: status, channel (1 to 16) and note (0 to 127) by hand, or "Learn".
// While `initializing` is false a change of the status emits midiStatusChanged with the status value, a
// change of the channel or note channelChanged or noteChanged with the index (channel 1 is 0). The
// controller sets the indexes with `initializing` true, so that its own updates are not reported back.
Item {
    id: root

    property bool learnedCommand: false
    property bool learningCommand: false
    property string commandName: qsTr("Command")
    property var midiStatusModel
    property bool enabledCommand: true
    property int midiStatusIndex: -1
    property int channelIndex: -1
    property int midiNoteIndex: -1
    property bool initializing: true

    signal learnClicked()
    signal midiStatusChanged(int newStatus)
    signal channelChanged(int newChannel)
    signal noteChanged(int newNote)

    implicitWidth: row.implicitWidth
    implicitHeight: 35
    height: 35

    RiduTheme { id: theme }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        Text {
            objectName: "commandName"
            width: 125
            height: 30
            text: root.commandName
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            font: theme.default_font
            color: theme.light_text_color
        }

        CustomComboBox {
            id: statusCombo
            objectName: "statusCombo"
            placeholderText: qsTr("Not set")
            width: 150
            model: root.midiStatusModel
            textRole: "displayname"
            valueRole: "value"
            currentIndex: root.midiStatusIndex
            enabled: root.enabledCommand
            onCurrentIndexChanged: root.midiStatusIndex = currentIndex
            onCurrentValueChanged: {
                if (root.initializing || currentIndex < 0)
                    return
                root.midiStatusChanged(currentValue)
            }
        }

        CustomComboBox {
            id: channelCombo
            objectName: "channelCombo"
            placeholderText: qsTr("None")
            width: 75
            model: Array.from({ length: 16 }, (_, i) => i + 1)
            currentIndex: root.channelIndex
            enabled: root.enabledCommand
            onCurrentIndexChanged: {
                root.channelIndex = currentIndex
                if (!root.initializing && currentIndex >= 0)
                    root.channelChanged(currentIndex)
            }
        }

        CustomComboBox {
            id: noteCombo
            objectName: "noteCombo"
            placeholderText: qsTr("None")
            width: 75
            model: Array.from({ length: 128 }, (_, i) => i)
            currentIndex: root.midiNoteIndex
            enabled: root.enabledCommand
            onCurrentIndexChanged: {
                root.midiNoteIndex = currentIndex
                if (!root.initializing && currentIndex >= 0)
                    root.noteChanged(currentIndex)
            }
        }

        FlatButton {
            objectName: "learnButton"
            width: 100
            height: 30
            text: qsTr("Learn")
            enabled: root.enabledCommand
            onClicked: root.learnClicked()
        }

        Item {
            width: 40
            height: 30

            Indicator {
                objectName: "lamp"
                anchors.centerIn: parent
                value: root.learnedCommand
                learning: root.learningCommand
            }
        }
    }
}
