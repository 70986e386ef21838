import QtQuick
import com.tallyvane.ridu_ui

// A small whole-number box: "-", a text field and "+". The number `intValue` is kept within
// [from, to]; with `underflowWithInfinite` one step below `from` reads "Infinite". Text typed into the
// field is checked when the field finishes editing (the buttons take the focus on press, so a typed
// value is taken before the step).
Item {
    id: root

    property alias value: input.text
    property int intValue: 1
    property alias editable: input.editable
    property bool underflowWithInfinite: false
    property int from: 0
    property int to: 99
    // The lowest value the box may hold: `from`, or one below it for "Infinite".
    readonly property int lowest: underflowWithInfinite ? from - 1 : from
    // Creation sets the properties in no fixed order, so the range is applied once all are set.
    property bool completed: false

    signal validateInput()

    function shownText(number: int): string {
        return underflowWithInfinite && number === from - 1 ? "Infinite" : String(number)
    }

    function settle() {
        if (!completed)
            return
        let number = intValue
        if (number < lowest)
            number = from
        if (number > to)
            number = to
        if (number !== intValue) {
            intValue = number // runs settle() again through the change handler
            return
        }
        input.text = shownText(number)
    }

    // Wide enough for "Infinite" between the buttons.
    implicitWidth: 140
    implicitHeight: 25

    onIntValueChanged: settle()
    onFromChanged: settle()
    onToChanged: settle()
    onUnderflowWithInfiniteChanged: settle()
    Component.onCompleted: {
        completed = true
        settle()
    }

    onValidateInput: {
        const number = parseInt(input.text, 10)
        if (isNaN(number)) {
            if (underflowWithInfinite)
                intValue = from - 1
            input.text = shownText(intValue)
            return
        }
        intValue = Math.max(Math.min(number, to), from)
        input.text = shownText(intValue)
    }

    Row {
        anchors.fill: parent

        FlatButton {
            id: decrement
            objectName: "decrementButton"
            width: 25
            height: 25
            text: "-"
            enabled: root.intValue > root.lowest
            onClicked: root.intValue -= 1
            onDoubleClicked: root.intValue -= 1
        }

        CustomTextInput {
            id: input
            objectName: "input"
            width: Math.max(0, root.width - 50)
            height: 25
            text: "1"
            horizontalAlignment: TextInput.AlignHCenter
            onEditingFinished: root.validateInput()
        }

        FlatButton {
            id: increment
            objectName: "incrementButton"
            width: 25
            height: 25
            text: "+"
            enabled: root.intValue < root.to
            onClicked: root.intValue += 1
            onDoubleClicked: root.intValue += 1
        }
    }
}
