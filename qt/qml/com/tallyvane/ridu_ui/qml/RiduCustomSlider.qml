import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A horizontal slider with a zero mark that user moves snap onto, arrow steps of `step`, an Alt+right-click
// reset and a right-click editor for typing an exact value.
//
// `moved()` is emitted after every change the user makes (drag, arrow key, editor, reset) and never for
// assignments by code. Snapping runs in this document's own moved handler, which is connected before any
// handler of a user, so users already see the snapped value. Users bind `value` to their model and write
// back only in their moved handler; a user move replaces such a binding.
Slider {
    id: root

    // The value that the mark shows and that moves snap onto.
    property real zeroMark: 0.5
    // Width of the mark in pixels; an odd width is drawn one pixel wider, so the mark stays centred.
    property int zeroMarkWidth: 2
    property bool showZeroMark: true
    property string barFillColor: "#26a5de"
    // Snapping distance as a fraction of the range (to - from); the test is strictly less than.
    property real snapTolerance: 0.03
    // What one arrow press adds or takes away, in value units.
    property real step: 5.0
    property alias sliderStep: root.step
    readonly property bool isFocused: root.activeFocus
    // Text shown in the editor for a value, and the value taken from the editor's text. A result of the
    // second that is not a finite number leaves the slider unchanged.
    property var customDisplayFunction: function(value) { return Number(value).toFixed(3) }
    property var customInvertFunction: function(text) { return parseFloat(text) }

    // False while an arrow press moves the value away from the mark: such a move is never snapped, or a
    // step smaller than the snap window could never leave the mark.
    property bool snapNextMove: true

    readonly property bool zeroMarkInRange: zeroMark >= Math.min(from, to) && zeroMark <= Math.max(from, to)
    readonly property real handleWidth: handle ? handle.width : 0
    // The right-click editor, built when first opened (most sliders never open it): null until then.
    property Popup valueEditor: null

    // `candidate` snapped onto the mark when it lies strictly within the snap window.
    function snappedValue(candidate: real): real {
        if (showZeroMark && to !== from && Math.abs(candidate - zeroMark) / Math.abs(to - from) < snapTolerance)
            return zeroMark
        return candidate
    }

    function stepBy(delta: real) {
        const low = Math.min(from, to)
        const high = Math.max(from, to)
        const previous = value
        const next = Math.max(low, Math.min(high, previous + delta))
        value = next
        snapNextMove = Math.abs(next - zeroMark) < Math.abs(previous - zeroMark)
        moved()
        snapNextMove = true
    }

    function resetToMark() {
        value = showZeroMark ? zeroMark : 0
        moved()
    }

    function openEditor() {
        if (valueEditor === null)
            valueEditor = editorComponent.createObject(root, { parent: root })
        valueEditor.field.text = customDisplayFunction(value)
        valueEditor.open()
    }

    // Takes the editor's text: the slider moves only when the text gives a finite number.
    function commitEditor() {
        const result = Number(customInvertFunction(valueEditor.field.text))
        valueEditor.close()
        if (!isFinite(result))
            return
        value = result
        moved()
    }

    value: 0.5
    from: 0
    to: 1
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    onMoved: {
        if (snapNextMove)
            value = snappedValue(value)
    }

    Keys.onLeftPressed: (event) => {
        stepBy(-step)
        event.accepted = true
    }
    Keys.onRightPressed: (event) => {
        stepBy(step)
        event.accepted = true
    }

    RiduTheme { id: theme }

    background: Rectangle {
        objectName: "groove"
        x: root.leftPadding
        y: root.topPadding + root.availableHeight / 2 - height / 2
        implicitWidth: 200
        implicitHeight: 4
        width: root.availableWidth
        height: implicitHeight
        radius: 2
        color: "#555555"

        Rectangle {
            objectName: "fill"
            width: root.visualPosition * (parent.width - root.handleWidth) + root.handleWidth / 2
            height: parent.height
            radius: 2
            color: root.barFillColor
        }

        // Lines up with the handle's centre when the handle stands at the mark.
        Rectangle {
            id: mark
            objectName: "zeroMark"
            readonly property real position: (root.zeroMark - root.from) / (root.to - root.from)
            x: position * parent.width - root.handleWidth * (position - 0.5) - width / 2
            y: -7
            z: -1
            width: root.zeroMarkWidth + root.zeroMarkWidth % 2
            height: parent.height + 15
            color: "#666666"
            visible: root.showZeroMark && root.zeroMarkInRange
        }
    }

    handle: Item {
        x: root.leftPadding + root.visualPosition * (root.availableWidth - width)
        y: root.topPadding + root.availableHeight / 2 - height / 2
        implicitWidth: 16
        implicitHeight: 12

        SoftShadow {
            anchors.fill: face
            cornerRadius: face.radius
            radius: 8
            color: "#aa000000"
        }

        Rectangle {
            id: face
            objectName: "handleFace"
            anchors.fill: parent
            radius: 2
            color: root.pressed || root.hovered ? Qt.lighter("#69696a", 1.3) : "#69696a"

            FocusHighlight {
                anchors.fill: parent
                visible: root.activeFocus
            }
        }
    }

    // The left button stays with the slider's own dragging.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.modifiers & Qt.AltModifier)
                root.resetToMark()
            else
                root.openEditor()
        }
    }

    Component {
        id: editorComponent

        Popup {
            id: editor
            objectName: "valueEditor"
            readonly property alias field: editorField

            y: root.height
            width: 200
            height: 50
            modal: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            // Margins keep the editor inside small windows such as the mixer's.
            margins: 0
            padding: 10

            onOpened: editorField.forceActiveFocus()

            background: Rectangle {
                color: Qt.darker(theme.default_bg_color, 1.4)
            }

            contentItem: Row {
                spacing: 10

                // Return or Enter in the field or on the button takes the text; the field's own
                // editingFinished, which also fires when the editor closes, is not used.
                Keys.onReturnPressed: (event) => {
                    root.commitEditor()
                    event.accepted = true
                }
                Keys.onEnterPressed: (event) => {
                    root.commitEditor()
                    event.accepted = true
                }

                RecessedTextInput {
                    id: editorField
                    objectName: "valueEditorField"
                    width: 120
                    anchors.verticalCenter: parent.verticalCenter
                }

                FlatButton {
                    objectName: "valueEditorOk"
                    text: qsTr("OK")
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: root.commitEditor()
                }
            }
        }
    }
}
