import QtQuick
import QtTest
import QtQuick.Controls
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 400
    height: 300

    Component { id: spyComponent; SignalSpy {} }
    Component { id: themeComponent; RiduTheme {} }

    Component {
        id: bevelHost
        Rectangle {
            property alias bevel: bevel
            width: 80
            height: 30
            color: Qt.rgba(32 / 255, 32 / 255, 32 / 255, 1)
            BasicBevel { id: bevel }
        }
    }

    Component {
        id: recessedHost
        Rectangle {
            property alias bevel: bevel
            width: 80
            height: 30
            color: Qt.rgba(32 / 255, 32 / 255, 32 / 255, 1)
            RecessedBevel { id: bevel }
        }
    }

    Component {
        id: colourlessHost
        Item {
            property alias bevel: bevel
            width: 80
            height: 30
            BasicBevel { id: bevel }
        }
    }

    Component {
        id: buttonHost
        Item {
            property alias button: button
            property int returns: 0
            width: 200
            height: 100
            Keys.onReturnPressed: returns += 1
            FlatButton {
                id: button
                x: 20
                y: 20
                text: "Apply"
            }
        }
    }

    Component {
        id: bubbleHost
        Item {
            property alias before: before
            property alias bubble: bubble
            width: 200
            height: 100
            FlatButton { id: before; text: "before" }
            BubbleButton { id: bubble; x: 100 }
        }
    }

    // A parent font with attributes of its own, which the theme's fonts, setting only size and weight, leave be.
    Component {
        id: fontHost
        Control {
            property alias fromTheme: fromTheme
            property alias derived: derived
            font.family: "Monospace"
            font.italic: true
            font.letterSpacing: 2
            font.weight: Font.Light
            Control { id: fromTheme }
            Control { id: derived }
        }
    }

    Component {
        id: tipHost
        Item {
            property alias button: button
            property alias bare: bare
            property alias anchor: anchor
            property alias anchored: anchored
            width: 300
            height: 100
            Row {
                FlatButton { id: button; text: "Apply"; toolTip.text: "Apply the change"; toolTip.delay: 200 }
                FlatButton { id: bare; text: "No tip" }
                Rectangle { id: anchor; width: 40; height: 20 }
            }
            RiduToolTip { id: anchored; parent: anchor; text: "Shown from the start"; visible: true }
        }
    }

    TestCase {
        name: "ThemeBevelsButtons"
        when: windowShown

        readonly property int apart: Qt.styleHints.mouseDoubleClickInterval + 1

        function init() {
            failOnWarning(/.?/)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function themeKeys(theme) {
            const keys = []
            for (const key in theme) {
                if (key.indexOf("_") > 0 && typeof theme[key] !== "function")
                    keys.push(key)
            }
            return keys
        }

        function test_themeInstancesAgree() {
            const a = createTemporaryObject(themeComponent, root)
            const b = createTemporaryObject(themeComponent, root)
            const keys = themeKeys(a)
            verify(keys.indexOf("default_bg_color") >= 0 && keys.indexOf("heavy_label") >= 0, keys.join(","))
            for (const key of keys)
                compare(String(b[key]), String(a[key]), key)
            verify(!a.visible)
        }

        function test_themeValues_data() {
            return [
                { tag: "dark background", key: "dark_background_color", value: "#1b1b1b" },
                { tag: "light background", key: "light_background_color", value: "#1b1b1b" },
                { tag: "dim text", key: "dim_text_color", value: "#7e7e7e" },
                { tag: "popup background", key: "default_bg_color_popup", value: "#262626" },
                { tag: "lighter popup background", key: "lighter_bg_color_popup", value: "#2e2e2e" },
                { tag: "intense selection", key: "default_selected_color_intense", value: "#0f4259" },
            ]
        }

        function test_themeValues(data) {
            const theme = createTemporaryObject(themeComponent, root)
            compare(String(theme[data.key]), data.value)
        }

        // The colours are written as constants: each must be exactly what its derivation gives.
        function test_themeColoursEqualTheirDerivations_data() {
            const rgb = (r, g, b) => Qt.rgba(r / 255, g / 255, b / 255, 1)
            const background = Qt.lighter(rgb(40, 40, 40), 0.8)
            const popup = Qt.lighter(background, 1.2)
            return [
                { tag: "default_text_color", derived: rgb(164, 164, 164) },
                { tag: "dim_text_color", derived: Qt.darker(rgb(164, 164, 164), 1.3) },
                { tag: "default_text_header_color", derived: rgb(128, 128, 128) },
                { tag: "light_text_color", derived: rgb(232, 232, 232) },
                { tag: "tab_selected_text_color", derived: Qt.rgba(1, 1, 1, 1) },
                { tag: "default_bg_color", derived: background },
                { tag: "default_bg_color_popup", derived: popup },
                { tag: "lighter_bg_color_popup", derived: Qt.lighter(popup, 1.20) },
                { tag: "default_bg_unselected_color", derived: Qt.darker(background, 1.3) },
                { tag: "default_bg_hover_color", derived: Qt.lighter(background, 1.3) },
                { tag: "light_background_color", derived: rgb(27, 27, 27) },
                { tag: "dark_background_color", derived: Qt.darker(background, 1.2) },
                { tag: "light_border_color", derived: rgb(60, 60, 60) },
                { tag: "default_selected_color", derived: rgb(54, 54, 54) },
                { tag: "default_selected_color_intense", derived: Qt.lighter(rgb(38, 165, 222), 0.4) },
                { tag: "default_selected_color_intense_opaque", derived: rgb(38, 165, 222) },
                { tag: "bevel_dark_color", derived: rgb(25, 25, 25) },
                { tag: "bevel_light_color", derived: rgb(60, 60, 60) },
                { tag: "checkbox_color", derived: rgb(30, 124, 70) },
            ]
        }

        function test_themeColoursEqualTheirDerivations(data) {
            const theme = createTemporaryObject(themeComponent, root)
            verify(Qt.colorEqual(theme[data.tag], data.derived),
                   theme[data.tag].r * 65535 + "," + theme[data.tag].g * 65535 + "," + theme[data.tag].b * 65535
                   + " against " + data.derived.r * 65535 + "," + data.derived.g * 65535 + "," + data.derived.b * 65535)
        }

        function test_themeFontsCarryOnlySizes() {
            const theme = createTemporaryObject(themeComponent, root)
            compare(theme.default_font.pixelSize, 14)
            compare(theme.small_font.pixelSize, 11)
            compare(theme.heavy_label.pixelSize, 14)
            verify(theme.heavy_label.bold)
            verify(!theme.default_font.bold)
        }

        function test_themeFontsEqualTheirDerivations_data() {
            return [
                { tag: "default_font", derived: { pixelSize: 14 } },
                { tag: "small_font", derived: { pixelSize: 11 } },
                { tag: "heavy_label", derived: { pixelSize: 14, bold: true } },
            ]
        }

        function test_themeFontsEqualTheirDerivations(data) {
            const theme = createTemporaryObject(themeComponent, root)
            compare(theme[data.tag], Qt.font(data.derived))
            const host = createTemporaryObject(fontHost, root)
            host.fromTheme.font = theme[data.tag]
            host.derived.font = Qt.font(data.derived)
            compare(String(host.fromTheme.font), String(host.derived.font))
            verify(host.fromTheme.font.italic)
            compare(host.fromTheme.font.family, "Monospace")
        }

        function test_toolTipIsBuiltWhenFirstShown() {
            const host = createTemporaryObject(tipHost, root)
            const tip = host.button.toolTip
            compare(tip.popup, null)
            mouseMove(host.bare, 5, 5)
            compare(host.bare.toolTip.popup, null)

            mouseMove(host.button, 5, 5)
            verify(tip.visible)
            verify(tip.popup !== null)
            compare(tip.popup.parent, host.button)
            verify(!tip.shown)
            tryCompare(tip, "shown", true)
            compare(tip.popup.contentItem.text, "Apply the change")
            mouseMove(host.bare, 5, 5)
            tryCompare(tip, "shown", false)

            const popup = tip.popup
            mouseMove(host.button, 5, 5)
            tryCompare(tip, "shown", true)
            compare(tip.popup, popup)
        }

        function test_toolTipShownFromTheStartGoesToItsParent() {
            const host = createTemporaryObject(tipHost, root)
            tryCompare(host.anchored, "shown", true)
            compare(host.anchored.popup.parent, host.anchor)
        }

        function test_bevelLines_data() {
            const grey = Qt.rgba(32 / 255, 32 / 255, 32 / 255, 1)
            const light = String(Qt.lighter(grey, 1.3))
            const dark = String(Qt.lighter(grey, 0.9))
            return [
                { tag: "basic right edge", host: bevelHost, line: "darkVertical", x: 79, y: 0, color: dark },
                { tag: "basic left edge", host: bevelHost, line: "lightVertical", x: 0, y: 0, color: light },
                { tag: "basic top edge", host: bevelHost, line: "lightHorizontal", x: 0, y: 0, color: light },
                { tag: "basic line under the bottom", host: bevelHost, line: "darkHorizontal", x: 0, y: 30,
                  color: dark },
                { tag: "recessed left of the left edge", host: recessedHost, line: "darkVertical", x: -1, y: 0,
                  color: dark },
                { tag: "recessed right of the right edge", host: recessedHost, line: "lightVertical", x: 80, y: 0,
                  color: light },
                { tag: "recessed under the bottom", host: recessedHost, line: "lightHorizontal", x: 0, y: 30,
                  color: light },
                { tag: "recessed top inside", host: recessedHost, line: "darkHorizontal", x: 0, y: 0, color: dark },
                { tag: "no parent colour: theme dark", host: colourlessHost, line: "darkVertical", x: 79, y: 0,
                  color: "#191919" },
                { tag: "no parent colour: theme light", host: colourlessHost, line: "lightVertical", x: 0, y: 0,
                  color: "#3c3c3c" },
            ]
        }

        function test_bevelLines(data) {
            const host = createTemporaryObject(data.host, root)
            const line = findChild(host.bevel, data.line)
            verify(line)
            compare(line.x, data.x)
            compare(line.y, data.y)
            compare(String(line.color), data.color)
            verify(line.visible)
            compare(host.bevel.width, 80)
            compare(host.bevel.height, 30)
        }

        function test_bevelFlagsHideLines_data() {
            return [
                { tag: "basic hide_left", host: bevelHost, flag: "hide_left", line: "lightVertical", x: 0 },
                { tag: "basic hide_top", host: bevelHost, flag: "hide_top", line: "lightHorizontal", y: 0 },
                { tag: "basic hide_bottom", host: bevelHost, flag: "hide_bottom", line: "darkHorizontal", y: 30 },
                { tag: "recessed hide_left hides the right line", host: recessedHost, flag: "hide_left",
                  line: "lightVertical", x: 80 },
                { tag: "recessed hide_top hides the line under the bottom", host: recessedHost, flag: "hide_top",
                  line: "lightHorizontal", y: 30 },
                { tag: "recessed hide_bottom hides the top line", host: recessedHost, flag: "hide_bottom",
                  line: "darkHorizontal", y: 0 },
            ]
        }

        function test_bevelFlagsHideLines(data) {
            const host = createTemporaryObject(data.host, root)
            const line = findChild(host.bevel, data.line)
            if (data.x !== undefined)
                compare(line.x, data.x)
            if (data.y !== undefined)
                compare(line.y, data.y)
            verify(line.visible)
            host.bevel[data.flag] = true
            verify(!line.visible)
            verify(findChild(host.bevel, "darkVertical").visible, "the dark vertical line always shows")
        }

        function test_bevelBackgroundIsHiddenByDefault() {
            const host = createTemporaryObject(bevelHost, root)
            verify(!host.bevel.bgvisible)
            host.bevel.bgcolor = "red"
            host.bevel.bgvisible = true
            compare(String(host.bevel.bgcolor), "#ff0000")
        }

        function test_flatButtonColours_data() {
            return [
                { tag: "ordinary", isDefault: false, enabled: true, color: "#525252" },
                { tag: "default", isDefault: true, enabled: true, color: "#26a5de" },
                { tag: "ordinary hovered", isDefault: false, enabled: true, hover: true, color: "#666666" },
                { tag: "default hovered", isDefault: true, enabled: true, hover: true,
                  color: String(Qt.lighter("#26a5de", 1.25)) },
                { tag: "focus without hover", isDefault: false, enabled: true, focus: true, color: "#666666" },
                { tag: "ordinary pressed", isDefault: false, enabled: true, hover: true, press: true,
                  color: String(Qt.lighter("#525252", 0.64)) },
                { tag: "default pressed", isDefault: true, enabled: true, hover: true, press: true,
                  color: String(Qt.lighter("#26a5de", 0.64)) },
                { tag: "disabled", isDefault: false, enabled: false, color: "#424242" },
                { tag: "disabled default", isDefault: true, enabled: false, color: "#424242" },
                { tag: "disabled default hovered", isDefault: true, enabled: false, hover: true, color: "#424242" },
                { tag: "disabled with focus asked", isDefault: true, enabled: false, focus: true, color: "#424242" },
            ]
        }

        function test_flatButtonColours(data) {
            const host = createTemporaryObject(buttonHost, root)
            const button = host.button
            button.isDefault = data.isDefault
            button.enabled = data.enabled
            if (data.focus)
                button.forceActiveFocus()
            if (data.hover)
                mouseMove(button, 5, 5)
            if (data.press)
                mousePress(button, 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            compare(String(button.background.color), data.color)
            compare(button.contentItem.opacity, data.enabled ? 1.0 : 0.3)
            if (data.press)
                mouseRelease(button, 5, 5)
        }

        function test_flatButtonSize() {
            const host = createTemporaryObject(buttonHost, root)
            compare(host.button.height, 25)
            compare(host.button.width, host.button.implicitContentWidth + 25)
            compare(host.button.font.pixelSize, 14)
        }

        function test_flatButtonKeys_data() {
            return [
                { tag: "return goes to the parent", key: Qt.Key_Return, clicks: 0, returns: 1 },
                { tag: "space clicks", key: Qt.Key_Space, clicks: 1, returns: 0 },
            ]
        }

        function test_flatButtonKeys(data) {
            const host = createTemporaryObject(buttonHost, root)
            const clicks = spyOn(host.button, "clicked")
            host.button.forceActiveFocus()
            keyClick(data.key)
            compare(clicks.count, data.clicks)
            compare(host.returns, data.returns)
        }

        function test_flatButtonTakesFocusOnClick() {
            const host = createTemporaryObject(buttonHost, root)
            mouseClick(host.button, 5, 5, Qt.LeftButton, Qt.NoModifier, apart)
            verify(host.button.activeFocus)
        }

        function test_bubbleButtonClickDoesNotFocus() {
            const host = createTemporaryObject(bubbleHost, root)
            const clicks = spyOn(host.bubble, "clicked")
            mouseClick(host.bubble, 10, 10, Qt.LeftButton, Qt.NoModifier, apart)
            compare(clicks.count, 1)
            verify(!host.bubble.activeFocus)
        }

        function test_bubbleButtonTabThenKey_data() {
            return [
                { tag: "return", key: Qt.Key_Return },
                { tag: "keypad enter", key: Qt.Key_Enter },
            ]
        }

        function test_bubbleButtonTabThenKey(data) {
            const host = createTemporaryObject(bubbleHost, root)
            const clicks = spyOn(host.bubble, "clicked")
            host.before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(host.bubble.activeFocus)
            keyClick(data.key)
            compare(clicks.count, 1)
        }

        function test_bubbleButtonImage_data() {
            const plain = "qrc:/images/arrow_drop_down.svg"
            const other = String(Qt.resolvedUrl("../gallery/note.svg"))
            return [
                { tag: "untoggled", toggled: false, toggledOn: undefined, shown: plain },
                { tag: "toggled without its own image", toggled: true, toggledOn: undefined, shown: plain },
                { tag: "toggled with an empty image", toggled: true, toggledOn: "", shown: plain },
                { tag: "toggled with its own image", toggled: true, toggledOn: other, shown: other },
                { tag: "untoggled ignores the toggled image", toggled: false, toggledOn: other, shown: plain },
            ]
        }

        function test_bubbleButtonImage(data) {
            const host = createTemporaryObject(bubbleHost, root)
            host.bubble.imageSource = "qrc:/images/arrow_drop_down.svg"
            host.bubble.toggledOnImageSource = data.toggledOn
            host.bubble.toggled = data.toggled
            compare(String(findChild(host.bubble, "icon").source), data.shown)
        }

        function test_bubbleButtonChevronLoadsOnlyWhenShown() {
            const host = createTemporaryObject(bubbleHost, root)
            const chevron = findChild(host.bubble, "downChevron")
            compare(String(chevron.source), "")
            host.bubble.showDownChevron = true
            compare(String(chevron.source), "qrc:/images/arrow_drop_down.svg")
            compare(chevron.status, Image.Ready)
        }

        function test_bubbleButtonIconMovesWhilePressed() {
            const host = createTemporaryObject(bubbleHost, root)
            host.bubble.imageSource = "qrc:/images/arrow_drop_down.svg"
            const icon = findChild(host.bubble, "icon")
            const restX = icon.x
            const restY = icon.y
            compare(icon.opacity, 1.0)
            mousePress(host.bubble, 10, 10, Qt.LeftButton, Qt.NoModifier, apart)
            compare(icon.x, restX + 2)
            compare(icon.y, restY + 4)
            compare(icon.opacity, 0.5)
            mouseRelease(host.bubble, 10, 10)
            compare(icon.x, restX)
            compare(icon.y, restY)
        }

        function test_bubbleButtonSizeAndGlow() {
            const host = createTemporaryObject(bubbleHost, root)
            compare(host.bubble.width, 52)
            compare(host.bubble.height, 52)
            const glow = findChild(host.bubble, "glow")
            const timer = findChild(host.bubble, "glowTimer")
            verify(timer)
            verify(!glow.visible)
            verify(!timer.running)  // a hidden glow draws no frames
            host.bubble.radiant = true
            verify(glow.visible)
            verify(timer.running)
            // The pulse moves in a few steps a second, not at every frame, and comes round again.
            verify(timer.interval >= 100)
            compare(glow.hue, 0.547)
            compare(glow.lightness, 0.10)
            const seen = []
            for (let i = 0; i < 16; ++i) {
                timer.triggered()
                seen.push([glow.hue, glow.lightness])
            }
            compare(glow.step, 0)
            fuzzyCompare(seen[3][0], 0.58, 1e-9)     // 800 ms: the hue's top
            fuzzyCompare(seen[3][1], 0.35, 1e-9)     // and the lightness's
            verify(seen.every(([h, l]) => h >= 0.547 - 1e-9 && h <= 0.58 + 1e-9 && l >= 0.05 - 1e-9 && l <= 0.35 + 1e-9))
            host.bubble.enabled = false
            verify(!glow.visible)
            verify(!timer.running)
        }
    }
}
