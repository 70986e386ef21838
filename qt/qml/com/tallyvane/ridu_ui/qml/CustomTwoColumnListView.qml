import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A list of rows with two columns, the model's roles `first` and `second`. A click selects a row and
// focuses the list; Up and Down stop at the ends. The highlight glides to the current row in 250 ms.
ListView {
    id: root

    property int rowHeight: 30
    property var colWidths: [root.width / 2, root.width / 2]
    property real leftSpacerWidth: 10

    // A popup-free list keeps its theme as a property, so that it is not placed among the rows.
    readonly property RiduTheme theme: RiduTheme {}

    clip: true
    activeFocusOnTab: true
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    headerPositioning: ListView.OverlayHeader
    highlightFollowsCurrentItem: true
    keyNavigationWraps: false
    highlightMoveDuration: 250
    // Otherwise the default velocity of 400 pixels a second would win over the duration.
    highlightMoveVelocity: -1

    Keys.onUpPressed: (event) => {
        if (currentIndex > 0)
            decrementCurrentIndex()
        event.accepted = true
    }
    Keys.onDownPressed: (event) => {
        if (currentIndex < count - 1)
            incrementCurrentIndex()
        event.accepted = true
    }

    Rectangle {
        objectName: "listBackground"
        parent: root
        anchors.fill: parent
        z: -1
        color: Qt.lighter(root.theme.default_bg_color, 1.25)
    }

    Rectangle {
        objectName: "focusFrame"
        parent: root
        anchors.fill: parent
        z: 2
        color: "transparent"
        border.width: 2
        border.color: root.theme.default_selected_color_intense
        opacity: 0.7
        visible: root.activeFocus
    }

    highlight: Rectangle {
        objectName: "highlight"
        width: root.currentItem ? root.currentItem.width : 0
        height: root.currentItem ? root.currentItem.height : 0
        color: root.theme.default_selected_color
    }

    delegate: Item {
        id: row

        required property int index
        required property var first
        required property var second
        readonly property bool isCurrent: ListView.isCurrentItem
        readonly property color textColor: isCurrent ? "white" : root.theme.default_text_color

        function shown(value) {
            return value === undefined || value === null ? "" : String(value)
        }

        width: ListView.view ? ListView.view.width : 125
        height: root.rowHeight

        Row {
            anchors.fill: parent

            Item {
                width: root.leftSpacerWidth
                height: parent.height
            }

            Text {
                objectName: "firstColumn"
                width: root.colWidths[0]
                height: parent.height
                text: row.shown(row.first)
                font: root.theme.default_font
                color: row.textColor
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }

            // Elided at the list's right edge at the latest.
            Text {
                objectName: "secondColumn"
                width: Math.max(0, Math.min(root.colWidths[1], row.width - root.leftSpacerWidth - root.colWidths[0]))
                height: parent.height
                text: row.shown(row.second)
                font: root.theme.default_font
                color: row.textColor
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }

        FocusHighlight {
            anchors.fill: parent
            visible: row.isCurrent && root.activeFocus
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onClicked: {
                root.currentIndex = row.index
                root.forceActiveFocus()
            }
        }
    }

    ScrollBar.vertical: CustomScrollBar {}
}
