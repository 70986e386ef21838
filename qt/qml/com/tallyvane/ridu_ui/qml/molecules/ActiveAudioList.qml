import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// A list of running audio players, one ActiveAudioDelegate per row by default. Its model offers the row roles
// that the delegate reads and two invokable operations, playTrack(int playerId) and
// stopTrack(int playerId, bool isUrgent), which the default delegate calls; seeks leave as setPosition.
Item {
    id: root

    property alias model: list.model
    property Item background: defaultBackground
    property RiduTheme theme: RiduTheme {}
    property Component delegate: defaultDelegate

    signal setPosition(int playerId, real position)

    implicitWidth: 200
    implicitHeight: 300

    Rectangle {
        id: defaultBackground
        objectName: "background"
        anchors.fill: parent
        color: root.theme.default_bg_color
        visible: root.background === defaultBackground
    }

    Component {
        id: defaultDelegate

        ActiveAudioDelegate {
            // The view's row object, from the delegate's context.
            row: model
            width: list.width - (scrollBar.visible ? scrollBar.width : 0)
            height: 40
            theme: root.theme
            onPlayTrack: (playerId) => list.model.playTrack(playerId)
            onStopTrack: (playerId, isUrgent) => list.model.stopTrack(playerId, isUrgent)
            onSetPosition: (playerId, position) => root.setPosition(playerId, position)
        }
    }

    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        spacing: 5
        clip: true
        delegate: root.delegate

        ScrollBar.vertical: CustomScrollBar { id: scrollBar }
    }
}
