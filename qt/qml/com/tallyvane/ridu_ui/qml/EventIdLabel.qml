import QtQuick
import com.tallyvane.ridu_ui

// "Event ID:" and the id of the event being edited ("(none)" while there is none). A click copies the
// shown id to the clipboard and shows "Copied!" for a second; a click while the notice shows does not
// lengthen it.
Item {
    id: root

    property string value: ""
    property alias text: caption.text

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RiduTheme { id: theme }

    Row {
        id: row
        spacing: 5

        Text {
            id: caption
            objectName: "caption"
            text: qsTr("Event ID:")
            font: theme.small_font
            color: theme.dim_text_color
        }

        TextEdit {
            id: idField
            objectName: "idField"
            text: root.value === "" ? qsTr("(none)") : root.value
            font: theme.small_font
            color: theme.dim_text_color
            readOnly: true
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            selectionColor: "transparent"
            selectedTextColor: theme.dim_text_color

            MouseArea {
                id: clickArea
                objectName: "copyArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    idField.selectAll()
                    idField.copy()
                    copiedNotice.visible = true
                    // Does nothing while the timer runs, so the notice is not lengthened.
                    copiedTimer.start()
                }
            }
        }

        Text {
            id: copiedNotice
            objectName: "copiedNotice"
            text: qsTr("Copied!")
            font: theme.small_font
            color: theme.dim_text_color
            visible: false
        }
    }

    Timer {
        id: copiedTimer
        objectName: "copiedTimer"
        interval: 1000
        repeat: false
        onTriggered: copiedNotice.visible = false
    }

    RiduToolTip {
        objectName: "copyToolTip"
        text: qsTr("Click to Copy to Clipboard")
        visible: clickArea.containsMouse
        delay: 1000
        timeout: 5000
    }
}
