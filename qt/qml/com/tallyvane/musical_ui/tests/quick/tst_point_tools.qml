import QtQuick
import QtTest
import com.tallyvane.musical_ui

Item {
    id: root
    width: 400
    height: 300

    Component { id: spyComponent; SignalSpy {} }
    Component { id: caesuraComponent; CaesuraTool {} }
    Component { id: markerComponent; MarkerTool {} }
    Component { id: oscComponent; OscTool {} }

    ListModel {
        id: networks
        ListElement { name: "Lighting desk"; networkId: "lights" }
        ListElement { name: "Sound desk"; networkId: "sound" }
    }

    TestCase {
        name: "PointTools"
        when: windowShown

        readonly property var components: ({ caesura: caesuraComponent, marker: markerComponent, osc: oscComponent })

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

        // The pickers as the controller fills them: bar "12" with four beats, the third chosen.
        function fillPickers(window) {
            const panel = child(window, "barAndBeatPanel")
            child(panel, "inBarInput").model = [{ bar: "11" }, { bar: "12" }]
            child(panel, "inBarInput").currentIndex = 1
            child(panel, "inBeatInput").model = [1, 2, 3, 4]
            child(panel, "inBeatInput").currentIndex = 2
        }

        function test_frame_data() {
            return [
                { tag: "caesura", edit: "Edit Caesura", create: "Create Caesura", id: true, shift: true, factor: 4.5 },
                { tag: "marker", edit: "Edit Marker", create: "Create Marker", id: false, shift: false, factor: 2.5 },
                { tag: "osc", edit: "Edit OSC Command", create: "Create OSC Command", id: false, shift: true, factor: 4.5 },
            ]
        }

        function test_frame(data) {
            const window = tool(data.tag)
            compare(window.title, data.create)
            window.isEdit = true
            compare(window.title, data.edit)
            compare(window.modality, Qt.ApplicationModal)
            const panel = child(window, "barAndBeatPanel")
            compare(panel.hasDuration, false)
            compare(panel.hasMicroshift, data.shift)
            compare(child(window, "outBarInput").visible, false)
            compare(child(window, "eventIdLabel").visible, data.id)
            verify(panel.comboBoxWidth > 0)
            compare(window.width, panel.comboBoxWidth * data.factor)
        }

        function test_caesuraPauseIsHiddenAndNotSent() {
            const window = tool("caesura")
            compare(child(window, "pauseArea").visible, false)
            window.pauseEnabled = true
            compare(child(window, "pauseArea").visible, true)
            child(window, "pauseInput").text = "4"
            fillPickers(window)
            window.visible = true
            const request = spyOn(window, "createCaesuraRequest")
            window.ok()
            compare(request.count, 1)
            compare(request.signalArguments[0].length, 3)
        }

        function test_shiftLimitsReachTheSlider() {
            const window = tool("caesura")
            const slider = child(window, "inShiftSlider")
            window.inShiftMax = 479
            window.inShiftMin = 120
            window.inShift = 200.5
            compare(slider.from, 120)
            compare(slider.to, 479)
            compare(slider.value, 200.5)
            window.inShiftEnabled = false
            verify(!slider.enabled)
            // Below the minimum, the slider holds its lower end.
            window.inShift = 3
            compare(window.inShift, 120)
        }

        function test_okSendsTheRequest_data() {
            return [
                { tag: "caesura new", tool: "caesura", edit: false, signal: "createCaesuraRequest", other: "changeCaesuraRequest",
                  args: ["12", "3", 200.5] },
                { tag: "caesura edit", tool: "caesura", edit: true, signal: "changeCaesuraRequest", other: "createCaesuraRequest",
                  args: ["12", "3", 200.5] },
                { tag: "marker new", tool: "marker", edit: false, signal: "createMarkerRequest", other: "changeMarkerRequest",
                  args: ["12", 3, " Verse 2 "] },
                { tag: "marker edit", tool: "marker", edit: true, signal: "changeMarkerRequest", other: "createMarkerRequest",
                  args: ["12", 3, ""] },
                { tag: "osc new", tool: "osc", edit: false, signal: "createRequest", other: "changeRequest",
                  args: ["12", 3, " /go 1 ", "sound", 200.5] },
                { tag: "osc edit", tool: "osc", edit: true, signal: "changeRequest", other: "createRequest",
                  args: ["12", 3, "/go", "lights", 200.5] },
            ]
        }

        function test_okSendsTheRequest(data) {
            const window = tool(data.tool)
            window.isEdit = data.edit
            fillPickers(window)
            if (data.tool !== "marker") {
                window.inShiftMax = 479
                window.inShift = 200.5
            }
            if (data.tool === "marker")
                window.strValue = data.args[2]
            if (data.tool === "osc") {
                window.networkModel = networks
                window.networkCurrentIndex = data.args[3] === "sound" ? 1 : 0
                window.strValue = data.args[2]
            }
            window.visible = true
            const request = spyOn(window, data.signal)
            const other = spyOn(window, data.other)
            const closing = spyOn(window, data.tool === "osc" ? "toolClosing" : data.tool + "ToolClosing")
            window.ok()
            compare(request.count, 1)
            compare(other.count, 0)
            compare(request.signalArguments[0].length, data.args.length)
            for (let i = 0; i < data.args.length; ++i)
                compare(request.signalArguments[0][i], data.args[i], "argument " + i)
            compare(closing.count, 1)
            verify(!window.visible)
        }

        function test_escapeAndCancelSendNothing_data() {
            return [
                { tag: "caesura", create: "createCaesuraRequest", closing: "caesuraToolClosing" },
                { tag: "marker", create: "createMarkerRequest", closing: "markerToolClosing" },
                { tag: "osc", create: "createRequest", closing: "toolClosing" },
            ]
        }

        function test_escapeAndCancelSendNothing(data) {
            for (const escape of [true, false]) {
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

        function test_textFieldsTakeTheFocus_data() {
            return [
                { tag: "marker", field: "markerInput", create: "createMarkerRequest" },
                { tag: "osc", field: "commandInput", create: "createRequest" },
            ]
        }

        function test_textFieldsTakeTheFocus(data) {
            const window = tool(data.tag)
            fillPickers(window)
            window.visible = true
            window.requestActivate()
            tryCompare(window, "active", true)
            tryVerify(() => child(window, data.field).field.activeFocus)
            const request = spyOn(window, data.create)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Return)
            compare(request.count, 1)
            compare(request.signalArguments[0][2], "a")
        }

        function test_oscNetworksAndExamples() {
            const window = tool("osc")
            const combo = child(window, "networkInput")
            compare(combo.textRole, "name")
            compare(combo.valueRole, "networkId")
            compare(combo.width, 200)
            window.networkModel = networks
            window.networkCurrentIndex = 1
            compare(combo.displayText, "Sound desk")
            compare(window.networkId, "sound")
            compare(combo.indexOfValue("lights"), 0)
            // A destination that is gone: none chosen, and the request carries no id.
            window.networkCurrentIndex = -1
            compare(window.networkId, "")
            const examples = child(window, "exampleCommands")
            compare(examples.text, "/ridu/volume (-#db)\n/ridu/fadeout (#time)\n/ridu/fadeto (-#db) (#time)\n")
            verify(examples.readOnly)
            compare(examples.font.family, "Courier New")
            compare(examples.font.pixelSize, child(window, "inBarLabel").font.pixelSize - 2)
        }
    }
}
