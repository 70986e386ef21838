import QtQuick
import QtTest
import com.tallyvane.ridu_ui
import com.tallyvane.musical_ui

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: pathsComponent
        ListModel {
            ListElement { path_id: "p-left"; path_name: "Stage Left"; path_device_name: "Speakers" }
            ListElement { path_id: "p-lobby"; path_name: "Lobby"; path_device_name: "" }
        }
    }

    Component {
        id: windowComponent
        OutputPathsWindow {}
    }

    Component {
        id: toolComponent
        OutputPathTool {}
    }

    TestCase {
        name: "OutputPaths"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
        }

        function openWindow() {
            const win = createTemporaryObject(windowComponent, root, {
                model: createTemporaryObject(pathsComponent, root),
                deviceList: ["(default)", "Speakers", "Headphones"]
            })
            verify(win)
            win.visible = true
            tryVerify(() => findChild(win, "pathList").itemAtIndex(1) !== null)
            return win
        }

        function test_windowDefaults() {
            const win = createTemporaryObject(windowComponent, root)
            compare(win.title, "Output Paths")
            compare(win.width, 600)
            fuzzyCompare(win.height, 600 / 1.618, 1)
            verify(!win.visible)
            compare(win.currentIndex, -1)
            verify(!findChild(win, "editPathButton").enabled)
            verify(!findChild(win, "deletePathButton").enabled)
        }

        function test_rowsSelectAndDeleteAsks() {
            const win = openWindow()
            let deletes = 0
            win.deleteOutputPath.connect(() => deletes++)
            mouseClick(findChild(win, "pathList").itemAtIndex(1), 10, 10, Qt.RightButton)
            compare(win.currentIndex, 1)
            mouseClick(findChild(win, "deletePathButton"))
            compare(deletes, 1)
        }

        function test_newPathOpensTheToolForCreating() {
            const win = openWindow()
            const tool = findChild(win, "outputPathTool")
            let requests = []
            win.createPathRequest.connect((name, device) => requests.push([name, device]))
            tool.pathName = "old"
            tool.pathDeviceIndex = 2
            mouseClick(findChild(win, "newPathButton"))
            verify(win.showOutputPathTool)
            compare(tool.title, "Create Output Path")
            compare(tool.pathName, "")
            compare(tool.pathDevice, "(default)")
            tool.pathName = "Lobby"
            tool.accept()
            compare(requests, [["Lobby", "(default)"]])
            verify(!win.showOutputPathTool)
        }

        function test_closeAsksTheController() {
            const win = openWindow()
            let closes = 0
            win.closeWindow.connect(() => closes++)
            mouseClick(findChild(win, "closeButton"))
            compare(closes, 1)
        }

        // A path without a device of this machine reads "(default)" in the list, as its edit window's list
        // names it (the edit window itself is checked with the program's model, which it asks).
        function test_aPathWithoutADeviceReadsDefault() {
            const win = openWindow()
            const list = findChild(win, "pathList")
            const shown = (row) => {
                const texts = []
                const walk = (item) => {
                    if (item.text !== undefined && item.visible)
                        texts.push(item.text)
                    for (let i = 0; i < item.children.length; ++i)
                        walk(item.children[i])
                }
                walk(list.itemAtIndex(row))
                return texts
            }
            compare(shown(0), ["Stage Left", "Speakers"])
            compare(shown(1), ["Lobby", "(default)"])
        }

        function test_toolSelectsOnlyKnownDevices() {
            const tool = createTemporaryObject(toolComponent, root, { deviceList: ["(default)", "Speakers"] })
            tool.selectDevice("Speakers")
            compare(tool.pathDeviceIndex, 1)
            tool.selectDevice("Gone")
            compare(tool.pathDeviceIndex, 1)
            compare(tool.pathDevice, "Speakers")
        }

        function test_toolSendsChangeWhenEditing() {
            const tool = createTemporaryObject(toolComponent, root, { deviceList: ["(default)", "Speakers"] })
            let changes = []
            let creates = 0
            let closings = 0
            tool.changePathRequest.connect((name, device) => changes.push([name, device]))
            tool.createPathRequest.connect(() => creates++)
            tool.pathToolClosing.connect(() => closings++)
            tool.isEdit = true
            compare(tool.title, "Edit Output Path")
            tool.visible = true
            tool.pathName = "Stage Right"
            tool.selectDevice("Speakers")
            mouseClick(findChild(tool, "buttons").okButton)
            compare(changes, [["Stage Right", "Speakers"]])
            compare(creates, 0)
            compare(closings, 1)
            verify(!tool.visible)
        }
    }
}
