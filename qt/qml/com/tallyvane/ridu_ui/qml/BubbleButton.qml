import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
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
        Rectangle {
            id: face
            anchors.fill: parent
            gradient: Gradient {
                GradientStop {
                    position: 0.0
                    color: !root.enabled ? "#181818"
                         : Qt.lighter(root.pressed ? Qt.lighter("#181818", 0.4)
                                                   : root.hovered ? Qt.lighter("#181818", 0.6) : "black")
                }
                GradientStop {
                    position: 1.0
                    color: Qt.lighter(root.pressed ? Qt.lighter("#282828", 0.8) : "#222222")
                }
            }
        }

        Colorize {
            id: glow
            objectName: "glow"
            anchors.fill: face
            source: face
            visible: root.radiant && root.enabled
            hue: 0.547
            saturation: 0.87
            lightness: 0.10

            // Both glow animations run only while the glow shows: a running animation redraws the window
            // every frame, even when what it animates is hidden.
            SequentialAnimation on hue {
                objectName: "glowHueAnimation"
                loops: Animation.Infinite
                running: glow.visible
                NumberAnimation { to: 0.547; duration: 800 }
                NumberAnimation { to: 0.58; duration: 800 }
            }

            SequentialAnimation on lightness {
                objectName: "glowLightnessAnimation"
                loops: Animation.Infinite
                running: glow.visible
                NumberAnimation { to: 0.35; duration: 800 }
                NumberAnimation { to: 0.10; duration: 800 }
                NumberAnimation { to: 0.16; duration: 800 }
                NumberAnimation { to: 0.05; duration: 800 }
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

                Colorize {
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
