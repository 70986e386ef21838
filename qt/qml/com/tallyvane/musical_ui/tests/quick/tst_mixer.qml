import QtQuick
import QtQuick.Controls
import QtTest
import com.tallyvane.musical_ui

Item {
    id: window
    width: 800
    height: 600

    // Instrument choices as the mixer's lists give them: text "displayname", number "value".
    readonly property var kits: [
        { displayname: "808/909 Drums", value: 25 },
        { displayname: "Jazz Drums", value: 32 },
        { displayname: "Standard Drums", value: 0 }
    ]

    Component {
        id: buttonComponent
        OutlineButton {}
    }

    Component {
        id: trackComponent
        MixerTrack {
            width: 500
            instrumentModel: window.kits
        }
    }

    Component {
        id: viewComponent
        MixerView {
            width: 500
            height: 400
            showTempoScale: true
            showTranspose: true
        }
    }

    ListModel {
        id: pianoTracks
        ListElement { name: "Piano"; isMuted: false; isSolo: false; pan: 0; volumeScaledDb: 1; instrument: 0 }
        ListElement { name: "Strings Ensemble"; isMuted: false; isSolo: false; pan: 0; volumeScaledDb: 1; instrument: 0 }
    }

    readonly property var pianos: [{ displayname: "Acoustic Grand Piano", value: 0 }]

    Component {
        id: sectionComponent
        MixerSectionInstruments {
            title: "Instruments"
            tracks: pianoTracks
        }
    }

    TestCase {
        name: "Mixer"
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

        // The section as wide as the mixer pane at the window's smallest size (about 410) and at full HD: the
        // header's columns stand over the rows' ones, everything lies inside the section, and the instrument's
        // text has the room of the track name's (the list's arrow comes on top).
        function test_columnsFitAndLineUp_data() {
            return [{ tag: "1366 wide window", width: 410 }, { tag: "1920 wide window", width: 640 }]
        }

        function test_columnsFitAndLineUp(data) {
            const section = createTemporaryObject(sectionComponent, window, { width: data.width })
            const track = section.trackRepeater.itemAt(0)
            verify(track)
            track.instrumentModel = window.pianos
            track.selectInstrument(0)
            waitForItemPolished(track)
            const header = findByName(section, "header")
            waitForItemPolished(header)
            const name = findByName(track, "trackName")
            const box = findByName(track, "instrumentBox")
            const volume = findByName(track, "volumeSlider")
            const xIn = (item) => item.mapToItem(section, 0, 0).x
            const column = (text) => Array.from(header.children).find((c) => c.text === text)
            compare(Math.round(xIn(column("Track Name"))), Math.round(xIn(name)))
            compare(Math.round(xIn(column("Instrument"))), Math.round(xIn(box)))
            verify(box.mainLabel.width + 1 >= name.width, box.mainLabel.width + " < " + name.width)
            verify(box.mainLabel.mapToItem(box, box.mainLabel.width, 0).x <= box.comboControl.indicator.x)
            verify(xIn(volume) + volume.width <= section.width, "the volume runs out of the section")
            compare(box.mainLabel.text, "Acoustic Grand Piano")
        }

        function test_outlineButtonClicksWithoutTogglingItself() {
            const button = createTemporaryObject(buttonComponent, window, { text: "S" })
            const clicks = createTemporaryObject(spyComponent, window, { target: button, signalName: "clicked" })
            const label = findByName(button, "label")
            compare(button.width, Math.max(label.implicitWidth, label.implicitHeight) + 4)
            compare(button.border.color, Qt.color("#333333"))
            button.checked = true
            compare(button.border.color, Qt.color("#26a5de"))
            compare(label.color, Qt.color("#26a5de"))
            mouseClick(button)
            compare(clicks.count, 1)
            compare(button.checked, true)
            button.enabled = false
            compare(button.color, Qt.color("#333333"))
            compare(label.color, Qt.color("dimgray"))
            mouseClick(button)
            compare(clicks.count, 1)
        }

        // A row sends only the user's choice: never its own selection, a fall to -1, or its own value.
        function test_trackSendsOnlyTheUsersInstrumentChoice_data() {
            return [
                { tag: "program in the list", instrument: 32, shown: 1 },
                { tag: "program not in the list", instrument: 2, shown: -1 }
            ]
        }

        function test_trackSendsOnlyTheUsersInstrumentChoice(data) {
            const track = createTemporaryObject(trackComponent, window, { instrument: data.instrument })
            const sent = createTemporaryObject(spyComponent, window, { target: track, signalName: "instrumentSet" })
            track.selectInstrument(data.instrument)
            tryCompare(track, "selectingOwnValue", false)
            wait(20)  // the row's deferred reselection after its list arrived
            compare(track.instrumentBox.currentIndex, data.shown)
            compare(sent.count, 0)
            // The user takes "Standard Drums" (the Space take changes the index without an activation).
            track.instrumentBox.currentIndex = 2
            compare(sent.count, 1)
            compare(sent.signalArguments[0][0], 0)
            // The owner stores it; the activation that follows sends nothing more.
            track.instrument = 0
            track.instrumentBox.activated(2)
            compare(sent.count, 1)
            // Another choice is sent.
            track.instrumentBox.currentIndex = 0
            compare(sent.count, 2)
            compare(sent.signalArguments[1][0], 25)
            // A new list: the fall to -1 and the reselection send nothing.
            track.instrument = 25
            track.instrumentModel = window.kits.slice()
            tryCompare(track, "selectingOwnValue", false)
            compare(track.instrumentBox.currentIndex, 0)
            compare(sent.count, 2)
        }

        function test_firstTempoMoveIsSentWhateverItsValue() {
            const view = createTemporaryObject(viewComponent, window)
            const tempo = createTemporaryObject(spyComponent, window, { target: view, signalName: "tempoScaleSet" })
            const transpose = createTemporaryObject(spyComponent, window, { target: view, signalName: "transposeSet" })
            const tempoSlider = findByName(view, "tempoScaleSlider")
            const transposeSlider = findByName(view, "transposeSlider")
            verify(tempoSlider && transposeSlider)
            compare(view.prevTempoScale, 1.0)
            // One arrow step: +1 %, which prevTempoScale's 1.0 would have held back.
            tempoSlider.stepBy(1)
            compare(tempo.count, 1)
            compare(tempo.signalArguments[0][0], 1)
            tempoSlider.stepBy(0)
            compare(tempo.count, 1)
            tempoSlider.value = -10
            tempoSlider.moved()
            compare(tempo.count, 2)
            compare(tempo.signalArguments[1][0], -10)
            transposeSlider.moved()
            compare(transpose.count, 0)
            transposeSlider.stepBy(2)
            compare(transpose.count, 1)
            compare(transpose.signalArguments[0][0], 2)
        }

        function test_clickVolumeSendsDecibels() {
            const view = createTemporaryObject(viewComponent, window)
            const click = createTemporaryObject(spyComponent, window, { target: view, signalName: "clickVolumeSet" })
            const slider = findByName(view, "clickVolumeSlider")
            compare(slider.from, Math.exp(-15 / 25))
            slider.value = Math.exp(-6 / 25)
            slider.moved()
            compare(click.count, 1)
            fuzzyCompare(click.signalArguments[0][0], -6, 1e-9)
            compare(findByName(view, "clickVolumeValue").text, "-6.0 dB")
            // The settings section is titled only while tempo or transposition is shown.
            compare(findByName(view, "settingsSection").title, "General Settings")
            view.showTempoScale = false
            view.showTranspose = false
            compare(findByName(view, "settingsSection").title, "")
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
