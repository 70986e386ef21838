import QtQuick
import QtQuick.Controls
import QtTest
import com.tallyvane.musical_ui

Item {
    id: window
    width: 800
    height: 600

    readonly property var statuses: [
        { displayname: "Note Off", value: 128 },
        { displayname: "Note On", value: 144 },
        { displayname: "Control Change", value: 176 },
        { displayname: "Program Change", value: 192 }
    ]

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: lampComponent
        Indicator {}
    }

    Component {
        id: rowComponent
        MidiManagerCommand {
            midiStatusModel: window.statuses
        }
    }

    Component {
        id: midiComponent
        MidiManager {}
    }

    Component {
        id: audioComponent
        AudioManager {}
    }

    TestCase {
        name: "Managers"
        when: windowShown

        function findByName(parent, name) {
            const children = parent.data !== undefined ? parent.data : []
            for (let i = 0; i < children.length; ++i) {
                if (children[i].objectName === name)
                    return children[i]
                const found = findByName(children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, window, { target: target, signalName: signalName })
        }

        function test_lampColours_data() {
            return [
                { tag: "off", value: false, learning: false, colour: "dimgray" },
                { tag: "on", value: true, learning: false, colour: "lawngreen" },
                { tag: "learning wins over off", value: false, learning: true, colour: "#87CEEB" },
                { tag: "learning wins over on", value: true, learning: true, colour: "#87CEEB" }
            ]
        }

        function test_lampColours(data) {
            const lamp = createTemporaryObject(lampComponent, window, { value: data.value, learning: data.learning })
            compare(findByName(lamp, "lamp").color, Qt.color(data.colour))
            compare(lamp.width, 16)
        }

        // The controller's own updates run with `initializing` set and are not reported back.
        function test_rowReportsOnlyWhenNotInitializing() {
            const row = createTemporaryObject(rowComponent, window)
            const statusSent = spy(row, "midiStatusChanged")
            const channelSent = spy(row, "channelChanged")
            const noteSent = spy(row, "noteChanged")
            row.midiStatusIndex = 1
            row.channelIndex = 3
            row.midiNoteIndex = 60
            compare(statusSent.count + channelSent.count + noteSent.count, 0)
            compare(findByName(row, "statusCombo").currentValue, 144)

            row.initializing = false
            findByName(row, "statusCombo").currentIndex = 2
            findByName(row, "channelCombo").currentIndex = 15
            findByName(row, "noteCombo").currentIndex = 127
            compare(statusSent.count, 1)
            compare(statusSent.signalArguments[0][0], 176)
            compare(channelSent.signalArguments[0][0], 15)
            compare(noteSent.signalArguments[0][0], 127)
            // The row keeps what the user chose.
            compare(row.midiStatusIndex, 2)
            compare(row.channelIndex, 15)
            compare(findByName(row, "channelCombo").displayText, "16")
        }

        function test_aLearningRowIsDisabled() {
            const row = createTemporaryObject(rowComponent, window, { initializing: false })
            const learn = spy(row, "learnClicked")
            const button = findByName(row, "learnButton")
            mouseClick(button)
            compare(learn.count, 1)
            row.enabledCommand = false
            row.learningCommand = true
            compare(button.enabled, false)
            compare(findByName(row, "statusCombo").enabled, false)
            compare(findByName(row, "lamp").lampColor, Qt.color("#87CEEB"))
            mouseClick(button)
            compare(learn.count, 1)
        }

        function test_sourceSelectedOnlyOnActivation() {
            const manager = createTemporaryObject(midiComponent, window, { sourceModel: ["Keys", "Pads", "Drums"] })
            const selected = spy(manager, "sourceSelected")
            const combo = findByName(manager.contentItem, "sourceCombo")
            manager.sourceIndex = 2
            compare(combo.currentIndex, 2)
            compare(selected.count, 0)
            // A new list keeps the index shown.
            manager.sourceModel = ["A", "B", "C", "D"]
            compare(combo.currentIndex, 2)
            manager.sourceStatus = true
            combo.activated(1)
            compare(selected.count, 1)
            compare(selected.signalArguments[0][0], 1)
            compare(manager.sourceIndex, 1)
            compare(manager.sourceStatus, true)
        }

        // Nothing chosen reads as such: "No MIDI source found" without a source, "Not set" and "None" in the
        // choices of a row that is not bound; a choice replaces its placeholder, which shows whole before the
        // arrow.
        function test_placeholdersSayWhatIsMissing() {
            const manager = createTemporaryObject(midiComponent, window, { visible: true, sourceModel: [] })
            const source = findByName(manager.contentItem, "sourceCombo")
            compare(source.mainLabel.text, "No MIDI source found")
            verify(source.mainLabel.width >= source.mainLabel.implicitWidth)
            manager.sourceModel = ["Keys"]
            compare(source.mainLabel.text, "Keys")

            const row = createTemporaryObject(rowComponent, manager.commandColumnObject)
            waitForItemPolished(row)
            for (const [name, placeholder] of [["statusCombo", "Not set"], ["channelCombo", "None"],
                                               ["noteCombo", "None"]]) {
                const combo = findByName(row, name)
                compare(combo.mainLabel.text, placeholder, name)
                verify(combo.mainLabel.width >= combo.mainLabel.implicitWidth, name)
                const labelEnd = combo.mainLabel.mapToItem(combo, combo.mainLabel.width, 0).x
                const arrow = combo.comboControl.indicator
                verify(labelEnd <= arrow.x, name + ": the text runs under the arrow")
                verify(arrow.x + arrow.width <= combo.width, name)
            }
            row.midiStatusIndex = 1
            row.channelIndex = 0
            row.midiNoteIndex = 60
            compare(findByName(row, "statusCombo").mainLabel.text, "Note On")
            compare(findByName(row, "channelCombo").mainLabel.text, "1")
            compare(findByName(row, "noteCombo").mainLabel.text, "60")
        }

        function test_closeButtonClosesTheMidiManager() {
            const manager = createTemporaryObject(midiComponent, window, { visible: true })
            compare(manager.title, "MIDI Manager")
            compare(manager.width, 660)
            verify(manager.height > 100)
            findByName(manager.contentItem, "closeButton").clicked()
            compare(manager.visible, false)
        }

        function test_audioVolumeScale_data() {
            return [
                { tag: "0 dB", level: 1.0, gain: 1.0 },
                { tag: "-6 dB mark", level: 0.7866278611, gain: 0.501187 },
                { tag: "-80 dB", level: 0.04076220398, gain: 0.0001 }
            ]
        }

        function test_audioVolumeScale(data) {
            const manager = createTemporaryObject(audioComponent, window)
            manager.outputVolume = data.level
            fuzzyCompare(manager.outputVolumeLinear, data.gain, 1e-6)
            compare(manager.volumeMoved, false)
            const slider = findByName(manager.contentItem, "volumeSlider")
            compare(slider.visible, false)
            compare(slider.customDisplayFunction(1.0), "0.000")
            fuzzyCompare(slider.customInvertFunction("-6"), 0.7866278611, 1e-9)
            slider.moved()
            compare(manager.volumeMoved, true)
        }

        function test_audioButtons() {
            const manager = createTemporaryObject(audioComponent, window, { visible: true })
            compare(manager.title, "Audio Manager")
            compare(manager.width, 360)
            const okay = spy(manager, "okay")
            manager.outputDeviceModel = ["(default)", "Speakers"]
            manager.outputDeviceIndex = 1
            compare(manager.outputDeviceValue, "Speakers")
            findByName(manager.contentItem, "okButton").clicked()
            compare(okay.count, 1)
            findByName(manager.contentItem, "deviceCombo").enterPressed()
            compare(okay.count, 2)
            findByName(manager.contentItem, "cancelButton").clicked()
            compare(okay.count, 2)
            compare(manager.visible, false)
        }

        // Under the picture run (a real renderer) both windows are kept as pictures in the build folder, the MIDI
        // manager with a bound, a learned and a learning row; a failed save throws.
        function test_pictures() {
            if (!testPictureFolder)
                skip("pictures are taken by the picture run")
            const midi = createTemporaryObject(midiComponent, window,
                                               { visible: true, sourceModel: ["Keys", "Pads"], sourceStatus: true })
            const rows = [{ commandName: "Play", midiStatusIndex: 1, channelIndex: 0, midiNoteIndex: 60 },
                          { commandName: "Stop", midiStatusIndex: 2, channelIndex: 15, midiNoteIndex: 7,
                            learnedCommand: true },
                          { commandName: "Next Song", learningCommand: true }]
            for (const row of rows)
                createTemporaryObject(rowComponent, midi.commandColumnObject, row)
            waitForRendering(midi.contentItem)
            grabImage(midi.contentItem).save(testPictureFolder + "/midi-manager.png")
            const audio = createTemporaryObject(audioComponent, window,
                                                { visible: true, outputDeviceModel: ["(default)", "Speakers – HDA Intel"] })
            audio.outputDeviceIndex = 1
            waitForRendering(audio.contentItem)
            grabImage(audio.contentItem).save(testPictureFolder + "/audio-manager.png")
        }
    }
}
