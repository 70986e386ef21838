import QtQuick
import QtQuick.Controls
import QtTest
import com.tallyvane.musical_ui

Item {
    id: window
    width: 800
    height: 600

    ResponsiveMenu {
        id: menu
        x: 10
        y: 10
    }

    Component {
        id: menuComponent
        ResponsiveMenu {}
    }

    TestCase {
        name: "ResponsiveMenu"
        when: windowShown

        function findByName(parent, name) {
            // `data` also holds the objects that are not items, such as pop-ups.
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

        // The menu and the About box are built after the window's first frame (this window is shown).
        function init() {
            tryVerify(() => menu.menu !== null && menu.aboutWindow !== null)
        }

        function test_menuIsBuiltAtOnceWhenWantedFirst() {
            const fresh = createTemporaryObject(menuComponent, window)
            verify(fresh.menu === null)
            fresh.loadMenu()
            verify(fresh.menu !== null)
            verify(fresh.aboutWindow !== null)
            compare(fresh.menu.count, 6)
        }

        function test_defaults_data() {
            return [
                { tag: "appName", property: "appName", value: "Application" },
                { tag: "showAudioManager", property: "showAudioManager", value: false },
                { tag: "oscEnabled", property: "oscEnabled", value: true },
                { tag: "canUndo", property: "canUndo", value: false },
                { tag: "canRedo", property: "canRedo", value: false },
                { tag: "canSave", property: "canSave", value: false },
                { tag: "canShare", property: "canShare", value: false },
                { tag: "canDelete", property: "canDelete", value: true },
                { tag: "sfxPermissions", property: "sfxPermissions", value: false },
            ]
        }

        function test_defaults(data) {
            const fresh = createTemporaryObject(menuComponent, window)
            verify(fresh)
            compare(fresh[data.property], data.value)
        }

        function test_nativeShortcut_data() {
            const apple = Qt.platform.os === "osx"
            return [
                { tag: "Cmd+S", shortcut: "Cmd+S", expected: apple ? "Cmd+S" : "Ctrl+S" },
                { tag: "cmd+shift+z", shortcut: "cmd+shift+z", expected: apple ? "cmd+shift+z" : "Ctrl+shift+z" },
                { tag: "Shift+Cmd+G", shortcut: "Shift+Cmd+G", expected: apple ? "Shift+Cmd+G" : "Shift+Ctrl+G" },
                { tag: "no cmd", shortcut: "Shift+,", expected: "Shift+," },
            ]
        }

        function test_nativeShortcut(data) {
            compare(menu.nativeShortcut(data.shortcut), data.expected)
        }

        function test_menuTitlesInOrder() {
            const titles = []
            for (let i = 0; i < menu.menu.count; ++i)
                titles.push(menu.menu.menuAt(i).title)
            compare(titles, ["File", "Edit", "Player", "View", "Tools", "Help"])
        }

        function test_separators_data() {
            return [
                { tag: "File", menu: 0, separatorsAfter: ["Download Latest Log", "Share Edits"] },
                { tag: "Edit", menu: 1, separatorsAfter: ["Redo"] },
                { tag: "Player", menu: 2, separatorsAfter: ["Advance"] },
                { tag: "View", menu: 3, separatorsAfter: [] },
                { tag: "Tools", menu: 4, separatorsAfter: [] },
                { tag: "Help", menu: 5, separatorsAfter: [] },
            ]
        }

        function test_separators(data) {
            const submenu = menu.menu.menuAt(data.menu)
            const after = []
            let previous = ""
            for (let i = 0; i < submenu.count; ++i) {
                const item = submenu.itemAt(i)
                if (item instanceof MenuSeparator)
                    after.push(previous)
                else
                    previous = item.text
            }
            compare(after, data.separatorsAfter)
        }

        function test_iconLoadsAndOpensTheMenuBelowIt() {
            const icon = findByName(menu, "menuIcon")
            verify(icon)
            tryCompare(icon, "status", Image.Ready)
            compare(icon.sourceSize.width, 40)
            mouseClick(menu, 10, 10)
            tryCompare(menu.menu, "opened", true)
            compare(menu.menu.y, menu.height)
            menu.menu.close()
            tryCompare(menu.menu, "visible", false)
        }

        function test_aboutBoxIsCentredInTheWindow() {
            compare(menu.aboutWindow.rootWindow, menu.Window.window.contentItem)
            menu.aboutWindow.open()
            const popup = findByName(menu.aboutWindow, "aboutPopup")
            verify(popup)
            tryCompare(popup, "opened", true)
            compare(popup.x, (menu.Window.window.contentItem.width - 525) / 2)
            popup.close()
            tryCompare(popup, "visible", false)
        }

        function test_setAdminPermissionKeepsTheValue() {
            menu.setAdminPermission(true)
            compare(menu.adminPermission, true)
            menu.setAdminPermission(false)
            compare(menu.adminPermission, false)
        }
    }
}
