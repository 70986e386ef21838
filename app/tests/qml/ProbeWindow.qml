import QtQuick
import QtQuick.Window

// A window that records, when it completes, the initial property it was given.
Window {
    property string initial: "unset"
    property string seenOnCompleted: ""

    width: 100
    height: 80
    Component.onCompleted: seenOnCompleted = initial
}
