import QtQuick
import com.tallyvane.ridu_ui

// The score pages of the show: imageListModel holds the pages as image URLs in page order; currentIndex is
// the page shown (-1 or beyond the list: an empty page). Turning pages is the score view controller's,
// which this window does not have yet.
Item {
    id: root

    property var imageListModel: null
    property alias imageList: root.imageListModel
    property int currentIndex: 0
    property bool twoUpMode: false
    property string currentImage1: pageSource(currentIndex)
    property string currentImage2: twoUpMode ? pageSource(currentIndex + 1) : ""

    signal pageChanged(int value)

    function pageSource(index: int): string {
        if (!imageListModel || index < 0 || index >= imageListModel.length)
            return ""
        return imageListModel[index]
    }

    RiduTheme { id: theme }

    Rectangle {
        anchors.fill: parent
        color: theme.dark_background_color
    }

    Row {
        anchors.centerIn: parent
        spacing: 10

        Image {
            objectName: "page1"
            source: root.currentImage1
            height: root.height - 20
            fillMode: Image.PreserveAspectFit
        }
        Image {
            objectName: "page2"
            source: root.currentImage2
            visible: root.twoUpMode
            height: root.height - 20
            fillMode: Image.PreserveAspectFit
        }
    }
}
