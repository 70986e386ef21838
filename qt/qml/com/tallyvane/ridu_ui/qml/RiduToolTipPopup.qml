import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The popup of a RiduToolTip, which builds it when it is first asked to show; controls declare a RiduToolTip.
ToolTip {
    id: root

    // A popup reparents child items into its content, so the theme is held by a property instead.
    readonly property RiduTheme theme: RiduTheme {}

    text: ""
    font: theme.default_font

    contentItem: Text {
        text: root.text
        font: root.font
        color: root.theme.light_text_color
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        color: root.theme.lighter_bg_color_popup
        border.color: root.theme.light_border_color
    }
}
