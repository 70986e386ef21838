import QtQuick
import QtTest
import com.tallyvane.musical_ui

Item {
    id: root
    width: 400
    height: 300

    Component { id: spyComponent; SignalSpy {} }
    Component { id: vampComponent; VampTool {} }
    Component { id: repeatComponent; RepeatTool {} }
    Component { id: transposeComponent; TransposeTool {} }
    Component { id: tempoComponent; TempoTool {} }
    Component { id: clickComponent; ClickTool {} }
    Component { id: cutComponent; CutTool {} }
    Component { id: skipComponent; SkipTool {} }

    TestCase {
        name: "SpanTools"
        when: windowShown

        readonly property var components: ({
            vamp: vampComponent, repeat: repeatComponent, transpose: transposeComponent, tempo: tempoComponent,
            click: clickComponent, cut: cutComponent, skip: skipComponent
        })

        function init() {
            failOnWarning(/.?/)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function tool(name) {
            const made = createTemporaryObject(components[name], root)
            verify(made, name)
            return made
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found, name)
            return found
        }

        // Typing into the count field and finishing the edit, as the user does.
        function typeCount(window, text) {
            const input = child(window, "countInput")
            input.value = text
            input.editingFinished()
        }

        function test_frame_data() {
            return [
                { tag: "vamp", edit: "Edit Vamp", create: "Create Vamp", id: true, selectAll: false, label: "Extra passes (plays until exited)" },
                { tag: "repeat", edit: "Edit Repeat", create: "Create Repeat", id: false, selectAll: false, label: "Extra passes (plays 3\u00D7)" },
                { tag: "transpose", edit: "Edit Transposition", create: "Transpose Key", id: false, selectAll: true, label: "Half Steps" },
                { tag: "tempo", edit: "Edit Tempo Scale", create: "Scale Tempo", id: false, selectAll: true, label: "Percent Change" },
                { tag: "click", edit: "Edit Click Resolution", create: "Change Click Resolution", id: false, selectAll: false, label: "Click Resolution" },
                { tag: "cut", edit: "Edit Cut", create: "Create Cut", id: false, selectAll: false, label: "" },
                { tag: "skip", edit: "Edit Skip", create: "Create Skip", id: true, selectAll: false, label: "" },
            ]
        }

        function test_frame(data) {
            const window = tool(data.tag)
            compare(window.title, data.create)
            window.isEdit = true
            compare(window.title, data.edit)
            compare(child(window, "eventIdLabel").visible, data.id)
            compare(child(window, "barAndBeatPanel").showSelectAll, data.selectAll)
            compare(child(window, "barAndBeatPanel").hasDuration, true)
            compare(child(window, "valueLabel").text, data.label)
            compare(window.modality, Qt.ApplicationModal)
            // The frame freezes its size when created: the width comes from the pickers.
            const panel = child(window, "barAndBeatPanel")
            verify(panel.comboBoxWidth > 0)
            compare(window.width, panel.comboBoxWidth * 2.5)
            compare(window.minimumWidth, window.width)
            compare(window.maximumWidth, window.width)
            compare(window.minimumHeight, window.height)
            verify(window.height > panel.height + 50)
        }

        function test_vampCount() {
            const window = tool("vamp")
            const input = child(window, "countInput")
            compare(window.value, "\u221E")
            compare(window.intValue, 0)
            verify(!input.decrementButton.enabled)
            verify(input.incrementButton.enabled)
            input.incrementValue()
            compare(window.value, "1")
            verify(input.decrementButton.enabled)
            input.decrementValue()
            compare(window.value, "\u221E")
            compare(window.intValue, 0)
            verify(!input.decrementButton.enabled)
            const cases = [["7", "7", 7], ["0", "\u221E", 0], ["-3", "\u221E", 0], ["abc", "\u221E", 0],
                           [" 12 ", "12", 12], ["500", "500", 500], ["501", "500", 500]]
            for (const [typed, shown, count] of cases) {
                typeCount(window, typed)
                compare(window.value, shown, typed)
                compare(window.intValue, count, typed)
            }
            verify(!input.incrementButton.enabled)
        }

        // The count is of extra passes; the label says how often the bars play, following the text as typed.
        function test_countLabelsSayHowOftenTheBarsPlay_data() {
            return [
                { tag: "vamp 3", tool: "vamp", typed: "3", label: "Extra passes (plays 4\u00D7)" },
                { tag: "vamp endless", tool: "vamp", typed: "abc", label: "Extra passes (plays until exited)" },
                { tag: "repeat 1", tool: "repeat", typed: "1", label: "Extra passes (plays 2\u00D7)" },
                { tag: "repeat clamped", tool: "repeat", typed: "700", label: "Extra passes (plays 501\u00D7)" },
            ]
        }

        function test_countLabelsSayHowOftenTheBarsPlay(data) {
            const window = tool(data.tool)
            child(window, "countInput").value = data.typed
            compare(child(window, "valueLabel").text, data.label)
        }

        function test_countRanges_data() {
            return [
                { tag: "repeat", from: 1, to: 500, initial: "2", onFinish: false },
                { tag: "transpose", from: -6, to: 6, initial: "0", onFinish: true },
                { tag: "tempo", from: 50, to: 200, initial: "100", onFinish: true },
            ]
        }

        function test_countRanges(data) {
            const window = tool(data.tag)
            const input = child(window, "countInput")
            compare(window.value, data.initial)
            compare(window.intValue, Number(data.initial))
            verify(input.decrementButton.enabled)
            verify(input.incrementButton.enabled)
            // Finishing the edit validates everywhere but in the repeat, which waits for OK.
            typeCount(window, String(data.to + 1))
            compare(window.value, data.onFinish ? String(data.to) : String(data.to + 1))
            compare(input.validate(), data.to)
            verify(!input.incrementButton.enabled)
            input.incrementValue()
            compare(window.intValue, data.to)
            input.decrementValue()
            compare(window.intValue, data.to - 1)
            window.value = String(data.from - 1)
            compare(input.validate(), data.from)
            verify(!input.decrementButton.enabled)
            // Text that is not a number keeps the last good count.
            window.value = "abc"
            compare(input.validate(), data.from)
            compare(window.value, String(data.from))
        }

        function test_okSendsTheRequest_data() {
            return [
                { tag: "vamp new", tool: "vamp", edit: false, signal: "createVampRequest", typed: "abc", value: 0 },
                { tag: "vamp edit", tool: "vamp", edit: true, signal: "changeVampRequest", typed: "3", value: 3 },
                { tag: "repeat 501", tool: "repeat", edit: false, signal: "createRepeatRequest", typed: "501", value: 500 },
                { tag: "repeat 0", tool: "repeat", edit: true, signal: "changeRepeatRequest", typed: "0", value: 1 },
                { tag: "transpose", tool: "transpose", edit: false, signal: "createTransposeRequest", typed: "-9", value: -6 },
                { tag: "tempo", tool: "tempo", edit: true, signal: "changeTempoRequest", typed: "75", value: 75 },
                { tag: "click", tool: "click", edit: false, signal: "createClickRequest", value: 0 },
                { tag: "cut", tool: "cut", edit: false, signal: "createCutRequest" },
                { tag: "skip", tool: "skip", edit: true, signal: "changeSkipRequest" },
            ]
        }

        function test_okSendsTheRequest(data) {
            const window = tool(data.tool)
            window.isEdit = data.edit
            window.visible = true
            const request = spyOn(window, data.signal)
            const closing = spyOn(window, data.tool + "ToolClosing")
            if (data.typed !== undefined)
                window.value = data.typed
            window.ok()
            compare(request.count, 1)
            if (data.value !== undefined)
                compare(request.signalArguments[0][4], data.value)
            compare(closing.count, 1)
            verify(!window.visible)
        }

        function test_keys_data() {
            return [
                { tag: "Escape", key: Qt.Key_Escape, request: 0 },
                { tag: "Return", key: Qt.Key_Return, request: 1 },
                { tag: "keypad Enter", key: Qt.Key_Enter, request: 1 },
            ]
        }

        function test_keys(data) {
            for (const name of ["vamp", "cut"]) {
                const window = tool(name)
                window.visible = true
                window.requestActivate()
                tryCompare(window, "active", true)
                const request = spyOn(window, name === "vamp" ? "createVampRequest" : "createCutRequest")
                const closing = spyOn(window, name + "ToolClosing")
                keyClick(data.key)
                compare(request.count, data.request, name)
                compare(closing.count, 1, name)
            }
        }

        function test_cancelSendsNothing() {
            const window = tool("repeat")
            window.visible = true
            const request = spyOn(window, "createRepeatRequest")
            const closing = spyOn(window, "repeatToolClosing")
            child(window, "editButtons").cancelClicked()
            compare(request.count, 0)
            compare(closing.count, 1)
        }

        function test_clickNoteHead() {
            const window = tool("click")
            const noteHead = child(window, "noteHead")
            const changes = spyOn(window, "updateAvailableClicks")
            window.clickCountModel = [4, 5, 16]
            window.clickCountIndex = 0
            compare(child(window, "clickCountInput").displayText, "4")
            compare(String(noteHead.source), "qrc:/images/notehead-4.svg")
            tryCompare(noteHead, "status", Image.Ready)
            window.clickCountIndex = 1
            compare(String(noteHead.source), "")
            window.clickCountIndex = 2
            compare(String(noteHead.source), "qrc:/images/notehead-16.svg")
            for (const count of [1, 2, 3, 4, 6, 7, 8, 12, 14, 16, 24, 28, 30, 31, 32])
                compare(window.noteHeadSource(String(count)), "qrc:/images/notehead-" + count + ".svg")
            for (const text of ["", "5", "9", "10", "0"])
                compare(window.noteHeadSource(text), "", text)
            // The pickers' changes ask for the counts again.
            const panel = child(window, "barAndBeatPanel")
            child(panel, "outBeatInput").model = [1, 2, 3]
            child(panel, "outBeatInput").currentIndex = 2
            verify(changes.count > 0)
        }

        function test_clickWithoutCountsSendsZero() {
            const window = tool("click")
            window.visible = true
            window.clickCountModel = []
            const request = spyOn(window, "createClickRequest")
            window.ok()
            compare(request.count, 1)
            compare(request.signalArguments[0][4], 0)
        }
    }
}
