import QtQuick
import QtTest
import com.tallyvane.ridu_ui

Item {
    id: root
    width: 600
    height: 500

    Component { id: spyComponent; SignalSpy {} }

    // What a file chooser hands over: url values, not text.
    property url chosenFile: "file:///home/stage/My%20Shows/a.wav"
    property url chosenAccent: "file:///home/stage/Op%C3%A9ra/b.wav"
    property url chosenFolder: "file:///home/stage/My%20Shows"

    Component {
        id: formComponent
        Item {
            property alias text: text
            property alias directory: directory
            property alias file: file
            property alias display: display
            property alias area: area
            property alias packager: packageControl
            property alias plainButton: plainButton
            property int returnsReachingTheForm: 0
            width: 500
            height: 480
            Keys.onReturnPressed: returnsReachingTheForm += 1

            TextInputControl { id: text; width: 400; text: "Show Name" }
            DirectoryInputControl { id: directory; y: 60; width: 400; text: "Source Directory" }
            FileInputControl {
                id: file
                y: 130
                width: 400
                nameFilters: ["WAV Files (*.wav)", "All files (*)"]
            }
            FileDisplay { id: display; y: 180; width: 400; height: 120; text: "MIDI Files" }
            RecessedTextArea { id: area; y: 310; width: 300; height: 60; text: "first line" }
            PackageControl { id: packageControl; y: 390; width: 400; toggleText: "Advanced" }
            FlatButton { id: plainButton; y: 440; text: "plain" }
        }
    }

    TestCase {
        name: "Molecules"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function createForm() {
            const form = createTemporaryObject(formComponent, root)
            verify(form)
            return form
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_typingReportsTheEditAndKeepsTheLabel_data() {
            return [
                { tag: "text input", control: "text", label: "Show Name" },
                { tag: "directory input", control: "directory", label: "Source Directory" },
            ]
        }

        function test_typingReportsTheEditAndKeepsTheLabel(data) {
            const form = createForm()
            const control = form[data.control]
            const changes = spyOn(control, "textChanged")
            control.value = "set by code"
            compare(changes.count, 0)
            control.field.forceActiveFocus()
            typeText("Tour")
            compare(control.value, "Tour")
            compare(changes.count, 4)
            compare(control.text, data.label)
        }

        function test_textInputPassesFocusToItsField() {
            const form = createForm()
            verify(!form.text.field.activeFocus)
            form.text.forceActiveFocus()
            verify(form.text.field.activeFocus)
            form.text.field.focus = false
            form.text.hasFocus = true
            verify(form.text.field.activeFocus)
        }

        function test_moleculeDefaults() {
            const form = createForm()
            compare([form.text.spacing, form.text.fontSize], [5, 16])
            compare([form.directory.spacing, form.directory.fontSize], [10, 16])
            compare([form.file.spacing, form.file.fontSize], [10, 16])
            compare(form.directory.button.text, "Choose")
            compare(form.directory.button.width, 80)
            compare(form.file.button.width, 60)
            compare(form.file.button.height, form.file.field.parent.height)
            compare(form.text.implicitHeight,
                    findChild(form.text, "label").height + 5 + form.text.field.parent.height)
            // The directory field stops `spacing` short of the button.
            const fieldBox = form.directory.field.parent
            compare(fieldBox.x + fieldBox.width + 10, form.directory.button.x)
            // The file control's label is hidden and takes no room.
            verify(!findChild(form.file, "label").visible)
            compare(form.file.field.parent.y, 10)
            compare(String(form.text.theme.default_text_color), "#a4a4a4")
            compare(form.packager.buttonText, "Package")
            compare(form.packager.spacing, 5)
        }

        function test_folderChoiceIsDecoded_data() {
            return [
                { tag: "escaped blank", url: "file:///home/stage/My%20Shows", value: "/home/stage/My Shows" },
                { tag: "plain", url: "file:///home/stage/shows", value: "/home/stage/shows" },
                { tag: "accent", url: "file:///home/stage/Op%C3%A9ra", value: "/home/stage/Opéra" },
                { tag: "url from a chooser", url: root.chosenFolder, value: "/home/stage/My Shows" },
                { tag: "lone percent", url: "file:///home/stage/100%", value: "/home/stage/100%" },
            ]
        }

        function test_folderChoiceIsDecoded(data) {
            const form = createForm()
            const changes = spyOn(form.directory, "textChanged")
            form.directory.acceptFolder(data.url)
            compare(form.directory.value, data.value)
            compare(changes.count, 1)
            compare(form.directory.text, "Source Directory")
        }

        function test_fileChoiceKeepsEscapes_data() {
            return [
                { tag: "url from a chooser", url: root.chosenFile, value: "/home/stage/My%20Shows/a.wav" },
                { tag: "escaped text", url: "file:///home/stage/My%20Shows/a.wav",
                  value: "/home/stage/My%20Shows/a.wav" },
                { tag: "accent", url: root.chosenAccent, value: "/home/stage/Op%C3%A9ra/b.wav" },
                { tag: "lone percent", url: "file:///home/stage/100%/c.wav", value: "/home/stage/100%/c.wav" },
            ]
        }

        function test_fileChoiceKeepsEscapes(data) {
            const form = createForm()
            const changes = spyOn(form.file, "textChanged")
            form.file.acceptFile(data.url)
            compare(form.file.value, data.value)
            compare(form.file.fileUrl, Qt.resolvedUrl(data.url))
            compare(changes.count, 1)
        }

        function test_fileFieldTakesNoTyping() {
            const form = createForm()
            form.file.acceptFile("file:///tmp/cue.wav")
            form.file.field.forceActiveFocus()
            typeText("xy")
            keyClick(Qt.Key_Backspace)
            compare(form.file.value, "/tmp/cue.wav")
        }

        function test_choosersOpenFromTheirButtons_data() {
            return [
                { tag: "folder by click", control: "directory", dialog: "folderDialog", key: -1 },
                { tag: "folder by return", control: "directory", dialog: "folderDialog", key: Qt.Key_Return },
                { tag: "file by return", control: "file", dialog: "fileDialog", key: Qt.Key_Return },
            ]
        }

        function test_choosersOpenFromTheirButtons(data) {
            const form = createForm()
            const control = form[data.control]
            const dialog = findChild(control, data.dialog)
            verify(dialog)
            compare(dialog.modality, Qt.WindowModal)
            verify(!dialog.visible)
            if (data.key === -1) {
                mouseClick(control.button)
            } else {
                control.button.forceActiveFocus()
                keyClick(data.key)
            }
            tryCompare(dialog, "visible", true)
            dialog.reject()
            tryCompare(dialog, "visible", false)
            compare(form.returnsReachingTheForm, 0)
        }

        function test_fileDisplayScrollBarOnlyWhenNeeded_data() {
            const many = []
            for (let i = 0; i < 30; ++i)
                many.push("song" + i + ".mid")
            return [
                { tag: "empty", files: [], bar: false },
                { tag: "a few", files: ["overture.mid", "finale.mid"], bar: false },
                { tag: "more than fit", files: many, bar: true },
            ]
        }

        function test_fileDisplayScrollBarOnlyWhenNeeded(data) {
            const form = createForm()
            form.display.model = data.files
            const list = findChild(form.display, "fileList")
            compare(list.count, data.files.length)
            compare(findChild(form.display, "scrollBar").visible, data.bar)
            compare(form.display.value, data.files)
            const box = findChild(form.display, "listBox")
            verify(box.visible)
            compare(box.border.width, 2)
            if (data.files.length > 0)
                compare(list.itemAtIndex(0).text, data.files[0])
        }

        function test_textAreaReportsOnlyUserEdits() {
            const form = createForm()
            form.plainButton.forceActiveFocus()
            const edits = spyOn(form.area, "textEdited")
            const finished = spyOn(form.area, "editingFinished")
            form.area.text = "set by code"
            compare(edits.count, 0)
            form.area.forceActiveFocus()
            verify(form.area.editor.activeFocus)
            compare(form.area.editor.selectedText, "set by code")
            typeText("ab")
            compare(form.area.text, "ab")
            compare(edits.count, 2)
            form.plainButton.forceActiveFocus()
            compare(finished.count, 1)
        }

        function test_packageControlKeys_data() {
            return [
                { tag: "return on the button", focus: "button", key: Qt.Key_Return, clicks: 1, toggled: false },
                { tag: "enter on the button", focus: "button", key: Qt.Key_Enter, clicks: 1, toggled: false },
                { tag: "space on the button", focus: "button", key: Qt.Key_Space, clicks: 1, toggled: false },
                { tag: "return on the switch", focus: "toggle", key: Qt.Key_Return, clicks: 0, toggled: true },
                { tag: "space on the switch", focus: "toggle", key: Qt.Key_Space, clicks: 0, toggled: true },
            ]
        }

        function test_packageControlKeys(data) {
            const form = createForm()
            const clicks = spyOn(form.packager, "clicked")
            verify(!form.packager.toggled)
            form.packager[data.focus].forceActiveFocus()
            keyClick(data.key)
            compare(clicks.count, data.clicks)
            compare(form.packager.toggled, data.toggled)
            compare(form.returnsReachingTheForm, 0)
        }

        function test_packageSwitchGrowsWithFocus() {
            const form = createForm()
            compare(form.packager.toggle.scale, 0.65)
            form.packager.toggle.forceActiveFocus()
            compare(form.packager.toggle.scale, 0.75)
            compare(findChild(form.packager, "caption").text, "Advanced")
            mouseClick(form.packager.button)
            verify(form.packager.button.activeFocus)
            compare(form.packager.toggle.scale, 0.65)
        }

        // The folder's documents and those of qml/ share one FlatButton type.
        function test_subfolderButtonIsTheModuleType() {
            const form = createForm()
            const typeOf = (object) => String(object).split("(")[0]
            verify(typeOf(form.plainButton).indexOf("FlatButton") === 0, typeOf(form.plainButton))
            compare(typeOf(form.directory.button), typeOf(form.plainButton))
            compare(typeOf(form.file.button), typeOf(form.plainButton))
            compare(typeOf(form.packager.button), typeOf(form.plainButton))
        }
    }
}
