import QtQuick
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 500
    height: 400

    // Read by HeaderLabelDrag from the document that holds it.
    Item { id: statusLabel; width: 10; height: 30 }

    Component { id: spyComponent; SignalSpy {} }

    Component {
        id: fieldsHost
        Item {
            property alias first: first
            property alias second: second
            width: 300
            height: 100
            RecessedTextInput { id: first; width: 120; text: "first words" }
            RecessedTextInput { id: second; y: 50; width: 120; text: "second" }
        }
    }

    Component {
        id: spinComponent
        RecessedSpinBox {}
    }

    Component {
        id: graphicHost
        Item {
            property alias before: before
            property alias button: button
            width: 200
            height: 100
            FlatButton { id: before; text: "before" }
            GraphicButton { id: button; x: 100; text: "Split" }
        }
    }

    Component {
        id: dragHost
        Item {
            property alias handle: handle
            width: 500
            height: 100
            Rectangle { id: farLeft; x: 10; width: 50; height: 20 }
            Rectangle { id: left; x: 60; width: 100; height: 20 }
            HeaderLabelDrag { id: handle; controlToLeft: left; controlToFarLeft: farLeft; minWidth: 40 }
        }
    }

    TestCase {
        name: "Recessed"
        when: windowShown

        readonly property int apart: Qt.styleHints.mouseDoubleClickInterval + 1

        function init() {
            failOnWarning(/.?/)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function openMenu(input) {
            mouseClick(input.field, 10, input.field.height / 2, Qt.RightButton, Qt.NoModifier, apart)
            return findChild(input, "contextMenu")
        }

        function test_textInputLook_data() {
            const editable = Qt.lighter(Qt.rgba(32 / 255, 32 / 255, 32 / 255, 1), 1.25)
            return [
                { tag: "editable", editable: true, background: String(editable), text: "#a4a4a4" },
                { tag: "not editable", editable: false, background: String(Qt.lighter(editable, 0.8)),
                  text: String(Qt.lighter("#a4a4a4", 0.8)) },
            ]
        }

        function test_textInputLook(data) {
            const host = createTemporaryObject(fieldsHost, root)
            host.first.editable = data.editable
            compare(String(host.first.backgroundColor), data.background)
            compare(String(host.first.textColor), data.text)
            compare(host.first.height, host.first.field.implicitHeight + 6)
            compare(host.first.rectHeight, host.first.height)
            compare(host.first.textIndent, 5)
        }

        function test_textInputMenuOnlyWhenEditable_data() {
            return [
                { tag: "editable", editable: true, opens: true },
                { tag: "not editable", editable: false, opens: false },
            ]
        }

        function test_textInputMenuOnlyWhenEditable(data) {
            const host = createTemporaryObject(fieldsHost, root)
            host.first.editable = data.editable
            const menu = openMenu(host.first)
            compare(menu.visible, data.opens)
            if (menu.visible)
                menu.close()
        }

        function test_textInputMenuActions_data() {
            return [
                { tag: "nothing selected", select: false, copy: false, cut: false },
                { tag: "text selected", select: true, copy: true, cut: true },
            ]
        }

        function test_textInputMenuActions(data) {
            const host = createTemporaryObject(fieldsHost, root)
            host.first.field.forceActiveFocus()
            if (data.select)
                host.first.field.select(0, 5)
            else
                host.first.field.deselect()
            const menu = openMenu(host.first)
            verify(menu.visible)
            compare(menu.count, 3)
            compare(menu.itemAt(0).text, "Copy")
            compare(menu.itemAt(1).text, "Cut")
            compare(menu.itemAt(2).text, "Paste")
            compare(findChild(host.first, "copyAction").enabled, data.copy)
            compare(findChild(host.first, "cutAction").enabled, data.cut)
            verify(findChild(host.first, "pasteAction").enabled)
            menu.close()
        }

        function test_tabSelectsAll() {
            const host = createTemporaryObject(fieldsHost, root)
            host.first.forceActiveFocus()
            verify(host.first.field.activeFocus)
            compare(host.first.field.selectedText, "first words")
            keyClick(Qt.Key_Tab)
            verify(host.second.field.activeFocus)
            compare(host.second.field.selectedText, "second")
        }

        function test_copyAndCutReachAnotherField_data() {
            return [
                { tag: "copy", action: "copyAction", firstAfter: "first words" },
                { tag: "cut", action: "cutAction", firstAfter: " words" },
            ]
        }

        function test_copyAndCutReachAnotherField(data) {
            const host = createTemporaryObject(fieldsHost, root)
            host.first.field.forceActiveFocus()
            host.first.field.select(0, 5)
            findChild(host.first, data.action).trigger()
            compare(host.first.text, data.firstAfter)
            host.second.field.forceActiveFocus()
            host.second.field.cursorPosition = host.second.text.length
            findChild(host.second, "pasteAction").trigger()
            compare(host.second.text, "secondfirst")
        }

        function test_pasteFromTheMenuIsNotSelectedAfterwards() {
            const host = createTemporaryObject(fieldsHost, root)
            host.first.field.forceActiveFocus()
            host.first.field.select(0, 5)
            host.first.field.copy()
            host.second.field.forceActiveFocus()
            host.second.field.deselect()
            host.second.field.cursorPosition = 0
            const menu = openMenu(host.second)
            verify(menu.visible)
            mouseClick(menu.itemAt(2), 10, 10, Qt.LeftButton, Qt.NoModifier, apart)
            tryCompare(menu, "visible", false)
            tryVerify(() => host.second.field.activeFocus)
            wait(0)
            compare(host.second.text, "firstsecond")
            compare(host.second.field.selectedText, "")
        }

        function test_textEditedOnlyOnTyping() {
            const host = createTemporaryObject(fieldsHost, root)
            const edits = spyOn(host.first, "textEdited")
            const finished = spyOn(host.first, "editingFinished")
            host.first.text = "set by code"
            compare(edits.count, 0)
            host.first.forceActiveFocus()
            keyClick(Qt.Key_X)
            compare(edits.count, 1)
            compare(host.first.text, "x")
            keyClick(Qt.Key_Return)
            compare(finished.count, 1)
        }

        function test_spinBoxPresets_data() {
            return [
                { tag: "vamp", from: 0, to: 500, defaultValue: "\u221E",
                  text: "\u221E", value: 0, minus: false, plus: true },
                { tag: "repeat", from: 1, to: 500, defaultValue: "2", text: "2", value: 2, minus: true, plus: true },
                { tag: "tempo", from: 50, to: 200, defaultValue: 100, text: "100", value: 100, minus: true, plus: true },
                { tag: "transpose", from: -6, to: 6, defaultValue: 0, text: "0", value: 0, minus: true, plus: true },
                { tag: "range 0 to 99 at infinity", from: 0, to: 99, defaultValue: "\u221E",
                  text: "\u221E", value: 0, minus: false, plus: true },
                { tag: "a start that keeps 1 leaves both enabled", from: 1, to: 1, defaultValue: 1,
                  text: "1", value: 1, minus: true, plus: true },
                { tag: "at the top", from: 0, to: 10, defaultValue: "10", text: "10", value: 10, minus: true,
                  plus: false },
            ]
        }

        function test_spinBoxPresets(data) {
            const spin = createTemporaryObject(spinComponent, root,
                                               { from: data.from, to: data.to, defaultValue: data.defaultValue })
            compare(spin.value, data.text)
            compare(spin.intValue, data.value)
            compare(spin.decrementButton.enabled, data.minus)
            compare(spin.incrementButton.enabled, data.plus)
            compare(spin.height, 25)
        }

        function test_spinBoxButtonsOnlyEmit_data() {
            return [
                { tag: "plus", button: "incrementButton", signal: "incrementValue" },
                { tag: "minus", button: "decrementButton", signal: "decrementValue" },
            ]
        }

        function test_spinBoxButtonsOnlyEmit(data) {
            const spin = createTemporaryObject(spinComponent, root, { from: 0, to: 10, defaultValue: "5" })
            const emitted = spyOn(spin, data.signal)
            mouseClick(spin[data.button], 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            compare(emitted.count, 1)
            compare(spin.intValue, 5)
            compare(spin.value, "5")
        }

        function test_spinBoxFollowsItsUser() {
            const spin = createTemporaryObject(spinComponent, root, { from: 0, to: 2, defaultValue: "1" })
            spin.intValue = 2
            verify(!spin.incrementButton.enabled)
            verify(spin.decrementButton.enabled)
            spin.incrementButton.enabled = true
            verify(spin.incrementButton.enabled, "users may enable the buttons themselves")
            spin.intValue = 0
            verify(!spin.decrementButton.enabled)
        }

        function test_spinBoxInputFocus() {
            const spin = createTemporaryObject(spinComponent, root, { inputFocus: true })
            verify(findChild(spin, "input").field.activeFocus)
        }

        function test_graphicButtonHeight_data() {
            return [
                { tag: "no image", image: "", show: true, height: 18 },
                { tag: "image", image: "qrc:/images/arrow_drop_down.svg", show: true, height: 42 },
                { tag: "image hidden", image: "qrc:/images/arrow_drop_down.svg", show: false, height: 18 },
            ]
        }

        function test_graphicButtonHeight(data) {
            const host = createTemporaryObject(graphicHost, root)
            host.button.imageSource = data.image
            host.button.showImage = data.show
            compare(host.button.height, data.height)
            compare(host.button.width, 64)
            compare(host.button.hasImageSource, data.image !== "")
            compare(findChild(host.button, "image").visible, data.image !== "" && data.show)
        }

        function test_graphicButtonFocusAndKeys_data() {
            return [
                { tag: "return", key: Qt.Key_Return },
                { tag: "keypad enter", key: Qt.Key_Enter },
            ]
        }

        function test_graphicButtonFocusAndKeys(data) {
            const host = createTemporaryObject(graphicHost, root)
            const clicks = spyOn(host.button, "clicked")
            mouseClick(host.button, 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            compare(clicks.count, 1)
            verify(!host.button.activeFocus, "a click does not focus it")
            host.before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(host.button.activeFocus)
            keyClick(data.key)
            compare(clicks.count, 2)
        }

        function test_graphicButtonDisabled() {
            const host = createTemporaryObject(graphicHost, root)
            const clicks = spyOn(host.button, "clicked")
            host.button.enabled = false
            mouseClick(host.button, 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            compare(clicks.count, 0)
        }

        // The handle starts at 60 + 100 + 3 = 163; its column would be x - (10 + 50) - 3 + 1 wide.
        function test_headerDrag_data() {
            return [
                { tag: "a little to the right", dx: 50, dragging: 151, released: 151 },
                { tag: "far right caps while dragging only", dx: 1200, dragging: 1024, released: 1301 },
                { tag: "left of the minimum", dx: -90, dragging: 40, released: 40 },
            ]
        }

        function test_headerDrag(data) {
            const host = createTemporaryObject(dragHost, root)
            const handle = host.handle
            compare(handle.x, 60 + 100 + 3)
            compare(handle.height, 26)
            compare(handle.desiredWidth, 40)
            mousePress(handle, 4, 5, Qt.LeftButton, Qt.NoModifier, apart)
            mouseMove(handle, 5, 5) // starts the drag
            mouseMove(handle, 5 + data.dx, 5)
            compare(handle.x, 163 + data.dx)
            compare(handle.desiredWidth, data.dragging)
            mouseRelease(handle, 4, 5)
            compare(handle.desiredWidth, data.released)
        }
    }
}
