import QtQuick
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: meterComponent
        // 8 segments on a 204-wide bar: spacing max(ceil(0.8), ceil(204 / 8 * 0.05)) = 2, slots 23.5 wide.
        VolumeIndicatorSegmented { width: 204 + 4 + 35 + 5 }
    }

    Component {
        id: waitComponent
        WaitIndicator {}
    }

    Component {
        id: progressComponent
        FlatProgressBar { width: 300 }
    }

    TestCase {
        name: "Indicators"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
        }

        function litWidths(meter) {
            const widths = []
            for (let i = 0; i < meter.segments; ++i)
                widths.push(meter.litWidth(i))
            return widths
        }

        function test_meter_data() {
            return [
                { tag: "silence", value: 0, label: "-\u221E dB", full: 0, partial: false },
                { tag: "half", value: 0.5, label: "-6 dB", full: 6, partial: true },
                { tag: "full scale", value: 1.0, label: "0 dB", full: 8, partial: false },
                { tag: "above full scale", value: 2.0, label: "6 dB", full: 8, partial: false },
                { tag: "negative", value: -1, label: "-\u221E dB", full: 0, partial: false },
                { tag: "not a number", value: NaN, label: "-\u221E dB", full: 0, partial: false },
                { tag: "infinite", value: Infinity, label: "-\u221E dB", full: 0, partial: false },
                { tag: "quiet", value: 0.001, label: "-60 dB", full: 0, partial: true },
            ]
        }

        function test_meter(data) {
            const meter = createTemporaryObject(meterComponent, root, { value: data.value })
            compare(meter.spacing, 2)
            const slot = meter.slotWidth
            fuzzyCompare(slot, 23.5, 0.01)
            compare(meter.levelText, data.label)
            const widths = litWidths(meter)
            for (let i = 0; i < widths.length; ++i) {
                verify(!isNaN(widths[i]), "segment " + i)
                verify(widths[i] >= 0 && widths[i] <= slot, "segment " + i + " is " + widths[i])
                if (i < data.full)
                    compare(widths[i], slot, "segment " + i)
                else if (i === data.full && data.partial)
                    verify(widths[i] > 0 && widths[i] < slot, "segment " + i + " is " + widths[i])
                else
                    compare(widths[i], 0, "segment " + i)
            }
        }

        function test_meterLabelRoundsHalvesUp() {
            const meter = createTemporaryObject(meterComponent, root)
            meter.value = Math.pow(10, -6.5 / 20)
            compare(meter.levelText, "-6 dB")
            meter.value = Math.pow(10, -6.6 / 20)
            compare(meter.levelText, "-7 dB")
        }

        function test_meterDisplayFraction_data() {
            return [
                { tag: "1.0", value: 1.0, fill: 1.0 },
                { tag: "0.5", value: 0.5, fill: 0.786 },
                { tag: "0.1", value: 0.1, fill: 0.449 },
                { tag: "0.01", value: 0.01, fill: 0.202 },
                { tag: "0.001", value: 0.001, fill: 0.091 },
                { tag: "0", value: 0, fill: 0 },
            ]
        }

        function test_meterDisplayFraction(data) {
            const meter = createTemporaryObject(meterComponent, root, { value: data.value })
            fuzzyCompare(meter.percentFill, data.fill, 0.001)
        }

        function test_interpolateColor() {
            const meter = createTemporaryObject(meterComponent, root)
            const middle = meter.interpolateColor(Qt.rgba(0, 0, 0, 0), Qt.rgba(1, 0.5, 0.25, 1), 0.5)
            fuzzyCompare(middle.r, 0.5, 0.01)
            fuzzyCompare(middle.g, 0.25, 0.01)
            fuzzyCompare(middle.b, 0.125, 0.01)
            fuzzyCompare(middle.a, 0.5, 0.01)
            compare(String(meter.interpolateColor("green", "lightgreen", 0)), "#008000")
        }

        function test_waitIndicatorRunsToFullAndHides() {
            let now = 1000000
            const wait = createTemporaryObject(waitComponent, root, { clock: () => now })
            verify(!wait.visible)
            wait.start(0.2)
            verify(wait.visible)
            verify(wait.timer.running)
            compare(wait.startTime, 1000000)
            compare(wait.totalTime, 0.2)
            now += 100
            wait.timer.triggered()
            fuzzyCompare(wait.progress, 0.5, 1e-9)
            fuzzyCompare(wait.angle, 180, 1e-6)
            verify(wait.visible)
            now += 150
            wait.timer.triggered()
            compare(wait.progress, 1)
            compare(wait.angle, 360)
            verify(!wait.visible)
            verify(!wait.timer.running)
        }

        function test_waitIndicatorIgnoresEmptyTimes_data() {
            return [
                { tag: "zero", time: 0 },
                { tag: "negative", time: -2 },
                { tag: "not a number", time: NaN },
            ]
        }

        function test_waitIndicatorIgnoresEmptyTimes(data) {
            const wait = createTemporaryObject(waitComponent, root)
            wait.start(data.time)
            verify(!wait.visible)
            verify(!wait.timer.running)
            compare(wait.totalTime, 10)
        }

        function test_waitIndicatorSecondStartKeepsTheFirstInstant() {
            let now = 5000
            const wait = createTemporaryObject(waitComponent, root, { clock: () => now })
            wait.start(1)
            now += 300
            wait.start(5)
            compare(wait.totalTime, 5)
            compare(wait.startTime, 5000)
            wait.timer.triggered()
            fuzzyCompare(wait.progress, 0.3 / 5, 1e-9)
            wait.stop()
            verify(!wait.visible)
            now += 1000
            wait.start(2)
            compare(wait.startTime, 6300, "a start after a stop takes a new instant")
        }

        function test_progressGlint_data() {
            return [
                { tag: "created at zero", value: 0, tip: 0, end: 0 },
                { tag: "tip not past the radius", value: 0.04, tip: 0, end: 0 },
                { tag: "half", value: 0.5, tip: 32, end: 31 / 32 },
                { tag: "full", value: 1, tip: 64, end: 63 / 64 },
            ]
        }

        function test_progressGlint(data) {
            const bar = createTemporaryObject(progressComponent, root)
            bar.value = data.value
            fuzzyCompare(bar.tipLength, data.tip, 1e-9)
            fuzzyCompare(bar.glintEnd, data.end, 1e-9)
            verify(isFinite(bar.glintEnd))
            compare(bar.implicitHeight, 12)
            compare(bar.from, 0)
            compare(bar.to, 1)
        }
    }
}
