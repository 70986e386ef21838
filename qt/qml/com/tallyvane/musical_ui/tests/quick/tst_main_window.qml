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

        // True when the whole of item shows: inside the window and inside every ancestor that clips.
        function wholeInside(item, main) {
            const rect = (of, into) => {
                const p = of.mapToItem(into, 0, 0)
                return { x: p.x, y: p.y, right: p.x + of.width, bottom: p.y + of.height }
            }
            const within = (r, w, h) => r.x >= -0.5 && r.y >= -0.5 && r.right <= w + 0.5 && r.bottom <= h + 0.5
            const inWindow = rect(item, main.contentItem)
            if (!within(inWindow, main.width, main.height))
                return "outside the window: " + JSON.stringify(inWindow)
            for (let a = item.parent; a && a !== main.contentItem; a = a.parent) {
                if (a.clip && !within(rect(item, a), a.width, a.height))
                    return "cut by " + (a.objectName || a) + ": " + JSON.stringify(rect(item, a)) + " in "
                           + a.width + "x" + a.height
            }
            return ""
        }

        // What the operator reads in the banner shows whole at the window's smallest size and at full HD: each
        // label and value is at least as wide as its text and lies inside the window and every clip, with the
        // demo's longest song name. (The meter takes what the values leave.)
        function test_bannerShowsEveryValueWhole_data() {
            return [
                { tag: "1366x768", width: 1366, height: 768 },
                { tag: "1920x1080", width: 1920, height: 1080 },
            ]
        }

        function test_bannerShowsEveryValueWhole(data) {
            const main = openWindow()
            main.width = data.width
            main.height = data.height
            main.showAlbumArtImage = true
            main.songTitle = "Opening Number"
            main.key = "C"
            main.transpose = "0"
            main.tempo = "120"
            main.tempoScale = "1.00"
            main.meter = "4/4"
            main.flowControlLabel = "Vamp"
            main.flowControlValue = "2"
            main.measure = "12"
            main.beat = "3"
            const banner = main.statusBannerControl
            wait(100)
            waitForItemPolished(findByName(banner, "bannerValues"))
            waitForItemPolished(findByName(banner, "bannerRow"))
            compare(main.width, data.width)

            const texts = [findByName(banner, "songTitle"), findByName(banner, "measureText"),
                           findByName(banner, "beatText"), findByName(banner, "midiLamp"),
                           findByName(banner, "oscLamp")]
            for (const cell of ["keyCell", "transposeCell", "tempoCell", "tempoScaleCell", "meterCell",
                                "flowControlCell"]) {
                texts.push(findByName(findByName(banner, cell), "label"))
                texts.push(findByName(findByName(banner, cell), "value"))
            }
            for (const text of texts) {
                verify(text, "a banner text is missing")
                const name = (text.parent && text.parent.parent ? text.parent.parent.objectName + "/" : "")
                           + text.objectName + " \"" + text.text + "\""
                verify(text.visible, name)
                verify(text.width + 0.5 >= text.implicitWidth, name + ": " + text.width + " < " + text.implicitWidth)
                compare(wholeInside(text, main), "", name)
            }
            verify(!findByName(banner, "songTitle").truncated)
            const meter = findByName(banner, "volumeMeter")
            verify(meter.width >= 60, "the meter keeps some room: " + meter.width)
            compare(wholeInside(meter, main), "")
        }

        // What the operator reads does not move when the flow cell fills or empties, nor when the values the
        // player sends change within their usual widths.
        function test_bannerKeepsItsPlaces() {
            const main = openWindow()
            const banner = main.statusBannerControl
            const places = () => {
                // Positioners and layouts settle when the window polishes, frame by frame.
                wait(100)
                waitForItemPolished(findByName(banner, "bannerValues"))
                waitForItemPolished(findByName(banner, "bannerRow"))
                const at = (name) => findByName(banner, name).mapToItem(banner, 0, 0)
                return JSON.stringify({ song: at("songTitle").y, key: at("keyCell").y, tempo: at("tempoCell").x,
                                        meter: at("meterCell").x, barBeat: at("barBeat").x,
                                        measure: at("measureText").x })
            }
            main.key = "C"
            main.tempo = "96"
            const before = places()
            main.flowControlLabel = "Vamp"
            main.flowControlValue = "2"
            compare(places(), before, "flow cell shown")
            main.key = "F#m"
            main.tempo = "120"
            main.tempoScale = "1.25"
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

        // The note of a share or download that waits for the web service sits in the edit bar's free space: it
        // covers no button and shows whole where the space allows (else elided), the spinner always.
        function test_busyNoteFitsBetweenTheButtons_data() {
            return [
                { tag: "1366x768", width: 1366, height: 768, sfx: false, whole: true },
                { tag: "1366x768 with effects", width: 1366, height: 768, sfx: true, whole: false },
                { tag: "1920x1080 with effects", width: 1920, height: 1080, sfx: true, whole: true },
            ]
        }

        function test_busyNoteFitsBetweenTheButtons(data) {
            const main = openWindow()
            main.width = data.width
            main.height = data.height
            main.sfxEnable = data.sfx
            const bar = main.editPanelControl.editBarControl
            bar.busyText = "Getting log 12.34..."
            const row = findByName(bar, "busyRow")
            const label = findByName(bar, "busyLabel")
            waitForItemPolished(row)
            wait(50)
            verify(row.visible)
            compare(wholeInside(row, main), "")
            const left = (item) => item.mapToItem(bar, 0, 0).x
            const lastTool = findByName(bar, data.sfx ? "ambientButton" : "oscButton")
            verify(left(row) >= left(lastTool) + lastTool.width,
                   "the note covers " + lastTool.objectName + ": " + left(row))
            verify(left(row) + row.width <= left(findByName(bar, "editButton")), "the note covers Edit")
            verify(label.width <= Math.ceil(label.implicitWidth) + 0.5, "the note is wider than its text")
            if (data.whole)
                verify(!label.truncated, "the note is cut at " + label.width + " of " + label.implicitWidth)
            bar.busyText = ""
            verify(!row.visible)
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
