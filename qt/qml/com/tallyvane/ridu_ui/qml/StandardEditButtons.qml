import QtQuick
import com.tallyvane.ridu_ui

// The Cancel and OK buttons of the edit tools, at the right. The buttons take only Space; Return and
// Enter anywhere in the row (a focused Cancel included) mean OK, and Escape means Cancel.
Item {
    id: root

    property alias cancelButton: cancel
    property alias okButton: ok

    signal okayClicked()
    signal cancelClicked()

    implicitWidth: row.implicitWidth
    implicitHeight: cancel.implicitHeight

    Keys.onReturnPressed: (event) => {
        root.okayClicked()
        event.accepted = true
    }
    Keys.onEnterPressed: (event) => {
        root.okayClicked()
        event.accepted = true
    }
    Keys.onEscapePressed: (event) => {
        root.cancelClicked()
        event.accepted = true
    }

    // Right-aligned; the free width to its left stays empty.
    Row {
        id: row
        anchors.right: parent.right
        spacing: 20

        FlatButton {
            id: cancel
            objectName: "cancelButton"
            width: 80
            text: qsTr("Cancel")
            onClicked: root.cancelClicked()
        }

        FlatButton {
            id: ok
            objectName: "okButton"
            width: cancel.width
            text: qsTr("OK")
            isDefault: true
            onClicked: root.okayClicked()
        }
    }
}
