import QtQuick
import QtQuick.Window
import com.tallyvane.ridu_ui

// The window of every timeline edit tool. Tool documents have it as their root, size it from their
// content, and place a BarAndBeatPanel (object name "barAndBeatPanel"), StandardEditButtons and an
// EventIdLabel inside it.
//
// The tool controllers set "isEdit", "eventId" and "visible" and connect "inBarChanged()" and
// "inBeatChanged()" by signature; the documents emit those two when their panel reports a change of
// the in bar or in beat. The size is frozen once, when creation completes, so later size changes by a
// document do not make the window resizable.
Window {
    id: root

    property bool isEdit: false
    property string eventId: ""
    property alias theme: theme
    property alias topSpacer: topSpacer
    property alias windowHeight: root.height

    signal inBarChanged()
    signal inBeatChanged()
    signal windowClosing()

    width: 360
    height: 300
    title: qsTr("Edit Tool")
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: theme.default_bg_color

    // Assignments, not bindings: the limits keep the size of this moment.
    Component.onCompleted: {
        minimumWidth = width
        maximumWidth = width
        minimumHeight = height
        maximumHeight = height
    }

    onClosing: windowClosing()

    RiduTheme { id: theme }

    Rectangle {
        anchors.fill: parent
        color: theme.default_bg_color
    }

    Item {
        id: topSpacer
        objectName: "topSpacer"
        width: root.width
        height: root.height / 10
    }
}
