import QtQuick
import QtQuick.Window
import QtTest
import com.tallyvane.ridu_ui
import com.tallyvane.musical_ui

// The OSC manager and its destination window on their own: a stand-in list with the model's roles and the two
// calls the window makes on it, and field checks that refuse as the program's do (in spirit: a short address,
// a port outside 1 to 65535).
Item {
    id: testRoot
    width: 400
    height: 300

    Component {
        id: destinationsComponent
        ListModel {
            function dataStr(row, role) {
                return get(row)[role]
            }
            function removeRows(row, count) {
                if (row < 0 || row + count > rowCount())
                    return false
                remove(row, count)
                return true
            }
            function rowCount() {
                return count
            }

            ListElement {
                first: "Lighting desk"; second: "127.0.0.1:53000, UDP"; name: "Lighting desk"
                ipAddress: "127.0.0.1"; port: 53000; mode: "udp"; networkId: "lights"
            }
            ListElement {
                first: "Sound desk"; second: "10.0.0.2:9000, UDP"; name: "Sound desk"
                ipAddress: "10.0.0.2"; port: 9000; mode: "udp"; networkId: "sound"
            }
        }
    }

    QtObject {
        id: checks
        function portProblem(text) {
            const value = Number(text.trim())
            return /^[0-9]+$/.test(text.trim()) && value >= 1 && value <= 65535 ? "" : "bad port " + text
        }
        function addressProblem(text) {
            return /^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$/.test(text.trim()) ? "" : "bad address " + text
        }
    }

    Component {
        id: managerComponent
        OscManager {
            fieldChecks: checks
        }
    }

    Component {
        id: editComponent
        NetworkEditWindow {}
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "OscManager"
        when: windowShown

        // Searches an item's own content: windows it owns (its resources) are left out.
        function findByName(parent, name) {
            const children = parent.data !== undefined ? parent.data
                           : parent.contentItem !== undefined ? [parent.contentItem] : []
            for (let i = 0; i < children.length; ++i) {
                if (children[i].transientParent !== undefined)
                    continue
                if (children[i].objectName === name)
                    return children[i]
                const found = findByName(children[i], name)
                if (found)
                    return found
            }
            return null
        }

        // An item of the window's own content: a window's data also holds the windows it owns.
        function inside(window, name) {
            return findByName(window.contentItem, name)
        }

        function openManager() {
            const manager = createTemporaryObject(managerComponent, testRoot)
            verify(manager)
            manager.networkModel = createTemporaryObject(destinationsComponent, testRoot)
            manager.oscListenPortString = "55037"
            manager.oscEnabled = true
            return manager
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, testRoot, { target: target, signalName: signalName })
        }

        // Shown and the keyboard's: key clicks go to the focus window. (A window counts as active while its
        // transient parent is the focus window, so the test waits for an item with the keyboard focus.)
        function activate(window) {
            window.show()
            window.requestActivate()
            tryVerify(() => window.activeFocusItem !== null, 5000)
        }

        function test_managerWindowAsBuilt() {
            const manager = openManager()
            compare(manager.title, "OSC Manager")
            compare(manager.visible, false)
            compare(manager.modality, Qt.ApplicationModal)
            compare(manager.width, 550)
            compare(manager.minimumWidth, manager.maximumWidth)
            compare(manager.minimumHeight, manager.maximumHeight)
            compare(manager.defaultQLabLocation, "")
            compare(inside(manager, "portField").text, "55037")
            compare(inside(manager, "allowBox").checked, true)
            compare(inside(manager, "networkList").count, 2)
            compare(inside(manager, "networkList").currentIndex, -1)
            compare(inside(manager, "editNetworkButton").enabled, false)
            compare(inside(manager, "deleteNetworkButton").enabled, false)
            compare(manager.editWindow.title, "Create Network Destination")
        }

        function test_editWindowDefaults() {
            const edit = createTemporaryObject(editComponent, testRoot)
            compare(edit.isEdit, false)
            compare(edit.networkName, "Network")
            compare(edit.ipAddress, "127.0.0.1")
            compare(edit.port, 5501)
            compare(inside(edit, "portField").text, "5501")
            compare(edit.mode, "udp")
            compare(edit.networkId, "")
            compare(inside(edit, "modeBox").displayText, "UDP")
            compare(edit.modality, Qt.ApplicationModal)
        }

        function test_newNetworkFillsTheDefaultsAndCreates() {
            const manager = openManager()
            const created = spy(manager, "createNetwork")
            activate(manager)
            mouseClick(inside(manager, "newNetworkButton"))
            const edit = manager.editWindow
            tryVerify(() => edit.visible)
            compare(edit.title, "Create Network Destination")
            compare(edit.networkName, "New Network Destination")
            compare(edit.ipAddress, "127.0.0.1")
            compare(inside(edit, "portField").text, "8000")
            compare(edit.mode, "udp")
            activate(edit)
            verify(inside(edit, "nameField").field.activeFocus)
            keyClick(Qt.Key_Return)
            compare(created.count, 1)
            compare(created.signalArguments[0][0], "127.0.0.1")
            compare(created.signalArguments[0][1], 8000)
            compare(created.signalArguments[0][2], "udp")
            compare(created.signalArguments[0][3], "New Network Destination")
            compare(edit.visible, false)
        }

        function test_editFillsFromTheSelectedRowAndSendsItsIndex() {
            const manager = openManager()
            const edited = spy(manager, "editNetwork")
            const list = inside(manager, "networkList")
            activate(manager)
            list.currentIndex = 1
            verify(inside(manager, "editNetworkButton").enabled)
            mouseClick(inside(manager, "editNetworkButton"))
            const edit = manager.editWindow
            tryVerify(() => edit.visible)
            compare(edit.title, "Edit Network Destination")
            compare(edit.networkName, "Sound desk")
            compare(edit.ipAddress, "10.0.0.2")
            compare(inside(edit, "portField").text, "9000")
            compare(edit.networkId, "sound")
            inside(edit, "portField").text = "9001"
            inside(edit, "nameField").text = "Sound desk 2"
            mouseClick(inside(edit, "okButton"))
            compare(edited.count, 1)
            compare(edited.signalArguments[0][0], 1)
            compare(edited.signalArguments[0][1], "10.0.0.2")
            compare(edited.signalArguments[0][2], 9001)
            compare(edited.signalArguments[0][3], "udp")
            compare(edited.signalArguments[0][4], "Sound desk 2")
            compare(edited.signalArguments[0][5], "sound")
        }

        function test_editWindowRefusesBadFieldsInline_data() {
            return [
                { tag: "short address", ip: "10.0.0", port: "8000", message: "bad address 10.0.0" },
                { tag: "port too large", ip: "10.0.0.1", port: "70000", message: "bad port 70000" },
                { tag: "port not a number", ip: "10.0.0.1", port: "80a", message: "bad port 80a" }
            ]
        }
        function test_editWindowRefusesBadFieldsInline(data) {
            const edit = createTemporaryObject(editComponent, testRoot, { fieldChecks: checks })
            const created = spy(edit, "createRequest")
            edit.setFields(false, "Desk", data.ip, 8000, "udp", "")
            inside(edit, "portField").text = data.port
            activate(edit)
            keyClick(Qt.Key_Return)
            compare(created.count, 0)
            compare(edit.errorText, data.message)
            compare(inside(edit, "errorLine").text, data.message)
            verify(edit.visible)
            // Enter in the mode list acts as OK too.
            inside(edit, "portField").text = "8000"
            edit.ipAddress = "10.0.0.1"
            inside(edit, "modeBox").comboControl.forceActiveFocus()
            keyClick(Qt.Key_Enter)
            compare(created.count, 1)
            compare(edit.errorText, "")
            compare(edit.visible, false)
        }

        function test_escapeAndCancelOnlyClose() {
            const manager = openManager()
            const okay = spy(manager, "okay")
            const created = spy(manager, "createNetwork")
            activate(manager)
            manager.newNetwork()
            const edit = manager.editWindow
            activate(edit)
            keyClick(Qt.Key_Escape)
            compare(edit.visible, false)
            compare(created.count, 0)
            activate(manager)
            keyClick(Qt.Key_Escape)
            compare(manager.visible, false)
            activate(manager)
            mouseClick(inside(manager, "cancelButton"))
            compare(manager.visible, false)
            compare(okay.count, 0)
        }

        function test_returnIsOkUnlessThePortIsRefused() {
            const manager = openManager()
            const okay = spy(manager, "okay")
            activate(manager)
            inside(manager, "portField").text = "70000"
            keyClick(Qt.Key_Return)
            compare(okay.count, 0)
            compare(inside(manager, "errorLine").text, "bad port 70000")
            verify(manager.visible)
            inside(manager, "portField").text = "55038"
            keyClick(Qt.Key_Return)
            compare(okay.count, 1)
            compare(manager.errorText, "")
            compare(manager.oscListenPortString, "55038")
        }

        function test_deleteNeedsASelection() {
            const manager = openManager()
            const deletes = spy(manager, "deleteButton")
            const list = inside(manager, "networkList")
            activate(manager)
            manager.deleteButton()
            compare(list.count, 2)
            list.currentIndex = 0
            mouseClick(inside(manager, "deleteNetworkButton"))
            compare(deletes.count, 2)
            compare(list.count, 1)
            compare(manager.networkModel.dataStr(0, "networkId"), "sound")
        }

        function test_exportOpensTheFolderDialogAtTheDefaultLocation() {
            const manager = openManager()
            const exported = spy(manager, "exportQLab")
            const dialog = inside(manager, "folderDialog")
            activate(manager)
            mouseClick(inside(manager, "exportButton"))
            tryVerify(() => dialog.visible)
            dialog.reject()
            compare(exported.count, 0)
            dialog.selectedFolder = "file:///tmp/a%20b%23c"
            dialog.accepted()
            compare(exported.count, 1)
            compare(exported.signalArguments[0][0], "file:///tmp/a b%23c")
        }

        // Under the picture run (a real renderer) both windows are kept as pictures in the build folder; a
        // failed save throws.
        function test_pictures() {
            if (!testPictureFolder)
                skip("pictures are taken by the picture run")
            const manager = openManager()
            activate(manager)
            inside(manager, "networkList").currentIndex = 0
            manager.errorText = "The port must be a whole number from 1 to 65535."
            waitForRendering(manager.contentItem)
            grabImage(manager.contentItem).save(testPictureFolder + "/osc-manager.png")
            manager.editSelected()
            const edit = manager.editWindow
            activate(edit)
            waitForRendering(edit.contentItem)
            grabImage(edit.contentItem).save(testPictureFolder + "/osc-network-edit.png")
        }
    }
}
