import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// The dark menu of the main window's menu button and of the text fields. It is filled with Actions,
// nested RiduCustomMenus (with `title`) and RiduCustomMenuSeparators; each row shows its action's
// shortcut in the platform's notation.
Menu {
    id: root

    // A menu turns child items into entries, so the theme is held by a property instead.
    readonly property RiduTheme theme: RiduTheme {}
    property string backgroundColor: theme.lighter_bg_color_popup

    // As wide as its widest row (name, shortcut, sub-menu arrow), 200 px at least, so no name is cut.
    width: {
        let widest = 200
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest + leftPadding + rightPadding
    }

    // The shortcut as the platform writes it. `os` defaults to the running platform; Linux uses the
    // same notation as Windows. Unknown platforms get the text unchanged and a warning on the console.
    function formatShortCutAsNativeString(shortcut, os) {
        const text = shortcut === undefined || shortcut === null ? "" : String(shortcut)
        if (text === "")
            return ""
        const platform = String(os === undefined ? Qt.platform.os : os).toLowerCase()
        const swap = (s, from, to) => s.split(from).join(to)
        let result = text.toUpperCase()
        if (platform === "osx") {
            result = swap(result, "CMD", "\u2318")
            result = swap(result, "CTRL", "^")
            result = swap(result, "SHIFT", "\u21E7")
            result = swap(result, "BACKSPACE", "\u232B")
            result = swap(result, "ALT", "\u2325")
            result = swap(result, "+", "")
            result = swap(result, " ", "Space")
            result = swap(result, "RIGHT", "\u25B6")
            return result
        }
        if (platform === "windows" || platform === "linux") {
            result = swap(result, "CMD", "INVALID")
            result = swap(result, "CTRL", "Ctrl")
            result = swap(result, "SHIFT", "Shift")
            result = swap(result, "ALT", "Alt")
            result = swap(result, "BACKSPACE", "Backspace")
            result = swap(result, " ", "Space")
            result = swap(result, "RIGHT", "Right Arrow")
            return result
        }
        console.warn("Unknown Platform for Shortcut Translation " + text)
        return text
    }

    delegate: MenuItem {
        id: menuItem

        readonly property string shortcutText: !menuItem.subMenu && menuItem.action
                                               ? root.formatShortCutAsNativeString(menuItem.action.shortcut) : ""

        implicitWidth: Math.max(200, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: 40
        hoverEnabled: true
        leftPadding: 10
        rightPadding: menuItem.subMenu ? 40 : 10

        contentItem: RowLayout {
            spacing: 10

            Text {
                objectName: "nameText"
                Layout.fillWidth: true
                text: menuItem.text
                font.pixelSize: root.theme.default_font.pixelSize
                color: menuItem.enabled ? root.theme.light_text_color : Qt.darker(root.theme.light_text_color, 2.5)
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }

            Text {
                objectName: "shortcutText"
                visible: !menuItem.subMenu
                text: menuItem.shortcutText
                font.pixelSize: root.theme.default_font.pixelSize
                color: Qt.darker(root.theme.light_text_color, 2.5)
                verticalAlignment: Text.AlignVCenter
            }
        }

        arrow: Canvas {
            x: menuItem.width - width
            y: (menuItem.height - height) / 2
            width: 40
            height: 40
            visible: menuItem.subMenu
            property color fillColor: menuItem.highlighted ? "#ffffff" : "#AAAAAA"
            onFillColorChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.fillStyle = fillColor
                ctx.beginPath()
                ctx.moveTo(15, 15)
                ctx.lineTo(width - 15, height / 2)
                ctx.lineTo(15, height - 15)
                ctx.closePath()
                ctx.fill()
            }
        }

        background: Rectangle {
            implicitWidth: 200
            implicitHeight: 40
            color: menuItem.highlighted ? root.theme.default_selected_color : root.backgroundColor
        }
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: root.backgroundColor
        border.color: root.theme.light_border_color
    }
}
