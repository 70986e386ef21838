import QtQuick

// An item that records, when it completes, the initial property it was given.
Item {
    property string initial: "unset"
    property string seenOnCompleted: ""

    x: 10
    width: 30
    Component.onCompleted: seenOnCompleted = initial
}
