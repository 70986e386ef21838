import QtQuick
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// A mixer section over a tracks model: group M and S before the title, a header row, then one MixerTrack
// per track. The rows write the user's changes into the model's roles; the model turns them into requests.
MixerSection {
    id: root

    property var tracks: null
    property bool sectionMuted: false
    property bool sectionSolo: false
    readonly property real rowSpacing: 6
    // The drop-down list's arrow and its gaps: the instrument column is that much wider than its text, so the
    // instrument's name has the room the track's name has.
    readonly property real arrowRoom: 27
    // The columns: state 45, name 100, instrument 100 (and the arrow's room), pan 35, volume 80; the rest of the
    // width shared 5 : 5 : 2 by name, instrument and volume (taken from them alike when the panel is narrower).
    readonly property real spareWidth: Math.max(-60, width - 2 * contentMargin
                                                     - (45 + 100 + 100 + arrowRoom + 35 + 80) - 4 * rowSpacing)
    readonly property real nameWidth: 100 + spareWidth * 5 / 12
    readonly property real instrumentWidth: 100 + arrowRoom + spareWidth * 5 / 12
    readonly property real volumeWidth: 80 + spareWidth * 2 / 12
    readonly property alias trackRepeater: trackRepeater

    signal muteSectionClicked()
    signal soloSectionClicked()

    beforeTitle: [
        OutlineButton {
            objectName: "sectionMuteButton"
            text: "M"
            checked: root.sectionMuted
            controlColor: "#26a5de"
            checkedFillColor: "#26a5de"
            checkedFontColor: theme.default_bg_color
            toolTipText: qsTr("Mute entire group")
            onClicked: root.muteSectionClicked()
        },
        OutlineButton {
            objectName: "sectionSoloButton"
            text: "S"
            checked: root.sectionSolo
            controlColor: "#D3AF37"
            checkedFillColor: "#D3AF37"
            checkedFontColor: theme.default_bg_color
            toolTipText: qsTr("Solo entire group")
            onClicked: root.soloSectionClicked()
        }
    ]

    RiduTheme { id: theme }

    RowLayout {
        objectName: "header"
        Layout.fillWidth: true
        spacing: root.rowSpacing

        // The texts are the model and the widths are bound apart: a model that held the widths would be a new
        // list, and every header text made again, at each step of the panel's layout.
        Repeater {
            model: [qsTr("State"), qsTr("Track Name"), qsTr("Instrument"), qsTr("Pan"), qsTr("Volume")]

            Text {
                required property string modelData
                required property int index
                Layout.preferredWidth: [45, root.nameWidth, root.instrumentWidth, 35, root.volumeWidth][index]
                text: modelData
                color: theme.default_text_header_color
                font: theme.small_font
                elide: Text.ElideRight
            }
        }
    }

    Repeater {
        id: trackRepeater
        model: root.tracks

        MixerTrack {
            required property var model
            objectName: "mixerTrack"
            Layout.fillWidth: true
            spacing: root.rowSpacing
            nameWidth: root.nameWidth
            instrumentWidth: root.instrumentWidth
            volumeWidth: root.volumeWidth
            trackName: model.name
            muted: model.isMuted
            soloed: model.isSolo
            pan: model.pan
            volume: model.volumeScaledDb
            instrument: model.instrument
            instrumentModel: model.instrumentModel
            enableMute: true
            enableSolo: true
            muteToolTip: qsTr("Mute Track")
            soloToolTip: qsTr("Solo Track")
            onMuteClicked: model.isMuted = !model.isMuted
            onSoloClicked: model.isSolo = !model.isSolo
            onPanSet: (value) => model.pan = value
            onVolumeSet: (value) => model.volumeScaledDb = value
            onInstrumentSet: (instrumentValue) => model.instrument = instrumentValue
            Component.onCompleted: selectInstrument(model.instrument)
        }
    }
}
