import QtQuick 2.15

// The look of the whole interface: constant colours, fonts and sizes. Every document declares its own
// instance (RiduTheme { id: theme }); all instances are equal.
//
// Thousands of instances exist (one in nearly every control and timeline item), so an instance is a plain
// object and its colours are constants: each is written at its full precision, as Qt computes it from the
// derivation in the comment beside it (Qt.lighter and Qt.darker take the factor in percent).
QtObject {
    readonly property color default_text_color: "#a4a4a4a4a4a4"          // Qt.rgba(164 / 255, 164 / 255, 164 / 255, 1)
    readonly property color dim_text_color: "#7ea57ea57ea5"              // Qt.darker(default_text_color, 1.3)
    readonly property color default_text_header_color: "#808080808080"   // Qt.rgba(128 / 255, 128 / 255, 128 / 255, 1)
    readonly property color light_text_color: "#e8e8e8e8e8e8"            // Qt.rgba(232 / 255, 232 / 255, 232 / 255, 1)
    readonly property color tab_selected_text_color: "#ffffffffffff"     // Qt.rgba(1, 1, 1, 1)

    // The fonts set only their size and weight, so that they take the rest (family and all) from the application
    // font, as Qt.font({ pixelSize: 14 }) would. They are written attribute by attribute, which the QML compiler
    // sets without running JavaScript per instance; QML allows that only on properties that are not read-only.
    // Nothing writes to them.
    property font default_font
    default_font.pixelSize: 14
    property font small_font
    small_font.pixelSize: 11
    property font heavy_label
    heavy_label.pixelSize: 14
    heavy_label.bold: true

    // Qt.lighter(Qt.rgba(40 / 255, 40 / 255, 40 / 255, 1), 0.8)
    readonly property color default_bg_color: "#202020202020"
    readonly property color default_bg_color_popup: "#268c268c268c"      // Qt.lighter(default_bg_color, 1.2)
    readonly property color lighter_bg_color_popup: "#2e412e412e41"      // Qt.lighter(default_bg_color_popup, 1.20)
    readonly property color default_bg_unselected_color: "#18b618b618b6" // Qt.darker(default_bg_color, 1.3)
    readonly property color default_bg_hover_color: "#29c329c329c3"      // Qt.lighter(default_bg_color, 1.3)
    readonly property color light_background_color: "#1b1b1b1b1b1b"      // Qt.rgba(27 / 255, 27 / 255, 27 / 255, 1)
    readonly property color dark_background_color: "#1ac51ac51ac5"       // Qt.darker(default_bg_color, 1.2)
    readonly property color light_border_color: "#3c3c3c3c3c3c"          // Qt.rgba(60 / 255, 60 / 255, 60 / 255, 1)
    readonly property color default_selected_color: "#363636363636"      // Qt.rgba(54 / 255, 54 / 255, 54 / 255, 1)
    // Qt.lighter(Qt.rgba(38 / 255, 165 / 255, 222 / 255, 1), 0.4)
    readonly property color default_selected_color_intense: "#0f4242415925"
    // Qt.rgba(38 / 255, 165 / 255, 222 / 255, 1)
    readonly property color default_selected_color_intense_opaque: "#2626a5a5dede"
    readonly property color bevel_dark_color: "#191919191919"            // Qt.rgba(25 / 255, 25 / 255, 25 / 255, 1)
    readonly property color bevel_light_color: "#3c3c3c3c3c3c"           // Qt.rgba(60 / 255, 60 / 255, 60 / 255, 1)
    readonly property int bevel_width: 1
    readonly property color checkbox_color: "#1e1e7c7c4646"              // Qt.rgba(30 / 255, 124 / 255, 70 / 255, 1)
    readonly property color on_indicator_color: "lawngreen"
    readonly property color off_indicator_color: "dimgray"
}
