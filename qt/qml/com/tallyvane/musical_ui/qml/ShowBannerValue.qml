import QtQuick
import com.tallyvane.ridu_ui

// One label and value cell of the status banner. The background shows only while there is something to
// show; the value text is hidden while empty. The cell is as tall with or without content, so the lines
// around it never move when it fills or empties.
Item {
    id: root

    property int spaceAroundText: 0
    property color labelColor: "#959595"
    property color backgroundColor: "transparent"
    property color valueColor: "white"
    property int labelFontSize: 12
    property real barBackgroundOpacity: 1.0
    property string labelText: ""
    property string valueText: ""
    // The value's place is at least as wide as this text, so that the cells after it stay put while the
    // value changes within that width (for example "120" to "96").
    property string reservedValueText: ""

    readonly property bool hasContent: labelText !== "" || valueText !== ""
    readonly property color shownBackgroundColor: hasContent ? backgroundColor : "transparent"

    implicitWidth: row.implicitWidth + 2 * spaceAroundText
    implicitHeight: Math.max(row.implicitHeight, labelMetrics.height, valueMetrics.height) + 2 * spaceAroundText

    RiduTheme { id: theme }

    FontMetrics {
        id: labelMetrics
        font.pixelSize: root.labelFontSize
    }

    FontMetrics {
        id: valueMetrics
        font.pixelSize: root.labelFontSize + 2
        font.bold: true
    }

    TextMetrics {
        id: reservedMetrics
        font.pixelSize: root.labelFontSize + 2
        font.bold: true
        text: root.reservedValueText
    }

    Rectangle {
        objectName: "cellBackground"
        anchors.fill: parent
        color: root.shownBackgroundColor
        opacity: root.barBackgroundOpacity
        radius: 2
    }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: root.spaceAroundText
        spacing: 4

        Text {
            objectName: "label"
            text: root.labelText
            color: root.labelColor
            font.pixelSize: root.labelFontSize
            anchors.verticalCenter: parent.verticalCenter
        }

        Text {
            objectName: "value"
            width: Math.max(implicitWidth, Math.ceil(reservedMetrics.advanceWidth))
            text: root.valueText
            visible: root.valueText !== "" || root.reservedValueText !== ""
            color: root.valueColor
            font.pixelSize: root.labelFontSize + 2
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
