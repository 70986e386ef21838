import QtQuick
import QtQuick.Window
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The About box: a modal pop-up with the product logo, the version lines, the copyright notice and the
// buttons "Acknowledgments", "License Agreement" and "Close". It is centred in `rootWindow` (an item, or a
// window's content), or in this item when `rootWindow` is null. Closing only hides it; open() shows it again.
Item {
    id: root

    property var rootWindow: parent
    property string version: qsTr("See Installation File for Version Info")
    property string versionIdentifier: ""
    property string copyRight: qsTr("Copyright \u00A9 Tallyvane. All rights reserved. This program is licensed, not sold, under the Tallyvane licence agreement.")
    property string linkUrl: "https://www.tallyvane.example/license-agreement"
    property bool showAcknowledgments: true
    property alias logoSource: logo.source
    property var innerBorderColor: Qt.lighter(theme.default_bg_color, 1.25)
    property var outerBorderColor: Qt.lighter(theme.default_bg_color, 1.5)
    property var textColor: "#C3C3C3"

    // The item the pop-up is centred in: a window stands for its content item.
    readonly property Item centreItem: !rootWindow ? root
                                       : rootWindow.contentItem !== undefined && rootWindow.visibility !== undefined
                                         ? rootWindow.contentItem : rootWindow

    signal acknowledgementsClicked()

    function open() {
        popup.open()
    }

    anchors.fill: parent

    RiduTheme { id: theme }

    Popup {
        id: popup
        objectName: "aboutPopup"
        parent: root.centreItem
        modal: true
        focus: true
        width: 525
        height: content.implicitHeight + 60
        margins: 30
        padding: 30
        x: (parent ? parent.width - width : 0) * 0.5
        y: (parent ? parent.height - height : 0) * 0.5
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        onOpened: content.forceActiveFocus()

        Overlay.modal: Rectangle { color: "#88000000" }

        background: Rectangle {
            color: theme.default_bg_color
            border.width: 1
            border.color: root.outerBorderColor
            radius: 25

            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                color: "transparent"
                border.width: 1
                border.color: root.innerBorderColor
                radius: 25
            }
        }

        Column {
            id: content
            width: parent.width
            spacing: 15

            Item {
                width: parent.width
                height: 125

                Image {
                    id: logo
                    objectName: "logo"
                    anchors.fill: parent
                    source: ""
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
            }

            Column {
                width: parent.width
                spacing: 2

                Text {
                    width: parent.width
                    text: qsTr("Version ") + root.version
                    font.pixelSize: 16
                    color: root.textColor
                    horizontalAlignment: Text.AlignLeft
                }

                Text {
                    width: parent.width
                    text: root.versionIdentifier
                    font.pixelSize: 16
                    font.italic: true
                    color: root.textColor
                    horizontalAlignment: Text.AlignLeft
                }
            }

            Text {
                width: parent.width
                text: root.copyRight
                font.pixelSize: 12
                color: root.textColor
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
            }

            Item {
                width: parent.width
                height: buttons.height * 1.25

                Row {
                    id: buttons
                    spacing: 15

                    FlatButton {
                        objectName: "acknowledgementsButton"
                        text: qsTr("Acknowledgments")
                        onClicked: root.acknowledgementsClicked()
                    }

                    FlatButton {
                        objectName: "licenseButton"
                        text: qsTr("License Agreement")
                        onClicked: Qt.openUrlExternally(root.linkUrl)
                    }

                    FlatButton {
                        objectName: "closeButton"
                        text: qsTr("Close")
                        onClicked: popup.close()
                    }
                }
            }
        }
    }
}
