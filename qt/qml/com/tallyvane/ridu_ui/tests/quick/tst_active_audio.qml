import QtQuick
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 500
    height: 400

    Component {
        id: delegateComponent
        ActiveAudioDelegate {
            width: 300
            height: 40
        }
    }

    Component {
        id: listComponent
        ActiveAudioList {
            width: 300
            height: 200
            // "id" cannot be a ListElement role name: the rows are appended.
            model: ListModel {
                Component.onCompleted: {
                    append({ id: 7, name: "Rain", isPlaying: true, duration: 125, progress: 0.5, isPinned: false })
                    append({ id: 8, name: "", isPlaying: false, duration: 0, progress: 0, isPinned: false })
                }
            }
        }
    }

    TestCase {
        name: "ActiveAudio"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
        }

        function test_formatTime_data() {
            return [
                { tag: "minutes and seconds", time: 187, text: "3:07" },
                { tag: "under a minute", time: 9.9, text: "0:09" },
                { tag: "zero", time: 0, text: "0:00" },
                { tag: "an hour", time: 3600, text: "60:00" },
            ]
        }

        function test_formatTime(data) {
            const row = createTemporaryObject(delegateComponent, root)
            compare(row.formatTime(data.time), data.text)
        }

        function test_seekSnapsNearTheEnds_data() {
            return [
                { tag: "under a second from the start", duration: 100, p: 0.005, expected: 0 },
                { tag: "under a second from the end", duration: 100, p: 0.995, expected: 1 },
                { tag: "inside", duration: 100, p: 0.25, expected: 0.25 },
            ]
        }

        function test_seekSnapsNearTheEnds(data) {
            const entry = { id: 3, name: "Bell", isPlaying: true, duration: data.duration, progress: 0, isPinned: false }
            const row = createTemporaryObject(delegateComponent, root, { row: entry })
            let positions = []
            row.setPosition.connect((playerId, position) => positions.push([playerId, position]))
            row.seekTo(data.p)
            compare(positions, [[3, data.expected]])
        }

        function test_noSeekWithoutDuration() {
            const row = createTemporaryObject(delegateComponent, root,
                                              { row: { id: 3, name: "", isPlaying: false, duration: 0 } })
            let positions = 0
            row.setPosition.connect(() => positions++)
            row.seekTo(0.5)
            compare(positions, 0)
            compare(findChild(row, "timeText").text, "0:00 / 0:00")
            compare(findChild(row, "nameText").text, "Name not set")
        }

        function test_playAndStopSignals() {
            const entry = { id: 4, name: "Bell", isPlaying: false, duration: 10 }
            const row = createTemporaryObject(delegateComponent, root, { row: entry })
            let calls = []
            row.playTrack.connect(id => calls.push("play " + id))
            row.stopTrack.connect((id, urgent) => calls.push("stop " + id + " " + urgent))
            row.toggleIsPlaying()
            row.row = { id: 4, name: "Bell", isPlaying: true, duration: 10 }
            row.toggleIsPlaying()
            compare(calls, ["play 4", "stop 4 false"])
        }

        function test_pinTogglesTheRowAndTheOverlay() {
            const entry = { id: 5, name: "Bell", isPlaying: false, duration: 10, isPinned: false }
            const row = createTemporaryObject(delegateComponent, root, { row: entry })
            verify(findChild(row, "pinOverlay").visible)
            mouseClick(findChild(row, "pinArea"))
            verify(!findChild(row, "pinOverlay").visible)
            compare(findChild(row, "pinIcon").source.toString(), "qrc:/images/keep.svg")
        }

        function test_listShowsItsRows() {
            const list = createTemporaryObject(listComponent, root)
            verify(list)
            const view = findChild(list, "list")
            tryVerify(() => view.itemAtIndex(1) !== null)
            compare(findChild(view.itemAtIndex(0), "nameText").text, "Rain")
            compare(findChild(view.itemAtIndex(0), "timeText").text, "1:02 / 2:05")
            compare(findChild(view.itemAtIndex(1), "nameText").text, "Name not set")

            // The rows write the pin and a seek back to the model.
            const first = view.itemAtIndex(0)
            mouseClick(findChild(first, "pinArea"))
            compare(list.model.get(0).isPinned, true)
            let positions = []
            list.setPosition.connect((playerId, position) => positions.push([playerId, position]))
            first.seekTo(0.2)
            compare(list.model.get(0).progress, 0.2)
            compare(positions, [[7, 0.2]])
            compare(findChild(first, "timeText").text, "0:25 / 2:05")
        }
    }
}
