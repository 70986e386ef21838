import QtQuick
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 500
    height: 300

    Component { id: spyComponent; SignalSpy {} }

    // Records the value each user handler saw, to show that snapping has run before it.
    Component {
        id: sliderComponent
        RiduCustomSlider {
            property var seen: []
            x: 20
            y: 100
            width: 216
            onMoved: seen.push(value)
        }
    }

    Component {
        id: volumeComponent
        RiduCustomVolumeSlider {
            property var seen: []
            x: 20
            y: 100
            width: 160
            onMoved: seen.push(value)
        }
    }

    Component {
        id: dialComponent
        RiduCustomDial {
            property var seen: []
            x: 20
            y: 20
            onMoved: seen.push(value)
        }
    }

    // The settings the mixer, score view and micro-shift sliders use.
    readonly property var presets: ({
        "default": {},
        "volume": {},
        "tempo": { from: -50, to: 50, sliderStep: 1, zeroMark: 0, value: 0 },
        "transpose": { from: -6, to: 6, sliderStep: 1, zeroMark: 0, value: 0 },
        "zoom": { from: 1.0, to: 3.0, sliderStep: 0.01, value: 1.0 },
        "no mark": { showZeroMark: false, value: 0.7 },
    })

    readonly property real volumeMark: 0.7866278611
    readonly property real volumeFrom: 0.04076220398

    TestCase {
        name: "Sliders"
        when: windowShown

        readonly property int apart: Qt.styleHints.mouseDoubleClickInterval + 1

        function init() {
            failOnWarning(/.?/)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function createSlider(preset, extra) {
            const properties = Object.assign({}, root.presets[preset], extra || {})
            const slider = createTemporaryObject(preset === "volume" ? volumeComponent : sliderComponent,
                                                 root, properties)
            verify(slider)
            return slider
        }

        // The x inside the slider where the handle's centre stands at `position`.
        function xAt(slider, position) {
            const handleWidth = slider.handle.width
            return slider.leftPadding + handleWidth / 2 + position * (slider.availableWidth - handleWidth)
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_dragSnapsBeforeUsersSeeTheValue_data() {
            return [
                { tag: "inside the window", preset: "default", to: 0.52, value: 0.5, snapped: true },
                { tag: "on the window's edge", preset: "default", to: 0.53, value: 0.53, snapped: false },
                { tag: "just below the mark", preset: "default", to: 0.48, value: 0.5, snapped: true },
                { tag: "mark hidden", preset: "no mark", to: 0.52, value: 0.52, snapped: false },
                { tag: "tempo near zero", preset: "tempo", to: 0.52, value: 0, snapped: true },
            ]
        }

        function test_dragSnapsBeforeUsersSeeTheValue(data) {
            const slider = createSlider(data.preset, { value: data.preset === "tempo" ? -50 : 0.1 })
            const moved = spyOn(slider, "moved")
            const y = slider.height / 2
            mousePress(slider, xAt(slider, slider.position), y)
            mouseMove(slider, xAt(slider, (slider.position + data.to) / 2), y)
            mouseMove(slider, xAt(slider, data.to), y)
            mouseRelease(slider, xAt(slider, data.to), y)
            fuzzyCompare(slider.value, data.value, 0.002)
            verify(moved.count > 0)
            fuzzyCompare(slider.seen[slider.seen.length - 1], data.value, 0.002)
            compare(slider.value === slider.zeroMark, data.snapped)
        }

        function test_dialSnapsUserMoves_data() {
            return [
                { tag: "inside the notch window", value: 0.09, expected: 0 },
                { tag: "left of the notch", value: -0.05, expected: 0 },
                { tag: "on the window's edge", value: 0.1, expected: 0.1 },
                { tag: "far right", value: 0.8, expected: 0.8 },
                { tag: "notch hidden", value: 0.09, expected: 0.09, showZeroMark: false },
            ]
        }

        function test_dialSnapsUserMoves(data) {
            const dial = createTemporaryObject(dialComponent, root,
                                               { showZeroMark: data.showZeroMark !== false })
            dial.value = data.value
            dial.moved()
            compare(dial.value, data.expected)
            compare(dial.seen, [data.expected])
        }

        // The dial's own arrow keys step by a tenth of the range and leave the notch.
        function test_dialArrowKeysLeaveTheNotch_data() {
            return [
                { tag: "right from the notch", start: 0, key: Qt.Key_Right, expected: 0.1 },
                { tag: "left from the notch", start: 0, key: Qt.Key_Left, expected: -0.1 },
                { tag: "right onto the notch", start: -0.05, key: Qt.Key_Right, expected: 0 },
            ]
        }

        function test_dialArrowKeysLeaveTheNotch(data) {
            const dial = createTemporaryObject(dialComponent, root, { value: data.start })
            dial.forceActiveFocus()
            keyClick(data.key)
            fuzzyCompare(dial.value, data.expected, 1e-9)
            compare(dial.seen.length, 1)
        }

        function test_dialLook() {
            const dial = createTemporaryObject(dialComponent, root)
            compare(dial.width, 25)
            compare(dial.height, 25)
            compare(dial.from, -1)
            compare(dial.to, 1)
            const notch = findChild(dial, "zeroNotch")
            verify(notch.visible)
            compare(notch.y, findChild(dial, "face").y - 25 / 8)
            verify(!findChild(dial, "ctrlOverlay").visible)
            dial.ctrlPressed = true
            verify(findChild(dial, "ctrlOverlay").visible)
            dial.showZeroMark = false
            verify(!notch.visible)
        }

        function test_arrowKeys_data() {
            const mark = root.volumeMark
            return [
                { tag: "default right clamps at the end", preset: "default", keys: [Qt.Key_Right], values: [1] },
                { tag: "default left clamps at the start", preset: "default", keys: [Qt.Key_Left], values: [0] },
                { tag: "volume leaves the mark upwards", preset: "volume", start: mark,
                  keys: [Qt.Key_Right, Qt.Key_Right, Qt.Key_Right], values: [mark + 0.01, mark + 0.02, mark + 0.03] },
                { tag: "volume leaves the mark downwards", preset: "volume", start: mark,
                  keys: [Qt.Key_Left, Qt.Key_Left], values: [mark - 0.01, mark - 0.02] },
                { tag: "volume step towards the mark lands on it", preset: "volume", start: mark + 0.02,
                  keys: [Qt.Key_Left, Qt.Key_Left], values: [mark, mark - 0.01] },
                { tag: "tempo leaves zero", preset: "tempo", start: 0,
                  keys: [Qt.Key_Right, Qt.Key_Right, Qt.Key_Right], values: [1, 2, 3] },
                { tag: "tempo step back inside the window snaps", preset: "tempo", start: 4,
                  keys: [Qt.Key_Left, Qt.Key_Left, Qt.Key_Left], values: [3, 0, -1] },
                { tag: "transpose leaves zero", preset: "transpose", start: 0,
                  keys: [Qt.Key_Left, Qt.Key_Right, Qt.Key_Right], values: [-1, 0, 1] },
                { tag: "zoom without a mark in range", preset: "zoom", start: 1.0,
                  keys: [Qt.Key_Right, Qt.Key_Right], values: [1.01, 1.02] },
                { tag: "mark hidden never snaps", preset: "no mark", start: 0.56, step: 0.05,
                  keys: [Qt.Key_Left], values: [0.51] },
                { tag: "the same step snaps with the mark", preset: "default", start: 0.56, step: 0.05,
                  keys: [Qt.Key_Left], values: [0.5] },
            ]
        }

        function test_arrowKeys(data) {
            const extra = data.start === undefined ? {} : { value: data.start }
            if (data.step !== undefined)
                extra.sliderStep = data.step
            const slider = createSlider(data.preset, extra)
            const moved = spyOn(slider, "moved")
            slider.forceActiveFocus()
            verify(slider.isFocused)
            for (let i = 0; i < data.keys.length; ++i) {
                keyClick(data.keys[i])
                fuzzyCompare(slider.value, data.values[i], 1e-9, "after key " + i)
            }
            compare(moved.count, data.keys.length)
        }

        function test_altRightClickResets_data() {
            return [
                { tag: "volume to -6 dB", preset: "volume", start: 1.0, expected: root.volumeMark },
                { tag: "default to the mark", preset: "default", start: 0.9, expected: 0.5 },
                { tag: "tempo to zero", preset: "tempo", start: 12, expected: 0 },
                { tag: "mark hidden to zero", preset: "no mark", start: 0.7, expected: 0 },
            ]
        }

        function test_altRightClickResets(data) {
            const slider = createSlider(data.preset, { value: data.start })
            const moved = spyOn(slider, "moved")
            mouseClick(slider, slider.width / 4, slider.height / 2, Qt.RightButton, Qt.AltModifier, apart)
            compare(slider.value, data.expected)
            compare(moved.count, 1)
            compare(slider.valueEditor, null)  // never built, let alone opened
        }

        function test_valueEditor_data() {
            return [
                { tag: "volume -80 dB gives the start", preset: "volume", start: 1.0, shown: "0.000",
                  typed: "-80", finish: "return", expected: root.volumeFrom, moves: 1 },
                { tag: "volume -12 dB", preset: "volume", start: 1.0, shown: "0.000",
                  typed: "-12", finish: "ok", expected: Math.exp(-12 / 25), moves: 1 },
                { tag: "volume inside the snap window snaps", preset: "volume", start: 1.0, shown: "0.000",
                  typed: "-5.5", finish: "return", expected: root.volumeMark, moves: 1 },
                { tag: "volume shows decibels", preset: "volume", start: root.volumeMark, shown: "-6.000",
                  typed: "0", finish: "enter", expected: 1.0, moves: 1 },
                { tag: "not a number changes nothing", preset: "volume", start: 0.5, shown: "-17.329",
                  typed: "abc", finish: "return", expected: 0.5, moves: 0 },
                { tag: "empty text changes nothing", preset: "default", start: 0.25, shown: "0.250",
                  typed: "", finish: "ok", expected: 0.25, moves: 0 },
                { tag: "escape changes nothing", preset: "volume", start: 0.5, shown: "-17.329",
                  typed: "-3", finish: "escape", expected: 0.5, moves: 0 },
                { tag: "default plain number", preset: "default", start: 0.5, shown: "0.500",
                  typed: "0.125", finish: "return", expected: 0.125, moves: 1 },
                { tag: "default clamps to the range", preset: "default", start: 0.5, shown: "0.500",
                  typed: "7", finish: "return", expected: 1, moves: 1 },
            ]
        }

        function test_valueEditor(data) {
            const slider = createSlider(data.preset, { value: data.start })
            const moved = spyOn(slider, "moved")
            compare(slider.valueEditor, null)  // built on first use
            mouseClick(slider, slider.width / 4, slider.height / 2, Qt.RightButton, Qt.NoModifier, apart)
            tryVerify(() => slider.valueEditor !== null && slider.valueEditor.opened)
            const editor = slider.valueEditor
            const field = findChild(editor.contentItem, "valueEditorField")
            compare(field.text, data.shown)
            verify(field.field.activeFocus)
            compare(field.field.selectedText, data.shown)
            if (data.typed === "")
                keyClick(Qt.Key_Delete)
            else
                typeText(data.typed)
            if (data.finish === "return")
                keyClick(Qt.Key_Return)
            else if (data.finish === "enter")
                keyClick(Qt.Key_Enter)
            else if (data.finish === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(findChild(editor.contentItem, "valueEditorOk"))
            tryCompare(editor, "visible", false)
            if (data.expected === root.volumeFrom)
                compare(slider.value, slider.from)
            else
                fuzzyCompare(slider.value, data.expected, 1e-9)
            compare(moved.count, data.moves)
        }

        function test_volumeToolTip_data() {
            return [
                { tag: "0 dB", value: 1.0, text: "Value: 0.0 dB" },
                { tag: "the mark", value: root.volumeMark, text: "Value: -6.0 dB" },
                { tag: "the start", value: root.volumeFrom, text: "Value: -80.0 dB" },
                { tag: "half way", value: 0.5, text: "Value: -17.3 dB" },
            ]
        }

        function test_volumeToolTip(data) {
            const slider = createSlider("volume", { value: data.value })
            const tip = findChild(slider, "volumeToolTip")
            compare(tip.text, data.text)
            compare(tip.delay, 500)
            // The delay is the tool tip's own; without it the tip shows as soon as its condition holds.
            tip.delay = 0
            verify(!tip.visible)
            slider.forceActiveFocus()
            tryCompare(tip, "visible", true)
            slider.focus = false
            tryCompare(tip, "visible", false)
        }

        function test_volumeDefaults() {
            const slider = createSlider("volume")
            compare(slider.from, root.volumeFrom)
            compare(slider.to, 1.0)
            compare(slider.zeroMark, root.volumeMark)
            compare(slider.sliderStep, 0.01)
            compare(slider.step, 0.01)
            verify(slider.showZeroMark)
            // The volume scale: a position s stands for 25 × ln(s) dB.
            fuzzyCompare(25 * Math.log(slider.from), -80, 1e-8)
            fuzzyCompare(25 * Math.log(slider.zeroMark), -6, 1e-8)
        }

        function test_zeroMarkDrawing_data() {
            return [
                { tag: "default", preset: "default", visible: true, width: 2 },
                { tag: "odd width is made even", preset: "default", markWidth: 3, visible: true, width: 4 },
                { tag: "volume", preset: "volume", visible: true, width: 2 },
                { tag: "tempo", preset: "tempo", visible: true, width: 2 },
                { tag: "hidden", preset: "no mark", visible: false, width: 2 },
                { tag: "mark outside the range", preset: "zoom", visible: false, width: 2 },
            ]
        }

        function test_zeroMarkDrawing(data) {
            const slider = createSlider(data.preset, data.markWidth ? { zeroMarkWidth: data.markWidth } : {})
            const mark = findChild(slider, "zeroMark")
            compare(mark.visible, data.visible)
            compare(mark.width, data.width)
            compare(mark.height, 4 + 15)
            compare(mark.y, -7)
            if (!data.visible)
                return
            // At the mark, the mark's centre and the handle's centre line up.
            slider.value = slider.zeroMark
            const groove = slider.background
            const markCentre = groove.mapToItem(slider, mark.x + mark.width / 2, 0).x
            const handleCentre = slider.handle.x + slider.handle.width / 2
            fuzzyCompare(markCentre, handleCentre, 1e-6)
        }

        function test_sliderDefaults() {
            const slider = createTemporaryObject(sliderComponent, root)
            compare(slider.value, 0.5)
            compare(slider.from, 0)
            compare(slider.to, 1)
            compare(slider.zeroMark, 0.5)
            compare(slider.step, 5.0)
            compare(slider.snapTolerance, 0.03)
            compare(slider.barFillColor, "#26a5de")
            compare(slider.focusPolicy, Qt.StrongFocus)
            compare(slider.customDisplayFunction(0.12345), "0.123")
            compare(slider.customInvertFunction("2.5"), 2.5)
            compare(slider.handle.width, 16)
            compare(slider.handle.height, 12)
            compare(slider.background.height, 4)
        }

        // A value written before the range is widened is clamped and stays clamped.
        function test_valueWrittenBeforeTheRangeIsClamped() {
            const slider = createSlider("default", { from: 0, to: 1 })
            slider.value = 20
            slider.to = 100
            compare(slider.value, 1)
        }
    }
}
