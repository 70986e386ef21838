import QtQuick
import com.tallyvane.ridu_ui

// A slider for volumes. A position s (0 < s <= 1) stands for 25 × ln(s) decibels and a figure d for the
// position exp(d / 25): `from` shows -80 dB, `to` 0 dB and the mark -6 dB. The editor shows and takes
// decibels. Users may override every setting.
RiduCustomSlider {
    id: root

    sliderStep: 0.01
    from: 0.04076220398
    to: 1.0
    showZeroMark: true
    zeroMark: 0.7866278611
    customDisplayFunction: function(value) { return (25.0 * Math.log(value)).toFixed(3) }
    customInvertFunction: function(text) { return Math.exp(parseFloat(text) / 25.0) }

    RiduToolTip {
        objectName: "volumeToolTip"
        text: qsTr("Value: %1 dB").arg((25.0 * Math.log(root.value)).toFixed(1))
        visible: root.hovered || root.isFocused
        delay: 500
    }
}
