import QtQuick
import QtQuick.Controls
import QtTest
import com.tallyvane.ridu_ui
import com.tallyvane.musical_ui

Item {
    id: testRoot
    width: 400
    height: 300

    Component {
        id: mainComponent
        MusicalMain {
            visible: true
        }
    }

    RiduTheme { id: theme }

    JumpToBar {
        id: prompt
        // The owner's answer: only bar 5 exists.
        onOk: prompt.result(prompt.barNum === "5")
    }

    SignalSpy {
        id: promptOk
        target: prompt
        signalName: "ok"
    }

    TestCase {
        name: "MainWindow"
        when: windowShown

        function findByName(parent, name) {
            const children = parent.data !== undefined ? parent.data
                           : parent.contentItem !== undefined ? [parent.contentItem] : []
            for (let i = 0; i < children.length; ++i) {
                if (children[i].objectName === name)
                    return children[i]
                const found = findByName(children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function openWindow() {
            const main = createTemporaryObject(mainComponent, testRoot)
            verify(main)
            return main
        }

        function test_zeroFill_data() {
            return [
                { tag: "measure", value: "7", width: 4, expected: "0007" },
                { tag: "beat", value: "3", width: 2, expected: "03" },
                { tag: "decimal takes one more place", value: "2.5", width: 4, expected: "002.5" },
                { tag: "already as wide", value: "0012", width: 4, expected: "0012" },
                { tag: "wider", value: "12345", width: 4, expected: "12345" },
                { tag: "empty", value: "", width: 2, expected: "00" },
            ]
        }

        function test_zeroFill(data) {
            const main = openWindow()
            compare(main.statusBannerControl.zeroFill(data.value, data.width), data.expected)
        }

        function test_barAndBeatShowZeroFilled() {
            const main = openWindow()
            main.measure = "7"
            main.beat = "3"
            compare(findByName(main.statusBannerControl, "measureText").text, "0007")
            compare(findByName(main.statusBannerControl, "beatText").text, "03")
        }

        function test_pauseAndFadeWaitForTheFirstPlay() {
            const main = openWindow()
            compare(main.playControl.pauseEnabled, false)
            compare(main.playControl.fadeEnabled, false)
            compare(main.playControl.stopToggled, false)
        }

        function test_buttonStates_data() {
            const off = { stopToggled: false, pauseEnabled: false, pauseToggled: false, fadeEnabled: false }
            const on = { stopToggled: true, pauseEnabled: true, pauseToggled: false, fadeEnabled: true }
            return [
                { tag: "playStarted", signal: "playStarted", before: off,
                  after: { stopToggled: true, pauseEnabled: true, pauseToggled: false, fadeEnabled: true } },
                { tag: "stopped", signal: "stopped", before: { stopToggled: true, pauseEnabled: true,
                                                               pauseToggled: true, fadeEnabled: true },
                  after: off },
                { tag: "paused keeps stop and pause enabled", signal: "paused", before: off,
                  after: { stopToggled: false, pauseEnabled: false, pauseToggled: true, fadeEnabled: false } },
                { tag: "paused while playing", signal: "paused", before: on,
                  after: { stopToggled: true, pauseEnabled: true, pauseToggled: true, fadeEnabled: false } },
                { tag: "fading", signal: "fading", before: { stopToggled: false, pauseEnabled: false,
                                                             pauseToggled: true, fadeEnabled: true },
                  after: { stopToggled: true, pauseEnabled: true, pauseToggled: false, fadeEnabled: false } },
            ]
        }

        function test_buttonStates(data) {
            const main = openWindow()
            for (const name in data.before)
                main.playControl[name] = data.before[name]
            main[data.signal]()
            for (const name in data.after)
                compare(main.playControl[name], data.after[name], name)
        }

        function test_lampsLightAndGoOut_data() {
            return [
                { tag: "MIDI", notice: "highlightMidiNotice", lamp: "midiLampColor", timer: "midiLampTimer",
                  lit: theme.on_indicator_color },
                { tag: "OSC in", notice: "highlightOscNotice", lamp: "oscLampColor", timer: "oscLampTimer",
                  lit: theme.on_indicator_color },
                { tag: "OSC out", notice: "highlightOscOutgoingNotice", lamp: "oscLampColor", timer: "oscLampTimer",
                  lit: "#ffd700" },
            ]
        }

        function test_lampsLightAndGoOut(data) {
            const main = openWindow()
            const banner = main.statusBannerControl
            const timer = findByName(banner, data.timer)
            verify(timer)
            compare(banner[data.lamp], theme.off_indicator_color)
            // The timer is stopped at once after each notice, so that a slow machine cannot let the half
            // second run out before the checks.
            banner[data.notice]()
            let started = timer.running
            timer.stop()
            verify(started)
            compare(banner[data.lamp], Qt.color(data.lit))
            compare(timer.interval, 500)
            // A second notice keeps the lamp lit and starts the half second again.
            banner[data.notice]()
            started = timer.running
            timer.stop()
            verify(started)
            compare(banner[data.lamp], Qt.color(data.lit))
            timer.triggered()
            compare(banner[data.lamp], theme.off_indicator_color)
        }

        function test_flowCellShowsItsColourOnlyWithContent_data() {
            return [
                { tag: "empty", label: "", value: "", transparent: true },
                { tag: "label", label: "Vamp", value: "", transparent: false },
                { tag: "value", label: "", value: "2", transparent: false },
            ]
        }

        function test_flowCellShowsItsColourOnlyWithContent(data) {
            const main = openWindow()
            main.flowControlBackgroundColor = "#00BFFF"
            main.flowControlLabel = data.label
            main.flowControlValue = data.value
            const cell = findByName(main.statusBannerControl, "flowControlCell")
            const background = findByName(cell, "cellBackground")
            if (data.transparent)
                compare(background.color.a, 0)
            else
                compare(background.color, Qt.color("#00BFFF"))
            compare(findByName(cell, "value").visible, data.value !== "")
        }

        // What the operator reads does not move when the flow cell fills or empties, nor when the key and
        // tempo values change width.
        function test_bannerKeepsItsPlaces() {
            const main = openWindow()
            main.width = 1100  // the values do not all fit beside the bar|beat block
            const banner = main.statusBannerControl
            const places = () => {
                // Positioners and layouts settle when the window polishes, frame by frame.
                wait(100)
                waitForItemPolished(findByName(banner, "bannerValues"))
                waitForItemPolished(findByName(banner, "bannerRow"))
                const at = (name) => findByName(banner, name).mapToItem(banner, 0, 0)
                return JSON.stringify({ song: at("songTitle").y, key: at("keyCell").y,
                                        barBeat: at("barBeat").x, measure: at("measureText").x })
            }
            main.key = "C"
            main.tempo = "96"
            const before = places()
            main.flowControlLabel = "Vamp"
            main.flowControlValue = "2"
            compare(places(), before, "flow cell shown")
            main.key = "F# minor"
            main.tempo = "120.5"
            main.tempoScale = "100%"
            main.transpose = "-11"
            compare(places(), before, "wider values")
            main.flowControlLabel = ""
            main.flowControlValue = ""
            compare(places(), before, "flow cell gone")
        }

        function test_toolButtonsCarryTicks_data() {
            return [
                { tag: "selection", select: true, scale: 1.0, start: 2500, end: 5000 },
                { tag: "selection zoomed", select: true, scale: 2.0, start: 2500, end: 5000 },
                { tag: "playhead", select: false, scale: 1.0, start: 1000, end: 1000 },
                { tag: "playhead zoomed", select: false, scale: 0.5, start: 1000, end: 1000 },
            ]
        }

        function test_toolButtonsCarryTicks(data) {
            const main = openWindow()
            const timeline = main.timelineControl
            timeline.viewScale = data.scale
            timeline.playheadItem.basePos = 40
            if (data.select) {
                main.setSelectionStart(2500)
                main.setSelectionEnd(5000)
                compare(main.getSelectionStart(), 2500)
                compare(main.getSelectionEnd(), 5000)
            }
            let vamp = null
            let caesura = null
            main.vampButtonPressed.connect((start, end) => vamp = [start, end])
            main.caesuraButtonPressed.connect((start) => caesura = start)
            main.editPanelControl.vampButtonPressed()
            main.editPanelControl.caesuraButtonPressed()
            compare(vamp, [data.start, data.end])
            compare(caesura, data.start)
        }

        function test_adminPermissionReachesTheEditBarAndTheMenu() {
            const main = openWindow()
            compare(main.editPanelControl.editBarControl.enabled, false)
            main.setAdminPermission(true)
            compare(main.editPanelControl.editBarControl.enabled, true)
            compare(main.menu.adminPermission, true)
            main.setAdminPermission(false)
            compare(main.editPanelControl.editBarControl.enabled, false)
            compare(main.menu.adminPermission, false)
        }

        function test_theWindowRefusesToClose() {
            const main = openWindow()
            let asked = 0
            main.closing.connect(() => ++asked)
            main.close()
            compare(asked, 1)
            verify(main.visible)
        }

        function test_scoreTabFollowsTheSwitch() {
            const main = openWindow()
            const tab = findByName(main.contentItem, "scoreTab")
            verify(tab)
            compare(tab.visible, false)
            main.showScore = true
            compare(tab.visible, true)
        }

        function test_fadeMenuOffersFourTimes() {
            const main = openWindow()
            let faded = []
            main.fade.connect((ms) => faded.push(ms))
            const menu = findByName(main.playControl, "fadeMenu")
            verify(menu)
            compare(menu.count, 4)
            for (let i = 0; i < menu.count; ++i)
                menu.actionAt(i).trigger()
            findByName(main.playControl, "fadeButton").clicked()
            compare(faded, [1000, 3000, 5000, 7000, 3000])
        }

        function test_jumpPromptKeepsAFailedBarSelected() {
            promptOk.clear()
            prompt.open()
            tryCompare(prompt, "opened", true)
            verify(prompt.field.activeFocus)
            compare(prompt.field.placeholderText, "Enter Bar Number")
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_Return)
            compare(promptOk.count, 1)
            compare(prompt.barNum, "99")
            compare(prompt.field.text, "Bar not found!")
            compare(prompt.field.selectedText, "Bar not found!")
            verify(prompt.opened)

            // Typing replaces the selected notice; keypad Enter counts as Enter.
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Enter, Qt.KeypadModifier)
            compare(promptOk.count, 2)
            compare(prompt.barNum, "5")
            tryCompare(prompt, "opened", false)
            compare(prompt.field.text, "")
        }

        function test_jumpPromptOkClosesWhateverTheAnswer() {
            prompt.open()
            tryCompare(prompt, "opened", true)
            keyClick(Qt.Key_4)
            const ok = findByName(prompt.contentItem, "okButton")
            verify(ok)
            ok.clicked()
            compare(prompt.barNum, "4")
            tryCompare(prompt, "opened", false)
            compare(prompt.field.text, "")
        }

        function test_jumpPromptCancelClearsAndCloses() {
            prompt.open()
            tryCompare(prompt, "opened", true)
            keyClick(Qt.Key_7)
            const cancel = findByName(prompt.contentItem, "cancelButton")
            const before = promptOk.count
            cancel.clicked()
            tryCompare(prompt, "opened", false)
            compare(prompt.field.text, "")
            compare(promptOk.count, before)
        }
    }
}
