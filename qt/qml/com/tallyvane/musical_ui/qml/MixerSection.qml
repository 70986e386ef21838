import QtQuick
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// A rounded panel of the mixer: a title bar, shown only for a non-empty title, with a slot before the
// title (`beforeTitle`), then the content (the default slot), which sizes the panel's height.
Rectangle {
    id: root

    property string title: qsTr("Instrumentals")
    property string toolTipText: ""
    property alias beforeTitle: titleSlot.data
    default property alias content: contentColumn.data
    property int contentMargin: 8

    radius: 3
    color: theme.light_background_color
    border.color: theme.light_border_color
    implicitHeight: column.implicitHeight + 2 * contentMargin
    implicitWidth: column.implicitWidth + 2 * contentMargin

    RiduTheme { id: theme }

    ColumnLayout {
        id: column
        x: root.contentMargin
        y: root.contentMargin
        width: root.width - 2 * root.contentMargin
        spacing: 6

        RowLayout {
            id: titleBar
            objectName: "titleBar"
            Layout.fillWidth: true
            visible: root.title !== ""
            spacing: 6

            Row {
                id: titleSlot
                spacing: 4
                Layout.alignment: Qt.AlignVCenter
            }

            Text {
                id: titleText
                objectName: "title"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: root.title
                color: theme.tab_selected_text_color
                font: theme.heavy_label
                elide: Text.ElideRight

                HoverHandler { id: titleHover }

                RiduToolTip {
                    text: root.toolTipText
                    visible: titleHover.hovered && root.toolTipText !== ""
                    delay: 500
                }
            }
        }

        ColumnLayout {
            id: contentColumn
            Layout.fillWidth: true
            spacing: 4
        }
    }
}
