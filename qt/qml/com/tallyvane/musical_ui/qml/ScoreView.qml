import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// The score pages of the show, one page or two facing pages at a time, with zoom.
//
// imageListModel holds the pages as image URLs in page order (null: the show has no score; an empty list: a
// score without pages). currentIndex is the page shown; the controller sets it from the player, which emits
// nothing. Previous and Next move by one page, or two in two-page mode, and then always emit
// pageChanged(currentIndex + 1), so that the player moves to the start of that page.
//
// Two-page mode puts the first page alone on the right, then pages 2 and 3 face each other, and so on. Each
// page slot loads a new page behind the one it shows and swaps when the new one is ready. Nothing animates:
// images load once and stay still.
Item {
    id: root

    property var imageListModel: null
    property alias imageList: root.imageListModel
    property int currentIndex: 0
    property bool twoUpMode: false
    // The left slot's page and the right slot's page (single mode: the one slot's page and none).
    readonly property int firstIndex: twoUpMode && currentIndex % 2 === 0 ? currentIndex - 1 : currentIndex
    readonly property int secondIndex: twoUpMode ? firstIndex + 1 : -1
    property string currentImage1: pageSource(firstIndex)
    property string currentImage2: twoUpMode ? pageSource(secondIndex) : ""
    readonly property bool hasList: imageListModel !== null && imageListModel !== undefined
    readonly property int pageCount: hasList ? imageListModel.length : 0
    readonly property string caption: hasList ? qsTr("Page %1 of %2").arg(currentIndex + 1).arg(pageCount)
                                              : qsTr("No Score")
    property alias zoom: zoomSlider.value
    // The share of a page's width that its image fills once ready; 1 before.
    readonly property real fillRatio: slot1.ready ? slot1.fillRatio
                                                  : (twoUpMode && slot2.ready ? slot2.fillRatio : 1)
    readonly property real contentWidth: pageArea.contentWidth
    property alias contentX: pageArea.contentX
    readonly property real viewWidth: pageArea.width

    signal pageChanged(int value)

    function pageSource(index: int): string {
        if (!hasList || index < 0 || index >= imageListModel.length)
            return ""
        return String(imageListModel[index])
    }

    function previousPage() {
        currentIndex = Math.max(0, currentIndex - (twoUpMode ? 2 : 1))
        pageChanged(currentIndex + 1)
    }

    function nextPage() {
        if (!hasList)
            return
        currentIndex = Math.min(pageCount - 1, currentIndex + (twoUpMode ? 2 : 1))
        pageChanged(currentIndex + 1)
    }

    // The scrollable width at zoom z: the pages, the gap between two, less the blank margins that the aspect
    // fit leaves beside the outer edges.
    function contentWidthAt(z: real): real {
        const shown = twoUpMode ? 2 : 1
        const pageWidth = pageArea.width / shown * z
        const gap = twoUpMode ? 5 : 0
        const margin = (1 - fillRatio) * pageWidth / (twoUpMode ? 1 : 2)
        return pageWidth * shown + gap - 2 * margin
    }

    // A zoom keeps the view's horizontal centre on the same share of the content.
    property real lastZoom: 1.0
    onZoomChanged: {
        const oldWidth = Math.max(1, contentWidthAt(lastZoom))
        const newWidth = contentWidthAt(zoom)
        lastZoom = zoom
        if (newWidth <= pageArea.width) {
            pageArea.contentX = 0
            return
        }
        const share = (pageArea.contentX + pageArea.width / 2) / oldWidth
        pageArea.contentX = Math.max(0, Math.min(newWidth - pageArea.width, share * newWidth - pageArea.width / 2))
    }

    // One page: the image shown and, behind it, the one that loads the next page.
    component PageSlot: Item {
        id: slot

        property string source: ""
        property int alignment: Image.AlignHCenter
        property bool pending: false
        readonly property bool ready: front.status === Image.Ready
        readonly property real fillRatio: ready && front.width > 0 ? Math.min(1, front.paintedWidth / front.width) : 1

        // Mipmaps for pages too large for the scene graph's texture atlas (at most half of 4096 on a side).
        // A smaller page may land in the atlas, whose textures cannot take mipmaps once uploaded: asking for
        // them then only earns a warning and the plain filtering anyway.
        function wantsMipmap(width: real, height: real): bool {
            return width > 2048 || height > 2048
        }

        function load() {
            pending = true
            back.visible = false
            back.source = ""
            back.source = slot.source
            Qt.callLater(slot.settle)
        }
        function takeBack() {
            front.source = back.source
            back.visible = false
            pending = false
        }
        // Right after a change: swap at once when the page is there already, else show it loading on top.
        function settle() {
            if (!pending)
                return
            if (slot.source === "" || back.status === Image.Ready || back.status === Image.Error)
                takeBack()
            else
                back.visible = true
        }

        onSourceChanged: load()
        Component.onCompleted: if (source !== "") load()

        Image {
            id: front
            objectName: "front"
            anchors.fill: parent
            asynchronous: true
            cache: true
            smooth: true
            mipmap: slot.wantsMipmap(implicitWidth, implicitHeight)
            fillMode: Image.PreserveAspectFit
            horizontalAlignment: slot.alignment
        }
        Image {
            id: back
            objectName: "back"
            anchors.fill: parent
            visible: false
            asynchronous: true
            cache: true
            smooth: true
            mipmap: slot.wantsMipmap(implicitWidth, implicitHeight)
            fillMode: Image.PreserveAspectFit
            horizontalAlignment: slot.alignment
            onStatusChanged: {
                if (slot.pending && (status === Image.Ready || status === Image.Error))
                    slot.takeBack()
            }
        }
    }

    RiduTheme { id: theme }

    Rectangle {
        anchors.fill: parent
        color: theme.dark_background_color
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Layout.topMargin: 6
            spacing: 8

            FlatButton {
                objectName: "previousButton"
                text: qsTr("Previous")
                onClicked: root.previousPage()
            }
            FlatButton {
                objectName: "nextButton"
                text: qsTr("Next")
                onClicked: root.nextPage()
            }
            FlatButton {
                objectName: "modeButton"
                text: root.twoUpMode ? qsTr("Single Page") : qsTr("Double Page")
                onClicked: root.twoUpMode = !root.twoUpMode
            }
            Text {
                objectName: "caption"
                text: root.caption
                color: theme.default_text_color
                font: theme.default_font
                Layout.leftMargin: 10
            }
            Item { Layout.fillWidth: true }
            Text {
                text: qsTr("Zoom")
                color: theme.default_text_color
                font: theme.default_font
            }
            RiduCustomSlider {
                id: zoomSlider
                objectName: "zoomSlider"
                from: 1.0
                to: 3.0
                stepSize: 0.01
                step: 0.01
                value: 1.0
                showZeroMark: false
                Layout.preferredWidth: 160
            }
        }

        Flickable {
            id: pageArea
            objectName: "pageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: root.contentWidthAt(root.zoom)
            contentHeight: height * root.zoom

            ScrollBar.horizontal: CustomScrollBar { visible: pageArea.contentWidth > pageArea.width }
            ScrollBar.vertical: CustomScrollBar { visible: pageArea.contentHeight > pageArea.height }

            Row {
                id: pages
                readonly property real pageWidth: pageArea.width / (root.twoUpMode ? 2 : 1) * root.zoom
                readonly property real margin: (1 - root.fillRatio) * pageWidth / (root.twoUpMode ? 1 : 2)
                x: -margin + Math.max(0, (pageArea.width - pageArea.contentWidth) / 2)
                spacing: root.twoUpMode ? 5 : 0

                PageSlot {
                    id: slot1
                    objectName: "pageSlot1"
                    width: pages.pageWidth
                    height: pageArea.height * root.zoom
                    source: root.currentImage1
                    alignment: root.twoUpMode ? Image.AlignRight : Image.AlignHCenter
                }
                PageSlot {
                    id: slot2
                    objectName: "pageSlot2"
                    visible: root.twoUpMode
                    width: pages.pageWidth
                    height: pageArea.height * root.zoom
                    source: root.currentImage2
                    alignment: Image.AlignLeft
                }
            }
        }
    }
}
