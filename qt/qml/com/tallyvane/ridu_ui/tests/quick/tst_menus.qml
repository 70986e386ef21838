import QtQuick
import QtQuick.Controls
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 500
    height: 500

    Component { id: spyComponent; SignalSpy {} }

    Component {
        id: menuComponent
        RiduCustomMenu {
            Action { text: "Save Edits"; shortcut: "Ctrl+S" }
            Action { text: "Share Edits" }
            RiduCustomMenuSeparator {}
            RiduCustomMenu {
                title: "Player"
                Action { text: "Stop" }
            }
            Action { text: "Undo"; enabled: false }
        }
    }

    Component {
        id: longMenuComponent
        RiduCustomMenu {
            Action { text: "Audio Manager" }
            Action { text: "Sound Effects Manager for the Whole Show"; shortcut: "Ctrl+Shift+E" }
            RiduCustomMenu {
                title: "Learned MIDI Commands and Their Devices"
                Action { text: "Stop" }
            }
        }
    }

    Component {
        id: contextMenuComponent
        CustomContextMenu {
            Action { objectName: "one"; text: "1 second" }
            Action { objectName: "three"; text: "3 seconds"; enabled: false }
            Action { objectName: "five"; text: "5 seconds" }
        }
    }

    Component {
        id: measuredMenuComponent
        CustomContextMenu {
            MenuItem { padding: 8; contentItem: Item { implicitWidth: 100; implicitHeight: 20 } }
            MenuItem { padding: 4; contentItem: Item { implicitWidth: 60; implicitHeight: 20 } }
        }
    }

    Component {
        id: menuItemComponent
        RiduMenuItem { menuText: "Open" }
    }

    Component {
        id: listHost
        ListView {
            width: 200
            height: 100
            model: 50
            delegate: Text { text: index; height: 20 }
            ScrollBar.vertical: CustomScrollBar {}
        }
    }

    Component {
        id: horizontalBarComponent
        CustomScrollBar {
            orientation: Qt.Horizontal
            width: 300
            height: 20
            size: 0.25
            position: 0.5
        }
    }

    TestCase {
        name: "Menus"
        when: windowShown

        readonly property int apart: Qt.styleHints.mouseDoubleClickInterval + 1

        function init() {
            failOnWarning(/.?/)
        }

        function test_shortcutText_data() {
            return [
                { tag: "windows backspace", os: "windows", shortcut: "backspace", text: "Backspace" },
                { tag: "windows ctrl+a", os: "windows", shortcut: "Ctrl+a", text: "Ctrl+A" },
                { tag: "windows right", os: "windows", shortcut: "Ctrl+Alt+Right", text: "Ctrl+Alt+Right Arrow" },
                { tag: "windows blank", os: "windows", shortcut: " ", text: "Space" },
                { tag: "windows shift blank", os: "windows", shortcut: "Shift+ ", text: "Shift+Space" },
                { tag: "windows mixed case", os: "Windows", shortcut: "Ctrl+shift+z", text: "Ctrl+Shift+Z" },
                { tag: "windows cmd", os: "windows", shortcut: "Cmd+S", text: "INVALID+S" },
                { tag: "linux as windows", os: "linux", shortcut: "ctrl+shift+z", text: "Ctrl+Shift+Z" },
                { tag: "linux backspace", os: "linux", shortcut: "Backspace", text: "Backspace" },
                { tag: "osx redo", os: "osx", shortcut: "Cmd+Shift+Z", text: "\u2318\u21E7Z" },
                { tag: "osx every replacement", os: "OSX", shortcut: "Ctrl+Alt+Backspace",
                  text: "^\u2325\u232B" },
                { tag: "osx right", os: "osx", shortcut: "Cmd+Right", text: "\u2318\u25B6" },
                { tag: "osx blank", os: "osx", shortcut: "Shift+ ", text: "\u21E7Space" },
                { tag: "empty", os: "windows", shortcut: "", text: "" },
                { tag: "undefined", os: "osx", shortcut: undefined, text: "" },
                { tag: "standard key number", os: "windows", shortcut: 66, text: "66" },
            ]
        }

        function test_shortcutText(data) {
            const menu = createTemporaryObject(menuComponent, root)
            compare(menu.formatShortCutAsNativeString(data.shortcut, data.os), data.text)
        }

        function test_unknownPlatformShowsTheShortcutAsWritten_data() {
            return [
                { tag: "ios", os: "ios", shortcut: "Cmd+S" },
                { tag: "android", os: "android", shortcut: "cmd+shift+z" },
            ]
        }

        function test_unknownPlatformShowsTheShortcutAsWritten(data) {
            const menu = createTemporaryObject(menuComponent, root)
            ignoreWarning("Unknown Platform for Shortcut Translation " + data.shortcut)
            compare(menu.formatShortCutAsNativeString(data.shortcut, data.os), data.shortcut)
        }

        function test_runningPlatformIsKnown() {
            const menu = createTemporaryObject(menuComponent, root)
            compare(menu.formatShortCutAsNativeString("Ctrl+Q"), Qt.platform.os === "osx" ? "^Q" : "Ctrl+Q")
        }

        function test_menuRows() {
            const menu = createTemporaryObject(menuComponent, root)
            menu.popup(10, 10)
            tryCompare(menu, "opened", true)
            compare(menu.count, 5)

            const save = menu.itemAt(0)
            compare(save.height, 40)
            compare(findChild(save, "shortcutText").text, "Ctrl+S")
            compare(String(save.background.color), "#2e2e2e")

            compare(findChild(menu.itemAt(1), "shortcutText").text, "", "an action without a shortcut")

            const separator = menu.itemAt(2)
            compare(separator.height, 8)

            const player = menu.itemAt(3)
            verify(player.subMenu)
            compare(player.text, "Player")
            verify(player.arrow.visible)
            compare(player.arrow.width, 40)
            verify(!findChild(player, "shortcutText").visible, "a sub-menu shows no shortcut")
            verify(!save.arrow.visible)

            const undo = menu.itemAt(4)
            verify(!undo.enabled)
            compare(String(undo.contentItem.children[0].color), String(Qt.darker(Qt.rgba(232 / 255, 232 / 255, 232 / 255, 1), 2.5)))
            compare(String(save.contentItem.children[0].color), "#e8e8e8")

            mouseMove(save, 20, 20, apart)
            tryCompare(save, "highlighted", true)
            compare(String(save.background.color), "#363636")
            menu.close()
        }

        function test_menuIsAsWideAsItsWidestRow_data() {
            return [
                { tag: "short names keep 200 px", component: menuComponent, wider: false },
                { tag: "long names widen the menu", component: longMenuComponent, wider: true },
            ]
        }

        function test_menuIsAsWideAsItsWidestRow(data) {
            const menu = createTemporaryObject(data.component, root)
            menu.popup(10, 10)
            tryCompare(menu, "opened", true)
            compare(menu.width > 200 + menu.leftPadding + menu.rightPadding, data.wider)
            verify(menu.width >= 200)
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                const name = findChild(item, "nameText")
                if (!name)
                    continue  // a separator
                verify(item.width >= item.implicitWidth, name.text)
                verify(!name.truncated, name.text + " is cut")
            }
            menu.close()
        }

        function test_contextMenuWidth() {
            const menu = createTemporaryObject(measuredMenuComponent, root)
            compare(menu.width, 136)
        }

        function test_contextMenuItems() {
            const menu = createTemporaryObject(contextMenuComponent, root)
            menu.popup(10, 10)
            tryCompare(menu, "opened", true)
            let widest = 0
            let padding = 0
            for (let i = 0; i < menu.count; ++i) {
                widest = Math.max(widest, menu.itemAt(i).contentItem.implicitWidth)
                padding = Math.max(padding, menu.itemAt(i).padding)
                compare(menu.itemAt(i).height, 40)
                compare(menu.itemAt(i).width, menu.width)
            }
            verify(widest > 0)
            compare(menu.width, widest + 2 * padding + 20)
            const disabled = menu.itemAt(1)
            compare(disabled.background.opacity, 0.3)
            compare(menu.itemAt(0).background.opacity, 1.0)
            menu.close()
        }

        function test_disabledItemDoesNotTrigger_data() {
            return [
                { tag: "enabled", index: 0, action: "one", triggers: 1 },
                { tag: "disabled", index: 1, action: "three", triggers: 0 },
            ]
        }

        function test_disabledItemDoesNotTrigger(data) {
            const menu = createTemporaryObject(contextMenuComponent, root)
            const spy = createTemporaryObject(spyComponent, root,
                                              { target: findChild(menu, data.action), signalName: "triggered" })
            menu.popup(10, 10)
            tryCompare(menu, "opened", true)
            mouseClick(menu.itemAt(data.index), 10, 10, Qt.LeftButton, Qt.NoModifier, apart)
            compare(spy.count, data.triggers)
            menu.close()
        }

        function test_riduMenuItem() {
            const item = createTemporaryObject(menuItemComponent, root)
            compare(item.contentItem.text, "Open")
            compare(String(item.contentItem.color), "#ffffff")
            compare(item.contentItem.leftPadding, 10)
            compare(item.contentItem.font.pixelSize, 14)
            compare(String(item.background.color), String(Qt.darker(Qt.rgba(32 / 255, 32 / 255, 32 / 255, 1), 1.1)))
        }

        function test_verticalScrollBar() {
            const list = createTemporaryObject(listHost, root)
            const bar = list.ScrollBar.vertical
            compare(bar.width, 20)
            compare(bar.height, list.height)
            compare(bar.policy, ScrollBar.AlwaysOn)
            verify(bar.visible)
            verify(bar.contentItem.height > 0 && bar.contentItem.height < list.height)
            compare(String(bar.background.color), String(Qt.lighter(Qt.rgba(32 / 255, 32 / 255, 32 / 255, 1), 0.7)))
            compare(String(bar.contentItem.color), "#2e2e2e")
        }

        function test_horizontalScrollBarKeepsItsUsersGeometry() {
            const bar = createTemporaryObject(horizontalBarComponent, root)
            const moves = createTemporaryObject(spyComponent, root, { target: bar, signalName: "positionChanged" })
            compare(bar.height, 20)
            compare(bar.implicitHeight, 20)
            compare(bar.size, 0.25)
            compare(bar.position, 0.5)
            fuzzyCompare(bar.contentItem.width, 75, 1)
            fuzzyCompare(bar.contentItem.x, 150, 1)
            bar.setPosition(0.1)
            compare(bar.position, 0.1)
            compare(moves.count, 1)
        }
    }
}
