import QtQuick
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 600
    height: 500

    Component { id: spyComponent; SignalSpy {} }

    // Bar rows as the tool controllers' bar list gives them: the label in the role "bar".
    readonly property var bars: [{ bar: "1", beats: 1 }, { bar: "2", beats: 1 }, { bar: "3A", beats: 1 },
                                 { bar: "4", beats: 1 }]

    Component {
        id: panelComponent
        BarAndBeatPanel {
            y: 10
            width: 500
        }
    }

    Component {
        id: buttonsComponent
        StandardEditButtons {
            y: 300
            width: 400
        }
    }

    Component {
        id: labelHost
        Item {
            property alias label: label
            property alias pasteTarget: pasteTarget
            width: 400
            height: 100
            EventIdLabel { id: label; x: 10; y: 10 }
            TextInput { id: pasteTarget; y: 60; width: 200; height: 20 }
        }
    }

    Component {
        id: toolComponent
        EditTool {
            width: 420
            height: 260
        }
    }

    Component {
        id: keyToolComponent
        EditTool {
            property alias buttons: buttons
            width: 420
            height: 260
            StandardEditButtons { id: buttons; width: 400; y: 200 }
        }
    }

    TestCase {
        name: "EditToolFrame"
        when: windowShown

        readonly property int apart: Qt.styleHints.mouseDoubleClickInterval + 1

        function init() {
            failOnWarning(/.?/)
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function createPanel(properties) {
            const panel = createTemporaryObject(panelComponent, root, properties || {})
            verify(panel)
            return panel
        }

        function box(panel, name) {
            const found = findChild(panel, name)
            verify(found, name)
            return found
        }

        function test_labelsAndVisibility_data() {
            return [
                { tag: "span", hasDuration: true, hasMicroshift: false,
                  texts: { inBarLabel: "In Bar", inBeatLabel: "In Beat", outBarLabel: "Out Bar",
                           outBeatLabel: "Out Beat" },
                  shown: { outBarInput: true, outBeatInput: true, microshiftColumn: false } },
                { tag: "point", hasDuration: false, hasMicroshift: false,
                  texts: { inBarLabel: "Bar", inBeatLabel: "Beat" },
                  shown: { outBarInput: false, outBeatInput: false, outBarLabel: false, outBeatLabel: false,
                           microshiftColumn: false } },
                { tag: "point with micro-shift", hasDuration: false, hasMicroshift: true,
                  texts: { inBarLabel: "Bar", inBeatLabel: "Beat", inShiftLabel: "Microshift" },
                  shown: { outBarInput: false, outShiftSlider: false, outShiftLabel: false,
                           microshiftColumn: true, inShiftSlider: true } },
                { tag: "span with micro-shift", hasDuration: true, hasMicroshift: true,
                  texts: { inShiftLabel: "In Shift", outShiftLabel: "Out Microshift" },
                  shown: { outShiftSlider: true, outShiftLabel: true, microshiftColumn: true } },
            ]
        }

        function test_labelsAndVisibility(data) {
            const panel = createPanel({ hasDuration: data.hasDuration, hasMicroshift: data.hasMicroshift })
            for (const name in data.texts)
                compare(box(panel, name).text, data.texts[name], name)
            for (const name in data.shown)
                compare(box(panel, name).visible, data.shown[name], name)
            verify(box(panel, "inBarInput").visible)
            verify(box(panel, "inBeatInput").visible)
            verify(!box(panel, "selectAllButton").visible)
            for (const column of ["barColumn", "beatColumn"])
                compare(box(panel, column).width, 100)
            // The shift column is as wide as its sliders.
            compare(box(panel, "microshiftColumn").width, box(panel, "inShiftSlider").width)
        }

        // Each shift slider shows its value, in whole ticks, beside its label.
        function test_shiftSlidersShowTheirValues() {
            const panel = createPanel({ hasDuration: true, hasMicroshift: true })
            panel.setInMicroshiftMinMax(0, 480)
            panel.setOutMicroshiftMinMax(0, 240)
            panel.inShift = 120.4
            panel.outShift = 37
            compare(box(panel, "inShiftValue").text, "120")
            compare(box(panel, "outShiftValue").text, "37")
            verify(box(panel, "inShiftValue").visible)
            verify(box(panel, "outShiftValue").visible)
            panel.hasDuration = false
            verify(box(panel, "inShiftValue").visible)
            verify(!box(panel, "outShiftValue").visible)
        }

        function test_panelDefaults() {
            const panel = createPanel()
            compare(panel.comboBoxWidth, 100)
            compare(box(panel, "inBarInput").textRole, "bar")
            compare(box(panel, "outBarInput").textRole, "bar")
            compare(box(panel, "outBeatInput").valueRole, "beats")
            compare(box(panel, "inBeatInput").textRole, "")
            compare(panel.inShift, 0)
            compare(panel.outShift, 0)
            verify(panel.inShiftEnabled)
            compare(panel.inMinMicroshift, 0)
            compare(panel.inMaxMicroshift, 1)
            compare(String(box(panel, "inBarLabel").color), "#a4a4a4")
            compare(box(panel, "outBeatLabel").font.pixelSize, 14)
            compare(panel.panelHeight, panel.implicitHeight)
            verify(panel.height > 0)
            const selectAll = box(panel, "selectAllButton")
            panel.showSelectAll = true
            verify(selectAll.visible)
            compare(selectAll.width, 130)
            compare(selectAll.height, 30)
        }

        function test_codeChangesSignalOnlyTheChange_data() {
            return [
                { tag: "in bar", box: "inBarInput", changed: "inBarInputChanged" },
                { tag: "in beat", box: "inBeatInput", changed: "inBeatInputChanged" },
                { tag: "out bar", box: "outBarInput", changed: "outBarInputChanged" },
                { tag: "out beat", box: "outBeatInput", changed: "outBeatInputChanged" },
            ]
        }

        function test_codeChangesSignalOnlyTheChange(data) {
            const panel = createPanel()
            const target = box(panel, data.box)
            target.model = data.box.indexOf("Bar") > 0 ? root.bars : [1, 2, 3, 4]
            const changed = spyOn(panel, data.changed)
            const inRequests = spyOn(panel, "inBeatInputUpdateRequest")
            const outRequests = spyOn(panel, "outBeatInputUpdateRequest")
            target.currentIndex = 2
            compare(changed.count, 1)
            compare(inRequests.count, 0)
            compare(outRequests.count, 0)
        }

        function test_displayTexts() {
            const panel = createPanel()
            panel.inBarModel = root.bars
            box(panel, "outBarInput").model = root.bars
            box(panel, "inBeatInput").model = [1, 2, 3]
            box(panel, "outBeatInput").model = [2, 3]
            box(panel, "inBarInput").currentIndex = 2
            box(panel, "outBarInput").currentIndex = 3
            box(panel, "inBeatInput").currentIndex = 1
            box(panel, "outBeatInput").currentIndex = 1
            compare(panel.inBar, "3A")
            compare(panel.outBar, "4")
            compare(panel.inBeat, "2")
            compare(panel.outBeat, "3")
            compare(panel.inBarModel, root.bars)
        }

        function test_keysInTheBoxes_data() {
            return [
                { tag: "in bar chosen from the list", box: "inBarInput", start: 0,
                  keys: [Qt.Key_Space, Qt.Key_Down, Qt.Key_Return], inRequests: [1], outRequests: [], enters: 0 },
                { tag: "current in bar chosen again", box: "inBarInput", start: 2,
                  keys: [Qt.Key_Space, Qt.Key_Return], inRequests: [2], outRequests: [], enters: 0 },
                { tag: "out bar chosen with keypad enter", box: "outBarInput", start: 1,
                  keys: [Qt.Key_Space, Qt.Key_Down, Qt.Key_Enter], inRequests: [], outRequests: [2], enters: 0 },
                { tag: "return with the bar list closed", box: "inBarInput", start: 1,
                  keys: [Qt.Key_Return], inRequests: [], outRequests: [], enters: 1 },
                { tag: "return in a beat box", box: "inBeatInput", start: 0,
                  keys: [Qt.Key_Return], inRequests: [], outRequests: [], enters: 1 },
                { tag: "beat chosen from the list", box: "outBeatInput", start: 0,
                  keys: [Qt.Key_Space, Qt.Key_Down, Qt.Key_Return], inRequests: [], outRequests: [], enters: 0 },
            ]
        }

        function test_keysInTheBoxes(data) {
            const panel = createPanel()
            const target = box(panel, data.box)
            target.model = data.box.indexOf("Bar") > 0 ? root.bars : [1, 2, 3, 4]
            target.currentIndex = data.start
            const inRequests = spyOn(panel, "inBeatInputUpdateRequest")
            const outRequests = spyOn(panel, "outBeatInputUpdateRequest")
            const enters = spyOn(panel, "pressEnter")
            target.comboControl.forceActiveFocus()
            for (const key of data.keys)
                keyClick(key)
            compare(inRequests.count, data.inRequests.length)
            for (let i = 0; i < data.inRequests.length; ++i)
                compare(inRequests.signalArguments[i][0], data.inRequests[i])
            compare(outRequests.count, data.outRequests.length)
            for (let i = 0; i < data.outRequests.length; ++i)
                compare(outRequests.signalArguments[i][0], data.outRequests[i])
            compare(enters.count, data.enters)
            verify(!target.choices.visible)
        }

        function test_clickOnTheCurrentBarRequestsItsBeats() {
            const panel = createPanel()
            const target = box(panel, "inBarInput")
            target.model = root.bars
            target.currentIndex = 1
            const requests = spyOn(panel, "inBeatInputUpdateRequest")
            mouseClick(target.comboControl)
            tryCompare(target.choices, "opened", true)
            const list = target.choices.contentItem.children[0]
            tryVerify(() => list.itemAtIndex(1) !== null)
            const row = list.itemAtIndex(1)
            mouseClick(row, row.width / 2, row.height / 2, Qt.LeftButton, Qt.NoModifier, apart)
            compare(requests.count, 1)
            compare(requests.signalArguments[0][0], 1)
            compare(target.currentIndex, 1)
        }

        function test_selectAll_data() {
            return [
                { tag: "one entry each", bars: [{ bar: "7", beats: 1 }], beats: [3],
                  expected: { inBarInput: 0, inBeatInput: 0, outBarInput: 0, outBeatInput: 0 } },
                { tag: "several entries", bars: root.bars, beats: [1, 2, 3],
                  expected: { inBarInput: 0, inBeatInput: 0, outBarInput: 3, outBeatInput: 2 } },
            ]
        }

        function test_selectAll(data) {
            const panel = createPanel({ showSelectAll: true })
            for (const name of ["inBarInput", "outBarInput"]) {
                box(panel, name).model = data.bars
                box(panel, name).currentIndex = data.bars.length > 1 ? 1 : 0
            }
            for (const name of ["inBeatInput", "outBeatInput"]) {
                box(panel, name).model = data.beats
                box(panel, name).currentIndex = data.beats.length > 1 ? 1 : 0
            }
            mouseClick(box(panel, "selectAllButton"))
            for (const name in data.expected)
                compare(box(panel, name).currentIndex, data.expected[name], name)
        }

        function test_microshiftRanges() {
            const panel = createPanel({ hasMicroshift: true })
            const inSlider = box(panel, "inShiftSlider")
            const outSlider = box(panel, "outShiftSlider")
            verify(!inSlider.showZeroMark)
            compare(inSlider.width, 150)
            panel.setInMicroshiftMinMax(-20, 40)
            panel.setOutMicroshiftMinMax(-5, 10)
            compare([panel.inMinMicroshift, panel.inMaxMicroshift], [-20, 40])
            compare([inSlider.from, inSlider.to], [-20, 40])
            compare([panel.outMinMicroshift, panel.outMaxMicroshift], [-5, 10])
            compare([outSlider.from, outSlider.to], [-5, 10])
            // The tools write the shift and switch the slider through the panel.
            panel.inShift = 25
            compare(inSlider.value, 25)
            compare(panel.inMicroshiftValue, 25)
            panel.inShiftEnabled = false
            verify(!inSlider.enabled)
            panel.outShift = 7
            compare(panel.outMicroshiftValue, 7)
        }

        function test_shiftWrittenBeforeTheRangeIsClamped() {
            const panel = createPanel({ hasMicroshift: true })
            panel.inShift = 30
            panel.inMaxMicroshift = 40
            compare(panel.inShift, 1)
            panel.inShift = 30
            compare(panel.inShift, 30)
        }

        function test_inShiftToolTip() {
            const panel = createPanel({ hasMicroshift: true })
            panel.setInMicroshiftMinMax(0, 40)
            panel.inShift = 12.6
            const tip = findChild(panel, "inShiftToolTip")
            compare(tip.text, "Value: 13")
            compare(tip.delay, 500)
            tip.delay = 0
            verify(!tip.visible)
            box(panel, "inShiftSlider").forceActiveFocus()
            tryCompare(tip, "visible", true)
        }

        function test_buttonRowKeys_data() {
            return [
                { tag: "return on a focused cancel means ok", focus: "cancel", key: Qt.Key_Return, ok: 1, cancel: 0 },
                { tag: "keypad enter on a focused cancel", focus: "cancel", key: Qt.Key_Enter, ok: 1, cancel: 0 },
                { tag: "escape on a focused ok means cancel", focus: "ok", key: Qt.Key_Escape, ok: 0, cancel: 1 },
                { tag: "space clicks cancel", focus: "cancel", key: Qt.Key_Space, ok: 0, cancel: 1 },
                { tag: "space clicks ok", focus: "ok", key: Qt.Key_Space, ok: 1, cancel: 0 },
                { tag: "return on the row", focus: "row", key: Qt.Key_Return, ok: 1, cancel: 0 },
                { tag: "escape on the row", focus: "row", key: Qt.Key_Escape, ok: 0, cancel: 1 },
            ]
        }

        function test_buttonRowKeys(data) {
            const buttons = createTemporaryObject(buttonsComponent, root)
            const ok = spyOn(buttons, "okayClicked")
            const cancel = spyOn(buttons, "cancelClicked")
            if (data.focus === "cancel")
                buttons.cancelButton.forceActiveFocus()
            else if (data.focus === "ok")
                buttons.okButton.forceActiveFocus()
            else
                buttons.forceActiveFocus()
            keyClick(data.key)
            compare(ok.count, data.ok)
            compare(cancel.count, data.cancel)
        }

        function test_buttonRowLayout() {
            const buttons = createTemporaryObject(buttonsComponent, root)
            compare(buttons.cancelButton.text, "Cancel")
            compare(buttons.okButton.text, "OK")
            verify(buttons.okButton.isDefault)
            verify(!buttons.cancelButton.isDefault)
            compare(buttons.cancelButton.width, 80)
            compare(buttons.okButton.width, 80)
            compare(buttons.okButton.mapToItem(buttons, buttons.okButton.width, 0).x, buttons.width)
            compare(buttons.okButton.x - (buttons.cancelButton.x + buttons.cancelButton.width), 20)
            compare(buttons.implicitHeight, buttons.cancelButton.implicitHeight)
            const ok = spyOn(buttons, "okayClicked")
            const cancel = spyOn(buttons, "cancelClicked")
            mouseClick(buttons.cancelButton)
            mouseClick(buttons.okButton, 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            compare(cancel.count, 1)
            compare(ok.count, 1)
        }

        function test_eventIdCopies_data() {
            return [
                { tag: "no id", value: "", shown: "(none)" },
                { tag: "an id", value: "VAMP-0012", shown: "VAMP-0012" },
            ]
        }

        function test_eventIdCopies(data) {
            const host = createTemporaryObject(labelHost, root)
            host.label.value = data.value
            const field = findChild(host.label, "idField")
            compare(field.text, data.shown)
            compare(host.label.text, "Event ID:")
            const notice = findChild(host.label, "copiedNotice")
            verify(!notice.visible)
            mouseClick(findChild(host.label, "copyArea"))
            verify(notice.visible)
            host.pasteTarget.text = ""
            host.pasteTarget.paste()
            compare(host.pasteTarget.text, data.shown)
        }

        // The notice hides when its one-second timer fires, and a second click while it shows does not
        // restart the timer.
        function test_copiedNoticeIsNotLengthened() {
            const host = createTemporaryObject(labelHost, root)
            const notice = findChild(host.label, "copiedNotice")
            const timer = findChild(host.label, "copiedTimer")
            compare(timer.interval, 1000)
            verify(!timer.repeat)
            const runningChanges = spyOn(timer, "runningChanged")
            const area = findChild(host.label, "copyArea")
            mouseClick(area)
            verify(timer.running)
            compare(runningChanges.count, 1)
            mouseClick(area, 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            verify(timer.running)
            compare(runningChanges.count, 1)
            verify(notice.visible)
            timer.stop()
            timer.triggered()
            verify(!notice.visible)
        }

        function test_eventIdToolTip() {
            const host = createTemporaryObject(labelHost, root)
            const tip = findChild(host.label, "copyToolTip")
            compare(tip.text, "Click to Copy to Clipboard")
            compare(tip.delay, 1000)
            compare(tip.timeout, 5000)
            tip.delay = 0
            const area = findChild(host.label, "copyArea")
            compare(area.cursorShape, Qt.PointingHandCursor)
            mouseMove(area, 2, 2)
            tryCompare(tip, "visible", true)
        }

        function test_toolWindowDefaults() {
            const tool = createTemporaryObject(toolComponent, root, { width: 360, height: 300 })
            compare(tool.title, "Edit Tool")
            compare(tool.modality, Qt.ApplicationModal)
            compare(tool.flags & Qt.Dialog, Qt.Dialog)
            verify(!tool.isEdit)
            compare(tool.eventId, "")
            compare(tool.windowHeight, 300)
            compare(tool.topSpacer.height, 30)
            compare(tool.topSpacer.width, 360)
            compare(String(tool.color), String(tool.theme.default_bg_color))
            verify(!tool.visible)
        }

        function test_toolWindowSizeIsFrozenAtCompletion() {
            const tool = createTemporaryObject(toolComponent, root)
            compare([tool.minimumWidth, tool.maximumWidth, tool.minimumHeight, tool.maximumHeight],
                    [420, 420, 260, 260])
            tool.width = 600
            tool.height = 400
            compare([tool.minimumWidth, tool.maximumWidth, tool.minimumHeight, tool.maximumHeight],
                    [420, 420, 260, 260])
        }

        function test_toolWindowClosing() {
            const tool = createTemporaryObject(toolComponent, root)
            const closing = spyOn(tool, "windowClosing")
            tool.visible = true
            tool.close()
            compare(closing.count, 1)
            verify(!tool.visible)
        }

        function test_keysReachTheToolsButtons() {
            // Without a transient parent, `active` tells whether the tool itself has the focus.
            const tool = createTemporaryObject(keyToolComponent, root, { transientParent: null })
            const ok = spyOn(tool.buttons, "okayClicked")
            tool.visible = true
            tool.requestActivate()
            tryCompare(tool, "active", true)
            tool.buttons.cancelButton.forceActiveFocus()
            verify(tool.buttons.cancelButton.activeFocus)
            keyClick(Qt.Key_Return)
            compare(ok.count, 1)
            tool.close()
        }
    }
}
