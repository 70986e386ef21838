import QtQuick
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 400
    height: 300

    Component { id: spyComponent; SignalSpy {} }

    Component {
        id: spinHost
        Item {
            property alias spin: spin
            property alias elsewhere: elsewhere
            width: 300
            height: 100
            CustomSpinBox { id: spin; width: 120 }
            Item { id: elsewhere; y: 50; width: 10; height: 10; activeFocusOnTab: true }
        }
    }

    Component {
        id: spinComponent
        CustomSpinBox {}
    }

    Component {
        id: checkboxComponent
        CustomCheckbox { checkboxTextStr: "Send clock" }
    }

    Component {
        id: textInputComponent
        CustomTextInput { width: 120; text: "abc" }
    }

    TestCase {
        name: "FormInputs"
        when: windowShown

        readonly property int apart: Qt.styleHints.mouseDoubleClickInterval + 1

        function init() {
            failOnWarning(/.?/)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            for (const character of text)
                keyClick(character)
        }

        function test_spinBox_data() {
            return [
                { tag: "78 in 0..127", from: 0, to: 127, start: 78,
                  text: "78", value: 78, minus: true, plus: true },
                { tag: "127 disables +", from: 0, to: 127, start: 127,
                  text: "127", value: 127, minus: true, plus: false },
                { tag: "at from disables -", from: 0, to: 99, start: 0,
                  text: "0", value: 0, minus: false, plus: true },
                { tag: "150 from code clamps to 99", from: 0, to: 99, code: 150,
                  text: "99", value: 99, minus: true, plus: false },
                { tag: "-3 from code clamps to from", from: 0, to: 99, code: -3,
                  text: "0", value: 0, minus: false, plus: true },
                { tag: "underflow: - at from gives Infinite", from: 0, to: 99, underflow: true, start: 0,
                  clicks: ["decrementButton"], text: "Infinite", value: -1, minus: false, plus: true },
                { tag: "underflow: + from Infinite gives from", from: 1, to: 99, underflow: true, start: 0,
                  clicks: ["incrementButton"], text: "1", value: 1, minus: true, plus: true },
                { tag: "underflow: at from - stays enabled", from: 3, to: 99, underflow: true, start: 3,
                  text: "3", value: 3, minus: true, plus: true },
                { tag: "underflow: below from - 1 from code gives from", from: 3, to: 99, underflow: true,
                  code: -10, text: "3", value: 3, minus: true, plus: true },
                { tag: "+ steps once", from: 0, to: 99, start: 5, clicks: ["incrementButton"],
                  text: "6", value: 6, minus: true, plus: true },
                { tag: "- steps once", from: 0, to: 99, start: 5, clicks: ["decrementButton"],
                  text: "4", value: 4, minus: true, plus: true },
                { tag: "a double click on + steps twice", from: 0, to: 99, start: 5, doubleClick: "incrementButton",
                  text: "7", value: 7, minus: true, plus: true },
                { tag: "abc without underflow goes back", from: 0, to: 99, start: 12, typed: "abc",
                  text: "12", value: 12, minus: true, plus: true },
                { tag: "abc with underflow gives Infinite", from: 0, to: 99, underflow: true, start: 12, typed: "abc",
                  text: "Infinite", value: -1, minus: false, plus: true },
                { tag: "500 gives 99 when already 99", from: 0, to: 99, start: 99, typed: "500",
                  text: "99", value: 99, minus: true, plus: false },
                { tag: "-4 gives 0", from: 0, to: 99, start: 10, typed: "-4",
                  text: "0", value: 0, minus: false, plus: true },
                { tag: "leading digits count", from: 0, to: 99, start: 10, typed: "42abc",
                  text: "42", value: 42, minus: true, plus: true },
                { tag: "typed value is taken before the step", from: 0, to: 99, start: 10, typed: "40",
                  clicks: ["incrementButton"], text: "41", value: 41, minus: true, plus: true },
            ]
        }

        function test_spinBox(data) {
            const host = createTemporaryObject(spinHost, root)
            const spin = host.spin
            spin.from = data.from
            spin.to = data.to
            spin.underflowWithInfinite = !!data.underflow
            if (data.start !== undefined)
                spin.intValue = data.start
            if (data.code !== undefined)
                spin.intValue = data.code
            if (data.typed !== undefined) {
                typeInto(findChild(spin, "input").field, data.typed)
                if (!data.clicks)
                    host.elsewhere.forceActiveFocus()
            }
            for (const name of (data.clicks || []))
                mouseClick(findChild(spin, name), 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            if (data.doubleClick) {
                const button = findChild(spin, data.doubleClick)
                mouseMove(button, 5, 5, apart)
                mouseDoubleClickSequence(button, 5, 5)
            }
            compare(spin.value, data.text)
            compare(spin.intValue, data.value)
            compare(findChild(spin, "decrementButton").enabled, data.minus)
            compare(findChild(spin, "incrementButton").enabled, data.plus)
        }

        function test_spinBoxCreation_data() {
            return [
                { tag: "infinite at creation", properties: { underflowWithInfinite: true, intValue: -1 },
                  text: "Infinite", value: -1 },
                { tag: "range set with the value", properties: { intValue: 5, from: 10, to: 20 },
                  text: "10", value: 10 },
                { tag: "value above a range set with it", properties: { to: 20, intValue: 50 },
                  text: "20", value: 20 },
                { tag: "defaults", properties: {}, text: "1", value: 1 },
            ]
        }

        function test_spinBoxCreation(data) {
            const spin = createTemporaryObject(spinComponent, root, data.properties)
            compare(spin.value, data.text)
            compare(spin.intValue, data.value)
        }

        function test_spinBoxValidationSignal() {
            const host = createTemporaryObject(spinHost, root)
            const validations = spyOn(host.spin, "validateInput")
            typeInto(findChild(host.spin, "input").field, "7")
            keyClick(Qt.Key_Return)
            compare(validations.count, 1)
            compare(host.spin.intValue, 7)
            compare(host.spin.height, 25)
        }

        function test_spinBoxNotEditable() {
            const host = createTemporaryObject(spinHost, root)
            host.spin.editable = false
            verify(!findChild(host.spin, "input").field.enabled)
        }

        function test_checkbox() {
            const box = createTemporaryObject(checkboxComponent, root)
            compare(box.text, "<font color='#a4a4a4'>Send clock</font>")
            compare(String(box.indicator.color), "#ffffff")
            compare(box.indicator.width, 22)
            verify(!findChild(box, "tick").visible)
            box.forceActiveFocus()
            compare(String(box.indicator.border.color), "#4682b4")
            verify(box.background.visible, "the focus highlight shows behind the box")
            keyClick(Qt.Key_Space)
            verify(box.checked)
            compare(String(box.indicator.color), "#4682b4")
            verify(findChild(box, "tick").visible)
            box.checkboxTextColor = "red"
            compare(box.text, "<font color='red'>Send clock</font>")
        }

        function test_textInput_data() {
            return [
                { tag: "return finishes", key: Qt.Key_Return, finished: 1 },
                { tag: "keypad enter finishes", key: Qt.Key_Enter, finished: 1 },
                { tag: "typing does not finish", key: Qt.Key_X, finished: 0 },
            ]
        }

        function test_textInput(data) {
            const input = createTemporaryObject(textInputComponent, root)
            const finished = spyOn(input, "editingFinished")
            input.field.forceActiveFocus()
            keyClick(data.key)
            compare(finished.count, data.finished)
            compare(String(input.color), "#ffffff")
            compare(String(input.field.color), "#000000")
            compare(input.height, 25)
        }

        function test_textInputNotEditable() {
            const input = createTemporaryObject(textInputComponent, root)
            input.editable = false
            verify(!input.field.enabled)
            input.field.forceActiveFocus()
            verify(!input.field.activeFocus)
        }
    }
}
