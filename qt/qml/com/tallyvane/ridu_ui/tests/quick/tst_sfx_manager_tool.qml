import QtQuick
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: sourcesComponent
        ListModel {
            ListElement { sfxid: ""; displayname: "View All Instances" }
            ListElement { sfxid: "bell"; displayname: "Bell" }
            ListElement { sfxid: "knock"; displayname: "Door Knock" }
        }
    }

    Component {
        id: instancesComponent
        ListModel {
            ListElement { eventId: "sfx.1"; summary: "Knock"; isReady: true }
            ListElement { eventId: "sfx.2"; summary: "Bell"; isReady: true }
            ListElement { eventId: "sfx.3"; summary: "Rain"; isReady: false }
        }
    }

    Component {
        id: toolComponent
        SfxManagerTool {}
    }

    Component {
        id: playButtonComponent
        SfxPlayButton {}
    }

    TestCase {
        name: "SfxManagerTool"
        when: windowShown

        readonly property int apart: Qt.styleHints.mouseDoubleClickInterval + 1
        property var log: []

        function init() {
            failOnWarning(/.?/)
            log = []
        }

        // A window with both models and every outgoing signal written to `log` as "name arg".
        function openTool() {
            const tool = createTemporaryObject(toolComponent, root, {
                availableSoundEffectsModel: createTemporaryObject(sourcesComponent, root),
                soundEffectInstancesModel: createTemporaryObject(instancesComponent, root)
            })
            verify(tool)
            for (const name of ["playSfx", "stopSfx", "soundEffectSelected", "addSoundEffectInstanceClicked",
                                "editSoundEffectInstanceClicked", "deleteSoundEffectInstanceClicked"]) {
                const signalName = name
                tool[signalName].connect(arg => log.push(signalName + " " + arg))
            }
            tryVerify(() => tool.active || tool.visible)
            const instances = findChild(tool, "instanceList")
            tryVerify(() => instances.itemAtIndex(2) !== null)
            log = []
            return tool
        }

        function button(tool, name) {
            const found = findChild(tool, name)
            verify(found, name)
            return found
        }

        function instanceRow(tool, row) {
            return findChild(tool, "instanceList").itemAtIndex(row)
        }

        function clickInstance(tool, row) {
            const area = findChild(instanceRow(tool, row), "selectArea")
            mouseClick(area, 10, 10, Qt.LeftButton, Qt.NoModifier, apart)
        }

        function clickPlay(tool, row) {
            mouseClick(findChild(instanceRow(tool, row), "playArea"), 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
        }

        function sourceRow(tool, row) {
            return findChild(tool, "sourceList").itemAtIndex(row)
        }

        function buttonStates(tool) {
            return [button(tool, "createButton").enabled, button(tool, "editButton").enabled,
                    button(tool, "deleteButton").enabled]
        }

        function test_startsWithTheFirstSourceAndNoInstance() {
            const tool = openTool()
            compare(tool.title, "SFX Manager")
            compare(tool.selectedSfxEffectId, "")
            compare(tool.selectedSfxInstanceEventId, "")
            compare(buttonStates(tool), [true, false, false])
            compare(tool.minimumWidth, 640)
            compare(tool.minimumHeight, 480)
        }

        function test_selectionEnablesEditAndAnotherSourceDisablesIt() {
            const tool = openTool()
            clickInstance(tool, 1)
            compare(tool.selectedSfxInstanceEventId, "sfx.2")
            compare(buttonStates(tool), [true, true, true])

            mouseClick(sourceRow(tool, 2), 20, 10, Qt.LeftButton, Qt.NoModifier, apart)
            compare(tool.selectedSfxEffectId, "knock")
            compare(log, ["soundEffectSelected 2"])
            compare(tool.selectedSfxInstanceEventId, "")
            compare(buttonStates(tool), [true, false, false])
        }

        function test_previewsHoldTheButtonsUntilAllEnd() {
            const tool = openTool()
            clickInstance(tool, 0)
            clickPlay(tool, 0)
            clickPlay(tool, 1)
            compare(log, ["playSfx sfx.1", "playSfx sfx.2"])
            compare(tool.playing, ["sfx.1", "sfx.2"])
            compare(buttonStates(tool), [false, false, false])
            verify(findChild(instanceRow(tool, 0), "playButton").playing)
            verify(findChild(instanceRow(tool, 1), "playButton").playing)

            clickPlay(tool, 0)
            compare(log[2], "stopSfx sfx.1")
            compare(tool.playing, ["sfx.2"])
            verify(!findChild(instanceRow(tool, 0), "playButton").playing)
            verify(findChild(instanceRow(tool, 1), "playButton").playing)
            compare(buttonStates(tool), [false, false, false])

            // An end the window does not wait for changes nothing; the real one frees the buttons.
            tool.sfxFinished("sfx.9")
            compare(tool.playing, ["sfx.2"])
            tool.sfxFinished("sfx.2")
            compare(tool.playing, [])
            verify(!findChild(instanceRow(tool, 1), "playButton").playing)
            compare(buttonStates(tool), [true, true, true])
        }

        function test_spaceInTheInstanceList() {
            const tool = openTool()
            const instances = findChild(tool, "instanceList")
            instances.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(log, [])

            clickInstance(tool, 1)
            clickPlay(tool, 0)
            log = []
            instances.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(log, ["stopSfx sfx.2", "editSoundEffectInstanceClicked sfx.2"])
        }

        function test_doubleClickSelectsThenEdits() {
            const tool = openTool()
            const area = findChild(instanceRow(tool, 1), "selectArea")
            mouseDoubleClickSequence(area, 10, 10)
            compare(tool.selectedSfxInstanceEventId, "sfx.2")
            compare(log, ["stopSfx sfx.2", "editSoundEffectInstanceClicked sfx.2"])

            // Not while a preview runs.
            clickPlay(tool, 0)
            log = []
            mouseDoubleClickSequence(area, 10, 10, Qt.LeftButton, Qt.NoModifier, apart)
            compare(log, [])
        }

        function test_addFromTheSourceList_data() {
            return [
                { tag: "double click on View All Instances", row: 0, key: false, expected: "" },
                { tag: "double click on an effect", row: 1, key: false, expected: "bell" },
                { tag: "Space on View All Instances", row: 0, key: true, expected: "" },
                { tag: "Space on an effect", row: 2, key: true, expected: "knock" },
            ]
        }

        function test_addFromTheSourceList(data) {
            const tool = openTool()
            const sources = findChild(tool, "sourceList")
            sources.currentIndex = data.row
            // Running previews do not hold these back.
            clickPlay(tool, 0)
            log = []
            if (data.key) {
                sources.forceActiveFocus()
                keyClick(Qt.Key_Space)
            } else {
                mouseDoubleClickSequence(sourceRow(tool, data.row), 20, 10, Qt.LeftButton, Qt.NoModifier, apart)
            }
            compare(log, ["addSoundEffectInstanceClicked " + data.expected])
        }

        function test_buttonsEmitInOrder() {
            const tool = openTool()
            findChild(tool, "sourceList").currentIndex = 1
            log = []
            mouseClick(button(tool, "createButton"))
            compare(log, ["addSoundEffectInstanceClicked bell"])

            log = []
            clickInstance(tool, 0)
            mouseClick(button(tool, "editButton"), 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            compare(log, ["stopSfx sfx.1", "editSoundEffectInstanceClicked sfx.1"])

            log = []
            mouseClick(button(tool, "deleteButton"), 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            compare(log, ["stopSfx sfx.1", "deleteSoundEffectInstanceClicked sfx.1"])
            compare(tool.selectedSfxInstanceEventId, "")
            compare(buttonStates(tool), [true, false, false])
        }

        function test_rowNotReadyIgnoresTheMouseUntilReady() {
            const tool = openTool()
            clickInstance(tool, 2)
            clickPlay(tool, 2)
            mouseDoubleClickSequence(findChild(instanceRow(tool, 2), "selectArea"), 10, 10, Qt.LeftButton,
                                     Qt.NoModifier, apart)
            compare(tool.selectedSfxInstanceEventId, "")
            compare(tool.playing, [])
            compare(log, [])
            verify(findChild(instanceRow(tool, 2), "notReadyOverlay").visible)

            tool.soundEffectInstancesModel.setProperty(2, "isReady", true)
            verify(!findChild(instanceRow(tool, 2), "notReadyOverlay").visible)
            clickInstance(tool, 2)
            compare(tool.selectedSfxInstanceEventId, "sfx.3")
        }

        function test_arrowKeysMoveTheInstanceSelection() {
            const tool = openTool()
            const instances = findChild(tool, "instanceList")
            instances.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(tool.selectedSfxInstanceEventId, "sfx.1")
            keyClick(Qt.Key_Down)
            compare(tool.selectedSfxInstanceEventId, "sfx.2")
            keyClick(Qt.Key_Up)
            compare(tool.selectedSfxInstanceEventId, "sfx.1")
        }

        // A refresh (a new or reset model) never picks an instance by itself.
        function test_aNewInstanceListSelectsNothing() {
            const tool = openTool()
            tool.soundEffectInstancesModel = createTemporaryObject(instancesComponent, root)
            tool.soundEffectInstancesModel.clear()
            tool.soundEffectInstancesModel.append({ eventId: "sfx.4", summary: "Thunder", isReady: true })
            compare(tool.selectedSfxInstanceEventId, "")
            compare(buttonStates(tool), [true, false, false])
        }

        function test_playButtonGlyph() {
            const glyph = createTemporaryObject(playButtonComponent, root)
            verify(glyph)
            glyph.handleClick(true)
            verify(glyph.playing)
            glyph.buttonManagesState = false
            glyph.handleClick(false)
            verify(glyph.playing)
        }
    }
}
