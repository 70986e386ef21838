import QtQuick
import com.tallyvane.ridu_ui

// The frame of the edit tools: the span tools (vamp, repeat, transpose, tempo scale, click, cut, skip) with in
// and out bar-and-beat pickers ("barAndBeatPanel"), the point tools (caesura, marker, OSC cue) with one
// (hasDuration false), optionally with the in-shift slider (hasMicroshift); an optional caption and value
// control (the document's children go under the caption), the event id and Cancel / OK.
//
// "inShift", "inShiftMin", "inShiftMax" and "inShiftEnabled" are the in-shift slider's value, lower and upper
// end and switch, in ticks. The panel's changes of the in bar and in beat go on as inBarChanged() and
// inBeatChanged() unless reportsInPoint is false.
//
// OK (the button, Return or keypad Enter anywhere in the window, Enter in a picker) emits okPressed(), in which
// the document validates its value and emits its request, then closes the window. Cancel, Escape and the
// close button only close it. Escape, Return and Enter in the window act on the key's release. The document
// turns windowClosing() into its own closing signal.
EditTool {
    id: root

    property alias panel: panel
    property alias barModel: panel.inBarModel
    property alias inBarModel: panel.inBarModel
    property alias buttons: buttons
    property bool showEventId: false
    property bool showSelectAll: false
    property string valueLabel: ""
    property alias hasDuration: panel.hasDuration
    property alias hasMicroshift: panel.hasMicroshift
    property alias inShift: panel.inShift
    property int inShiftMin: 0
    property alias inShiftMax: panel.inMaxMicroshift
    property alias inShiftEnabled: panel.inShiftEnabled
    property bool reportsInPoint: true
    default property alias valueContent: valueArea.data
    // The width that holds the pickers and the value area with the margins on both sides.
    readonly property real contentFitWidth: Math.max(panel.implicitWidth, valueArea.width) + 2 * content.x

    signal okPressed()

    function ok() {
        okPressed()
        close()
    }

    function cancel() {
        close()
    }

    // A beat picker's text as the request's beat number; 0 for an empty picker.
    function beatNumber(text: string): int {
        const beat = parseInt(text, 10)
        return isNaN(beat) ? 0 : beat
    }

    width: panel.comboBoxWidth * 2.5
    height: content.implicitHeight + 50
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    modality: Qt.ApplicationModal

    // A Window takes no keys itself: this scope holds the focus (the value field inside it, where there is one)
    // and receives what the focused control leaves.
    FocusScope {
        id: keyScope
        objectName: "toolKeys"
        anchors.fill: parent
        focus: true

        // Escape, Return and Enter act when the key comes up, and only when its press came here: closed on the
        // press, the window would be gone before the release, which then lands on whatever has the focus next.
        // A key sender that aims both at this window (xdotool key --window) then loses the release and leaves
        // the key held down at the display server, whose repeats close each tool window as it opens.
        property int pressedKey: 0

        function closingKey(key: int): bool {
            return key === Qt.Key_Escape || key === Qt.Key_Return || key === Qt.Key_Enter
        }

        Keys.onPressed: (event) => {
            if (!keyScope.closingKey(event.key))
                return
            if (!event.isAutoRepeat)
                keyScope.pressedKey = event.key
            event.accepted = true
        }
        Keys.onReleased: (event) => {
            if (!keyScope.closingKey(event.key))
                return
            event.accepted = true
            if (event.isAutoRepeat || event.key !== keyScope.pressedKey)
                return
            keyScope.pressedKey = 0
            if (event.key === Qt.Key_Escape)
                root.cancel()
            else
                root.ok()
        }

        Column {
            id: content
            x: 20
            y: root.topSpacer.height
            spacing: 12

            BarAndBeatPanel {
                id: panel
                objectName: "barAndBeatPanel"
                panelWidth: root.width - 40
                hasDuration: true
                showSelectAll: root.showSelectAll
                inMinMicroshift: root.inShiftMin
                onInBarInputChanged: if (root.reportsInPoint) root.inBarChanged()
                onInBeatInputChanged: if (root.reportsInPoint) root.inBeatChanged()
                onPressEnter: root.ok()
            }

            Text {
                objectName: "valueLabel"
                text: root.valueLabel
                visible: root.valueLabel !== ""
                font: root.theme.default_font
                color: root.theme.default_text_color
            }

            Item {
                id: valueArea
                objectName: "valueArea"
                width: childrenRect.width
                height: childrenRect.height
                visible: children.length > 0
            }

            EventIdLabel {
                objectName: "eventIdLabel"
                value: root.eventId
                visible: root.showEventId
            }

            StandardEditButtons {
                id: buttons
                objectName: "editButtons"
                width: panel.width
                onOkayClicked: root.ok()
                onCancelClicked: root.cancel()
            }
        }
    }
}
