import QtQuick
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: effectsComponent
        ListModel {
            ListElement { sfxid: "bell"; displayname: "Bell" }
            ListElement { sfxid: "knock"; displayname: "Door Knock" }
        }
    }

    Component {
        id: pathsComponent
        ListModel {
            ListElement { path_id: "p-left"; path_name: "Stage Left" }
            ListElement { path_id: "p-lobby"; path_name: "Lobby" }
        }
    }

    Component {
        id: toolComponent
        StandaloneSfxTool {}
    }

    Component {
        id: propertyToolComponent
        SfxPropertyTool {}
    }

    TestCase {
        name: "StandaloneSfxTool"
        when: windowShown

        property var requests: []
        property int closings: 0

        function init() {
            failOnWarning(/.?/)
            requests = []
            closings = 0
        }

        function openTool(properties) {
            const tool = createTemporaryObject(toolComponent, root, Object.assign({
                effectModel: createTemporaryObject(effectsComponent, root)
            }, properties || {}))
            verify(tool)
            tool.createRequest.connect(function() { requests.push(["create"].concat(Array.from(arguments))) })
            tool.changeRequest.connect(function() { requests.push(["change"].concat(Array.from(arguments))) })
            tool.toolClosing.connect(() => closings++)
            tool.visible = true
            tool.requestActivate()
            // Keys go to the active window.
            tryVerify(() => tool.active)
            return tool
        }

        function field(tool, name) {
            const found = findChild(tool, name)
            verify(found, name)
            return found
        }

        function test_fadeTextToMilliseconds_data() {
            return [
                { tag: "1.5", text: "1.5", ms: 1500 },
                { tag: "0.0015", text: "0.0015", ms: 1 },
                { tag: "number then letters", text: "2.5 s", ms: 2500 },
                { tag: "letters", text: "abc", ms: 0 },
                { tag: "empty", text: "", ms: 0 },
                { tag: "negative", text: "-1", ms: -1000 },
                { tag: "binary fraction", text: "1.005", ms: 1005 },
                { tag: "beyond 32 bits", text: "1e12", ms: 2147483647 },
            ]
        }

        function test_fadeTextToMilliseconds(data) {
            const tool = openTool({ fadeIn: data.text, fadeOut: data.text })
            mouseClick(field(tool, "buttons").okButton)
            compare(requests.length, 1)
            compare(requests[0][9], data.ms, "fade in")
            compare(requests[0][10], data.ms, "fade out")
        }

        function test_gainAtThreePositions_data() {
            return [
                { tag: "left end", position: 0.04076220398, gain: 0.0001 },
                { tag: "zero mark", position: 0.7866278611, gain: 0.5011872 },
                { tag: "right end", position: 1.0, gain: 1.0 },
            ]
        }

        function test_gainAtThreePositions(data) {
            const tool = openTool({ volume: data.position })
            mouseClick(field(tool, "buttons").okButton)
            fuzzyCompare(requests[0][6], data.gain, 1e-6)
        }

        function test_createArgumentsInOrder() {
            const tool = openTool({ name: "Knock twice", effectIdIndex: 1, pan: 50, reverb: 30, loop: true })
            tool.name = "Knock twice"
            mouseClick(field(tool, "buttons").okButton)
            compare(requests.length, 1)
            const r = requests[0]
            compare(r[0], "create")
            compare(r.slice(1, 6), ["Knock twice", "", -1, "knock", 1])
            compare(r[7], 50)
            compare(r[8], 30)
            compare(r[11], -1)
            compare(closings, 1)
            verify(!tool.visible)
        }

        function test_editSendsChangeWithThePath() {
            const tool = openTool({ outputPathsModel: createTemporaryObject(pathsComponent, root) })
            tool.isEdit = true
            tool.setOutputPathIndexFromName("p-lobby")
            compare(tool.outputPathIndex, 1)
            compare(tool.title, "Edit Instance")
            keyClick(Qt.Key_Return)
            compare(requests.length, 1)
            compare(requests[0][0], "change")
            compare(requests[0][2], "p-lobby")
            compare(requests[0][3], 1)
            compare(requests[0][11], 0)
            tool.setOutputPathIndexFromName("no such id")
            compare(tool.outputPathIndex, -1)
        }

        function test_title() {
            const tool = openTool()
            compare(tool.title, "Create Instance")
            tool.isEdit = true
            compare(tool.title, "Edit Instance")
        }

        function test_nameFollowsTheSourceUntilTyped() {
            const tool = openTool()
            compare(tool.name, "Bell")
            tool.effectIdIndex = 1
            compare(tool.name, "Door Knock")
            compare(tool.effectText, "Door Knock")
            compare(tool.effectId, "knock")
            // The controller's own name stands until the selection changes.
            tool.name = "Second knock"
            compare(tool.name, "Second knock")

            field(tool, "nameInput").forceActiveFocus()
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_X)
            verify(tool.isNameDirty)
            tool.effectIdIndex = 0
            compare(tool.name, "Second knockx")
        }

        function test_escapeSendsNothing() {
            const tool = openTool()
            field(tool, "nameInput").forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(requests, [])
            compare(closings, 1)
            verify(!tool.visible)
        }

        function test_titleBarCloseClearsTheDirtyName() {
            const tool = openTool()
            tool.isNameDirty = true
            tool.close()
            compare(requests, [])
            compare(closings, 1)
            verify(!tool.isNameDirty)
        }

        function test_volumeToolTipInDecibels() {
            const tool = openTool({ volume: 0.7866278611 })
            compare(field(tool, "volumeToolTip").text, "Value: -6.0 dB")
            compare(field(tool, "volumeSlider").customDisplayFunction(1.0), "0.000")
            fuzzyCompare(field(tool, "volumeSlider").customInvertFunction("-80"), 0.04076220398, 1e-9)
        }

        function test_propertyToolSendsItsEntry() {
            const tool = createTemporaryObject(propertyToolComponent, root)
            verify(tool)
            let entries = []
            let toolClosings = 0
            tool.updateCustomAudioEntry.connect(function() { entries.push(Array.from(arguments)) })
            tool.toolClosing.connect(() => toolClosings++)
            compare(tool.title, "Custom Audio Parameters")
            fuzzyCompare(tool.volume, 0.7866278611, 1e-9)
            verify(!field(tool, "eventIdLabel").visible)
            tool.usesCustomAudioFile = false
            verify(field(tool, "eventIdLabel").visible)
            tool.visible = true
            tool.commandIndex = 1
            tool.fadeIn = "0.5"
            tool.loop = true
            mouseClick(field(tool, "buttons").okButton)
            compare(entries.length, 1)
            compare(entries[0][1], 1)
            fuzzyCompare(entries[0][2], 0.5011872, 1e-6)
            compare(entries[0][4], 500)
            compare(entries[0][6], true)
            compare(toolClosings, 1)
        }
    }
}
