import QtQuick
import QtTest
import Qt.labs.settings
import com.tallyvane.ridu_ui
import RiduUiTestSupport

Item {
    id: root
    width: 200
    height: 100

    Component { id: spyComponent; SignalSpy {} }
    Component { id: controllerComponent; PackagerControllerStandIn {} }
    Component { id: pageComponent; PackagerWindow {} }
    Component { id: pasteComponent; TextEdit {} }

    // Readers of what the page stored, one per category.
    Component {
        id: showSettingsComponent
        Settings {
            category: "show"
            property string showName
            property string sourceDirectory
            property string destinationDirectory
            property string imageDirectory
            property string soundEffectsDirectory
            property bool advancedFeatures
            property string sfxSourceDirectory
            property string sfxDestinationDirectory
            property var files
        }
    }
    Component {
        id: sfxSettingsComponent
        Settings {
            category: "sfx"
            property string sfxSourceDirectory
            property string sfxDestinationDirectory
        }
    }
    Component {
        id: appearanceSettingsComponent
        Settings {
            category: "appearance"
            property int width
            property int height
        }
    }

    TestCase {
        name: "Packager"
        when: windowShown

        // Every page stores its fields; each test starts from the defaults.
        function init() {
            failOnWarning(/.?/)
            const show = showSettingsComponent.createObject(root)
            for (const key of ["showName", "sourceDirectory", "destinationDirectory", "imageDirectory",
                               "soundEffectsDirectory", "sfxSourceDirectory", "sfxDestinationDirectory"])
                show[key] = ""
            show.advancedFeatures = false
            show.files = []
            const sfx = sfxSettingsComponent.createObject(root)
            sfx.sfxSourceDirectory = ""
            sfx.sfxDestinationDirectory = ""
            const appearance = appearanceSettingsComponent.createObject(root)
            appearance.width = 720
            appearance.height = 625
            for (const settings of [show, sfx, appearance])
                settings.destroy()
            wait(0)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function createController(properties) {
            return createTemporaryObject(controllerComponent, root, properties || {})
        }

        // Without a transient parent, `active` tells whether the page itself has the focus.
        function createPage(controller) {
            const page = createTemporaryObject(pageComponent, root,
                                               { controller: controller || null, transientParent: null })
            verify(page)
            return page
        }

        function child(page, name) {
            const found = findChild(page.contentItem, name)
            verify(found, name)
            return found
        }

        function activate(page) {
            page.requestActivate()
            tryCompare(page, "active", true)
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_titleAndLook() {
            const page = createPage(createController())
            compare(page.title, "Show Packager 2.4.1")
            compare(page.width, 720)
            verify(page.visible)
            compare(String(page.color), String(page.theme.default_bg_color))
            compare(page.tabBar.count, 2)
            compare(page.tabBar.itemAt(0).text, "Show")
            compare(page.tabBar.itemAt(1).text, "SFX")
            compare(child(page, "showNameInput").text, "Show Name")
            compare(child(page, "sfxSourceInput").text, "SFX Source Directory (oggs)")
            const manifest = child(page, "manifestInput")
            verify(!manifest.visible)
            compare(manifest.nameFilters, ["CSV Files (*.csv)", "All files (*)"])
            compare(child(page, "packageControl").toggleText, "Package with Advanced Features")
            compare(child(page, "packageControl").fontSize, 16)
        }

        function test_pageWithoutAControllerOnlyKeepsItsFields() {
            const page = createPage(null)
            compare(page.title, "Show Packager")
            page.showName = "Spring Gala"
            mouseClick(child(page, "packageControl").button)
            compare(page.showName, "Spring Gala")
            verify(!page.resultDialog.visible)
        }

        function test_fieldsReachTheController() {
            const controller = createController()
            const page = createPage(controller)
            activate(page)
            typeText("Gala")
            compare(page.showName, "Gala")
            compare(controller.name, "Gala")
            page.sourceDirectory = "/shows/gala/midi"
            page.destinationDirectory = "/shows/out"
            page.imageDirectory = "/shows/gala/pages"
            page.soundEffectsDirectory = "/shows/gala/sfx"
            page.advancedFeatures = true
            page.sfxSourceDirectory = "/sfx/in"
            page.sfxDestinationDirectory = "/sfx/out"
            compare([controller.sourceDirectory, controller.destinationDirectory, controller.imageDirectory,
                     controller.soundEffectsDirectory, controller.advancedFeatures, controller.sfxSourceDirectory,
                     controller.sfxDestinationDirectory],
                    ["/shows/gala/midi", "/shows/out", "/shows/gala/pages", "/shows/gala/sfx", true, "/sfx/in",
                     "/sfx/out"])
        }

        function test_filesAreCopiedWhenTheControllerReportsThem() {
            const controller = createController({
                listings: { "/shows/gala/midi": ["01 Overture.mid", "02 Waltz.mid", "03 Finale.mid"] }
            })
            const page = createPage(controller)
            page.sourceDirectory = "/shows/gala/midi"
            compare(page.files, ["01 Overture.mid", "02 Waltz.mid", "03 Finale.mid"])
            compare(findChild(child(page, "midiFiles"), "fileList").count, 3)
            page.sourceDirectory = "/nowhere"
            compare(page.files, [])
        }

        function test_resultDialog_data() {
            return [
                { tag: "error", body: "Error: no source directory.", heading: "Problems Encountered",
                  width: 640, height: 480, detail: true },
                { tag: "warning", body: "Warning: no image directory.", heading: "Problems Encountered",
                  width: 640, height: 480, detail: true },
                { tag: "error inside the text", body: "3 files written\nError writing the manifest",
                  heading: "Problems Encountered", width: 640, height: 480, detail: true },
                { tag: "lower-case warning", body: "no warning about this show", heading: "Packaging Complete",
                  width: 640, height: 480, detail: true },
                { tag: "empty", body: "", heading: "Packaging Complete", width: 400, height: 100, detail: false },
            ]
        }

        function test_resultDialog(data) {
            const controller = createController()
            const page = createPage(controller)
            const dialog = page.resultDialog
            controller.messageBody = data.body
            verify(!dialog.visible)
            controller.message = true
            tryCompare(dialog, "opened", true)
            compare(dialog.heading, data.heading)
            compare(findChild(dialog.contentItem, "heading").text, data.heading)
            compare(dialog.width, data.width)
            compare(dialog.height, data.height)
            compare(findChild(dialog.contentItem, "detailBox").visible, data.detail)
            compare(findChild(dialog.contentItem, "copyButton").visible, data.detail)
            compare(findChild(dialog.contentItem, "detailText").text, data.body)
            // Centred in the window.
            compare(dialog.x + dialog.width / 2, page.width / 2)
        }

        function test_okResetsTheResult() {
            const controller = createController()
            const page = createPage(controller)
            controller.package()
            tryCompare(page.resultDialog, "opened", true)
            verify(controller.messageBody.indexOf("Error") === 0)
            mouseClick(findChild(page.resultDialog.contentItem, "resultOkButton"))
            tryCompare(page.resultDialog, "visible", false)
            compare(controller.message, false)
            compare(controller.messageBody, "")
        }

        function test_copyTakesTheWholeResult() {
            const controller = createController()
            const page = createPage(controller)
            controller.packageSfx()
            tryCompare(page.resultDialog, "opened", true)
            mouseClick(findChild(page.resultDialog.contentItem, "copyButton"))
            const target = createTemporaryObject(pasteComponent, root)
            target.paste()
            compare(target.text, "Error: no SFX source directory.\nError: no SFX destination directory.")
        }

        function test_packageButtonsCallTheController() {
            const controller = createController({ listings: { "/in": ["a.mid", "b.mid"] } })
            const page = createPage(controller)
            page.showName = "Gala"
            page.sourceDirectory = "/in"
            page.destinationDirectory = "/out"
            page.imageDirectory = "/img"
            mouseClick(child(page, "packageControl").button)
            tryCompare(page.resultDialog, "opened", true)
            compare(page.resultDialog.heading, "Packaging Complete")
            compare(controller.lastPackage, ["/out/Gala/a.mid", "/out/Gala/b.mid"])
            mouseClick(findChild(page.resultDialog.contentItem, "resultOkButton"))
            tryCompare(page.resultDialog, "visible", false)

            page.tabBar.currentIndex = 1
            page.sfxSourceDirectory = "/sfx/in"
            page.sfxDestinationDirectory = "/sfx/out"
            mouseClick(child(page, "packageSfxButton"))
            tryCompare(page.resultDialog, "opened", true)
            compare(controller.lastPackage, ["/sfx/out/manifest.json"])
        }

        function showStops(page) {
            const input = (name) => child(page, name)
            return [input("showNameInput").field, input("sourceInput").field, input("sourceInput").button,
                    input("destinationInput").field, input("destinationInput").button, input("imageInput").field,
                    input("imageInput").button, input("soundEffectsInput").field, input("soundEffectsInput").button,
                    input("packageControl").button, input("packageControl").toggle]
        }

        function test_tabWalksTheShowTab_data() {
            return [
                { tag: "tab", key: Qt.Key_Tab, modifiers: Qt.NoModifier, step: 1 },
                { tag: "shift tab", key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier, step: -1 },
            ]
        }

        function test_tabWalksTheShowTab(data) {
            const page = createPage(createController())
            activate(page)
            const stops = showStops(page)
            verify(stops[0].activeFocus)
            let at = 0
            for (let i = 0; i < stops.length; ++i) {
                keyClick(data.key, data.modifiers)
                at = (at + data.step + stops.length) % stops.length
                verify(stops[at].activeFocus, "stop " + at)
            }
            verify(stops[0].activeFocus)
        }

        function test_tabDoesNothingElsewhere() {
            const page = createPage(createController())
            activate(page)
            const list = findChild(child(page, "midiFiles"), "fileList")
            list.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(list.activeFocus)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(list.activeFocus)
        }

        function test_settingsAreKeptAndRestored() {
            let page = createPage(createController())
            page.showName = "Winter Revue"
            page.sourceDirectory = "/revue/midi"
            page.destinationDirectory = "/revue/out"
            page.imageDirectory = "/revue/pages"
            page.soundEffectsDirectory = "/revue/sfx"
            page.advancedFeatures = true
            page.sfxSourceDirectory = "/revue/sfx/ogg"
            page.sfxDestinationDirectory = "/revue/sfx/out"
            page.files = ["one.mid", "two.mid"]
            page.height = 640
            page.destroy()
            wait(0)

            const show = createTemporaryObject(showSettingsComponent, root)
            compare([show.showName, show.sourceDirectory, show.destinationDirectory, show.imageDirectory,
                     show.soundEffectsDirectory, show.advancedFeatures, show.sfxSourceDirectory,
                     show.sfxDestinationDirectory],
                    ["Winter Revue", "/revue/midi", "/revue/out", "/revue/pages", "/revue/sfx", true,
                     "/revue/sfx/ogg", "/revue/sfx/out"])
            compare(show.files, ["one.mid", "two.mid"])
            const sfx = createTemporaryObject(sfxSettingsComponent, root)
            compare([sfx.sfxSourceDirectory, sfx.sfxDestinationDirectory], ["/revue/sfx/ogg", "/revue/sfx/out"])
            const appearance = createTemporaryObject(appearanceSettingsComponent, root)
            compare(appearance.height, 640)
            compare(appearance.width, 720)

            page = createPage(null)
            compare(page.showName, "Winter Revue")
            compare(page.sourceDirectory, "/revue/midi")
            compare(page.soundEffectsDirectory, "/revue/sfx")
            verify(page.advancedFeatures)
            compare(page.sfxDestinationDirectory, "/revue/sfx/out")
            compare(page.files, ["one.mid", "two.mid"])
            compare(page.height, 640)
        }
    }
}
