import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The tool tip of every window, declared inside the control it describes. Users set `text`, `visible` (the
// condition to show it, usually while hovered), `delay` and `timeout`, as on a ToolTip: once `visible` turns
// true the tip appears after `delay` ms, and it hides when `visible` turns false or after `timeout` ms.
// `shown` says whether it is on screen.
//
// Hundreds of controls carry one and few are ever hovered, so the popup (RiduToolTipPopup, a ToolTip) is built
// the first time `visible` turns true, against the item this object is declared in (as a ToolTip declared in
// place is) or against `parent` when that is set.
QtObject {
    id: root

    property string text: ""
    property bool visible: false
    property int delay: 0
    property int timeout: -1
    property Item parent: null
    readonly property bool shown: popup !== null && popup.visible

    // Null until the tip is first asked to show.
    property ToolTip popup: null
    // Not before this object is complete, when its enclosing item is known.
    property bool complete: false

    function buildPopup() {
        if (popup !== null || !visible || !complete)
            return
        const made = Qt.createComponent("RiduToolTipPopup.qml").createObject(root)
        const enclosing = ObjectTree.enclosingItem(root)
        made.parent = Qt.binding(() => root.parent !== null ? root.parent : enclosing)
        made.text = Qt.binding(() => root.text)
        made.delay = Qt.binding(() => root.delay)
        made.timeout = Qt.binding(() => root.timeout)
        // Last, so that the popup knows its delay when it first hears it should show.
        made.visible = Qt.binding(() => root.visible)
        popup = made
    }

    onVisibleChanged: buildPopup()
    Component.onCompleted: {
        complete = true
        // A tip shown from the start waits for the event loop: the document may not be in its window yet, and a
        // popup that is told to show before its parent has a window stays hidden.
        if (visible)
            Qt.callLater(buildPopup)
    }
}
