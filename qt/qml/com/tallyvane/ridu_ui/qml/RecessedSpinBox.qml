import QtQuick
import com.tallyvane.ridu_ui

// The count field of the edit tools: "-", a recessed field and "+". It never changes its value by
// itself: the buttons only emit incrementValue() and decrementValue(), and the user writes `intValue`
// and `value`. Whenever `intValue` changes, "-" is enabled above `from` and "+" below `to`; users may
// also enable the buttons themselves.
Item {
    id: root

    property alias value: input.text
    property int intValue: 1
    property alias editable: input.editable
    property alias inputWidth: input.width
    // Declared for callers that set them; the control does not read them.
    property bool underflowWithInfinite: false
    property bool dirty: false
    property int from: 0
    property int to: 99
    property alias textIndent: input.textIndent
    property alias decrementButton: decrement
    property alias incrementButton: increment
    property var defaultValue: "\u221E"
    property bool inputFocus: false

    signal incrementValue()
    signal decrementValue()
    signal editingFinished()
    signal textEdited()

    implicitWidth: row.implicitWidth + 2
    implicitHeight: 25

    onIntValueChanged: {
        decrement.enabled = intValue > from
        increment.enabled = intValue < to
    }

    Component.onCompleted: {
        intValue = String(defaultValue) === "\u221E" ? from : parseInt(defaultValue, 10)
        value = String(defaultValue)
    }

    Row {
        id: row
        height: parent.height

        FlatButton {
            id: decrement
            objectName: "decrementButton"
            width: 25
            height: 25
            text: "-"
            onClicked: root.decrementValue()
            onDoubleClicked: root.decrementValue()
        }

        RecessedTextInput {
            id: input
            objectName: "input"
            width: 50
            height: 25
            horizontalAlignment: TextInput.AlignHCenter
            field.focus: root.inputFocus
            onEditingFinished: root.editingFinished()
            onTextEdited: root.textEdited()
        }

        FlatButton {
            id: increment
            objectName: "incrementButton"
            width: 25
            height: 25
            text: "+"
            onClicked: root.incrementValue()
            onDoubleClicked: root.incrementValue()
        }
    }
}
