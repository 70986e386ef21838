import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// The edit bar: the twelve edit tools, then Edit, Delete, Undo over Redo, Save and Share. The tool buttons only
// emit their signals; the edit bar's controller enables the six command buttons (all disabled at start). While
// busyText is set (a share or a download waits for the web service) it shows with a spinner in the free space
// before Edit.
Item {
    id: root

    property alias editButtonControl: editButton
    property alias deleteButtonControl: deleteButton
    property alias undoButtonControl: undoButton
    property alias redoButtonControl: redoButton
    property alias saveControl: saveButton
    property alias shareControl: shareButton
    property bool sfxEnable: false
    property bool enableOsc: true
    property string busyText: ""

    signal caesuraButton()
    signal clickButton()
    signal cutButton()
    signal skipButton()
    signal markerButton()
    signal repeatButton()
    signal tempoScaleButton()
    signal transposeButton()
    signal vampButton()
    signal oscButton()
    signal primarySFXButton()
    signal ambientSFXButton()
    signal editButton()
    signal deleteButton()
    signal undoButton()
    signal redoButton()
    signal saveButton()
    signal shareButton()

    implicitHeight: 56
    height: 56

    RiduTheme { id: theme }

    RowLayout {
        anchors.fill: parent
        spacing: 9

        Text {
            Layout.preferredWidth: 80
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: qsTr("Controls")
            color: theme.default_text_color
            font.pixelSize: 12
            font.bold: true
            opacity: root.enabled ? 1.0 : 0.4
        }

        GraphicButton { objectName: "caesuraButton"; text: qsTr("Caesura"); imageSource: "qrc:/images/edit_caesura.svg"; toolTip.text: qsTr("Add a pause in timeline"); onClicked: root.caesuraButton() }
        GraphicButton { objectName: "clickButton"; text: qsTr("Click"); imageSource: "qrc:/images/edit_click.svg"; toolTip.text: qsTr("Change the click resolution of the metronome"); onClicked: root.clickButton() }
        GraphicButton { objectName: "cutButton"; text: qsTr("Cut"); imageSource: "qrc:/images/cut.svg"; toolTip.text: qsTr("Remove section"); onClicked: root.cutButton() }
        GraphicButton { objectName: "markerButton"; text: qsTr("Marker"); imageSource: "qrc:/images/edit_marker.svg"; toolTip.text: qsTr("Add reference note"); onClicked: root.markerButton() }
        GraphicButton { objectName: "repeatButton"; text: qsTr("Repeat"); imageSource: "qrc:/images/edit_repeat.svg"; toolTip.text: qsTr("Repeat section"); onClicked: root.repeatButton() }
        GraphicButton { objectName: "skipButton"; text: qsTr("Skip"); imageSource: "qrc:/images/edit_skip.svg"; toolTip.text: qsTr("Jump to end of section"); onClicked: root.skipButton() }
        GraphicButton { objectName: "tempoButton"; text: qsTr("Tempo"); imageSource: "qrc:/images/edit_tempo.svg"; toolTip.text: qsTr("Scale the tempo by percentage"); onClicked: root.tempoScaleButton() }
        GraphicButton { objectName: "transposeButton"; text: qsTr("Transpose"); imageSource: "qrc:/images/edit_transpose.png"; toolTip.text: qsTr("Change the key by half steps"); onClicked: root.transposeButton() }
        GraphicButton { objectName: "vampButton"; text: qsTr("Vamp"); imageSource: "qrc:/images/edit_vamp.svg"; toolTip.text: qsTr("Repeat section indefinitely"); onClicked: root.vampButton() }
        GraphicButton { objectName: "oscButton"; text: qsTr("OSC"); imageSource: "qrc:/images/lan.svg"; toolTip.text: qsTr("Add an OSC cue"); enabled: root.enableOsc; onClicked: root.oscButton() }
        GraphicButton { objectName: "sfxButton"; text: qsTr("SFX"); imageSource: "qrc:/images/sfx.svg"; visible: root.sfxEnable; onClicked: root.primarySFXButton() }
        GraphicButton { objectName: "ambientButton"; text: qsTr("Ambient"); imageSource: "qrc:/images/ambient_audio_event.svg"; visible: root.sfxEnable; onClicked: root.ambientSFXButton() }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Where the free space is short, the note is elided; the spinner always shows.
            RowLayout {
                objectName: "busyRow"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width)
                spacing: 6
                visible: root.busyText !== ""

                BusyIndicator {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    running: parent.visible
                }
                Text {
                    objectName: "busyLabel"
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: root.busyText
                    elide: Text.ElideRight
                    color: theme.default_text_color
                    font.pixelSize: 12
                }
            }
        }

        GraphicButton { id: editButton; objectName: "editButton"; text: qsTr("Edit"); imageSource: "qrc:/images/edit_edit.svg"; toolTip.text: qsTr("Edit the selected event"); enabled: false; onClicked: root.editButton() }
        GraphicButton { id: deleteButton; objectName: "deleteButton"; text: qsTr("Delete"); imageSource: "qrc:/images/edit_delete.svg"; toolTip.text: qsTr("Delete the selected event"); enabled: false; onClicked: root.deleteButton() }

        Column {
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            GraphicButton { id: undoButton; objectName: "undoButton"; width: 42; showImage: false; text: qsTr("Undo"); toolTip.text: qsTr("Undo the last change"); enabled: false; onClicked: root.undoButton() }
            GraphicButton { id: redoButton; objectName: "redoButton"; width: 42; showImage: false; text: qsTr("Redo"); toolTip.text: qsTr("Redo the last change"); enabled: false; onClicked: root.redoButton() }
        }

        GraphicButton { id: saveButton; objectName: "saveButton"; text: qsTr("Save"); imageSource: "qrc:/images/save.svg"; toolTip.text: qsTr("Save changes to local device (not shared)"); enabled: false; onClicked: root.saveButton() }
        GraphicButton { id: shareButton; objectName: "shareButton"; text: qsTr("Share"); imageSource: "qrc:/images/share.svg"; toolTip.text: qsTr("Save and send changes to cast"); enabled: false; onClicked: root.shareButton() }
    }
}
