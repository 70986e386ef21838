import QtQuick
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The large transport button. Users connect `clicked` and `pressAndHold` only; the delay button's own
// checked state and `activated` signal carry no meaning here. It takes the focus by Tab only, so that
// clicking the transport never draws a focus frame; with the focus, Return or Enter clicks it.
DelayButton {
    id: root

    property color textColor: "silver"
    property bool showText: false
    // Shadows the button's toggled() signal on purpose: callers alias this property by name.
    property bool toggled: false
    property bool colorToggledOn: false
    property bool radiant: false
    property bool showDownChevron: false
    property var imageSource
    property var toggledOnImageSource
    property alias toolTip: toolTip
    property int pressOffsetX: 2
    property int pressOffsetY: 4

    readonly property bool hasToggledOnImage: toggledOnImageSource !== undefined && toggledOnImageSource !== null
                                              && String(toggledOnImageSource) !== ""
    readonly property var shownImageSource: (toggled && hasToggledOnImage) ? toggledOnImageSource : imageSource
    readonly property real contentOpacity: enabled && !pressed ? 1.0 : 0.5

    implicitWidth: 52
    implicitHeight: 52
    padding: 0
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    font: theme.default_font

    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    RiduTheme { id: theme }

    background: Item {
        id: backdrop

        // The face's gradient, top and bottom.
        readonly property color faceTop: !root.enabled ? "#181818"
                                       : Qt.lighter(root.pressed ? Qt.lighter("#181818", 0.4)
                                                                 : root.hovered ? Qt.lighter("#181818", 0.6) : "black")
        readonly property color faceBottom: Qt.lighter(root.pressed ? Qt.lighter("#282828", 0.8) : "#222222")

        Rectangle {
            id: face
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: backdrop.faceTop }
                GradientStop { position: 1.0; color: backdrop.faceBottom }
            }
        }

        // The face in the glow's colours: each colour of its gradient in the glow's hue and saturation, the
        // lightness moved toward white by the glow's lightness. The face is grey and stays darker than
        // middle grey recoloured, where the recolouring is a straight line in the lightness, so recolouring
        // the two stops recolours every row between them.
        Rectangle {
            id: glow
            objectName: "glow"

            // Where the pulse stands, in steps of the glow timer: the hue swings 0.547 - 0.58 - 0.547 over
            // 1.6 s, the lightness 0.10 - 0.35 - 0.10 - 0.16 - 0.05 over 3.2 s.
            property int step: 0
            readonly property int stepMs: 200
            readonly property var lightnessKeys: [0.10, 0.35, 0.10, 0.16, 0.05]
            property real hue: along([0.547, 0.58], step * stepMs)
            property real saturation: 0.87
            property real lightness: along(lightnessKeys, step * stepMs)

            // The value at time t on a loop of keys 800 ms apart, straight lines between them.
            function along(keys, t: real): real {
                const at = (t / 800) % keys.length
                const i = Math.floor(at)
                const a = keys[i]
                const b = keys[(i + 1) % keys.length]
                return a + (b - a) * (at - i)
            }

            function colorize(color: color): color {
                const own = color.hslLightness
                return Qt.hsla(hue, saturation, own + ((lightness >= 0 ? 1 : 0) - own) * Math.abs(lightness), color.a)
            }

            anchors.fill: face
            visible: root.radiant && root.enabled
            gradient: Gradient {
                GradientStop { position: 0.0; color: glow.colorize(backdrop.faceTop) }
                GradientStop { position: 1.0; color: glow.colorize(backdrop.faceBottom) }
            }

            // A few steps a second instead of an animation: each step redraws the window, so a per-frame
            // pulse would keep it drawing at the screen's full rate for as long as the button glows. The
            // timer runs only while the glow shows.
            Timer {
                objectName: "glowTimer"
                interval: glow.stepMs
                repeat: true
                running: glow.visible
                onTriggered: glow.step = (glow.step + 1) % 16
            }
        }

        FocusHighlight {
            anchors.fill: parent
            visible: root.activeFocus
        }
    }

    contentItem: Item {
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width

            Item {
                width: parent.width
                height: 22

                Image {
                    id: icon
                    objectName: "icon"
                    x: (parent.width - width) / 2 + (root.pressed ? root.pressOffsetX : 0)
                    y: root.pressed ? root.pressOffsetY : 0
                    width: 22
                    height: 22
                    fillMode: Image.PreserveAspectFit
                    source: root.shownImageSource === undefined || root.shownImageSource === null
                            ? "" : root.shownImageSource
                    opacity: root.contentOpacity
                }

                IconColorize {
                    anchors.fill: icon
                    source: icon
                    visible: root.toggled && root.colorToggledOn && root.enabled
                    hue: 0.547
                    saturation: 0.82
                    lightness: -0.3
                }
            }

            Text {
                width: parent.width
                visible: root.showText
                text: root.text
                font: theme.default_font
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                color: root.down ? Qt.lighter(root.textColor, 0.75) : root.textColor
                opacity: root.enabled ? 1.0 : 0.3
            }
        }

        Image {
            objectName: "downChevron"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: root.pressed ? root.pressOffsetX : root.pressOffsetX + 3
            anchors.bottomMargin: root.pressed ? root.pressOffsetY : root.pressOffsetY + 3
            width: 14
            height: 14
            fillMode: Image.PreserveAspectFit
            visible: root.showDownChevron
            source: root.showDownChevron ? "qrc:/images/arrow_drop_down.svg" : ""
            opacity: root.contentOpacity
        }
    }

    RiduToolTip {
        id: toolTip
        visible: root.hovered && text !== ""
        delay: 500
    }
}
