import QtQuick
import QtQuick.Layouts
import com.tallyvane.ridu_ui

// The status banner of the main window: album art, song title, key, transposition, tempo, tempo scale,
// meter, the flow-control cell, the bar and beat, the MIDI and OSC lamps and the volume meter.
Rectangle {
    id: root

    property string songTitle: ""
    property string act: "TBD"
    property string scene: "TBD"
    property string key: ""
    property string transpose: ""
    property string tempo: ""
    property string tempoScale: ""
    property string meter: ""
    property string flowControlLabel: ""
    property string flowControlValue: ""
    property color flowControlBackgroundColor: "#333"
    property real volumeLevelPercent: 1
    property alias albumArtImageControl: albumArt
    property alias albumArtSource: albumArt.source
    property alias showAlbumArt: albumArt.visible
    property string measure: "0000"
    property string beat: "00"
    property color labelColor: "#959595"
    property color valueColor: "white"
    // The lamps' colours, normally the theme's off colour.
    property color midiLampColor: theme.off_indicator_color
    property color oscLampColor: theme.off_indicator_color

    signal barBeatClicked()

    // Pads a number on the left with "0" to width, one place wider when it holds a decimal point; a number
    // as wide or wider is left as it is.
    function zeroFill(value, width: int): string {
        const text = String(value)
        const wanted = text.indexOf(".") >= 0 ? width + 1 : width
        return text.length >= wanted ? text : "0".repeat(wanted - text.length) + text
    }

    function highlightMidiNotice() {
        root.midiLampColor = theme.on_indicator_color
        midiLampTimer.restart()
    }

    function highlightOscNotice() {
        root.oscLampColor = theme.on_indicator_color
        oscLampTimer.restart()
    }

    function highlightOscOutgoingNotice() {
        root.oscLampColor = "#FFD700"
        oscLampTimer.restart()
    }

    color: "#191919"
    implicitHeight: 85
    implicitWidth: 800

    RiduTheme { id: theme }

    Timer {
        id: midiLampTimer
        objectName: "midiLampTimer"
        interval: 500
        onTriggered: root.midiLampColor = theme.off_indicator_color
    }

    Timer {
        id: oscLampTimer
        objectName: "oscLampTimer"
        interval: 500
        onTriggered: root.oscLampColor = theme.off_indicator_color
    }

    RowLayout {
        objectName: "bannerRow"
        anchors.fill: parent
        anchors.margins: 5
        spacing: 12

        Image {
            id: albumArt
            objectName: "albumArt"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            Layout.alignment: Qt.AlignVCenter
            fillMode: Image.PreserveAspectFit
            visible: false
        }

        // Never narrower than its value cells, whose places are reserved for the values the player sends, so
        // every value shows whole and the bar|beat block stays put while they change. Wider banners give it
        // the room the meter does not take; a long song title is cut with an ellipsis.
        ColumnLayout {
            objectName: "bannerValues"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: Math.max(valueCells.implicitWidth, flowControlCell.implicitWidth)
            Layout.preferredWidth: Layout.minimumWidth
            clip: true
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                Text {
                    text: qsTr("Song:")
                    color: root.labelColor
                    font.pixelSize: 14
                }

                Text {
                    id: songTitleText
                    objectName: "songTitle"
                    Layout.fillWidth: true
                    text: root.songTitle
                    color: root.valueColor
                    font.pixelSize: 20
                    font.bold: true
                    elide: Text.ElideRight

                    MouseArea {
                        id: titleArea
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.NoButton
                    }

                    RiduToolTip {
                        text: root.songTitle
                        visible: titleArea.containsMouse && songTitleText.truncated
                        delay: 500
                    }
                }
            }

            Row {
                id: valueCells
                objectName: "valueCells"
                spacing: 14

                ShowBannerValue {
                    objectName: "keyCell"
                    reservedValueText: "G#m"
                    labelText: qsTr("Key:")
                    valueText: root.key
                    labelColor: root.labelColor
                    valueColor: root.valueColor
                }
                ShowBannerValue {
                    objectName: "transposeCell"
                    reservedValueText: "-24"
                    labelText: qsTr("Transpose:")
                    valueText: root.transpose
                    labelColor: root.labelColor
                    valueColor: root.valueColor
                }
                ShowBannerValue {
                    objectName: "tempoCell"
                    reservedValueText: "300"
                    labelText: qsTr("Tempo:")
                    valueText: root.tempo
                    labelColor: root.labelColor
                    valueColor: root.valueColor
                }
                ShowBannerValue {
                    objectName: "tempoScaleCell"
                    reservedValueText: "0.00"
                    labelText: qsTr("Tempo Scale:")
                    valueText: root.tempoScale
                    labelColor: root.labelColor
                    valueColor: root.valueColor
                }
                ShowBannerValue {
                    objectName: "meterCell"
                    reservedValueText: "12/16"
                    labelText: qsTr("Meter:")
                    valueText: root.meter
                    labelColor: root.labelColor
                    valueColor: root.valueColor
                }
            }

            Row {
                objectName: "actSceneGroup"
                spacing: 14
                visible: false

                ShowBannerValue {
                    labelText: qsTr("Act:")
                    valueText: root.act
                }
                ShowBannerValue {
                    labelText: qsTr("Scene:")
                    valueText: root.scene
                }
            }

            ShowBannerValue {
                id: flowControlCell
                objectName: "flowControlCell"
                labelText: root.flowControlLabel
                valueText: root.flowControlValue
                labelColor: "white"
                valueColor: root.valueColor
                backgroundColor: root.flowControlBackgroundColor
                spaceAroundText: 2
                barBackgroundOpacity: 0.7
            }
        }

        Item {
            objectName: "barBeat"
            Layout.preferredWidth: barBeatColumn.implicitWidth
            Layout.fillHeight: true

            Column {
                id: barBeatColumn
                anchors.centerIn: parent
                spacing: 0

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4

                    Text {
                        objectName: "measureText"
                        text: root.zeroFill(root.measure, 4)
                        color: root.valueColor
                        font.pixelSize: 34
                        font.family: "DejaVu Sans Mono"
                    }
                    Text {
                        text: "|"
                        color: root.labelColor
                        font.pixelSize: 34
                    }
                    Text {
                        objectName: "beatText"
                        text: root.zeroFill(root.beat, 2)
                        color: root.valueColor
                        font.pixelSize: 34
                        font.family: "DejaVu Sans Mono"
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 30

                    Text {
                        text: qsTr("Measure")
                        color: root.labelColor
                        font.pixelSize: 11
                    }
                    Text {
                        text: qsTr("Beat")
                        color: root.labelColor
                        font.pixelSize: 11
                    }
                }
            }

            MouseArea {
                objectName: "barBeatArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.barBeatClicked()
            }
        }

        // The lamps and the meter: 130 wide, less when a narrow banner needs the room for the values.
        ColumnLayout {
            objectName: "bannerMeter"
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            Layout.preferredWidth: 130
            Layout.maximumWidth: 130
            Layout.fillHeight: true
            spacing: 6

            Row {
                spacing: 12

                Text {
                    objectName: "midiLamp"
                    text: "MIDI"
                    color: root.midiLampColor
                    font.pixelSize: 12
                    font.bold: true
                }
                Text {
                    objectName: "oscLamp"
                    text: "OSC"
                    color: root.oscLampColor
                    font.pixelSize: 12
                    font.bold: true
                }
            }

            VolumeIndicatorSegmented {
                objectName: "volumeMeter"
                Layout.fillWidth: true
                segments: 10
                value: root.volumeLevelPercent
            }
        }
    }
}
