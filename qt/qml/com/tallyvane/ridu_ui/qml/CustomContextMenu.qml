import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A menu of Actions as wide as its widest entry: the widest content, twice the largest item padding,
// and 20.
Menu {
    id: root

    // A menu turns child items into entries, so the theme is held by a property instead.
    readonly property RiduTheme theme: RiduTheme {}

    width: {
        let widest = 0
        let padding = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (!item)
                continue
            if (item.contentItem)
                widest = Math.max(widest, item.contentItem.implicitWidth)
            if (item.padding !== undefined)
                padding = Math.max(padding, item.padding)
        }
        return widest + padding * 2 + 20
    }

    delegate: MenuItem {
        id: menuItem

        // The menu gives each item its own width.
        implicitHeight: 40
        hoverEnabled: true

        contentItem: Text {
            leftPadding: menuItem.checkable && menuItem.indicator ? menuItem.indicator.width : 0
            rightPadding: menuItem.subMenu && menuItem.arrow ? menuItem.arrow.width : 0
            text: menuItem.text
            font: menuItem.font
            color: root.theme.default_text_color
            opacity: menuItem.enabled ? 1.0 : 0.3
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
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
            color: menuItem.highlighted ? Qt.lighter(root.theme.lighter_bg_color_popup, 1.25) : "transparent"
            opacity: menuItem.enabled ? 1.0 : 0.3
        }
    }

    background: Rectangle {
        color: root.theme.lighter_bg_color_popup
    }
}
