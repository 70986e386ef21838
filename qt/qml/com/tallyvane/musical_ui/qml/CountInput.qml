import QtQuick
import com.tallyvane.ridu_ui

// The count field of the vamp, repeat, transpose and tempo tools: "-" and "+" step by one within from..to and
// disable themselves at the ends; validate() clamps the typed text into the range. With `endless` (the vamp)
// 0 means endless and shows "∞": "+" from "∞" gives 1, "-" from 1 gives "∞", and text at or below 0 or not a
// number validates to "∞". Without it, text that is not a number keeps the last good count.
RecessedSpinBox {
    id: root

    property bool endless: false
    // Also validate when editing of the field finishes (the repeat validates on OK only).
    property bool validateOnEditingFinished: true
    // The count OK would send for the text as it stands (what validate() gives), for labels that follow typing.
    readonly property int pendingCount: {
        const text = String(value).trim()
        if (!/^[-+]?\d+$/.test(text))
            return endless ? 0 : intValue
        return Math.max(from, Math.min(to, parseInt(text, 10)))
    }

    // Shows count (already in range).
    function show(count: int) {
        intValue = count
        value = endless && count === 0 ? "\u221E" : String(count)
    }

    // Clamps the text into the range, shows the result and returns it.
    function validate(): int {
        const text = String(value).trim()
        if (!/^[-+]?\d+$/.test(text)) {
            show(endless ? 0 : intValue)
            return intValue
        }
        show(Math.max(from, Math.min(to, parseInt(text, 10))))
        return intValue
    }

    onIncrementValue: if (intValue < to) show(intValue + 1)
    onDecrementValue: if (intValue > from) show(intValue - 1)
    onEditingFinished: if (validateOnEditingFinished) validate()
}
