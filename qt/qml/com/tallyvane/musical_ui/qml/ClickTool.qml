import QtQuick
import com.tallyvane.ridu_ui

// The click tool's window (ClickToolController): in and out points and a click count from the list the
// controller fills for the span ("clickCountModel", "clickCountIndex"), with the picture of the note value
// that divides a beat into that many clicks where there is one; when the list is empty, in their place why
// ("noClicksReason"). Every change of the four pickers asks the controller for the list again
// (updateAvailableClicks()).
SpanToolWindow {
    id: root

    // The counts that have a picture.
    readonly property var pictured: [1, 2, 3, 4, 6, 7, 8, 12, 14, 16, 24, 28, 30, 31, 32]
    property var clickCountModel: []
    property alias clickCountIndex: clickInput.currentIndex
    // Why the list is empty (the controller sets it with the list); empty while counts are offered.
    property string noClicksReason: ""

    signal changeClickRequest(string startBar, int startBeat, string endBar, int endBeat, int clicks)
    signal createClickRequest(string startBar, int startBeat, string endBar, int endBeat, int clicks)
    signal clickToolClosing()
    signal updateAvailableClicks()

    // The picture of a count's note value; empty (no picture) for counts without one.
    function noteHeadSource(countText: string): string {
        return pictured.indexOf(Number(countText)) >= 0 && countText !== "" ? "qrc:/images/notehead-" + countText + ".svg" : ""
    }

    title: isEdit ? qsTr("Edit Click Resolution") : qsTr("Change Click Resolution")
    valueLabel: qsTr("Click Resolution")

    onOkPressed: {
        const clicks = beatNumber(clickInput.displayText)
        if (isEdit)
            changeClickRequest(panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat), clicks)
        else
            createClickRequest(panel.inBar, beatNumber(panel.inBeat), panel.outBar, beatNumber(panel.outBeat), clicks)
    }
    onWindowClosing: clickToolClosing()

    Connections {
        target: root.panel
        function onInBarInputChanged() { root.updateAvailableClicks() }
        function onInBeatInputChanged() { root.updateAvailableClicks() }
        function onOutBarInputChanged() { root.updateAvailableClicks() }
        function onOutBeatInputChanged() { root.updateAvailableClicks() }
    }

    // The count and the note value's picture; when no count fits, in their place why (the list would be empty).
    Row {
        spacing: 15

        CustomComboBox {
            id: clickInput
            objectName: "clickCountInput"
            width: 100
            visible: root.noClicksReason === ""
            model: root.clickCountModel
            onEnterPressed: root.ok()
        }

        Image {
            id: noteHead
            objectName: "noteHead"
            width: 30
            height: 40
            visible: clickInput.visible
            sourceSize.width: 30
            sourceSize.height: 40
            fillMode: Image.PreserveAspectFit
            source: root.noteHeadSource(clickInput.displayText)
        }

        Text {
            objectName: "noClicksReason"
            width: root.width - 40
            height: 40
            verticalAlignment: Text.AlignVCenter
            text: root.noClicksReason
            visible: text !== ""
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 11
            color: root.theme.default_text_color
        }
    }
}
