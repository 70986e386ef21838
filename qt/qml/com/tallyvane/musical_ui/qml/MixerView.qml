import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// The mixer panel: click volume and reset (tempo scale and transposition when asked for), then one
// section per row of `mixerModel`, in a vertically scrolling area. The mixer controller sets the model
// and hears the panel's signals; the sections write their changes into the model's roles.
Item {
    id: root

    property alias mixerModel: sectionRepeater.model
    property bool showTempoScale: false
    property bool showTranspose: false
    property bool showClickVolume: true
    property double prevTempoScale: 1.0
    property int prevTranspose: 0
    property alias clickVolumeControlValueScaledDb: clickSlider.value
    property double minClickVolumeDB: -15.0
    // The first tempo-scale move is sent whatever prevTempoScale says.
    property bool tempoScaleSent: false
    readonly property alias sectionRepeater: sectionRepeater

    signal clickVolumeSet(double valueDB)
    signal tempoScaleSet(double value)
    signal transposeSet(double value)
    signal resetMixerClicked()

    function sendTempoScale(value: double) {
        if (root.tempoScaleSent && value === root.prevTempoScale)
            return
        root.tempoScaleSent = true
        root.prevTempoScale = value
        root.tempoScaleSet(value)
    }

    function sendTranspose(value: int) {
        if (value === root.prevTranspose)
            return
        root.prevTranspose = value
        root.transposeSet(value)
    }

    function signedText(value: int): string {
        return (value >= 0 ? "+" : "") + value
    }

    RiduTheme { id: theme }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: CustomScrollBar {
            id: scrollBar
            visible: flick.contentHeight > flick.height
        }

        ColumnLayout {
            id: content
            width: flick.width - (scrollBar.visible ? scrollBar.width : 0)
            spacing: 8

            MixerSection {
                objectName: "settingsSection"
                Layout.fillWidth: true
                title: root.showTempoScale || root.showTranspose ? qsTr("General Settings") : ""

                GridLayout {
                    Layout.fillWidth: true
                    columns: 3
                    columnSpacing: 10
                    rowSpacing: 6

                    Text {
                        objectName: "clickVolumeLabel"
                        visible: root.showClickVolume
                        text: qsTr("Click Volume")
                        color: theme.light_text_color
                        font: theme.default_font

                        HoverHandler { id: clickLabelHover }
                        RiduToolTip {
                            text: qsTr("Click volume cannot be muted")
                            visible: clickLabelHover.hovered
                            delay: 500
                        }
                    }
                    RiduCustomVolumeSlider {
                        id: clickSlider
                        objectName: "clickVolumeSlider"
                        visible: root.showClickVolume
                        Layout.preferredWidth: 160
                        value: 1.0
                        from: Math.exp(root.minClickVolumeDB / 25.0)
                        to: 1.0
                        onMoved: root.clickVolumeSet(25.0 * Math.log(value))
                    }
                    Text {
                        objectName: "clickVolumeValue"
                        visible: root.showClickVolume
                        Layout.fillWidth: true
                        text: (25.0 * Math.log(clickSlider.value)).toFixed(1) + " dB"
                        color: theme.default_text_color
                        font: theme.default_font
                    }

                    Text {
                        visible: root.showTempoScale
                        text: qsTr("Tempo Scale")
                        color: theme.light_text_color
                        font: theme.default_font
                    }
                    RiduCustomSlider {
                        id: tempoSlider
                        objectName: "tempoScaleSlider"
                        visible: root.showTempoScale
                        Layout.preferredWidth: 160
                        from: -50
                        to: 50
                        sliderStep: 1
                        stepSize: 1
                        zeroMark: 0
                        value: 0
                        onMoved: root.sendTempoScale(Math.round(value))
                    }
                    Text {
                        visible: root.showTempoScale
                        Layout.fillWidth: true
                        text: root.signedText(Math.round(tempoSlider.value)) + "%"
                        color: theme.default_text_color
                        font: theme.default_font
                    }

                    Text {
                        visible: root.showTranspose
                        text: qsTr("Transpose")
                        color: theme.light_text_color
                        font: theme.default_font
                    }
                    RiduCustomSlider {
                        id: transposeSlider
                        objectName: "transposeSlider"
                        visible: root.showTranspose
                        Layout.preferredWidth: 160
                        from: -6
                        to: 6
                        sliderStep: 1
                        stepSize: 1
                        zeroMark: 0
                        value: 0
                        onMoved: root.sendTranspose(Math.round(value))
                    }
                    Text {
                        visible: root.showTranspose
                        Layout.fillWidth: true
                        text: root.signedText(Math.round(transposeSlider.value))
                        color: theme.default_text_color
                        font: theme.default_font
                    }
                }

                FlatButton {
                    objectName: "resetMixerButton"
                    Layout.alignment: Qt.AlignRight
                    text: qsTr("Reset Mixer")
                    onClicked: root.resetMixerClicked()
                }
            }

            Repeater {
                id: sectionRepeater

                MixerSectionInstruments {
                    required property var model
                    objectName: "mixerSection"
                    Layout.fillWidth: true
                    title: model.name
                    toolTipText: model.tooltip
                    tracks: model.tracksModel
                    sectionMuted: model.isMuted
                    sectionSolo: model.isSolo
                    onMuteSectionClicked: model.isMuted = !model.isMuted
                    onSoloSectionClicked: model.isSolo = !model.isSolo
                }
            }
        }
    }
}
