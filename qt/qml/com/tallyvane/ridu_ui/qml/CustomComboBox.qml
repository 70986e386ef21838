import QtQuick
import QtQuick.Controls
import QtQuick.Window
import com.tallyvane.ridu_ui

// The drop-down list of the interface. The model may be a JS array or any list from C++ (QVariantList,
// QStringList, QList<uint> and the like) of numbers, texts or maps, or a QAbstractItemModel in a QVariant; the list is an in-window popup that is raised when it
// would leave the window.
//
// Keys of the inner box: with the list closed, Return/Enter emits enterPressed() and Space opens the
// list; Up and Down are consumed and change nothing. With the list open, Up and Down move the
// highlight, Space takes the highlighted row silently, and Return/Enter takes it and emits
// activated(currentIndex) even when nothing changed. Escape is the inner box's own.
//
// The root stays a plain Item (not a FocusScope): callers set `comboControl.focus` directly and expect
// the inner box to get the active focus.
Item {
    id: root

    property alias currentValue: combo.currentValue
    property alias currentIndex: combo.currentIndex
    property alias count: combo.count
    property alias textRole: combo.textRole
    property alias valueRole: combo.valueRole
    // What users and controllers set; the inner box shows viewModel(model).
    property var model
    property alias displayText: combo.displayText
    property alias delegate: combo.delegate
    property alias choices: listPopup
    property alias comboControl: combo
    property alias mainLabel: label
    property int minimumPopupWidth: -1
    // Not used by the control; a free slot for layouts that hold it.
    property int outerMargin: 20
    property int offsetSize: 2
    property bool isCompleted: false
    property var font: theme.default_font
    property color default_bg_color: "#1b1b1b"
    property color default_popup_bg_color: Qt.lighter("#1b1b1b", 1.8)
    // Shown, dimmed, while nothing is chosen (no entry selected, or an empty list).
    property string placeholderText: ""
    readonly property bool showingPlaceholder: placeholderText !== "" && (combo.currentIndex < 0 || combo.count === 0)

    signal activated(int index)
    signal enterPressed()

    // Index of the first row whose value-role value equals `value` (a text or a number), else -1.
    function indexOfValue(value) {
        return combo.indexOfValue(value)
    }

    function valueAt(index) {
        return combo.valueAt(index)
    }

    // Lists from C++ whose element type the view cannot walk by itself (QList<uint>, the form of the
    // controllers' beat lists, shows as an empty list) reach JavaScript as array-like sequences; the view
    // gets a plain copy of every list. Item models, counts and JS objects pass unchanged.
    function viewModel(value) {
        return Array.isArray(value) ? Array.from(value) : value
    }

    function forceActiveFocus() {
        combo.forceActiveFocus()
    }

    // Where the list goes (its y relative to the face) so that it stays on a screen. `point` is the
    // face's top-left corner, `screens` an array of {x, y, width, height}; the first screen that
    // contains the point (edges included) counts. A list that would pass that screen's bottom is raised
    // by the overflow plus 35. Returns null when no screen contains the point: the list keeps its place.
    function popupYFor(point, popupHeight, faceHeight, screens) {
        for (let i = 0; i < screens.length; ++i) {
            const s = screens[i]
            if (point.x >= s.x && point.x <= s.x + s.width && point.y >= s.y && point.y <= s.y + s.height) {
                const overlap = point.y + popupHeight - (s.y + s.height)
                return overlap > 0 ? faceHeight - 1 - overlap - 35 : faceHeight - 1
            }
        }
        return null
    }

    // The text of one row: a plain value as it is, a map's `textRole` entry, or for item models the
    // role of that name; "Undefined" when the role is missing.
    function rowText(modelData, rowModel) {
        if (!combo.textRole)
            return modelData === undefined || modelData === null ? "" : String(modelData)
        if (modelData !== undefined && modelData !== null && modelData !== "") {
            if (typeof modelData !== "object")
                return String(modelData)
            const fromMap = modelData[combo.textRole]
            if (fromMap !== undefined && fromMap !== null)
                return String(fromMap)
        }
        const fromModel = rowModel ? rowModel[combo.textRole] : undefined
        return fromModel === undefined || fromModel === null ? qsTr("Undefined") : String(fromModel)
    }

    function placeList() {
        const win = combo.Window.window
        if (!win)
            return
        const y = popupYFor(combo.mapToItem(null, 0, 0), listPopup.height, combo.height,
                            [{ x: 0, y: 0, width: win.width, height: win.height }])
        if (y !== null)
            listPopup.y = y
    }

    function takeHighlighted() {
        if (combo.highlightedIndex !== -1 && combo.highlightedIndex !== combo.currentIndex)
            combo.currentIndex = combo.highlightedIndex
    }

    implicitWidth: combo.implicitWidth
    implicitHeight: combo.implicitHeight

    Component.onCompleted: isCompleted = true

    RiduTheme { id: theme }

    SoftShadow {
        anchors.fill: combo
        horizontalOffset: root.offsetSize / 2
        verticalOffset: root.offsetSize
        radius: 8
        color: "#66000000"
    }

    ComboBox {
        id: combo

        // True while the open list is being walked with the arrow keys; the pointer clears it.
        property bool arrowSelection: false

        width: root.width
        height: root.height
        implicitHeight: 30
        model: root.viewModel(root.model)
        padding: 6
        hoverEnabled: true
        font: root.font

        onActivated: (index) => root.activated(index)

        Keys.onPressed: (event) => {
            switch (event.key) {
            case Qt.Key_Return:
            case Qt.Key_Enter:
                if (listPopup.visible) {
                    root.takeHighlighted()
                    root.activated(combo.currentIndex)
                    listPopup.close()
                } else {
                    root.enterPressed()
                }
                event.accepted = true
                break
            case Qt.Key_Space:
                if (!event.isAutoRepeat) {
                    if (listPopup.visible) {
                        root.takeHighlighted()
                        listPopup.close()
                    } else {
                        listPopup.open()
                    }
                }
                event.accepted = true
                break
            case Qt.Key_Up:
                if (listPopup.visible) {
                    combo.arrowSelection = true
                    combo.decrementCurrentIndex()
                }
                event.accepted = true
                break
            case Qt.Key_Down:
                if (listPopup.visible) {
                    combo.arrowSelection = true
                    combo.incrementCurrentIndex()
                }
                event.accepted = true
                break
            }
        }

        // The box's own release handling would toggle the list again and emit activated() a second
        // time; the presses above have already done the work.
        Keys.onReleased: (event) => {
            switch (event.key) {
            case Qt.Key_Return:
            case Qt.Key_Enter:
            case Qt.Key_Space:
            case Qt.Key_Up:
            case Qt.Key_Down:
                event.accepted = true
                break
            }
        }

        background: Rectangle {
            implicitWidth: 120
            implicitHeight: 40
            color: !combo.enabled ? Qt.lighter("#525252", 0.5)
                 : combo.pressed ? Qt.lighter(root.default_bg_color, 0.8)
                 : combo.hovered ? Qt.lighter(root.default_bg_color, 1.3)
                 : root.default_bg_color

            BasicBevel {}
        }

        contentItem: Item {
            Text {
                id: label
                x: 8 - combo.leftPadding
                width: combo.width - arrow.width - 15
                height: parent.height
                text: root.showingPlaceholder ? root.placeholderText : combo.displayText
                font: combo.font
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: !combo.enabled || root.showingPlaceholder ? "gray" : combo.pressed ? "silver" : "white"
            }
        }

        indicator: Canvas {
            id: arrow
            // Inside the padding at the right: the box's right padding also holds the arrow itself, and the text
            // ends before this place.
            x: combo.width - width - combo.padding
            y: (combo.height - height) / 2
            width: 12
            height: 8
            contextType: "2d"

            property color fillColor: !combo.enabled ? "gray" : combo.pressed ? "silver" : "white"
            onFillColorChanged: requestPaint()

            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.moveTo(0, 0)
                ctx.lineTo(width, 0)
                ctx.lineTo(width / 2, height)
                ctx.closePath()
                ctx.fillStyle = fillColor
                ctx.fill()
            }
        }

        delegate: ItemDelegate {
            id: row

            required property int index
            required property var model
            readonly property string rowText: root.rowText(row.model.modelData, row.model)

            text: rowText

            width: ListView.view ? ListView.view.width : implicitWidth
            height: 40
            padding: 0
            highlighted: combo.highlightedIndex === index
            hoverEnabled: true
            onHoveredChanged: if (hovered) combo.arrowSelection = false

            // Placed by the delegate over the whole row; the paddings keep the text 5 from the left and
            // make it 10 narrower than the row.
            contentItem: Text {
                id: rowLabel
                leftPadding: 5
                rightPadding: 5
                text: row.rowText
                font: combo.font
                color: "white"
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }

            background: Rectangle {
                color: row.highlighted || (row.hovered && !combo.arrowSelection)
                       ? Qt.lighter(root.default_popup_bg_color, 1.3) : root.default_popup_bg_color
            }

            RiduToolTip {
                text: row.rowText
                visible: row.hovered && rowLabel.truncated
                delay: 1000
                timeout: 5000
            }
        }

        popup: Popup {
            id: listPopup

            y: combo.height - 1
            width: Math.max(combo.width, root.minimumPopupWidth)
            height: Math.min(listContent.implicitHeight + topPadding + bottomPadding,
                             combo.Screen.height > 0 ? combo.Screen.height / 2 : Number.MAX_VALUE,
                             combo.Window.height > 0 ? combo.Window.height - 12 : Number.MAX_VALUE)
            padding: 1
            // Margins of 0 or more keep the list inside the window.
            topMargin: 6
            bottomMargin: 6
            // The keys stay with the box.
            focus: false

            onAboutToShow: root.placeList()
            onOpened: Qt.callLater(root.placeList)

            contentItem: Item {
                id: listContent
                implicitHeight: list.contentHeight

                ListView {
                    id: list
                    anchors.fill: parent
                    clip: true
                    focus: false
                    model: combo.delegateModel
                    currentIndex: combo.highlightedIndex
                    highlightMoveDuration: 0
                    boundsBehavior: Flickable.StopAtBounds
                }

                Rectangle {
                    id: scrollHandle
                    readonly property real travel: list.height - height
                    x: list.width - width
                    y: list.visibleArea.yPosition * list.height
                    width: 10
                    height: list.visibleArea.heightRatio * list.height
                    color: "#69696a"
                    visible: list.visibleArea.heightRatio < 1

                    MouseArea {
                        property real grabY: 0
                        anchors.fill: parent
                        onPressed: (mouse) => grabY = mouse.y
                        onPositionChanged: (mouse) => {
                            if (!pressed || scrollHandle.travel <= 0)
                                return
                            const top = Math.max(0, Math.min(scrollHandle.travel,
                                                             scrollHandle.y + mouse.y - grabY))
                            list.contentY = list.originY
                                    + top / scrollHandle.travel * (list.contentHeight - list.height)
                        }
                    }
                }
            }

            background: Rectangle {
                color: root.default_bg_color

                BasicBevel {}
            }
        }

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 2
            border.color: theme.default_selected_color_intense
            opacity: 0.7
            visible: combo.activeFocus
        }
    }
}
