import QtQuick
import QtQuick.Controls
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 600
    height: 400

    RiduTheme { id: theme }

    Component { id: spyComponent; SignalSpy {} }

    Component {
        id: customBarComponent
        CustomTabBar {
            property alias first: first
            property alias second: second
            property alias third: third
            width: 500
            CustomTabButton { id: first; text: "Playlist" }
            CustomTabButton { id: second; text: "Marker List"; source: "qrc:/images/info_icon.svg" }
            CustomTabButton { id: third; text: "Event List" }
        }
    }

    Component {
        id: modeBarComponent
        TabBar {
            property alias music: music
            property alias score: score
            ModeTabButton { id: music; text: "Music Edit" }
            ModeTabButton { id: score; text: "Score" }
        }
    }

    Component {
        id: oldBarComponent
        TabBar {
            property alias first: first
            property alias second: second
            TabButtom { id: first; text: "One" }
            TabButtom { id: second; text: "Two" }
        }
    }

    // Tabs placed outside a tab bar are never selected and raise no errors.
    Component {
        id: looseTabsComponent
        Row {
            property alias custom: custom
            property alias mode: mode
            property alias old: old
            CustomTabButton { id: custom }
            ModeTabButton { id: mode }
            TabButtom { id: old }
        }
    }

    ListModel {
        id: destinations
        ListElement { first: "Lighting desk"; second: "192.168.1.20:8000" }
        ListElement { first: "Sound desk"; second: "192.168.1.21:9000" }
        ListElement { first: "Stage manager"; second: "a destination with a very long address that cannot fit" }
    }

    Component {
        id: listComponent
        CustomTwoColumnListView {
            x: 10
            y: 10
            width: 300
            height: 200
            model: destinations
        }
    }

    TestCase {
        name: "TabsAndList"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function test_selectionFollowsCurrentIndex_data() {
            return [
                { tag: "custom tab bar", component: customBarComponent, tabs: ["first", "second", "third"] },
                { tag: "mode tabs", component: modeBarComponent, tabs: ["music", "score"] },
                { tag: "old tabs", component: oldBarComponent, tabs: ["first", "second"] },
            ]
        }

        function test_selectionFollowsCurrentIndex(data) {
            const bar = createTemporaryObject(data.component, root)
            for (let current = 0; current < data.tabs.length; ++current) {
                bar.currentIndex = current
                for (let i = 0; i < data.tabs.length; ++i)
                    compare(bar[data.tabs[i]].isSelected, i === current, data.tabs[i] + " with " + current)
            }
            // A click on a tab makes it current.
            const last = bar[data.tabs[data.tabs.length - 1]]
            bar.currentIndex = 0
            mouseClick(last)
            verify(last.isSelected)
        }

        function test_tabsOutsideABarAreNotSelected() {
            const row = createTemporaryObject(looseTabsComponent, root)
            verify(!row.custom.isSelected)
            verify(!row.mode.isSelected)
            verify(!row.old.isSelected)
        }

        function test_bottomLineLeavesTheCurrentTabOpen_data() {
            return [
                { tag: "first tab current", current: 0 },
                { tag: "middle tab current", current: 1 },
                { tag: "last tab current", current: 2 },
            ]
        }

        function test_bottomLineLeavesTheCurrentTabOpen(data) {
            const bar = createTemporaryObject(customBarComponent, root, { currentIndex: data.current })
            const tabs = [bar.first, bar.second, bar.third]
            const tabsEnd = tabs[0].width + tabs[1].width + tabs[2].width
            const current = tabs[data.current]
            const left = findChild(bar, "lineLeftOfCurrent")
            const right = findChild(bar, "lineRightOfCurrent")
            let currentLeft = 0
            for (let i = 0; i < data.current; ++i)
                currentLeft += tabs[i].width
            compare(left.x, 0)
            compare(left.width, currentLeft)
            compare(right.x, currentLeft + current.width)
            compare(right.width, tabsEnd + 1 - right.x)
            compare(left.y, bar.height - 1)
            compare(right.y, bar.height - 1)
            compare(left.height, 1)
            compare(String(right.color), String(theme.bevel_light_color))
            // The filler takes the rest of the width.
            compare(findChild(bar, "filler").width, bar.width - tabsEnd)
        }

        function test_customTabSizes() {
            const bar = createTemporaryObject(customBarComponent, root)
            for (const tab of [bar.first, bar.second, bar.third]) {
                compare(tab.width, Math.floor(tab.contentItem.implicitWidth * 1.3))
                verify(tab.width > 0)
            }
            compare(bar.implicitHeight, Math.floor(bar.implicitHeight))
            verify(bar.implicitHeight > 0)
            // The icon makes the tab wider than its caption alone.
            const icon = findChild(bar.second, "icon")
            tryCompare(icon, "status", Image.Ready)
            verify(icon.width > 0)
            compare(icon.height, 0.8 * findChild(bar.second, "caption").implicitHeight)
        }

        function test_customTabLook_data() {
            return [
                { tag: "selected", hover: false, selected: true, hovered: false,
                  background: "default_bg_color", strip: true, stripColor: "#00000000", bold: true },
                { tag: "unselected", hover: false, selected: false, hovered: false,
                  background: "default_bg_unselected_color", strip: false, bold: false },
                { tag: "hovered without the effect", hover: false, selected: false, hovered: true,
                  background: "default_bg_unselected_color", strip: true, stripColor: "#00000000", bold: false },
                { tag: "hovered with the effect", hover: true, selected: false, hovered: true,
                  background: "default_bg_hover_color", strip: true, stripColor: "#696969", bold: false },
                { tag: "selected and hovered with the effect", hover: true, selected: true, hovered: true,
                  background: "default_bg_hover_color", strip: true, stripColor: "#ffffff", bold: true },
                { tag: "selected and hovered without the effect", hover: false, selected: true, hovered: true,
                  background: "default_bg_color", strip: true, stripColor: "#00000000", bold: true },
            ]
        }

        function test_customTabLook(data) {
            const bar = createTemporaryObject(customBarComponent, root, { currentIndex: data.selected ? 0 : 1 })
            const tab = bar.first
            tab.showHoverEffect = data.hover
            if (data.hovered)
                mouseMove(tab, tab.width / 2, tab.height / 2)
            tryCompare(tab, "hovered", data.hovered)
            compare(String(tab.background.color), String(theme[data.background]))
            const strip = findChild(tab, "topStrip")
            compare(strip.visible, data.strip)
            if (data.strip)
                compare(String(strip.color), data.stripColor)
            const caption = findChild(tab, "caption")
            compare(caption.font.bold, data.bold)
            compare(String(caption.color),
                    String(data.selected ? theme.tab_selected_text_color : theme.default_text_header_color))
            compare(findChild(tab, "bottomDarkLine").visible, !data.selected)
        }

        function test_customTabToolTip() {
            const bar = createTemporaryObject(customBarComponent, root)
            const tab = bar.second
            compare(tab.toolTip.text, "")
            compare(tab.toolTip.delay, 500)
            tab.toolTip.delay = 0
            mouseMove(tab, tab.width / 2, tab.height / 2)
            verify(!tab.toolTip.visible)
            tab.toolTip.text = "Show the marker list"
            tryCompare(tab.toolTip, "visible", true)
            mouseMove(root, root.width - 1, root.height - 1)
            tryCompare(tab.toolTip, "visible", false)
        }

        function test_modeTabCaption_data() {
            return [
                { tag: "selected", enabled: true, selected: true, color: "#ffffff", bold: true },
                { tag: "not selected", enabled: true, selected: false, color: "#808080", bold: false },
                { tag: "disabled and selected", enabled: false, selected: true, color: "#696969", bold: true },
                { tag: "disabled", enabled: false, selected: false, color: "#696969", bold: false },
            ]
        }

        function test_modeTabCaption(data) {
            const bar = createTemporaryObject(modeBarComponent, root, { currentIndex: data.selected ? 0 : 1 })
            bar.music.enabled = data.enabled
            const caption = findChild(bar.music, "caption")
            compare(String(caption.color), data.color)
            compare(caption.font.bold, data.bold)
            compare(caption.font.pixelSize, 14)
            compare(bar.music.implicitHeight, 35)
            compare(bar.music.width, bar.music.implicitWidth * 1.2)
        }

        function test_modeTabHover_data() {
            return [
                { tag: "selected", selected: true, background: "#00000000", stripColor: "#ffffff" },
                { tag: "not selected", selected: false,
                  background: String(Qt.lighter(theme.default_bg_color, 1.3)), stripColor: "#696969" },
            ]
        }

        function test_modeTabHover(data) {
            const bar = createTemporaryObject(modeBarComponent, root, { currentIndex: data.selected ? 0 : 1 })
            const tab = bar.music
            const strip = findChild(tab, "topStrip")
            compare(strip.visible, data.selected)
            mouseMove(tab, tab.width / 2, tab.height / 2)
            tryCompare(tab, "hovered", true)
            compare(String(tab.background.color), data.background)
            verify(strip.visible)
            compare(String(strip.color), data.stripColor)
            // The cursor handler does not take the click away from the tab.
            mouseClick(bar.score)
            compare(bar.currentIndex, 1)
        }

        function test_listKeysStopAtTheEnds_data() {
            return [
                { tag: "up at the first row", start: 0, keys: [Qt.Key_Up], index: 0 },
                { tag: "down at the last row", start: 2, keys: [Qt.Key_Down], index: 2 },
                { tag: "down then up", start: 0, keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Up], index: 1 },
                { tag: "down past the end", start: 1, keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down], index: 2 },
            ]
        }

        function test_listKeysStopAtTheEnds(data) {
            const list = createTemporaryObject(listComponent, root)
            list.currentIndex = data.start
            list.forceActiveFocus()
            for (const key of data.keys)
                keyClick(key)
            compare(list.currentIndex, data.index)
        }

        function test_listClickSelectsAndFocuses() {
            const list = createTemporaryObject(listComponent, root)
            list.currentIndex = 0
            verify(!list.activeFocus)
            const focusFrame = findChild(list, "focusFrame")
            verify(!focusFrame.visible)
            mouseClick(list, 50, list.rowHeight * 1.5)
            compare(list.currentIndex, 1)
            verify(list.activeFocus)
            verify(focusFrame.visible)
            compare(String(list.highlightItem.color), String(theme.default_selected_color))
            compare(list.highlightMoveDuration, 250)
            compare(list.highlightMoveVelocity, -1)
        }

        function test_listRows() {
            const list = createTemporaryObject(listComponent, root)
            list.currentIndex = 1
            compare(list.colWidths, [150, 150])
            const rows = []
            for (let i = 0; i < 3; ++i)
                rows.push(list.itemAtIndex(i))
            for (const row of rows) {
                compare(row.width, list.width)
                compare(row.height, 30)
            }
            const first = findChild(rows[0], "firstColumn")
            const second = findChild(rows[0], "secondColumn")
            compare(first.text, "Lighting desk")
            compare(second.text, "192.168.1.20:8000")
            compare(first.x, 10)
            compare(String(first.color), String(theme.default_text_color))
            compare(String(findChild(rows[1], "firstColumn").color), "#ffffff")
            // A text longer than its column is elided at the list's right edge.
            const elided = findChild(rows[2], "secondColumn")
            verify(elided.truncated)
            compare(elided.mapToItem(list, elided.width, 0).x, list.width)
            verify(!findChild(rows[0], "secondColumn").truncated)
        }
    }
}
