import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A check box with a 22-pixel square (steel blue with a white tick when checked, white when not) and a
// label `checkboxTextStr` in `checkboxTextColor`.
CheckBox {
    id: root

    property string checkboxTextStr: ""
    property string checkboxTextColor: theme.default_text_color

    text: "<font color='" + checkboxTextColor + "'>" + checkboxTextStr + "</font>"
    font: theme.default_font

    RiduTheme { id: theme }

    indicator: Rectangle {
        implicitWidth: 22
        implicitHeight: 22
        x: root.leftPadding
        y: root.topPadding + (root.availableHeight - height) / 2
        radius: 3
        color: root.checked ? "steelblue" : "white"
        border.width: 2
        border.color: root.activeFocus ? "steelblue" : "transparent"

        Canvas {
            objectName: "tick"
            anchors.fill: parent
            visible: root.checked
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = "white"
                ctx.lineWidth = 2
                ctx.beginPath()
                ctx.moveTo(width * 0.2, height * 0.5)
                ctx.lineTo(width * 0.4, height * 0.7)
                ctx.lineTo(width * 0.8, height * 0.3)
                ctx.stroke()
            }
        }
    }

    contentItem: Text {
        leftPadding: root.indicator ? root.indicator.width + root.spacing : 0
        text: root.text
        textFormat: Text.RichText
        font: root.font
        verticalAlignment: Text.AlignVCenter
    }

    background: FocusHighlight {
        visible: root.activeFocus
    }
}
