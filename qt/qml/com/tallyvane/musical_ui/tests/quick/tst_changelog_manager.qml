import QtQuick
import QtQuick.Controls
import QtTest
import com.tallyvane.musical_ui

Item {
    id: root
    width: 200
    height: 200

    // Rows as the changelog list models give them: roles "version" and "modified".
    Component {
        id: modelComponent
        ListModel {}
    }

    Component {
        id: windowComponent
        ChangelogManagerWindow {}
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "ChangelogManager"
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

        function makeModel(versions) {
            const model = createTemporaryObject(modelComponent, root)
            for (let i = 0; i < versions.length; ++i)
                model.append({ version: versions[i], modified: "Jan 01 1970 12:00 AM" })
            return model
        }

        function openWindow(localVersions, serverVersions) {
            const win = createTemporaryObject(windowComponent, root, {
                localModel: makeModel(localVersions),
                serverModel: makeModel(serverVersions),
                visible: true
            })
            verify(win)
            tryVerify(() => win.visible && win.width > 0)
            return win
        }

        function row(list, index) {
            const view = findByName(list, "list")
            let item = null
            tryVerify(() => (item = view.itemAtIndex(index)) !== null)
            return item
        }

        function test_windowAsGiven() {
            const win = openWindow(["1.0"], [])
            compare(win.title, "Event Log Manager")
            compare(win.width, 650)
            compare(win.height, 400)
            compare(win.minimumWidth, 500)
            compare(win.minimumHeight, 300)
            compare(win.modality, Qt.ApplicationModal)
            const local = findByName(win.contentItem, "localList")
            const server = findByName(win.contentItem, "serverList")
            compare(local.title, "Local Logs")
            compare(local.isLocal, true)
            compare(server.title, "Server Logs")
            compare(server.isLocal, false)
            const button = findByName(win.contentItem, "loadButton")
            compare(button.text, "Load Selected")
            compare(button.font.pixelSize, 14)
            compare(row(local, 0).height, 30)
        }

        // A click makes a row current, says which list has the focus and clears the other list.
        function test_selectingInOneListClearsTheOther() {
            const win = openWindow(["1.0", "1.1"], ["1.0", "2.0"])
            const local = findByName(win.contentItem, "localList")
            const server = findByName(win.contentItem, "serverList")
            const button = findByName(win.contentItem, "loadButton")
            const focus = createTemporaryObject(spyComponent, root, { target: local, signalName: "listHasFocus" })
            const serverFocus = createTemporaryObject(spyComponent, root, { target: server, signalName: "listHasFocus" })
            compare(local.index, -1)
            compare(local.isSelected(), false)
            compare(button.enabled, false)

            mouseClick(row(local, 1))
            compare(local.index, 1)
            compare(local.isSelected(), true)
            compare(focus.count, 1)
            compare(focus.signalArguments[0][0], true)
            compare(button.enabled, true)

            mouseClick(row(server, 0))
            compare(server.index, 0)
            compare(serverFocus.signalArguments[0][0], false)
            compare(local.index, -1)
            compare(local.isSelected(), false)
            compare(button.enabled, true)

            mouseClick(row(local, 0))
            compare(server.index, -1)
            compare(local.index, 0)
        }

        function test_loadSelectedSendsTheLocalRowFirst() {
            const win = openWindow(["1.0", "1.1"], ["1.0", "2.0"])
            const local = findByName(win.contentItem, "localList")
            const server = findByName(win.contentItem, "serverList")
            const button = findByName(win.contentItem, "loadButton")
            const localPicks = createTemporaryObject(spyComponent, root, { target: win, signalName: "loadSelectedLocal" })
            const serverPicks = createTemporaryObject(spyComponent, root, { target: win, signalName: "loadSelectedServer" })
            mouseClick(button)  // disabled: nothing
            compare(localPicks.count + serverPicks.count, 0)

            mouseClick(row(server, 1))
            mouseClick(button)
            compare(serverPicks.count, 1)
            compare(serverPicks.signalArguments[0][0], 1)
            compare(localPicks.count, 0)

            // Both set (not through clicks): the local row goes.
            server.index = 0
            local.index = 1
            mouseClick(button)
            compare(localPicks.count, 1)
            compare(localPicks.signalArguments[0][0], 1)
            compare(serverPicks.count, 1)
        }

        function test_scrollBarOnlyOnOverflow() {
            const many = []
            for (let i = 0; i < 30; ++i)
                many.push("1." + i)
            const win = openWindow(["1.0", "1.1"], many)
            const localBar = findByName(findByName(win.contentItem, "localList"), "scrollBar")
            const serverBar = findByName(findByName(win.contentItem, "serverList"), "scrollBar")
            verify(localBar && serverBar)
            const localView = findByName(findByName(win.contentItem, "localList"), "list")
            tryVerify(() => localView.height > 100)  // the layout has settled
            tryCompare(serverBar, "visible", true)
            compare(serverBar.policy, ScrollBar.AlwaysOn)
            tryCompare(localBar, "policy", ScrollBar.AlwaysOff)
            compare(localBar.visible, false)
        }
    }
}
