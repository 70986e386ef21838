import QtQuick
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// One track row of the mixer: mute and solo, the name, the instrument, pan and volume. It shows what its
// owner binds and sends the user's changes as signals; it never writes its own state.
//
// The instrument list sends only a choice the user made: an activation, or the index change of the list's
// Space take. Index changes while the row selects its own value or gets a list (where the box falls to -1
// and on) are kept out, and so is a choice equal to the row's `instrument`, so a rebuild of the panel never
// pins a program the song did not ask for.
Item {
    id: root

    property string trackName: ""
    property bool muted: false
    property bool soloed: false
    property real pan: 0.0
    property real volume: 1.0
    property int instrument: 0
    property var instrumentModel: null
    property bool enableMute: true
    property bool enableSolo: true
    property string muteToolTip: ""
    property string soloToolTip: ""
    // Column widths; the owner's header uses the same.
    property real stateWidth: 45
    property real nameWidth: 100
    property real instrumentWidth: 100
    property real panWidth: 35
    property real volumeWidth: 80
    property real spacing: 6
    // True while the row sets the list's index itself.
    property bool selectingOwnValue: true
    readonly property alias instrumentBox: instrumentBox

    signal instrumentSet(int instrumentValue)
    signal muteClicked()
    signal panSet(double value)
    signal soloClicked()
    signal volumeSet(double value)

    // Selects the entry of `value` (none when the list lacks it) without sending anything.
    function selectInstrument(value: int) {
        root.selectingOwnValue = true
        instrumentBox.currentIndex = instrumentBox.indexOfValue(value)
        root.selectingOwnValue = false
    }

    function offerInstrument(index: int) {
        if (root.selectingOwnValue || index < 0)
            return
        const value = instrumentBox.valueAt(index)
        if (value === undefined || value === null || Number(value) === root.instrument)
            return
        root.instrumentSet(Number(value))
    }

    implicitHeight: 32
    implicitWidth: stateWidth + nameWidth + instrumentWidth + panWidth + volumeWidth + 4 * spacing

    onInstrumentModelChanged: {
        // The box takes its new list through a binding and falls to -1 on the way; the row's own value is
        // selected again once that has settled.
        root.selectingOwnValue = true
        reselect.restart()
    }

    Timer {
        id: reselect
        interval: 0
        onTriggered: root.selectInstrument(root.instrument)
    }

    RiduTheme { id: theme }

    RowLayout {
        anchors.fill: parent
        spacing: root.spacing

        Row {
            Layout.preferredWidth: root.stateWidth
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            OutlineButton {
                objectName: "muteButton"
                text: "M"
                checked: root.muted
                enabled: root.enableMute
                toolTipText: root.muteToolTip
                onClicked: root.muteClicked()
            }
            OutlineButton {
                objectName: "soloButton"
                text: "S"
                controlColor: "#D3AF37"
                checked: root.soloed
                enabled: root.enableSolo
                toolTipText: root.soloToolTip
                onClicked: root.soloClicked()
            }
        }

        Text {
            id: nameText
            objectName: "trackName"
            Layout.preferredWidth: root.nameWidth
            Layout.alignment: Qt.AlignVCenter
            text: root.trackName
            elide: Text.ElideRight
            color: theme.light_text_color
            font: theme.default_font

            HoverHandler { id: nameHover }

            RiduToolTip {
                text: root.trackName
                visible: nameHover.hovered && nameText.truncated
                delay: 500
            }
        }

        CustomComboBox {
            id: instrumentBox
            objectName: "instrumentBox"
            Layout.preferredWidth: root.instrumentWidth
            Layout.preferredHeight: 26
            Layout.alignment: Qt.AlignVCenter
            model: root.instrumentModel
            textRole: "displayname"
            valueRole: "value"
            minimumPopupWidth: 220
            font: theme.small_font
            onActivated: (index) => root.offerInstrument(index)
            onCurrentIndexChanged: root.offerInstrument(currentIndex)
        }

        Item {
            Layout.preferredWidth: root.panWidth
            Layout.preferredHeight: 25
            Layout.alignment: Qt.AlignVCenter

            RiduCustomDial {
                objectName: "panDial"
                anchors.centerIn: parent
                value: root.pan
                onMoved: root.panSet(value)
            }
        }

        RiduCustomVolumeSlider {
            objectName: "volumeSlider"
            Layout.preferredWidth: root.volumeWidth
            Layout.alignment: Qt.AlignVCenter
            value: root.volume
            onMoved: root.volumeSet(value)
        }
    }
}
