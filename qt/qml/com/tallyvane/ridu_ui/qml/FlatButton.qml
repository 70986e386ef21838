import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The push button of every window and dialog. Space clicks it; Return is left to the parent, so that
// rows of buttons and dialogs can treat Return as their own OK.
Button {
    id: root

    property bool isDefault: false
    property color normalColor: isDefault ? "#26a5de" : "#525252"
    property color activeColor: Qt.lighter(normalColor, 0.64)
    property color hoverColor: Qt.lighter(normalColor, 1.25)
    property color backgroundColorToUse: enabled ? normalColor : Qt.lighter("#525252", 0.8)
    property alias toolTip: toolTip

    implicitWidth: implicitContentWidth + 25
    implicitHeight: 25
    verticalPadding: 0
    horizontalPadding: 6
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    font: theme.default_font

    RiduTheme { id: theme }

    background: Rectangle {
        radius: 3
        color: root.enabled && (root.hovered || root.activeFocus)
               ? (root.pressed ? root.activeColor : root.hoverColor)
               : root.backgroundColorToUse

        FocusHighlight {
            anchors.fill: parent
            visible: root.activeFocus
        }
    }

    contentItem: Text {
        text: root.text
        font: root.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !root.enabled ? Qt.lighter("silver") : root.down ? "silver" : "white"
        opacity: root.enabled ? 1.0 : 0.3
    }

    RiduToolTip {
        id: toolTip
        visible: root.hovered && text !== ""
        delay: 500
    }
}
