import QtQuick
import QtTest
import com.tallyvane.musical_ui

Item {
    id: window
    width: 800
    height: 600

    // A page ten pixels wide and a hundred high, and a square one.
    readonly property string narrowPng: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAoAAABkCAIAAAAwrjbAAAAAIklEQVR4nO3JMQEAAAwCIPuX1gYrMHhJT9Faa6211lr/6AFMa6zu8X6tigAAAABJRU5ErkJggg=="
    readonly property string squarePng: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAGQAAABkCAIAAAD/gAIDAAAAtUlEQVR4nO3QwQkAIBDAMN+3/1CO5Qp+pAiBDlCy9owuW/nBR8GCBSsPFixYebBgwcqDBQtWHixYsPJgwYKVBwsWrDxYsGDlwYIFKw8WLFh5sGDByoMFC1YeLFiw8mDBgpUHCxasPFiwYOXBggUrDxYsWHmwYMHKgwULVh4sWLDyYMGClQcLFqw8WLBg5cGCBSsPFixYebBgwcqDBQtWHixYsPJgwYKVBwsWrDxYsGDlwYL1pgOgEZOwfEx8zAAAAABJRU5ErkJggg=="

    Component {
        id: viewComponent
        ScoreView {
            width: 600
            height: 400
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "ScoreView"
        when: windowShown

        function findByName(parent, name) {
            const children = parent.data !== undefined ? parent.data : []
            for (let i = 0; i < children.length; ++i) {
                if (children[i].objectName === name)
                    return children[i]
                const found = findByName(children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function makeView(properties) {
            const view = createTemporaryObject(viewComponent, window, properties)
            verify(view)
            return view
        }

        function pages(n) {
            const list = []
            for (let i = 0; i < n; ++i)
                list.push("data:image/png;base64,page" + (i + 1))
            return list
        }

        function test_twoPageModeFacesEvenPagesWithTheNextOddOne_data() {
            return [
                { tag: "first page alone on the right", index: 0, left: -1, right: 0 },
                { tag: "odd index on the left", index: 1, left: 1, right: 2 },
                { tag: "even index on the right", index: 2, left: 1, right: 2 },
                { tag: "odd index further on", index: 5, left: 5, right: 6 },
            ]
        }

        function test_twoPageModeFacesEvenPagesWithTheNextOddOne(data) {
            const view = makeView({ imageListModel: pages(7), twoUpMode: true, currentIndex: data.index })
            compare(view.firstIndex, data.left)
            compare(view.secondIndex, data.right)
            compare(view.currentImage1, data.left >= 0 ? "data:image/png;base64,page" + (data.left + 1) : "")
            compare(view.currentImage2, "data:image/png;base64,page" + (data.right + 1))
            view.twoUpMode = false
            compare(view.currentImage1, "data:image/png;base64,page" + (data.index + 1))
            compare(view.currentImage2, "")
        }

        function test_previousAndNextClampAndAlwaysEmit() {
            const view = makeView({ imageListModel: pages(3) })
            const spy = createTemporaryObject(spyComponent, window, { target: view, signalName: "pageChanged" })
            const previous = findByName(view, "previousButton")
            const next = findByName(view, "nextButton")

            previous.clicked()
            compare(view.currentIndex, 0)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 1)

            next.clicked()
            next.clicked()
            next.clicked()
            compare(view.currentIndex, 2)
            compare(spy.count, 4)
            compare(spy.signalArguments[3][0], 3)

            view.twoUpMode = true
            previous.clicked()
            compare(view.currentIndex, 0)
            compare(spy.signalArguments[4][0], 1)
            next.clicked()
            compare(view.currentIndex, 2)
            compare(spy.signalArguments[5][0], 3)
        }

        function test_nextWithoutAListDoesNothing() {
            const view = makeView({})
            const spy = createTemporaryObject(spyComponent, window, { target: view, signalName: "pageChanged" })
            findByName(view, "nextButton").clicked()
            compare(spy.count, 0)
            compare(view.currentIndex, 0)
        }

        function test_anIndexSetFromOutsideEmitsNothing() {
            const view = makeView({ imageListModel: pages(3) })
            const spy = createTemporaryObject(spyComponent, window, { target: view, signalName: "pageChanged" })
            view.currentIndex = 2
            compare(spy.count, 0)
            compare(findByName(view, "caption").text, "Page 3 of 3")
        }

        function test_captionTellsNoScoreFromAnEmptyOne() {
            const view = makeView({})
            const caption = findByName(view, "caption")
            compare(caption.text, "No Score")
            view.imageListModel = []
            compare(caption.text, "Page 1 of 0")
            view.imageListModel = pages(7)
            compare(caption.text, "Page 1 of 7")
            view.imageListModel = null
            compare(caption.text, "No Score")
        }

        function test_modeButtonNamesTheOtherMode() {
            const view = makeView({ imageListModel: pages(2) })
            const mode = findByName(view, "modeButton")
            compare(mode.text, "Double Page")
            mode.clicked()
            verify(view.twoUpMode)
            compare(mode.text, "Single Page")
            mode.clicked()
            verify(!view.twoUpMode)
        }

        function test_pagesLoadAndShow() {
            const view = makeView({ imageListModel: [window.squarePng, window.narrowPng] })
            const slot1 = findByName(view, "pageSlot1")
            const front = findByName(slot1, "front")
            tryCompare(front, "status", Image.Ready)
            compare(String(front.source), window.squarePng)
            view.currentIndex = 1
            tryCompare(front, "source", window.narrowPng)
            tryCompare(front, "status", Image.Ready)
            verify(!findByName(slot1, "back").visible)
        }

        function test_contentWidthTrimsTheBlankMargins_data() {
            return [
                { tag: "no image, single", png: "", twoUp: false },
                { tag: "narrow page, single", png: "narrow", twoUp: false },
                { tag: "narrow page, two pages", png: "narrow", twoUp: true },
            ]
        }

        function test_contentWidthTrimsTheBlankMargins(data) {
            const list = data.png === "" ? [] : [window.narrowPng, window.narrowPng]
            const view = makeView({ imageListModel: list, twoUpMode: data.twoUp, currentIndex: data.twoUp ? 1 : 0 })
            if (data.png !== "")
                tryCompare(findByName(findByName(view, "pageSlot1"), "front"), "status", Image.Ready)
            const w = view.viewWidth / (data.twoUp ? 2 : 1)
            const gap = data.twoUp ? 5 : 0
            const r = view.fillRatio
            if (data.png === "") {
                compare(r, 1)
            } else {
                // Ten pixels wide for a hundred high, fitted into the page's height.
                const pageHeight = findByName(view, "pageArea").height
                fuzzyCompare(r, pageHeight * 0.1 / w, 0.01)
            }
            for (const z of [1, 2]) {
                view.zoom = z
                const b = (1 - r) * w * z / (data.twoUp ? 1 : 2)
                fuzzyCompare(view.contentWidth, w * z * (data.twoUp ? 2 : 1) + gap - 2 * b, 0.5)
            }
        }

        function test_zoomKeepsTheHorizontalCentre() {
            const view = makeView({ imageListModel: [] })
            // From the whole page, centred, the centre stays in the middle.
            view.zoom = 2
            fuzzyCompare(view.contentX, (view.contentWidth - view.viewWidth) / 2, 0.5)
            view.contentX = 100
            const share = (view.contentX + view.viewWidth / 2) / view.contentWidth
            view.zoom = 3
            fuzzyCompare((view.contentX + view.viewWidth / 2) / view.contentWidth, share, 0.001)
            // Back to a width that fits: the left edge returns to 0.
            view.zoom = 1
            compare(view.contentX, 0)
            // Zooming out from the far right: clamped to the content's right end.
            view.zoom = 3
            view.contentX = view.contentWidth - view.viewWidth
            view.zoom = 2
            fuzzyCompare(view.contentX + view.viewWidth, view.contentWidth, 0.5)
        }
    }
}
