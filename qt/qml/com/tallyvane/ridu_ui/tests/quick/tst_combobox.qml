import QtQuick
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: boxComponent
        CustomComboBox {
            width: 100
            model: ["alpha", "beta", "gamma", "delta"]
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    ListModel {
        id: deviceModel
        ListElement { displayname: "Built-in"; value: "dev:0" }
        ListElement { displayname: "USB Interface"; value: "dev:usb" }
    }

    TestCase {
        name: "CustomComboBox"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            // A pointer resting where a list opens would highlight the row under it.
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function createBox(properties) {
            const box = createTemporaryObject(boxComponent, root, properties || {})
            verify(box)
            return box
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function listView(box) {
            return box.choices.contentItem.children[0]
        }

        function test_keys_data() {
            return [
                { tag: "space opens the list", start: 0, keys: [Qt.Key_Space],
                  open: true, index: 0, activated: [], entered: 0 },
                { tag: "return with the list closed only reports it", start: 1, keys: [Qt.Key_Return],
                  open: false, index: 1, activated: [], entered: 1 },
                { tag: "keypad enter with the list closed only reports it", start: 1, keys: [Qt.Key_Enter],
                  open: false, index: 1, activated: [], entered: 1 },
                { tag: "up with the list closed changes nothing", start: 2, keys: [Qt.Key_Up],
                  open: false, index: 2, activated: [], entered: 0 },
                { tag: "down with the list closed changes nothing", start: 2, keys: [Qt.Key_Down],
                  open: false, index: 2, activated: [], entered: 0 },
                { tag: "space takes the highlighted row silently", start: 0,
                  keys: [Qt.Key_Space, Qt.Key_Down, Qt.Key_Space],
                  open: false, index: 1, activated: [], entered: 0 },
                { tag: "return takes the highlighted row and activates once", start: 0,
                  keys: [Qt.Key_Space, Qt.Key_Down, Qt.Key_Return],
                  open: false, index: 1, activated: [1], entered: 0 },
                { tag: "keypad enter takes the highlighted row", start: 0,
                  keys: [Qt.Key_Space, Qt.Key_Down, Qt.Key_Down, Qt.Key_Enter],
                  open: false, index: 2, activated: [2], entered: 0 },
                { tag: "return without a change still activates", start: 2,
                  keys: [Qt.Key_Space, Qt.Key_Return],
                  open: false, index: 2, activated: [2], entered: 0 },
                { tag: "up stops at the first row", start: 1,
                  keys: [Qt.Key_Space, Qt.Key_Up, Qt.Key_Up, Qt.Key_Up, Qt.Key_Return],
                  open: false, index: 0, activated: [0], entered: 0 },
                { tag: "down stops at the last row", start: 2,
                  keys: [Qt.Key_Space, Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Return],
                  open: false, index: 3, activated: [3], entered: 0 },
                { tag: "escape closes without a change", start: 1,
                  keys: [Qt.Key_Space, Qt.Key_Down, Qt.Key_Escape],
                  open: false, index: 1, activated: [], entered: 0 },
                { tag: "space twice opens and closes without a change", start: 3,
                  keys: [Qt.Key_Space, Qt.Key_Space],
                  open: false, index: 3, activated: [], entered: 0 },
            ]
        }

        function test_keys(data) {
            const box = createBox({ currentIndex: data.start })
            const activated = spyOn(box, "activated")
            const entered = spyOn(box, "enterPressed")
            box.comboControl.forceActiveFocus()
            verify(box.comboControl.activeFocus)
            for (const key of data.keys)
                keyClick(key)
            compare(box.choices.visible, data.open)
            compare(box.currentIndex, data.index)
            compare(activated.count, data.activated.length)
            for (let i = 0; i < data.activated.length; ++i)
                compare(activated.signalArguments[i][0], data.activated[i])
            compare(entered.count, data.entered)
            verify(box.comboControl.activeFocus, "the keys stay with the box")
        }

        // Clicks closer together than the double-click interval would make a double click; the
        // events carry simulated time stamps, so advancing them costs no real time.
        readonly property int apart: Qt.styleHints.mouseDoubleClickInterval + 1

        function test_mouseChoiceActivatesOnce() {
            const box = createBox({ currentIndex: 0 })
            const activated = spyOn(box, "activated")
            mouseClick(box)
            tryCompare(box.choices, "opened", true)
            const row = listView(box).itemAtIndex(2)
            verify(row)
            mouseClick(row, row.width / 2, row.height / 2, Qt.LeftButton, Qt.NoModifier, apart)
            compare(box.currentIndex, 2)
            compare(activated.count, 1)
            compare(activated.signalArguments[0][0], 2)
            tryCompare(box.choices, "visible", false)
        }

        function test_arrowSelectionFollowsKeysAndPointer() {
            const box = createBox({ currentIndex: 0 })
            box.comboControl.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryCompare(box.choices, "opened", true)
            verify(!box.comboControl.arrowSelection)
            keyClick(Qt.Key_Down)
            verify(box.comboControl.arrowSelection)
            compare(box.comboControl.highlightedIndex, 1)
            // The pointer comes from outside the list, so that entering the row is a hover change even when the
            // pointer already rested on that spot; the list must have stopped moving to keep the row under it.
            tryCompare(listView(box), "moving", false)
            mouseMove(root, root.width - 1, root.height - 1)
            const row = listView(box).itemAtIndex(3)
            verify(!row.hovered)
            mouseMove(row, 10, 10)
            tryCompare(row, "hovered", true)
            tryCompare(box.comboControl, "arrowSelection", false)
        }

        function test_popupYFor_data() {
            const one = [{ x: 0, y: 0, width: 800, height: 600 }]
            const two = [{ x: 0, y: 0, width: 800, height: 600 }, { x: 800, y: 0, width: 1024, height: 768 }]
            return [
                { tag: "fits below the face", point: { x: 10, y: 100 }, height: 200, screens: one, y: 29 },
                { tag: "touches the bottom exactly", point: { x: 10, y: 400 }, height: 200, screens: one, y: 29 },
                { tag: "overflows by 50", point: { x: 10, y: 450 }, height: 200, screens: one, y: 30 - 1 - 50 - 35 },
                { tag: "on the far edge of a second screen", point: { x: 1824, y: 700 }, height: 100,
                  screens: two, y: 30 - 1 - 32 - 35 },
                { tag: "a shared edge belongs to the first screen", point: { x: 800, y: 550 }, height: 100,
                  screens: two, y: 30 - 1 - 50 - 35 },
                { tag: "on no screen", point: { x: -5, y: 10 }, height: 100, screens: two, y: null },
            ]
        }

        function test_popupYFor(data) {
            const box = createBox()
            compare(box.popupYFor(data.point, data.height, 30, data.screens), data.y)
        }

        function test_listStaysInsideTheWindow_data() {
            return [
                { tag: "near the bottom", y: 250 },
                { tag: "at the top", y: 0 },
                { tag: "in the middle", y: 120 },
            ]
        }

        function test_listStaysInsideTheWindow(data) {
            const numbers = []
            for (let i = 0; i < 30; ++i)
                numbers.push(i)
            const box = createBox({ y: data.y, model: numbers })
            mouseClick(box)
            tryCompare(box.choices, "opened", true)
            wait(0) // lets the deferred placement run
            const frame = box.choices.background
            const top = frame.mapToItem(null, 0, 0).y
            verify(top >= 0, "top " + top)
            verify(top + frame.height <= root.height, "bottom " + (top + frame.height))
            verify(frame.height > 40)
        }

        function test_scrollHandleDragsTheList() {
            const numbers = []
            for (let i = 0; i < 30; ++i)
                numbers.push(i)
            const box = createBox({ model: numbers })
            mouseClick(box)
            tryCompare(box.choices, "opened", true)
            const list = listView(box)
            const handle = box.choices.contentItem.children[1]
            verify(handle.visible)
            compare(handle.width, 10)
            compare(handle.y, 0)
            fuzzyCompare(handle.height, list.height * list.height / list.contentHeight, 1)
            const travel = list.height - handle.height
            mousePress(handle, 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            mouseMove(handle, 5, 5 + travel / 2)
            fuzzyCompare(list.contentY - list.originY, (list.contentHeight - list.height) / 2, 2)
            mouseMove(handle, 5, 5 + travel)
            fuzzyCompare(list.contentY - list.originY, list.contentHeight - list.height, 2)
            mouseRelease(handle, 5, 5)
            fuzzyCompare(handle.y + handle.height, list.height, 1)
        }

        function test_shortListOpensJustBelowTheFace() {
            const box = createBox({ y: 20 })
            mouseClick(box)
            tryCompare(box.choices, "opened", true)
            wait(0)
            compare(box.choices.y, box.height - 1)
            compare(box.choices.height, 4 * 40 + 2)
        }

        function test_listWidth_data() {
            return [
                { tag: "as wide as the face", minimum: -1, width: 100 },
                { tag: "minimum 220 on a 100-wide box", minimum: 220, width: 220 },
                { tag: "minimum below the face width", minimum: 60, width: 100 },
            ]
        }

        function test_listWidth(data) {
            const box = createBox({ minimumPopupWidth: data.minimum })
            mouseClick(box)
            tryCompare(box.choices, "opened", true)
            compare(box.choices.width, data.width)
        }

        function test_rowText_data() {
            return [
                { tag: "plain strings", model: ["one", "two"], textRole: "", texts: ["one", "two"], display: "one" },
                { tag: "numbers", model: [4, 3, 7], textRole: "", texts: ["4", "3", "7"], display: "4" },
                { tag: "maps by bar", model: [{ bar: "1", beats: 4 }, { bar: "2", beats: 3 }], textRole: "bar",
                  texts: ["1", "2"], display: "1" },
                { tag: "plain strings with a text role", model: ["x", "y"], textRole: "bar",
                  texts: ["x", "y"] },
                { tag: "role model", model: deviceModel, textRole: "displayname",
                  texts: ["Built-in", "USB Interface"], display: "Built-in" },
                { tag: "role model without that role", model: deviceModel, textRole: "missing",
                  texts: ["Undefined", "Undefined"], display: "" },
            ]
        }

        function test_rowText(data) {
            const box = createBox({ textRole: data.textRole, model: data.model, currentIndex: 0 })
            if (data.display !== undefined)
                compare(box.displayText, data.display)
            mouseClick(box)
            tryCompare(box.choices, "opened", true)
            const list = listView(box)
            compare(list.count, data.texts.length)
            for (let i = 0; i < data.texts.length; ++i)
                compare(list.itemAtIndex(i).text, data.texts[i])
        }

        function test_comboControlFocusGivesActiveFocus() {
            const box = createBox()
            box.comboControl.focus = true
            verify(box.comboControl.activeFocus)
            box.comboControl.focus = false
            box.forceActiveFocus()
            verify(box.comboControl.activeFocus)
        }

        function test_faceColours_data() {
            return [
                { tag: "enabled", enabled: true, background: "#1b1b1b", text: "#ffffff" },
                { tag: "disabled", enabled: false, background: String(Qt.lighter("#525252", 0.5)), text: "#808080" },
            ]
        }

        function test_faceColours(data) {
            const box = createBox({ enabled: data.enabled })
            compare(String(box.comboControl.background.color), data.background)
            compare(String(box.mainLabel.color), data.text)
            compare(box.mainLabel.text, "alpha")
        }

        function test_completionIsReported() {
            const box = createBox()
            verify(box.isCompleted)
            compare(box.implicitHeight, 30)
        }
    }
}
