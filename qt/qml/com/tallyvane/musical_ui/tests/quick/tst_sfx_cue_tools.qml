import QtQuick
import QtTest
import com.tallyvane.musical_ui

Item {
    id: root
    width: 400
    height: 300

    Component { id: spyComponent; SignalSpy {} }
    Component { id: primaryComponent; PrimarySFXTool {} }
    Component { id: ambientComponent; AmbientSFXTool {} }

    ListModel {
        id: paths
        ListElement { path_name: "Stage Left"; path_id: "OP1" }
        ListElement { path_name: "Lobby"; path_id: "OP2" }
    }

    ListModel {
        id: effects
        ListElement { displayname: "Door Knock"; sfxid: "knock" }
        ListElement { displayname: "Thunder"; sfxid: "thunder" }
        ListElement { displayname: "Rain"; sfxid: "rain" }
    }

    TestCase {
        name: "SfxCueTools"
        when: windowShown

        readonly property var components: ({ primary: primaryComponent, ambient: ambientComponent })

        function init() {
            failOnWarning(/.?/)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        // A window with the lists the tool gives it.
        function tool(name) {
            const made = createTemporaryObject(components[name], root)
            verify(made, name)
            made.outputPathsModel = paths
            if (name === "primary")
                made.sfxListModel = effects
            else
                made.ambientListModel = effects
            return made
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found, name)
            return found
        }

        function fillPickers(window) {
            const panel = child(window, "barAndBeatPanel")
            child(panel, "inBarInput").model = [{ bar: "11" }, { bar: "12" }]
            child(panel, "inBarInput").currentIndex = 1
            child(panel, "inBeatInput").model = [1, 2, 3, 4]
            child(panel, "inBeatInput").currentIndex = 2
            child(panel, "outBarInput").model = [{ bar: "11" }, { bar: "12" }, { bar: "13" }]
            child(panel, "outBarInput").currentIndex = 2
            child(panel, "outBeatInput").model = [1, 2, 3, 4]
            child(panel, "outBeatInput").currentIndex = 0
        }

        function test_frame_data() {
            return [
                { tag: "primary", modality: Qt.WindowModal, duration: false },
                { tag: "ambient", modality: Qt.ApplicationModal, duration: true },
            ]
        }

        function test_frame(data) {
            const window = tool(data.tag)
            compare(window.title, "Create Sound Effect")
            window.isEdit = true
            compare(window.title, "Create Sound Effect")
            compare(window.modality, data.modality)
            const panel = child(window, "barAndBeatPanel")
            compare(panel.hasDuration, data.duration)
            compare(panel.hasMicroshift, true)
            verify(child(window, "inShiftSlider").visible)
            verify(window.width >= panel.comboBoxWidth * 3.75)
            verify(child(window, "eventIdLabel").visible)
            compare(child(window, "idField").text, "(none)")
            // The starting levels.
            compare(window.volume, 100)
            compare(window.pan, 50)
            compare(child(window, "panSlider").zeroMark, 50)
            compare(window.reverb, 50)
            compare(child(window, "outputInput").textRole, "path_name")
            compare(child(window, "outputInput").valueRole, "path_id")
            compare(child(window, "effectInput").textRole, "displayname")
            compare(child(window, "effectInput").valueRole, "sfxid")
        }

        // Everything the window holds lies inside its width (a cue at full volume keeps its handle inside too),
        // each level and the shift show their values, and a cue's output path shows by its name.
        function test_layoutFitsAndShowsValues_data() {
            return [{ tag: "primary" }, { tag: "ambient" }]
        }

        function test_layoutFitsAndShowsValues(data) {
            const window = tool(data.tag)
            window.visible = true
            waitForRendering(window.contentItem)
            for (const name of ["inBarInput", "inBeatInput", "inShiftSlider", "nameInput", "outputInput",
                                "effectInput", "volumeSlider", "panSlider", "reverbSlider", "volumeValue",
                                "panValue", "reverbValue", "inShiftValue"]) {
                const item = child(window, name)
                const right = item.mapToItem(window.contentItem, item.width, 0).x
                verify(right <= window.width, name + " ends at " + right + " in a window " + window.width + " wide")
            }
            const handle = child(window, "volumeSlider").handle
            verify(handle.mapToItem(window.contentItem, handle.width, 0).x <= window.width)
            window.volume = 57.9
            window.pan = 20
            window.reverb = 0
            compare(child(window, "volumeValue").text, "57")
            compare(child(window, "panValue").text, "20")
            compare(child(window, "reverbValue").text, "0")
            // A cue without a path plays on the main device, and says so; one with a path shows the path's name.
            window.setOutputPathIndexFromName("")
            compare(child(window, "outputInput").mainLabel.text, "(default)")
            compare(window.outputPath, "")
            window.setOutputPathIndexFromName("OP2")
            compare(child(window, "outputInput").mainLabel.text, "Lobby")
            window.close()
        }

        function test_pickerChangesSuggestNoId() {
            const window = tool("primary")
            const inBar = spyOn(window, "inBarChanged")
            const inBeat = spyOn(window, "inBeatChanged")
            fillPickers(window)
            compare(inBar.count, 0)
            compare(inBeat.count, 0)
        }

        function test_okSendsTheRequest_data() {
            return [
                { tag: "primary new", tool: "primary", edit: false, signal: "createPrimarySFXRequest", other: "changePrimarySFXRequest",
                  points: ["12", 3] },
                { tag: "primary edit", tool: "primary", edit: true, signal: "changePrimarySFXRequest", other: "createPrimarySFXRequest",
                  points: ["12", 3] },
                { tag: "ambient new", tool: "ambient", edit: false, signal: "createAmbientSFXRequest", other: "changeAmbientSFXRequest",
                  points: ["12", 3, "13", 1] },
                { tag: "ambient edit", tool: "ambient", edit: true, signal: "changeAmbientSFXRequest", other: "createAmbientSFXRequest",
                  points: ["12", 3, "13", 1] },
            ]
        }

        function test_okSendsTheRequest(data) {
            const window = tool(data.tool)
            window.isEdit = data.edit
            fillPickers(window)
            window.name = " Thunder 2 "
            window.setOutputPathIndexFromName("OP2")
            window.setEffectIndexFromId("thunder")
            window.volume = 78.66
            window.pan = "25"
            window.reverb = 0
            child(window, "inShiftSlider").to = 400
            window.inShift = 120
            window.visible = true
            const request = spyOn(window, data.signal)
            const other = spyOn(window, data.other)
            const closing = spyOn(window, data.tool + "SFXToolClosing")
            window.ok()
            compare(request.count, 1)
            compare(other.count, 0)
            const expected = data.points.concat([" Thunder 2 ", "OP2", 1, "thunder", 1, 78, 25, 0])
            compare(request.signalArguments[0].length, expected.length)
            for (let i = 0; i < expected.length; ++i)
                compare(request.signalArguments[0][i], expected[i], "argument " + i)
            compare(closing.count, 1)
            verify(!window.visible)
        }

        function test_nothingChosenSendsEmptyIds() {
            const window = tool("primary")
            fillPickers(window)
            window.setOutputPathIndexFromName("OP9")
            window.setEffectIndexFromId("gone")
            compare(window.outputPathIndex, -1)
            compare(window.effectIdIndex, -1)
            compare(child(window, "outputInput").displayText, "")
            const request = spyOn(window, "createPrimarySFXRequest")
            window.visible = true
            window.ok()
            compare(request.signalArguments[0][3], "")
            compare(request.signalArguments[0][4], -1)
            compare(request.signalArguments[0][5], "")
            compare(request.signalArguments[0][6], -1)
        }

        function test_effectIsChosenById() {
            const window = tool("primary")
            window.setEffectIndexFromId("rain")
            compare(window.effectIdIndex, 2)
            compare(window.effectId, "rain")
            compare(window.effectText, "Rain")
            compare(window.sfxIdInput, child(window, "effectInput"))
            // What the tool writes on opening does not stop the box from following the user.
            window.effectText = "Thunder"
            window.effectIdIndex = 0
            compare(child(window, "effectInput").displayText, "Door Knock")
            window.setOutputPathIndexFromName("OP1")
            compare(window.outputPathIndex, 0)
            compare(window.outputPath, "OP1")
        }

        function test_escapeAndCancelSendNothing_data() {
            return [
                { tag: "primary", create: "createPrimarySFXRequest", closing: "primarySFXToolClosing" },
                { tag: "ambient", create: "createAmbientSFXRequest", closing: "ambientSFXToolClosing" },
            ]
        }

        function test_escapeAndCancelSendNothing(data) {
            // The test's keys reach the window-modal primary window only through its transient parent, which it
            // has not here: its Escape goes through the frame the two share, tested on the ambient window.
            for (const escape of data.tag === "ambient" ? [true, false] : [false]) {
                const window = tool(data.tag)
                fillPickers(window)
                window.visible = true
                window.requestActivate()
                tryCompare(window, "active", true)
                const request = spyOn(window, data.create)
                const closing = spyOn(window, data.closing)
                if (escape)
                    keyClick(Qt.Key_Escape)
                else
                    child(window, "editButtons").cancelClicked()
                compare(request.count, 0)
                compare(closing.count, 1)
            }
        }
    }
}
